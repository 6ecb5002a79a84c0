/*
 * Supplies the map with turn arrows, tile by tile. Showing an arrow builds its points once, stores
 * it under its path segment index and lists that index in the tiles its points fall into; hiding
 * it from its last view undoes this. A tile holds only indexes and fetches the arrow when an item
 * is asked for. The arrow map, the tile lists and the arrows' sets of views share one read-write
 * lock, which is released before tiles are refreshed or flushed.
 */
#include <Engine/Navigation/TurnArrowsDataProvider.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/WaypointsList.h>
#include <Sphere/Layers/LayerProperties.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Threads/ReadWriteThreadSafe.h>

#include <algorithm>
#include <cmath>

namespace {

// The instruction kinds of leaving a waypoint (the start or an intermediate one) and of arriving
// at one (an intermediate one or the destination), as the route description names them: no turn.
constexpr uint32 kLeavingWaypoint = IRDGuidanceDirection::kDepartureLegacy;
constexpr uint32 kArrivingAtWaypoint = IRDGuidanceDirection::kArrivalLegacy;
constexpr int kPublicTransport = 4;
// Marks a path link that belongs to no waypoint; Build then takes the link's first shape point
// instead.
constexpr int16 kNoWaypoint = 0x7FFF;

// The first shape point of a route link; false without one.
bool FirstShapePoint(const IRDRouteLink* link, pz::Vec2<int>& point)
{
    // On failure the point is left untouched, so callers keep the position they came with.
    if (!link || link->GetGeometryRaw().empty())
        return false;
    point = link->GetGeometryRaw().front()->Vec2iN();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The tile and its item facet

uint32 CTurnArrowsDataProvider::TTile::GetItemsCount(uint32 zoom) const
{
    (void)zoom;
    // Counting starts a new pass over the tile, so the arrow picked before is let go.
    m_current.reset();
    return uint32(m_items.size());
}

dp::CPolylineDataProvider::CPolylineTile::CPolyline* CTurnArrowsDataProvider::TTile::GetItemAt(uint32 i, uint32 zoom)
{
    (void)zoom;
    m_current.reset();
    if (i >= m_items.size())
        return nullptr;
    // The shared pointer keeps the arrow alive while it is being drawn, even if it is hidden
    // meanwhile. An arrow already gone gives null, which the getters below answer with no
    // vertices.
    m_current = m_provider->GetArrow(m_items[i]);
    // The tile acts as its own item: the pointer is the same for every index and describes the
    // arrow picked last. Finish with one item before asking for the next.
    return static_cast<dp::CArrowDataProvider::CArrowTile::CArrow*>(this);
}

int CTurnArrowsDataProvider::TTile::GetLinkType() const { return m_current ? int(m_current->m_type) : 0; }

uint32 CTurnArrowsDataProvider::TTile::GetVerticesCount() const
{
    return m_current ? uint32(m_current->m_points.size()) : 0;
}

const pz::Vec2<int>* CTurnArrowsDataProvider::TTile::GetVertices() const
{
    return m_current && !m_current->m_points.empty() ? m_current->m_points.data() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The provider

CTurnArrowsDataProvider::CTurnArrowsDataProvider(const pz::shared_ptr<CRouteSys>& route)
    : m_route(route), m_turnPoints(pz::make_shared<CTurnPoints>(route))
{
}

CTurnArrowsDataProvider::~CTurnArrowsDataProvider()
{
    m_tileArrows.clear();
    m_turnPoints.reset();
    m_arrows.clear();
}

// Gives the arrow's middle point, for example index 2 of 5 points, or the first shape point of the
// segment's last route link when the arrow has none. Values that cannot be determined stay as the
// caller set them.
void CTurnArrowsDataProvider::Place(const TArrow& arrow, const TPathSegmentData& segment, pz::Vec2<int>& position,
                                    double& heading)
{
    const IRDRouteElement* element = segment.m_routeElement.get();
    if (!arrow.m_points.empty())
        position = arrow.m_points[arrow.m_points.size() / 2];
    else if (element && !element->GetRouteLinks().empty())
        FirstShapePoint(element->GetRouteLinks().back().get(), position);
    if (element)
        heading = element->GetGuidance().GetHeading();
}

// The tiles that hold at least one of the arrow's points, each listed once. Points marked as no
// point are skipped; an arrow without points yields no tiles.
pz::vector<uint32> CTurnArrowsDataProvider::Tiles(const TArrow& arrow)
{
    pz::vector<uint32> tiles;
    for (const pz::Vec2<int>& point : arrow.m_points) {
        if (IsNoPoint(point))
            continue;
        const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(point, -1);
        if (std::find(tiles.begin(), tiles.end(), tile) == tiles.end())
            tiles.push_back(tile);
    }
    return tiles;
}

// Call it without holding m_lock: filling a tile takes that lock for reading in Process.
void CTurnArrowsDataProvider::Refresh(const pz::vector<uint32>& tiles)
{
    for (uint32 tile : tiles)
        RefreshTile(dp::TTileId(tile), true);
}

// Shows the arrow of a path segment in a view and reports where it lies and how it is headed. A
// known arrow is only given the further view; an unknown one is built. Position and heading are
// filled in even if the view had the arrow already.
void CTurnArrowsDataProvider::ShowArrow(uint32 index, qorImpl::CMapView* view, pz::Vec2<int>& position,
                                        double& heading)
{
    pz::vector<uint32> tiles;
    {
        pz::ReadWriteThreadSafe::PRWSync hold;
        hold.LockForWrite(m_lock);
        const pz::shared_ptr<CRouteSys> route = m_route.lock();
        const CRoutingEngine* engine = route ? route->GetRoutingEngine() : nullptr;
        const pz::deque<TPathSegmentData>* segments = engine ? engine->GetPathSegmentObj() : nullptr;
        auto shown = m_arrows.find(index);
        if (shown != m_arrows.end()) {
            // The set of views tells whether this one is new; if it is not, no tile needs building
            // again.
            const bool added = shown->second->m_views.insert(view).second;
            if (segments && index < segments->size())
                Place(*shown->second, (*segments)[index], position, heading);
            else if (!shown->second->m_points.empty())
                position = shown->second->m_points[shown->second->m_points.size() / 2];
            if (!added)
                return;
            // The tiles were built with zero widths for a view the arrow was not shown in.
            tiles = Tiles(*shown->second);
        } else {
            // Having segments implies that route and engine exist, so the route can be
            // dereferenced below.
            if (!segments || index >= segments->size())
                return;
            Build(index, *route, (*segments)[index], view, position, heading, tiles);
        }
    }
    Refresh(tiles);
}

// Runs under the write lock taken by ShowArrow. Leaving or reaching a waypoint yields a position
// and heading 0 but no arrow: nothing is stored, no tile is refreshed, and the next call works it
// out again.
void CTurnArrowsDataProvider::Build(uint32 index, const CRouteSys& route, const TPathSegmentData& segment,
                                    qorImpl::CMapView* view, pz::Vec2<int>& position, double& heading,
                                    pz::vector<uint32>& tiles)
{
    if (segment.m_kind == kLeavingWaypoint || segment.m_kind == kArrivingAtWaypoint) {
        heading = 0;
        if (route.GetPreferences().GetTransportMode() == kPublicTransport) {
            position = segment.m_position;
            return;
        }
        const CRoutingEngine* engine = route.GetRoutingEngine();
        const pz::deque<TLinkPathData>* links = engine->GetPathLinkObj();
        // The link index comes from the segment and may be negative or beyond the list; the
        // position then stays as it was.
        if (!links || segment.m_linkIndex < 0 || size_t(segment.m_linkIndex) >= links->size())
            return;
        const TLinkPathData& link = (*links)[size_t(segment.m_linkIndex)];
        if (link.m_waypointIndex == kNoWaypoint) {
            FirstShapePoint(link.m_routeLink.get(), position);
            return;
        }
        const CWaypointsList* waypoints = engine->Waypoints();
        const TWayPoint* waypoint = waypoints ? waypoints->GetWaypoint(link.m_waypointIndex) : nullptr;
        if (waypoint)
            position = waypoint->GetCoordinateOnLink();
        return;
    }

    pz::shared_ptr<TArrow> arrow = pz::make_shared<TArrow>();
    // Without a link's shape the arrow is still kept, with no points: it lists no tile.
    m_turnPoints->GetTurnArrowPoints(int32(index), arrow->m_points, arrow->m_type);
    // Needs the points filled in just before, since the position is taken from their middle.
    Place(*arrow, segment, position, heading);
    tiles = Tiles(*arrow);
    for (uint32 tile : tiles) {
        pz::vector<uint32>& listed = m_tileArrows[tile];
        if (std::find(listed.begin(), listed.end(), index) == listed.end())
            listed.push_back(index);
    }
    arrow->m_views.insert(view);
    m_arrows.insert(pz::make_pair(index, arrow));
}

// Takes the arrow away from one view. It remains stored as long as another view shows it; with the
// last one its index leaves the tile lists and the arrow is dropped. An arrow that is not shown is
// ignored.
void CTurnArrowsDataProvider::HideArrow(uint32 index, const qorImpl::CMapView* view)
{
    pz::vector<uint32> tiles;
    {
        pz::ReadWriteThreadSafe::PRWSync hold;
        hold.LockForWrite(m_lock);
        auto shown = m_arrows.find(index);
        if (shown == m_arrows.end())
            return;
        TArrow& arrow = *shown->second;
        arrow.m_views.erase(view);
        // Collected while the arrow still exists, because the refresh after the lock needs the
        // list.
        tiles = Tiles(arrow);
        if (arrow.m_views.empty()) {
            for (uint32 tile : tiles) {
                auto listed = m_tileArrows.find(tile);
                if (listed == m_tileArrows.end())
                    continue;
                pz::vector<uint32>& indexes = listed->second;
                indexes.erase(std::remove(indexes.begin(), indexes.end(), index), indexes.end());
                // An empty list must not stay behind: IsTileCached takes the mere entry as a sign
                // that the tile has arrows.
                if (indexes.empty())
                    m_tileArrows.erase(listed);
            }
            // Last, because the reference to the arrow may not be used after this.
            m_arrows.erase(shown);
        }
    }
    // Either way the tiles are built again: without the arrow, or with the views' new widths.
    Refresh(tiles);
}

void CTurnArrowsDataProvider::ResetArrows()
{
    {
        pz::ReadWriteThreadSafe::PRWSync hold;
        hold.LockForWrite(m_lock);
        m_arrows.clear();
        // Both maps are emptied under one lock, so no reader finds a tile listing arrows of a
        // route already cleared.
        m_tileArrows.clear();
    }
    // Only now: the layers ask for tiles again as soon as they hear of the flush, and must not
    // get the old route's arrows.
    FlushData();
}

// The result can be used after the lock is released: Build completes the points before storing the
// arrow. Its set of views does change later and must be read under m_lock.
pz::shared_ptr<const CTurnArrowsDataProvider::TArrow> CTurnArrowsDataProvider::GetArrow(uint32 index) const
{
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    auto shown = m_arrows.find(index);
    return shown == m_arrows.end() ? pz::shared_ptr<const TArrow>() : pz::shared_ptr<const TArrow>(shown->second);
}

pz::vector<uint32> CTurnArrowsDataProvider::GetTileArrows(uint32 tile) const
{
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    auto listed = m_tileArrows.find(tile);
    // Returned as a copy, so the caller needs no lock to go through it.
    return listed == m_tileArrows.end() ? pz::vector<uint32>() : listed->second;
}

bool CTurnArrowsDataProvider::IsTileCached(dp::TTileId tileId, dp::TTileId& cachedId)
{
    // The id handed back is cut to 32 bits. Larger ids are refused right after, since their cut
    // form could match a different tile in the list.
    cachedId = dp::TTileId(uint32(tileId));
    // Deeper than level 12: the arrows live on level-12 tiles only.
    if (tileId > 0xFFFFFFFFull)
        return false;
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    return m_tileArrows.find(uint32(tileId)) != m_tileArrows.end();
}

dp::TTilePtr CTurnArrowsDataProvider::CreateTile(dp::TTileId tileId)
{
    // The new tile has no items yet; Process fills them in, and GetItemAt asks the provider passed
    // here for the arrows.
    return pz::make_shared<TTile>(dp::TTileId(uint32(tileId)), this);
}

// Fills a tile from the lists in memory and ignores the data passed in. A tile that already has
// items is left alone, as is one of another type. A tile without a list stays empty.
void CTurnArrowsDataProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    TTile* arrows = dynamic_cast<TTile*>(tile.get());
    if (!arrows || !arrows->m_items.empty())
        return;
    pz::ReadWriteThreadSafe::PRWSync hold;
    hold.LockForRead(m_lock);
    auto listed = m_tileArrows.find(uint32(tile->m_id));
    if (listed != m_tileArrows.end())
        arrows->m_items = listed->second;
}

// Gives an empty pointer when no shared pointer owns the provider.
pz::shared_ptr<dp::CDataProvider> CTurnArrowsDataProvider::GetDataProvider() const { return weak_from_this().lock(); }

float CTurnArrowsDataProvider::LineWidth(double mm, int dpi, float stw)
{
    const float pixels = float(mm) * float(dpi) / 2.54f;
    return float(std::round(pixels)) * stw * 0.03125f;
}

// Sets the look common to the arrows from the current view's render settings. Without a line,
// view, route or settings, the layer's own values remain.
void CTurnArrowsDataProvider::UpdateProperties(unsigned zoom, TProperties& properties) const
{
    (void)zoom;
    TLineProperties* line = dynamic_cast<TLineProperties*>(&properties);
    qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!line || !view || !route)
        return;
    const pz::shared_ptr<const qor::RouteRenderSettings> settings =
        view->RoutesCollection()->GetRenderSettings(route.get());
    if (!settings)
        return;
    // A negative size means not set: if either is negative, both widths stay as the layer has
    // them.
    if (settings->turnArrowInnerSizeMM >= 0 && settings->turnArrowOuterSizeMM >= 0) {
        const int dpi = view->GetDPI();
        const float stw = view->GetSTW().value;
        line->m_width = LineWidth(settings->turnArrowInnerSizeMM, dpi, stw);
        // The total contains the inner line: an inner width of 4 and an outer of 2 give 6. An
        // outer size of 0 gives a total of 0, not the inner width.
        line->m_totalWidth =
            settings->turnArrowOuterSizeMM != 0 ? line->m_width + LineWidth(settings->turnArrowOuterSizeMM, dpi, stw) : 0.0;
        // The widths are the view's own now: the layer must not scale them with the zoom.
        line->m_zoomScaledWidths = 0;
    }
    // A colour value of 0 counts as not set and keeps the layer's colour.
    if (settings->turnArrowInnerColor.Value() != 0)
        line->m_color = settings->turnArrowInnerColor.Value();
    if (settings->turnArrowOuterColor.Value() != 0)
        line->m_borderColor = settings->turnArrowOuterColor.Value();
}

// Hides a single arrow in views that do not show it. Tiles list arrows whatever view they belong
// to, so the arrow stays in the tile and only its widths become zero. An arrow that is shown keeps
// its properties.
void CTurnArrowsDataProvider::UpdateProperties(const dp::ITileObject& item, unsigned zoom, TProperties& properties) const
{
    (void)zoom;
    const TTile* tile = dynamic_cast<const TTile*>(&item);
    TLineProperties* line = dynamic_cast<TLineProperties*>(&properties);
    const pz::shared_ptr<const TArrow> arrow = tile ? tile->Current() : pz::shared_ptr<const TArrow>();
    if (!arrow || !line)
        return;
    const qorImpl::CMapView* view = qorImpl::SDK::GetCurrentMapView();
    bool shown = false;
    {
        // Holding the arrow does not protect its set of views, which ShowArrow and HideArrow
        // change under the write lock.
        pz::ReadWriteThreadSafe::PRWSync hold;
        hold.LockForRead(m_lock);
        shown = arrow->m_views.find(view) != arrow->m_views.end();
    }
    if (!shown)
        line->m_width = line->m_totalWidth = 0.0;
}
