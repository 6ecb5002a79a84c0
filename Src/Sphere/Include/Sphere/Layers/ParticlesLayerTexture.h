#pragma once
// ParticlesTLayerTexture: the component of the wind-particle layer for one tile: the raster
// texture of the wind field the particles move through. The particle layer completes it.
#include <Sphere/Layers/RasterLayerTexture.h>

class ParticlesTLayerTexture : public CRasterLayerTexture {
public:
    ParticlesTLayerTexture(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
        : CRasterLayerTexture(renderer, envelope)
    {
    }
};
