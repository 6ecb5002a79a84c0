/*
 * Supplies a route's waypoints to the map as symbols with an icon and a name. BuildQtree reads the
 * waypoint list, fetches the icons through a cache and records which tiles contain a waypoint, all
 * under the write lock. CreateTile later makes the tile object, and Process fills it with the
 * waypoints that fall inside its envelope. The choice of icon and the text style are not stored:
 * they are looked up in the current map view's render settings whenever they are asked for.
 */
#include <Engine/Navigation/RouteWaypointsDataProvider.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>
#include <Sphere/Labels/LabelRecords.h>

#include <Platform/Threads/ReadWriteThreadSafe.h>

namespace {

using TLock = pz::ReadWriteThreadSafe::PRWSync;
using TProvider = CRouteWaypointsDataProvider;

// Millimetres per inch as the text sizes have always been computed: in single precision.
const double kMillimetresPerInch = double(25.4f);
// The text size of a grouped route whose style gives none.
constexpr double kGroupedTextSizeMM = 2.5;

// The provider asks this once, in its constructor, so a later change in the number of waypoints
// does not alter m_grouped. A missing route or missing parameters count as not grouped.
bool Grouped(const pz::shared_ptr<CRouteSys>& route)
{
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    return route && params && uint32(route->Waypoints()->GetCount()) >= params->GetGroupWaypointsMinCount();
}

// The route's render settings in the current view's collection, and that view; empty without.
pz::shared_ptr<const qor::RouteRenderSettings> CurrentSettings(const pz::weak_ptr<CRouteSys>& held,
                                                               qorImpl::CMapView*& view)
{
    // Set even when the result is empty, and it may be null then; a caller may use the view only
    // after checking the settings.
    view = qorImpl::SDK::GetCurrentMapView();
    const pz::shared_ptr<CRouteSys> route = held.lock();
    if (!view || !route || !view->RoutesCollection())
        return pz::shared_ptr<const qor::RouteRenderSettings>();
    return view->RoutesCollection()->GetRenderSettings(route.get());
}

// Deleter for the shared icon pointers: it gives back the reference through Release instead of
// deleting the object.
struct TReleaseIcon {
    void operator()(qor::IIcon* icon) const
    {
        if (icon)
            icon->Release();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Waypoints and tiles

TProvider::CWaypoint::CWaypoint(const TWayPoint& waypoint, const TIcon& own, const TIcon& type,
                                const pz::weak_ptr<CRouteSys>& route)
    : m_waypoint(waypoint), m_ownIcon(own), m_typeIcon(type), m_route(route), m_pos(waypoint.GetCoordinate()),
      m_name(waypoint.m_name)
{
}

// An unnamed waypoint yields an empty string, so the result is never null.
const char16_t* TProvider::CWaypoint::GetText() const { return m_name.GetPtr() ? m_name.GetPtr() : u""; }

// Reads the settings on each call, so a changed style takes effect without rebuilding the
// waypoints. Without a view, route or settings the type icon is used. The own icon can be empty,
// and GetIcon then returns null.
TProvider::TIcon TProvider::CWaypoint::ChosenIcon() const
{
    qorImpl::CMapView* view = nullptr;
    const pz::shared_ptr<const qor::RouteRenderSettings> settings = CurrentSettings(m_route, view);
    return settings && settings->Has(qor::RouteRenderSettings::UseWaypointOwnIcons) ? m_ownIcon : m_typeIcon;
}

const icon::CProtofileIcon* TProvider::CWaypoint::GetIcon() const
{
    // The symbol holds both icons for its life, so the pointer stays valid.
    const TIcon chosen = ChosenIcon();
    return chosen ? icon::IIconBase::GetProtofileIcon(chosen.get()) : nullptr;
}

uint32 TProvider::TTile::GetItemsCount(uint32 access) const
{
    (void)access;
    pz::ThreadSyncLock hold(m_sync);
    return uint32(m_items.size());
}

pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> TProvider::TTile::GetItemAt(uint32 index, uint32 access)
{
    (void)access;
    pz::ThreadSyncLock hold(m_sync);
    return index < m_items.size() ? m_items[index] : pz::shared_ptr<CSymbol>();
}

pz::vector<pz::shared_ptr<TProvider::CWaypoint>> TProvider::TTile::GetItems() const
{
    pz::ThreadSyncLock hold(m_sync);
    return m_items;
}

// Selects the waypoints before taking the lock, then stores them only if the tile has none yet.
// False means that it was already filled and nothing changed.
bool TProvider::TTile::Fill(const pz::vector<pz::shared_ptr<CWaypoint>>& waypoints)
{
    const pz::Envelope<int> e = GetTileEnvelope();
    pz::vector<pz::shared_ptr<CWaypoint>> inside;
    for (const pz::shared_ptr<CWaypoint>& waypoint : waypoints) {
        const pz::Vec2<int> p = waypoint->GetPos();
        // Left and top are inclusive, right and bottom exclusive. In a tile from 0 to 100 a
        // waypoint at x = 99 is taken and one at x = 100 is not, so a tile starting at 100 can
        // have it without showing it twice.
        if (e.left <= p.x && p.x < e.right && e.top <= p.y && p.y < e.bottom)
            inside.push_back(waypoint);
    }
    pz::ThreadSyncLock hold(m_sync);
    if (!m_items.empty())
        return false;
    m_items.swap(inside);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The provider

TProvider::CRouteWaypointsDataProvider(const pz::shared_ptr<CRouteSys>& route) : m_route(route), m_grouped(Grouped(route))
{
}

TProvider::~CRouteWaypointsDataProvider()
{
    // Waypoints before icons: each holds a share of its icons.
    m_tiles.clear();
    m_waypoints.reset();
    m_icons.clear();
}

uint32 TProvider::TypeIconId(int type)
{
    switch (type) {
    case 0:
        return kStartIcon;
    case 1:
    case 2:
        return kIntermediateIcon;
    case 3:
        return kFinishIcon;
    default:
        return kPinIcon;
    }
}

// Looks the icon up once and shares it among the waypoints with the same id. A failed lookup
// leaves the entry empty and is tried again next time. There is no lock in here: BuildQtree calls
// it with the write lock held, which protects m_icons.
TProvider::TIcon TProvider::IconOf(uint32 id)
{
    TIcon& icon = m_icons[id];
    if (!icon)
        if (const icon::Service* database = qorImpl::SDK::GetIconDatabase()) {
            qor::IIcon* made = nullptr;
            if (database->GetIconById(made, id) == 0 && made)
                icon = TIcon(made, TReleaseIcon());
            else if (made)
                made->Release();
        }
    return icon;
}

void TProvider::BuildQtree()
{
    const pz::shared_ptr<CRouteSys> route = m_route.lock();
    // The old tiles and waypoints go after the lock: layers may still hold them.
    pz::map<uint32, pz::shared_ptr<TTile>> oldTiles;
    pz::shared_ptr<const TWaypoints> oldWaypoints;
    pz::shared_ptr<TWaypoints> waypoints = pz::make_shared<TWaypoints>();
    TLock lock;
    lock.LockForWrite(m_lock);
    oldTiles = m_tiles;
    m_tiles.clear();
    oldWaypoints = m_waypoints;
    // Published while still empty, which is fine only because the write lock is held until the
    // list is complete.
    m_waypoints = waypoints;
    const CWaypointsList* list = route ? route->Waypoints() : nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const TWayPoint& record = *list->GetWaypoint(i);
        const pz::Vec2<int> position = record.GetCoordinate();
        const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(position, 0);
        // The empty entry just marks the tile as having waypoints, which is enough for
        // IsTileCached and GetTileIds; CreateTile adds the object. The key has to match the root
        // id that IsTileCached computes.
        if (m_tiles.find(tile) == m_tiles.end())
            m_tiles.insert(pz::make_pair(tile, pz::shared_ptr<TTile>()));
        const pz::shared_ptr<IRouteWaypoint> module = record.GetRouteWpt();
        const TIcon own = module ? IconOf(module->GetIcon()) : TIcon();
        // A record without a routing waypoint has no icon of its own and passes 4, which
        // TypeIconId maps to the pin.
        const TIcon type = IconOf(TypeIconId(module ? int(module->GetType()) : 4));
        if (waypoints)
            waypoints->push_back(pz::make_shared<CWaypoint>(record, own, type, m_route));
    }
    lock.Release();
}

pz::vector<pz::shared_ptr<TProvider::CWaypoint>> TProvider::GetWaypoints() const
{
    TLock lock;
    lock.LockForRead(m_lock);
    // Copies the list of pointers, so the caller can walk it without the lock while the waypoints
    // themselves stay shared.
    return m_waypoints ? *m_waypoints : TWaypoints();
}

pz::vector<uint32> TProvider::GetTileIds() const
{
    TLock lock;
    lock.LockForRead(m_lock);
    pz::vector<uint32> ids;
    for (const auto& entry : m_tiles)
        ids.push_back(entry.first);
    return ids;
}

// Waypoints are kept only in root tiles, so any id is first taken to its root. For a deeper tile
// cacheId names that root and the result is false; true is returned only for the root itself.
// Where the root has no waypoints, cacheId becomes 0.
bool TProvider::IsTileCached(dp::TTileId id, dp::TTileId& cacheId)
{
    const uint32 root = qttools::TTileIdOps::BuildParentId(uint32(id), 0);
    TLock lock;
    lock.LockForRead(m_lock);
    if (m_tiles.find(root) == m_tiles.end()) {
        cacheId = 0;
        return false;
    }
    cacheId = root;
    return id == root;
}

dp::TTilePtr TProvider::CreateTile(dp::TTileId id)
{
    const uint32 key = uint32(id);
    TLock lock;
    // Write access is needed even for an existing tile, as the lookup may insert an entry and the
    // empty pointer may be filled.
    lock.LockForWrite(m_lock);
    pz::shared_ptr<TTile>& tile = m_tiles[key];
    if (!tile)
        tile = pz::make_shared<TTile>(dp::TTileId(key));
    return tile;
}

void TProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    TTile* waypoints = dynamic_cast<TTile*>(tile.get());
    // A tile that already has items is left as it is, so repeated calls do no harm.
    if (!waypoints || waypoints->GetItemsCount(0) != 0 || m_route.expired())
        return;
    pz::shared_ptr<const TWaypoints> all;
    {
        TLock lock;
        lock.LockForRead(m_lock);
        // Holding a share of the list keeps it alive if BuildQtree replaces it, so Fill can run
        // without the provider's lock.
        all = m_waypoints;
    }
    if (all)
        waypoints->Fill(*all);
}

void TProvider::UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const
{
    (void)item, (void)level;
    TSymbolProperties* symbol = dynamic_cast<TSymbolProperties*>(&properties);
    qorImpl::CMapView* view = nullptr;
    const pz::shared_ptr<const qor::RouteRenderSettings> settings = CurrentSettings(m_route, view);
    if (!symbol || !settings)
        return;
    const double dpi = double(view->GetDPI());
    // A positive size in the style turns it into pixels: 2.5 mm at 160 dpi is 160 * 2.5 / 25.4,
    // about 15.7. A colour value of 0 means not given and leaves the symbol's colour as it was.
    if (settings->waypointTextSizeMM > 0) {
        symbol->m_textPosition = 1;
        symbol->m_textSize = dpi * settings->waypointTextSizeMM / kMillimetresPerInch;
        if (const uint32 outer = settings->waypointTextOuterColor.Value()) {
            symbol->m_textOutlineColor = outer;
            symbol->m_textOutlineWidth = 1.0;
        }
        if (const uint32 inner = settings->waypointTextInnerColor.Value())
            symbol->m_textColor = inner;
        return;
    }
    // Without a size in the style the name is hidden. A grouped route still gets a default size,
    // but only where none is set.
    symbol->m_showText = false;
    if (m_grouped && symbol->m_textSize == 0)
        symbol->m_textSize = dpi * kGroupedTextSizeMM / kMillimetresPerInch;
}
