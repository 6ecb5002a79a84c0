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

// Stand-in for the route presentation of one route until it lands here: so far the route's turn
// arrows provider, made on the route's first data and shown and hidden per map view, and the
// waypoints' provider the map view asks for to keep their icons inside the view. Its owner adds
// the route's map data, labels and waypoints.
class CRouteDataProvider : public IRouteDataProvider {
public:
    // The route is held weakly, as its providers hold it.
    explicit CRouteDataProvider(const pz::shared_ptr<CRouteSys>& route) : m_route(route) {}
    ~CRouteDataProvider() override = default;

    // New route data: makes the turn arrows provider (data source 8, parameter 7) on first use,
    // else flushes it and forgets its arrows. False when the route is gone.
    virtual bool Init();
    // The route's waypoints, or its geometry, changed: redrawn where shown. Nothing to redraw
    // until the route's map data lands here.
    virtual void UpdateWaypoints() {}
    virtual void UpdateGeometry() {}
    // The route's traffic changed: its traffic drawing is redrawn where shown. Nothing to redraw
    // until the route's traffic drawing lands here.
    virtual void UpdateTraffic() {}
    virtual void RegisterToNavigationEvents() {}
    virtual void UnregisterFromNavigationEvents() {}
    // The route's drawing leaves every map view.
    virtual void RemoveFromAllMapViews() {}

    // The provider the route object owns, or null. Until the route presentation lands, a
    // producer set on the seam makes it.
    using TProducer = std::function<CRouteDataProvider*(const CRouteSys*)>;
    static TProducer& ProducerSeam()
    {
        static TProducer producer;
        return producer;
    }
    // The arrow of instruction index in view, with its position and heading (see ShowArrow);
    // nothing before Init.
    void ShowTurnArrow(unsigned index, qorImpl::CMapView* view, pz::Vec2<int>& position, double& heading) override;
    void HideTurnArrow(unsigned index, qorImpl::CMapView* view) override;
    // Empty before Init.
    pz::shared_ptr<CTurnArrowsDataProvider> GetTurnArrowsProvider() const { return m_turnArrows; }
    bool IsTrafficRouteLink(unsigned tile, unsigned link) const override { return (void)tile, (void)link, false; }
    bool IsTrafficRouteTile(unsigned tile) const override { return (void)tile, false; }
    const dp::CDataProvider* GetWaypointsDataProvider() const override { return nullptr; }
    // Nothing yet: the route's layers per view come with its map data.
    void AddToMapView(qorImpl::CMapView* view, unsigned flags) override { (void)view, (void)flags; }

private:
    pz::weak_ptr<CRouteSys> m_route;
    pz::shared_ptr<CTurnArrowsDataProvider> m_turnArrows;
};
