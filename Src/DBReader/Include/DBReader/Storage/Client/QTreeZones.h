#pragma once
// The zone quadtree of the map storage: groups the 32-bit tile grid ids of levels 0..12 into
// zones (the tiles under one zone root, down to the deepest level of the root's band) and gives
// each tile its index inside its zone; the zone files, the region maps' zone indexes and the chunk
// keys of the read caches are laid out by it.
//
//   band A: roots at level 6, down to the detailed level
//   band B: roots at the zone level b, down to level 5
//   band C: level 0 only, selected by no level
//   band D: roots at level 0, down to level b - 1
#include <QTreeTools/QTreeZonesDef.h>

#include <Platform/Types.h>

namespace DBReader {

class CQTreeZones : public qttools::CQTreeZonesDef<unsigned int> {
public:
    // Zone ids are grid ids of levels 0..6: below 1 << kZoneBits.
    static constexpr uint32 kZoneBits = 12;

    unsigned int BuildID(uint32 column, uint32 row, uint32 level) const override;
    void UnbuildID(unsigned int id, uint32& column, uint32& row, uint32& level) const override;
    uint32 GetLevel(unsigned int id) const override;

    // Sets the four bands for the map's detailed level and zone level (0 or less means 1). False,
    // with the assertion "false" and the bands unchanged, for a detailed level outside 6..12 or a
    // zone level above 6.
    bool Init(int detailedLevel, int zoneLevel);
    // The zone levels of bands A and B for these map levels.
    static void GetLevelConfig(int detailedLevel, int zoneLevel, int& levelA, int& levelB);
    // The tiles a level (0..12) of the grid holds, 16 << level columns by 8 << level rows: no
    // map has more zones rooted at that level.
    static uint32 GetLevelTileCount(uint32 level) { return uint32(1) << (2 * level + 7); }
    uint32 GetZoneBits() const { return kZoneBits; }
};

} // namespace DBReader
