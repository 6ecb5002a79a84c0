// The background stash's own answers: no provider, every tile cached, components on demand.
#include <Sphere/Layers/StashBackground.h>

bool CStashBackground::IsTileCached(uint64 tileId, uint64& cacheId)
{
    (void)tileId;
    (void)cacheId;
    return true;
}

bool CStashBackground::IsTileExpected(uint64 tileId) const
{
    (void)tileId;
    return false;
}

bool CStashBackground::GetComponentS(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad)
{
    (void)noLoad;
    CreateEmptyComponent(out, tileId);
    return false;
}

void CStashBackground::CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId)
{
    CGraphicStash<CBackgroundLayerTexture>::CreateEmptyComponent(out, tileId);
}

bool CStashBackground::IsComponentLoaded(uint64 tileId, bool releaseStale)
{
    (void)releaseStale;
    const auto found = m_components.lower_bound(tileId);
    if (found != m_components.end() && found->first == tileId)
        return bool(found->second);
    // The frame's loading asks first and fetches next: a tile answered as loaded is fetched on
    // the loaded path, which makes its component.
    m_components[tileId];
    return true;
}
