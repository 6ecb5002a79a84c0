#pragma once
// The route's line on the map, cut by tile: a tile keeps only the runs of consecutive route links
// inside it (split by style for public-transport routes and for car routes with restricted
// stretches), and its items are made from the route's description while a layer reads them,
// thinned at the current view's scale. While the route is navigated, the run holding the vehicle's
// link is split at the vehicle: the ahead layer draws what is still to drive, the travelled layer
// what was driven; the tiles around the stretch just driven are reloaded when the vehicle has moved
// far enough and long enough since the last reload.
//
// Threads: tiles are made and built on the data provider framework's threads and read by several
// views' layers at once, while navigation events arrive on the API thread. The tile set, the tile
// cache and the navigation record are guarded by one reader/writer lock; a layer's pass copies the
// navigation record when it starts and has a slot of its own until it is done, so two views can
// read one tile at the same time. The route is held weakly: once it is gone no tile is served.
#include <Engine/Navigation/RouteTileProvider.h>
#include <Routing/RouteDescription.h>

#include <Platform/Containers/data_cache.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

#include <memory>

class CNavigationSys;
struct TLineProperties;

namespace qor {
struct RouteRenderSettings;
namespace sense {
class IPosition;
}
} // namespace qor

class CRouteGeometryDataProvider : public CRouteTileProvider {
public:
    static constexpr uint32 kNoTile = 0xFFFFFFFFu;
    static constexpr uint32 kNoRun = 0xFFFFFFFFu;
    // The navigation events this provider acts on.
    static constexpr int kEventRouteUpdated = 1;
    static constexpr int kEventPosition = 2;

    // A run: the half-open range [first, last) of link positions along the route.
    using TRun = pz::pair<uint32, uint32>;
    using TRuns = pz::vector<TRun>;

    // Where navigation stands: a copy of it is what a layer's pass reads.
    struct TNavigationPoint {
        uint32 m_tile = kNoTile;
        uint32 m_linkIndex = 0;
        IRDIterRLEx m_link;
        bool m_hasLink = false;
        uint32 m_segment = 0;
        pz::Vec2<int> m_position{0, 0};
    };
    struct TNavigationRecord : TNavigationPoint {
        uint32 m_distanceAtRedraw = 0;
        pz::Time m_redrawTime;
        IRDIterRLEx m_redrawLink;
        bool m_hasRedrawLink = false;
        uint32 m_redrawLinkIndex = 0;
        uint32 m_redrawSegment = 0;
    };

    // One tile: its runs, built once, and the slots of the passes reading it.
    class TTile : public dp::CPolylineDataProvider::CPolylineTile {
    public:
        // The item handed to a layer: vertices in a lent points array, and the route link it
        // stands for. Valid until the pass asks for its next item or ends.
        class TPolyline : public dp::CPolylineDataProvider::CPolylineTile::CPolyline {
        public:
            uint32 GetVerticesCount() const override { return m_vertices ? uint32(m_vertices->size()) : 0u; }
            const pz::Vec2<int>* GetVertices() const override
            {
                return m_vertices && !m_vertices->empty() ? m_vertices->data() : nullptr;
            }
            // Null for an item that stands for no link.
            const IRDRouteLink* GetRouteLink() const { return m_link; }

            pz::vector<pz::Vec2<int>>* m_vertices = nullptr;
            const IRDRouteLink* m_link = nullptr;
        };

        TTile(dp::TTileId id, const pz::weak_ptr<dp::CDataProvider>& owner);
        ~TTile() override;

        // Access bit 0 is 0 for an ahead customisation, 1 for a travelled one; the bits above
        // it name the pass's own slot.
        uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                  IRenderLayer* layer) override;
        uint32 GetItemsCount(uint32 access) const override;
        // The pass's slot, filled with the item; null for an index beyond the items or an unknown
        // access.
        CPolyline* GetItemAt(uint32 index, uint32 access) override;
        void DoneItemsAccess(uint32 access) override;

        // Empty until built.
        pz::shared_ptr<const TRuns> GetRuns() const;
        // Builds the runs from the route, once; nothing for a route that is gone.
        void Build(const CRouteGeometryDataProvider& owner);

    private:
        struct TPass;
        TPass* PassOf(uint32 access) const;
        void Fill(TPass& pass, uint32 run, bool travelled) const;

        pz::weak_ptr<dp::CDataProvider> m_owner;
        mutable pz::ThreadSync m_sync;
        pz::shared_ptr<const TRuns> m_runs;
        // Slots are reused, never moved: a pass keeps its slot's address.
        pz::vector<std::unique_ptr<TPass>> m_passes;
    };

    // The customisations: the kinds share the layer-wide style, the public-transport and the
    // car-restricted kind add their per-item marks; each kind has an ahead and a travelled variant.
    class CRouteLayerCustomization : public ILayerCustomization, public pzAlloc {
    public:
        explicit CRouteLayerCustomization(const CRouteGeometryDataProvider* owner) : m_owner(owner) {}
        // Empty once the owner is being destroyed.
        pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override;
        // Widths, colours and line type of the route's render settings in the current view;
        // nothing when the route is not in that view's collection.
        void UpdateProperties(unsigned level, TProperties& properties) const override;
        using ILayerCustomization::UpdateProperties;
        int GetDataType() const override { return 2; }
        virtual bool IsFwd() const = 0;

    protected:
        // The line record and the route link of a route geometry item; null (link too) for
        // another item or record.
        static TLineProperties* ItemLine(const dp::ITileObject& item, TProperties& properties, const IRDRouteLink*& link);

        // Not owned.
        const CRouteGeometryDataProvider* m_owner;
    };
    class CRouteLayerCustomization_PT : public CRouteLayerCustomization {
    public:
        using CRouteLayerCustomization::CRouteLayerCustomization;
        using CRouteLayerCustomization::UpdateProperties;
        // Lines of the main route take their own colours, walks the patterned line.
        void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    };
    class CRouteLayerCustomization_CarRestricted : public CRouteLayerCustomization {
    public:
        using CRouteLayerCustomization::CRouteLayerCustomization;
        using CRouteLayerCustomization::UpdateProperties;
        // Restricted links take the patterned line.
        void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    };
    template <class T> class CFwdRouteLayerCustomization : public T {
    public:
        using T::T;
        // "route_<kind>_primary" for the current view's main route, "..._secondary" otherwise.
        pz::StringA GetType() const override;
        bool IsFwd() const override { return true; }
    };
    template <class T> class CBckRouteLayerCustomization : public T {
    public:
        using T::T;
        // "traveled_route_<kind>".
        pz::StringA GetType() const override;
        bool IsFwd() const override { return false; }
    };

    // The customisations, in pairs of ahead and travelled.
    enum ECustomization : int {
        eAhead = 0,
        eTravelled,
        ePublicTransportAhead,
        ePublicTransportTravelled,
        eRestrictedAhead,
        eRestrictedTravelled,
        eCustomizationCount
    };

    explicit CRouteGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route);
    ~CRouteGeometryDataProvider() override;

    // Source 8, parameter 1, the drawing mode, the customisations and the tile set; false when
    // the route is gone.
    bool Init();
    // 0 plain, 1 public transport, 2 a car route with restricted stretches.
    int GetDrawingMode() const { return m_drawingMode; }
    // Null for a pair the drawing mode does not make.
    const CRouteLayerCustomization* GetCustomization(ECustomization which) const { return m_customizations[which].get(); }
    // The ahead (or travelled) customisation for a view with or without highlights; the plain
    // pair without highlights or when the mode has no pair of its own.
    const ILayerCustomization& ChooseCustomization(bool highlights, bool travelled) const;
    // Whether the route is the main route of the current view's routes collection.
    bool IsMainRoute() const;
    // The route; empty once it is gone.
    pz::shared_ptr<CRouteSys> GetRoute() const { return m_route.lock(); }

    // Rebuilds the tile set from the route and empties the tile cache.
    void BuildQtree() override;
    // The tile set (a copy): every tile holding route links, with its ancestors, ascending.
    pz::deque<uint32> GetTileSet() const;
    // The slots and hash buckets of the tile cache.
    pz::pair<size_t, size_t> GetCacheSize() const;

    // Data provider side.
    bool IsTileCached(dp::TTileId id, dp::TTileId& cacheId) override;
    dp::TTileLevel GetReduceLevel() override { return 12; }
    dp::TTilePtr CreateTile(dp::TTileId id) override;
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;

    // Navigation.
    // Navigation starts again from the route's beginning.
    void ResetGPSLinkInfo();
    // Hears the navigation system's events; nothing without a position.
    void NavigationEventsListener(int event, const std::shared_ptr<qor::sense::IPosition>& position, unsigned value);
    // Places the navigation at half the route's length and reloads the tiles between the last
    // reload and there: 0, or the error of the position lookup (nothing changed then).
    int SetNavigationPresentation();
    // A copy of the navigation record.
    TNavigationRecord GetNavigationRecord() const;

    // The layer-wide style of settings for the ahead (or travelled) layer on a screen of dpi and
    // screen-to-world factor stw.
    static void ApplyRenderSettings(const qor::RouteRenderSettings& settings, bool ahead, int dpi, float stw,
                                    TLineProperties& line);
    // Whether the link is restricted for the car-restricted drawing.
    static bool IsRestricted(const IRDRouteLink& link);
    // The computed route's description; the route's own for a route without a base route; null
    // for a route that is gone.
    static const IRouteDescription* DescriptionOf(const pz::shared_ptr<CRouteSys>& route);
    // The tile grid id of a link's tile: the high word of its id.
    static uint32 TileOf(const IRDRouteLink& link) { return uint32(link.GetUUID() >> 32); }
    // Appends tile and its ancestors to set, skipping an ancestor equal to the last one added at
    // its level (lastAtLevel, 0 for none); a level-0 tile adds only itself.
    static void AddTile(uint32 tile, uint32 (&lastAtLevel)[13], pz::deque<uint32>& set);
    // Whether a link of tile linkTile lies in tile.
    static bool LinkInTile(uint32 linkTile, uint32 tile, uint32 tileLevel);

protected:
    // The current view's world-to-screen factor; invalid without a view.
    virtual bool WorldToScreen(float& factor) const;
    // The navigation system; null without the routing-and-navigation service.
    virtual CNavigationSys* Navigation() const;

private:
    using TCache = pz::data_cache<pz::shared_ptr<TTile>, 1, uint64, pz::_cache_hfnct<uint64>>;
    // Stores link index and segment of route as the current position; false when the index lies
    // beyond the route. Under the write lock.
    bool StoreCurrent(const IRouteDescription& description, uint32 index, uint32 segment);
    // The envelope of the stretch from the last reload to the current position; false when it
    // holds nothing. Under a lock.
    bool DrivenEnvelope(pz::Envelope<int>& envelope) const;

    int m_drawingMode = 0;
    std::unique_ptr<CRouteLayerCustomization> m_customizations[eCustomizationCount];
    mutable pz::ReadWriteSync m_lock;
    pz::deque<uint32> m_tileSet;
    TCache m_cache{0, true, 1.0f};
    TNavigationRecord m_navigation;
};
