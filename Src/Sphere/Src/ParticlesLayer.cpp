// The wind layer: the wind tiles into one screen-sized image, the particles over it, the box of
// the globe the screen shows.
#include <Sphere/Layers/ParticlesLayer.h>

#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/DataImageClear.h>
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/ParticleMovement.h>
#include <Sphere/Layers/ParticlesLayerTexture.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <cmath>

ParticlesLayer::ParticlesLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                               PrimitivesRenderer* primitives, MapOperations* operations,
                               pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    // The stash and the particle system get the same map operations, and with them the same
    // framebuffer pool. The layer owns m_pParticleMovement and deletes it in the destructor.
    m_pStash = pz::make_shared<ParticlesTextureLayerStash>(globe, renderer, operations);
    m_pParticleMovement = new ParticleMovement(renderer, globe, operations);
}

namespace {

using R = renderer::IRenderer;

constexpr int kMeshHeight = 320000; // 10 km in 1/32 m

NCFBOPoolMgr* PoolOf(MapOperations* operations) { return operations ? operations->GetFBOPoolMgr() : nullptr; }

// A camera not yet placed projects to NaN, one behind the origin far out: neither may reach an
// int conversion.
int TruncatedPixel(double v)
{
    // NaN and both infinities become 0.
    if (!std::isfinite(v))
        return 0;
    // Clamping to one thousand million keeps the value inside int: 3e12 becomes 1000000000, while
    // -12.7 is simply cut to -12.
    return int(std::max(-1e9, std::min(1e9, v)));
}

} // namespace

ParticlesLayer::~ParticlesLayer()
{
    // Its destructor hands its own buffers back through the map operations, so those must still be
    // alive here, as they must for the wind framebuffer below.
    delete m_pParticleMovement;
    m_pParticleMovement = nullptr;
    NCFBOPoolMgr* pool = PoolOf(m_pMapOperations);
    if (m_nWindFramebufferId != -1 && pool)
        pool->ReleaseFramebuffer(uint32(m_nWindTextureId), uint32(m_nWindFramebufferId));
    m_nWindFramebufferId = m_nWindTextureId = -1;
}

void ParticlesLayer::RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>&,
                                    C3DCameraView*, Camera*)
{
    // Each wind tile is drawn into the shared wind image and not to the screen; PostRenderOnScreen
    // later reads that image. Other component types are ignored.
    auto* tile = dynamic_cast<ParticlesTLayerTexture*>(component.get());
    if (!tile || !m_pRenderer)
        return;
    R* r = m_pRenderer;
    r->SetFlag(R::EFlg_Textured);
    r->SetColor(renderer::TColor(0xFFFFFFFFu));
    r->PushMatrix(R::EMatrix_Model);
    r->PushMatrix(R::EMatrix_View);
    r->PushMatrix(R::EMatrix_Projection);
    int32 x = 0, y = 0, width = 0, height = 0;
    r->GetViewport(x, y, width, height);
    NCFBOPoolMgr* pool = PoolOf(m_pMapOperations);
    // The wind image follows the viewport size, so a resize swaps the framebuffer for one that
    // fits. Without a pool the new size is not recorded, and the next tile tries again.
    if ((width != m_viewportSize.x || height != m_viewportSize.y) && pool) {
        if (m_nWindFramebufferId != -1)
            pool->ReleaseFramebuffer(uint32(m_nWindTextureId), uint32(m_nWindFramebufferId));
        m_viewportSize = pz::Vec2<int>(width, height);
        const NCFBOPoolMgr::TFBOItem item =
            pool->GetFramebuffer(pz::Vec2<int>(width, height), R::EClr_RGB24_8_8_8, R::EFilter_Linear);
        // A failed request leaves -1, which makes the tile below and PostRenderOnScreen skip their
        // work.
        m_nWindFramebufferId = item.framebufferId == 0xFFFFFFFF ? -1 : int(item.framebufferId);
        m_nWindTextureId = item.textureId == 0xFFFFFFFF ? -1 : int(item.textureId);
    }
    const uint32 previousFramebuffer = r->GetActiveFramebuffer();
    const uint32 previousTexture = r->GetActiveTexture(R::ETex_2D);
    if (m_nWindFramebufferId != -1) {
        r->SetActiveFramebuffer(uint32(m_nWindFramebufferId));
        r->SetActiveTextureUnit(0);
        // Only the first successful call builds the mesh, so repeating it for each frame costs
        // next to nothing.
        tile->CreateMesh(0, m_pSphere, kMeshHeight);
        tile->Render(0);
    }
    r->SetActiveTextureUnit(0);
    // Later drawing must go to the caller's target again, not into the wind image.
    r->SetActiveFramebuffer(previousFramebuffer);
    r->SetViewport(0, 0, width, height);
    r->EnableShaderAutoselect();
    r->SetActiveTexture(previousTexture);
    r->PopMatrix(R::EMatrix_Projection);
    r->PopMatrix(R::EMatrix_View);
    r->PopMatrix(R::EMatrix_Model);
}

void ParticlesLayer::PostRenderOnScreen(C3DCameraView* view, Camera* camera)
{
    // The wind framebuffer is created by RenderOnScreen, so there is nothing to do until a tile
    // has come through it.
    if (m_nWindFramebufferId == -1 || !m_pRenderer || !m_pParticleMovement)
        return;
    R* r = m_pRenderer;
    pz::Vec2<int> min, max;
    if (m_pCameraSpecific && m_pSphere && view) {
        pz::Envelope<int32> viewport;
        r->GetViewport(viewport);
        const int w = std::abs(viewport.right - viewport.left), h = std::abs(viewport.bottom - viewport.top);
        auto onGlobe = [&](pz::Vec2<int> pixel) {
            return m_pSphere->TransformCartesianToShifted(m_pCameraSpecific->ProjectScreenPointToSphere(pixel, view, camera));
        };
        // Points a and b are opposite screen corners, and c and d are the other two. GeoBox relies
        // on this pairing when it compares a with b.
        const pz::Vec2<int> a = onGlobe(pz::Vec2<int>(w, h)), b = onGlobe(pz::Vec2<int>(0, 0));
        const pz::Vec2<int> d = onGlobe(pz::Vec2<int>(w, 0)), c = onGlobe(pz::Vec2<int>(0, h));
        // The centre of the globe is projected to the screen and that pixel is taken back to the
        // surface. This gives e, the middle of the box when the corners cannot be used.
        const pz::Vec2<double> origin = view->TransformToScreen(pz::Vec3<double>(0, 0, 0), nullptr);
        const pz::Vec2<int> e = onGlobe(pz::Vec2<int>(TruncatedPixel(origin.x), TruncatedPixel(origin.y)));
        GeoBox(a, b, c, d, e, view->GetAltitudeMetersToSphereSurface(), min, max);
    }
    // Must precede Render, which returns at once while there are no vertices.
    m_pParticleMovement->UpdateParticlesBuffer(min, max);
    // Without a view state the zoom is 0, for which Render uses its largest speed factor.
    const float zoom = m_pCameraSpecific ? float(m_pCameraSpecific->GetZoomLevel()) : 0.0f;
    const float factor = m_pCameraSpecific ? m_pCameraSpecific->GetWorldToScreenFactor() : 0.0f;
    m_pParticleMovement->Render(uint32(m_nWindTextureId), min, max, zoom, factor, camera);
    // The clear colour here is the view's background, whose blue would read as wind everywhere
    // no tile is drawn.
    ClearDataImage(r, uint32(m_nWindFramebufferId));
    if (m_pCameraSpecific)
        m_pCameraSpecific->SetNeedRedraw();
}

void ParticlesLayer::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                     TRenderBufferData*)
{
    // Mode 2 makes ParticlesTLayerTexture::Render return at once, so a wind tile draws nothing on
    // this path.
    if (component)
        component->Render(2);
}

void ParticlesLayer::GeoBox(const pz::Vec2<int>& a, const pz::Vec2<int>& b, const pz::Vec2<int>& c,
                            const pz::Vec2<int>& d, const pz::Vec2<int>& e, double altitudeMeters, pz::Vec2<int>& min,
                            pz::Vec2<int>& max)
{
    const int kLon = 576000000, kLat = 288000000, kHalf = 144000000; // 180, 90 and 45 degrees
    const bool lonDiffer = a.x != b.x;
    // If a and b share a longitude they span no width, and the full range of -180 to 180 degrees
    // stands in for them. That puts kLon into the list, so with c and d inside the range the test
    // below chooses the square.
    const int xs[4] = {c.x, d.x, lonDiffer ? a.x : -kLon, lonDiffer ? b.x : kLon};
    const int minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    if (minX == kLon || maxX == kLon) {
        // A corner off the globe: a square around the centre sized by the altitude.
        const double scaled = std::trunc(altitudeMeters * 32.0);
        // An unknown (NaN) altitude takes the widest square.
        const int h = !(scaled < double(kHalf)) ? kHalf : int(std::max(scaled, -double(kHalf)));
        min = pz::Vec2<int>(e.x - h, e.y - h);
        max = pz::Vec2<int>(e.x + h, e.y + h);
        return;
    }
    // Latitude has no such fallback: if a and b are equal here, the box simply reaches from pole
    // to pole.
    const bool latDiffer = a.y != b.y;
    const int ys[4] = {c.y, d.y, latDiffer ? a.y : -kLat, latDiffer ? b.y : kLat};
    min = pz::Vec2<int>(minX, *std::min_element(ys, ys + 4));
    max = pz::Vec2<int>(maxX, *std::max_element(ys, ys + 4));
}
