// The many-to-many calculation: one graph search from the origin group to the fixed waypoints,
// its pairs written as one route of calculation links, and the kept result from which a later leg
// rebuilds the route of one pair.
#include <Routing/Module/RouteCalculationModule_ManyToMany.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Math.h>
#include <Platform/STL/stl_algo.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

#include <cmath>
#include <memory>
#include <new>

namespace {
namespace many_to_many {

using TWptsKey = TRouteStateVector::TManyToManyResult::TWptsKey;

constexpr uint32 kNone = 0xFFFFFFFF;
constexpr uint32 kMultiMatch = 0xFFFFFFFF;
constexpr TAlgErrors kErrNotFound = 1;
// Coordinates this many hundred-thousandths of a degree apart belong to one pair.
constexpr int kKeyTolerance = 2;
constexpr double kKeyScale = 100000.0;

// The custom id has two halves: a low half of all ones marks an origin or destination, and a
// nonzero high half puts the waypoint in the second group.
bool IsMultiMatch(const IRouteWaypoint& wp) { return uint32(wp.GetCustomID()) == kMultiMatch; }
bool IsSecondGroup(const IRouteWaypoint& wp) { return (wp.GetCustomID() >> 32) != 0; }

// Truncates to hundred-thousandths of a degree, x from longitude and y from latitude: longitude
// 8.123456 gives 812345. The tolerance absorbs the step that truncation can add between two nearly
// equal positions.
pz::Vec2<int> KeyPosition(const ICoordinate& c)
{
    return pz::Vec2<int>(int(c.GetLongitude() * kKeyScale), int(c.GetLatitude() * kKeyScale));
}

// -1, 0 or 1; coordinates within the tolerance compare equal.
int CompareCoordinate(int a, int b)
{
    const int d = a - b;
    // With a tolerance of 2, 812345 and 812347 compare equal, while 812348 is greater than 812345.
    return d < -kKeyTolerance ? -1 : d > kKeyTolerance ? 1 : 0;
}

int ComparePosition(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const int x = CompareCoordinate(a.x, b.x);
    return x != 0 ? x : CompareCoordinate(a.y, b.y);
}

// Orders by first position, then by second; the sort in Prepare and the search in GetRouteLinks
// must use this same order.
bool KeyLess(const TWptsKey& a, const TWptsKey& b)
{
    const int first = ComparePosition(a.m_firstPos, b.m_firstPos);
    return first != 0 ? first < 0 : ComparePosition(a.m_secondPos, b.m_secondPos) < 0;
}

void CopyAttachment(const CRouteWaypoint& from, CRouteWaypoint& to)
{
    to.SetLinkUUID(from.GetLinkUUID());
    to.SetPositionOnLink(from.GetPositionOnLink());
    to.SetHeadingOnLink(from.GetHeadingOnLink());
    to.m_orientationOnLink = from.m_orientationOnLink;
}

// The first index of each group; the scan stops at the first destination marker.
struct TGroups {
    uint32 origin = kNone;
    uint32 first = kNone;
    uint32 second = kNone;
    uint32 destination = kNone;
};

// Sorts waypoints into four kinds by the two halves of the custom id and keeps the lowest index of
// each kind. For the order origin, first, first, destination the result is origin 0, first 1,
// second none, destination 3.
TGroups ScanGroups(const pz::vector<pz::shared_ptr<CRouteWaypoint>>& waypoints)
{
    TGroups g;
    for (uint32 i = 0; i < waypoints.size(); ++i) {
        const CRouteWaypoint& wp = *waypoints[i];
        uint32& slot = IsMultiMatch(wp) ? (IsSecondGroup(wp) ? g.destination : g.origin)
                                        : (IsSecondGroup(wp) ? g.second : g.first);
        if (slot == kNone)
            slot = i;
        // Waypoints behind the first destination marker do not count, so a second-group one
        // standing there leaves second at none.
        if (g.destination != kNone)
            break;
    }
    return g;
}

// Clamps instead of letting the cast overflow: -0.4 gives 0, 2.5 gives 3, and anything from
// 4294967295 up gives 0xFFFFFFFF.
uint32 RoundedLength(double metres)
{
    const double rounded = std::round(metres);
    return rounded <= 0.0 ? 0u : rounded >= 4294967295.0 ? 0xFFFFFFFFu : uint32(rounded);
}

} // namespace many_to_many
} // namespace

using namespace many_to_many;

TRouteStateVector::TManyToManyResult::TWptsKey&
TRouteStateVector::TManyToManyResult::TWptsKey::operator=(const TWptsKey& other)
{
    // The waypoints below are destroyed before they are copied, so self-assignment would read a
    // dead object.
    if (this == &other)
        return *this;
    m_firstPos = other.m_firstPos;
    m_secondPos = other.m_secondPos;
    m_bSwapped = other.m_bSwapped;
    m_hitIndex = other.m_hitIndex;
    m_firstWpt.~CRouteWaypoint();
    ::new (static_cast<void*>(&m_firstWpt)) CRouteWaypoint(other.m_firstWpt);
    m_secondWpt.~CRouteWaypoint();
    ::new (static_cast<void*>(&m_secondWpt)) CRouteWaypoint(other.m_secondWpt);
    return *this;
}

// Indexes the hits by the positions of their two waypoints, so that GetRouteLinks can find a pair
// by binary search.
void TRouteStateVector::TManyToManyResult::Prepare(const pz::vector<SRutDjkHitLink>& hits)
{
    m_keys.clear();
    m_keys.reserve(hits.size());
    // Without memory the list stays empty and the flag is reset, so the calculation still succeeds
    // and later lookups find no pair.
    if (m_keys.is_alloc_failed()) {
        m_keys.set_alloc_failed(false);
        return;
    }
    for (const SRutDjkHitLink& hit : hits) {
        if (!hit.m_targetWaypoint || !hit.m_sourceWaypoint)
            continue;
        // The pair's first waypoint is the hit target, its second the start it was reached from.
        const CRouteWaypoint* first = hit.m_targetWaypoint;
        const CRouteWaypoint* second = hit.m_sourceWaypoint;
        TWptsKey key;
        // A source from the first group has to become the key's first waypoint. When the high half
        // of its id is 0 the two are exchanged, and m_bSwapped records this for
        // GetRouteToTargetLink.
        key.m_bSwapped = !IsSecondGroup(*second);
        if (key.m_bSwapped)
            pz::swap(first, second);
        key.m_firstPos = KeyPosition(first->GetCoordinateOnLink());
        key.m_secondPos = KeyPosition(second->GetCoordinateOnLink());
        key.m_hitIndex = hit.m_targetIndex;
        key.m_firstWpt = *first;
        key.m_secondWpt = *second;
        m_keys.push_back(key);
    }
    pz::hsort(m_keys.begin(), m_keys.end(), KeyLess);
}

// Rebuilds the route of one pair from the kept search. False means a null argument, a pair without
// a key, or a failed rebuild; in the last case from and to have already taken the kept link
// attachment.
bool TRouteStateVector::TManyToManyResult::GetRouteLinks(CRouteWaypoint* from, CRouteWaypoint* to, CBaseRoute* route)
{
    if (!from || !to || !route)
        return false;
    TWptsKey wanted;
    wanted.m_firstPos = KeyPosition(from->GetCoordinate());
    wanted.m_secondPos = KeyPosition(to->GetCoordinate());
    // The first key not smaller than the wanted one.
    size_t low = 0, high = m_keys.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (KeyLess(m_keys[mid], wanted))
            low = mid + 1;
        else
            high = mid;
    }
    // Two keys of which neither is less than the other are equal within the tolerance; otherwise
    // the pair was not found.
    if (low == m_keys.size() || KeyLess(wanted, m_keys[low]))
        return false;
    const TWptsKey& key = m_keys[low];
    // The caller's waypoints take the link and position the search used before they are handed on
    // to it to read the route.
    CopyAttachment(key.m_firstWpt, *from);
    CopyAttachment(key.m_secondWpt, *to);
    return m_search.GetRouteToTargetLink(key.m_bSwapped, key.m_hitIndex, *route, from, to) == 0;
}

void TRouteStateVector::DeleteManyToManyResult()
{
    delete m_pManyToManyResult;
    m_pManyToManyResult = nullptr;
}

// Works on the state bound by Init and ignores both arguments. Progress reaches 100 on failure
// too, while the timestamp is set only on success.
bool CRouteCalculationModule_ManyToMany::DoTransition(const pz::shared_ptr<TRouteStateVector>&, TOrigRouteData*)
{
    const pz::shared_ptr<TRouteStateVector>& state = m_routeState;
    if (!state)
        return false;
    const bool calculated = Calculate();
    CRouteProgressData* progress = state->GetProgress();
    if (progress)
        progress->m_dNumericProgress = 100.0;
    if (calculated) {
        if (CRouteCollectionData* collection = state->GetRouteCollection())
            collection->m_timestamp.SetUniversalTime();
        state->SetError(TRouteStateVector::kErrNone);
        return true;
    }
    // An abort overrides whatever error is stored; otherwise an existing error stays, and not
    // found is filled in only where the state reads no error.
    if (progress && progress->IsAbortOperation())
        state->SetError(TRouteStateVector::kErrAborted);
    else if (state->GetError() == TRouteStateVector::kErrNone)
        state->SetError(kErrNotFound);
    return false;
}

bool CRouteCalculationModule_ManyToMany::Calculate() const
{
    TRouteStateVector* state = m_routeState.get();
    CRouteCollectionData* collection = state ? state->GetRouteCollection() : nullptr;
    if (!collection || !state->m_pPreferences || !state->m_pWaypoints)
        return false;
    const IRoutePreferencesData* prefs = state->m_pPreferences.get();

    pz::vector<pz::shared_ptr<CRouteWaypoint>> waypoints;
    for (const pz::shared_ptr<IRouteWaypoint>& wp : state->m_pWaypoints->GetWaypoints()) {
        CRouteWaypoint* waypoint = dynamic_cast<CRouteWaypoint*>(wp.get());
        if (!waypoint)
            return false;
        waypoints.push_back(pz::shared_ptr<CRouteWaypoint>(wp, waypoint));
        if (waypoints.is_alloc_failed())
            return false;
    }

    const TGroups g = ScanGroups(waypoints);
    // Chooses between many pairs and one: an origin with first-group waypoints, or a destination
    // with second-group waypoints, calls for a pair search. Origin and destination alone give a
    // one-to-one search, and any other mix fails.
    bool pairSearch;
    if (g.destination == kNone)
        pairSearch = g.first != kNone && g.origin != kNone;
    else
        pairSearch = (g.first != kNone && g.origin != kNone) || g.second != kNone;
    if (!pairSearch && (g.destination == kNone || g.origin == kNone))
        return false;

    CRoutingDjkProgress::Info progressInfo;
    progressInfo.m_segmentIndex = 0;
    progressInfo.m_progress = state->GetProgress();
    auto prepare = [&](CRoutingDijkstra& search, uint32 start, uint32 goal) {
        return search.SetInfo(waypoints[start].get(), waypoints[goal].get(), prefs, collection, m_pDBTools,
                              progressInfo, state->m_pTrafficHelper, state->m_pUserRoadblocks, 1, false,
                              IRoutePreferencesModule::eAccessBoth, 0, false);
    };
    pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>(m_nVerbose, prefs->GetTimeStampOffset());
    CBaseRoute::CRCData* data = route ? route->GetRCData() : nullptr;
    if (!data)
        return false;

    if (!pairSearch) {
        std::unique_ptr<CRoutingDijkstra> search(new CRoutingDijkstra());
        SRutDjkHitLink hit;
        if (!search)
            return false;
        if (!prepare(*search, g.origin, g.destination) ||
            !search->ComputeRoute(waypoints, g.origin, g.destination, hit)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> One-to-one path finding failed", "Routing", PZ_FUNC_NAME);
            return false;
        }
        // kNone here means no distance; the route is then still added, but without links.
        if (hit.m_distance != kNone) {
            CRCLink* link = new CRCLink();
            if (!link)
                return false;
            link->m_nLengthM = hit.m_distance;
            data->m_links.push_back(link);
        }
        collection->GetRoutes().push_back(route);
        return true;
    }

    // Both indices are set whichever way the pair search was chosen: without an origin there are a
    // destination and a second-group waypoint, and without a first-group waypoint there is a
    // second-group one.
    const uint32 start = g.origin != kNone ? g.origin : g.destination;
    const uint32 goal = g.first != kNone ? g.first : g.second;
    // The old result goes before the search, even when the new one will not be kept, so that no
    // later lookup meets the keys of an earlier calculation.
    state->DeleteManyToManyResult();
    std::unique_ptr<CRoutingDijkstra> local;
    TRouteStateVector::TManyToManyResult* result = nullptr;
    if (state->m_bKeepManyToManyResult) {
        result = new TRouteStateVector::TManyToManyResult();
        if (!result)
            return false;
        result->m_pPreferences = state->m_pPreferences;
        // The state owns the result from here on, so the error returns below need not delete it. A
        // failed search leaves it without keys.
        state->m_pManyToManyResult = result;
    } else {
        local.reset(new CRoutingDijkstra());
        if (!local)
            return false;
    }
    CRoutingDijkstra& search = result ? result->m_search : *local;
    pz::vector<SRutDjkHitLink> hits;
    if (!prepare(search, start, goal) ||
        !search.ComputeRouteToTargetLinks(waypoints, g.origin, g.destination, g.first, g.second, false,
                                          prefs->GetManyToManyMaxWeight(), hits)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Path finding failed", "Routing", PZ_FUNC_NAME);
        return false;
    }
    // Each hit adds two links in a fixed order, so hit i takes places 2i and 2i + 1. Their UUIDs
    // carry the waypoints' enumerations, with -1 for a missing waypoint, and the second link has
    // the length of the pair.
    for (const SRutDjkHitLink& hit : hits) {
        const CRouteWaypoint* first = hit.m_targetWaypoint;
        const CRouteWaypoint* second = hit.m_sourceWaypoint;
        CRCLink* toSecond = new CRCLink();
        CRCLink* toFirst = new CRCLink();
        if (!toSecond || !toFirst) {
            delete toSecond;
            delete toFirst;
            return false;
        }
        toSecond->m_uuid = uint64(int64(second ? second->GetEnumeration() : -1));
        toFirst->m_uuid = uint64(int64(first ? first->GetEnumeration() : -1));
        double metres = 0.0;
        if (first) {
            const ICoordinate& c = first->GetCoordinate();
            const ICoordinate& onLink = first->GetCoordinateOnLink();
            pz::Math<double>::GetDistWGS84(c.GetLatitude(), c.GetLongitude(), onLink.GetLatitude(),
                                           onLink.GetLongitude(), metres);
        }
        // Adds the way from the target's given coordinate to its place on the link: 1200 m found
        // plus 14.6 m gives 1215. A distance of 0xFFFFFFFF counts as -1 and without an offset
        // comes out as 0.
        toFirst->m_nLengthM = RoundedLength(double(int32(hit.m_distance)) + metres);
        data->m_links.push_back(toSecond);
        data->m_links.push_back(toFirst);
    }
    collection->GetRoutes().push_back(route);
    if (result) {
        result->Prepare(hits);
        // The kept search serves the pairs' routes: it keeps only what they read.
        search.ReleaseQueues();
    }
    return true;
}
