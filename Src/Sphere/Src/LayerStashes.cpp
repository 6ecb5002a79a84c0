// What the stashes of the raster-like layers hand their fresh components.
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/Layers/StashBackground.h>

#include <Sphere/Layers/MapOperations.h>

namespace {

// The pool manager shared by the map's layers; null without map operations.
NCFBOPoolMgr* PoolOf(const MapOperations* operations) { return operations ? operations->GetFBOPoolMgr() : nullptr; }

// The cast is unchecked, so T must be the type of component that the calling stash really holds. A
// null component is skipped, while a null pool is still passed on and replaces any earlier one.
template <class T> void GivePool(pz::shared_ptr<IGraphicComponent>& component, const MapOperations* operations)
{
    if (component)
        static_cast<T*>(component.get())->SetFBOPoolMgr(PoolOf(operations));
}

} // namespace

void CStashRaster::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    GivePool<CRasterLayerTexture>(component, m_pMapOperations);
}

void CStashCustomLayer::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    // GivePool tests for null itself, but SetSphere below would use the pointer untested.
    if (!component)
        return;
    GivePool<CustomTLayerTexture>(component, m_pMapOperations);
    static_cast<CustomTLayerTexture*>(component.get())->SetSphere(m_pSphere);
}

void ParticlesTextureLayerStash::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    GivePool<ParticlesTLayerTexture>(component, m_pMapOperations);
}

void CStashElevation::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    // Elevation components draw on the same pool as the raster layers when both stashes share one
    // MapOperations.
    GivePool<CElevationData>(component, m_pMapOperations);
}

void CStashBackground::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    GivePool<CBackgroundLayerTexture>(component, m_pMapOperations);
}
