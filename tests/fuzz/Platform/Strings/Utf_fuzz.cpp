// UTF-8 from outside (names in map data, zip entries, HTTP bodies) into UTF-16 and back, and
// UTF-16 / UTF-32 units as they come.
#include <Platform/Strings/Utf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const int n = static_cast<int>(size);

    // The count without a destination is what a destination of exactly that room receives; one
    // unit less is refused whole.
    const int units = utf8_to_utf16(text, n, nullptr, 0, true);
    std::vector<char16_t> wide(static_cast<size_t>(units) + 1);
    if (utf8_to_utf16(text, n, wide.data(), units + 1, true) != units || wide[static_cast<size_t>(units)] != 0)
        std::abort();
    if (units > 0 && utf8_to_utf16(text, n, wide.data(), units, true) != 0)
        std::abort();
    utf8_to_utf16(text, n, wide.data(), units + 1, true);

    // UTF-16 that came from UTF-8 goes round again unchanged, up to its first zero (where the
    // UTF-16 reader stops).
    int whole = 0;
    while (whole < units && wide[static_cast<size_t>(whole)] != 0)
        ++whole;
    const int bytes = utf16_to_utf8(wide.data(), whole, nullptr, 0, true);
    std::vector<char> narrow(static_cast<size_t>(bytes) + 1);
    if (utf16_to_utf8(wide.data(), whole, narrow.data(), bytes + 1, true) != bytes)
        std::abort();
    std::vector<char16_t> again(static_cast<size_t>(whole) + 1);
    if (utf8_to_utf16(narrow.data(), bytes, again.data(), whole + 1, true) != whole ||
        std::memcmp(again.data(), wide.data(), sizeof(char16_t) * static_cast<size_t>(whole)) != 0)
        std::abort();

    // The same bytes taken as UTF-16 units (unpaired surrogates and zeros included).
    std::vector<char16_t> raw16(size / 2 + 1);
    std::memcpy(raw16.data(), data, size / 2 * 2);
    const int n16 = static_cast<int>(size / 2);
    std::vector<char> out8(size * 2 + 1);
    utf16_to_utf8(raw16.data(), n16, out8.data(), static_cast<int>(out8.size()), true);
    utf16_to_utf8(raw16.data(), n16, out8.data(), static_cast<int>(out8.size() / 3), false);
    std::vector<unsigned int> cps(size / 2 + 1);
    const int points = utf16_to_utf32(raw16.data(), n16, cps.data(), static_cast<int>(cps.size()));
    if (points < 0 || points > n16)
        std::abort();
    std::vector<char16_t> back(static_cast<size_t>(points) * 2 + 1);
    utf32_to_utf16(cps.data(), points, back.data(), static_cast<int>(back.size()));
    utf32_to_utf16(cps.data(), points, back.data(), points / 2);

    // And as code points, far beyond U+10FFFF too.
    std::vector<unsigned int> raw32(size / 4 + 1);
    std::memcpy(raw32.data(), data, size / 4 * 4);
    const int n32 = static_cast<int>(size / 4);
    std::vector<char16_t> out16(static_cast<size_t>(n32) * 2 + 1);
    utf32_to_utf16(raw32.data(), n32, out16.data(), static_cast<int>(out16.size()));
    raw32[static_cast<size_t>(n32)] = 0;
    if (utf32len(raw32.data()) > n32)
        std::abort();
    return 0;
}
