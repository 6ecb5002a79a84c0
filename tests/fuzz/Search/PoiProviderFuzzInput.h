#pragma once
// The input of fuzz_PoiProvider, shared with its seed writer:
//
//   u8 node count (mod 9) | per node 8 bytes: u8 kind (mod 4: 11, 12, 14, 8), u8 category,
//   u8 subcategory, u8 name count (mod 3, plus 1), u8 first name form (bit 0: an address point's
//   number is the text at half an odd offset), u8 attribute count (mod 4), u8 bit 0 encyclopaedia
//   text, bit 1 a second area, bit 2 an entrance | per node, per attribute: u16 LE key, u16 LE
//   string offset, then u16 LE encyclopaedia offset when asked | texts as LE UTF-16, each ended
//   by U+FFFF: two area names, the nodes' names in order, then up to four link names (an empty
//   one: the link has no name)
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

struct TPoiFuzzNode {
    uint8_t kind = 0, category = 3, subcategory = 0, names = 0, form = 0;
    std::vector<std::pair<uint16_t, uint16_t>> attributes;
    bool wiki = false, secondArea = false, entrance = false;
    uint16_t wikiOffset = 0;
};

struct TPoiFuzzInput {
    std::vector<TPoiFuzzNode> nodes;
    std::vector<std::u16string> texts;
};

inline std::string EncodePoiFuzzInput(const TPoiFuzzInput& in)
{
    std::string out;
    const auto u8 = [&out](uint32_t v) { out += char(v & 0xFF); };
    const auto u16 = [&](uint32_t v) { u8(v), u8(v >> 8); };
    u8(uint32_t(in.nodes.size()));
    for (const TPoiFuzzNode& n : in.nodes) {
        u8(n.kind), u8(n.category), u8(n.subcategory), u8(n.names), u8(n.form), u8(uint32_t(n.attributes.size()));
        u8((n.wiki ? 1 : 0) | (n.secondArea ? 2 : 0) | (n.entrance ? 4 : 0));
        u8(0);
    }
    for (const TPoiFuzzNode& n : in.nodes) {
        for (const auto& a : n.attributes)
            u16(a.first), u16(a.second);
        if (n.wiki)
            u16(n.wikiOffset);
    }
    for (const std::u16string& t : in.texts) {
        for (char16_t c : t)
            u16(c);
        u16(0xFFFF);
    }
    return out;
}

} // namespace qorfuzz
