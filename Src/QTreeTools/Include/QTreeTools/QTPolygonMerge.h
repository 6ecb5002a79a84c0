#pragma once
// Merging the tiler results of several polygons of one level into one owner per tile: a row that
// one polygon reaches lists that polygon's boundary tiles; where several reach it, each column
// between the row's outermost boundary tiles goes to the polygon whose piece covers most of the
// tile, unless some polygon covers the tile wholly and no piece covers half of it (then the
// largest id among the whole covers).
#include <QTreeTools/QTPolygonTilerResult.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <limits>

namespace qttools {

// One row of the merged output.
class CQTMergedScanLine {
public:
    int m_minX = std::numeric_limits<int>::max(); // smallest boundary column of any result
    int m_maxX = std::numeric_limits<int>::min(); // largest boundary column of any result
    pz::vector<pz::shared_ptr<CQTPolygonTilerResult>> m_results; // the results with a line here
    pz::deque<pz::pair<uint32, int>> m_tileOwners;                // (owner id, column), ascending
};

// One candidate for a tile: the result's id and the tile its FindTile gave.
struct TQTSpecificTile {
    uint32 m_id = 0;
    CQTClientTile m_tile;

    bool IsFullyClipped() const { return m_tile.IsFullyClipped(); }
};

// The candidates of one tile position, in the order of the row's results.
struct TQTSpecificTileGroup {
    pz::vector<TQTSpecificTile> m_tiles;
};

class CQTSpecificTileGroupParser {
public:
    // The owner of the tile: the largest piece (of positive area), unless a whole cover exists and
    // that piece covers less than half of tileArea; the first candidate when no piece has area and
    // none covers wholly. Null for an empty group.
    const TQTSpecificTile* Parse(const TQTSpecificTileGroup& group, double tileArea) const;
    // The largest id, compared unsigned, the first of equal ones; null for an empty list.
    const TQTSpecificTile* ChooseTheProperFullTile(const pz::vector<const TQTSpecificTile*>& tiles) const;
};

} // namespace qttools
