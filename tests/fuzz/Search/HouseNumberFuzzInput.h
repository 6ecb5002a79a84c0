#pragma once
// The input of the house-number fuzz target: a head, then UTF-16 units (low byte first) in
// pieces ended by U+FFFF: first the query's tokens, then map texts (house numbers and road
// names). Shared by the target and its seed writer.
//   byte 0      token count (mod 9)
//   byte 1      bit i: token i is digits only
//   bytes 2-9   a mask (low byte first) for the generated-text comparison and the street's
//               missing tokens
// Token i covers bit i, and bit i + 1 too when bit i of byte 10 is set.
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

constexpr size_t kHouseNumberHead = 11;

inline std::string HouseNumberInput(const std::vector<std::u16string>& tokens, uint8_t digitsOnly, uint64_t mask,
                                    uint8_t wide, const std::vector<std::u16string>& texts)
{
    std::string out(kHouseNumberHead, '\0');
    out[0] = char(tokens.size());
    out[1] = char(digitsOnly);
    for (int i = 0; i < 8; ++i)
        out[size_t(2 + i)] = char(mask >> (8 * i));
    out[10] = char(wide);
    auto put = [&out](const std::u16string& s) {
        for (char16_t c : s) {
            out += char(c & 0xFF);
            out += char(c >> 8);
        }
        out += '\xFF';
        out += '\xFF';
    };
    for (const std::u16string& t : tokens)
        put(t);
    for (const std::u16string& t : texts)
        put(t);
    return out;
}

} // namespace qorfuzz
