#pragma once
// The result of tiling one polygon at one quadtree level: its boundary tiles in rows (scan lines),
// each with the piece of the polygon inside it. Tiles wholly inside the polygon are not stored;
// the mark of the boundary tile west of them tells a lookup that the columns up to the next
// boundary tile are inside. Columns grow eastwards, rows northwards (the grid's coordinates).
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <limits>

namespace qttools {

// Scan-line mark of a boundary tile.
enum ETileType : uint32 {
    eTileNone = 0,      // new, or the column east of it is a boundary tile or wholly inside
    eTileExit = 1,      // the row leaves the polygon eastwards in this tile
    eTileEntryExit = 2, // an exit whose western side lies outside too
};

// One boundary tile: column, mark and the piece of the polygon inside it (a closed ring; empty
// means the tile lies wholly inside the polygon).
class CQTClientTile {
public:
    CQTClientTile() = default;
    explicit CQTClientTile(int x) : m_x(x) {}

    int GetX() const { return m_x; }
    ETileType GetType() const { return m_type; }
    void SetType(ETileType type) { m_type = type; }
    const pz::vector<pz::Vec2<int>>& GetPolygon() const { return m_polygon; }
    // Stores the points as the piece; false, the piece left empty, when it cannot be allocated.
    bool SetPolygon(const pz::Vec2<int>* points, int count);
    bool IsFullyClipped() const { return m_polygon.empty(); }
    // The columns differ by exactly 1.
    bool IsNeighbourOf(const CQTClientTile& other) const { return int64(m_x) - other.m_x == 1 || other.m_x - int64(m_x) == 1; }
    // Absolute area of the piece in square map units; 0 below three points.
    double Area() const;

    int m_x = 0;
    ETileType m_type = eTileNone;
    pz::vector<pz::Vec2<int>> m_polygon;
};

// (found, tile): FindTile's answer; a tile not found is (x, eTileNone, no piece). A found piece
// that could not be copied leaves the tile's piece empty with its allocation-failed flag set.
using TQTFoundTile = pz::pair<bool, CQTClientTile>;

// One row: its boundary tiles in ascending column order.
class CQTPolygonTileLine {
public:
    const pz::vector<CQTClientTile>& GetTiles() const { return m_tiles; }
    pz::vector<CQTClientTile>& GetTilesRef() { return m_tiles; }
    // Appends (x, eTileNone, points); the caller adds columns in ascending order. False, nothing
    // added, when memory runs out.
    bool AddTile(int x, const pz::Vec2<int>* points, int count);
    // Merges the other line's tiles (copied) into this one by column; equal columns both stay, this
    // line's first. False, this line unchanged, when memory runs out.
    bool MergeWith(const CQTPolygonTileLine& other);
    // The same, taking other's tiles instead of copying them; other is left without tiles.
    bool MergeFrom(CQTPolygonTileLine&& other);
    // Answers for every column of the row: a boundary tile with its piece, a column between boundary
    // tiles that lies inside (found, no piece), or not found.
    TQTFoundTile FindTile(int x) const;

    int m_y = std::numeric_limits<int>::max();
    pz::vector<CQTClientTile> m_tiles;

private:
    template <bool copy> bool Merge(CQTPolygonTileLine& other);
};

// One tiled polygon at one level, held by pz::shared_ptr.
class CQTPolygonTilerResult {
public:
    CQTPolygonTilerResult() = default;
    // m_currentLine points into m_lines: a copy would share it.
    CQTPolygonTilerResult(const CQTPolygonTilerResult&) = delete;
    CQTPolygonTilerResult& operator=(const CQTPolygonTilerResult&) = delete;

    const pz::map<int, CQTPolygonTileLine>& GetLines() const { return m_lines; }
    // Writable rows; a caller that erases a row clears m_currentLine.
    pz::map<int, CQTPolygonTileLine>& GetLinesRef() { return m_lines; }
    // Appends (x, eTileNone, points) to row y, made when missing. False when memory runs out.
    bool AddTile(int y, int x, const pz::Vec2<int>* points, int count);
    // The line of row y, made when missing; null when it cannot be made.
    CQTPolygonTileLine* _GetInsertLine(int y);
    // A copy of row y's line; a missing row is first inserted empty, keeping the line's unset row.
    CQTPolygonTileLine GetTileLine(int y);
    // Merges another result of the same level row by row; false, nothing changed, when the levels
    // differ, and false when memory runs out (the rows merged so far stay).
    bool MergeWith(const CQTPolygonTilerResult& other);
    // The same, taking other's tiles instead of copying them.
    bool MergeFrom(CQTPolygonTilerResult&& other);
    // Row lookup, then the line's FindTile.
    TQTFoundTile FindTile(int y, int x) const;

    uint32 m_id = 0xFFFFFFFFu;
    CQTPolygonTileLine* m_currentLine = nullptr;
    uint32 m_level = 0xFFFFFFFFu;
    pz::map<int, CQTPolygonTileLine> m_lines;

private:
    template <bool copy> bool Merge(CQTPolygonTilerResult& other);
};

} // namespace qttools
