/*
 * Searches a leg from both ends at once and makes routes out of the places where the two sides
 * meet. SetInfo connects the helpers and must succeed first. ComputeRoute then prepares the hash
 * table and queues, inserts the start and destination edges and runs DoDijkstra, where each turn
 * pops one entry, settles it and reports a meeting to m_meetTracker. GetRoute afterwards composes
 * the optimal route or an alternative. Failures travel as one error code in m_pCollection, which
 * stops the loop and from which GetNextFallbackMethods chooses the next retry.
 */
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingUFUtil.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RoutingParameters.h>

#include <cmath>

namespace {

// A side whose top cost is more than this many times the other's waits until the other catches
// up; within that the sides take turns.
constexpr uint64 kSideBalance = 5;

uint32 RoundMetres(double metres)
{
    // The negated comparison sends NaN to 0 together with zero and negative distances. Very large
    // ones saturate, because the cast below would be undefined for them.
    if (!(metres > 0))
        return 0;
    return metres >= 4294967295.0 ? 0xFFFFFFFFu : uint32(metres + 0.5);
}

} // namespace

bool CRoutingDijkstra::TCostListener::IsEnterUserRoadblock() const
{
    // True when the step would newly enter a roadblock. Without a queue entry there is nothing to
    // have entered from, which counts as entering.
    return !m_entry || (m_entry->m_flags & kQueueInRoadblock) == 0;
}

void CRoutingDijkstra::TCostListener::SetUserRoadblock() const
{
    m_roadblockMet = true;
}

CRoutingDijkstra::CRoutingDijkstra() : m_linkData(static_cast<DBReader::CDBReader*>(nullptr))
{
    m_pUFUtil = new CRoutingUFUtil();
}

CRoutingDijkstra::~CRoutingDijkstra()
{
    delete m_pUFUtil;
}

int32 CRoutingDijkstra::GetError() const
{
    // Without a collection an error has nowhere to live: SetError drops it and 0 is reported here.
    // ComputeRoute therefore refuses to run without one.
    return m_pCollection ? m_pCollection->GetError() : 0;
}

void CRoutingDijkstra::SetError(int32 error)
{
    if (m_pCollection)
        m_pCollection->SetError(error);
}

bool CRoutingDijkstra::SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs,
                               CRouteCollectionData* collection, CDBTools* tools,
                               const CRoutingDjkProgress::Info& progress, ITrafficHelper* traffic,
                               IUserRoadblocks* roadblocks, unsigned char routeCount, bool verifyShortcuts,
                               IRoutePreferencesModule::EAccessDirection accessDir, uint32 methods, bool overTrack)
{
    // A failed preparation leaves nothing of an earlier one to compute with.
    m_pLinkEvalShared.reset();
    m_pLinkEval = nullptr;
    // The constructor cannot report that the shortcut object could not be had: refused here.
    if (!start || !dest || !prefs || !collection || !tools || !m_pUFUtil)
        return false;
    m_pStart = start;
    m_pDest = dest;
    m_pPrefs = prefs;
    m_pTools = tools;
    m_pCollection = collection;
    // The fallback opens both directions in place of the one the caller asked for.
    m_accessDir = (methods & kFallbackIgnoreAccessDir) ? IRoutePreferencesModule::eAccessBoth : accessDir;

    // Has to be known before the CDM evaluator is produced below, which estimates arrival times on
    // the backward side from it.
    m_crowDistance = RoundMetres(CWGS84Utils::EarthDistFromWGS(start->GetCoordinateOnLink().Vec2iN(),
                                                               dest->GetCoordinateOnLink().Vec2iN()));

    m_extStore.clear();
    m_approachFwd.clear();
    m_approachBwd.clear();

    m_altGen.SetInfo(routeCount, prefs, &m_hashTable, &m_meetTracker);

    m_stopOnMissingData = prefs->GetOptimalRoute();
    m_missingDataCount = 0;

    // Comes before the link evaluator and the meet tracker, which both receive the raw pointer.
    // The shared pointer beside it keeps the object alive for them.
    m_pCDMEvalShared = CRoutingCDMEval::Produce(prefs, prefs->GetTimeStampOffset(), m_crowDistance);
    m_pCDMEval = m_pCDMEvalShared.get();
    if (!m_pCDMEval)
        return false;

    m_pProgress = progress.m_progress;
    m_segmentIndex = progress.m_segmentIndex;

    // When both fallback bits are set, the doubled distance wins.
    const CRoutingDijkstraLimits::THTAdjust adjust =
        (methods & kFallbackDoubleDistance) ? CRoutingDijkstraLimits::eAdjustDoubleDistance
        : (methods & kFallbackRow1500)      ? CRoutingDijkstraLimits::eAdjustRow1500
                                            : CRoutingDijkstraLimits::eAdjustNone;
    m_limits.SetInfo(start, dest, prefs, tools, adjust);

    m_complexCDM.SetInfo(tools, this, prefs, &m_hashTable, &m_queueFwd, &m_queueBwd, &m_extStore);

    DBReader::CDBReader* reader = tools->GetReader();
    // A missing reader is tolerated here: the link evaluator then gets null map values.
    const DBReader::CMapBaseValues* mapValues = reader ? reader->MapBaseValues() : nullptr;
    m_pLinkEvalShared = CRoutingLinkEval::Produce(*start, *dest, prefs, mapValues, traffic, roadblocks, m_pCDMEval,
                                                  (methods & kFallbackClosuresAsRoadblocks) != 0, overTrack);
    m_pLinkEval = m_pLinkEvalShared.get();
    if (!m_pLinkEval)
        return false;

    m_pUFUtil->SetInfo(tools);

    // Stays 0 for an ordinary leg of route type 0. A start on a track part or any other route type
    // takes the reduced-search percentage; only after that do pedestrians and cyclists get the
    // values of their own parameters.
    uint32 errorPercent = 0;
    const IRoutingParameters* params = prefs->GetRoutingParameters();
    if (start->m_trackPartIndex != -1 || prefs->GetRouteType() != 0)
        errorPercent = CRoutingDjkAStar::GetReducedSearchErrorPercent();
    else if (params && prefs->GetTransportMode() == 2)
        errorPercent = params->GetPedestrianParams().m_astarErrorPercent;
    else if (params && prefs->GetTransportMode() == 3)
        errorPercent = params->GetBikeParams().m_astarErrorPercent;

    m_pAStarShared = CRoutingDjkAStar::Produce(prefs, tools, start, dest, m_pLinkEval, errorPercent);
    m_pAStar = m_pAStarShared.get();
    if (!m_pAStar)
        return false;

    // The first attempt, with no fallback methods, always uses 1; so does a retry without routing
    // parameters.
    const float multiplier = (methods == 0 || !params) ? 1.0f : params->GetFallbackExtendedSearchMultiplier();
    m_meetTracker.SetInfo(tools, this, &m_altGen, m_pCDMEval, m_pAStar, &m_queueFwd, &m_queueBwd, multiplier);

    m_pathArrayGen.SetInfo(start, dest, prefs, tools, routeCount > 1, m_pLinkEvalShared, m_pCDMEvalShared,
                           verifyShortcuts);

    m_useRestrictions = m_pLinkEval->UseRestrictionsAndCDMs();
    m_dropStaleUnpriced = !m_pLinkEval->PricingLeavesState();
    m_hashTable.m_canGrow = true;
    m_calcType = prefs->GetCalculationType();
    m_verifyShortcuts = verifyShortcuts;

    // The link record gets a reader only when elevation enters the cost; otherwise one left from
    // an earlier leg is dropped.
    if (prefs->IsRoutingCostWithElevation())
        m_linkData.Set(tools->GetReaderPtr());
    else
        m_linkData.Reset();
    return true;
}

bool CRoutingDijkstra::InitMembers()
{
    // These settings have to be in place before MoveToNextHT is called to provide the first table.
    m_hashTable.m_initSize = m_limits.GetMaxTotalLinksToCheck();
    m_hashTable.m_tableCount = 0;
    m_hashTable.m_loadFactor = 0.7;
    if (!m_hashTable.MoveToNextHT()) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Not enough memory for route, aborting operation", "Routing", PZ_FUNC_NAME);
        SetError(kRouteErrNoMemory);
        return false;
    }
    m_queueFwd.Clear();
    m_queueBwd.Clear();
    // Records of an earlier search may predate a map update.
    m_linkRecords.Clear();
    // Clears the code of an earlier attempt, which would otherwise end DoDijkstra after its first
    // settled entry.
    SetError(0);
    return true;
}

bool CRoutingDijkstra::ComputeRoute(uint32 methods)
{
    const TSearchEnd end{m_linkRecords};
    if (!m_pCollection || !m_pLinkEval)
        return false;
    if (!InitMembers())
        return false;
    if (!InsertStartDestEdges(methods)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Inserting initial edges failed, aborting routing", "Routing", PZ_FUNC_NAME);
        return false;
    }
    if (!DoDijkstra(methods))
        return false;
    if (!m_altGen.GenerateRoutes()) {
        // The best meeting edge left the store: no route, and the caller must be told so.
        if (GetError() == 0)
            SetError(kRouteErrNoPath);
        return false;
    }
    return DoDijkstra_SetWaypointsFromBestMapObjectCandidates(methods);
}

bool CRoutingDijkstra::ComputeRouteOverTrack(const pz::vector<TRouteFavLink>& favLinks, uint32 methods)
{
    if (!m_pLinkEval || !m_pAStar)
        return false;
    // Changes helpers that SetInfo has prepared, so it has to run after SetInfo and before the
    // search. The A* part stays disabled until SetInfo produces a new one.
    m_pLinkEval->SetFavoriteLinks(favLinks);
    m_limits.SwitchOff();
    m_pAStar->m_disabled = true;
    return ComputeRoute(methods);
}

uint32 CRoutingDijkstra::GetRoute(bool optimal, CBaseRoute& route)
{
    // Returns 0 for a route, 1 when there is no edge or link list left to build from, and 2 when
    // the links could not be turned into a route.
    SSetlEdge* edge = optimal ? m_altGen.GetOptimalRoute() : m_altGen.GetNextAltRoute();
    if (!edge)
        return 1;
    pz::deque<SEdgeDirID>* links = m_pathComposer.ComposeLinkIDList(edge);
    if (!links)
        return 1;
    uint32 cost;
    // Both sides have counted the link they meet on, so its cost is taken off once: 500 + 400 - 30
    // = 870. An edge without this extension gives the cost of its one side less 1, and an edge
    // with none of these flags gives 0xFFFFFFFE.
    if (edge->m_flags & kSetlExt)
        cost = edge->m_ext->m_costFwd + edge->m_ext->m_costBwd - edge->m_ext->m_linkCost;
    else if (edge->m_flags & kSetlFwd)
        cost = edge->GetCost(true) - 1;
    else if (edge->m_flags & kSetlBwd)
        cost = edge->GetCost(false) - 1;
    else
        cost = 0xFFFFFFFEu;
    switch (m_pathArrayGen.GenPathLinkArray(*links, route, cost, optimal)) {
    case CRoutingPathArrayGen::PathOk:
        return 0;
    case CRoutingPathArrayGen::PathDetour:
        // The detour took the optimal route's place: the route found first is an alternative now.
        m_altGen.DemoteOptimalToAlternative();
        return 0;
    default:
        return 2;
    }
}

void CRoutingDijkstra::AcceptLastAlternativeRoute()
{
    m_altGen.AcceptLastAlternative();
}

// Adds one method to those already tried, or returns 0 when no further retry is offered, so
// feeding the result back in comes to an end. The link limit and the full store each have a single
// remedy. No path and missing data go down the list below: starting from 0, the first retry has
// kFallbackEnterNoRouting and the second adds the next method whose condition holds.
uint32 CRoutingDijkstra::GetNextFallbackMethods(uint32 methods)
{
    switch (GetError()) {
    case kRouteErrLinkLimit:
        return (methods & kFallbackDoubleDistance) ? 0 : methods | kFallbackDoubleDistance;
    case kRouteErrStoreFullNoLimits:
        return (methods & kFallbackRow1500) ? 0 : methods | kFallbackRow1500;
    case kRouteErrMissingData:
        if (m_stopOnMissingData)
            return 0;
        break;
    case kRouteErrNoPath:
        break;
    default:
        return 0;
    }
    if (!(methods & kFallbackEnterNoRouting))
        return methods | kFallbackEnterNoRouting;
    // An empty forward queue shows that the start side ran out of links; with entries left,
    // opening its access direction is not tried.
    if (!(methods & kFallbackIgnoreAccessDir) && m_queueFwd.Empty() && m_accessDir != IRoutePreferencesModule::eAccessBoth)
        return methods | kFallbackIgnoreAccessDir;
    if (!(methods & kFallbackEnterRestricted))
        return methods | kFallbackEnterRestricted;
    if (!(methods & kFallbackClosuresAsRoadblocks))
        return methods | kFallbackClosuresAsRoadblocks;
    // Other start links are tried only for the first segment and outside navigation mode, and
    // again only if the start side ran dry.
    if (!(methods & kFallbackStartCandidates) && m_queueFwd.Empty() && !(m_pStart && m_pStart->GetNavigationMode()) &&
        m_segmentIndex == 0)
        return methods | kFallbackStartCandidates;
    if (!(methods & kFallbackDestCandidates) && m_queueBwd.Empty())
        return methods | kFallbackDestCandidates;
    if (!(methods & kFallbackEnterAvoided))
        return methods | kFallbackEnterAvoided;
    return 0;
}

bool CRoutingDijkstra::DoDijkstra_SelectSide(uint32 cf, uint32 cb, bool previousForward)
{
    // With costs 600 and 100 the forward side waits, as 600 exceeds 500; with 400 and 100 the
    // sides alternate. The products are 64-bit, since five times a cost above 858993459 would wrap
    // in 32 bits.
    if (uint64(cf) > kSideBalance * cb)
        return false;
    if (uint64(cb) > kSideBalance * cf)
        return true;
    return !previousForward;
}

bool CRoutingDijkstra::DoDijkstra(uint32 methods)
{
    // The first turn goes to the backward side.
    bool forward = true;
    bool stopped = false;
    // Both sides are needed for a meeting, so the loop ends as soon as either queue is empty.
    while (!m_queueFwd.Empty() && !m_queueBwd.Empty()) {
        // These references are only good until the Pop below changes the queue.
        const SQueuedEdge& topFwd = *m_queueFwd.Top();
        const SQueuedEdge& topBwd = *m_queueBwd.Top();
        forward = DoDijkstra_SelectSide(topFwd.m_cost, topBwd.m_cost, forward);
        // When missing data is not accepted, one missing link ends the search, even if a meeting
        // has been found already.
        if (m_stopOnMissingData && m_missingDataCount > 0) {
            SetError(kRouteErrMissingData);
            return false;
        }
        // The search stops only once both sides have reached their stop cost; one side still below
        // its own keeps it going.
        if (topFwd.m_key < m_meetTracker.m_stopCostFwd || topBwd.m_key < m_meetTracker.m_stopCostBwd) {
            SQueuedEdge entry;
            GetPQ(forward)->Pop(entry);
            // The sides mostly alternate, and settling queues only on its own side: the other
            // side's top is the likeliest next entry.
            PrefetchTop(!forward);
            SSetlEdge* settled = nullptr;
            // A usable cost for the opposite direction means that the other side has reached this
            // edge as well, so it is a meeting.
            if (DoDijkstra_SettleLink(forward, entry, settled, methods) && settled &&
                settled->GetCost(!forward) <= kMaxSearchCost)
                m_meetTracker.OnBidiMeet(settled);
        } else {
            stopped = true;
            break;
        }
        // Cancelling uses the same exit as any other error and is noticed after each settled
        // entry.
        if (m_pProgress && m_pProgress->IsAbortOperation())
            SetError(kRouteErrCancelled);
        if (GetError() != 0)
            return false;
    }
    // Needed only when a queue ran empty: it works out why no meeting was found. A stop by cost
    // without a meeting is reported as no path just below.
    if (!stopped)
        DoDijkstra_NoQueueToProceed();
    const bool met = !m_meetTracker.m_meetList.empty();
    if (GetError() == 0 && !met)
        SetError(kRouteErrNoPath);
    if (GetError() == kRouteErrNoPath && !met)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> No Path Found", "Routing", PZ_FUNC_NAME);
    return GetError() == 0;
}

bool CRoutingDijkstra::DoDijkstra_GetQueueProceed(bool& forward)
{
    if (m_queueFwd.Empty() || m_queueBwd.Empty())
        return false;
    forward = DoDijkstra_SelectSide(m_queueFwd.Top()->m_cost, m_queueBwd.Top()->m_cost, forward);
    return true;
}

bool CRoutingDijkstra::DoDijkstra_GetQueueProceed(bool& forward, uint32 maxCost)
{
    if (m_queueFwd.Empty() && m_queueBwd.Empty())
        return false;
    // A side that is empty or has reached all its targets counts as kNoSearchCost, so the other
    // one is chosen while it has work left. Equal costs go to the backward side.
    const uint32 cf =
        (!m_queueFwd.Empty() && m_targetsDoneFwd < m_targetCountFwd) ? m_queueFwd.Top()->m_cost : kNoSearchCost;
    const uint32 cb =
        (!m_queueBwd.Empty() && m_targetsDoneBwd < m_targetCountBwd) ? m_queueBwd.Top()->m_cost : kNoSearchCost;
    const bool chooseForward = cf < cb;
    // The cheaper side's next cost decides: at costs of 40 and 70, a maxCost of 30 ends the search
    // and 40 lets it go on. The caller's forward is left unchanged when it ends.
    if (maxCost < (chooseForward ? cf : cb))
        return false;
    forward = chooseForward;
    return true;
}

bool CRoutingDijkstra::DoDijkstra_NoQueueToProceed()
{
    if (m_meetTracker.m_meetList.empty()) {
        // Missing data is named first, as the gap may be what kept the sides apart. Fewer links
        // read than allowed means that the search was exhausted; otherwise the limit ended it.
        // GetNextFallbackMethods answers each of these differently.
        if (m_missingDataCount > 0)
            SetError(kRouteErrMissingData);
        else if (m_limits.GetLinksRead() < m_limits.GetMaxTotalLinksToCheck())
            SetError(kRouteErrNoPath);
        else
            SetError(kRouteErrLinkLimit);
    }
    return true;
}

void CRoutingDijkstra::DoDijkstra_NoQueueToProceedToTargetLinks()
{
    // One target reached is enough for success, even if others were not.
    if (m_targetHit)
        return;
    SetError(m_missingDataCount > 0 ? kRouteErrMissingData : kRouteErrNoPath);
}

bool CRoutingDijkstra::ReadLinkRouteData(DBReader::TLinkRoutingData* record, uint64 linkId, bool cached)
{
    // Only the member record goes through the cache; any other record is read from the map. With
    // cached false the member is read afresh too, but the result is still stored for later calls.
    const bool own = record == &m_linkData;
    if (own && cached && m_pTools && m_linkRecords.Get(linkId, *record))
        return true;
    if (m_pTools && record && m_pTools->ReadLinkRouteData(record, int64(linkId))) {
        if (own)
            m_linkRecords.Put(linkId, *record);
        return true;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Fail to access link at %llu", "Routing", PZ_FUNC_NAME, (unsigned long long)linkId);
    return false;
}

SQueuedEdge* CRoutingDijkstra::InsertQueueEntry(bool forward, uint32 key)
{
    SQueuedEdge* entry = GetPQ(forward)->InsertNewSegment(key);
    // Null means that the queue could not take another entry. The error set here stops the search
    // loop, and the caller has to check the pointer before filling the entry.
    if (!entry) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Not enough memory for route, aborting operation", "Routing", PZ_FUNC_NAME);
        SetError(kRouteErrNoMemory);
    }
    return entry;
}
