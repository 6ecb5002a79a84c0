// Outside bytes as a stored elevation tile, taken through the provider into a component: its height
// texture, the rectangle and derived grid of a child that borrows it, the tile boxes and the normal
// pass. Byte 0 picks the tile's level, byte 1 how far below it the child lies; the rest is the
// stored tile. No read past the samples or a grid, no division by zero, no box from an empty grid.
#include "support/FuzzPlatform.h"
#include <DataProvider/ElevationDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationShaders.h>
#include <support/ElevationComponentFakes.h>

#include <cmath>
#include <cstdint>

using qorfuzz::Check;
using Tile = dp::CElevationDataProvider::CElevationTile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static pz::shared_ptr<dp::CElevationDataProvider> provider = pz::make_shared<dp::CElevationDataProvider>();
    if (size < 2)
        return 0;
    const uint32 level = data[0] % 18;
    const uint32 below = data[1] % (18 - level); // the child stays within the quadtree's levels
    const pz::BinMem bytes(const_cast<uint8_t*>(data + 2), static_cast<unsigned long>(size - 2), false);
    const uint64 parentId = qttools::TTileIdOps64::BuildID64(0, 0, level);
    dp::TTilePtr tile = provider->CreateTile(parentId);
    provider->Process(tile, bytes);
    const Tile& elevation = *dynamic_cast<Tile*>(tile.get());
    const int n = elevation.GetDataResolution();

    qortest::ElevationRenderer gl;
    NCFBOPoolMgr pool;
    pool.SetRenderer(&gl);
    pool.Create();
    qortest::BoxNotingLayer layer;
    {
        auto parent = pz::make_shared<CElevationData>(&gl, pz::Envelope<int>(0, 0, 1 << 20, 1 << 20, false));
        parent->m_tile = tile;
        parent->m_tileId = parentId;
        parent->m_pLayer = &layer;
        parent->SetFBOPoolMgr(&pool);
        const bool made = parent->UploadTile();
        Check(made == (n >= 2));
        if (made) {
            Check(gl.uploads.size() == 1 && gl.uploads[0].size() == size_t(n) * size_t(n) * 3);
            const uint16 last = uint16(elevation.GetElevationData()[size_t(n) * size_t(n) - 1]);
            Check(gl.uploads[0][gl.uploads[0].size() - 3] == (last & 0xFF));
        }
        parent->CreateBuffers();

        const uint64 childId = qttools::TTileIdOps64::BuildID64(1, 0, level + below);
        const int side = (1 << 20) >> (below < 20 ? below : 20);
        auto child = pz::make_shared<CElevationData>(&gl, pz::Envelope<int>(side, 0, 2 * side, side, false));
        child->m_parent = parent;
        child->m_tileId = childId;
        child->m_pLayer = &layer;
        child->SetFBOPoolMgr(&pool);
        Check(!child->UploadTile());
        const pz::Envelope<float> r = child->ComputeTextureCoordsForScalarTexture();
        Check(r.left >= 0 && r.right <= 1 && r.left < r.right && r.top < r.bottom);
        for (const float c : {child->GetTextureCoords()[0], child->GetTextureCoords()[3]})
            Check(std::isfinite(c));

        const size_t boxes = layer.boxes.size();
        int division = -7;
        pz::shared_ptr<int[]> grid = child->GetElevationGrid(division);
        Check(bool(grid) == bool(elevation.GetElevationGrid()));
        if (grid) {
            Check(division >= 1 && division <= elevation.GetGridDivision());
            // One box at most, and none for a grid derived from level 6 or coarser.
            Check(layer.boxes.size() <= boxes + (level > 6 ? 1 : 0));
        } else {
            Check(division == -7);
        }

        CProgram_NormalShader program(&gl, "ElevationNormals");
        program.Init();
        TElevationRenderData* render = parent->GetRenderData();
        render->pNormalProgram = &program;
        render->tiles[0] = parent;
        render->tiles[1] = child;
        parent->CreateFramebuffer(64);
        parent->CreateShadow(render);
        Check(gl.quads.size() == (n >= 2 ? 1u : 0u));
        if (n >= 2)
            Check(std::isfinite(program.m_resolution.value) && std::isfinite(program.m_bitPrecision.value));
        program.Delete(&gl);
    }
    gl.shaders.programs.clear();
    pool.Dispose();
    return 0;
}
