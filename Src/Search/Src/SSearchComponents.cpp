/*
 * Keeps a single process-wide handler for component calls: callers install it through the
 * reference Hook returns, and Answer forwards a call to it or returns the neutral result while
 * none is set.
 */
#include <Search/SSearchComponents.h>

#include <Search/SSearchEngine.h>

CSearchComponentHooks::THook& CSearchComponentHooks::Hook()
{
    static THook hook;
    return hook;
}

bool CSearchComponentHooks::Answer(CSSearchEngine& engine, const char* op, int map, int type, bool fuzzy,
                                   uint64& value, bool neutral)
{
    const THook& hook = Hook();
    if (!hook)
        return neutral;
    TSearchComponentCall call{op, map, type, fuzzy, value};
    bool result = neutral;
    hook(engine, call, result);
    value = call.m_value;
    return result;
}
