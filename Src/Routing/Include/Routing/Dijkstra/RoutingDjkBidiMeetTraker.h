#pragma once
// Watches where the forward and the backward search meet: decides whether an edge both reached
// is an acceptable meeting point (the conditional-manoeuvre records across it included), keeps
// the meeting points for the alternatives, remembers the best one and sets from it the two stop
// costs at which the search ends. Owned by value by its search; every pointer is borrowed from it.
#include <Routing/Dijkstra/RutSearchRecords.h>

class CDBTools;
class CRoutingCDMEval;
class CRoutingDijkstra;
class CRoutingDjkAStar;
class CRoutingDjkAlternativeGen;
class CRutPriorityQueue;

class CRoutingDjkBidiMeetTraker {
public:
    // One accepted meeting point.
    struct _BidiMeetInfo {
        SEdgeDirID m_edgeId;
        uint32 m_meetCost;
    };

    // The edge window of the restriction check: the meeting edge in the middle, up to ten
    // forward ancestors before it and ten backward ancestors after it, a null slot at each end.
    static constexpr uint32 kCdmWindowSlots = 23;
    static constexpr uint32 kCdmWindowCentre = 11;
    static constexpr uint32 kCdmWindowSide = 10;

    CRoutingDjkBidiMeetTraker();
    CRoutingDjkBidiMeetTraker(const CRoutingDjkBidiMeetTraker&) = delete;
    CRoutingDjkBidiMeetTraker& operator=(const CRoutingDjkBidiMeetTraker&) = delete;
    ~CRoutingDjkBidiMeetTraker() = default;

    // Starts a search: keeps the pointers and the error factor, stop costs and best meet cost at
    // 0xFFFFFFFF, start bounds 0, direct meets allowed on any edge, all meets collected when
    // the alternatives generator wants more than one route, cache and meet list empty. True.
    bool SetInfo(CDBTools* tools, CRoutingDijkstra* dijkstra, CRoutingDjkAlternativeGen* altGen,
                 CRoutingCDMEval* cdmEval, CRoutingDjkAStar* aStar, CRutPriorityQueue* queueFwd,
                 CRutPriorityQueue* queueBwd, float heuristicErrorFactor);
    // A start segment of the side was queued at cost: the side's stop cost stays above it.
    void OnNewStartSegment(bool forward, uint32 cost);
    // When start and destination share a link, the directed link that runs from start to
    // destination: then a meet without predecessors on any other directed link is refused.
    void SetDirectMeetEdge(const SEdgeDirID& id);

    // One side settled edge, which the other side had reached: true when it was recorded.
    bool OnBidiMeet(SSetlEdge* edge);
    // The conditional-manoeuvre records across the meeting point let the path pass; the answer
    // for the edge checked last is kept.
    bool OnBidiMeet_CheckCDMs(SSetlEdge* edge);
    // One link pair of the window: true when either is null or no record of e1's link concerns
    // the way into e2; false too when e1's link cannot be read. slot is e1's place in the window.
    bool OnBidiMeet_CheckCDMs_CheckEdge(SSetlEdge* e1, SSetlEdge* e2, SSetlEdge** slot, uint32 window);
    // Fills a window of kCdmWindowSlots slots around centre (centre[0] = edge) with up to count
    // ancestors per side; false only for a null edge.
    bool OnBidiMeet_CheckCDMs_BuildEdgeArrays(SSetlEdge* edge, uint32 count, SSetlEdge** centre);
    // The direct-meet and cost tests: better is set for a cost at or below the best; false for a
    // refused direct meet (or an edge only one side holds), true for a better meet,
    // m_bCollectAllMeets for a worse one.
    bool OnBidiMeet_CheckCostAndDirectMeet(SSetlEdge* edge, bool& better);
    // Appends the meeting point. True.
    bool OnBidiMeet_AddOptimalMeetPoint(SSetlEdge* edge);
    // The best meet becomes edge's, and both stop costs are taken from it.
    void OnBidiMeet_UpdateStopCosts(SSetlEdge* edge);
    // Stop costs of plain Dijkstra: the end of the meeting link on each side plus its share. True.
    bool OnBidiMeet_UpdateStopCosts_PQDijkstra(SSetlEdge* edge);
    // Stop costs from the A* keys widened by the heuristic error; false (nothing changed) when
    // the edge's keys cannot be had.
    bool OnBidiMeet_UpdateStopCosts_PQAStar(SSetlEdge* edge);
    // key widened by the error percent of the best meet cost times the factor.
    uint32 OnBidiMeet_UpdatePQStopCosts_AStarStopCostFromMeetCost(uint32 key);

    // The meet cost of an edge both sides reached: the whole path through it, its link once.
    static uint32 MeetCost(const SSetlEdge* edge);

    bool m_bAllowDirectMeet = true;
    bool m_bCollectAllMeets = false;
    CRoutingDijkstra* m_pDijkstra = nullptr;
    CDBTools* m_pDBTools = nullptr;
    CRoutingDjkAlternativeGen* m_pAltGen = nullptr;
    CRoutingCDMEval* m_pCDMEval = nullptr;
    CRoutingDjkAStar* m_pAStar = nullptr;
    CRutPriorityQueue* m_pQueueFwd = nullptr;
    CRutPriorityQueue* m_pQueueBwd = nullptr;
    pz::deque<_BidiMeetInfo> m_meetList;
    uint32 m_stopCostFwd = kNoSearchCost;
    uint32 m_stopCostBwd = kNoSearchCost;
    uint32 m_startBoundFwd = 0;
    uint32 m_startBoundBwd = 0;
    uint32 m_bestMeetCost = kNoSearchCost;
    SEdgeDirID m_bestMeetEdgeId;
    SSetlEdge* m_cdmCheckedEdge = nullptr;
    bool m_bCdmCheckResult = false;
    float m_heuristicErrorFactor = 1.0f;
    // The only directed link accepted as a meet without predecessors; empty for any.
    SEdgeDirID m_directMeetEdgeId;
};
