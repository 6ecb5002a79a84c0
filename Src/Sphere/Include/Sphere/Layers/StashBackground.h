#pragma once
// CStashBackground: the stash of the background layer, which has no data: it never asks a data
// provider, counts every tile as cached and makes its components (each with a placeholder tile
// of its own) on demand.
#include <Sphere/Layers/BackgroundLayerTexture.h>
#include <Sphere/Layers/CGraphicStash.h>

class CStashBackground : public CGraphicStash<CBackgroundLayerTexture> {
public:
    using CGraphicStash<CBackgroundLayerTexture>::CGraphicStash;

    // Hands the component the map's framebuffer pool; an empty pointer is left alone.
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override;
    // True for every tile; cacheId stays as given.
    bool IsTileCached(uint64 tileId, uint64& cacheId) override;
    // False: no tile is ever on its way from a provider.
    bool IsTileExpected(uint64 tileId) const override;
    // Makes the component when missing, whatever noLoad says; false, as nothing is loaded.
    bool GetComponentS(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad) override;
    void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId) override;
    // A tile never asked about answers true and leaves an empty entry, which answers false until
    // a fetch fills it; releaseStale is not used.
    bool IsComponentLoaded(uint64 tileId, bool releaseStale) override;
};
