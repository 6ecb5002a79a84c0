#pragma once
// Writes world map files: a flat stream of sections (u8 id, u32 little-endian length, payload)
// and the payloads of the sections whose layout the map format fixes here: base values (0), links
// decoder parameters (4), lane patterns (5), sign colour schemes (6), areas decoder parameters
// (7), buildings tables (11) and extended values (14).
//
// A description says what goes into a payload as written, optional blocks included: the writer
// decides nothing from versions or capabilities, so that a test states the bytes it expects.
#include <MapWriter/MapBytes.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// The header section stream of a world map file.
class CWorldMapWriter {
public:
    // A section whose length field is the payload's size.
    CWorldMapWriter& Section(uint8_t id, const std::vector<uint8_t>& payload);
    // A section whose length field claims another size than the payload has (damaged files).
    CWorldMapWriter& SectionClaiming(uint8_t id, uint32_t claimedLength, const std::vector<uint8_t>& payload);
    // Bytes appended as they are (a torn section header, trailing garbage).
    CWorldMapWriter& Raw(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Bytes() const { return m_Bytes.Bytes(); }
    // Replaces the file at path (UTF-8); false when it cannot be written whole.
    bool WriteFile(const std::string& path) const;

private:
    CMapBytes m_Bytes;
};

// One data type record of the base values: written with the parameters given (index 0..4, in
// ascending order, announced by the parameter mask).
struct TDataTypeRecord {
    uint8_t type = 0;
    uint64_t paramA = 0;
    uint64_t paramB = 0;
    uint16_t levelMask = 0;
    std::vector<std::pair<uint8_t, uint32_t>> params;
};

struct TBaseValuesDesc {
    uint16_t versionLow = 0, versionHigh = 0;
    uint16_t provider = 0, idWord = 0;
    uint8_t idByte = 0;
    // The second identity block (written only when hasExtIdentity).
    bool hasExtIdentity = false;
    uint16_t extVersionLow = 0, extVersionHigh = 0, extProvider = 0, extIdWord = 0;
    uint8_t extIdByte = 0;
    std::vector<TDataTypeRecord> dataTypes;
    uint8_t headerByte1 = 0, headerByte2 = 0;
    uint16_t headerTriples[27] = {};
    uint32_t ufMaxComposedSize = 0;
    uint32_t searchValuesA[3] = {};
    uint32_t searchValuesB[5] = {};
    uint16_t linkMaxPoints = 0, mapWordA = 0;
    uint32_t searchValueC = 0;
    uint16_t searchWord = 0;
    uint32_t linkMaxShapePoints = 0, mapDwordA = 0;
    int32_t envelope[4] = {-576000000, -288000000, 576122880, 288061440}; // left, top, right, bottom
    uint8_t detailedLevel = 12;
    uint16_t rootColumns = 6, gridWord2 = 0, gridWord3 = 0;
    uint8_t zoneLevel = 4;
    // One count per level 0..detailedLevel is what a reader expects; written as given.
    std::vector<uint32_t> levelZoneCounts = std::vector<uint32_t>(13, 0);
    // 32-bit address match values (wideAddrMatch) or 16-bit ones stored 65535 lower.
    bool wideAddrMatch = false;
    uint32_t addrMatchA = 0, addrMatchB = 0;
    bool hasElevation = false;
    uint8_t elevationScale = 0;
    uint16_t elevationStep = 0, elevationWord = 0;
    // The three type tables, each after a separator byte; entries as stored (POI entries are
    // category << 1, odd ones skipped by readers).
    bool hasTypeTables = false;
    std::vector<uint32_t> roadTypes, areaTypes, poiEntries;
    bool hasSearchDevelopments = false;
    uint32_t searchDevA = 0, searchDevB = 0;
    uint64_t searchDevOffset = 0;
};

std::vector<uint8_t> EncodeBaseValues(const TBaseValuesDesc& desc);
// A type table: its byte length, then the entries, all base-128.
std::vector<uint8_t> EncodeTypeTable(const std::vector<uint32_t>& entries);
// One data type record (type, two u64, level mask, parameter mask, parameters).
std::vector<uint8_t> EncodeDataTypeRecord(const TDataTypeRecord& record);

// Sign colour schemes: u16 count, 9 bytes each (background, border, text as R, G, B).
std::vector<uint8_t> EncodeSignPatterns(const std::vector<std::vector<uint8_t>>& schemes);
// Extended values: a count, then (key, value) pairs, all base-128.
std::vector<uint8_t> EncodeExtendedValues(const std::vector<std::pair<uint64_t, uint64_t>>& values);
// Lane patterns: byte strings, figure values (stored + 1) and connection values.
std::vector<uint8_t> EncodeLanePatterns(const std::vector<std::string>& lanes,
                                        const std::vector<std::vector<uint16_t>>& figures,
                                        const std::vector<std::vector<uint16_t>>& connections);
std::vector<uint8_t> EncodeLinksDecoderParams(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e);
std::vector<uint8_t> EncodeAreasDecoderParams(uint16_t a, uint16_t b);
// Buildings: u32 offset of the second table, the points table, the indexes table.
std::vector<uint8_t> EncodeBuildings(const std::vector<uint8_t>& pointsTable, const std::vector<uint8_t>& indexesTable);

} // namespace mapwriter
