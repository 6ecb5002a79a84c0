#pragma once
// Tiles one closed polygon at a target level 7..12: the tiles wholly inside it go into a set of
// tile grid ids, the boundary tiles with their pieces into a result of rows. Works from coarse to
// fine: level 7 first; a tile wholly inside at any level becomes its target-level descendants at
// once, and only boundary tiles are refined, each by tiling its own piece one level deeper.
#include <QTreeTools/QTPolygonMerge.h>
#include <QTreeTools/QTPolygonTilerResult.h>
#include <QTreeTools/QTPolygonUtils.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace qttools {

class CQTPolygonTiler {
public:
    static constexpr uint32 kFirstTileLevel = 7;
    // Tile grid ids stop here.
    static constexpr uint32 kLastTileLevel = 12;

    CQTPolygonTiler();

    // The boundary tiles at the target level, marked for FindTile; refills the set of tiles wholly
    // inside. Null, with the set emptied, when the ring is not closed or memory ran out.
    pz::shared_ptr<CQTPolygonTilerResult> TilePolygon(const pz::vector<pz::Vec2<int>>& polygon);
    // Levels below 7 are taken as 7, above 12 as 12.
    void SetTargetTileLevel(uint32 level);
    uint32 GetTargetTileLevel() const { return m_targetTileLevel; }
    // The tile of column x, row y at that level lay wholly inside the polygon last tiled (only
    // target-level tiles are ever recorded).
    bool IsTileFullyClipped(int x, int y, uint32 level) const;
    // The tile grid ids of the last polygon's tiles wholly inside, at the target level.
    const pz::set<uint32>& GetFullyClippedTiles() const { return m_fullyClippedTiles; }

    // Rows of one owner per tile for results of one level, each with its own m_id, keyed by row.
    // Empty for fewer than two results; empty, with an error logged, for a null result, results
    // of different or invalid levels, columns outside their level's grid, or when memory runs out.
    pz::map<int, CQTMergedScanLine> MergeResults(const pz::vector<pz::shared_ptr<CQTPolygonTilerResult>>& results) const;

    // Steps of TilePolygon. Each answers null when memory ran out.
    pz::shared_ptr<CQTPolygonTilerResult> _TilePolygon(const pz::vector<pz::Vec2<int>>& polygon, uint32 level);
    pz::shared_ptr<CQTPolygonTilerResult> _TileFurther(pz::shared_ptr<CQTPolygonTilerResult> previous, uint32 level);
    // Puts the target-level tiles under the envelope into the set; false when the set cannot grow.
    bool _CollectFullyClippedTiles(const pz::Envelope<int>& envelope);
    void MarkEntryExitTiles(pz::shared_ptr<CQTPolygonTilerResult> result) const;

private:
    // Tiles the ring at the level into result, the rows kept sorted; false when memory ran out.
    bool _TileInto(const pz::vector<pz::Vec2<int>>& polygon, uint32 level, CQTPolygonTilerResult& result);
    bool IsIdFullyClipped(int64 x, int64 y, uint32 level) const;

    CQTDef m_qtDef;
    uint32 m_targetTileLevel = kLastTileLevel;
    pz::set<uint32> m_fullyClippedTiles;
    // The two working buffers of every clip, kept for the whole tiling.
    CQTPolygonClipper m_clipper;
};

} // namespace qttools
