#pragma once
// The input of fuzz_FuzzyIndex, shared with its seed writer: the gram index of a one-table map
// whose table (base table and entry data) is the writer's, of the fuzz keys.
//
//   u8 form (0 classic, 1 split plain, 2 split bit-compressed) | u32 LE record count R |
//   3 x u16 LE sizes of directory, postings and record offsets | directory | postings |
//   record offsets | word lengths (the rest)
#include <MapWriter/GramIndexWriter.h>
#include <MapWriter/LocationIndexWriter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

constexpr size_t kFuzzyIndexFuzzHead = 11;

inline const std::vector<std::string>& FuzzyIndexFuzzKeys()
{
    static const std::vector<std::string> keys = {".x17", "abab", "augsburg", "augsbury", "hamburg", "strasbourg"};
    return keys;
}

inline std::vector<mapwriter::TClassicEntry> FuzzyIndexClassicEntries()
{
    std::vector<mapwriter::TClassicEntry> entries;
    for (const std::string& key : FuzzyIndexFuzzKeys())
        entries.push_back({key, {0x10, 0x11}});
    return entries;
}

inline std::vector<mapwriter::TSplitEntry> FuzzyIndexSplitEntries()
{
    std::vector<mapwriter::TSplitEntry> entries;
    for (const std::string& key : FuzzyIndexFuzzKeys())
        entries.push_back({std::u16string(key.begin(), key.end()), {0x10, 0x11}});
    return entries;
}

inline std::string EncodeFuzzyIndexFuzzInput(uint8_t form, const mapwriter::TGramIndex& index)
{
    std::string out(1, char(form));
    for (int b = 0; b < 4; ++b)
        out += char(index.records >> (8 * b));
    for (const std::vector<uint8_t>* part : {&index.directory, &index.postings, &index.recordOffsets}) {
        out += char(part->size() & 0xFF);
        out += char(part->size() >> 8);
    }
    for (const std::vector<uint8_t>* part : {&index.directory, &index.postings, &index.recordOffsets, &index.wordLengths})
        out.append(part->begin(), part->end());
    return out;
}

} // namespace qorfuzz
