#pragma once
// The graphic stashes of the raster, weather (custom), wind-particle and elevation layers: the
// stash template over each one's component, whose Preprocess hands a freshly fetched component
// the map's framebuffer pool (and a weather component the globe as well). An empty component
// pointer is left alone; a component is taken to be of the stash's kind without a check.
#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ParticlesLayerTexture.h>
#include <Sphere/Layers/RasterLayerTexture.h>

class CStashRaster : public CGraphicStash<CRasterLayerTexture> {
public:
    using CGraphicStash<CRasterLayerTexture>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
};

class CStashCustomLayer : public CGraphicStash<CustomTLayerTexture> {
public:
    using CGraphicStash<CustomTLayerTexture>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
};

class ParticlesTextureLayerStash : public CGraphicStash<ParticlesTLayerTexture> {
public:
    using CGraphicStash<ParticlesTLayerTexture>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
};

class CStashElevation : public CGraphicStash<CElevationData> {
public:
    using CGraphicStash<CElevationData>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
};
