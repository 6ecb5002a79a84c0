#pragma once
// The map-wide constants of the open world map: version and data provider, the tile levels at
// which each data type is stored, the limits that size the decoders' buffers, the type tables of
// roads, areas and points of interest, the sign colour schemes and the extended values. Filled
// from header sections 0 (Read), 6 (ReadSignPatterns) and 14 (ReadExtended); read-only after.
//
// It begins with the map's quadtree grid, and callers may use it as that grid.
#include <DBReader/DBReaderTypes.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {

// Optional map features; a map has one when its provider's version limit says its version is
// recent enough.
enum TExtendedMapCapabilities : uint32 {
    EMC_None = 0,
    EMC_AvoidUnpavedRoads = 1,
    EMC_AvoidCarpools = 2,
    EMC_ElvInfoAndRutFlags = 3,
    EMC_SearchDevelopments = 4,
    EMC_64BitSearchOffsets = 5,
    EMC_OrderedAdminIndex = 6,
    EMC_AlternativeAdminData = 7,
    EMC_SplitIndexData = 8,
    EMC_UpperLevelData = 9,
    EMC_SpeedsAndExtraInfo = 10,
    EMC_TrimmedHeader = 11,
    EMC_HighPrecisionBuildings = 12,
};

class CMapBaseValues : public qttools::CQTDef, public pzAlloc {
public:
    struct DATA_TYPE_INFO {
        uint64 PARAM_A;
        uint64 PARAM_B;
        uint16 LEVEL_MASK; // bit k: tiles of level k store this data type
        uint8 TOP_LEVEL;   // highest set level of the mask not above the detailed level
    };
    // Background, border and text colour, each R, G, B.
    struct COLOR_SCHEME {
        uint8 m_Colors[9];
    };
    static constexpr uint32 kDataTypes = 15;
    static constexpr uint32 kMaxDetailedLevel = 12;
    // The zone quadtree has levels 0..6 for its zones.
    static constexpr uint32 kMaxZoneLevel = 6;

    CMapBaseValues() { Reset(); }

    // Every field to its default; the type tables, colour schemes and level maps are kept.
    void Reset();
    // Header section 0. False when a field the stream must hold is missing, or when the levels
    // it gives cannot be used (detailed level above 12, no root columns, zone level above 6), or
    // when a level map entry could not be allocated (then IsAllocFailed).
    bool Read(pz::Stream& stream);
    // After a failed Read: whether memory ran out, as opposed to the bytes being wrong.
    bool IsAllocFailed() const { return m_bAllocFailed; }
    // Header section 14: key/value pairs.
    bool ReadExtended(pz::Stream& stream);
    // Header section 6; false (logged, asserted) when bytes are left after the schemes.
    bool ReadSignPatterns(pz::Stream& stream);
    void ApplyParam(uint8 dataType, uint8 paramIndex, uint32 value);
    // The three type tables; a short table ends with the entries read so far.
    void ReadRoadTypes(pz::Stream& stream);
    void ReadAreaTypes(pz::Stream& stream);
    void ReadPoiTypes(pz::Stream& stream);
    // Adds the storage levels of a level mask to a level map (tile level -> storage level); a
    // refused entry sets IsAllocFailed.
    void AddDrawResDependency(uint32 levelMask, pz::map<uint32, uint32>& levelMap);
    // The tile that stores the type's data for the tile; the tile itself when its level is stored
    // (or the id has no marker).
    uint32 GetResourceParentTileId(uint32 tileId, TMapDataTypes type) const;
    // The level map of a type: 0..14 their own, 15 the combined one; null for any other value.
    const pz::map<uint32, uint32>* GetLevelMap(uint32 type) const;
    // The ancestor of tileId at the level the map gives for the tile's level; the tile itself when
    // the map has no entry or names no coarser level.
    static uint32 StorageTileId(uint32 tileId, const pz::map<uint32, uint32>& levelMap);

    bool CheckExtendedMapCapability(TExtendedMapCapabilities capability) const
    {
        return CheckExtendedMapCapability(capability, MAP_VERSION, MAP_PROVIDER);
    }
    static bool CheckExtendedMapCapability(TExtendedMapCapabilities capability, uint32 version, uint16 provider);

    uint32 GetAreaTypesCount() const { return uint32(m_AreasInMap.size()); }
    uint32 GetLinkTypesCount() const { return uint32(m_LinksInMap.size()); }
    uint32 GetPoiCategoriesCount() const { return uint32(m_PoisInMap.size()); }
    // The entry at the index; 0 (and an assertion) past the end.
    uint16 GetAreaTypeId(uint16 areaTypeIndex) const;
    uint16 GetLinkTypeId(uint16 linkTypeIndex) const;
    uint16 GetPoiCategoryId(uint16 poiCategoryIndex) const;
    // The map's release in seconds since 1970-01-01 UTC: the map-wide word read after the
    // maximum shape points, unsigned (good until 2106).
    int64 GetMapReleaseTime() const { return int64(MAP_DWORD_A); }

    double MAP_FACTOR;
    uint32 MAP_VERSION;
    uint16 MAP_PROVIDER;
    uint16 MAP_ID_WORD;
    uint8 MAP_ID_BYTE;
    uint32 EXT_VERSION;
    uint16 EXT_PROVIDER;
    uint16 EXT_ID_WORD;
    uint8 EXT_ID_BYTE;
    DATA_TYPE_INFO DATA_TYPES[kDataTypes];
    uint32 UF_MAX_COMPOSED_SIZE;
    uint32 LINK_MAX_SHAPE_POINTS;
    uint16 HEADER_TRIPLES[9][3];
    uint8 HEADER_BYTE_2;
    uint8 HEADER_BYTE_1;
    uint32 SEARCH_VALUES_A[3];
    uint32 SEARCH_VALUES_B[5];
    uint16 LINK_MAX_POINTS = 0;
    uint16 LINK_MAX_ROUTE_POINTS;
    uint16 UF_MAX_POINTS;
    uint8 LINK_SPEED_COUNT;
    uint32 PARAM_4_1;
    uint32 SEARCH_VALUE_C;
    uint16 SEARCH_WORD;
    uint32 PARAM_6_0, PARAM_6_1, PARAM_6_2;
    uint32 PARAM_0_0, PARAM_4_0_HIGH;
    uint32 PARAM_3_0, PARAM_5_0_HIGH;
    uint32 PARAM_11_0_HIGH, PARAM_1_0, PARAM_1_1, PARAM_2_0_HIGH;
    uint16 MAP_WORD_A;
    uint32 PARAM_1_2;
    int32 MAP_ENVELOPE[4]; // left, top, right, bottom
    uint32 LEVEL_ZONE_COUNT[kMaxDetailedLevel + 1];
    uint16 DETAILED_TILE_WIDTH;
    uint8 MAP_DETAILED_LEVEL;
    uint8 MAP_ZONE_LEVEL = 0;
    uint16 MAP_ROOT_COLUMNS;
    uint16 MAP_GRID_WORD_2, MAP_GRID_WORD_3;
    uint32 MAP_DWORD_A; // the map's release time, see GetMapReleaseTime
    uint8 UF_LEVEL_SHIFT;
    uint8 UF_ID_SELECTOR;
    uint8 PARAM_11_0_LOW, PARAM_5_0_LOW, PARAM_4_0_LOW;
    uint8 AREA_TYPE_COUNT;
    uint8 LINK_TYPE_COUNT;
    uint8 PARAM_3_1;
    uint16 POI_CATEGORY_COUNT;
    uint32 ADDR_MATCH_B, ADDR_MATCH_A;
    uint16 MAP_MAX_EXTRA_INFO_BUFF;
    uint16 PARAM_3_4_LOW;
    uint8 ELEVATION_SCALE;
    uint16 ELEVATION_STEP;
    uint16 ELEVATION_WORD;
    pz::deque<COLOR_SCHEME> SIGN_COLOR_SCHEMES;
    uint32 SEARCH_DEV_A, SEARCH_DEV_B;
    uint64 SEARCH_DEV_OFFSET;
    uint64 EXTENDED_VALUES[5];
    uint8 BUILDING_COORD_STEP;
    uint64 EXTENDED_VALUE_12;
    pz::map<uint32, uint32> DRAW_RES_DEPENDENCY_ALL;
    pz::map<uint32, uint32> DRAW_RES_DEPENDENCY[kDataTypes];
    pz::StringW POI_CATEGORY_TOKEN_FORMAT;
    pz::StringW POI_SUBCATEGORY_TOKEN_FORMAT;
    pz::vector<uint16> m_AreasInMap;
    pz::vector<uint16> m_LinksInMap;
    pz::vector<uint16> m_PoisInMap;

private:
    bool m_bAllocFailed = false;
    // Reads a type table's entries into table; answers the largest low byte seen plus one.
    uint8 ReadTypeTable(pz::Stream& stream, pz::vector<uint16>& table, uint8 count);
};

} // namespace DBReader
