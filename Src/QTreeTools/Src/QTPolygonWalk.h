#pragma once
// What both polygon tilers do with their input ring: check that it is closed, and clip it to every
// tile of a level under its envelope.
#include <QTreeTools/QTPolygonUtils.h>
#include <QTreeTools/QTreeDef.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

namespace qttools {

namespace qtwalk {

// The tilers clip closed rings only: an open one would make the clip assert at every tile. An
// empty list is a ring without tiles.
inline bool IsClosedRing(const pz::vector<pz::Vec2<int>>& ring)
{
    return ring.empty() || ring.front() == ring.back();
}

// Clips the ring to each tile of the level under its envelope, rows then columns ascending, and
// calls fn(column, row, tile envelope, points, count, whole) for every tile the ring reaches;
// whole when the five points of the clip are the tile's corners. False when a clip could not get
// its buffers or fn answered false (the walk stops there).
template <class F>
bool ClipToTiles(CQTPolygonClipper& clipper, const CQTDef& grid, const pz::vector<pz::Vec2<int>>& ring, uint32 level,
                 F fn)
{
    if (ring.empty())
        return true;
    const pz::Envelope<int> envelope = CQTPolygonUtils::GetPolygonEnvelope(ring);
    pz::Envelope<int> range;
    grid.GetGridEnvelope(envelope, level, range);
    for (int y = range.top; y < range.bottom; ++y) {
        for (int x = range.left; x < range.right; ++x) {
            pz::Envelope<int> tile;
            grid.GetTileEnvelope(uint32(x), uint32(y), level, tile);
            const pz::pair<const pz::Vec2<int>*, int> clip = clipper.ClipPolygon(ring, envelope, tile);
            if (clip.second < 0)
                return false;
            if (clip.second == 0)
                continue;
            const bool whole = clip.second == 5 && CQTPolygonUtils::PolygonIsRecti(clip.first, 5, tile);
            if (!fn(x, y, tile, clip.first, clip.second, whole))
                return false;
        }
    }
    return true;
}

} // namespace qtwalk

} // namespace qttools
