#pragma once
// The edge neighbours whose lines a line layer draws into a tile's texture as well: a wide line
// cut at a tile border is drawn by both tiles, so each texture holds the whole band up to its edge
// and the two halves meet without a notch.
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/GraphicStash.h>

// Visits, for the component C of a tile at column x, row y and level L, the components of the
// tiles left, right, above and below it (in that order) that hold data of dataLevel, the level of
// the data C draws: the component itself when it has a tile, else its fallback. A tile in column
// 0 has none; the right and bottom ids are formed without a bound test (past the last column or
// row they name no tile, so the stash holds no component for them).
template <class TVisit>
void ForEachEdgeNeighbour(IGraphicStash& stash, const IGraphicComponent& C, uint32 dataLevel, TVisit&& visit)
{
    using qttools::TTileIdOps64;
    uint32 x, y, L;
    if (!TTileIdOps64::UnbuildID64(C.m_tileId, x, y, L) || x == 0)
        return;
    const int64 at[4][2] = {{int64(x) - 1, y}, {int64(x) + 1, y}, {x, int64(y) - 1}, {x, int64(y) + 1}};
    for (const auto& n : at) {
        if (n[1] < 0)
            continue;
        pz::shared_ptr<IGraphicComponent> found;
        stash.GetComponentS(found, TTileIdOps64::BuildID64(uint32(n[0]), uint32(n[1]), L), true);
        if (!found)
            continue;
        IGraphicComponent* N = found->m_tile ? found.get() : found->m_parent.get();
        if (N && TTileIdOps64::GetLevel64(N->m_tileId) == dataLevel)
            visit(*N);
    }
}
