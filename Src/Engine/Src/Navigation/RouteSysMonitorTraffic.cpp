// Traffic monitoring along the routes: the sessions that follow one download along every ready
// car or truck route, the tiles within the traffic impact range of the routes, and the alignment
// that keeps a better-route search and the next download apart in time.
#include <Engine/Navigation/RouteSysMonitorTraffic.h>

#include "RouteSysTrafficTools.h"

#include <Engine/ApiImpl/CanvasListener.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Traffic/OpenLR_RoutingSession.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>

#include <cstdlib>
#include <limits>

namespace monitor_traffic {

using route_traffic::ActiveNavigation;
using route_traffic::kUsPerSecond;
using route_traffic::UtcNow;
// Bit 31 of a traffic tile key marks a detailed (level-12) tile.
constexpr uint32 kDetailedTile = 0x80000000u;

// Routes of other modes get no session and add no tiles, whatever their state.
bool DrivingMode(const CRouteSys& route)
{
    const int mode = int(route.GetPreferences().GetTransportMode());
    return mode == 0 || mode == 1;
}

// Integer division drops the fraction towards zero: 1,999,999 us gives 1 and -999,999 us gives 0,
// so times less than a second apart count as equal.
int64 WholeSeconds(int64 us) { return us / kUsPerSecond; }

} // namespace monitor_traffic

using namespace monitor_traffic;

// The rectangle is fixed here, so tiles are judged by the position at the time the session was
// made. The owner is held weakly and does not stay alive because of a running download.
CRouteSys::TMonitorTrafficSession::TMonitorTrafficSession(const pz::weak_ptr<CRouteSys>& owner,
                                                          const pz::shared_ptr<TAvoidAreaCell>& avoidArea,
                                                          const pz::Envelope<int>& rectangle)
    : m_rectangle(rectangle), m_owner(owner), m_avoidArea(avoidArea)
{
}

// Reset for each download, so that Finished reacts only to tiles of its own run.
void CRouteSys::TMonitorTrafficSession::Started() { m_updated.store(false, std::memory_order_release); }

// Only updates with f1 or f2 set are looked at. The accepted keys run from 0x80000000 up to, but
// not including, m_nUFMinTileId.
void CRouteSys::TMonitorTrafficSession::TileUpdated(unsigned int tileId, unsigned char*, unsigned int, bool f1, bool f2,
                                                    bool, bool, unsigned int, const pz::Time&)
{
    // Upper-level and roadblock keys have bit 31 set too; they lie above every level-12 key.
    if (!(f1 || f2) || (tileId & kDetailedTile) == 0 || tileId >= COpenLR_RoutingSession::m_nUFMinTileId)
        return;
    // The low 16 bits are the column and the next 15 the row: 0x80120034 splits into column 0x34 =
    // 52 and row 0x12 = 18. Bit 31 must be masked off or the row would be far too large.
    const int64 column = tileId & 0xFFFFu;
    const int64 row = (tileId & 0x7FFFFFFFu) >> 16;
    // The flag lives in a cell of its own: the route is never locked here, so a route dropped
    // meanwhile on the API thread is never destroyed on this thread.
    if (column >= m_rectangle.left && column < m_rectangle.right && row >= m_rectangle.top &&
        row < m_rectangle.bottom && !m_owner.expired() && m_avoidArea)
        m_avoidArea->m_changed.store(true);
    // Set for each accepted tile, inside the rectangle or not: the rectangle only decides about
    // the avoid area, while this flag asks Finished for a traffic check.
    m_updated.store(true, std::memory_order_release);
}

// A failed download, or one that brought no accepted tile, ends here without a check.
void CRouteSys::TMonitorTrafficSession::Finished(int result, pz::deque<TTrafficTileInfo>*)
{
    if (result != 0 || !m_updated.load(std::memory_order_acquire))
        return;
    const pz::weak_ptr<CRouteSys> owner = m_owner;
    // The check runs from a zero-delay timer instead of inside this callback. The closure holds a
    // weak pointer and locks it only when it fires, so a route dropped in between is skipped.
    pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, pz::procedure<void>([owner]() {
        if (const pz::shared_ptr<CRouteSys> route = owner.lock())
            route->CheckTraffic();
    }));
}

// The expiry is worked out now and passed as a point in time, so a timer that fires late does not
// push it back.
void CRouteSys::TMonitorTrafficSession::ValidityUpdated(unsigned int seconds)
{
    const pz::Time expiry(UtcNow().GetTime() + int64(seconds) * kUsPerSecond);
    const pz::weak_ptr<CRouteSys> owner = m_owner;
    pz::EmulTimer::_SingleShotMaker(__FILE__, __LINE__)(0, pz::procedure<void>([owner, expiry]() {
        if (const pz::shared_ptr<CRouteSys> route = owner.lock())
            AlignSearchAndDownload(*route, expiry);
    }));
}

// Nothing is rescheduled directly. The due times are last stamp plus interval, so the method moves
// the stamps back or forth until the sums land where they should.
void CRouteSys::TMonitorTrafficSession::AlignSearchAndDownload(CRouteSys& owner, const pz::Time& expiry)
{
    // The largest int64 marks a search that is switched off. It has to be tested before the
    // interval is added, since that sum would overflow.
    const int64 last = owner.m_lastBetterRouteSearchTime.GetTime();
    // A disarmed search has nothing to keep apart.
    if (last == std::numeric_limits<int64>::max())
        return;
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    // Intervals are in seconds, stamps in microseconds; hence the factors below. With u = 600 the
    // quarter q is 150.
    const int64 u = int64(params.GetUpdateInterval());
    const int64 q = u / 4;
    const int64 interval = int64(params.GetBetterRouteSearchInterval());
    int64 next = last + interval * kUsPerSecond;
    // With u = 600 and q = 150, a search due 100 s before e is early, and so is one 500 s after e,
    // as the next expiry is 100 s away. One 200 s after e stays, with 400 s left. The test u > 0
    // keeps the remainder from dividing by zero.
    const int64 e = expiry.GetTime();
    // A search just before the data expires, or just before a later expiry of the same cycle,
    // comes a quarter interval earlier, so that it runs on data that is still valid.
    const bool early = (next < e && WholeSeconds(e - next) < q) ||
                       (next > e && u > 0 && u - (WholeSeconds(next - e) % u) < q);
    if (early) {
        // The interval is subtracted as well, so that stamp plus interval gives exactly next - q,
        // the same moment next is set to below.
        owner.m_lastBetterRouteSearchTime = pz::Time(next - (q + interval) * kUsPerSecond);
        next -= q * kUsPerSecond;
    }
    const int64 download = m_LastTrafficAlongRoutesStamp.GetTime() + u * kUsPerSecond;
    if (std::llabs(WholeSeconds(download - next)) < q) {
        // A download due at least a second before the search moves to a quarter interval before
        // it, any other to a quarter after it. With u = 600, one due 60 s before lands 150 s
        // before. Subtracting u turns the due time back into a stamp.
        const int64 moved = download - next < -999999 ? next - (q + u) * kUsPerSecond : next + (q - u) * kUsPerSecond;
        m_LastTrafficAlongRoutesStamp = pz::Time(moved);
    }
}

pz::shared_ptr<COpenLR_Downloader::IListener> CRouteSys::GetMonitorTrafficSession()
{
    // A route that is not the active navigation's keeps this zero rectangle. No column or row
    // falls inside it, so its session never flags the avoid area.
    pz::Envelope<int> rectangle(0);
    CNavigationSys* navigation = ActiveNavigation();
    if (navigation && navigation->GetRoutePtr().get() == this && route_traffic::TrafficManager())
        rectangle = GetAvoidTrafficGridRect(navigation->GetGpsPos(), false, false);
    const pz::shared_ptr<TMonitorTrafficSession> session =
        pz::make_shared<TMonitorTrafficSession>(pz::weak_ptr<CRouteSys>(shared_from_this()), m_avoidAreaCell, rectangle);
    return pz::shared_ptr<COpenLR_Downloader::IListener>(session);
}

COpenLR_Downloader::TListenerList CRouteSys::GetMonitorTrafficSessions()
{
    COpenLR_Downloader::TListenerList sessions;
    IterateRouteList([&sessions](const pz::shared_ptr<CRouteSys>& route) {
        if (route->IsReady() && DrivingMode(*route)) {
            if (pz::shared_ptr<COpenLR_Downloader::IListener> session = route->GetMonitorTrafficSession())
                sessions.push_back(session);
        }
        return true;
    });
    return sessions;
}

pz::set<unsigned int> CRouteSys::GetRoutesTileListInTrafficImpactRange()
{
    pz::set<unsigned int> tiles;
    IterateRouteList([&tiles](const pz::shared_ptr<CRouteSys>& route) {
        if (!route->IsReady() || !DrivingMode(*route) || route->GetResultType() != 0 ||
            route->GetPreferences().GetResultDetails() == 1)
            return true;
        // All routes insert into the same set, so a tile that several of them cross is listed
        // once.
        route->GetTilesInTrafficImpactRange(tiles);
        // The listener is locked into hold for the length of the call, so it cannot be destroyed
        // while it runs. It is told only if it overrides the method, and even when the route added
        // no tile.
        const qor::Listener<qor::IRouteListener> listener = route->GetRouteListener();
        std::shared_ptr<qor::IRouteListener> hold;
        qor::IRouteListener* target = listener.getLockedPointer(hold);
        if (target && qorImpl::OverridesMember(*target, &qor::IRouteListener::onTrafficEventsAlongRouteChecked))
            target->onTrafficEventsAlongRouteChecked();
        return true;
    });
    return tiles;
}

// Starts at the navigation's current link, or at the route's start if this route is not the active
// one, and goes forward until a link begins farther away than the update radius.
void CRouteSys::GetTilesInTrafficImpactRange(pz::set<unsigned int>& tiles) const
{
    const IRouteDescription* description = m_baseRoute ? m_baseRoute->GetDescription() : nullptr;
    if (!description || m_pathLinks.empty())
        return;
    CNavigationSys* navigation = ActiveNavigation();
    // This value stands for no link. It exceeds the number of path links and is turned into the
    // last index below, which is the route's start because the path links run from the destination
    // back to the departure.
    unsigned int from = 0xFFFFFFFFu;
    if (navigation && navigation->GetRoutePtr().get() == this)
        from = unsigned(navigation->GetLastValidNavigationLinkId());
    if (from > m_pathLinks.size())
        from = unsigned(m_pathLinks.size() - 1);
    IRDIterRLEx it = description->beginRLEx(0, 1, 0) + TranslatePathLinkIndex(from);
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    if (it == end)
        return;
    // A link without points yields 0, 0 instead of reading a missing element.
    const auto firstPoint = [](const IRDRouteLink& link) {
        const pz::vector<ICoordinate*>& points = link.GetGeometryRaw();
        return points.empty() || !points.front() ? pz::Vec2<int>(0, 0) : points.front()->Vec2iN();
    };
    const pz::Vec2<int> centre = firstPoint(*it);
    const unsigned int radius = CTrafficParamsEx::Instance().GetUpdateRadius();
    for (; it != end; ++it) {
        // The walk ends at the first link outside the radius, so a later stretch that bends back
        // into range is not collected.
        if (CWGS84Utils::GetDistMFromWGS84(firstPoint(*it), centre) > radius)
            break;
        // The upper 32 bits of a link's id are its tile.
        tiles.insert(unsigned(it->GetUUID() >> 32));
    }
}
