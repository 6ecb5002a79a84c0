#pragma once
// The route's traffic drawn over its line: the stretches of consecutive route links that carry a
// traffic impact, cut by tile (a link crossing a tile border moves up to the smallest ancestor
// holding it whole) and coloured by the traffic class of the stretch's last link. Its second
// product are the traffic link keys (tile id << 32 | link low word << 1 | inverse, sorted
// unsigned) from which the route data provider answers the traffic overlay, which is told to
// reload its tiles whenever the tile set changes.
//
// Threads: the rebuild runs on the API thread (route changes, navigation events) while tiles are
// processed on the framework's workers and the overlay's threads search the keys. The tile set
// and the keys are swapped under the provider's lock and searched under it; a tile keeps its own
// runs, and a layer's pass keeps the route, so a tile being read outlives a rebuild. The route is
// held weakly: once it is gone no tile is served and no link is a traffic link.
#include <Engine/ApiImpl/ScreenScale.h>
#include <Engine/Navigation/RouteTileProvider.h>

#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

#include <memory>
#include <mutex>

class CNavigationSys;
class IRDRouteLink;

namespace qor {
namespace sense {
class IPosition;
}
} // namespace qor

class CRouteTrafficGeometryDataProvider : public CRouteTileProvider, public ILayerCustomization {
public:
    // The navigation event after which the traffic is built again (route updated, waypoint reached).
    static constexpr int kEventRouteUpdated = 1;

    // A run: the half-open range [first, last) of link positions along the route.
    using TRun = pz::pair<uint32, uint32>;
    using TRuns = pz::vector<TRun>;

    // One tile, which is also the single item it hands out: a layer's pass builds one run at a
    // time into the tile's vertices. A pass holds the tile from PrepareItemsAccess to
    // DoneItemsAccess; a second pass, or a hit test, waits for it.
    class TTile : public dp::CPolylineDataProvider::CPolylineTile,
                  public dp::CPolylineDataProvider::CPolylineTile::CPolyline {
    public:
        TTile(dp::TTileId id, const pz::weak_ptr<dp::CDataProvider>& owner);
        ~TTile() override;
        // Both bases come from the engine's allocator: one set of its operators.
        using CPolylineTile::operator new;
        using CPolylineTile::operator delete;

        bool IsLayerSelected(pz::Envelope<int> envelope, uint32 value) override;
        double GetDistanceToNearestObject(pz::Envelope<int> envelope) override;
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32 access) const override;
        // The tile itself, holding run index's vertices; null beyond the runs or once the route
        // is gone.
        dp::CPolylineDataProvider::CPolylineTile::CPolyline* GetItemAt(uint32 index, uint32 access) override;
        void DoneItemsAccess(uint32 access) override;

        uint32 GetVerticesCount() const override { return uint32(Vertices().size()); }
        const pz::Vec2<int>* GetVertices() const override
        {
            return Vertices().empty() ? nullptr : Vertices().data();
        }
        // The colour class of the item last built.
        uint32 GetTrafficClass() const { return m_trafficClass; }

        // Empty until built.
        pz::shared_ptr<const TRuns> GetRuns() const;
        // Builds the runs from the route, once; nothing for a route that is gone.
        void Build(const pz::shared_ptr<CRouteSys>& route);

    private:
        const pz::vector<pz::Vec2<int>>& Vertices() const { return m_lent ? *m_lent : m_own; }

        pz::weak_ptr<dp::CDataProvider> m_owner;
        mutable pz::ThreadSync m_sync;
        pz::shared_ptr<const TRuns> m_runs;
        // Held by a pass from its start to its end (recursive: the hit tests read the items
        // through GetItemAt).
        mutable std::recursive_mutex m_pass;
        pz::shared_ptr<CRouteSys> m_passRoute;
        bool m_wtsValid = false;
        float m_wts = 0.f;
        // Lent by the framework for a pass; the tile's own outside one.
        pz::vector<pz::Vec2<int>>* m_lent = nullptr;
        pz::vector<pz::Vec2<int>> m_own;
        uint32 m_trafficClass = 0;
    };

    explicit CRouteTrafficGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route);
    ~CRouteTrafficGeometryDataProvider() override;

    // Rebuilds the tile set and the keys from the route, dropping every tile made so far; the
    // overlay hears of the old tiles first (when there were any) and of the new ones after.
    void BuildQtree() override;
    // Asks the traffic overlay, when there is one, to reload every tile of the tile set.
    void NotifyRouteTrafficLayerVisibilityChanged() const;
    // Navigation event 1 builds again and drops the loaded tiles; other events do nothing.
    void NavigationEventsListener(int event, const std::shared_ptr<qor::sense::IPosition>& position, unsigned value);

    // The key of a route link: its tile id in the high word, its low word times two with the
    // inverse flag in bit 0 below.
    static uint64 LinkKey(const IRDRouteLink& link);
    // The colour class of a link: 3 minus its impact, unsigned (gravity 4 gives 4).
    static uint32 TrafficClass(const IRDRouteLink& link);
    // Whether a key of tile (or the key itself) is one of the route's traffic links.
    bool IsTrafficTile(uint32 tile) const;
    bool IsTrafficLink(uint64 key) const;
    // Whether sorted keys hold one of tile.
    static bool HasTileKey(const pz::vector<uint64>& keys, uint32 tile);

    // Copies: the tile set (every traffic tile with its ancestors, ascending) and the keys.
    pz::deque<uint32> GetTileSet() const;
    pz::vector<uint64> GetTrafficLinkKeys() const;

    // Data provider side.
    // True exactly for a 32-bit id in the tile set; cacheId is the low word whenever that is in
    // the set, untouched otherwise.
    bool IsTileCached(dp::TTileId id, dp::TTileId& cacheId) override;
    dp::TTileLevel GetReduceLevel() override { return 12; }
    // The tile of the id's low word, made on first use and kept until the next build; empty
    // outside the tile set or once the route is gone.
    dp::TTilePtr CreateTile(dp::TTileId id) override;
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;

    // Layer customisation side.
    // Empty once the provider is being destroyed.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return weak_from_this().lock(); }
    // The fill colour of the item's traffic class; the rest of the style as the map style set it.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    pz::StringA GetType() const override { return pz::StringA("route_traffic"); }
    int GetDataType() const override { return 2; }

protected:
    // The navigation system; null without the routing-and-navigation service.
    virtual CNavigationSys* Navigation() const;
    // The current view's world-to-screen factor; invalid without a view.
    virtual bool WorldToScreen(float& factor) const { return qorImpl::CurrentViewWorldToScreen(factor); }

private:
    mutable pz::ReadWriteSync m_lock;
    // Ascending; m_tiles[i] is the tile of m_tileSet[i], empty until first asked for.
    pz::deque<uint32> m_tileSet;
    pz::vector<pz::shared_ptr<TTile>> m_tiles;
    pz::vector<uint64> m_keys;
};
