#pragma once
// The input of fuzz_LocationIndex, shared with its seed writer:
//
//   u8 kind (0 plain keys, 1 key lengths, 2 split) | u16 LE base table size |
//   u32 LE base table size in the head | u32 LE entry data size in the head | base table | entry data
//
// The head's sizes may disagree with the bytes. The location prefix-code table is the one of the
// keys below, on every map.
#include <MapWriter/LocationIndexWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

constexpr size_t kLocationFuzzHead = 11;

inline const std::vector<std::string>& LocationFuzzKeys()
{
    static const std::vector<std::string> keys = {".x1", ".x17", "aa", "ab", "abc", "abd", "b"};
    return keys;
}

inline std::string EncodeLocationFuzzInput(uint8_t kind, const mapwriter::TLocationTable& table)
{
    std::string out(1, char(kind));
    out += char(table.baseTable.size() & 0xFF);
    out += char(table.baseTable.size() >> 8);
    for (const size_t size : {table.baseTable.size(), table.entryData.size()})
        for (int b = 0; b < 4; ++b)
            out += char(size >> (8 * b));
    out.append(table.baseTable.begin(), table.baseTable.end());
    out.append(table.entryData.begin(), table.entryData.end());
    return out;
}

} // namespace qorfuzz
