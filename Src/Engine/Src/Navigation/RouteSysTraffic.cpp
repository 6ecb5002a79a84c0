// The live route's side of its routing traffic: its session, the download and search rectangles
// around a position and the rectangles kept for the traffic layer.
#include <Engine/Navigation/RouteSysTraffic.h>

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeDef.h>

#include <cmath>

namespace {

// Roadblock tiles are downloaded and read as level-6 tiles: their grids cover whole ones.
void WidenTo64(pz::Envelope<int>& grid)
{
    // The bounds are level-12 tile numbers, and a level-6 tile spans 64 of them each way (2 to the
    // power 12 - 6). Left and top drop to the multiple of 64 at or below them, so 70 becomes 64.
    grid.left &= ~63;
    grid.top &= ~63;
    // Right and bottom are exclusive, so the last tile inside is rounded, not the bound itself:
    // 129 becomes 192, while 128 stays 128 and does not pull in another level-6 tile.
    grid.right = ((grid.right - 1) & ~63) + 64;
    grid.bottom = ((grid.bottom - 1) & ~63) + 64;
}

int Round(double v) { return int(std::lround(v)); }

} // namespace

// Shared by all routes: each remembered grid overwrites the one before it, whichever route asked.
pz::Envelope<int> CRouteSys::TRoutingTrafficSession::m_rcLastRequestTrafficRectHD(0);
pz::Envelope<int> CRouteSys::TRoutingTrafficSession::m_rcLastRequestTrafficRectRB(0);
pz::Envelope<int> CRouteSys::TRoutingTrafficSession::m_rcLastAvoidTrafficRectHD(0);
pz::Envelope<int> CRouteSys::TRoutingTrafficSession::m_rcLastAvoidTrafficRectRB(0);
// One owner serves both the HD and the RB rectangle of its kind, so it names the session that
// remembered last, for either of them. The pointers are plain and do not keep a session alive.
const CRouteSys::TRoutingTrafficSession* CRouteSys::TRoutingTrafficSession::m_pOwnLastAvoidRect = nullptr;
const CRouteSys::TRoutingTrafficSession* CRouteSys::TRoutingTrafficSession::m_pOwnLastReqRect = nullptr;

namespace {

// A session with its maps; empty when either cannot be made.
pz::shared_ptr<CRouteSys::TRoutingTrafficSession> MakeSession(const pz::shared_ptr<CRouteSys>& owner)
{
    pz::shared_ptr<CRouteSys::TRoutingTrafficSession> session =
        pz::make_shared<CRouteSys::TRoutingTrafficSession>(owner);
    if (session && !session->GetMaps())
        session.reset();
    return session;
}

} // namespace

// The session is made on first use. When it cannot be made the result is null and the member stays
// empty, so the next call tries again. The route must already be held by a shared pointer, as
// shared_from_this needs one.
ITrafficHelper* CRouteSys::GetRoutingTraffic()
{
    if (!m_routingTrafficSession)
        m_routingTrafficSession = MakeSession(shared_from_this());
    return m_routingTrafficSession.get();
}

// Hands out the same session as GetRoutingTraffic, seen through its other interface; whichever of
// the two is called first creates it.
IUserRoadblocks* CRouteSys::GetRoutingUserRoadblocks()
{
    if (!m_routingTrafficSession)
        m_routingTrafficSession = MakeSession(shared_from_this());
    return m_routingTrafficSession.get();
}

// Only marks an existing session; a route without one does not get one here.
void CRouteSys::InitUserRoadblocks()
{
    if (m_routingTrafficSession)
        m_routingTrafficSession->SetUserRoadblocksPending();
}

// The grid around the position itself, with the same radius in both directions, unlike the request
// grid, which is moved towards the destination.
pz::Envelope<int> CRouteSys::GetAvoidTrafficGridRect(const pz::Vec2<int>& position, bool roadblocks,
                                                     bool remember) const
{
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    const unsigned int radius = roadblocks ? params.GetRoadblockUpdateRadius() : params.GetUpdateRadius();
    const pz::pair<pz::Envelope<int>*, const TRoutingTrafficSession**> kept(
        roadblocks ? &TRoutingTrafficSession::m_rcLastAvoidTrafficRectRB : &TRoutingTrafficSession::m_rcLastAvoidTrafficRectHD,
        &TRoutingTrafficSession::m_pOwnLastAvoidRect);
    return TrafficGrid(CWGS84Utils::GetWGSRectangle(position, radius, radius), roadblocks, remember ? &kept : nullptr);
}

pz::Envelope<int> CRouteSys::GetRequestTrafficGridRect(const pz::Vec2<int>& position, bool roadblocks,
                                                       bool remember) const
{
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    // Towards the next destination: the first waypoint while the departure is the vehicle.
    const CWaypointsList* waypoints = Waypoints();
    // While a set departure is in navigation mode, entry 0 of the list is already the target.
    // Otherwise entry 0 is the start and entry 1 the target, or entry 0 when it is the only one.
    const TWayPoint* departure = waypoints->GetGPSWaypoint();
    int target = waypoints->GetCount() > 1 ? 1 : 0;
    if (departure && departure->IsSet()) {
        const pz::shared_ptr<IRouteWaypoint> wpt = departure->GetRouteWpt();
        if (wpt && wpt->GetNavigationMode())
            target = 0;
    }
    const TWayPoint* targetWaypoint = waypoints->GetWaypoint(target);
    // Without a target the position stands in for it, which gives a zero direction below and
    // leaves the rectangle centred.
    const pz::Vec2<int> targetPosition = targetWaypoint ? targetWaypoint->GetCoordinate() : position;

    CWGS84Utils plane;
    // Both points go through one plane set up at the latitude of the position, and the same plane
    // later takes the shifted centre back.
    plane.Init(position.y, 0.0);
    const pz::Vec2<int> p0 = plane.TransformWGS84ToPixel(position);
    const pz::Vec2<int> p1 = plane.TransformWGS84ToPixel(targetPosition);

    unsigned int radius;
    if (roadblocks) {
        radius = params.GetRoadblockUpdateRadius();
    } else {
        radius = params.GetUpdateRadius();
        // A known route length bounds the radius: the navigated route's for a better-route search.
        const CRouteSys* known = nullptr;
        // When there is a previous route, only that one counts: if it is not ready, the radius
        // stays as configured and this route's own length is not used instead.
        if (m_previousRoute)
            known = m_previousRoute->IsReady() ? m_previousRoute.get() : nullptr;
        else if (IsReady())
            known = this;
        if (known) {
            const TTimeDistance td = known->GetTimeDistance(true);
            const double length = double(td.unrestrictedDistance) + double(td.restrictedDistance);
            // The limit can only shrink the radius: with a factor of 0.5 and a length of 20000 it
            // is 10000, which cuts a radius of 30000 to 10000.
            const unsigned int limit = unsigned(std::llround(params.GetRouteLenToUpdateRadiusFactor() * length));
            if (radius < params.GetMinUpdateRadius())
                radius = params.GetMinUpdateRadius();
            else if (limit < radius)
                radius = limit;
        }
    }

    const int shift = Round(params.GetRadiusTranslateFactor() * double(radius));
    double dx = double(p1.x) - double(p0.x);
    double dy = double(p1.y) - double(p0.y);
    const double norm = std::sqrt(dx * dx + dy * dy);
    // A target at the position itself has no direction; the test avoids a division by zero and the
    // centre then stays put.
    if (norm > 0) {
        dx /= norm;
        dy /= norm;
    } else {
        dx = dy = 0;
    }
    // Two plane units per metre.
    const pz::Vec2<int> centrePixel(p0.x + Round(2.0 * shift * dx), p0.y + Round(2.0 * shift * dy));
    const pz::Vec2<int> centre = plane.TransformPixelToWGS84(centrePixel);
    // What the centre moves forward is taken off the half size, so the edge ahead stays one radius
    // away and the one behind draws in. With radius 1000, shift 500 and a target due east, the
    // centre lies 500 m east, the half width is 500 and the half height 1000: the rectangle runs
    // from the position to 1000 m east. The subtraction is unsigned, so the shift must not exceed
    // the radius.
    const unsigned int halfWidth = radius - unsigned(Round(std::fabs(dx) * shift));
    const unsigned int halfHeight = radius - unsigned(Round(std::fabs(dy) * shift));
    const pz::pair<pz::Envelope<int>*, const TRoutingTrafficSession**> kept(
        roadblocks ? &TRoutingTrafficSession::m_rcLastRequestTrafficRectRB
                   : &TRoutingTrafficSession::m_rcLastRequestTrafficRectHD,
        &TRoutingTrafficSession::m_pOwnLastReqRect);
    return TrafficGrid(CWGS84Utils::GetWGSRectangle(centre, halfWidth, halfHeight), roadblocks,
                       remember ? &kept : nullptr);
}

// Turns a rectangle into level-12 tile bounds, widened for roadblocks. A null kept leaves the
// shared rectangles and their owner untouched.
pz::Envelope<int> CRouteSys::TrafficGrid(const pz::Envelope<int>& rectangle, bool roadblocks,
                                         const pz::pair<pz::Envelope<int>*, const TRoutingTrafficSession**>* kept) const
{
    pz::Envelope<int> grid;
    qttools::CQTOps::m_QTDefs.GetGridEnvelope(rectangle, 12, grid);
    if (roadblocks)
        WidenTo64(grid);
    if (kept) {
        // Converted back from the finished grid, so the remembered rectangle covers the whole
        // tiles, including the widening, and not just the area asked for.
        qttools::CQTOps::m_QTDefs.GetWgsEnvelope(grid, 12, *kept->first);
        *kept->second = m_routingTrafficSession.get();
    }
    return grid;
}

pz::Envelope<int> CRouteSys::GetLastTrafficRectHD(bool avoid)
{
    return avoid ? TRoutingTrafficSession::m_rcLastAvoidTrafficRectHD
                 : TRoutingTrafficSession::m_rcLastRequestTrafficRectHD;
}

pz::Envelope<int> CRouteSys::GetLastTrafficRectRB(bool avoid)
{
    return avoid ? TRoutingTrafficSession::m_rcLastAvoidTrafficRectRB
                 : TRoutingTrafficSession::m_rcLastRequestTrafficRectRB;
}

COpenLR_Downloader::TListenerList CRouteSys::GetTrafficForRoutingSession(pz::Envelope<int>& detailed,
                                                                         pz::Envelope<int>& detailedUpper,
                                                                         pz::Envelope<int>& roadblocks6,
                                                                         pz::Envelope<int>& roadblocks12)
{
    COpenLR_Downloader::TListenerList listeners;
    pz::Vec2<int> position;
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    // Only the route being navigated is placed by the vehicle; others use their first waypoint.
    if (navigation && navigation->IsNavigationWithRoute() && navigation->GetRoutePtr().get() == this) {
        position = navigation->GetGpsPos();
    } else if (const TWayPoint* first = Waypoints()->GetWaypoint(0)) {
        position = first->GetCoordinate();
    }
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    // The right and bottom borders of the map are outside. On a position off the map the list
    // comes back empty and the four rectangles are not written, so the caller must not rely on
    // them then.
    if (position.x < map.left || position.x >= map.right || position.y < map.top || position.y >= map.bottom) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA_("<%s><%s> Invalid ref (%.6f %.6f)", "SDK", PZ_FUNC_NAME, position.y / 3200000.0,
                   position.x / 3200000.0);
        return listeners;
    }
    // Called for its side effect: the session has to exist before the request grids below are
    // remembered, as they record it as their owner.
    GetRoutingTraffic();
    const pz::shared_ptr<TRoutingTrafficSession> own = m_routingTrafficSession;
    if (own)
        own->InitSearchArea(position, true);
    detailed = GetRequestTrafficGridRect(position, false, true);
    detailedUpper = TRoutingTrafficSession::UpperLevelGrid(detailed);
    roadblocks12 = GetRequestTrafficGridRect(position, true, true);
    // Derived from the level-12 grid, which must therefore be computed first.
    roadblocks6 = TRoutingTrafficSession::Level6Grid(roadblocks12);
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
        .LogA_("<%s><%s> Around (%.6f %.6f %d m)", "SDK", PZ_FUNC_NAME, position.x / 3200000.0,
               position.y / 3200000.0, int(CTrafficParamsEx::Instance().GetUpdateRadius()));

    // The avoid-area flag of each session's owner's parent is read here, on the preparing thread,
    // so that Started on a download thread never has to lock a route.
    auto add = [&listeners](const pz::shared_ptr<TRoutingTrafficSession>& session) {
        // The session's hold on its owner is weak: if the route is gone, the flag is simply set to
        // false.
        const pz::shared_ptr<CRouteSys> owner = session->m_owner.lock();
        session->SetParentAvoidAreaChanged(owner && owner->m_previousRoute &&
                                           owner->m_previousRoute->GetAvoidAreaChanged());
        listeners.push_back(pz::shared_ptr<COpenLR_Downloader::IListener>(session));
    };
    if (own)
        add(own);
    for (const pz::shared_ptr<CRoutingEngine>& engine : m_AltRoutes) {
        CRouteSys* alternative = dynamic_cast<CRouteSys*>(engine.get());
        if (!alternative)
            continue;
        // Named after this route: the download being prepared is this route's.
        if (!alternative->m_routingTrafficSession)
            alternative->m_routingTrafficSession = MakeSession(shared_from_this());
        // A session made earlier keeps the owner it was given, so its flag comes from that route's
        // parent. An alternative whose session could not be made is left out of the list.
        if (alternative->m_routingTrafficSession)
            add(alternative->m_routingTrafficSession);
    }
    return listeners;
}
