// Road codes of arbitrary UTF-16 (the input's little-endian unit pairs, cut at the first zero)
// through the three text rules of a road shield, each in a buffer of exactly the code's length + 1
// units (ASan sees any unit written past it): the prefix rule keeps the code, the plain rule leaves
// only digits, the suffix rule a text that starts with one, none is longer than the code, and each
// gives its own output again.
#include "support/FuzzPlatform.h"

#include <Sphere/Labels/RoadShieldLabel.h>

#include <cstdint>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

std::u16string Rewritten(const std::u16string& code, bool prefix, bool suffix)
{
    std::unique_ptr<char16_t[]> buffer(new char16_t[code.size() + 1]);
    std::copy(code.begin(), code.end(), buffer.get());
    buffer[code.size()] = 0;
    CRoadShieldLabel::RewriteCode(buffer.get(), uint32(code.size() + 1), prefix, suffix);
    size_t length = 0;
    while (length <= code.size() && buffer[length])
        ++length;
    Check(length <= code.size()); // terminated inside the buffer
    return std::u16string(buffer.get(), length);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t length = 0;
    const std::vector<char16_t> units = qorfuzz::Utf16Units(data, size, length);
    const std::u16string code(units.data(), length);

    Check(Rewritten(code, true, false) == code);
    Check(Rewritten(code, true, true) == code);

    const std::u16string plain = Rewritten(code, false, false);
    for (char16_t c : plain)
        Check(IsDigit(c));
    Check(Rewritten(plain, false, false) == plain);

    const std::u16string suffix = Rewritten(code, false, true);
    Check(suffix.empty() || IsDigit(suffix[0]));
    Check(suffix.compare(0, plain.size(), plain) == 0); // the number, then what follows it
    Check(Rewritten(suffix, false, true) == suffix);
    return 0;
}
