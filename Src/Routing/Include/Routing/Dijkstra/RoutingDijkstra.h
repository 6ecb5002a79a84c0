#pragma once
// The graph search between two waypoints over the map's routing records: a forward search from
// the start and a backward one from the destination, each with its own queue, sharing one store
// of settled edges, until the meet tracker says they met well enough. One object per calculation
// module call, used on the routing worker thread; the only thing another thread touches is the
// abort flag of the progress data, read after every settled link.
//
// Calling order: SetInfo with a fallback methods word, one compute call with the same word, then
// GetRoute; after a failure GetNextFallbackMethods gives the next word to try (0: none left).
// Failures are route calculation error codes in the collection data.
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RoutingDijkstraLimits.h>
#include <Routing/Dijkstra/RoutingDjkAStar.h>
#include <Routing/Dijkstra/RoutingDjkAlternativeGen.h>
#include <Routing/Dijkstra/RoutingDjkBidiMeetTraker.h>
#include <Routing/Dijkstra/RoutingDjkComplexCDM.h>
#include <Routing/Dijkstra/RoutingDjkLinkPathComposer.h>
#include <Routing/Dijkstra/RoutingDjkTargetLinks.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Dijkstra/RoutingPathArrayGen.h>
#include <Routing/Dijkstra/RutHashTable.h>
#include <Routing/Dijkstra/RutLinkRecordCache.h>
#include <Routing/Dijkstra/RutPriorityQueue.h>
#include <Routing/Dijkstra/RutSearchRecords.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingDjkProgress.h>

class CBaseRoute;
class CRouteCollectionData;
class CRouteProgressData;
class CRouteWaypoint;
class CRoutingCDMEval;
class CRoutingUFUtil;
class IRoutePreferencesData;
class ITrafficHelper;
class IUserRoadblocks;
struct TRouteFavLink;

// Route calculation error codes the search writes into the collection data.
enum : int32 {
    kRouteErrNoPath = 1,
    kRouteErrLinkLimit = 2,
    kRouteErrStoreFullAvoidMotorways = 3,
    kRouteErrStoreFullNoLimits = 6,
    kRouteErrNoMemory = 7,
    kRouteErrCancelled = 11,
    kRouteErrMissingData = 15,
};

// Fallback methods: the relaxations a calculation module retries a failed search with.
enum : uint32 {
    kFallbackEnterNoRouting = 0x1,
    kFallbackEnterRestricted = 0x2,
    kFallbackClosuresAsRoadblocks = 0x4,
    kFallbackStartCandidates = 0x8,
    kFallbackDestCandidates = 0x10,
    kFallbackIgnoreAccessDir = 0x20,
    kFallbackEnterAvoided = 0x40,
    kFallbackRow1500 = 0x80,
    kFallbackDoubleDistance = 0x100,
};

class CRoutingDijkstra : public pzAlloc {
public:
    // The cost context of a link being settled: whether its path already runs inside a user
    // roadblock (the entry carries kQueueInRoadblock), and whether the evaluator found one here.
    class TCostListener : public ICostListener {
    public:
        bool IsEnterUserRoadblock() const override;
        void SetUserRoadblock() const override;

        mutable bool m_roadblockMet = false;
        const SQueuedEdge* m_entry = nullptr;
    };

    // Everything empty: no tables (growth allowed), empty queues, a record holder bound to no
    // reader.
    CRoutingDijkstra();
    ~CRoutingDijkstra();
    CRoutingDijkstra(const CRoutingDijkstra&) = delete;
    CRoutingDijkstra& operator=(const CRoutingDijkstra&) = delete;

    // Prepares one search; false when no evaluator fits the request.
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs,
                 CRouteCollectionData* collection, CDBTools* tools, const CRoutingDjkProgress::Info& progress,
                 ITrafficHelper* traffic, IUserRoadblocks* roadblocks, unsigned char routeCount, bool verifyShortcuts,
                 IRoutePreferencesModule::EAccessDirection accessDir, uint32 methods, bool overTrack);
    // Opens the first settled-edge table and empties the queues; error 7 when it cannot.
    bool InitMembers();

    // The single pair.
    bool ComputeRoute(uint32 methods);
    // The single pair over a track part: its favourite links priced, no limits, no A*.
    bool ComputeRouteOverTrack(const pz::vector<TRouteFavLink>& favLinks, uint32 methods);

    // The many-to-many one-to-one leg: waypoints [first, split) are the starts, [split, end) the
    // destinations; hit gets the travel measure of the optimal path and the two waypoints joined.
    bool ComputeRoute(const pz::vector<pz::shared_ptr<CRouteWaypoint>>& waypoints, uint32 first, uint32 split,
                      SRutDjkHitLink& hit);

    // Reachable ranges from the start: every settled link sorted into the first range (at or
    // after the current one) whose bound holds its entry cost. ranges in seconds or metres.
    bool ComputeRangeRoute(const pz::vector<uint32>& ranges, uint32 methods);
    bool DoRangeDijkstra(uint32 methods);
    // Drops ranges without a two-dimensional box, then asks the outline builder.
    bool GetRangeRoutes(pz::vector<pz::vector<pz::Vec2<int>>>& outlines);
    const pz::vector<CRoutingPathArrayGen::TRangeRouteInfo>& GetRangeRouteInfos() const { return m_rangeRoutes; }

    // One source set to many targets: the slices of waypoints by the four first indexes
    // (0xFFFFFFFF none), each side with its own targets, until all are finished or maxWeight.
    bool ComputeRouteToTargetLinks(const pz::vector<pz::shared_ptr<CRouteWaypoint>>& waypoints, uint32 fwdStartFirst,
                                   uint32 bwdStartFirst, uint32 fwdTargetFirst, uint32 bwdTargetFirst,
                                   bool directedTargets, uint32 maxWeight, pz::vector<SRutDjkHitLink>& hits);
    bool DoDijkstraToLinks(uint32 maxCost, bool directedTargets);
    // The side's cost to the target point through edge (just settled); 0xFFFFFFFF when the point
    // cannot be reached through it.
    uint32 DoDijkstra_GetTargetLinkCost(bool forward, const SRutDjkTargetLink& target, const SSetlEdge& edge);
    bool GetHitLinks(const pz::deque<CRouteWaypoint*>& fwdStarts, const pz::deque<CRouteWaypoint*>& bwdStarts,
                     pz::vector<SRutDjkHitLink>& hits);
    // Travel measures (metres, or the cost of a shortest car); 0xFFFFFFFF on failure.
    uint32 DoDijkstra_GetDistanceToTargetLink(bool forward, const pz::deque<CRouteWaypoint*>& starts,
                                              const SRutDjkTargetLink& target, CRouteWaypoint*& source);
    uint32 DoDijkstra_GetRouteDistance(const SSetlEdge& meetEdge, const pz::deque<CRouteWaypoint*>& starts,
                                       const pz::deque<CRouteWaypoint*>& dests, CRouteWaypoint*& dest,
                                       CRouteWaypoint*& start);
    // What a kept one-to-many result needs no more once its search ended: the queues. The
    // settled edges and the targets that GetRouteToTargetLink reads stay.
    void ReleaseQueues();
    // The route to a hit target: 0 built, 1 no path, 2 the calculation links could not be made.
    uint32 GetRouteToTargetLink(bool forward, uint32 index, CBaseRoute& route, CRouteWaypoint* from,
                                CRouteWaypoint* to);
    const pz::vector<SRutDjkTargetLink>& GetTargets(bool forward) const { return forward ? m_targetsFwd : m_targetsBwd; }

    // Builds the optimal route (optimal) or the next alternative into route: 0 built, 1 no such
    // route, 2 the calculation links could not be made.
    uint32 GetRoute(bool optimal, CBaseRoute& route);
    void AcceptLastAlternativeRoute();
    // The next relaxation to try after a failure with methods, by the collection's error code;
    // 0 when nothing is left.
    uint32 GetNextFallbackMethods(uint32 methods);

    // The routing record of the link settled last.
    DBReader::TLinkRoutingData* GetLastSettledLinkAttrs() { return &m_linkData; }
    CRutPriorityQueue* GetPQ(bool forward) { return forward ? &m_queueFwd : &m_queueBwd; }

    // The main loop.
    bool DoDijkstra(uint32 methods);
    // Both queues hold entries: forward is set by the side selection. False when either is empty.
    bool DoDijkstra_GetQueueProceed(bool& forward);
    // The target-link form: a side counts while it has entries and targets left; false when no
    // side counts or the chosen side's top cost is above maxCost.
    bool DoDijkstra_GetQueueProceed(bool& forward, uint32 maxCost);
    // A queue ran empty: without a meet, error 15, 1 or 2. Always true.
    bool DoDijkstra_NoQueueToProceed();
    void DoDijkstra_NoQueueToProceedToTargetLinks();
    // The side to settle next from the top costs: the backward side when cf > 5 cb, the forward
    // side when cb > 5 cf, else the side opposite to the previous one. Unsigned throughout.
    static bool DoDijkstra_SelectSide(uint32 cf, uint32 cb, bool previousForward);

    // Link settling.
    bool DoDijkstra_SettleLink(bool forward, SQueuedEdge& entry, SSetlEdge*& settled, uint32 methods);
    uint32 DoDijkstra_SettleLink_GetCostAtEndOfLink(bool forward, SQueuedEdge& entry);
    uint32 DoDijkstra_SettleLink_HandleRestrictions(bool forward, SQueuedEdge& entry, bool enteredAtFirst,
                                                    uint32& restrictionWord);
    bool DoDijkstra_SettleLink_HandleConnections(bool forward, SQueuedEdge& entry, SSetlEdge*& settled,
                                                 bool enteredAtFirst, uint32 queueFlags, uint32 fromPenalty);
    bool DoDijkstra_SettleLink_HandleConnections_Conn(bool forward, const SRutDjkConnInf& conn, bool firstNode,
                                                      uint32& astar, uint32 penalty);
    void RequestForceConnect(bool forward, const SRutDjkConnInf& conn);
    // The limits let the side read a link of level (always, with the limits switched off).
    bool LinkReadAllowed(bool forward, uint8 level) const
    {
        return m_limits.IsSwitchedOff() ||
               (!m_limits.IsLinksReadLimitReached() && m_limits.IsLevelAllowed(forward, level));
    }
    // What queuing a connection takes from the link it leaves, the same for every connection:
    // the entry flags (the connection info's queue flags and the link's own kinds) and the cost
    // on the side of the settled edge the connections leave from.
    struct TConnFrom {
        uint32 entryFlags;
        uint32 fromCost;
    };
    TConnFrom ConnFromOf(bool forward, const SRutDjkConnInf& conn) const;
    // HandleConnections_Conn with what the link gives already taken.
    bool QueueConnection(bool forward, const SRutDjkConnInf& conn, bool firstNode, uint32& astar, uint32 penalty,
                         TConnFrom& from);
    // Starts loading the kept record and the settled slots of the entry at the top of the side's
    // queue: it is settled soon, and both are cache misses in a large search.
    void PrefetchTop(bool forward);

    // Start and destination edges.
    bool InsertStartDestEdges(uint32 methods);
    bool InsertStartDestEdges(const pz::deque<CRouteWaypoint*>& starts, const pz::deque<CRouteWaypoint*>& dests,
                              uint32& maxCost);
    uint32 InsertStartDestEdges_InsertSegment(bool isStart, bool dirFlag, uint32 queueFlags, int approach);
    bool InsertStartDestEdges_GetQueueFlags(CRouteWaypoint* wp, uint32& flags);
    bool InsertStartDestEdges_SetInfoForWP(bool isStart, uint32 flags);
    bool InsertStartDestEdges_SetAllowDirectMeet();
    bool InsertStartDestEdges_ValidateDirection(IRoutePreferencesModule::EAccessDirection dir, bool dirFlag);
    bool DoDijkstra_SetWaypointsFromBestMapObjectCandidates(uint32 methods);

    // Reads the routing record of linkId into record through the toolbox; logs "Fail to access
    // link" and answers false when it cannot be read. Into m_linkData the record cache serves it
    // unless the caller has just found it missing there (cached false).
    bool ReadLinkRouteData(DBReader::TLinkRoutingData* record, uint64 linkId, bool cached = true);
    // Copies a kept record's head's whole record into m_linkData and points the head there.
    void TakeRecord(CRutLinkRecordCache::THead& head);
    // Queues a blank entry with key on the side; error 7 (and null) when the queue cannot grow.
    SQueuedEdge* InsertQueueEntry(bool forward, uint32 key);
    // The collection's error code; 0 without a collection.
    int32 GetError() const;
    void SetError(int32 error);

    // Read by the tests and the neighbours of the search.
    CRutHashTable& GetHashTable() { return m_hashTable; }
    CRoutingDjkBidiMeetTraker& GetMeetTracker() { return m_meetTracker; }
    CRoutingDjkAlternativeGen& GetAlternativeGen() { return m_altGen; }
    CRoutingDjkComplexCDM& GetComplexCDM() { return m_complexCDM; }
    CRoutingPathArrayGen& GetPathArrayGen() { return m_pathArrayGen; }
    CRoutingDijkstraLimits& GetLimits() { return m_limits; }
    const CRutLinkRecordCache& GetLinkRecords() const { return m_linkRecords; }
    const CRutPriorityQueue& GetQueue(bool forward) const { return forward ? m_queueFwd : m_queueBwd; }
    CRoutingLinkEval* GetLinkEval() { return m_pLinkEval; }
    CRoutingCDMEval* GetCDMEval() { return m_pCDMEval; }
    CRoutingDjkAStar* GetAStar() { return m_pAStar; }
    IRoutePreferencesModule::EAccessDirection GetAccessDir() const { return m_accessDir; }
    int32 GetMissingDataCount() const { return m_missingDataCount; }
    uint32 GetCrowDistance() const { return m_crowDistance; }

private:
    // Gives the kept records back when a search ends, however it ends: what reads its result
    // afterwards (routes, hits, ranges) reads the map, and a large search kept up to 64 MB.
    struct TSearchEnd {
        CRutLinkRecordCache& records;
        ~TSearchEnd() { records.Release(); }
    };

    SSetlEdge::TExtStore m_extStore;
    // Conditional-manoeuvre records and entrance restrictions are consulted only when set.
    bool m_useRestrictions = false;
    // An entry whose start cost already reaches its side's cost at the link's end is dropped
    // unpriced; not where pricing leaves state behind (the evaluator's PricingLeavesState).
    bool m_dropStaleUnpriced = false;

    CDBTools* m_pTools = nullptr;
    CRouteWaypoint* m_pStart = nullptr;
    CRouteWaypoint* m_pDest = nullptr;
    const IRoutePreferencesData* m_pPrefs = nullptr;
    CRouteCollectionData* m_pCollection = nullptr;

    IRoutePreferencesModule::EAccessDirection m_accessDir = IRoutePreferencesModule::eAccessBoth;
    bool m_stopOnMissingData = false;
    // Links whose record holds no data or whose shortcut failed verification.
    int32 m_missingDataCount = 0;
    uint32 m_lastLinkCost = 0;

    pz::shared_ptr<CRoutingDjkAStar> m_pAStarShared;

    CRoutingDjkBidiMeetTraker m_meetTracker;
    CRoutingDjkLinkPathComposer m_pathComposer;
    CRoutingDjkAlternativeGen m_altGen;
    CRoutingDjkComplexCDM m_complexCDM;
    CRoutingPathArrayGen m_pathArrayGen;
    CRoutingDijkstraLimits m_limits;

    CRutHashTable m_hashTable;
    CRutPriorityQueue m_queueFwd;
    CRutPriorityQueue m_queueBwd;

    // The link being settled; every settle overwrites it.
    DBReader::TLinkRoutingDataEx m_linkData;
    // The records this search has read into m_linkData.
    CRutLinkRecordCache m_linkRecords;

    int32 m_segmentIndex = 0;
    CRouteProgressData* m_pProgress = nullptr;

    pz::shared_ptr<CRoutingLinkEval> m_pLinkEvalShared;
    pz::shared_ptr<CRoutingCDMEval> m_pCDMEvalShared;
    CRoutingLinkEval* m_pLinkEval = nullptr;
    CRoutingCDMEval* m_pCDMEval = nullptr;
    CRoutingDjkAStar* m_pAStar = nullptr;

    // Owned.
    CRoutingUFUtil* m_pUFUtil = nullptr;

    int m_calcType = 0;
    TCostListener m_costListener;

    // Candidate links near the waypoints; kept between retries of one object.
    pz::vector<CDBTools::TMapObject> m_startCandidates;
    pz::vector<CDBTools::TMapObject> m_destCandidates;

    // Per side, a waypoint link's id to the cost of the approach to that link.
    pz::map<uint64, uint32> m_approachFwd;
    pz::map<uint64, uint32> m_approachBwd;

    // The target-link search: targets per side, how many are finished, whether any got a cost.
    uint32 m_targetCountFwd = 0;
    uint32 m_targetCountBwd = 0;
    uint32 m_targetsDoneFwd = 0;
    uint32 m_targetsDoneBwd = 0;
    bool m_targetHit = false;
    bool m_verifyShortcuts = false;

    pz::vector<CRoutingPathArrayGen::TRangeRouteInfo> m_rangeRoutes;
    pz::vector<SRutDjkTargetLink> m_targetsFwd;
    pz::vector<SRutDjkTargetLink> m_targetsBwd;

    // How hits are measured, from the route type and transport mode.
    enum EMeasure { eMeasureCost, eMeasureConverted, eMeasureLength };
    EMeasure GetMeasureMode() const;
    // Default speed / 57.6: a cost in sixteenths of a second as metres.
    float GetMeasureFactor() const;
    // A link's side-only cost in the measure (the length mode reads the link).
    bool MeasureEdge(bool forward, const SSetlEdge& edge, EMeasure mode, uint32& value);
    // The edges strictly between edge and its side's first edge, summed; first gets that edge.
    bool MeasureChain(bool forward, const SSetlEdge& edge, EMeasure mode, uint64& sum, const SSetlEdge*& first);

    // Great-circle metres between the waypoints' positions on their links.
    uint32 m_crowDistance = 0;
};
