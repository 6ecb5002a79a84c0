#pragma once
// Writes tile records: the header (grid id, section flags, the sizes of the sections present)
// in the region-file form or the cache form, and whole records with their sections.
//
// Region form: every size a varint, the sections back to back in flag order after the header.
// Cache form: the buildings (flag 0x10) as a u32 offset and a u32 size, their bytes outside the
// sequence of the other sections (a record puts them last).
#include <cstdint>
#include <vector>

namespace mapwriter {

// A header as written: flags as given (bits 7 and up are written but announce nothing), and the
// size fields of the sections whose flag is set.
struct TTileHeaderDesc {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t sizes[7] = {};
    uint8_t recordsOffset = 0;    // the leading block of the detailed links (flag 0x40)
    uint32_t buildingsOffset = 0; // cache form only
};
std::vector<uint8_t> EncodeTileHeader(const TTileHeaderDesc& header, bool cacheForm);

// A whole record: a section is present when its flag is in sectionFlags (it may be empty);
// extraFlags are or-ed into the written flags. In the cache form the buildings follow the other
// sections and the header points at them.
struct TTileRecordDesc {
    uint32_t id = 0;
    uint32_t sectionFlags = 0;
    uint32_t extraFlags = 0;
    std::vector<uint8_t> sections[7];
    uint8_t recordsOffset = 0;
};
std::vector<uint8_t> EncodeTileRecord(const TTileRecordDesc& record, bool cacheForm);

} // namespace mapwriter
