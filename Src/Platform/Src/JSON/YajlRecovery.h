#pragma once
// Recovery from a heap refusal inside yajl, shared by the parser and the writer. yajl uses
// whatever its allocator returns without a test, so the allocation hooks jump back to the call
// that entered yajl and fail it there: only yajl's C frames lie in between.
#include <Platform/JSON/YajlParser.h>
#include <csetjmp>

namespace pz {
namespace yajl_recovery {

// One per guarded call into yajl, innermost first. While the owner's listener runs (whose own
// allocations, say by a nested writer, may use the same hooks) a refusal returns null instead; a
// parser or writer nested in a listener sets its own recovery.
struct PYajlRecovery {
    jmp_buf jump;
    PYajlRecovery* outer;
    const bool* inListener; // the owning parser's flag (null for the writer): no jumping while set
    // Blocks given out while a handle is made, freed when making it fails half-way.
    void* made[16];
    unsigned nMade = 0;
    bool recordMade = false;

    explicit PYajlRecovery(const bool* listenerFlag);
    ~PYajlRecovery();
    void FreeMade()
    {
        for (unsigned i = 0; i < nMade; ++i)
            YajlParser::yajl_free_mem(nullptr, made[i]);
        nMade = 0;
    }
};

// Runs body, a refusal of the heap inside yajl jumping back here: false when one did (the blocks
// recorded are freed), else true with body's result in result. Only body's own frames and
// yajl's are left by the jump; neither may hold anything with a destructor. recordMade is for a
// body that only makes a handle: a block yajl freed itself must not be freed again.
template <class Body> bool YajlGuarded(const bool* inListener, bool recordMade, bool& result, Body body)
{
    PYajlRecovery recovery(inListener);
    if (setjmp(recovery.jump)) {
        recovery.FreeMade();
        return false;
    }
    recovery.recordMade = recordMade;
    result = body();
    return true;
}

} // namespace yajl_recovery
} // namespace pz
