#pragma once
// The area records of described tiles (world map and region maps alike): where a tile of any
// level goes in the storage zones, its names and areas sections, and the world map's languages
// and dictionary sections that the names are coded with. Internal to the description writers.
#include <MapWriter/WorldMapWriter.h>

#include <QJsonObject>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// BuildWorldMap on a description already parsed (the routing writer amends its base values).
bool BuildWorldMapOf(const QJsonObject& root, CWorldMapWriter& out, std::string& worldMapPath, std::string& error);
// The base values of a description's section 0 (all defaults when it has none, or gives it as
// hex); false when there is no baseValues section.
bool DescribedBaseValues(const QJsonObject& root, TBaseValuesDesc& out);

// What the base values say about areas, names and zones.
struct TAreaMapDesc {
    uint32_t detailedLevel = 12;
    uint32_t zoneLevel = 4;
    // The map reads its areas sections in the second format.
    bool searchDevelopments = false;
    // Data type 4's level mask as the map derives it (0: it derives none) and its deepest level.
    uint32_t areaLevels = 0, areaTop = 0;
    // Data type 5's storage levels: a level not stored maps to the level its strings are kept at.
    std::map<uint32_t, uint32_t> stringLevels;
    bool known = false;
};
TAreaMapDesc AreaMapOf(const QJsonObject& root);

// A tile's slot in the storage zones: its zone (a tile grid id), its index there and the zone's
// tile count. bandRoot: the root level of the band of levels 6 and deeper.
struct TZoneSlot {
    uint32_t zone = 0, index = 0, tileCount = 0;
};
bool ZoneSlotOf(uint32_t column, uint32_t row, uint32_t level, const TAreaMapDesc& map, uint32_t bandRoot,
                TZoneSlot& out, std::string& error);

// The tile grid id of a column and row of a level; false for a level beyond 12 or a column or
// row outside the grid.
bool AreaTileId(uint32_t column, uint32_t row, uint32_t level, uint32_t& id, std::string& error);

// The names section (flag 0x01) and the areas section (flag 0x02) of a tile's "areas" block;
// both empty when the block is absent, the names empty when no area is named.
bool TileAreaSections(const QJsonObject& tile, uint32_t column, uint32_t row, uint32_t level, const TAreaMapDesc& map,
                      std::vector<uint8_t>& names, std::vector<uint8_t>& areas, std::string& error);

// Appends a name record in the map's one language to a tile's names section; its offset. False
// when the tile's level keeps its strings at another level, or the text cannot be coded. With
// spoken, the record carries that spoken form.
bool AppendName(const std::u16string& text, uint32_t level, const TAreaMapDesc& map, std::vector<uint8_t>& names,
                uint32_t& offset, std::string& error, const std::u16string* spoken = nullptr);

// Sections 1 (languages) and 3 (dictionary) that the names of the whole description (of areas
// and of links' "label") are read with; none without names. False when the description gives
// its own.
bool AreaNameSections(const QJsonObject& root, std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& out,
                      std::string& error);

// Section 10 from a section's "tiles": the world map's own tiles, in zones.
bool WorldTilesSection(const QJsonObject& root, const QJsonObject& section, std::vector<uint8_t>& out,
                       std::string& error);

} // namespace mapwriter
