// A map header's type-token format and a category value from the input through the format check
// and the formatting the truncation's category rule compares with the query's source tokens.
// Input: the category (2 bytes, little-endian), then the format's UTF-16 units (little-endian).
// Whatever the format: nothing is formatted unless the check passed; a passing format gives a
// text of at most a few hundred units, and an ASCII one without a precision or the '#', '+' and ' '
// flags the C library's text.
#include "support/FuzzPlatform.h"

#include <Search/SSearchResults.h>

#include <cstdint>
#include <cstdio>
#include <string>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32 category = uint32(data[0] | data[1] << 8);
    std::u16string format;
    for (size_t i = 2; i + 1 < size && format.size() < 256; i += 2)
        format += char16_t(data[i] | data[i + 1] << 8);
    // The header's text ends at its first terminator.
    format = format.c_str();

    const bool usable = CSSearchResults::IsTypeTokenFormat(format.c_str());
    pz::StringW text;
    text.SetString(u"untouched");
    const bool formatted = CSSearchResults::FormatTypeToken(format.c_str(), category, text);
    Check(formatted == usable);
    if (!usable) {
        Check(text.IsEmpty());
        return 0;
    }
    Check(text.GetLength() <= format.size() + 2 * 99 + 12);
    bool ascii = true;
    std::string narrow;
    for (char16_t c : format) {
        ascii = ascii && c > 0 && c < 128;
        narrow += char(c);
    }
    // The foundation's printf has its own ways with a precision (the digit 0 for a zero precision
    // and value 0, where C writes none) and the '#', '+' and ' ' flags: such formats are not compared.
    ascii = ascii && narrow.find_first_of(".#+ ") == std::string::npos;
    if (ascii) {
        char expected[512];
        const int n = std::snprintf(expected, sizeof expected, narrow.c_str(), category);
        Check(n >= 0 && size_t(n) == text.GetLength());
        for (int i = 0; i < n; ++i)
            Check(text.GetString()[i] == char16_t(uint8_t(expected[i])));
    }
    return 0;
}
