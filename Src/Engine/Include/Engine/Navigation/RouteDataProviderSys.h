#pragma once
// The route presentation's tiled providers. CRouteLabelDataProvider puts the label bubbles of one
// route shown in one map view on the stretches no other labelled route of that view shares, at a
// quarter, a half and three quarters of each; text, icons and render settings are read from the
// current view's routes collection whenever they are asked for.
//
// All label data lives on level-0 tiles. One reader/writer lock guards the labels, the tile map
// and the sibling set: a rebuild (BuildQtree, or CheckSiblingsConfig when the siblings changed,
// also reached from IsTileCached) writes, the tile queries read, so the data provider framework's
// threads may ask for tiles while the route presentation rebuilds.
#include <DataProvider/BubbleSymbolDataProvider.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/RouteSys.h>

#include <functional>
#include <Engine/Navigation/RouteGeometryDataProvider.h>
#include <Engine/Navigation/RouteTrafficGeometryDataProvider.h>
#include <Engine/Navigation/RouteWaypointsDataProvider.h>
#include <Engine/Navigation/TurnArrowsDataProvider.h>
#include <Sphere/Layers/LayerCustomization.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

namespace qorImpl {
class CMarkerCollection;
class CRoutesCollection;
}

class CRouteLabelDataProvider : public dp::CBubbleSymbolDataProvider, public ILayerCustomization {
public:
    // One bubble on the route.
    class CLabel : public dp::CBubbleSymbolDataProvider::CBubbleSymbolTile::CBubbleSymbol, public IRouteSymbol {
    public:
        CLabel(const pz::Vec2<int>& pos, const CRouteLabelDataProvider* provider) : m_pos(pos), m_provider(provider) {}
        ~CLabel() override = default;

        pz::Vec2<int> GetPos() const override { return m_pos; }
        // The route's label text in the current view's routes collection; empty without one. Valid
        // as long as the label.
        const char16_t* GetText() const override;
        // The first label icon when it is a resource icon; null without one.
        const icon::CProtofileIcon* GetIcon() const override;
        bool IsSelectable() const override { return true; }
        // Equal texts standing close together are never dropped: each route has its own.
        bool AllowTSOLFilter() const override { return false; }
        // Placed against the labeller's custom occupancy mask: route labels collide only with
        // each other and that mask's other items.
        int GetOverlapPolicy() const override { return 1; }
        pz::vector<pz::shared_ptr<qor::IIcon>> GetIcons() const override;
        pz::shared_ptr<CRouteSys> GetSymbolRoute() const override
        {
            return m_provider ? m_provider->m_route.lock() : pz::shared_ptr<CRouteSys>();
        }

        pz::Vec2<int> m_pos;
        // Not owned.
        const CRouteLabelDataProvider* m_provider;

    private:
        // What GetText and GetIcon handed out. Another reader of the label may still be copying an
        // earlier text or using an earlier icon, so a new one is added only when the route's label
        // changed and none is dropped before the label (a rebuild makes new labels).
        mutable pz::ThreadSync m_handedSync;
        mutable pz::vector<pz::shared_ptr<pz::StringW>> m_texts;
        mutable pz::vector<pz::shared_ptr<const pz::vector<pz::shared_ptr<qor::IIcon>>>> m_iconLists;
    };

    // A level-0 tile of labels, filled once by Process.
    class TTile : public dp::CBubbleSymbolDataProvider::CBubbleSymbolTile {
    public:
        TTile(dp::TTileId id, const CRouteLabelDataProvider* provider) : CBubbleSymbolTile(id), m_provider(provider) {}
        uint32 GetItemsCount(uint32 access) const override { return (void)access, uint32(m_items.size()); }
        // Empty for an index beyond the items.
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 access) override;

        pz::vector<pz::shared_ptr<CLabel>> m_items;
        // Not owned.
        const CRouteLabelDataProvider* m_provider;
    };

    // The route is held weakly: once it is gone the provider has no labels.
    explicit CRouteLabelDataProvider(const pz::shared_ptr<CRouteSys>& route);
    ~CRouteLabelDataProvider() override;

    // Recomputes the labels and the tile map from the route and the siblings.
    void BuildQtree();
    // Brings the siblings up to date with the current map view and rebuilds when they changed,
    // always when forced; without a current view it rebuilds with the siblings it has.
    void CheckSiblingsConfig(bool force);
    // Whether the current view's routes collection has this route as its main route.
    bool IsMainRoute() const;

    // Data provider side. Checks the siblings first; best is the level-0 ancestor when it holds
    // labels (true only for that tile itself), else 0.
    bool IsTileCached(dp::TTileId id, dp::TTileId& best) override;
    dp::TTileLevel GetReduceLevel() override { return 0; }
    // Fills an empty tile with the labels inside its envelope (right and bottom edges outside).
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;
    dp::TTilePtr CreateTile(dp::TTileId id) override;

    // Layer customization side.
    // Empty once the provider is being destroyed.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override;
    // Text and icon sizes and colours of the route's render settings in the current view.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    // "route_label_<mode>_primary" for the main route, "..._secondary" otherwise.
    pz::StringA GetType() const override;
    int GetDataType() const override { return 7; }

    // The labels in creation order (a copy).
    pz::vector<pz::shared_ptr<CLabel>> GetLabels() const;
    // The routes the stretches are computed against, live ones only.
    pz::vector<pz::shared_ptr<const CRouteSys>> GetSiblings() const;

private:
    struct TOwnerLess {
        bool operator()(const pz::weak_ptr<const CRouteSys>& a, const pz::weak_ptr<const CRouteSys>& b) const
        {
            return a._get_ref() < b._get_ref();
        }
    };
    using TSiblings = pz::set<pz::weak_ptr<const CRouteSys>, TOwnerLess>;

    // The current view's routes collection; null without a current view.
    static qorImpl::CRoutesCollection* CurrentRoutes();
    // BuildQtree's work, with m_lock held for writing.
    void Rebuild();
    // Places the labels of the stretch of length d from the start of route link s.
    void PlaceStretch(const CRouteSys& route, int s, uint32 d);

    pz::weak_ptr<CRouteSys> m_route;
    // Declared so that destruction releases the siblings, the labels, then the tile map.
    pz::map<uint32, pz::shared_ptr<TTile>> m_tiles;
    pz::vector<pz::shared_ptr<CLabel>> m_labels;
    TSiblings m_siblings;
    mutable pz::ReadWriteSync m_lock;
    // Serialises CreateTile's store of a new tile into an existing entry under the read lock.
    pz::ThreadSync m_tileSync;
};

// The map presentation of one live route on any number of map views. It owns the route's tiled
// providers (geometry, traffic geometry, waypoints, turn arrows) and keeps, per view that shows
// the route, the layers it made there from them and that view's label provider. A range result
// is drawn as one polygon in a marker collection of its own instead. API side only: no lock.
class CRouteDataProvider : public IRouteDataProvider {
public:
    // The layers and label of one view; a layer id 0 is no layer.
    struct TRouteState {
        uint64 m_ahead = 0;
        uint64 m_travelled = 0;
        uint64 m_traffic = 0;
        uint64 m_waypoints = 0;
        uint64 m_turnArrows = 0;
        uint64 m_label = 0;
        // The view's main-route state and highlights option when its layers were last made.
        bool m_wasMainRoute = false;
        bool m_highlights = true;
        pz::shared_ptr<CRouteLabelDataProvider> m_labelProvider;
    };

    // The route is held weakly, as its providers hold it.
    explicit CRouteDataProvider(const pz::shared_ptr<CRouteSys>& route) : m_route(route) {}
    // Deletes the range collection and releases the providers; removes no layer (the views let
    // the route go first).
    ~CRouteDataProvider() override;

    // Makes or refreshes the providers for the route's computed result: false when it cannot be
    // drawn (no path links, a range without links, another result type, no memory).
    virtual bool Init();
    // The route's waypoints, geometry or traffic changed: the providers rebuild their tiles.
    virtual void UpdateWaypoints();
    virtual void UpdateGeometry();
    virtual void UpdateTraffic();
    // Navigation of this route starts or stops: the travelled layers come or go on every view.
    virtual void RegisterToNavigationEvents();
    virtual void UnregisterFromNavigationEvents();
    // The route's layers leave every view still recorded.
    virtual void RemoveFromAllMapViews();
    // The route shown as if navigated to its middle; -15 without a geometry provider.
    int SetNavigationPresentation() override;

    // The provider the route object owns, or null. A producer set on the seam makes it instead,
    // for the route object's own tests.
    using TProducer = std::function<CRouteDataProvider*(const CRouteSys*)>;
    static TProducer& ProducerSeam()
    {
        static TProducer producer;
        return producer;
    }

    // Flags 1: the geometry and arrow tiles of existing layers are made again, 2: the label's.
    void AddToMapView(qorImpl::CMapView* view, unsigned flags) override;
    void RemoveFromMapView(qorImpl::CMapView* view) override;
    // The arrow of instruction index in view, with its position and heading (see ShowArrow);
    // nothing without a turn arrows provider.
    void ShowTurnArrow(unsigned index, qorImpl::CMapView* view, pz::Vec2<int>& position, double& heading) override;
    void HideTurnArrow(unsigned index, qorImpl::CMapView* view) override;
    bool IsTrafficRouteLink(unsigned tile, unsigned link) const override;
    bool IsTrafficRouteTile(unsigned tile) const override;
    const dp::CDataProvider* GetWaypointsDataProvider() const override { return m_waypoints.get(); }

    // Whether sorted keys (tile << 32 | link) hold one of tile.
    static bool HasTileKey(const pz::vector<uint64>& keys, unsigned tile);
    // The six colours range results without a colour of their own take in turn.
    static const uint32 kRangeResultColors[6];
    // The next of them, process-wide.
    static uint32 NextRangeResultColor();

    // Empty before Init (and for a range result).
    pz::shared_ptr<CTurnArrowsDataProvider> GetTurnArrowsProvider() const { return m_turnArrows; }
    pz::shared_ptr<CRouteGeometryDataProvider> GetGeometryProvider() const { return m_geometry; }
    pz::shared_ptr<CRouteTrafficGeometryDataProvider> GetTrafficProvider() const { return m_traffic; }
    // The range result's collection; null otherwise.
    const qorImpl::CMarkerCollection* GetRangeCollection() const { return m_rangeCollection; }
    // The record of view; null when the route is not shown there.
    const TRouteState* GetState(const qorImpl::CMapView* view) const;

private:
    bool InitPath(const pz::shared_ptr<CRouteSys>& route);
    bool InitRange(const pz::shared_ptr<CRouteSys>& route);
    // Makes the waypoints provider, or rebuilds it; false when it cannot be made.
    bool InitWaypoints(const pz::shared_ptr<CRouteSys>& route);
    void AddPath(qorImpl::CMapView* view, TRouteState& state, unsigned flags);
    void AddRange(qorImpl::CMapView* view, TRouteState& state);
    // The record of view, made (and logged) when new.
    TRouteState& StateOf(qorImpl::CMapView* view);
    // Makes or removes a layer of customisation by wanted.
    static void KeepLayer(qorImpl::CMapView* view, uint64& id, bool wanted, const ILayerCustomization& customization);
    static uint64 CreateLayer(qorImpl::CMapView* view, const ILayerCustomization& customization);
    static void RemoveLayer(qorImpl::CMapView* view, uint64& id);
    // The travelled layers every view lacks, logged as made by function; tiles dropped when flush.
    void CreateTravelledLayers(const char* function, bool flush);
    bool IsRange() const;

    pz::map<qorImpl::CMapView*, TRouteState> m_states;
    pz::weak_ptr<CRouteSys> m_route;
    pz::shared_ptr<CRouteGeometryDataProvider> m_geometry;
    pz::shared_ptr<CRouteTrafficGeometryDataProvider> m_traffic;
    pz::shared_ptr<CRouteWaypointsDataProvider> m_waypoints;
    pz::shared_ptr<CTurnArrowsDataProvider> m_turnArrows;
    // Owned.
    qorImpl::CMarkerCollection* m_rangeCollection = nullptr;
};
