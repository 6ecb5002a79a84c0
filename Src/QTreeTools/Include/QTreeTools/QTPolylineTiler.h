#pragma once
// Cuts a polyline in map units into pieces that each lie in one tile of one level 0..12 of the
// map grid. Where the polyline crosses a tile border the crossing point ends one piece and starts
// the next, and the optional per-point values are interpolated there. Tile membership is integer
// division; floating point is used only for the crossings.
#include <QTreeTools/QTreeDef.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace qttools {

using TPointsPolyline = pz::vector<pz::Vec2<int>>;

// One piece: the tile grid id of its tile, its points (the first and last usually on the tile's
// border) and one value per point (empty when the input has none).
struct TTilePolyline {
    uint32 m_TileId = 0;
    pz::vector<pz::Vec2<int>> m_Points;
    pz::vector<float> m_Values;
};

// The pieces in the order the polyline passes through the tiles; a tile entered twice gives two.
using TTilePolylines = pz::vector<TTilePolyline>;

class CQTPolylineTiler {
public:
    // Empties out, then cuts the polyline at the level. values is null or holds one value per
    // point; cancel, when set, is asked before every further border crossing of a segment and
    // stops the cut when it answers true (out keeps the pieces emitted so far). False when the
    // cut was cancelled or a refused allocation lost a point or piece, and, with out empty, for
    // fewer than two points, a level beyond 12, a values list of another length or a point
    // outside the grid's domain.
    static bool ClipPolylineToTiles(const TPointsPolyline& points, TTilePolylines& out, const pz::vector<float>* values,
                                    uint32 level, pz::function<bool> cancel);
};

} // namespace qttools
