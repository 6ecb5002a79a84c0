#pragma once
// The turn arrows of one route, served to the turn arrow layer as level-12 polyline tiles: an
// arrow per instruction the map views asked for, built once from about 30 m of route on either
// side of the turn and shown in the views that asked, until the last of them hides it.
//
// One reader/writer lock guards the arrows and the tile index: showing and hiding write, the
// framework's tile queries (IsTileCached, Process, a tile's GetItemAt, the item-form style) read,
// so the framework's threads may ask for tiles while a view shows or hides an arrow. Arrows are
// held by shared pointer: a tile's current arrow outlives its erasure.
#include <DataProvider/ArrowDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <Sphere/Layers/LayerCustomization.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

struct TPathSegmentData;

namespace qorImpl {
class CMapView;
}

class CTurnArrowsDataProvider : public dp::CArrowDataProvider, public ILayerCustomization {
public:
    // The polyline of a turn arrow from the route's legacy containers:
    //
    //   lead, tail cut, ... shape points ... , turn, ... , head cut, trail
    //
    // lead and trail are the shape points just outside the cuts, direction hints for the drawing,
    // or kNoPoint when the shape point is the cut point or there is none. Not thread-safe: its
    // scratch buffers serve one arrow at a time (the provider builds under its lock).
    class CTurnPoints {
    public:
        // The route is held weakly: once it is gone there are no points.
        explicit CTurnPoints(const pz::shared_ptr<CRouteSys>& route);
        ~CTurnPoints();
        CTurnPoints(const CTurnPoints&) = delete;
        CTurnPoints& operator=(const CTurnPoints&) = delete;

        // The arrow of instruction nEntryIndex; type the smallest draw type of the links used
        // (0xFFFFFFFF none). False for an index beyond the instructions, a route that is gone or a
        // link whose shape cannot be had (points empty); true otherwise, also with no points.
        bool GetTurnArrowPoints(int32 nEntryIndex, pz::vector<pz::Vec2<int>>& points, uint32& type);
        // The shape of path link linkIndex in the scratch buffer, its count and draw type; null
        // when the buffer cannot grow or the link is unknown.
        pz::Vec2<int>* GetStreetPointsAndType(uint32 linkIndex, uint32& count, uint32& type);
        // The cut point percent % along the link (from its end with reverse), retried upwards,
        // then downwards, then forced; wide for a link in the middle of the route. segment the
        // link's own segment holding it, -1 when none.
        pz::Vec2<int> GetPointFromPercent(uint32 count, pz::Vec2<int>* points, float percent, int32& segment,
                                          bool reverse, bool wide);
        // One try; strict keeps the point further from the segment's start, force accepts a point
        // near it. segment -1 when the try fails.
        static pz::Vec2<int> ComputePointFromPercent(uint32 count, const pz::Vec2<int>* points, float percent,
                                                     int32& segment, bool strict, bool force);
        // Drops end segments of 19 units or less, then halves the last one; a single point left
        // empties the polyline.
        static void AdjustTurn(pz::vector<pz::Vec2<int>>& points);

    private:
        pz::weak_ptr<CRouteSys> m_route;
        // Only grow; freed with the object.
        pz::Vec2<int>* m_streetPoints = nullptr;
        pz::Vec2<int>* m_reversedPoints = nullptr;
        uint64 m_reversedCapacity = 0;
        int32 m_streetCapacity = 0;
    };

    // "No point" for a lead or trail point.
    static constexpr int kNoPoint = 0x7FFFFFFF;
    static bool IsNoPoint(const pz::Vec2<int>& p) { return p.x == kNoPoint && p.y == kNoPoint; }

    struct TArrow {
        uint32 m_type = 0xFFFFFFFF;
        pz::vector<pz::Vec2<int>> m_points;
        pz::set<const qorImpl::CMapView*> m_views;
    };

    // A level-12 tile, which is also the one item through which the layer reads its arrows, one
    // after the other.
    class TTile : public dp::CArrowDataProvider::CArrowTile, public dp::CArrowDataProvider::CArrowTile::CArrow {
    public:
        TTile(dp::TTileId id, const CTurnArrowsDataProvider* provider) : CArrowTile(id), m_provider(provider) {}

        // Also forgets the current arrow.
        uint32 GetItemsCount(uint32 zoom) const override;
        // Selects the arrow of item i (none when it is gone or i is beyond the items) and answers
        // the tile's own item facet.
        CPolylineTile::CPolyline* GetItemAt(uint32 i, uint32 zoom) override;
        int GetLinkType() const override;
        uint32 GetVerticesCount() const override;
        const pz::Vec2<int>* GetVertices() const override;
        // The arrow GetItemAt selected; empty without one.
        pz::shared_ptr<const TArrow> Current() const { return m_current; }

        pz::vector<uint32> m_items;
        // Not owned.
        const CTurnArrowsDataProvider* m_provider;

    private:
        mutable pz::shared_ptr<const TArrow> m_current;
    };

    explicit CTurnArrowsDataProvider(const pz::shared_ptr<CRouteSys>& route);
    ~CTurnArrowsDataProvider() override;

    // Shows the arrow of instruction index in view, building it on first use; position a point of
    // the arrow and heading the instruction's. An index beyond the instructions (or a route that
    // is gone) leaves both as they were; leaving or reaching a waypoint builds no arrow.
    void ShowArrow(uint32 index, qorImpl::CMapView* view, pz::Vec2<int>& position, double& heading);
    // Hides the arrow of index in view; the last view to hide it removes it and its tiles.
    void HideArrow(uint32 index, const qorImpl::CMapView* view);
    // New route data: flushes the tiles and forgets every arrow.
    void ResetArrows();
    // The arrow of index; empty when none.
    pz::shared_ptr<const TArrow> GetArrow(uint32 index) const;
    // The instruction indexes listed for the 32-bit tile id, in listing order.
    pz::vector<uint32> GetTileArrows(uint32 tile) const;

    // Data provider side. cachedId the id's low 32 bits; a tile deeper than level 12 never is.
    bool IsTileCached(dp::TTileId tileId, dp::TTileId& cachedId) override;
    dp::TTileLevel GetReduceLevel() override { return 12; }
    // Fills a tile that has no items yet with the arrows listed for it.
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;
    dp::TTilePtr CreateTile(dp::TTileId tileId) override;

    // Layer customization side. Empty once the provider is being destroyed.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override;
    // The widths and colours of the route's render settings in the current view.
    void UpdateProperties(unsigned zoom, TProperties& properties) const override;
    // Zero widths for an arrow the current view does not show.
    void UpdateProperties(const dp::ITileObject& item, unsigned zoom, TProperties& properties) const override;
    pz::StringA GetType() const override { return pz::StringA("turn_arrow"); }
    int GetDataType() const override { return 5; }

    // Style line-width units of mm at dpi and the screen-to-world factor stw:
    // (float) round(mm x dpi / 2.54) x stw / 32.
    static float LineWidth(double mm, int dpi, float stw);

private:
    // Builds the arrow of a new instruction, with m_lock held for writing, and gives the tiles to
    // refresh; leaving or reaching a waypoint has no arrow, only its position and heading.
    void Build(uint32 index, const CRouteSys& route, const TPathSegmentData& segment, qorImpl::CMapView* view,
               pz::Vec2<int>& position, double& heading, pz::vector<uint32>& tiles);
    // Position and heading of an arrow, with the instruction's segment.
    static void Place(const TArrow& arrow, const TPathSegmentData& segment, pz::Vec2<int>& position, double& heading);
    // The 32-bit level-12 tiles of the arrow's points, markers excepted, in point order.
    static pz::vector<uint32> Tiles(const TArrow& arrow);
    // Refreshes the tiles, outside the lock: the framework's listeners may ask for tiles again.
    void Refresh(const pz::vector<uint32>& tiles);

    pz::map<uint32, pz::shared_ptr<TArrow>> m_arrows;
    pz::weak_ptr<CRouteSys> m_route;
    pz::shared_ptr<CTurnPoints> m_turnPoints;
    // Level-12 tile -> the instruction indexes of the arrows with a point in it, in insertion
    // order, each once.
    pz::map<uint32, pz::vector<uint32>> m_tileArrows;
    mutable pz::ReadWriteSync m_lock;
};
