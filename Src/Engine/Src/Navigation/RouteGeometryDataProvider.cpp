/*
 * Cuts a route into the tiles it crosses and serves each tile's part as polylines, with the
 * travelled part kept apart from the part ahead. BuildQtree derives the set of crossed tiles,
 * CreateTile hands out cached tiles from that set, and Process has a tile group its links into
 * runs. A layer reads a tile in a pass: PrepareItemsAccess, then GetItemsCount and GetItemAt, then
 * DoneItemsAccess, all against one copy of the navigation position. Navigation events move that
 * position under m_lock and, past a distance and a time threshold, refresh the area driven since
 * the last redraw. The layer customisations supply the layer types and line styles for both parts.
 */
#include <Engine/Navigation/RouteGeometryDataProvider.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenScale.h>
#include <Engine/Navigation/NavigationSys.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>
#include <Sphere/Layers/LayerProperties.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Threads/ReadWriteThreadSafe.h>

#include <algorithm>

namespace {

using TLock = pz::ReadWriteThreadSafe::PRWSync;

// The cache keeps at least this many built tiles: 105 chunks over 211 hash buckets (the index
// itself at load 1.0, two buckets a chunk).
constexpr size_t kMinCachedTiles = 100;
constexpr float kCacheChunksPerBucket = 0.5f;

// Adding a link index to this iterator gives the link at that place on the route. Runs and the
// navigation record store plain indices and are turned back into links this way.
IRDIterRLEx FirstLink(const IRouteDescription& description) { return description.beginRLEx(0, 1, 0); }
IRDIterRLEx EndLink(const IRouteDescription& description)
{
    return description.endRLEx(IRouteDescription::kRLExWholeRoute);
}

// The kind of route in the layer types: by the preferences' transport mode.
const char* KindOf(const CRouteSys& route)
{
    switch (int(route.GetPreferences().GetTransportMode())) {
    case 2:
        return "pedestrian";
    case 3:
        return "bike";
    case 4:
        return "pt";
    default:
        return "car";
    }
}

// view is set in every case, and a result that is not null implies that view is not null either.
// Callers therefore test only the routes before using the view.
qorImpl::CRoutesCollection* CurrentRoutes(qorImpl::CMapView*& view)
{
    view = qorImpl::SDK::GetCurrentMapView();
    return view ? view->RoutesCollection() : nullptr;
}

// Mode 1 splits runs where the kind of leg changes or where two lines have different colours.
bool DifferentTransit(const IRDRouteLink& a, const IRDRouteLink& b)
{
    if (a.GetLinkType() != b.GetLinkType())
        return true;
    // A run is drawn as one item, styled by a single link of it, so two lines with different
    // colours cannot share a run. Legs of another type carry no such distinction and stay
    // together.
    return a.GetLinkType() == 2 &&
           (a.GetCustomFillColor() != b.GetCustomFillColor() || a.GetCustomOutlineColor() != b.GetCustomOutlineColor());
}

// An envelope grown point by point; a point at (0, 0) counts like any other.
struct TBox {
    // box has no meaning until any is true, so any has to be tested before the box is used.
    bool any = false;
    pz::Envelope<int> box;
    void Add(const pz::Vec2<int>& p)
    {
        if (!any) {
            box.Set(p.x, p.y, p.x, p.y, false);
            any = true;
            return;
        }
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    // Takes the vertices from `from` up to but not including `to`, cut off at the end of the link.
    // From 3 to 10 on a link of five vertices adds vertices 3 and 4.
    void Add(const IRDRouteLink& link, size_t from, size_t to)
    {
        const pz::vector<ICoordinate*>& points = link.GetGeometryRaw();
        for (size_t i = from; i < to && i < points.size(); ++i)
            Add(points[i]->Vec2iN());
    }
};

} // namespace

// The description of the computed base route wins; the route's own is the fallback. The result is
// a bare pointer, so callers hold the route's shared pointer for as long as they use it.
const IRouteDescription* CRouteGeometryDataProvider::DescriptionOf(const pz::shared_ptr<CRouteSys>& route)
{
    if (!route)
        return nullptr;
    const pz::shared_ptr<IBaseRoute>& computed = route->GetBaseRoute();
    if (computed && computed->GetDescription())
        return computed->GetDescription();
    return route->GetDescription();
}

// ---------------------------------------------------------------------------------------------
// Tiles

// A layer's pass over one tile: what it read when it started, and the item it is handed.
struct CRouteGeometryDataProvider::TTile::TPass {
    // Guarded by the tile's m_sync. The thread that set it has the other fields to itself until
    // DoneItemsAccess clears it.
    bool m_inUse = false;
    bool m_travelled = false;
    // Held for the whole pass because m_description and the link iterators point into data reached
    // through the route.
    pz::shared_ptr<CRouteSys> m_route;
    const IRouteDescription* m_description = nullptr;
    pz::shared_ptr<const TRuns> m_runs;
    // A copy, so a navigation event in the middle of a pass cannot shift the split between one
    // item and the next.
    TNavigationPoint m_navigation;
    // Index of the run that contains the current link, or kNoRun when this tile does not hold it.
    uint32 m_splitRun = kNoRun;
    pz::Vec2<int> m_splitPoint{0, 0};
    float m_wts = 0.f;
    bool m_wtsValid = false;
    // Lent by the framework for the pass; the pass's own when the framework has none to lend.
    pz::vector<pz::Vec2<int>>* m_lent = nullptr;
    pz::vector<pz::Vec2<int>> m_own;
    // The pass has just this one item. GetItemAt refills it and returns its address, so an item is
    // valid only until the next call.
    TPolyline m_item;
};

// The owner is held weakly because its cache holds the tile; a strong pointer back would keep both
// alive for good.
CRouteGeometryDataProvider::TTile::TTile(dp::TTileId id, const pz::weak_ptr<dp::CDataProvider>& owner)
    : CPolylineTile(id), m_owner(owner)
{
}

CRouteGeometryDataProvider::TTile::~TTile()
{
    const pz::shared_ptr<dp::CDataProvider> owner = m_owner.lock();
    // Gives back the arrays of passes that were never ended. DoneItemsAccess sets m_lent to null,
    // so an array it has returned is not returned again here.
    for (const std::unique_ptr<TPass>& pass : m_passes)
        if (pass->m_lent && owner)
            owner->FreePointsArray(pass->m_lent);
}

pz::shared_ptr<const CRouteGeometryDataProvider::TRuns> CRouteGeometryDataProvider::TTile::GetRuns() const
{
    pz::ThreadSyncLock hold(m_sync);
    return m_runs;
}

// Groups the route's links inside this tile into runs, each a half-open range of link indices. If
// links 2, 3, 4 and 7 lie in the tile, the runs are [2, 5) and [7, 8).
void CRouteGeometryDataProvider::TTile::Build(const CRouteGeometryDataProvider& owner)
{
    // Runs are built once per tile. A new drawing mode or route description takes effect through
    // BuildQtree, which drops the cached tiles.
    if (GetRuns())
        return;
    const pz::shared_ptr<CRouteSys> route = owner.m_route.lock();
    const IRouteDescription* description = DescriptionOf(route);
    // m_runs stays null here, so a later Process call can still build the tile; until then it
    // reports no items.
    if (!description)
        return;
    const uint32 tile = uint32(m_id);
    const uint32 level = qttools::TTileIdOps::GetLevel(tile);
    const int mode = owner.m_drawingMode;
    pz::shared_ptr<TRuns> runs = pz::make_shared<TRuns>();
    if (!runs)
        return;
    uint32 first = 0, last = 0, position = 0;
    const IRDRouteLink* previous = nullptr;
    for (IRDIterRLEx it = FirstLink(*description), end = EndLink(*description); it != end; ++it, ++position) {
        const IRDRouteLink& link = *it;
        if (!LinkInTile(TileOf(link), tile, level)) {
            if (last > first)
                runs->push_back(TRun(first, last));
            // Moves the start past the link outside the tile, so first equals last again and no
            // empty run can be pushed. Clearing previous stops the next link from being compared
            // across the gap.
            first = last = position + 1;
            previous = nullptr;
            continue;
        }
        if (previous && last > first &&
            ((mode == 1 && DifferentTransit(*previous, link)) || (mode == 2 && IsRestricted(*previous) != IsRestricted(link)))) {
            // The link that differs starts the next run. With links 2 to 5 in the tile and 4 and 5
            // restricted, mode 2 gives [2, 4) and [4, 6).
            runs->push_back(TRun(first, last));
            first = position;
        }
        last = position + 1;
        previous = &link;
    }
    if (last > first)
        runs->push_back(TRun(first, last));
    // The route is walked without m_sync, so two threads may build the same tile at once. The
    // first result stored is kept and the other is discarded.
    pz::ThreadSyncLock hold(m_sync);
    if (!m_runs)
        m_runs = runs;
}

// Turns an access handle back into its pass, or null when the slot does not exist or is not in
// use. The pointer remains good after m_sync is released, because m_passes owns the passes through
// pointers and can grow without moving them.
CRouteGeometryDataProvider::TTile::TPass* CRouteGeometryDataProvider::TTile::PassOf(uint32 access) const
{
    const size_t slot = access >> 1;
    pz::ThreadSyncLock hold(m_sync);
    if (slot >= m_passes.size() || !m_passes[slot]->m_inUse)
        return nullptr;
    return m_passes[slot].get();
}

// Claims a pass slot, copies the route, the runs and the navigation position into it, and finds
// the run to be split at the current position. Each successful call needs a DoneItemsAccess with
// the returned handle, which frees the slot and the lent array.
uint32 CRouteGeometryDataProvider::TTile::PrepareItemsAccess(CSphereDataCameraSpecific* view,
                                                             const ILayerCustomization* customization,
                                                             IRenderLayer* layer)
{
    (void)view, (void)layer;
    // A customisation of another class, or none, is read as the part ahead.
    const auto* route = dynamic_cast<const CRouteLayerCustomization*>(customization);
    const bool travelled = route && !route->IsFwd();
    TPass* pass = nullptr;
    size_t slot = 0;
    {
        pz::ThreadSyncLock hold(m_sync);
        // Takes the first slot that is free and adds one only when all are busy, so their number
        // follows the most passes ever open at once on this tile.
        for (slot = 0; slot < m_passes.size() && m_passes[slot]->m_inUse; ++slot) {
        }
        if (slot == m_passes.size())
            m_passes.push_back(std::unique_ptr<TPass>(new TPass()));
        pass = m_passes[slot].get();
        pass->m_inUse = true;
        // Taken under the same lock that Build stores under. A tile built after this moment shows
        // its runs only from the next pass on.
        pass->m_runs = m_runs;
    }
    pass->m_travelled = travelled;
    pass->m_splitRun = kNoRun;
    pass->m_item.m_link = nullptr;

    // Keeps the provider alive until the end of this method. It may already have gone, and then
    // the pass has no route or description and counts no items.
    const pz::shared_ptr<dp::CDataProvider> held = m_owner.lock();
    const auto* owner = static_cast<const CRouteGeometryDataProvider*>(held.get());
    pass->m_route = owner ? owner->m_route.lock() : pz::shared_ptr<CRouteSys>();
    pass->m_description = DescriptionOf(pass->m_route);
    if (owner) {
        TLock lock;
        lock.LockForRead(owner->m_lock);
        pass->m_navigation = owner->m_navigation;
    } else {
        pass->m_navigation = TNavigationPoint();
    }
    pass->m_wtsValid = owner && owner->WorldToScreen(pass->m_wts);

    const TNavigationPoint& navigation = pass->m_navigation;
    const uint32 tile = uint32(m_id);
    // The tile test comes first and spares the search in tiles away from the current link. A
    // record without a stored link is ruled out here, before its iterator is used below.
    if (pass->m_runs && navigation.m_tile != kNoTile && navigation.m_hasLink &&
        LinkInTile(navigation.m_tile, tile, qttools::TTileIdOps::GetLevel(tile))) {
        const TRuns& runs = *pass->m_runs;
        // Runs do not overlap, so the first hit is the only one. With runs [2, 5) and [7, 8) and
        // current link 3 the split run is 0.
        for (uint32 r = 0; r < runs.size(); ++r)
            if (runs[r].first <= navigation.m_linkIndex && navigation.m_linkIndex < runs[r].second) {
                pass->m_splitRun = r;
                break;
            }
        if (pass->m_splitRun != kNoRun) {
            const pz::vector<ICoordinate*>& points = navigation.m_link->GetGeometryRaw();
            const size_t s = navigation.m_segment;
            // The point where the travelled and the remaining line meet, worked out once so that
            // both halves of the run share it. Where no vertex follows the segment's start, the
            // link's last vertex serves, and for a link without vertices the position itself.
            if (s + 1 < points.size())
                pass->m_splitPoint = pz::Geometry2D<int>::SegmentPoint(points[s + 1]->Vec2iN(), points[s]->Vec2iN(),
                                                                        navigation.m_position);
            else
                pass->m_splitPoint = points.empty() ? navigation.m_position : points.back()->Vec2iN();
        }
    }
    if (!pass->m_lent && owner)
        pass->m_lent = owner->AllocPointsArray();
    pass->m_item.m_vertices = pass->m_lent ? pass->m_lent : &pass->m_own;
    // The low bit holds the direction and the rest the slot: slot 2 read for the travelled part
    // gives 5, and PassOf shifts the bit away again.
    return uint32(slot << 1) | (travelled ? 1u : 0u);
}

uint32 CRouteGeometryDataProvider::TTile::GetItemsCount(uint32 access) const
{
    const TPass* pass = PassOf(access);
    if (!pass || !pass->m_runs || !pass->m_description)
        return 0;
    // The split run counts twice, once for each half: three runs with a split among them make four
    // items. The count is the same for the travelled and the ahead layer.
    return uint32(pass->m_runs->size()) + (pass->m_splitRun != kNoRun ? 1u : 0u);
}

// Fills the pass's item for this index, or returns null for an index out of range or a pass that
// is not open. An item that belongs to the other direction is still returned, but without
// vertices, so both layers see the same numbering.
dp::CPolylineDataProvider::CPolylineTile::CPolyline* CRouteGeometryDataProvider::TTile::GetItemAt(uint32 index,
                                                                                                   uint32 access)
{
    TPass* pass = PassOf(access);
    if (!pass || index >= GetItemsCount(access))
        return nullptr;
    pass->m_item.m_vertices->clear();
    pass->m_item.m_link = nullptr;
    const uint32 s = pass->m_splitRun;
    if (s == kNoRun || (index != s && index != s + 1)) {
        // Items after the split are one ahead of their runs. With three runs and s = 1, item 0 is
        // run 0, items 1 and 2 are the halves of run 1, and item 3 is run 2.
        Fill(*pass, s != kNoRun && index > s + 1 ? index - 1 : index, pass->m_travelled);
        return &pass->m_item;
    }

    // The split run: driven part as item s, the rest as item s + 1.
    const TRun run = (*pass->m_runs)[s];
    const TNavigationPoint& navigation = pass->m_navigation;
    const bool driven = index == s;
    // This half belongs to the other layer. It goes back without vertices and with a null link,
    // which makes ItemLine return null and the per-item styling skip it.
    if (driven != pass->m_travelled)
        return &pass->m_item;
    pz::vector<pz::Vec2<int>>& out = *pass->m_item.m_vertices;
    qorImpl::CScreenThinner thinner(out, pass->m_wts, pass->m_wtsValid);
    const size_t segment = navigation.m_segment;
    if (driven) {
        IRDIterRLEx it = FirstLink(*pass->m_description) + run.first;
        pass->m_item.m_link = &*it;
        // Whole links before the current one come first, then the current link's vertices up to
        // the start of the segment, then the split point. For segment 2 that is vertices 0, 1 and
        // 2 and the split point.
        for (uint32 position = run.first; position < navigation.m_linkIndex; ++position, ++it)
            for (const ICoordinate* point : it->GetGeometryRaw())
                thinner.Add(point->Vec2iN());
        const pz::vector<ICoordinate*>& current = navigation.m_link->GetGeometryRaw();
        for (size_t i = 0; i <= segment && i < current.size(); ++i)
            thinner.Add(current[i]->Vec2iN());
        thinner.Add(pass->m_splitPoint);
    } else {
        pass->m_item.m_link = &*navigation.m_link;
        // The mirror of the driven half: it starts at the split point, goes on with the vertex
        // after the segment's start, and then takes the run's remaining links in full.
        thinner.Add(pass->m_splitPoint);
        const pz::vector<ICoordinate*>& current = navigation.m_link->GetGeometryRaw();
        for (size_t i = segment + 1; i < current.size(); ++i)
            thinner.Add(current[i]->Vec2iN());
        IRDIterRLEx it = navigation.m_link;
        ++it;
        for (uint32 position = navigation.m_linkIndex + 1; position < run.second; ++position, ++it)
            for (const ICoordinate* point : it->GetGeometryRaw())
                thinner.Add(point->Vec2iN());
    }
    thinner.Finish();
    return &pass->m_item;
}

// Fills an item from a run that lies wholly on one side of the current link; the split run is
// handled in GetItemAt. The caller has already cleared the vertices.
void CRouteGeometryDataProvider::TTile::Fill(TPass& pass, uint32 run, bool travelled) const
{
    const TRun range = (*pass.m_runs)[run];
    IRDIterRLEx it = FirstLink(*pass.m_description) + range.first;
    // Set before the direction test, so the item carries its link even when its vertices are left
    // to the other layer.
    pass.m_item.m_link = &*it;
    // Without navigation the current index is 0 and no run ends there: all of it is ahead.
    if ((range.second <= pass.m_navigation.m_linkIndex) != travelled)
        return;
    qorImpl::CScreenThinner thinner(*pass.m_item.m_vertices, pass.m_wts, pass.m_wtsValid);
    for (uint32 position = range.first; position < range.second; ++position, ++it)
        for (const ICoordinate* point : it->GetGeometryRaw())
            thinner.Add(point->Vec2iN());
    thinner.Finish();
}

// Ends a pass: returns the lent array, lets go of the route and the runs, and frees the slot. A
// handle whose slot is not in use is ignored.
void CRouteGeometryDataProvider::TTile::DoneItemsAccess(uint32 access)
{
    TPass* pass = PassOf(access);
    if (!pass)
        return;
    if (pass->m_lent)
        if (const pz::shared_ptr<dp::CDataProvider> owner = m_owner.lock())
            owner->FreePointsArray(pass->m_lent);
    pass->m_lent = nullptr;
    pass->m_own.clear();
    pass->m_item.m_vertices = nullptr;
    pass->m_item.m_link = nullptr;
    pass->m_route.reset();
    pass->m_description = nullptr;
    pass->m_navigation = TNavigationPoint();
    // The slot is released last. Once m_inUse is false another thread may claim the pass, so
    // nothing may touch it after this block.
    pz::ThreadSyncLock hold(m_sync);
    pass->m_runs.reset();
    pass->m_inUse = false;
}

// ---------------------------------------------------------------------------------------------
// The provider

CRouteGeometryDataProvider::CRouteGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route)
    : CRouteTileProvider(route)
{
}

CRouteGeometryDataProvider::~CRouteGeometryDataProvider()
{
    // The listener is removed before anything is torn down, and without m_lock, which
    // NavigationEventsListener takes for writing.
    if (CNavigationSys* navigation = Navigation())
        navigation->RemoveNavigationEventsListener(this);
    TLock lock;
    lock.LockForWrite(m_lock);
    m_cache.clear();
}

CNavigationSys* CRouteGeometryDataProvider::Navigation() const
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

bool CRouteGeometryDataProvider::WorldToScreen(float& factor) const
{
    return qorImpl::CurrentViewWorldToScreen(factor);
}

// Chooses the drawing mode and creates the matching customisations, then builds the tile set.
// Returns false and changes nothing when the route has gone.
bool CRouteGeometryDataProvider::Init()
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (!route)
        return false;
    CDataProvider::Init(8, 1);
    // ChooseCustomization recognises a special pair by its not being null, so pairs left from an
    // earlier call with another mode have to go first.
    for (std::unique_ptr<CRouteLayerCustomization>& customization : m_customizations)
        customization.reset();
    const int mode = int(route->GetPreferences().GetTransportMode());
    if (mode == qor::ERouteTransportMode_PublicTransport) {
        m_drawingMode = 1;
        m_customizations[ePublicTransportAhead].reset(new CFwdRouteLayerCustomization<CRouteLayerCustomization_PT>(this));
        m_customizations[ePublicTransportTravelled].reset(
            new CBckRouteLayerCustomization<CRouteLayerCustomization_PT>(this));
    } else if (mode == 0 && route->HasTransportModeRestrictions()) {
        m_drawingMode = 2;
        m_customizations[eRestrictedAhead].reset(
            new CFwdRouteLayerCustomization<CRouteLayerCustomization_CarRestricted>(this));
        m_customizations[eRestrictedTravelled].reset(
            new CBckRouteLayerCustomization<CRouteLayerCustomization_CarRestricted>(this));
    } else {
        m_drawingMode = 0;
    }
    // Created in every mode, as this pair is what ChooseCustomization falls back to.
    m_customizations[eAhead].reset(new CFwdRouteLayerCustomization<CRouteLayerCustomization>(this));
    m_customizations[eTravelled].reset(new CBckRouteLayerCustomization<CRouteLayerCustomization>(this));
    // Comes after the mode is set, because tiles read m_drawingMode when they split their runs. It
    // also drops the tiles cached under an earlier mode.
    BuildQtree();
    return true;
}

// Picks the customisation for a layer: the mode's special pair for highlights, the plain pair
// otherwise. Init must have succeeded before, since the plain pair is dereferenced without a test.
const ILayerCustomization& CRouteGeometryDataProvider::ChooseCustomization(bool highlights, bool travelled) const
{
    int pair = eAhead;
    if (highlights)
        pair = m_drawingMode == 1 ? ePublicTransportAhead : m_drawingMode == 2 ? eRestrictedAhead : eAhead;
    if (!m_customizations[pair])
        pair = eAhead;
    // Relies on each travelled entry directly following its ahead entry in the enumeration;
    // reordering the values would mix up the directions.
    return *m_customizations[pair + (travelled ? 1 : 0)];
}

bool CRouteGeometryDataProvider::IsMainRoute() const
{
    qorImpl::CMapView* view = nullptr;
    const qorImpl::CRoutesCollection* routes = CurrentRoutes(view);
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    return routes && route && routes->IsMainRoute(route.get());
}

// A link lies in a tile when its own tile's ancestor at the tile's level is that tile. A link tile
// at level 9 tested against a tile at level 6 is first taken up to level 6.
bool CRouteGeometryDataProvider::LinkInTile(uint32 linkTile, uint32 tile, uint32 tileLevel)
{
    const uint32 level = qttools::TTileIdOps::GetLevel(linkTile);
    // A link tile above the tile's level cannot lie in it; asking for its ancestor there is an error.
    if (level == qttools::TTileIdOps::InvalidLevel || tileLevel == qttools::TTileIdOps::InvalidLevel || level < tileLevel)
        return false;
    return qttools::TTileIdOps::BuildParentId(linkTile, tileLevel) == tile;
}

// Build splits mode 2 runs by this same test, so a run is restricted throughout or not at all and
// one link can stand for it when it is styled.
bool CRouteGeometryDataProvider::IsRestricted(const IRDRouteLink& link)
{
    const IRDRouteLinkAttributes& attributes = link.GetAttributes();
    return attributes.IsRestrictedAccess(IRDRouteLinkAttributes::ERARestrictedMode) ||
           attributes.IsRestrictedAccess(IRDRouteLinkAttributes::ERARestrictedFoot);
}

// Adds a tile and its ancestors up to level 0 to the set; an id that cannot be taken apart adds
// nothing. lastAtLevel remembers the latest ancestor added at each of the levels 0 to 12.
void CRouteGeometryDataProvider::AddTile(uint32 tile, uint32 (&lastAtLevel)[13], pz::deque<uint32>& set)
{
    uint32 column, row, level;
    if (!qttools::TTileIdOps::UnbuildID(tile, column, row, level))
        return;
    set.push_back(tile);
    // The ancestors, from the parent up to the root: each level halves the row and column.
    while (level-- > 0) {
        // Column 13, row 6 at level 4 leads to (6, 3) at level 3, (3, 1) at level 2, (1, 0) at
        // level 1 and (0, 0) at level 0.
        column >>= 1;
        row >>= 1;
        const uint32 parent = qttools::TTileIdOps::BuildID(column, row, level);
        // Catches only a repeat of the latest ancestor at this level. A route that comes back to
        // an earlier tile adds it again, and BuildQtree removes such duplicates at the end.
        if (lastAtLevel[level] == parent)
            continue;
        lastAtLevel[level] = parent;
        set.push_back(parent);
    }
}

// Rebuilds the sorted set of crossed tiles, ancestors included, and empties the tile cache.
// Without a description the set stays empty, so no tile is reported or created.
void CRouteGeometryDataProvider::BuildQtree()
{
    CRouteTileProvider::BuildQtree();
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const IRouteDescription* description = DescriptionOf(route);
    // The tiles the cache held go after the lock: a tile's end reaches the framework's pool.
    pz::vector<pz::shared_ptr<TTile>> dropped;
    TLock lock;
    lock.LockForWrite(m_lock);
    m_tileSet.clear();
    m_cache.clear();
    // The tiles are taken out of the chunks one by one, because a value left in a chunk would keep
    // its tile alive with runs of the earlier description.
    for (TCache::_chunk_data& chunk : m_cache.m_Chunks)
        if (chunk.m_Value) {
            dropped.push_back(chunk.m_Value);
            chunk.m_Value.reset();
        }
    if (description) {
        // 0 marks "none yet": no tile grid id is 0.
        uint32 lastAtLevel[13] = {};
        uint32 previous = 0;
        for (IRDIterRLEx it = FirstLink(*description), end = EndLink(*description); it != end; ++it) {
            const uint32 tile = TileOf(*it);
            // A tile is added when the route leaves it, so consecutive links in one tile cost a
            // single call. For tiles A, A, B, A is added on reaching B, and B by the call after
            // the loop.
            if (tile != previous && previous != 0)
                AddTile(previous, lastAtLevel, m_tileSet);
            previous = tile;
        }
        if (previous != 0)
            AddTile(previous, lastAtLevel, m_tileSet);
    }
    // IsTileCached and CreateTile use a binary search on this set, so it has to be sorted before
    // the lock is released.
    pz::sort(m_tileSet.begin(), m_tileSet.end());
    m_tileSet.erase(pz::unique(m_tileSet.begin(), m_tileSet.end()), m_tileSet.end());
    // Grows the cache the first time only; later calls find enough chunks and keep them.
    if (m_cache.m_Chunks.size() < kMinCachedTiles)
        m_cache.resize(kMinCachedTiles, true, kCacheChunksPerBucket, false);
    const double bytes = double(m_tileSet.size() * sizeof(uint32)) +
                         double(m_cache.m_Chunks.size() * sizeof(TCache::_chunk_data)) +
                         double(m_cache.m_Index.slot_count() * (sizeof(uint64) + sizeof(void*)));
    // The sizes have been read by now, so the log call runs without holding up tile requests.
    lock.Release();
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "SDK")
        .LogA("<%s><%s> Caches alloc size: %.2f KB", "SDK", __func__, bytes / 1024.0);
}

pz::deque<uint32> CRouteGeometryDataProvider::GetTileSet() const
{
    TLock lock;
    lock.LockForRead(m_lock);
    return m_tileSet;
}

pz::pair<size_t, size_t> CRouteGeometryDataProvider::GetCacheSize() const
{
    TLock lock;
    lock.LockForRead(m_lock);
    return pz::pair<size_t, size_t>(m_cache.m_Chunks.size(), m_cache.m_Index.slot_count());
}

// Exact only for ids whose upper 32 bits are 0. An id with low half 7 and upper half 1 sets
// cacheId to 7 and returns false, while a tile off the route leaves cacheId untouched.
bool CRouteGeometryDataProvider::IsTileCached(dp::TTileId id, dp::TTileId& cacheId)
{
    const uint32 low = uint32(id);
    TLock lock;
    lock.LockForRead(m_lock);
    if (!std::binary_search(m_tileSet.begin(), m_tileSet.end(), low))
        return false;
    cacheId = low;
    return (id >> 32) == 0;
}

dp::TTilePtr CRouteGeometryDataProvider::CreateTile(dp::TTileId id)
{
    if (!m_route.lock())
        return dp::TTilePtr();
    const uint32 low = uint32(id);
    TLock lock;
    // A write lock even for a hit, as the lookup may itself give the id a slot in the cache.
    lock.LockForWrite(m_lock);
    if ((id >> 32) != 0 || !std::binary_search(m_tileSet.begin(), m_tileSet.end(), low))
        return dp::TTilePtr();
    TCache::iterator slot = m_cache.end();
    // A slot without a tile counts as a miss: BuildQtree empties the values, and a newly assigned
    // slot has none yet.
    if (m_cache.cache(uint64(id), slot, true) && slot && slot->m_Value)
        return slot->m_Value;
    pz::shared_ptr<TTile> tile = pz::make_shared<TTile>(id, weak_from_this());
    // Without a slot the tile is still served, only not kept.
    if (slot)
        slot->m_Value = tile;
    return tile;
}

void CRouteGeometryDataProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    // A tile of another class is ignored. Build takes m_sync only, so no m_lock is needed here.
    if (TTile* route = dynamic_cast<TTile*>(tile.get()))
        route->Build(*this);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void CRouteGeometryDataProvider::ResetGPSLinkInfo()
{
    TLock lock;
    lock.LockForWrite(m_lock);
    // Clears the redraw start along with the position. Events then end early until a new position
    // is stored, and the travelled part disappears from passes started afterwards.
    m_navigation = TNavigationRecord();
}

CRouteGeometryDataProvider::TNavigationRecord CRouteGeometryDataProvider::GetNavigationRecord() const
{
    TLock lock;
    lock.LockForRead(m_lock);
    return m_navigation;
}

// Makes a link and segment the current place on the route; the caller holds m_lock for writing and
// sets m_position itself. An index past the last link returns false and leaves the record as it
// was.
bool CRouteGeometryDataProvider::StoreCurrent(const IRouteDescription& description, uint32 index, uint32 segment)
{
    if (index >= description.GetRouteLinksCount())
        return false;
    TNavigationRecord& n = m_navigation;
    n.m_linkIndex = index;
    n.m_link = FirstLink(description) + index;
    n.m_hasLink = true;
    // The last vertex starts no segment: a position there lies on the segment before it.
    const size_t count = n.m_link->GetGeometryRaw().size();
    // On a link of five vertices the segments run from 0 to 3, so segment 4 becomes 3. With fewer
    // than two vertices there is no segment, and testing this first keeps count - 1 and count - 2
    // from wrapping.
    if (count < 2)
        segment = 0;
    else if (segment >= count - 1)
        segment = uint32(count - 2);
    n.m_segment = segment;
    // The first position after a reset or a route update is also where the driven stretch begins.
    // Later positions leave it alone until a redraw moves it on.
    if (!n.m_hasRedrawLink) {
        n.m_redrawLink = n.m_link;
        n.m_hasRedrawLink = true;
        n.m_redrawLinkIndex = index;
        n.m_redrawSegment = segment;
    }
    // Stored with the link so that each pass can compare tiles without going back to the link.
    n.m_tile = TileOf(*n.m_link);
    return true;
}

// Bounds the stretch between the last redraw and the current segment. Needs m_lock held and both
// links set in the record; returns false when no vertex fell into the range.
bool CRouteGeometryDataProvider::DrivenEnvelope(pz::Envelope<int>& envelope) const
{
    const TNavigationRecord& n = m_navigation;
    TBox box;
    // The end is exclusive, so segment 2 takes in vertices 0, 1 and 2 of the current link.
    const size_t toCurrent = size_t(n.m_segment) + 1;
    if (n.m_redrawLinkIndex == n.m_linkIndex) {
        box.Add(*n.m_link, n.m_redrawSegment, toCurrent);
    } else {
        box.Add(*n.m_redrawLink, n.m_redrawSegment, n.m_redrawLink->GetGeometryRaw().size());
        if (n.m_redrawLinkIndex < n.m_linkIndex) {
            IRDIterRLEx it = n.m_redrawLink;
            for (uint32 position = n.m_redrawLinkIndex + 1; position < n.m_linkIndex; ++position) {
                ++it;
                // A link driven in full is bounded by two opposite corners of its envelope, which
                // spares a walk over its vertices.
                const pz::Envelope<int>& links = it->GetEnvelopeIN();
                box.Add(links.TopLeft());
                box.Add(links.BottomRight());
            }
        }
        box.Add(*n.m_link, 0, toCurrent);
    }
    envelope = box.box;
    return box.any;
}

// Records the new place on the route and decides whether the map needs a redraw. A refresh needs a
// known redraw start, enough distance and enough time since the last one; until then the redraw
// start stays put, so the driven stretch keeps growing.
void CRouteGeometryDataProvider::NavigationEventsListener(int event, const std::shared_ptr<qor::sense::IPosition>& position,
                                                          unsigned value)
{
    (void)value;
    if (!position)
        return;
    CNavigationSys* navigation = Navigation();
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const IRouteDescription* description = DescriptionOf(route);
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    pz::Envelope<int> region;
    bool reload = false;
    {
        TLock lock;
        lock.LockForWrite(m_lock);
        TNavigationRecord& n = m_navigation;
        if (event == kEventRouteUpdated) {
            // The old redraw start belongs to the route before the update. Dropping it ends this
            // call at the test below, and the next position event sets a new one.
            n.m_redrawLink = IRDIterRLEx();
            n.m_hasRedrawLink = false;
            n.m_redrawSegment = 0;
        } else if (event == kEventPosition && navigation && description) {
            // The route is its own engine unless it names another.
            const CRoutingEngine* engine = route->GetRoutingEngine() ? route->GetRoutingEngine() : route.get();
            int link = 0, segment = 0;
            // The signs are tested before the casts, since -1 would turn into a huge unsigned
            // index. The link index is translated before it is stored, and m_position changes only
            // if StoreCurrent accepts the link.
            if (navigation->GetCurrentNavigationLinkSegment(link, segment) && link >= 0 && segment >= 0 &&
                StoreCurrent(*description, engine->TranslatePathLinkIndex(unsigned(link)), uint32(segment)))
                n.m_position = navigation->GetGpsPos();
        }
        if (!n.m_hasRedrawLink || !n.m_hasLink || !navigation || !params)
            return;
        const pz::shared_ptr<IRDTimeDistance> remaining = navigation->GetTimeDistanceToFinalDestination();
        const uint32 distance = remaining ? remaining->GetDistanceM(IRDTimeDistance::ETDTAll) : 0;
        // The difference is taken the larger way round, as unsigned values would wrap otherwise.
        // With 5000 m remaining at the last redraw and 4700 m now, moved is 300; a rise in the
        // remaining distance counts just the same.
        const uint32 moved = distance > n.m_distanceAtRedraw ? distance - n.m_distanceAtRedraw : n.m_distanceAtRedraw - distance;
        if (moved < params->GetRouteRedrawThresholdM())
            return;
        pz::Time now;
        now.SetUniversalTime();
        // The division turns microseconds into whole seconds, rounded down: 4.9 s counts as 4 and
        // does not yet meet a threshold of 5.
        if ((now.GetTime() - n.m_redrawTime.GetTime()) / 1000000 < int64(params->GetRouteRedrawThresholdSec()))
            return;
        // Must run before the redraw fields below are moved to the current position, or the driven
        // stretch would shrink to that one spot.
        reload = DrivenEnvelope(region);
        n.m_distanceAtRedraw = distance;
        n.m_redrawTime = now;
        n.m_redrawLink = n.m_link;
        n.m_redrawLinkIndex = n.m_linkIndex;
        n.m_redrawSegment = n.m_segment;
    }
    // Outside the lock: the listeners (the layers) may ask for tiles at once.
    if (reload)
        RefreshEnvelope(region, false);
}

// Places the current position halfway along the route without any navigation running, so that both
// parts of the line show. Returns 0 on success, -18 without a description, -12 when the link is
// refused, and otherwise the error from GetPositionOnRoute.
int CRouteGeometryDataProvider::SetNavigationPresentation()
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    const IRouteDescription* description = DescriptionOf(route);
    if (!description)
        return -18;
    const CRouteSys::TTimeDistance td = route->GetTimeDistance(true);
    // Restricted and unrestricted metres together make the whole length: 3000 and 1001 give 2000
    // after rounding down.
    const uint32 half = (uint32(td.unrestrictedDistance) + uint32(td.restrictedDistance)) >> 1;
    pz::Vec2<int> point;
    pz::pair<uint32, uint32> where(0, 0);
    const int error = route->GetPositionOnRoute(int(half), point, -1, true, &where);
    if (error != 0)
        return error;
    pz::Envelope<int> region;
    bool reload = false;
    {
        TLock lock;
        lock.LockForWrite(m_lock);
        // where carries the link index and the segment that GetPositionOnRoute found for the
        // halfway point.
        if (!StoreCurrent(*description, where.first, where.second))
            return -12;
        m_navigation.m_position = point;
        reload = DrivenEnvelope(region);
    }
    // Called after the lock has ended, as in NavigationEventsListener, because a refresh can lead
    // straight back to tile requests that take m_lock.
    if (reload)
        RefreshEnvelope(region, false);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Customisations

pz::shared_ptr<dp::CDataProvider> CRouteGeometryDataProvider::CRouteLayerCustomization::GetDataProvider() const
{
    return m_owner->weak_from_this().lock();
}

void CRouteGeometryDataProvider::ApplyRenderSettings(const qor::RouteRenderSettings& settings, bool ahead, int dpi,
                                                     float stw, TLineProperties& line)
{
    // Widths change only as a pair: a negative value in either leaves both as the layer has them.
    // Inner 2 mm and outer 1 mm give a total width of 3 mm in world units, while an outer size of
    // 0 sets the total to 0, not to the inner width.
    if (settings.innerSizeMM >= 0 && settings.outerSizeMM >= 0) {
        line.m_width = qorImpl::MillimetresToWorld(settings.innerSizeMM, dpi, stw);
        line.m_totalWidth =
            settings.outerSizeMM == 0 ? 0.0 : line.m_width + qorImpl::MillimetresToWorld(settings.outerSizeMM, dpi, stw);
        line.m_zoomScaledWidths = 0;
    }
    // Only the fill differs between the two directions; the border colour is shared. A colour of 0
    // counts as unset and keeps the layer's own.
    const uint32 fill = (ahead ? settings.innerColor : settings.traveledInnerColor).Value();
    if (fill != 0)
        line.m_color = fill;
    if (settings.outerColor.Value() != 0)
        line.m_borderColor = settings.outerColor.Value();
    // Type 0 keeps the layer's line style. Other types than 1 get the value 2, the same one the
    // public transport and restricted customisations put on their special links.
    if (settings.lineType == 1) {
        line.m_value = 3;
        line.m_textureId = -1;
    } else if (settings.lineType != 0) {
        line.m_value = 2;
    }
}

// Returns the line to be styled only if the item is a route polyline with a link and the
// properties are line properties. A result that is not null therefore guarantees that link is set.
TLineProperties* CRouteGeometryDataProvider::CRouteLayerCustomization::ItemLine(const dp::ITileObject& item,
                                                                              TProperties& properties,
                                                                              const IRDRouteLink*& link)
{
    const auto* polyline = dynamic_cast<const TTile::TPolyline*>(&item);
    link = polyline ? polyline->GetRouteLink() : nullptr;
    return link ? dynamic_cast<TLineProperties*>(&properties) : nullptr;
}

// Applies the route's render settings to the layer as a whole; the per-item overloads of the
// derived customisations deal with single runs. Without a line, a route or settings the properties
// stay as they are.
void CRouteGeometryDataProvider::CRouteLayerCustomization::UpdateProperties(unsigned level, TProperties& properties) const
{
    (void)level;
    TLineProperties* line = dynamic_cast<TLineProperties*>(&properties);
    qorImpl::CMapView* view = nullptr;
    const qorImpl::CRoutesCollection* routes = CurrentRoutes(view);
    const pz::shared_ptr<CRouteSys> route = m_owner->m_route.lock();
    if (!line || !routes || !route)
        return;
    const pz::shared_ptr<const qor::RouteRenderSettings> settings = routes->GetRenderSettings(route.get());
    if (settings)
        ApplyRenderSettings(*settings, IsFwd(), view->GetDPI(), view->GetSTW().value, *line);
}

void CRouteGeometryDataProvider::CRouteLayerCustomization_PT::UpdateProperties(const dp::ITileObject& item,
                                                                               unsigned level,
                                                                               TProperties& properties) const
{
    (void)level;
    const IRDRouteLink* link = nullptr;
    TLineProperties* line = ItemLine(item, properties, link);
    if (!line)
        return;
    // Legs of another type than 2 get only the line style and keep the layer's colours. Build
    // separates them from type 2 legs, so the item's link speaks for the whole run.
    if (link->GetLinkType() != 2) {
        line->m_value = 2;
        return;
    }
    // Custom line colours are for the main route alone; other routes keep the colours of their
    // layer.
    if (!m_owner->IsMainRoute())
        return;
    if (link->GetCustomFillColor() != 0)
        line->m_color = link->GetCustomFillColor();
    if (link->GetCustomOutlineColor() != 0)
        line->m_borderColor = link->GetCustomOutlineColor();
}

void CRouteGeometryDataProvider::CRouteLayerCustomization_CarRestricted::UpdateProperties(const dp::ITileObject& item,
                                                                                          unsigned level,
                                                                                          TProperties& properties) const
{
    (void)level;
    const IRDRouteLink* link = nullptr;
    TLineProperties* line = ItemLine(item, properties, link);
    // ItemLine sets link whenever it returns a line, so the order of the two tests protects the
    // dereference.
    if (line && IsRestricted(*link))
        line->m_value = 2;
}

// Gives names such as "route_bike_primary". If the route has gone, IsMainRoute is false as well
// and the name is "route_car_secondary".
template <class T> pz::StringA CRouteGeometryDataProvider::CFwdRouteLayerCustomization<T>::GetType() const
{
    const pz::shared_ptr<CRouteSys> route = this->m_owner->GetRoute();
    pz::StringA type("route_");
    type += route ? KindOf(*route) : "car";
    type += this->m_owner->IsMainRoute() ? "_primary" : "_secondary";
    return type;
}

// Travelled parts make no difference between main and other routes, so a bike route gives
// "traveled_route_bike" in both cases.
template <class T> pz::StringA CRouteGeometryDataProvider::CBckRouteLayerCustomization<T>::GetType() const
{
    const pz::shared_ptr<CRouteSys> route = this->m_owner->GetRoute();
    pz::StringA type("traveled_route_");
    type += route ? KindOf(*route) : "car";
    return type;
}

// The GetType bodies are defined in this source file, so other translation units can link only
// against the combinations instantiated here. A further customisation base needs its own forward
// and backward pair in this list.
template class CRouteGeometryDataProvider::CFwdRouteLayerCustomization<CRouteGeometryDataProvider::CRouteLayerCustomization>;
template class CRouteGeometryDataProvider::CBckRouteLayerCustomization<CRouteGeometryDataProvider::CRouteLayerCustomization>;
template class CRouteGeometryDataProvider::CFwdRouteLayerCustomization<CRouteGeometryDataProvider::CRouteLayerCustomization_PT>;
template class CRouteGeometryDataProvider::CBckRouteLayerCustomization<CRouteGeometryDataProvider::CRouteLayerCustomization_PT>;
template class CRouteGeometryDataProvider::CFwdRouteLayerCustomization<
    CRouteGeometryDataProvider::CRouteLayerCustomization_CarRestricted>;
template class CRouteGeometryDataProvider::CBckRouteLayerCustomization<
    CRouteGeometryDataProvider::CRouteLayerCustomization_CarRestricted>;
