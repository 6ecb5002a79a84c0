// Label texts in visual order over arbitrary UTF-16 (the input's little-endian unit pairs, cut at
// the first zero): a result is a terminated text no longer than the input, written inside its
// length + 1 units (the platform heap's block ends there, so ASan sees any unit past it).
#include "support/FuzzPlatform.h"
#include "support/BidiParserPool.h"

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/StrOps.h>
#include <Sphere/Labels/VisualStringHandling.h>

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

void CheckResult(char16_t* visual, size_t length)
{
    if (!visual)
        return;
    Check(pz::wcslen(visual) <= length);
    pz::HeapFree(visual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept for the process: the parser pool lives while its renderer does.
    static qortest::ScopedBidiParserPool* pool = new qortest::ScopedBidiParserPool;
    Check(pool->IsValid());
    std::vector<char16_t> text(size / 2 + 1, 0);
    size_t length = 0;
    for (; length < size / 2; ++length) {
        const char16_t unit = char16_t(data[2 * length] | data[2 * length + 1] << 8);
        if (!unit)
            break;
        text[length] = unit;
    }
    CheckResult(CVisualStringHandling::GetVisualString(text.data()), length);
    CheckResult(CVisualStringHandling::GetVisualString_Nodes(text.data()), length);
    return 0;
}
