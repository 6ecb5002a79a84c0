// The better-route comparison of the routing-and-navigation service: whether a better route is
// worth proposing and stays so while the vehicle moves, the queries about the candidate, and the
// area in which two routes differ.
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/IO/Log.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/RoutingEngine.h>
#include <Traffic/OpenLR_RoutingSession.h>

namespace qorImpl {

// Named, not anonymous: the unity batches put other files' helpers beside these.
namespace nav_better_route {

// The vehicle's link while it is not on the route.
constexpr int kNoLink = 0x7FFFFFFF;
// A full re-check is due once this much (us) has passed since the last one.
constexpr int64 kFullRecheckAfterUs = 60999999;
// The search re-armed after a released candidate: at once, as after an avoid-area change.
constexpr unsigned int kSearchNow = 0;
constexpr int kCannotCompare = -15;
// A link that lies on no tile.
constexpr uint32 kNoTile = 0xFFFFFFFFu;

pz::Time UtcNow()
{
    pz::Time now;
    now.SetUniversalTime();
    return now;
}

bool HasTrafficOverlay()
{
    CTraffic* traffic = SDK::GetTraffic();
    return traffic && traffic->GetTrafficOverlay();
}

void LogError(const char* format, const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK").LogA_(format, "SDK", function);
}

// The link's identity when routes are compared: tile in the high word (0 without one), the link
// word in the low word.
uint64 LinkIdentity(const TLinkPathData& link)
{
    const uint32 tile = uint32(link.m_linkIdHigh);
    return uint64(tile == kNoTile ? 0u : tile) << 32 | uint32(link.m_linkIdLow);
}

} // namespace nav_better_route

bool CNavigationService::IsBetterRouteCandidate(const CRouteSys* route) const
{
    return route && route == m_betterRouteCandidate.get();
}

bool CNavigationService::GetBetterRouteCRC(uint64 linkId, bool inverse, uint32& count, uint32& distance,
                                           uint32& crc) const
{
    const auto routeCRC = LiveRouteOps().m_routeCRC;
    if (!m_betterRouteCandidate || !routeCRC)
        return false;
    return routeCRC(*m_betterRouteCandidate, (unsigned long)linkId, inverse, count, distance, crc);
}

qor::TimeDistance CNavigationService::GetBetterRouteTimeDistanceToFork(
    qor::Listener<qor::INavigationListener> listener) const
{
    (void)listener;
    const auto toFork = LiveRouteOps().m_timeDistanceToFork;
    return m_betterRouteCandidate && toFork ? toFork(*m_betterRouteCandidate) : qor::TimeDistance();
}

bool CNavigationService::CompareRouteVsBetterRoute(pz::shared_ptr<CRouteSys> current,
                                                   pz::shared_ptr<CRouteSys> better, unsigned& betterTime,
                                                   unsigned& betterDelay, int& timeGain, TBetterRouteCheckCase kind)
{
    timeGain = 0;
    CNavigationSys* navigation = GetNavigationSys();
    if (!current || !better || !navigation)
        return false;
    const int link = navigation->GetCurrentNavigationLinkId();
    // A negative index is as far off the route as one past its end.
    if (kind == eBetterRouteDetection &&
        (link == nav_better_route::kNoLink || link < 0 || size_t(link) >= current->GetPathLinkObj()->size())) {
        nav_better_route::LogError("<%s><%s> Invalid GPS link", __FUNCTION__);
        return false;
    }
    const TLiveRouteOps& ops = LiveRouteOps();
    const int fork = ops.m_betterRouteLinkId ? ops.m_betterRouteLinkId(*current, *better, link) : -1;
    if (fork == -1) {
        nav_better_route::LogError("<%s><%s> BT is unreachable", __FUNCTION__);
        return false;
    }
    if (kind == eBetterRouteReachable)
        return true;

    const pz::shared_ptr<IRDTimeDistance> toFinal = navigation->GetTimeDistanceToFinalDestination();
    const unsigned remaining = toFinal ? unsigned(toFinal->GetTimeS(uint32(0))) : 0u;
    unsigned currentDelay = 0;
    if (!ops.m_trafficDelay || ops.m_trafficDelay(*current, link, currentDelay) != 0)
        return false;
    const qor::TimeDistance td = better->GetTimeDistance(true);
    betterTime = td.unrestrictedTime + td.restrictedTime;
    betterDelay = 0;
    if (ops.m_trafficDelay(*better, fork, betterDelay) != 0)
        return false;
    const CTrafficParamsEx& params = CTrafficParamsEx::Instance();
    return COpenLR_RoutingSession::CompareRouteVsBetterRoute(remaining, currentDelay, betterTime, betterDelay,
                                                             params.GetBetterRouteTimeGain(),
                                                             params.GetBetterRouteMinTimeGain(), timeGain,
                                                             kind == eBetterRouteDetection);
}

void CNavigationService::CheckBetterRouteValidity()
{
    if (!m_betterRouteCandidate)
        return;
    CNavigationSys* navigation = GetNavigationSys();
    const pz::shared_ptr<CRouteSys> route = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!route)
        return;
    const int link = navigation->GetCurrentNavigationLinkId();
    if (link < 0 || size_t(link) >= route->GetPathLinkObj()->size() || !nav_better_route::HasTrafficOverlay())
        return;
    const pz::Time now = nav_better_route::UtcNow();
    const TBetterRouteCheckCase kind = now.GetTime() - m_betterRouteCheckTime.GetTime() >
                                               nav_better_route::kFullRecheckAfterUs
                                           ? eBetterRouteRecheck
                                           : eBetterRouteReachable;
    unsigned betterTime = 0, betterDelay = 0;
    int timeGain = 0;
    // Held here: the listener told below may end the session, which drops the member.
    const pz::shared_ptr<CRouteSys> candidate = m_betterRouteCandidate;
    if (!CompareRouteVsBetterRoute(route, candidate, betterTime, betterDelay, timeGain, kind)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA_("<%s><%s> Previous better route not a solution anymore, time diff: %d", "SDK", __FUNCTION__,
                   timeGain);
        m_navigationListener.BetterRouteInvalidated();
        m_betterRouteCandidate.reset();
        route->CheckAndEnablePeriodicalBetterRouteSearch(true, nav_better_route::kSearchNow);
        return;
    }
    if (kind == eBetterRouteRecheck)
        m_betterRouteCheckTime = now;
}

int CNavigationService::ComputeRoutesDifferenceArea(pz::shared_ptr<CRouteSys> a, pz::shared_ptr<CRouteSys> b,
                                                    pz::Envelope<int>& area)
{
    if (const TRoutesDifference& compare = RoutesDifferenceSeam())
        return a && b ? compare(a, b, area) : nav_better_route::kCannotCompare;
    if (!a || !b)
        return nav_better_route::kCannotCompare;
    // Walked in the lists' own order, the destination's link first: the "beginning" below is the
    // destination end, the "end" the departure end, so that a better route departing on the
    // navigated route lines up where it joins it.
    const pz::deque<TLinkPathData>& la = *a->GetPathLinkObj();
    const pz::deque<TLinkPathData>& lb = *b->GetPathLinkObj();
    if (la.empty() || lb.empty())
        return nav_better_route::kCannotCompare;
    auto idA = [&la](size_t i) { return nav_better_route::LinkIdentity(la[i]); };
    auto idB = [&lb](size_t i) { return nav_better_route::LinkIdentity(lb[i]); };
    const size_t lastA = la.size() - 1, lastB = lb.size() - 1;

    // The end pair: b's departure link found in a, else a's departure link found in b.
    size_t endA = 0, endB = 0;
    bool aligned = false;
    for (size_t i = la.size(); i-- > 0 && !aligned;)
        if (idA(i) == idB(lastB))
            endA = i, endB = lastB, aligned = true;
    for (size_t i = lb.size(); i-- > 0 && !aligned;)
        if (idB(i) == idA(lastA))
            endA = lastA, endB = i, aligned = true;
    if (!aligned)
        return nav_better_route::kCannotCompare;

    // The common beginning; running out of either list means one route contains the other.
    size_t startA = 0, startB = 0;
    while (idA(startA) == idB(startB)) {
        if (++startA > lastA || ++startB > lastB)
            return nav_better_route::kCannotCompare;
    }

    // The common end, walked back from the end pair; a still equal at its destination link lies
    // wholly on b.
    while (idA(endA) == idB(endB) && endA > 0 && endB > 0)
        --endA, --endB;
    if (endA == 0 && idA(endA) == idB(endB))
        return nav_better_route::kCannotCompare;

    area = la[startA].m_envelope;
    for (size_t i = startA; i <= endA; ++i)
        area.SetUnion(la[i].m_envelope);
    for (size_t i = startB; i <= endB; ++i)
        area.SetUnion(lb[i].m_envelope);
    return 0;
}

} // namespace qorImpl
