/*
 * Parses the header sections of a map stream into CMapBaseValues and answers version, type and
 * tile storage questions from the result. Reset puts in the defaults and Read then fills the
 * fields in stream order, where the version and provider read first decide which later fields are
 * expected. ApplyParam spreads the packed parameters of the data type records over named fields.
 * Once the level masks and the grid are known, AddDrawResDependency builds the level maps that
 * StorageTileId uses to move a tile to the ancestor holding its data. ReadExtended and
 * ReadSignPatterns parse separate streams of their own, and the Get methods look up what was
 * loaded.
 */
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/IO/Log.h>

#include "../../ReaderLog.h"
#include "../../StreamReads.h"
#include <Platform/IO/VarInt.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstring>

namespace DBReader {

namespace {

// Minimum (low half, high half) of MAP_VERSION per provider 0..14.
struct TVerLimit {
    uint32 low;
    uint32 high;
};
// A version half has 16 bits and so can never reach these 32-bit limits, which makes the test in
// CheckExtendedMapCapability fail for every version.
constexpr TVerLimit kNever = {0xFFFFFFFFu, 0xFFFFFFFFu};
constexpr uint32 kProviders = 15;
using TVerLimits = TVerLimit[kProviders];

// One entry per provider; only providers 2 and 12 ever have a capability so far.
#define QOR_VER_LIMITS(p2, p12)                                                                    \
    {                                                                                              \
        kNever, kNever, p2, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, \
            p12, kNever, kNever                                                                    \
    }
// Both halves must reach their limit: provider 2 qualifies with a low half of at least 7 and a
// high half of at least 187, provider 12 with 7 and 300.
constexpr TVerLimits kAvoidUnpavedRoads_VerLimit = QOR_VER_LIMITS(TVerLimit({7, 187}), TVerLimit({7, 300}));
constexpr TVerLimits kAvoidCarpools_VerLimit = QOR_VER_LIMITS(TVerLimit({7, 187}), kNever);
constexpr TVerLimits kElvInfoAndRutFlags_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 311}));
constexpr TVerLimits kSearchDevelopments_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 334}));
constexpr TVerLimits k64BitSearchOffsets_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 336}));
constexpr TVerLimits kOrderedAdminIndex_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 339}));
constexpr TVerLimits kAlternativeAdminData_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 341}));
constexpr TVerLimits kSplitIndexData_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 381}));
constexpr TVerLimits kUpperLevelData_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 384}));
// This limit also steers parsing: Read uses it to choose between two stream layouts, so a
// different number would shift every field after the first identity block.
constexpr TVerLimits kSpeedsAndExtraInfo_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 386}));
constexpr TVerLimits kTrimmedHeader_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 404}));
constexpr TVerLimits kHighPrecisionBuildings_VerLimit = QOR_VER_LIMITS(kNever, TVerLimit({7, 409}));
#undef QOR_VER_LIMITS

// Indexed by capability 1..12.
constexpr const TVerLimit* kCapabilityLimits[] = {
    nullptr,
    kAvoidUnpavedRoads_VerLimit,
    kAvoidCarpools_VerLimit,
    kElvInfoAndRutFlags_VerLimit,
    kSearchDevelopments_VerLimit,
    k64BitSearchOffsets_VerLimit,
    kOrderedAdminIndex_VerLimit,
    kAlternativeAdminData_VerLimit,
    kSplitIndexData_VerLimit,
    kUpperLevelData_VerLimit,
    kSpeedsAndExtraInfo_VerLimit,
    kTrimmedHeader_VerLimit,
    kHighPrecisionBuildings_VerLimit,
};

} // namespace

// Read does not call this itself. Its fallbacks compare fields with the markers set here, so an
// object that is used again needs a Reset before the next Read.
void CMapBaseValues::Reset()
{
    MAP_FACTOR = 0.5;
    // The high half is 0, below every limit in the tables, so a map that has not been read has no
    // capability.
    MAP_VERSION = 0x0000FFFF;
    MAP_PROVIDER = 0;
    MAP_ID_WORD = 0;
    MAP_ID_BYTE = 0;
    EXT_VERSION = 0x0000FFFF;
    EXT_PROVIDER = 0;
    EXT_ID_WORD = 0;
    EXT_ID_BYTE = 0;
    for (DATA_TYPE_INFO& info : DATA_TYPES)
        info = {~0ull, 0, 0, 0};
    UF_MAX_COMPOSED_SIZE = ~0u;
    LINK_MAX_SHAPE_POINTS = ~0u;
    // memset works byte by byte, so 0xFF turns each 16-bit entry into 0xFFFF, the same all-ones
    // marker the single fields get.
    std::memset(HEADER_TRIPLES, 0xFF, sizeof HEADER_TRIPLES);
    HEADER_BYTE_2 = 0xFF;
    HEADER_BYTE_1 = 0xFF;
    std::memset(SEARCH_VALUES_A, 0xFF, sizeof SEARCH_VALUES_A);
    std::memset(SEARCH_VALUES_B, 0xFF, sizeof SEARCH_VALUES_B);
    // 0xFFFF here and in UF_MAX_POINTS means that no parameter supplied a value; Read later
    // replaces it with LINK_MAX_POINTS.
    LINK_MAX_ROUTE_POINTS = 0xFFFF;
    UF_MAX_POINTS = 0xFFFF;
    LINK_SPEED_COUNT = 0;
    PARAM_4_1 = ~0u;
    SEARCH_VALUE_C = ~0u;
    SEARCH_WORD = 0xFFFF;
    PARAM_6_0 = PARAM_6_1 = PARAM_6_2 = 0;
    PARAM_0_0 = ~0u;
    PARAM_4_0_HIGH = ~0u;
    PARAM_3_0 = ~0u;
    PARAM_5_0_HIGH = 0;
    PARAM_11_0_HIGH = PARAM_1_0 = PARAM_1_1 = PARAM_2_0_HIGH = 0;
    MAP_WORD_A = 0;
    PARAM_1_2 = 0;
    for (int32& side : MAP_ENVELOPE)
        side = -1;
    std::memset(LEVEL_ZONE_COUNT, 0, sizeof LEVEL_ZONE_COUNT);
    DETAILED_TILE_WIDTH = 0xFFFF;
    MAP_DETAILED_LEVEL = 0xFF;
    MAP_ROOT_COLUMNS = 0xFFFF;
    MAP_GRID_WORD_2 = 0xFFFF;
    MAP_GRID_WORD_3 = 0;
    MAP_DWORD_A = 0;
    UF_LEVEL_SHIFT = 0;
    UF_ID_SELECTOR = 0;
    PARAM_11_0_LOW = PARAM_5_0_LOW = PARAM_4_0_LOW = 0;
    AREA_TYPE_COUNT = 0;
    LINK_TYPE_COUNT = 0;
    PARAM_3_1 = 15;
    POI_CATEGORY_COUNT = 0;
    ADDR_MATCH_B = ADDR_MATCH_A = 0;
    MAP_MAX_EXTRA_INFO_BUFF = 0;
    PARAM_3_4_LOW = 0;
    ELEVATION_SCALE = 0;
    ELEVATION_STEP = 0;
    ELEVATION_WORD = 0;
    SEARCH_DEV_A = SEARCH_DEV_B = 0;
    SEARCH_DEV_OFFSET = 0;
    std::memset(EXTENDED_VALUES, 0, sizeof EXTENDED_VALUES);
    // Stays at 32 unless ReadExtended meets key 11.
    BUILDING_COORD_STEP = 32;
    EXTENDED_VALUE_12 = 0;
    POI_CATEGORY_TOKEN_FORMAT = u":a%03d";
    POI_SUBCATEGORY_TOKEN_FORMAT = u":b%03d";
}

// Type and index are folded into one number, eight slots per type, so a single switch covers them
// all. Pairs without a case are ignored, which lets a stream carry parameters this reader does not
// use.
void CMapBaseValues::ApplyParam(uint8 dataType, uint8 paramIndex, uint32 value)
{
    const uint8 low = uint8(value);
    // An index of 8 or more would run into the next type's slots: type 0 with index 8 would land
    // on the case for type 1, index 0.
    if (paramIndex >= 8)
        return;
    switch (dataType * 8 + paramIndex) {
    case 0 * 8 + 0: PARAM_0_0 = value; break;
    case 0 * 8 + 1: LINK_TYPE_COUNT = low; break;
    case 1 * 8 + 0: PARAM_1_0 = value; break;
    case 1 * 8 + 1: PARAM_1_1 = value; break;
    case 1 * 8 + 2: PARAM_1_2 = value; break;
    case 1 * 8 + 3:
        LINK_MAX_ROUTE_POINTS = uint16(value);
        UF_MAX_POINTS = uint16(value >> 16);
        break;
    case 1 * 8 + 4: LINK_SPEED_COUNT = low; break;
    case 2 * 8 + 0:
        // Three fields share this value. For 0x316 the low byte is 0x16, giving selector 2 (its
        // lowest two bits) and shift 5 (the other six), and PARAM_2_0_HIGH becomes 3.
        UF_ID_SELECTOR = low & 3;
        UF_LEVEL_SHIFT = low >> 2;
        PARAM_2_0_HIGH = value >> 8;
        break;
    case 3 * 8 + 0: PARAM_3_0 = value; break;
    case 3 * 8 + 1: PARAM_3_1 = low; break;
    case 3 * 8 + 2: ADDR_MATCH_B = value; break;
    case 3 * 8 + 4:
        PARAM_3_4_LOW = uint16(value);
        MAP_MAX_EXTRA_INFO_BUFF = uint16(value >> 16);
        break;
    case 4 * 8 + 0:
        PARAM_4_0_LOW = low;
        PARAM_4_0_HIGH = value >> 8;
        break;
    case 4 * 8 + 1: PARAM_4_1 = value; break;
    case 4 * 8 + 2: AREA_TYPE_COUNT = low; break;
    case 5 * 8 + 0:
        PARAM_5_0_LOW = low;
        PARAM_5_0_HIGH = value >> 8;
        break;
    case 6 * 8 + 0: PARAM_6_0 = value; break;
    case 6 * 8 + 1: PARAM_6_1 = value; break;
    case 6 * 8 + 2: PARAM_6_2 = value; break;
    case 11 * 8 + 0:
        PARAM_11_0_LOW = low;
        PARAM_11_0_HIGH = value >> 8;
        break;
    default: break;
    }
}

// Fields are written as they are read, so a false return leaves the object partly filled. The
// order of the steps is the stream format and cannot be changed.
bool CMapBaseValues::Read(pz::Stream& s)
{
    // AddDrawResDependency only sets this flag, so it is cleared here to keep a failure in an
    // earlier Read from refusing this map.
    m_bAllocFailed = false;
    // 1. identity
    uint16 low = 0, high = 0;
    if (!s.Read(low) || !s.Read(high) || !s.Read(MAP_PROVIDER) || !s.Read(MAP_ID_WORD) || !s.Read(MAP_ID_BYTE))
        return false;
    MAP_VERSION = uint32(high) << 16 | low;
    const uint32 version = MAP_VERSION;
    const uint16 provider = MAP_PROVIDER;
    const bool speeds = CheckExtendedMapCapability(EMC_SpeedsAndExtraInfo, version, provider);

    // 2. second identity block
    if (speeds) {
        if (!s.Read(low) || !s.Read(high) || !s.Read(EXT_PROVIDER) || !s.Read(EXT_ID_WORD) || !s.Read(EXT_ID_BYTE))
            return false;
        EXT_VERSION = uint32(high) << 16 | low;
    } else {
        // Without a second block the first identity is copied, so users of the EXT fields need not
        // know which layout the stream had.
        EXT_VERSION = MAP_VERSION;
        EXT_PROVIDER = MAP_PROVIDER;
        EXT_ID_WORD = MAP_ID_WORD;
        EXT_ID_BYTE = MAP_ID_BYTE;
    }

    // 3. data type records and their parameters
    uint8 records = 0;
    if (!s.Read(records))
        return false;
    for (uint32 r = 0; r < records; ++r) {
        uint8 type = 0;
        if (!s.Read(type))
            return false;
        // A record with a type outside the table still has to be read in full to keep the stream
        // position right; its values go into this scratch entry.
        DATA_TYPE_INFO unused = {};
        DATA_TYPE_INFO& info = type < kDataTypes ? DATA_TYPES[type] : unused;
        if (!s.Read(info.PARAM_A) || !s.Read(info.PARAM_B) || !s.Read(info.LEVEL_MASK))
            return false;
        uint8 mask = 0;
        if (!s.Read(mask))
            return false;
        // Each set bit among the lowest five announces one 32-bit value, in rising bit order. A
        // mask of 0b00101 is followed by two values, for parameters 0 and 2.
        for (uint8 i = 0; i < 5; ++i) {
            if (!(mask & (1u << i)))
                continue;
            uint32 value = 0;
            if (!s.Read(value))
                return false;
            // The type byte is passed on as read, even when the record itself went into the
            // scratch entry.
            ApplyParam(type, i, value);
        }
    }

    // 4.
    if (!s.Read(HEADER_BYTE_1) || !s.Read(HEADER_BYTE_2))
        return false;
    for (auto& triple : HEADER_TRIPLES)
        for (uint16& v : triple)
            if (!s.Read(v))
                return false;

    // 5.
    if (!s.Read(UF_MAX_COMPOSED_SIZE))
        return false;
    for (uint32& v : SEARCH_VALUES_A)
        if (!s.Read(v))
            return false;
    for (uint32& v : SEARCH_VALUES_B)
        if (!s.Read(v))
            return false;
    if (!s.Read(LINK_MAX_POINTS) || !s.Read(MAP_WORD_A))
        return false;
    // The fallback has to wait until here, since the parameters arrive in step 3 but
    // LINK_MAX_POINTS only in step 5.
    if (LINK_MAX_ROUTE_POINTS == 0xFFFF)
        LINK_MAX_ROUTE_POINTS = LINK_MAX_POINTS;
    if (UF_MAX_POINTS == 0xFFFF)
        UF_MAX_POINTS = LINK_MAX_POINTS;

    // 6.
    if (!s.Read(SEARCH_VALUE_C) || !s.Read(SEARCH_WORD) || !s.Read(LINK_MAX_SHAPE_POINTS) || !s.Read(MAP_DWORD_A))
        return false;
    for (int32& side : MAP_ENVELOPE)
        if (!s.Read(side))
            return false;

    // 7. the grid; levels the per-level tables and the zone quadtree cannot hold refuse the map
    uint8 skipped[2];
    if (s.Read(skipped, 2) != 2 || !s.Read(MAP_DETAILED_LEVEL) || !s.Read(MAP_ROOT_COLUMNS) ||
        !s.Read(MAP_GRID_WORD_2) || !s.Read(MAP_GRID_WORD_3) || !s.Read(MAP_ZONE_LEVEL))
        return false;
    // Zero root columns are refused because step 10 divides by that number.
    if (MAP_DETAILED_LEVEL > kMaxDetailedLevel || MAP_ROOT_COLUMNS == 0 || MAP_ZONE_LEVEL > kMaxZoneLevel)
        return false;
    // The bound is inclusive: a detailed level of 3 means four counts, for levels 0 to 3.
    for (uint32 level = 0; level <= MAP_DETAILED_LEVEL; ++level)
        if (!s.Read(LEVEL_ZONE_COUNT[level]))
            return false;

    // 8.
    if (speeds) {
        if (!s.Read(ADDR_MATCH_A) || !s.Read(ADDR_MATCH_B))
            return false;
    } else {
        uint16 a = 0, b = 0;
        if (!s.Read(a) || !s.Read(b))
            return false;
        // The short layout stores these as 16-bit values offset by 65535, so a stored 10 becomes
        // 65545. The wide layout above holds the full number.
        ADDR_MATCH_A = uint32(a) + 65535;
        ADDR_MATCH_B = uint32(b) + 65535;
    }

    // 9.
    if (CheckExtendedMapCapability(EMC_ElvInfoAndRutFlags, version, provider)) {
        if (!s.Read(ELEVATION_SCALE) || !s.Read(ELEVATION_STEP) || !s.Read(ELEVATION_WORD))
            return false;
    }

    // 10. derived values
    const int32 width = int32(uint32(MAP_ENVELOPE[2]) - uint32(MAP_ENVELOPE[0]));
    // The width of one root column is halved once per level. A width of 1048576 with 4 root
    // columns gives 262144, and at detailed level 10 a tile width of 256.
    DETAILED_TILE_WIDTH = uint16((width / int32(MAP_ROOT_COLUMNS)) >> MAP_DETAILED_LEVEL);
    const uint32 positions = records < kDataTypes ? records : kDataTypes;
    for (uint32 p = 0; p < positions; ++p) {
        DATA_TYPE_INFO& info = DATA_TYPES[p];
        if (info.LEVEL_MASK == 0)
            continue;
        AddDrawResDependency(info.LEVEL_MASK, DRAW_RES_DEPENDENCY[p]);
        // The counter is signed so that the loop can end after level 0. The highest stored level
        // wins: mask 0b0110 with detailed level 3 gives TOP_LEVEL 2, and mask bits above the
        // detailed level are not looked at.
        for (int k = MAP_DETAILED_LEVEL; k >= 0; --k) {
            if (info.LEVEL_MASK & (1u << k)) {
                info.TOP_LEVEL = uint8(k);
                break;
            }
        }
    }
    // These groups feed one shared map for whole tiles. Types 0 and 1 count as one group, so a
    // level stored by either of them is not a gap.
    const uint32 combined[] = {uint32(DATA_TYPES[0].LEVEL_MASK | DATA_TYPES[1].LEVEL_MASK), DATA_TYPES[3].LEVEL_MASK,
                               DATA_TYPES[4].LEVEL_MASK, DATA_TYPES[5].LEVEL_MASK};
    for (uint32 mask : combined)
        if (mask != 0)
            AddDrawResDependency(mask, DRAW_RES_DEPENDENCY_ALL);
    // A short level map would send tiles to the wrong storage level: refused, and noted as no
    // fault of the file.
    if (m_bAllocFailed)
        return false;

    // 11. type tables, when the stream holds more
    if (s.GetSize() > s.Tell()) {
        uint8 ignored = 0;
        if (!s.Read(ignored))
            return false;
        ReadRoadTypes(s);
        if (!s.Read(ignored))
            return false;
        ReadAreaTypes(s);
        if (!s.Read(ignored))
            return false;
        ReadPoiTypes(s);
    }

    // 12.
    if (CheckExtendedMapCapability(EMC_SearchDevelopments, version, provider))
        return s.Read(SEARCH_DEV_A) && s.Read(SEARCH_DEV_B) && s.Read(SEARCH_DEV_OFFSET);
    return true;
}

// The length counts bytes, not entries. The result is one more than the largest low byte seen:
// entries 3, 0x105 and 2 give 6, while the table keeps the full 16-bit values. A missing or zero
// length leaves the table as it was and returns the count passed in.
uint8 CMapBaseValues::ReadTypeTable(pz::Stream& s, pz::vector<uint16>& table, uint8 count)
{
    uint32 length = 0;
    if (!ReadVarUnsigned(s, length) || length == 0)
        return count;
    table.clear();
    // Every entry takes at least one byte: the bytes left bound the room reserved.
    const uint64 left = BytesLeft(s);
    table.reserve(size_t(length < left ? length : left));
    const long start = s.Tell();
    uint32 largest = 0;
    bool any = false;
    while (uint64(s.Tell() - start) < length) {
        uint32 entry = 0;
        // A failed read ends the table early, and the entries read so far are kept.
        if (!ReadVarUnsigned(s, entry))
            break;
        table.push_back(uint16(entry));
        if (!any || (entry & 0xFF) > largest)
            largest = entry & 0xFF;
        any = true;
    }
    return any ? uint8(largest + 1) : 0;
}

void CMapBaseValues::ReadRoadTypes(pz::Stream& s)
{
    LINK_TYPE_COUNT = ReadTypeTable(s, m_LinksInMap, LINK_TYPE_COUNT);
}

void CMapBaseValues::ReadAreaTypes(pz::Stream& s)
{
    AREA_TYPE_COUNT = ReadTypeTable(s, m_AreasInMap, AREA_TYPE_COUNT);
}

// Works like ReadTypeTable in its length and early end, but the lowest bit of an entry is a flag
// and the category sits above it.
void CMapBaseValues::ReadPoiTypes(pz::Stream& s)
{
    uint32 length = 0;
    if (!ReadVarUnsigned(s, length) || length == 0)
        return;
    m_PoisInMap.clear();
    POI_CATEGORY_COUNT = 0;
    m_PoisInMap.reserve(255);
    const long start = s.Tell();
    while (uint64(s.Tell() - start) < length) {
        uint32 entry = 0;
        if (!ReadVarUnsigned(s, entry))
            break;
        // Odd entries are skipped and even ones halved: 11 is dropped, while 10 becomes category 5
        // and raises the count to at least 6. Positions in m_PoisInMap therefore count only the
        // even entries.
        if (entry & 1)
            continue;
        const uint16 category = uint16(uint16(entry) >> 1);
        m_PoisInMap.push_back(category);
        if (uint16(category + 1) > POI_CATEGORY_COUNT)
            POI_CATEGORY_COUNT = uint16(category + 1);
    }
}

// Reads key and value pairs. Values under unlisted keys are consumed and dropped, keys that are
// absent leave their fields alone, and a repeated key keeps its last value.
bool CMapBaseValues::ReadExtended(pz::Stream& s)
{
    uint32 count = 0;
    if (!ReadVarUnsigned(s, count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint64 key = 0, value = 0;
        if (!ReadVarUnsigned(s, key) || !ReadVarUnsigned(s, value))
            return false;
        if (key < 5)
            EXTENDED_VALUES[key] = value;
        else if (key == 11)
            BUILDING_COORD_STEP = uint8(value);
        else if (key == 12)
            EXTENDED_VALUE_12 = value;
    }
    return true;
}

bool CMapBaseValues::ReadSignPatterns(pz::Stream& s)
{
    uint16 count = 0;
    if (!s.Read(count))
        return false;
    // The count is checked against the section before the schemes get their room.
    if (uint64(count) * sizeof(COLOR_SCHEME) > BytesLeft(s))
        return false;
    SIGN_COLOR_SCHEMES.clear();
    SIGN_COLOR_SCHEMES.resize(count);
    // The size is compared again after the resize, so a vector that did not get its full room is
    // refused before the loop fills it.
    if (SIGN_COLOR_SCHEMES.size() != count)
        return false;
    for (COLOR_SCHEME& scheme : SIGN_COLOR_SCHEMES)
        if (s.Read(scheme.m_Colors, sizeof scheme.m_Colors) != sizeof scheme.m_Colors)
            return false;
    // The schemes must use up the section exactly; leftover bytes mean the count and the data
    // disagree.
    if (s.Tell() != s.GetSize()) {
        LogReaderError(PZ_FUNC_NAME, "Loading sign color patterns: Inconsistent data recognized");
        PZ_ASSERT(false);
        return false;
    }
    return true;
}

// Records, for levels without data, the level that holds it instead. With detailed level 5 and
// mask 0b001001 the entries are 5 to 3, 4 to 3, 2 to 0 and 1 to 0. Stored levels 3 and 0 get no
// entry, and a lookup that finds none means the tile stands for itself.
void CMapBaseValues::AddDrawResDependency(uint32 levelMask, pz::map<uint32, uint32>& levelMap)
{
    if (levelMask == 0)
        return;
    // MAP_DETAILED_LEVEL must already be read, as it sets where the walk down starts. The cap
    // keeps the shift by k within range.
    const uint32 top = MAP_DETAILED_LEVEL < kMaxDetailedLevel ? MAP_DETAILED_LEVEL : kMaxDetailedLevel;
    uint32 k = top;
    while (k >= 1) {
        if (levelMask & (1u << k)) {
            --k;
            continue;
        }
        // A run of unstored levels: each is stored at the first stored level below the run, or
        // at level 0 when the run reaches it.
        const uint32 runTop = k;
        while (k >= 1 && !(levelMask & (1u << k)))
            --k;
        const uint32 storage = k;
        for (uint32 level = runTop; level > storage; --level) {
            auto found = levelMap.find(level);
            if (found == levelMap.end()) {
                // Each allocation rewrites the map's flag: a refusal is kept before the next insert.
                if (!levelMap.insert(pz::pair<const uint32, uint32>(level, storage)).second)
                    m_bAllocFailed = true;
            } else if (found->second < storage) {
                // When several masks feed the same map, the higher storage level wins: an entry of
                // 2 is raised to 3, and an entry of 3 is not lowered to 2.
                found->second = storage;
            }
        }
    }
}

// The pointer refers to a member, so it is good only as long as this object, and a later Read may
// change the map behind it. Types without a map give null, which callers have to check.
const pz::map<uint32, uint32>* CMapBaseValues::GetLevelMap(uint32 type) const
{
    if (type < kDataTypes)
        return &DRAW_RES_DEPENDENCY[type];
    return type == eMapDataWholeTile ? &DRAW_RES_DEPENDENCY_ALL : nullptr;
}

uint32 CMapBaseValues::StorageTileId(uint32 tileId, const pz::map<uint32, uint32>& levelMap)
{
    uint32 column = 0, row = 0, level = 0;
    // An id that cannot be split into column, row and level is handed back unchanged.
    if (!qttools::TTileIdOps::UnbuildID(tileId, column, row, level))
        return tileId;
    auto found = levelMap.find(level);
    if (found == levelMap.end())
        return tileId;
    const uint32 storage = found->second;
    // Only an ancestor can store a tile's data: a level at or below the tile's (0xFFFFFFFF, no
    // storage level, among them) names the tile itself.
    if (storage >= level)
        return tileId;
    // Each level up halves column and row. Column 13, row 6 at level 5 with storage level 3 is
    // shifted by 2 and becomes column 3, row 1 at level 3.
    const uint32 shift = level - storage;
    return qttools::TTileIdOps::BuildID(column >> shift, row >> shift, storage);
}

uint32 CMapBaseValues::GetResourceParentTileId(uint32 tileId, TMapDataTypes type) const
{
    // Types without a map of their own keep their tile id; the shared whole-tile map is not
    // consulted here but handed out by GetLevelMap.
    if (type >= kDataTypes)
        return tileId;
    return StorageTileId(tileId, DRAW_RES_DEPENDENCY[type]);
}

// The halves are compared separately, not as one number. Version 0x01540007 has high half 340 and
// low half 7, so for provider 12 it passes the limit 339 but not 341.
bool CMapBaseValues::CheckExtendedMapCapability(TExtendedMapCapabilities capability, uint32 version, uint16 provider)
{
    // Ruling out capabilities below 1 keeps the null slot at index 0 of kCapabilityLimits from
    // being used. The order of that table has to follow the enum values.
    if (provider >= kProviders || capability < 1 || capability > EMC_HighPrecisionBuildings)
        return false;
    const TVerLimit limit = kCapabilityLimits[capability][provider];
    return (version & 0xFFFFu) >= limit.low && (version >> 16) >= limit.high;
}

// Translates a position in the map's own table into the stored type id. An index past the end
// returns 0, which a table entry may also hold, so the result alone does not reveal a bad index.
uint16 CMapBaseValues::GetAreaTypeId(uint16 areaTypeIndex) const
{
    if (areaTypeIndex >= m_AreasInMap.size()) {
        PZ_ASSERT(areaTypeIndex < m_AreasInMap.size());
        return 0;
    }
    return m_AreasInMap[areaTypeIndex];
}

// The table is empty until ReadRoadTypes has filled it, so a map without type tables has no valid
// index here.
uint16 CMapBaseValues::GetLinkTypeId(uint16 linkTypeIndex) const
{
    if (linkTypeIndex >= m_LinksInMap.size()) {
        PZ_ASSERT(linkTypeIndex < m_LinksInMap.size());
        return 0;
    }
    return m_LinksInMap[linkTypeIndex];
}

// The ids returned are already halved by ReadPoiTypes, with the flag bit gone.
uint16 CMapBaseValues::GetPoiCategoryId(uint16 poiCategoryIndex) const
{
    if (poiCategoryIndex >= m_PoisInMap.size()) {
        PZ_ASSERT(poiCategoryIndex < m_PoisInMap.size());
        return 0;
    }
    return m_PoisInMap[poiCategoryIndex];
}

} // namespace DBReader
