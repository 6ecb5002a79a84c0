/*
 * Keeps one component per tile id in a map shared with its users by shared pointer, and fills them
 * from the data provider on demand. GetComponentS makes the component and asks the provider for
 * its tile; CreateEmptyComponent stops after making it. Releasing goes through ReleaseData and
 * leaves the entry in the map; only CleanUnusedComponents erases entries. CLineStash adds a
 * Preprocess step that hands line-drawing components their shared helpers.
 */
#pragma once
// CGraphicStash<T>: the graphic stash of one component kind T, made as T(renderer, tile
// envelope). An entry goes absent -> empty (a query that made nothing) -> component without data
// -> with data -> released -> erased. The map is only touched under the global SDK lock.
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/MapOperations.h>

template <class T> class CGraphicStash : public IGraphicStash {
public:
    CGraphicStash(CSphere* sphere, renderer::IRenderer* renderer, MapOperations* mapOperations)
        : IGraphicStash(sphere, renderer, mapOperations)
    {
    }

    // Looks up with find, so that releasing an unknown tile adds no entry; a component without a
    // tile is skipped.
    void ReleaseComponent(uint64 tileId) override
    {
        const auto found = m_components.find(tileId);
        if (found != m_components.end() && found->second && found->second->m_tile)
            ReleaseData(*found->second);
    }
    void ReleaseAllComponents() override
    {
        for (auto& entry : m_components)
            if (entry.second && entry.second->m_tile)
                ReleaseData(*entry.second);
    }
    // Without a provider the answer is false and cacheId is left as the caller set it.
    bool IsTileCached(uint64 tileId, uint64& cacheId) override
    {
        return m_pDataProvider ? m_pDataProvider->IsTileCached(tileId, cacheId) : false;
    }
    bool IsTileExpected(uint64 tileId) const override
    {
        return m_pDataProvider ? m_pDataProvider->IsTileExpected(tileId) : false;
    }
    bool GetComponentS(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad) override
    {
        // The index operator inserts a null entry for an unknown tile, so even a noLoad query
        // leaves one behind until the next CleanUnusedComponents.
        pz::shared_ptr<IGraphicComponent>& entry = m_components[tileId];
        if (entry && entry->m_tile && !entry->m_tile->IsUpdateNeeded()) {
            out = entry;
            return false;
        }
        // With noLoad the caller gets whatever the entry holds: null, a component without a tile,
        // or one whose tile needs an update.
        if (noLoad) {
            out = entry;
            return false;
        }
        if (!entry)
            entry = MakeComponent(tileId);
        out = entry;
        // Without a provider (or memory for the component) there is nothing to load.
        if (!entry || !m_pDataProvider)
            return false;
        const pz::pair<dp::TTilePtr, bool> loaded =
            m_pDataProvider->LoadTile(tileId, dp::CDataProvider::LoadFinishCallback(), pz::function<void, dp::TTilePtr>());
        // A reload puts the new tile into the same component, so everyone already holding it sees
        // the change. The parent is dropped whatever the load returned.
        entry->m_tile = loaded.first;
        entry->m_parent = pz::shared_ptr<IGraphicComponent>();
        return loaded.second;
    }
    void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId) override
    {
        pz::shared_ptr<IGraphicComponent>& entry = m_components[tileId];
        if (!entry)
            entry = MakeComponent(tileId);
        out = entry;
    }
    bool IsComponentLoaded(uint64 tileId, bool releaseStale) override
    {
        const auto found = m_components.find(tileId);
        if (found == m_components.end() || !found->second || !found->second->m_tile)
            return false;
        IGraphicComponent& component = *found->second;
        if (!component.m_tile->IsUpdateNeeded())
            return true;
        // A stale tile counts as not loaded either way; its data is released only on request and
        // only if buffers were asked for.
        if (releaseStale && component.m_bBuffersRequested)
            ReleaseData(component);
        return false;
    }
    void SetDataProvider(const pz::shared_ptr<dp::CDataProvider>& provider) override
    {
        if (m_pDataProvider == provider)
            return;
        // The old provider must lose this listener before the pointer is replaced, since it holds
        // no other link to it here. A null provider just detaches the stash.
        if (m_pDataProvider)
            m_pDataProvider->RemoveListener(this);
        m_pDataProvider = provider;
        if (m_pDataProvider)
            m_pDataProvider->AddListener(this);
    }
    void SetCameraSphere(CSphereDataCameraSpecific* viewState) override { m_pCameraSpecific = viewState; }
    void CleanUnusedComponents() override
    {
        for (auto it = m_components.begin(); it != m_components.end();) {
            // A count of 1 is the map's own reference: a component also held by one user has 2 and
            // stays, and goes in the first sweep after that user lets go.
            if (!it->second || it->second.use_count() <= 1)
                it = m_components.erase(it);
            else
                ++it;
        }
    }

private:
    pz::shared_ptr<IGraphicComponent> MakeComponent(uint64 tileId) const
    {
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tileId, envelope);
        return pz::shared_ptr<IGraphicComponent>(pz::make_shared<T>(m_pRenderer, envelope));
    }
};

// The stash of components that draw lines through the margin points creator and the
// line-pattern atlas (members m_pMarginPointsCreator and m_pMapTexture of T): Preprocess hands
// them the map operations' ones.
template <class T> class CLineStash : public CGraphicStash<T> {
public:
    using CGraphicStash<T>::CGraphicStash;
    void Preprocess(pz::shared_ptr<IGraphicComponent>& component) override
    {
        // The base class depends on T, so its members are found only through this->.
        MapOperations* operations = this->m_pMapOperations;
        if (!component || !operations)
            return;
        // The cast is unchecked: the component must be a T, as those made by this stash are.
        T& lines = static_cast<T&>(*component);
        lines.m_pMarginPointsCreator = operations->GetMarginPointsCreator();
        lines.m_pMapTexture = operations->GetMapTexture();
    }
};
