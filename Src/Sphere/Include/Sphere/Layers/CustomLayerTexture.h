#pragma once
// CustomTLayerTexture: the component of a weather (custom scalar data) layer for one tile: a
// raster texture drawn through a palette over the terrain of the companion elevation layer,
// for which it needs the globe. The weather layer completes the drawing.
#include <Sphere/Layers/RasterLayerTexture.h>

class CSphere;

class CustomTLayerTexture : public CRasterLayerTexture {
public:
    // As CRasterLayerTexture; no globe until SetSphere.
    CustomTLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
        : CRasterLayerTexture(renderer, envelope)
    {
    }

    // Not owned.
    void SetSphere(CSphere* sphere) { m_pSphere = sphere; }

    CSphere* m_pSphere = nullptr;
};
