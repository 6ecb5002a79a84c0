#pragma once
// The level-grid arithmetic the search controllers share: tile ranges of a clipped envelope,
// tile ids of a level, and the nearest-first order of keyed tiles.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <QTreeTools/QTreeDef.h>
#include <Search/SSearchAround_Controller.h>

namespace ssearch_tiles {

// Columns c0 .. c1 - 1 and rows r0 .. r1 - 1 of a level; the right and bottom edges exclusive.
struct TRange {
    uint32 c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

struct TKeyed {
    uint32 tile;
    uint64 key;
};

// ((left + right) / 2, (top + bottom) / 2), the sums in 32 bits, halved toward zero.
pz::Vec2<int> Centre(const pz::Envelope<int>& e);
// The range of the envelope clipped to the map domain; false when no tile is covered (outside the
// domain, an edge on its left or top border, a level beyond 12).
bool GridRange(const pz::Envelope<int>& envelope, unsigned int level, TRange& range);
uint32 TileId(uint32 column, uint32 row, unsigned int level);
pz::Vec2<int> TileCentre(uint32 tile);
// Rows outer, columns inner.
template <class F> void ForEachTile(const pz::Envelope<int>& envelope, unsigned int level, F fn)
{
    TRange range;
    if (!GridRange(envelope, level, range))
        return;
    for (uint32 row = range.r0; row < range.r1; ++row)
        for (uint32 column = range.c0; column < range.c1; ++column)
            fn(TileId(column, row, level));
}
// Heap-sorts by ascending key and appends the tiles to out.
void SortAndAppend(pz::vector<TKeyed>& keyed, pz::vector<unsigned int>& out);
// The level-12 tiles of envelope keyed by the squared distance of their centres to keyCentre,
// sorted, appended to out.
bool Collect(const pz::Envelope<int>& envelope, const pz::Vec2<int>& keyCentre, pz::vector<unsigned int>& out);

} // namespace ssearch_tiles
