#pragma once
// IGraphicStash: the per-layer cache of tile components, keyed by 64-bit tile id, and the
// listener of the layer's data provider: a changed tile, zone or data set releases or forgets
// the components drawn from it and asks the view to rebuild. CGraphicStash<T> (CGraphicStash.h)
// is the one implementation; the notices are the base's (GraphicStash.cpp).
#include <DataProvider/DataProvider.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Types.h>

class CSphere;
class CSphereDataCameraSpecific;
class IGraphicComponent;
class MapOperations;
namespace renderer {
class IRenderer;
}

class IGraphicStash : public dp::CDataProvider::IListener, public pz::enable_shared_from_this<IGraphicStash> {
public:
    using TComponents = pz::map<uint64, pz::shared_ptr<IGraphicComponent>>;

    IGraphicStash() = default;
    IGraphicStash(CSphere* sphere, renderer::IRenderer* renderer, MapOperations* mapOperations)
        : m_pRenderer(renderer), m_pSphere(sphere), m_pMapOperations(mapOperations)
    {
    }
    // Leaves the provider; the components live on where others hold them.
    ~IGraphicStash() override;
    IGraphicStash(const IGraphicStash&) = delete;
    IGraphicStash& operator=(const IGraphicStash&) = delete;

    // Provider notices. A match releases the component; a discard or a component drawn through
    // a fallback also forgets it and has its tile texture rebuilt.
    void OnNewTileData(uint64 tileId, bool discard, bool quiet) override;
    // Tiles whose envelope touches the zone, borders included (ZoneReaches).
    void OnNewZoneData(const pz::Envelope<int>& zone, bool discard, bool quiet) override;
    void OnDatasetReady(bool ready) override;
    void CheckDataValidity() override;
    void CleanAllDataset() override;

    // Hands the component the shared objects of its kind; nothing here.
    virtual void Preprocess(pz::shared_ptr<IGraphicComponent>& component) { (void)component; }
    virtual void ReleaseComponent(uint64 tileId) = 0;
    virtual void ReleaseAllComponents() = 0;
    virtual bool IsTileCached(uint64 tileId, uint64& cacheId) = 0;
    virtual bool IsTileExpected(uint64 tileId) const = 0;
    // True when the tile was asked of the provider anew (new or stale).
    virtual bool GetComponentS(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad) = 0;
    virtual void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId) = 0;
    virtual bool IsComponentLoaded(uint64 tileId, bool releaseStale) = 0;
    virtual void SetDataProvider(const pz::shared_ptr<dp::CDataProvider>& provider) = 0;
    virtual dp::CDataProvider* GetDataProvider() const { return m_pDataProvider.get(); }
    virtual void SetCameraSphere(CSphereDataCameraSpecific* viewState) = 0;
    // Forgets the empty entries and the components nobody else holds.
    virtual void CleanUnusedComponents() = 0;

    // The provider checks the tiles up to its reduce level; they are gathered first, since a
    // check may notify the stash and change the map.
    void CheckComponentsDataValidity();

    const TComponents& GetComponents() const { return m_components; }

    // Gives back the component's GPU data so that its buffers are built again. A build still
    // running on a worker fills those same buffers: it is waited for and dropped first.
    static void ReleaseData(IGraphicComponent& component);

protected:
    // Whether new data in zone changes what the component of the tile of this envelope draws:
    // here when the two touch, borders included.
    virtual bool ZoneReaches(const pz::Envelope<int>& tile, const pz::Envelope<int>& zone) const;
    // What the notices share: a release of each match, then the view's updates.
    template <class Match> bool ReleaseMatching(bool discard, Match match);

    TComponents m_components; // an entry may be empty
    pz::shared_ptr<dp::CDataProvider> m_pDataProvider;
    renderer::IRenderer* m_pRenderer = nullptr;                // not owned
    CSphere* m_pSphere = nullptr;                              // not owned
    MapOperations* m_pMapOperations = nullptr;                 // not owned
    CSphereDataCameraSpecific* m_pCameraSpecific = nullptr; // null until SetCameraSphere; not owned
};
