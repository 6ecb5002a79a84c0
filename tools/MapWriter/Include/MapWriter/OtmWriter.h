#pragma once
// The OTM dictionaries of the map's texts and texts coded with them.
//
// Section: dictionary 0, dictionary 1, each u32 N, N u32 context keys (ascending), then per
// context u16 h and 3h - 2 u16 tree values (link pairs of the inner nodes, then the h symbols).
// A coded text: one dictionary bit, then per character the bits of its path through the tree of
// its context (0: first link), an escape (0xFFFB) where the tree lacks it, continuing in context
// 0, whose escape is followed by the 16-bit code unit; the end symbol 0xFFFC closes the text.
#include <MapWriter/BitWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mapwriter {

struct TOtmContext {
    uint16_t h = 0;
    std::vector<uint16_t> tree; // 3h - 2 values as stored
};

struct TOtmDictionaryDesc {
    std::vector<uint32_t> keys; // key i belongs to context i
    std::vector<TOtmContext> contexts;
};

// N = 1, key 0, h = 2, tree 2, 3, 0xFFFB, 0xFFFC: every character is an escape (bit 0) and 16
// raw bits, the end is bit 1.
TOtmDictionaryDesc TrivialOtmDictionary();
// A context whose tree is a canonical prefix code over the symbols with the weights given
// (a single symbol makes h = 1 and costs no bit).
TOtmContext OtmContextFor(const std::vector<std::pair<uint16_t, uint64_t>>& weightedSymbols);
// A dictionary modelled on the texts: context 0 over every character, the escape and the end;
// one context per preceding character (and, with pairs, per preceding pair) seen at least
// minCount times, each with its own escape.
TOtmDictionaryDesc BuildOtmDictionary(const std::vector<std::u16string>& texts, bool pairs, uint32_t minCount);

std::vector<uint8_t> EncodeOtmDictionary(const TOtmDictionaryDesc& dictionary);
std::vector<uint8_t> EncodeOtmSection(const TOtmDictionaryDesc& first, const TOtmDictionaryDesc& second);
// Appends the dictionary bit and the text's codes; false when a character cannot be coded (a
// context without an escape, or 0xFFFB / 0xFFFC inside the text).
bool EncodeOtmText(CBitWriter& out, const TOtmDictionaryDesc& dictionary, bool dictionaryBit, const std::u16string& text);

} // namespace mapwriter
