#pragma once
// The input of fuzz_ComposedName, shared with its seed writer:
//
//   u8 type | u8 house-number match | u16 LE subcategory | u8 rank | u16 LE category |
//   u8 query words (mod 33) | u8 excluded (the last ones) | u32 LE category-linked words |
//   u32 LE object mask | u32 LE token mask | u32 LE auxiliary mask | u32 LE missing mask |
//   the query words as LE UTF-16, each ended by U+FFFF | the composed name as LE UTF-16, a
//   U+FFFE in it dividing the two texts of the join's text tests
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

constexpr size_t kComposedNameHead = 29;

struct TComposedNameInput {
    uint8_t type = 3;
    uint8_t hnMatch = 0;
    uint16_t subCategory = 0;
    uint8_t rank = 3;
    uint16_t category = 0;
    uint8_t excluded = 0;
    uint32_t categoryLinked = 0;
    uint32_t objectMask = 0xFFFFFFFFu, tokenMask = 0xFFFFFFFFu, auxMask = 0, missingMask = 0;
    std::vector<std::u16string> words;
    std::u16string name;
};

inline std::string EncodeComposedNameInput(const TComposedNameInput& in)
{
    std::string out;
    const auto u8 = [&out](uint32_t v) { out += char(v & 0xFF); };
    const auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
    const auto u32 = [&](uint32_t v) { u16(v), u16(v >> 16); };
    u8(in.type), u8(in.hnMatch), u16(in.subCategory), u8(in.rank), u16(in.category);
    u8(uint32_t(in.words.size())), u8(in.excluded), u32(in.categoryLinked);
    u32(in.objectMask), u32(in.tokenMask), u32(in.auxMask), u32(in.missingMask);
    for (const std::u16string& w : in.words) {
        for (char16_t c : w)
            u16(c);
        u16(0xFFFF);
    }
    for (char16_t c : in.name)
        u16(c);
    return out;
}

} // namespace qorfuzz
