#pragma once
// Writes location-index tables: the base table (map data kind 7) and the entry data (kind 8) of
// one table, in the classic form (sorted u64 entry offsets, keys coded with the location
// prefix-code table) and the split form (a trie over UTF-16 code units), and a balanced
// prefix-code table for the symbols a set of keys needs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// A location prefix-code table: the header section (EncodeHuffman) and, per symbol, its code as
// EncodeIndexText takes it.
struct TIndexTextCodes {
    std::vector<uint8_t> table;
    std::vector<std::pair<uint16_t, std::string>> codes;
};
// Every symbol the texts need (two characters a symbol, low byte first; the terminator as the
// symbol 0), sorted, as the leaves of a balanced tree: a range is split at its middle, the lower
// half on bit 0.
TIndexTextCodes BuildIndexTextCodes(const std::vector<std::string>& texts);

struct TLocationTable {
    std::vector<uint8_t> baseTable;
    std::vector<uint8_t> entryData;
};

struct TClassicEntry {
    std::string key; // UTF-8
    std::vector<uint8_t> payload;
};
// Entries in the order given (a reader expects ascending unsigned byte order of the keys), back
// to back; each is the key's code, behind its byte count as a varint with lengthPrefix, then the
// payload. Empty tables when a key cannot be coded.
TLocationTable EncodeClassicLocationTable(const TIndexTextCodes& codes, const std::vector<TClassicEntry>& entries,
                                          bool lengthPrefix);

struct TSplitEntry {
    std::u16string key;
    std::vector<uint8_t> payload; // not empty: a node's own entries are told by their bytes
};
// The trie of the keys (sorted and merged here; payloads of one key are concatenated):
//   varint N | N x varint level length | level 0 | ... | level N
//   node: varint A | varint C | C x (varint code delta, varint offset delta) | varint E
// A and E are relative to the parent's range start; a node's range holds its own payloads, then
// its children's ranges in code order.
TLocationTable EncodeSplitLocationTable(const std::vector<TSplitEntry>& entries);

// Unsigned LEB128.
void PutVarint(std::vector<uint8_t>& out, uint64_t value);

} // namespace mapwriter
