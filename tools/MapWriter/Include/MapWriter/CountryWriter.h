#pragma once
// Writes the country sections: the world map's administrative country records (2), countries of
// the tiles (9) and data provider exceptions (12), and a region file's country list (its
// section 2). Everything is written as described; the writer decides nothing.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// A sub-record of a country: 9 bytes, a varint, a byte, two varints.
struct TCountrySubRecord {
    std::array<uint8_t, 9> head = {};
    uint32_t a = 0;
    uint8_t b = 0;
    uint32_t c = 0, d = 0;
};

struct TCountryDesc {
    std::string iso; // three letters
    uint8_t capabilities = 0;
    // Written only when the capabilities are not 0, as the format has them.
    uint16_t zoneId = 0;
    std::vector<TCountrySubRecord> subRecords;
};

// u16 count; per country: 3 letters, u8 capabilities, and when they are not 0: varint sub-record
// count, u16 zone id, the sub-records.
std::vector<uint8_t> EncodeCountries(const std::vector<TCountryDesc>& countries);

// One level's unit: the first tile's key (row << 16 | column) and its pattern index.
struct TIsoUnitDesc {
    uint32_t key = 0;
    uint32_t pattern = 0;
};

// varint pattern count, varint id total (the ids of all patterns); each pattern's ids in the order
// given (id << 1, bit 0 on all but the last); per level, detailed first: varint unit count, then
// per unit the key's increment over the previous unit's and the pattern index. Units are written
// in the order given: sorted keys are the caller's affair.
std::vector<uint8_t> EncodeTileCountries(const std::vector<std::vector<uint32_t>>& patterns,
                                         const std::vector<std::vector<TIsoUnitDesc>>& levels);

// varint count; per entry 3 letters and u8 provider.
std::vector<uint8_t> EncodeProviderExceptions(const std::vector<std::pair<std::string, uint8_t>>& entries);

// A region file's country list: u16 positions of the world map's country records.
std::vector<uint8_t> EncodeRegionCountries(const std::vector<uint16_t>& positions);

} // namespace mapwriter
