// The better-route search on the route object: arming and timing the periodic search of the
// navigated route, the start point ahead of the vehicle, where a candidate leaves the navigated
// route and how far away that is, the candidate's link for the vehicle's link, identical
// candidates and the check values (links, metres, CRC) of a route's tail.
#include <Engine/Navigation/RouteSys.h>

#include "RouteSysTrafficTools.h"

#include <Platform/Strings/Crc.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace better_route {

using route_traffic::kUsPerSecond;
using route_traffic::UtcNow;
// GetTimeToNextBetterRouteSec returns this while the search is disarmed and caps real waits one
// below it, so the two cannot be confused.
constexpr uint32 kNoTime = 0xFFFFFFFFu;
// Every part of a match: point, distances, time, angles, ratio and segment.
constexpr uint32 kMatchEverything = 127;
// A search never starts closer to the vehicle than this (metres).
constexpr int32 kMinStartAheadM = 100;

// A null route, a route with nothing computed and one without a description all give null, so
// callers have a single pointer to test.
const IRouteDescription* DescriptionOf(const CRoutingEngine* route)
{
    if (!route)
        return nullptr;
    const pz::shared_ptr<IBaseRoute>& computed = route->GetBaseRoute();
    return computed ? computed->GetDescription() : nullptr;
}

// The route link value: tile grid id in the high word, link index << 1 and the direction in bit 0.
uint64 LinkValue(const IRDRouteLink& link) { return link.GetHash(); }

qorImpl::CNavigationService* Service() { return qorImpl::SDK::GetNavigationService(); }

} // namespace better_route

using namespace better_route;

// Arms the search by setting the time of the last one, or disarms it by moving that time to the
// int64 maximum, which GetTimeToNextBetterRouteSec recognises. Arming needs all the conditions
// below, among them that this very route is the one being navigated.
void CRouteSys::CheckAndEnablePeriodicalBetterRouteSearch(bool avoidAreaChanged, unsigned int firstSearchInSec)
{
    qorImpl::CNavigationService* service = Service();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    std::shared_ptr<qor::INavigationListener> hold;
    const int mode = int(m_preferences.GetTransportMode());
    // The order of the tests matters: navigation is checked before it is used, and a non-null
    // navigation implies a non-null service.
    const bool enabled = route_traffic::TrafficManager() && navigation &&
                         service->GetListener().getLockedPointer(hold) && navigation->IsNavigationEnabled() &&
                         navigation->GetRoutePtr().get() == this && m_preferences.GetRouteType() == 0 &&
                         (mode == 0 || mode == 1) && m_preferences.GetUseTraffic();
    if (!enabled) {
        m_lastBetterRouteSearchTime = pz::Time(std::numeric_limits<int64>::max());
        return;
    }
    if (firstSearchInSec != 0) {
        // Back-dates the last search so that the remaining wait equals firstSearchInSec. With an
        // interval of 300 s and a first search in 30 s it lies 270 s in the past, and 300 - 270
        // leaves 30.
        const int64 interval = int64(CTrafficParamsEx::Instance().GetBetterRouteSearchInterval());
        m_lastBetterRouteSearchTime =
            pz::Time(UtcNow().GetTime() - (interval - int64(firstSearchInSec)) * kUsPerSecond);
    } else {
        m_lastBetterRouteSearchTime = pz::Time();
    }
    // Reached only when the search is armed; passing false leaves a flag set earlier as it is.
    if (avoidAreaChanged)
        SetAvoidAreaChanged(true);
}

unsigned int CRouteSys::GetTimeToNextBetterRouteSec() const
{
    // Must come before the subtraction: the int64 maximum would otherwise give a huge wait, cut to
    // kNoTime - 1, and pass for a real time.
    if (m_lastBetterRouteSearchTime.GetTime() == std::numeric_limits<int64>::max())
        return kNoTime;
    const int64 elapsed = (UtcNow().GetTime() - m_lastBetterRouteSearchTime.GetTime()) / kUsPerSecond;
    const int64 left = int64(CTrafficParamsEx::Instance().GetBetterRouteSearchInterval()) - elapsed;
    // A search already due is due now, not in some four billion seconds.
    return left > 0 ? unsigned(std::min<int64>(left, int64(kNoTime) - 1)) : 0u;
}

// Walks forward link by link until the wanted distance is used up. pathLink goes in as the
// vehicle's link and comes out as the number the walk arrived at, or -1 when there is no usable
// one. Path links are numbered down towards the destination, so a step forward subtracts one.
pz::Vec2<int> CRouteSys::GetBetterRouteStartPoint(const pz::Vec2<int>& position, float speedKmh, unsigned int aheadSec,
                                                  int& pathLink) const
{
    const IRouteDescription* description = DescriptionOf(this);
    if (!description || pathLink < 0 || size_t(pathLink) >= m_pathLinks.size()) {
        pathLink = -1;
        return position;
    }
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    IRDIterRLEx it = description->beginRLEx(0, 1, 0) + TranslatePathLinkIndex(unsigned(pathLink));
    if (it == end) {
        pathLink = -1;
        return position;
    }
    // Dividing by 3.6 turns km/h into m/s: 90 km/h for 60 s is 1500 m. At 10 km/h for 30 s the
    // result is 83 m, which the next line raises to 100.
    const int32 ahead = int32(std::lround(speedKmh / 3.6f * float(aheadSec)));
    int64 need = std::max(ahead, kMinStartAheadM);
    CCoordinate at;
    at.AssignN(position);
    const pz::shared_ptr<CDBTools> tools = GetRoutingDBreader();
    const double matched = it->Match(at, tools.get(), kMatchEverything) ? it->GetMatchInformation().GetPartialDistanceM() : 0.0;
    // Only the part of the current link still ahead counts: 400 m long and matched at 150 m takes
    // 250 m off the need. A failed match counts the whole link.
    need -= std::lround(double(it->GetTimeDistance().GetDistanceM(0)) - matched);
    pathLink -= 1;
    pz::Vec2<int> answer = position;
    for (++it; it != end && need > 0; ++it) {
        // The walk does not pass a link with a waypoint. The caller sees -1 in pathLink, while the
        // returned point stays the last one reached.
        if (it.hasWaypoint()) {
            pathLink = -1;
            break;
        }
        pathLink -= 1;
        need -= int64(it->GetTimeDistance().GetDistanceM(0));
        const pz::vector<ICoordinate*>& points = it->GetGeometryRaw();
        if (!points.empty() && points.back())
            answer = points.back()->Vec2iN();
    }
    return answer;
}

// Finds the navigated route's link in the candidate by link value and returns its path link number
// there, or -1. As the value includes the direction, the same road driven the other way does not
// match.
int CRouteSys::GetBetterRouteLinkId(const CRoutingEngine* route, const CRoutingEngine* candidate, int pathLink)
{
    const IRouteDescription* own = DescriptionOf(route);
    const IRouteDescription* other = DescriptionOf(candidate);
    if (!own || !other || pathLink < 0)
        return -1;
    const IRDIterRLEx at = own->beginRLEx(0, 1, 0) + route->TranslatePathLinkIndex(unsigned(pathLink));
    if (at == own->endRLEx(IRouteDescription::kRLExWholeRoute))
        return -1;
    const uint64 value = LinkValue(*at);
    // Path link numbers fall as the iterator advances: with five path links the first is 4, and a
    // match on the third returns 2.
    int r = int(candidate->GetPathLinkObj()->size()) - 1;
    for (IRDIterRLEx it = other->beginRLEx(0, 1, 0), end = other->endRLEx(IRouteDescription::kRLExWholeRoute);
         it != end && r >= 0; ++it, --r) {
        if (LinkValue(*it) == value)
            return r;
    }
    return -1;
}

// The first iterator belongs to the navigated route, the second to this candidate. A fork once
// found is kept in both route objects, and later calls return it without walking again. Iterators
// may be invalid, so callers must check them.
pz::pair<IRDIterRLEx, IRDIterRLEx> CRouteSys::GetBetterRouteForkIters() const
{
    CNavigationSys* navigation = route_traffic::NavigationSystem();
    const pz::shared_ptr<CRouteSys> navigated = navigation ? navigation->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (m_betterRouteFork.isValid())
        return pz::make_pair(navigated ? navigated->m_betterRouteFork : IRDIterRLEx(), m_betterRouteFork);
    if (!navigated)
        return pz::make_pair(IRDIterRLEx(), m_betterRouteFork);
    const int a = navigation->GetLastValidNavigationLinkId();
    if (a == -1)
        return pz::make_pair(navigated->m_betterRouteFork, m_betterRouteFork);
    const int b = GetBetterRouteLinkId(navigated.get(), this, a);
    const IRouteDescription* own = DescriptionOf(navigated.get());
    const IRouteDescription* other = DescriptionOf(this);
    if (b == -1 || !own || !other)
        return pz::make_pair(navigated->m_betterRouteFork, m_betterRouteFork);
    IRDIterRLEx n = own->beginRLEx(0, 1, 0) + navigated->TranslatePathLinkIndex(unsigned(a));
    IRDIterRLEx c = other->beginRLEx(0, 1, 0) + TranslatePathLinkIndex(unsigned(b));
    const IRDIterRLEx nEnd = own->endRLEx(IRouteDescription::kRLExWholeRoute);
    const IRDIterRLEx cEnd = other->endRLEx(IRouteDescription::kRLExWholeRoute);
    // Both start on the vehicle's link and advance in step. With A B C D navigated and A B X as
    // candidate, the walk stops at C and X.
    while (n != nEnd && c != cEnd && n->GetHash() == c->GetHash()) {
        ++n;
        ++c;
    }
    // Only a real parting is kept: a candidate that is the navigated route's tail has no fork.
    if (n != nEnd && c != cEnd) {
        navigated->m_betterRouteFork = n;
        m_betterRouteFork = c;
    }
    return pz::make_pair(navigated->m_betterRouteFork, m_betterRouteFork);
}

qor::TimeDistance CRouteSys::GetTimeDistanceToFork() const
{
    qor::TimeDistance none;
    qorImpl::CNavigationService* service = Service();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    if (!navigation || !service->IsBetterRouteCandidate(this))
        return none;
    const IRDIterRLEx fork = GetBetterRouteForkIters().first;
    const pz::shared_ptr<IRDTimeDistance> remaining = navigation->GetTimeDistanceToFinalDestination();
    if (!fork.isValid() || !remaining || !fork.ptr())
        return none;
    // Distance to the fork is what remains to the destination less what remains from the fork: 30
    // km less 22 km leaves 8 km.
    const int64 t = int64(remaining->GetTimeS(0)) - int64(fork.getTimeToDest());
    const int64 d = int64(remaining->GetDistanceM(0)) - int64(fork.getDistanceToDest());
    // At or past the fork the differences are zero or negative; cast to unsigned they would turn
    // into enormous values.
    if (t <= 0 || d <= 0)
        return none;
    qor::TimeDistance result;
    result.unrestrictedTime = uint32(t);
    result.unrestrictedDistance = uint32(d);
    return result;
}

// Compares backwards from the destination until either route runs out, so a route that equals the
// other's tail counts as identical: 1 2 3 4 5 and 3 4 5 give true.
bool CRouteSys::CheckIdenticalBetterRoutes(const CRoutingEngine* a, const CRoutingEngine* b)
{
    const IRouteDescription* first = DescriptionOf(a);
    const IRouteDescription* second = DescriptionOf(b);
    if (!first || !second)
        return false;
    IRDRevIterRLEx x = first->rbeginRLEx(IRouteDescription::kRLExWholeRoute);
    IRDRevIterRLEx y = second->rbeginRLEx(IRouteDescription::kRLExWholeRoute);
    const IRDRevIterRLEx xEnd = first->rendRLEx(0);
    const IRDRevIterRLEx yEnd = second->rendRLEx(0);
    while (x != xEnd && y != yEnd) {
        // The reverse begin stands behind the last link, so each iterator moves before it is read.
        --x;
        --y;
        if (LinkValue(*x) != LinkValue(*y))
            return false;
    }
    return true;
}

bool CRouteSys::GetRouteCRC(unsigned long linkValue, bool inverse, unsigned int& linkCount, unsigned int& distance,
                            unsigned int& crc) const
{
    linkCount = distance = crc = 0;
    const IRouteDescription* description = DescriptionOf(this);
    if (!description)
        return false;
    bool found = false;
    // The values go to the CRC in blocks: one call per 8-byte value costs more than the bytes.
    uint8 block[8 * 64];
    size_t filled = 0;
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
         it != end; ++it) {
        const IRDRouteLink& link = *it;
        // Skips links until the given one is met in the given direction; from there on every link
        // is counted, whatever its id.
        if (!found && (link.GetUUID() != uint64(linkValue) || link.GetInverse() != inverse))
            continue;
        found = true;
        ++linkCount;
        distance += link.GetTimeDistance().GetDistanceM(0);
        const uint64 value = LinkValue(link);
        // The lowest byte goes first, so the CRC does not depend on the machine's byte order.
        for (int i = 0; i < 8; ++i)
            block[filled++] = uint8(value >> (8 * i));
        // Values are 8 bytes, so the block fills exactly after 64 of them. The running CRC is
        // passed back in to continue over the next block.
        if (filled == sizeof(block)) {
            crc = pz::crc::CRC32(block, filled, crc);
            filled = 0;
        }
    }
    crc = pz::crc::CRC32(block, filled, crc);
    return found;
}
