/*
 * Draws the stretches of a route that carry a traffic impact as coloured polylines, tile by tile,
 * and answers which tiles and links those are. BuildQtree walks the route's links and publishes
 * three sorted or parallel collections under one write lock: tile ids, tile slots and link keys.
 * CreateTile fills a slot on demand, and Process has the tile reduce the route to runs of link
 * positions. A drawing pass then goes PrepareItemsAccess, GetItemAt for an index, DoneItemsAccess,
 * with the geometry read from the live route description rather than stored. A route update event
 * during navigation rebuilds the collections.
 */
#include <Engine/Navigation/RouteTrafficGeometryDataProvider.h>

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenScale.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteGeometryDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RouteDescription.h>
#include <Sphere/Layers/LayerProperties.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Threads/ReadWriteThreadSafe.h>

#include <algorithm>

namespace {

using TLock = pz::ReadWriteThreadSafe::PRWSync;
using TProvider = CRouteTrafficGeometryDataProvider;

IRDIterRLEx FirstLink(const IRouteDescription& description) { return description.beginRLEx(0, 1, 0); }
IRDIterRLEx EndLink(const IRouteDescription& description)
{
    return description.endRLEx(IRouteDescription::kRLExWholeRoute);
}

// All four edges are inclusive, so a link that just touches the tile's border still counts as
// inside.
bool Inside(const pz::Envelope<int>& link, const pz::Envelope<int>& tile)
{
    return link.left >= tile.left && link.right <= tile.right && link.top >= tile.top && link.bottom <= tile.bottom;
}

// The position of id in the ascending tile set; set.size() when it is not there.
size_t Find(const pz::deque<uint32>& set, uint32 id)
{
    const auto at = std::lower_bound(set.begin(), set.end(), id);
    return at != set.end() && *at == id ? size_t(at - set.begin()) : set.size();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tiles

TProvider::TTile::TTile(dp::TTileId id, const pz::weak_ptr<dp::CDataProvider>& owner) : CPolylineTile(id), m_owner(owner)
{
}

TProvider::TTile::~TTile()
{
    // An array is still held here only if no DoneItemsAccess followed the last PrepareItemsAccess.
    if (m_lent)
        if (const pz::shared_ptr<dp::CDataProvider> owner = m_owner.lock())
            owner->FreePointsArray(m_lent);
}

pz::shared_ptr<const TProvider::TRuns> TProvider::TTile::GetRuns() const
{
    // The lock covers only the pointer. The runs are not changed once published, so the caller may
    // read them without it.
    pz::ThreadSyncLock hold(m_sync);
    return m_runs;
}

// Stores half-open ranges [first, last) of link positions. If links 0 to 4 have impacts 0, 1, 1,
// 0, 1 and all lie in the tile, link 3 closes the run (1, 3) and the end of the loop closes (4,
// 5). A second call returns at once, since the runs are built once per tile.
void TProvider::TTile::Build(const pz::shared_ptr<CRouteSys>& route)
{
    if (GetRuns())
        return;
    const IRouteDescription* description = CRouteGeometryDataProvider::DescriptionOf(route);
    if (!description)
        return;
    pz::Envelope<int> tile;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(uint32(m_id), tile);
    pz::shared_ptr<TRuns> runs = pz::make_shared<TRuns>();
    if (!runs)
        return;
    uint32 first = 0, last = 0, position = 0;
    for (IRDIterRLEx it = FirstLink(*description), end = EndLink(*description); it != end; ++it, ++position) {
        // The whole link must lie in the tile; one that crosses the border ends the run just like
        // a link without traffic.
        if (it->GetTrafficImpact() != 0 && Inside(it->GetEnvelopeIN(), tile)) {
            ++last;
            continue;
        }
        if (last > first)
            runs->push_back(TRun(first, last));
        // An empty range starting at the next link, so that neighbouring links without traffic add
        // no runs.
        first = last = position + 1;
    }
    if (last > first)
        runs->push_back(TRun(first, last));
    // The walk ran without the lock, so another thread may have finished first; its runs are kept
    // and these are dropped.
    pz::ThreadSyncLock hold(m_sync);
    if (!m_runs)
        m_runs = runs;
}

bool TProvider::TTile::IsLayerSelected(pz::Envelope<int> envelope, uint32 value)
{
    std::lock_guard<std::recursive_mutex> pass(m_pass);
    return CPolylineTile::IsLayerSelected(envelope, value);
}

double TProvider::TTile::GetDistanceToNearestObject(pz::Envelope<int> envelope)
{
    std::lock_guard<std::recursive_mutex> pass(m_pass);
    return CPolylineTile::GetDistanceToNearestObject(envelope);
}

uint32 TProvider::TTile::PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                            IRenderLayer* layer)
{
    (void)view, (void)customization, (void)layer;
    // Stays locked until DoneItemsAccess, so each call must be paired with one on the same thread.
    // The mutex is recursive because GetItemAt takes it again within the pass.
    m_pass.lock();
    const pz::shared_ptr<dp::CDataProvider> held = m_owner.lock();
    const auto* owner = static_cast<const TProvider*>(held.get());
    // The strong reference keeps the route alive for the whole pass, whatever its owner does
    // meanwhile.
    m_passRoute = owner ? owner->m_route.lock() : pz::shared_ptr<CRouteSys>();
    m_wtsValid = owner && owner->WorldToScreen(m_wts);
    // Without a lent array, GetItemAt falls back on the tile's own vector.
    if (!m_lent && owner)
        m_lent = owner->AllocPointsArray();
    return 0;
}

uint32 TProvider::TTile::GetItemsCount(uint32 access) const
{
    (void)access;
    const pz::shared_ptr<const TRuns> runs = GetRuns();
    return runs ? uint32(runs->size()) : 0u;
}

// The tile itself serves as the polyline and is refilled for each index, so a result holds only
// until the next call. Null is returned for an index out of range, a tile not yet built or a route
// without a description.
dp::CPolylineDataProvider::CPolylineTile::CPolyline* TProvider::TTile::GetItemAt(uint32 index, uint32 access)
{
    (void)access;
    std::lock_guard<std::recursive_mutex> pass(m_pass);
    const pz::shared_ptr<const TRuns> runs = GetRuns();
    // Outside a pass (the hit tests) the route and the scale are read for this item alone.
    pz::shared_ptr<CRouteSys> route = m_passRoute;
    bool valid = m_wtsValid;
    float wts = m_wts;
    if (!route) {
        const pz::shared_ptr<dp::CDataProvider> held = m_owner.lock();
        const auto* owner = static_cast<const TProvider*>(held.get());
        route = owner ? owner->m_route.lock() : pz::shared_ptr<CRouteSys>();
        valid = owner && owner->WorldToScreen(wts);
    }
    const IRouteDescription* description = CRouteGeometryDataProvider::DescriptionOf(route);
    if (!runs || index >= runs->size() || !description)
        return nullptr;
    const TRun run = (*runs)[index];
    pz::vector<pz::Vec2<int>>& out = m_lent ? *m_lent : m_own;
    out.clear();
    // A description changed under an old tile has fewer links: the run ends with it.
    const uint32 count = uint32(description->GetRouteLinksCount());
    // With 6 links left, a run (4, 9) is cut to links 4 and 5; with 3 left, it yields an empty
    // line.
    const uint32 last = std::min(run.second, count);
    qorImpl::CScreenThinner thinner(out, wts, valid);
    if (run.first < last) {
        IRDIterRLEx it = FirstLink(*description) + run.first;
        for (uint32 position = run.first; position < last; ++position, ++it) {
            // After the loop this holds the class of the run's last link, which is the one
            // UpdateProperties turns into a colour.
            m_trafficClass = TrafficClass(*it);
            for (const ICoordinate* point : it->GetGeometryRaw())
                thinner.Add(point->Vec2iN());
        }
    }
    thinner.Finish();
    return this;
}

void TProvider::TTile::DoneItemsAccess(uint32 access)
{
    (void)access;
    if (m_lent)
        if (const pz::shared_ptr<dp::CDataProvider> owner = m_owner.lock())
            owner->FreePointsArray(m_lent);
    // All pass state is cleared before the unlock, because another thread's pass may begin right
    // after it. The empty route also sends a later GetItemAt back to its own lookup.
    m_lent = nullptr;
    m_own.clear();
    m_passRoute.reset();
    m_wtsValid = false;
    m_pass.unlock();
}

// ---------------------------------------------------------------------------------------------
// The provider

TProvider::CRouteTrafficGeometryDataProvider(const pz::shared_ptr<CRouteSys>& route) : CRouteTileProvider(route) {}

TProvider::~CRouteTrafficGeometryDataProvider()
{
    // Navigation must not keep a pointer to a destroyed listener.
    if (CNavigationSys* navigation = Navigation())
        navigation->RemoveNavigationEventsListener(this);
}

CNavigationSys* TProvider::Navigation() const
{
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

// Keeps the high word of the id, which HasTileKey compares with a tile, and packs the direction
// into the lowest bit. Id 0x0000000500000003 travelled in inverse gives 0x0000000500000007,
// otherwise 0x0000000500000006.
uint64 TProvider::LinkKey(const IRDRouteLink& link)
{
    const uint64 id = link.GetUUID();
    return (id & 0xFFFFFFFF00000000ull) | uint32(uint32(id) << 1) | (link.GetInverse() ? 1u : 0u);
}

uint32 TProvider::TrafficClass(const IRDRouteLink& link)
{
    // The description keeps an impact in a byte: the evaluation's 0xFFFFFFFF (gravity 4)
    // arrives as 0xFF and is widened back with its sign.
    const uint32 impact = link.GetTrafficImpact();
    // Impacts 1, 2 and 3 give classes 2, 1 and 0. 0xFF widens to 0xFFFFFFFF, and the unsigned
    // subtraction wraps round to class 4.
    const uint32 wide = impact <= 0xFFu ? uint32(int32(static_cast<signed char>(uint8(impact)))) : impact;
    return 3u - wide;
}

void TProvider::BuildQtree()
{
    CRouteTileProvider::BuildQtree();
    // The overlay is told outside the lock: it asks IsTrafficRouteLink at once.
    if (!GetTileSet().empty())
        NotifyRouteTrafficLayerVisibilityChanged();

    pz::deque<uint32> tiles;
    pz::vector<uint64> keys;
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    if (const IRouteDescription* description = CRouteGeometryDataProvider::DescriptionOf(route)) {
        // 0 marks "none yet": no tile grid id is 0.
        uint32 lastAtLevel[13] = {};
        uint32 previous = 0;
        for (IRDIterRLEx it = FirstLink(*description), end = EndLink(*description); it != end; ++it) {
            if (it->GetTrafficImpact() == 0)
                continue;
            const uint32 tile = CRouteGeometryDataProvider::TileOf(*it);
            // A tile is added when the walk leaves it, so links in tiles 21, 21, 22 add 21 once at
            // the third link, and 22 after the loop.
            if (tile != previous && previous != 0)
                CRouteGeometryDataProvider::AddTile(previous, lastAtLevel, tiles);
            previous = tile;
            keys.push_back(LinkKey(*it));
        }
        if (previous != 0)
            CRouteGeometryDataProvider::AddTile(previous, lastAtLevel, tiles);
    }
    // The route may come back to a tile, so duplicates are possible. Sorting brings them together
    // for unique and gives Find the order its binary search needs.
    pz::sort(tiles.begin(), tiles.end());
    tiles.erase(pz::unique(tiles.begin(), tiles.end()), tiles.end());
    // IsTrafficLink and HasTileKey search this list by halves and rely on the ascending order.
    pz::sort(keys.begin(), keys.end());
    keys.erase(pz::unique(keys.begin(), keys.end()), keys.end());

    // The old tiles go after the lock: a tile's end gives its points array back to the provider.
    pz::vector<pz::shared_ptr<TTile>> dropped;
    // One empty slot per tile id: m_tiles must stay parallel to m_tileSet, since CreateTile uses
    // the position in one as the index into the other.
    dropped.resize(tiles.size());
    {
        TLock lock;
        lock.LockForWrite(m_lock);
        m_tileSet.swap(tiles);
        m_tiles.swap(dropped);
        m_keys.swap(keys);
    }
    dropped.clear();
    // Sent even when no traffic is left, so that the overlay receives the empty list too.
    NotifyRouteTrafficLayerVisibilityChanged();
}

void TProvider::NotifyRouteTrafficLayerVisibilityChanged() const
{
    qorImpl::CTraffic* traffic = qorImpl::SDK::GetTraffic();
    const pz::shared_ptr<CTrafficManager> overlay = traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
    if (!overlay)
        return;
    const pz::deque<uint32> set = GetTileSet();
    pz::vector<unsigned> tiles;
    for (uint32 tile : set)
        tiles.push_back(tile);
    overlay->RouteTrafficTilesUpdated(tiles);
}

void TProvider::NavigationEventsListener(int event, const std::shared_ptr<qor::sense::IPosition>& position,
                                         unsigned value)
{
    (void)position, (void)value;
    if (event != kEventRouteUpdated)
        return;
    // The rebuild comes first, so tiles created after the flush are taken from the new set.
    BuildQtree();
    FlushData();
}

pz::deque<uint32> TProvider::GetTileSet() const
{
    TLock lock;
    lock.LockForRead(m_lock);
    return m_tileSet;
}

pz::vector<uint64> TProvider::GetTrafficLinkKeys() const
{
    // The keys outlive the route here, so an expired route is answered as having no traffic.
    if (m_route.expired())
        return pz::vector<uint64>();
    TLock lock;
    lock.LockForRead(m_lock);
    return m_keys;
}

bool TProvider::IsTrafficTile(uint32 tile) const
{
    if (m_route.expired())
        return false;
    TLock lock;
    lock.LockForRead(m_lock);
    return HasTileKey(m_keys, tile);
}

// Searches for the smallest key the tile could have. For tile 5 that is 0x0000000500000000; the
// first key not below it belongs to the tile only if its high word is still 5.
bool TProvider::HasTileKey(const pz::vector<uint64>& keys, uint32 tile)
{
    const auto found = std::lower_bound(keys.begin(), keys.end(), uint64(tile) << 32);
    return found != keys.end() && uint32(*found >> 32) == tile;
}

// The key must be built as LinkKey does it, direction bit included; the same link driven the other
// way is a different key.
bool TProvider::IsTrafficLink(uint64 key) const
{
    if (m_route.expired())
        return false;
    TLock lock;
    lock.LockForRead(m_lock);
    return std::binary_search(m_keys.begin(), m_keys.end(), key);
}

// For a tile in the set, cacheId receives the low 32 bits, and the result is true only if id had
// nothing beyond them. For other tiles cacheId is left untouched.
bool TProvider::IsTileCached(dp::TTileId id, dp::TTileId& cacheId)
{
    const uint32 low = uint32(id);
    TLock lock;
    lock.LockForRead(m_lock);
    if (Find(m_tileSet, low) == m_tileSet.size())
        return false;
    cacheId = low;
    return id == low;
}

dp::TTilePtr TProvider::CreateTile(dp::TTileId id)
{
    if (m_route.expired())
        return dp::TTilePtr();
    const uint32 low = uint32(id);
    TLock lock;
    // A write lock, because the slot may be filled here. Later requests for the id share the same
    // tile until the next BuildQtree.
    lock.LockForWrite(m_lock);
    const size_t at = Find(m_tileSet, low);
    if (at == m_tileSet.size())
        return dp::TTilePtr();
    pz::shared_ptr<TTile>& tile = m_tiles[at];
    if (!tile)
        tile = pz::make_shared<TTile>(dp::TTileId(low), weak_from_this());
    return tile;
}

void TProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    if (TTile* traffic = dynamic_cast<TTile*>(tile.get()))
        traffic->Build(m_route.lock());
}

void TProvider::UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const
{
    (void)level;
    const TTile* tile = dynamic_cast<const TTile*>(&item);
    TLineProperties* line = dynamic_cast<TLineProperties*>(&properties);
    // The class is that of the item last fetched with GetItemAt, so the properties must be asked
    // for after the item and before the next one.
    if (tile && line)
        line->m_color = CTrafficParamsEx::Instance().GetColor(tile->GetTrafficClass(), 0);
}
