#pragma once
// The globe's frame behind the fake layer factory (support/FakeLayerFactory.cpp linked in), for the
// end-to-end drawing tests and benchmarks: a layer that paints each tile texture in a colour of
// its level (two, alternating between neighbours), the visible list of a pose made in one place,
// and the fake factory's texture and render steps doing with that list what the layer framework
// does.
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CSphereDataCameraSpecific.h>
#include <Sphere/Culler.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/TileRender.h>
#include <support/FakeLayerFactory.h>

#include <set>
#include <vector>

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
    bool HasFilters() const override { return false; }
    bool CheckFilter(const TFilterAttributes&, IStyleContainer*) override { return true; }
    TFilterAttributes& GetFilterAttributes() override { return m_attributes; }
    const pz::vector<IStyleContainer*>* GetStyles() const override { return nullptr; }
    void RenderToTexture(int, pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData* data) override
    {
        m_pRenderer->SetClearColor(renderer::TColor(GlobeTileColour(data->m_tileId)));
        m_pRenderer->ClearColorBuffer();
    }

private:
    TFilterAttributes m_attributes;
};

inline pz::vector<pz::shared_ptr<CTileRender>>& GlobeVisibleTiles(CSphere& globe, C3DCameraView& view)
{
    return globe.GetSphereDataCameraSpecific(&view)->GetCuller()->GetVisTiles();
}

// The visible list of the view's pose after its Update: every tile of the map zoom level whose
// envelope the view's state finds visible, grown from the tile under the view's centre, each with
// its flat mesh and one component of the layer. The culler's own list takes this place once it
// is connected.
inline void MakeGlobeVisibleList(CSphere& globe, C3DCameraView& view, Camera& camera, renderer::IRenderer& r,
                                 IRenderLayer* layer)
{
    CSphereDataCameraSpecific* state = globe.GetSphereDataCameraSpecific(&view);
    const int level = state->GetMapZoomRange();
    pz::vector<pz::shared_ptr<CTileRender>>& list = GlobeVisibleTiles(globe, view);
    list.clear();
    pz::Vec2<int> centre(view.GetViewSizes().x / 2, view.GetViewSizes().y / 2);
    const pz::Vec3<double> ground = state->ProjectScreenPointToSphere(centre, &view, &camera);
    const int side = int(qttools::CQTOps::m_QTDefs.GetTileSide(uint32(level)));
    const pz::Envelope<int> domain = qttools::CQTOps::m_QTDefs.GetMapRect();
    std::set<uint64> seen;
    std::vector<pz::Vec2<int>> open = {globe.TransformCartesianToShifted(ground)};
    while (!open.empty() && seen.size() < 4000) {
        const pz::Vec2<int> p = open.back();
        open.pop_back();
        if (p.x < domain.left || p.x >= domain.right || p.y < domain.top || p.y >= domain.bottom)
            continue;
        const uint64 id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, level);
        if (!seen.insert(id).second)
            continue;
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
        if (!state->IsEnvelopeVisible(id, e, &view))
            continue;
        pz::shared_ptr<CTileRender>& tile = state->GetTileProperties(id, false);
        if (!tile->HasMeshCreated())
            tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
        if (tile->GetGraphicComponents().empty()) {
            pz::shared_ptr<IGraphicComponent> component = pz::make_shared<IGraphicComponent>(&r, tile->GetRectEnclosing());
            component->m_pLayer = layer;
            component->m_tileId = id;
            tile->GetGraphicComponents().push_back(component);
        }
        list.push_back(tile);
        const int cx = int((int64(e.left) + e.right) / 2), cy = int((int64(e.top) + e.bottom) / 2);
        for (const pz::Vec2<int>& next : {pz::Vec2<int>(cx - side, cy), pz::Vec2<int>(cx + side, cy),
                                          pz::Vec2<int>(cx, cy - side), pz::Vec2<int>(cx, cy + side)})
            open.push_back(next);
    }
}

// The fake factory's RenderToTexture uploads each visible tile's components (at the fake's tile
// texture size) and mesh and renders its texture; its Render draws each tile's textured mesh in
// white, so that the texel shows as it is. renders counts the Render steps.
inline void DriveGlobeTilesThroughFake(ScopedFakeLayerFactory& fake, CSphere& globe, C3DCameraView& view,
                                       renderer::IRenderer& r, int* renders = nullptr)
{
    fake.onRenderToTexture = [&fake, &globe, &view](Camera*, C3DCameraView* v) {
        for (pz::shared_ptr<CTileRender>& tile : GlobeVisibleTiles(globe, view)) {
            tile->UploadComponents(fake.tileTextureSize);
            tile->UploadMeshToGPU();
        }
        for (pz::shared_ptr<CTileRender>& tile : GlobeVisibleTiles(globe, view))
            tile->RenderToTexture(tile->GetTextureSize(), v, 0, nullptr);
    };
    fake.onRender = [&globe, &view, &r, renders](C3DCameraView* v, Camera* camera, GLESAtmosphereRenderer*) {
        if (renders)
            ++*renders;
        r.SetColor(renderer::TColor(255, 255, 255, 255));
        for (pz::shared_ptr<CTileRender>& tile : GlobeVisibleTiles(globe, view))
            tile->RenderMeshOnScreen(v, camera, nullptr);
    };
}

} // namespace qortest
