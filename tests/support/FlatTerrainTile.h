#pragma once
// Lays terrain of one height (1/32 m) over an envelope of a tile render target, as its mesh
// session would, so that picks through the view's state have a mesh to meet.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Sphere/TileRender.h>

#include <cstddef>

namespace qortest {

inline void LayFlatTerrain(CTileRender& tile, pz::Envelope<int> envelope, int division, int height)
{
    tile.Init(envelope);
    const std::size_t count = std::size_t(division + 1) * std::size_t(division + 1);
    pz::shared_ptr<int[]> heights(new int[count], [](int* p) { delete[] p; });
    for (std::size_t k = 0; k < count; ++k)
        heights.get()[k] = height;
    tile.SetOriginalDivision(division);
    tile.CreateMesh(heights, division, 12);
}

} // namespace qortest
