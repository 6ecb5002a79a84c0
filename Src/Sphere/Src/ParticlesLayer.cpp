#include <Sphere/Layers/ParticlesLayer.h>

#include <Sphere/Layers/LayerStashes.h>

#include <algorithm>
#include <cmath>

ParticlesLayer::ParticlesLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                               PrimitivesRenderer* primitives, MapOperations* operations,
                               pz::vector<IStyleContainer*>* styles)
{
    InitLayer(globe, renderer, viewState, primitives, operations, styles);
    m_pStash = pz::make_shared<ParticlesTextureLayerStash>(globe, renderer, operations);
}

void ParticlesLayer::RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*,
                                     TRenderBufferData*)
{
}

void ParticlesLayer::GeoBox(const pz::Vec2<int>& a, const pz::Vec2<int>& b, const pz::Vec2<int>& c,
                            const pz::Vec2<int>& d, const pz::Vec2<int>& e, double altitudeMeters, pz::Vec2<int>& min,
                            pz::Vec2<int>& max)
{
    const int kLon = 576000000, kLat = 288000000, kHalf = 144000000; // 180, 90 and 45 degrees
    const bool lonDiffer = a.x != b.x;
    const int xs[4] = {c.x, d.x, lonDiffer ? a.x : -kLon, lonDiffer ? b.x : kLon};
    const int minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    if (minX == kLon || maxX == kLon) {
        // A corner off the globe: a square around the centre sized by the altitude.
        const double scaled = std::trunc(altitudeMeters * 32.0);
        const int h = scaled >= double(kHalf) ? kHalf : int(scaled);
        min = pz::Vec2<int>(e.x - h, e.y - h);
        max = pz::Vec2<int>(e.x + h, e.y + h);
        return;
    }
    const bool latDiffer = a.y != b.y;
    const int ys[4] = {c.y, d.y, latDiffer ? a.y : -kLat, latDiffer ? b.y : kLat};
    min = pz::Vec2<int>(minX, *std::min_element(ys, ys + 4));
    max = pz::Vec2<int>(maxX, *std::max_element(ys, ys + 4));
}
