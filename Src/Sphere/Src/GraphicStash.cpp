// The graphic stash's provider notices: which components a change of data reaches, what is
// released or forgotten, and what the view is asked to rebuild.
#include <Sphere/Layers/GraphicStash.h>

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/SphereViewState.h>

namespace {

// With all its bits set, this stands in for a tile id where the texture request is meant for the
// whole scene.
constexpr unsigned long kAllTiles = ~0ul;
// The elevation source and its elevation data, as a data set: source in the low 32 bits.
constexpr dp::TSourceId kElevationSource = 2;
constexpr dp::TParamId kElevationParam = 3;

// Borders count as part of both rectangles, so a shared edge is enough: a tile spanning 0 to 10
// touches a zone spanning 10 to 20. Expects left <= right and top <= bottom.
bool Touches(const pz::Envelope<int>& tile, const pz::Envelope<int>& zone)
{
    return !(tile.left > zone.right || tile.right < zone.left || tile.top > zone.bottom || tile.bottom < zone.top);
}

} // namespace

IGraphicStash::~IGraphicStash()
{
    // The provider holds a plain pointer to this stash, so the listener is removed while the
    // provider reference is still held.
    if (m_pDataProvider)
        m_pDataProvider->RemoveListener(this);
    m_pDataProvider = pz::shared_ptr<dp::CDataProvider>();
    m_components.clear();
}

// GPU work that is still running must end before the buffers go. The component itself stays
// usable: with the request flag cleared, its buffers count as not yet asked for.
void IGraphicStash::ReleaseData(IGraphicComponent& component)
{
    if (component.m_sessionGPU)
        component.WaitSessionGPU();
    component.Release(true);
    component.m_bBuffersRequested = false;
}

// Releases every component that match accepts, but erases only some of them: all with discard,
// otherwise just those with a parent. The result tells whether anything matched, erased or not.
template <class Match> bool IGraphicStash::ReleaseMatching(bool discard, Match match)
{
    bool matched = false;
    for (auto it = m_components.begin(); it != m_components.end();) {
        IGraphicComponent* component = it->second.get();
        if (!component || !match(it->first, *component)) {
            ++it;
            continue;
        }
        matched = true;
        ReleaseData(*component);
        if (discard || component->m_parent) {
            // The id is copied because erase destroys the entry that it->first refers to.
            const uint64 tileId = it->first;
            it = m_components.erase(it);
            if (m_pCameraSpecific)
                m_pCameraSpecific->TriggerSceneTextureRegeneration(tileId);
            continue;
        }
        ++it;
    }
    return matched;
}

void IGraphicStash::OnNewTileData(uint64 tileId, bool discard, bool quiet)
{
    const bool matched = ReleaseMatching(discard, [tileId](uint64, const IGraphicComponent& c) {
        // A component that has a parent is reached through the parent's tile too, so new data for
        // tile 7 also releases components whose parent shows tile 7.
        return (c.m_tile && c.m_tile->m_id == tileId) ||
               (c.m_parent && c.m_parent->m_tile && c.m_parent->m_tile->m_id == tileId);
    });
    // A quiet notice still updates the scene if it released something; a loud one does so even
    // without a match.
    if ((quiet && !matched) || !m_pCameraSpecific)
        return;
    if (m_pDataProvider && m_pDataProvider->GetSourceId() == kElevationSource &&
        m_pDataProvider->GetParamId() == kElevationParam)
        m_pCameraSpecific->TriggerDataUpdate(tileId, (uint64(kElevationParam) << 32) | kElevationSource);
    m_pCameraSpecific->TriggerSceneUpdate();
}

bool IGraphicStash::ZoneReaches(const pz::Envelope<int>& tile, const pz::Envelope<int>& zone) const
{
    return Touches(tile, zone);
}

void IGraphicStash::OnNewZoneData(const pz::Envelope<int>& zone, bool discard, bool quiet)
{
    const bool matched = ReleaseMatching(discard, [this, &zone](uint64 key, const IGraphicComponent&) {
        // The entry's key is the component's tile id, set or not yet set by the layer factory.
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(key, envelope);
        return ZoneReaches(envelope, zone);
    });
    if ((quiet && !matched) || !m_pCameraSpecific)
        return;
    m_pCameraSpecific->TriggerSceneUpdate();
}

void IGraphicStash::OnDatasetReady(bool)
{
    CheckComponentsDataValidity();
    if (!m_pCameraSpecific)
        return;
    m_pCameraSpecific->TriggerSceneTextureRegeneration(kAllTiles);
    m_pCameraSpecific->TriggerSceneUpdate();
}

void IGraphicStash::CheckDataValidity() { CheckComponentsDataValidity(); }

void IGraphicStash::CleanAllDataset()
{
    for (auto& entry : m_components)
        if (entry.second)
            ReleaseData(*entry.second);
    m_components.clear();
    if (!m_pCameraSpecific)
        return;
    m_pCameraSpecific->TriggerSceneUpdate();
    m_pCameraSpecific->TriggerSceneTextureRegeneration(kAllTiles);
}

void IGraphicStash::CheckComponentsDataValidity()
{
    if (!m_pDataProvider)
        return;
    const uint32 reduceLevel = uint32(m_pDataProvider->GetReduceLevel()) & 0xFFu;
    // The tiles are gathered first, so a notice that erases components during a check cannot
    // invalidate the walk over the map.
    pz::vector<dp::TTilePtr> tiles;
    tiles.reserve(m_components.size());
    for (const auto& entry : m_components) {
        const IGraphicComponent* component = entry.second.get();
        if (!component || !component->m_tile)
            continue;
        // The level comes from the entry's key, and the limit is inclusive: with a reduce level of
        // 14, a tile of level 14 is checked and one of level 15 is not.
        const uint32 level = qttools::TTileIdOps64::GetLevel64(entry.first);
        if (level <= reduceLevel)
            tiles.push_back(component->m_tile);
    }
    for (const dp::TTilePtr& tile : tiles)
        m_pDataProvider->CheckTileDataValidity(*tile);
}
