#pragma once
// The globe's frame behind the fake layer factory (support/FakeLayerFactory.cpp linked in), for the
// end-to-end drawing tests and benchmarks: a layer that paints each tile texture in a colour of
// its level (two, alternating between neighbours), the culler's visible list of a pose made ready
// in one place, and the fake factory's texture and render steps doing with that list what the
// layer framework does.
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/Culler.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/TileRender.h>
#include <support/BareComponent.h>
#include <support/FakeLayerFactory.h>

namespace qortest {

// Opaque, red in the low byte; never 0xFFFF00FF.
inline uint32 GlobeTileColour(uint64 tile)
{
    static const uint32 kColours[][2] = {{0xFF2060C0, 0xFF3070A0}, {0xFF40A040, 0xFF50B030}, {0xFFC08020, 0xFFA09030},
                                         {0xFF8040C0, 0xFF7050A0}, {0xFF20C0C0, 0xFF30A0B0}, {0xFFC04060, 0xFFA05070}};
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(tile, column, row, level);
    return kColours[level % (sizeof kColours / sizeof kColours[0])][(column + row) & 1];
}

// The style's one layer: it clears the tile texture it draws into to the tile's colour.
class GlobeTileColourLayer : public IRenderLayer {
public:
    explicit GlobeTileColourLayer(renderer::IRenderer* r) { m_pRenderer = r; }
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData* data) override
    {
        m_pRenderer->SetClearColor(renderer::TColor(GlobeTileColour(data->m_tileId)));
        m_pRenderer->ClearColorBuffer();
    }
};

inline pz::vector<pz::shared_ptr<CTileRender>>& GlobeVisibleTiles(CSphere& globe, C3DCameraView& view)
{
    return globe.GetSphereDataCameraSpecific(&view)->GetCuller()->GetVisTiles();
}

// The tiles of the culler's list that are drawn; the elevation-only ones under the camera get no
// texture and are not drawn, as in the layer framework.
inline size_t CountGlobeDrawnTiles(const pz::vector<pz::shared_ptr<CTileRender>>& tiles)
{
    size_t drawn = 0;
    for (const pz::shared_ptr<CTileRender>& tile : tiles)
        drawn += tile && !tile->IsElevationOnly();
    return drawn;
}

// What the layer framework's load step gives the drawn tiles of the culler's list, which the view's
// Update left: each its flat mesh and one component of the layer. Returns how many are drawn.
inline size_t MakeGlobeVisibleList(CSphere& globe, C3DCameraView& view, renderer::IRenderer& r, IRenderLayer* layer)
{
    pz::vector<pz::shared_ptr<CTileRender>>& list = GlobeVisibleTiles(globe, view);
    for (pz::shared_ptr<CTileRender>& tile : list) {
        if (tile->IsElevationOnly())
            continue;
        if (!tile->HasMeshCreated())
            tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
        if (tile->GetGraphicComponents().empty()) {
            pz::shared_ptr<IGraphicComponent> component = pz::make_shared<BareComponent>(&r, tile->GetRectEnclosing());
            component->m_pLayer = layer;
            component->m_tileId = tile->GetId();
            tile->GetGraphicComponents().push_back(component);
        }
    }
    return CountGlobeDrawnTiles(list);
}

// What the fake factory's steps did: the Render steps, and the tiles textured by the last
// RenderToTexture and drawn by the last Render.
struct GlobeFrameCounts {
    int renders = 0;
    size_t textured = 0;
    size_t drawn = 0;
};

// The fake factory's RenderToTexture uploads each drawn tile's components (at the fake's tile
// texture size) and mesh and renders its texture; its Render draws each drawn tile's textured mesh
// in white, so that the texel shows as it is.
inline void DriveGlobeTilesThroughFake(ScopedFakeLayerFactory& fake, CSphere& globe, C3DCameraView& view,
                                       renderer::IRenderer& r, GlobeFrameCounts* counts = nullptr)
{
    fake.onRenderToTexture = [&fake, &globe, &view, counts](Camera*, C3DCameraView* v) {
        size_t textured = 0;
        for (pz::shared_ptr<CTileRender>& tile : GlobeVisibleTiles(globe, view)) {
            if (tile->IsElevationOnly())
                continue;
            tile->UploadComponents(fake.tileTextureSize);
            tile->UploadMeshToGPU();
        }
        for (pz::shared_ptr<CTileRender>& tile : GlobeVisibleTiles(globe, view))
            if (!tile->IsElevationOnly()) {
                tile->RenderToTexture(tile->GetTextureSize(), v, 0, nullptr);
                ++textured;
            }
        if (counts)
            counts->textured = textured;
    };
    fake.onRender = [&globe, &view, &r, counts](C3DCameraView* v, Camera* camera, GLESAtmosphereRenderer*) {
        size_t drawn = 0;
        r.SetColor(renderer::TColor(255, 255, 255, 255));
        for (pz::shared_ptr<CTileRender>& tile : GlobeVisibleTiles(globe, view))
            if (!tile->IsElevationOnly()) {
                tile->RenderMeshOnScreen(v, camera, nullptr);
                ++drawn;
            }
        if (counts) {
            ++counts->renders;
            counts->drawn = drawn;
        }
    };
}

} // namespace qortest
