// The first queue entries of a search: the waypoints' links, or the links nearest to a waypoint
// when a fallback asks for them, each direction with the waypoint's part of its link as cost.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <climits>
#include <cmath>

namespace {

constexpr int kCalcManyToMany = 1;
constexpr int kTransportPedestrian = 2;
// The search radius in metres and the number of links a waypoint's candidates are taken from.
constexpr uint32 kCandidateRadius = 1500;
constexpr uint32 kCandidateCount = 100;
// The candidate's distance value as the approach's link length.
constexpr int kApproachLengthFactor = 4;
// The approach crosses no road: marked closed to cars, the car evaluators price it at the speed
// of restricted links.
constexpr uint32 kApproachLinkFlag = kLinkNoCar;
// The restriction kinds of a waypoint link, present (low bits) or absent (high bits).
constexpr uint32 kWpRestrictedKinds = kQueueInRestricted | kQueueInNoRouting | kQueueInAvoided;
constexpr uint32 kWpNoRestrictedKind = kQueueLaterNotRestricted | kQueueLaterNotNoRouting | kQueueLaterNotAvoided;

// x >= 0 rounded half away from zero.
uint32 RoundCost(double x)
{
    const double r = std::floor(x + 0.5);
    return r >= 4294967295.0 ? 0xFFFFFFFFu : uint32(r);
}

SEdgeDirID DirectedId(uint64 linkId, bool dirFlag)
{
    SEdgeDirID id;
    id.m_tileId = uint32(linkId >> 32);
    id.m_linkDir = (uint32(linkId) & ~SEdgeDirID::kDirBit) | (dirFlag ? SEdgeDirID::kDirBit : 0u);
    return id;
}

uint64 CandidateLinkId(const CDBTools::TMapObject& candidate)
{
    return uint64(candidate.uiTileId) << 32 | candidate.uiLinkOffset;
}

// Puts the search's start and destination back however the insertion returns.
class CWaypointsRestore {
public:
    CWaypointsRestore(CRouteWaypoint*& start, CRouteWaypoint*& dest)
        : m_start(start), m_dest(dest), m_savedStart(start), m_savedDest(dest)
    {
    }
    ~CWaypointsRestore()
    {
        m_start = m_savedStart;
        m_dest = m_savedDest;
    }
    CWaypointsRestore(const CWaypointsRestore&) = delete;
    CWaypointsRestore& operator=(const CWaypointsRestore&) = delete;

private:
    CRouteWaypoint*& m_start;
    CRouteWaypoint*& m_dest;
    CRouteWaypoint* m_savedStart;
    CRouteWaypoint* m_savedDest;
};

} // namespace

bool CRoutingDijkstra::InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::EAccessDirection dir,
                                                              bool dirFlag)
{
    switch (dir) {
    case IRoutePreferencesModule::eAccessWithFlag:
        return dirFlag;
    case IRoutePreferencesModule::eAccessAgainstFlag:
        return !dirFlag;
    default:
        return true;
    }
}

bool CRoutingDijkstra::InsertStartDestEdges_SetInfoForWP(bool isStart, uint32 flags)
{
    CRouteWaypoint* wp = isStart ? m_pStart : m_pDest;
    if (wp)
        wp->m_restrictedTransport = (flags & kWpRestrictedKinds) != 0 ? 1 : 0;
    return true;
}

bool CRoutingDijkstra::InsertStartDestEdges_GetQueueFlags(CRouteWaypoint* wp, uint32& flags)
{
    flags = 0;
    const uint64 linkId = wp->GetLinkUUID();
    if (!ReadLinkRouteData(&m_linkData, linkId))
        return false;
    // A tile that is not available reads as a record of another id.
    if (m_linkData.ullLinkId != linkId)
        return false;
    bool restricted = false, noRouting = false, avoided = false;
    if (!m_pLinkEval->LinkIsRestrictedByType(m_linkData, restricted, noRouting, avoided)) {
        flags = kWpNoRestrictedKind;
        return true;
    }
    flags = (restricted ? kQueueInRestricted : kQueueLaterNotRestricted) |
            (noRouting ? kQueueInNoRouting : kQueueLaterNotNoRouting) |
            (avoided ? kQueueInAvoided : kQueueLaterNotAvoided);
    return true;
}

uint32 CRoutingDijkstra::InsertStartDestEdges_InsertSegment(bool isStart, bool dirFlag, uint32 queueFlags,
                                                            int approach)
{
    // A roadblock on the waypoint's link (or its approach) marks the entry as inside one.
    class TCostListener : public ICostListener {
    public:
        void SetUserRoadblock() const override { m_roadblock = true; }
        mutable bool m_roadblock = false;
    } listener;

    const uint32 linkCost = m_pLinkEval->GetLinkCost(m_linkData, dirFlag, isStart, listener);
    if (linkCost > kMaxSearchCost)
        return linkCost;

    CRouteWaypoint* wp = isStart ? m_pStart : m_pDest;
    const uint64 linkId = wp->GetLinkUUID();
    const SEdgeDirID id = DirectedId(linkId, dirFlag);

    // The part of the link between the waypoint and the end the entry leaves by (start) or
    // arrives from (destination). On a link both waypoints share, the direction running from
    // start to destination is the trip itself: both its entries hold the stretch between them,
    // so that the meet on that link, which counts the link once, costs just that stretch.
    double part;
    const CRoutingDjkBidiMeetTraker& tracker = m_meetTracker;
    if (m_calcType != kCalcManyToMany && tracker.m_bAllowDirectMeet && !tracker.m_directMeetEdgeId.IsEmpty() &&
        id == tracker.m_directMeetEdgeId && m_pStart->GetLinkUUID() == m_pDest->GetLinkUUID()) {
        part = std::fabs(m_pDest->GetPositionOnLink() - m_pStart->GetPositionOnLink());
    } else {
        const double e = wp->GetPositionOnLink();
        const bool towardSecond = isStart ? dirFlag : !dirFlag;
        part = towardSecond ? 1.0 - e : e;
    }
    uint32 cost = RoundCost(double(linkCost) * part);

    if (approach != 0) {
        // The way from the waypoint onto the link, priced as a link of that length of its own:
        // the copy gets no elevation samples of the holder's buffer.
        DBReader::TLinkRoutingData copy = m_linkData;
        if (m_calcType != kCalcManyToMany)
            copy.unAttributes |= kApproachLinkFlag;
        copy.pElvSamples = nullptr;
        copy.unElvSampleCount = 0;
        copy.unLength = uint32(approach);
        const uint32 approachCost = m_pLinkEval->GetLinkCost(copy, dirFlag, isStart, listener);
        // A link already there keeps its first approach.
        using TApproaches = pz::map<uint64, uint32>;
        TApproaches& approaches = isStart ? m_approachFwd : m_approachBwd;
        if (approaches.insert(TApproaches::value_type(linkId, approachCost)).first == TApproaches::iterator()) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> Not enough memory for route, aborting operation", "Routing", PZ_FUNC_NAME);
            SetError(kRouteErrNoMemory);
            return kNoSearchCost;
        }
        // An approach beyond any cost must not wrap round to a cheap entry.
        cost = cost > kNoSearchCost - approachCost ? kNoSearchCost : cost + approachCost;
    }

    SQueuedEdge* entry = InsertQueueEntry(isStart, cost);
    if (!entry)
        return kNoSearchCost;
    entry->m_cost = cost;
    entry->m_id = id;
    entry->m_prev = nullptr;
    entry->m_flags = uint16(queueFlags | (listener.m_roadblock ? uint32(kQueueInRoadblock) : 0u));
    entry->m_level = m_linkData.nbRoadClass;
    m_meetTracker.OnNewStartSegment(isStart, cost);
    return cost;
}

bool CRoutingDijkstra::InsertStartDestEdges_SetAllowDirectMeet()
{
    m_meetTracker.m_bAllowDirectMeet = true;
    const uint64 linkId = m_pStart->GetLinkUUID();
    if (linkId == ~uint64(0) || linkId != m_pDest->GetLinkUUID())
        return true;
    const double s = m_pStart->GetPositionOnLink(), d = m_pDest->GetPositionOnLink();
    // The only meet without predecessors that is a path: the shared link in the trip's direction.
    const bool tripWithFlag = d > s;
    if (m_pPrefs->GetTransportMode() != kTransportPedestrian) {
        if (!ReadLinkRouteData(&m_linkData, linkId))
            return false;
        const int direction = m_pLinkEval->GetCDMDirection(m_linkData);
        if ((direction == 2 && tripWithFlag) || (direction == 1 && !tripWithFlag))
            m_meetTracker.m_bAllowDirectMeet = false;
    }
    m_meetTracker.SetDirectMeetEdge(DirectedId(linkId, tripWithFlag));
    return true;
}

bool CRoutingDijkstra::InsertStartDestEdges(uint32 methods)
{
    if (!InsertStartDestEdges_SetAllowDirectMeet())
        return false;
    // A candidate's entries hold its own position, which no entry of the other side shares: a
    // meet without predecessors there would add up parts of two different stretches.
    if (methods & (kFallbackStartCandidates | kFallbackDestCandidates))
        m_meetTracker.m_bAllowDirectMeet = false;

    CWaypointsRestore restore(m_pStart, m_pDest);
    CRouteWaypoint* const start = m_pStart;
    CRouteWaypoint* const dest = m_pDest;
    uint32 flags = 0;

    // The entries of one waypoint in both directions, from its list of nearest links.
    const auto insertCandidates = [&](bool isStart, pz::vector<CDBTools::TMapObject>& candidates) {
        CRouteWaypoint* const wp = isStart ? start : dest;
        if (candidates.empty() &&
            !m_pTools->CollectNearestLinks(wp->GetCoordinate().Vec2iN(), kCandidateRadius, kCandidateCount,
                                           candidates))
            candidates.clear();
        if (candidates.empty()) {
            SetError(kRouteErrMissingData);
            return false;
        }
        CRouteWaypoint copy(*wp);
        CRouteWaypoint none(wp->GetRouteID());
        m_pStart = isStart ? &copy : &none;
        m_pDest = isStart ? &none : &copy;
        // Each candidate's flag word keeps its queue flags, which the waypoint takes on when the
        // optimal route starts (or ends) on it.
        for (CDBTools::TMapObject& candidate : candidates) {
            copy.SetLinkUUID(CandidateLinkId(candidate));
            copy.SetPositionOnLink(candidate.dPositionOnLink);
            if (!InsertStartDestEdges_GetQueueFlags(&copy, candidate.uiAccessFlags))
                return false;
            const uint64 length = uint64(candidate.uiDistance) * kApproachLengthFactor;
            const int approach = length > uint64(INT_MAX) ? INT_MAX : int(length);
            InsertStartDestEdges_InsertSegment(isStart, true, candidate.uiAccessFlags, approach);
            InsertStartDestEdges_InsertSegment(isStart, false, candidate.uiAccessFlags, approach);
            if (GetError() == kRouteErrNoMemory)
                return false;
        }
        m_pStart = start;
        m_pDest = dest;
        m_pLinkEval->DisableNoThroughTrafficPenalty(isStart);
        return true;
    };

    if (methods & kFallbackStartCandidates) {
        if (!insertCandidates(true, m_startCandidates))
            return false;
    } else {
        if (!InsertStartDestEdges_GetQueueFlags(start, flags))
            return false;
        if (m_accessDir < IRoutePreferencesModule::eAccessAgainstFlag)
            InsertStartDestEdges_InsertSegment(true, true, flags, 0);
        if (m_accessDir == IRoutePreferencesModule::eAccessBoth ||
            m_accessDir == IRoutePreferencesModule::eAccessAgainstFlag)
            InsertStartDestEdges_InsertSegment(true, false, flags, 0);
        if (GetError() == kRouteErrNoMemory)
            return false;
        InsertStartDestEdges_SetInfoForWP(true, flags);
    }

    // A destination without a link leaves the search to the forward side.
    if (dest->GetLinkUUID() == ~uint64(0))
        return true;
    if (methods & kFallbackDestCandidates)
        return insertCandidates(false, m_destCandidates);
    if (!InsertStartDestEdges_GetQueueFlags(dest, flags))
        return false;
    const int d = m_pPrefs->GetDestinationDirection();
    if (d < IRoutePreferencesModule::eAccessAgainstFlag)
        InsertStartDestEdges_InsertSegment(false, true, flags, 0);
    if (d == IRoutePreferencesModule::eAccessBoth || d == IRoutePreferencesModule::eAccessAgainstFlag)
        InsertStartDestEdges_InsertSegment(false, false, flags, 0);
    if (GetError() == kRouteErrNoMemory)
        return false;
    InsertStartDestEdges_SetInfoForWP(false, flags);
    return true;
}

bool CRoutingDijkstra::InsertStartDestEdges(const pz::deque<CRouteWaypoint*>& starts,
                                            const pz::deque<CRouteWaypoint*>& dests, uint32& maxCost)
{
    CWaypointsRestore restore(m_pStart, m_pDest);
    const auto insertSide = [&](bool isStart, const pz::deque<CRouteWaypoint*>& waypoints) {
        for (CRouteWaypoint* wp : waypoints) {
            (isStart ? m_pStart : m_pDest) = wp;
            uint32 flags = 0;
            if (!InsertStartDestEdges_GetQueueFlags(wp, flags))
                return false;
            int approach = 0;
            if (m_calcType == kCalcManyToMany)
                approach = int(RoundCost(CWGS84Utils::EarthDistFromWGS(wp->GetCoordinate().Vec2iN(),
                                                                       wp->GetCoordinateOnLink().Vec2iN())));
            const uint32 with = InsertStartDestEdges_InsertSegment(isStart, true, flags, approach);
            const uint32 against = InsertStartDestEdges_InsertSegment(isStart, false, flags, approach);
            if (GetError() == kRouteErrNoMemory)
                return false;
            if (with > maxCost)
                maxCost = with;
            if (against > maxCost)
                maxCost = against;
            InsertStartDestEdges_SetInfoForWP(isStart, flags);
        }
        return true;
    };
    return insertSide(true, starts) && insertSide(false, dests);
}

bool CRoutingDijkstra::DoDijkstra_SetWaypointsFromBestMapObjectCandidates(uint32 methods)
{
    // The waypoint moves onto the candidate whose link the optimal path starts (or ends) on.
    const auto adopt = [&](bool isStart, const pz::vector<CDBTools::TMapObject>& candidates) {
        const SSetlEdge* edge = m_altGen.GetOptimalStartEdge(isStart);
        const CDBTools::TMapObject* found = nullptr;
        if (edge)
            for (const CDBTools::TMapObject& candidate : candidates)
                if (candidate.uiLinkOffset == (edge->m_id.m_linkDir & ~SEdgeDirID::kDirBit) &&
                    candidate.uiTileId == edge->m_id.m_tileId) {
                    found = &candidate;
                    break;
                }
        if (!found) {
            SetError(kRouteErrNoPath);
            return false;
        }
        CRouteWaypoint* wp = isStart ? m_pStart : m_pDest;
        CCoordinate position;
        position.AssignN(m_pTools->GetWGS84Utils().TransformPixelToWGS84(found->vPosition));
        wp->SetLinkUUID(CandidateLinkId(*found));
        wp->SetCoordinate(position);
        wp->SetPositionOnLink(found->dPositionOnLink);
        wp->SetHeadingOnLink(found->dHeading);
        wp->m_orientationOnLink = int32(found->uiSide);
        wp->m_restrictedTransport = (found->uiAccessFlags & kWpRestrictedKinds) != 0 ? 1 : 0;
        return true;
    };
    if ((methods & kFallbackStartCandidates) && !adopt(true, m_startCandidates))
        return false;
    if ((methods & kFallbackDestCandidates) && !adopt(false, m_destCandidates))
        return false;
    return true;
}
