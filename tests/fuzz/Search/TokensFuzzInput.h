#pragma once
// The input of fuzz_Tokens, shared with its seed writer:
//
//   u8 mode (bit 0 address search, bit 1 partial match, bit 2 the request's country named) |
//   u16 LE object classes | u8 place kind | u32 LE place id | query as LE UTF-16
//
// The request goes through the query classification first; the run parameters above are set
// over what it left, so that both search kinds see every class.
#include <cstdint>
#include <string>

namespace qorfuzz {

constexpr size_t kTokensFuzzHead = 8;

inline std::string EncodeTokensFuzzInput(uint8_t mode, uint16_t classes, uint8_t placeKind, uint32_t placeId,
                                         const std::u16string& query)
{
    std::string out(1, char(mode));
    out += char(classes & 0xFF);
    out += char(classes >> 8);
    out += char(placeKind);
    for (int b = 0; b < 4; ++b)
        out += char(placeId >> (8 * b));
    for (char16_t c : query) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

} // namespace qorfuzz
