#pragma once
// Writes the gram index of one location-index table: the directory (map data kind 17), the
// postings (kind 18) and, for split tables, the per-key entry offsets (kind 19) and word lengths
// (kind 20). A gram is (next << 16) | previous of two UTF-16 units, 0 standing for the start or
// the end of a word; keys are numbered 1..R in the order given.
//
//   directory:  (u32 LE postings offset, u32 LE code) per code, ascending | (u32 LE end, 0xFFFFFFFF)
//   classic:    per key holding the gram: varint entry offset delta | varint entry length |
//               varint key number delta
//   split:      varint count | per posting (key, position ascending): varint key number delta |
//               u8 position; bit-compressed: the same numbers as a PFor stream of 16-bit values in
//               blocks of 8 (var-byte count and deltas, block-value positions)
#include <MapWriter/LocationIndexWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mapwriter {

struct TGramKey {
    std::u16string word;
    uint64_t entryOffset = 0; // classic: the entry's start; split: the start of the key's entries
    uint32_t entryLength = 0; // classic: bytes to the end of the entry
};

enum class EGramPostings { eClassic, eSplit, eSplitCompressed };

struct TGramIndex {
    std::vector<uint8_t> directory, postings, recordOffsets, wordLengths;
    uint32_t records = 0;
};

// The word's length + 1 grams in word order.
std::vector<uint32_t> WordGrams(const std::u16string& word);

// The per-key tables are written for the split forms only.
TGramIndex EncodeGramIndex(const std::vector<TGramKey>& keys, EGramPostings form);

// The keys of a classic table as EncodeClassicLocationTable laid them out (record order).
std::vector<TGramKey> ClassicGramKeys(const std::vector<TClassicEntry>& entries, const TLocationTable& table);
// The keys of a split table in the trie's order (sorted, merged), each at the start of its entries.
std::vector<TGramKey> SplitGramKeys(const std::vector<TSplitEntry>& entries);

} // namespace mapwriter
