// The bounded string distance on arbitrary pairs of UTF-16 words, rows sized for the first word:
//
//   u8 bound | u8 first word length (units) | units, two bytes each (low first): first, then second
//
// Short words are checked against the plain reference; any pair stays inside its rows.
#include <DBTools/DBTools.h>

#include "support/FuzzPlatform.h"
#include "support/StringDistanceReference.h"

#include <cstdint>
#include <string>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned char bound = data[0] == 255 ? 254 : data[0];
    std::u16string units;
    for (size_t i = 2; i + 1 < size; i += 2)
        units += char16_t(data[i] | data[i + 1] << 8);
    const size_t split = std::min<size_t>(data[1], units.size());
    std::u16string first = units.substr(0, split), second = units.substr(split);
    // Exactly the rows the first word needs, so that a read or write past them is found.
    std::vector<int> rows(3 * (first.size() + 1));
    unsigned char distance = 0;
    CDBTools::CalculateStringScore(distance, first.empty() ? nullptr : &first[0], unsigned(first.size()),
                                   second.empty() ? nullptr : &second[0], unsigned(second.size()), bound, rows.data());
    if (first.empty() || second.empty()) {
        Check(distance == 255);
        return 0;
    }
    if (first == second)
        Check(distance == 0);
    // Embedded zero units end the common prefix early; the reference does not stop there.
    if (first.size() <= 16 && second.size() <= 16 && first.find(u'\0') == std::u16string::npos) {
        const unsigned want = qortest::ReferenceStringDistance(first, second);
        if (want <= bound)
            Check(distance == want);
        else
            Check(distance > bound);
    }
    return 0;
}
