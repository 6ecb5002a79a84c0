#pragma once
// Splits id-tagged closed polygons breadth-first into quadtree tiles until each tile is simple:
// one polygon reaches it, some polygon covers it wholly, or it lies at the stop level. Each final
// tile (CQTServerTile) holds its tile grid id and the pieces of the polygons inside it; the
// timezone detector reads tiles of the same form from its files.
#include <QTreeTools/QTPolygonUtils.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace qttools {

// One polygon's piece inside one tile (a closed ring); no points: the polygon covers the tile.
struct PolygonWrapper {
    uint32 m_id = 0;
    pz::vector<pz::Vec2<int>> m_points;
};

class CQTServerTile {
public:
    void SetId(uint32 id) { m_id = id; }
    // Appends (id, a copy of the points); false, nothing added, when memory runs out.
    bool AddPolygon(const pz::Vec2<int>* points, int count, uint32 id);
    // Appends a full-cover entry; false when memory runs out.
    bool AddEmptyPolygon(uint32 id);
    // Replaces the pieces with a copy of the list; false, the pieces unchanged, when memory runs out.
    bool SetPolygons(const pz::vector<PolygonWrapper>& polygons);
    bool HasOnlyOnePolygon() const { return m_polygons.size() == 1; }
    // Some piece is a full-cover entry.
    bool IsAmbiguous() const;
    // Largest id first, compared unsigned; the order among equal ids is open.
    void SortPolygonsByIdDescending();

    uint32 m_id = 0xFFFFFFFFu;
    pz::vector<PolygonWrapper> m_polygons;
};

class CQTServerPolygonTiler {
public:
    CQTServerPolygonTiler();

    // Levels beyond 12 act as 12, a start below the stop as the stop: cutting never goes past 12.
    void SetStartTileLevel(uint32 level) { m_startTileLevel = level; }
    void SetStopTileLevel(uint32 level) { m_stopTileLevel = level; }
    // Cuts the polygon at the start level into the pending tiles; false, with an error logged,
    // for a ring that is not closed, and false when memory runs out.
    bool AddPolygon(pz::vector<pz::Vec2<int>> polygon, uint32 id);
    bool ProcessPolygon(const pz::vector<pz::Vec2<int>>& polygon, uint32 id, uint32 level);
    // Decides every pending tile, cutting deeper where needed. False when memory ran out and a
    // piece or tile was lost; the other tiles are decided all the same.
    bool Run();
    bool StopConditionMet(const CQTServerTile& tile) const;
    bool RetainResultTile(const CQTServerTile& tile);
    const pz::map<uint32, CQTServerTile>& GetResult() const { return m_resultTiles; }

private:
    uint32 StopLevel() const;
    uint32 StartLevel() const;

    uint32 m_startTileLevel = 7;
    uint32 m_stopTileLevel = 12;
    CQTDef m_qtDef;
    pz::map<uint32, CQTServerTile> m_pendingTiles;
    pz::map<uint32, CQTServerTile> m_resultTiles;
    // The two working buffers of every clip.
    CQTPolygonClipper m_clipper;
};

} // namespace qttools
