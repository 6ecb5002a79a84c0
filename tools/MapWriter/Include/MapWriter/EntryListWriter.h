#pragma once
// Writes the entry lists of a location index's main sections, the payloads that a key's range
// bounds: the new form (running hash indexes) and the old form (running location numbers with a
// full-match bit and extra values), and the place lists of section 5.
#include <cstdint>
#include <vector>

namespace mapwriter {

// New form, entries in ascending hash index (1-based): each a LEB128 delta from the previous
// index (from 0), then, with positions, the 1-based position byte of the matched character.
struct TEntryNew {
    uint32_t hashIndex = 0;
    uint8_t position = 0;
};
std::vector<uint8_t> EncodeEntryListNew(const std::vector<TEntryNew>& entries, bool positions);

// Old form, entries in ascending (location, full). A running value a = 2 x location + full; a
// plain list adds each LEB128 value d to it, any other adds d / 2, and the low bit of d tells
// that an extra value follows. Not plain: the position byte (cj only), the extra value (when
// given), then a second extra value for a location not below the end of kind 6 (end6).
struct TEntryOld {
    uint32_t location = 0;
    bool full = false;
    uint8_t position = 0;
    bool hasExtra = false;
    uint64_t extra = 0;
    uint64_t kindExtra = 0;
};
std::vector<uint8_t> EncodeEntryListOld(const std::vector<TEntryOld>& entries, bool plain, bool cj, uint32_t end6);

// A place list: LEB128 deltas of ascending 1-based hash indexes.
std::vector<uint8_t> EncodePlaceList(const std::vector<uint32_t>& hashIndexes);

} // namespace mapwriter
