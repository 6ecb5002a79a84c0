#pragma once
// Hands out the routes of one bidirectional search from the meeting points the meet tracker
// collected: every meeting edge stands for the path of its forward predecessors back to the start
// and its backward predecessors on to the destination. First the optimal path, then, by ascending
// meet cost, paths whose stretch away from the paths handed out so far (the plateau cost) is long
// enough, and at the end the kept candidates once more. Owned by value by its search driver.
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CRoutingDjkBidiMeetTraker;
class CRutHashTable;
class IRoutePreferencesData;
class IRoutingParameters;

class CRoutingDjkAlternativeGen {
public:
    CRoutingDjkAlternativeGen() = default;
    CRoutingDjkAlternativeGen(const CRoutingDjkAlternativeGen&) = delete;
    CRoutingDjkAlternativeGen& operator=(const CRoutingDjkAlternativeGen&) = delete;

    // routeCount routes are wanted (0 counts as 1); the limits of the preferences' transport mode
    // (car and truck, pedestrian, bike; others keep theirs). Called before the tracker's SetInfo.
    // Empties the candidates: those of an earlier search point into its settled edges. True.
    bool SetInfo(uint32 routeCount, const IRoutePreferencesData* prefs, CRutHashTable* hashTable,
                 CRoutingDjkBidiMeetTraker* tracker);
    // After a successful search: sorts the meet list, sets the thresholds from the optimal cost
    // and takes the cheapest meeting point as the optimal one. False without a meeting point or
    // when the cheapest meeting edge is not in the store.
    bool GenerateRoutes();
    // Marks the optimal path; its meeting edge (null before GenerateRoutes succeeded).
    SSetlEdge* GetOptimalRoute();
    // The meeting edge of the next alternative; null when none is left.
    SSetlEdge* GetNextAltRoute();
    // The caller kept the alternative just handed out: it is not offered again as a candidate.
    void AcceptLastAlternative();
    // The optimal path comes back as the next alternative, without a plateau test.
    void DemoteOptimalToAlternative();
    // The part of an alternative of length that no earlier route may share, relaxed in the
    // second phase.
    uint32 GetMinUniqueLength(uint32 length) const;
    // The first edge of the optimal path on the side, following its predecessors (kept for the
    // plateau test); null without an optimal edge or when the chain is broken.
    SSetlEdge* GetOptimalStartEdge(bool forward);

    // The cost of the stretch of edge's path that no marked path covers; 0 for a path that starts
    // on another first link than the optimal one or only joins two alternatives.
    uint32 GetPathPlateauCost(const SSetlEdge* edge) const;
    // Marks the new stretch of the current edge's path, from the edge both ways up to the first
    // marked edge.
    void MarkLastPath(bool optimal);
    // The two meeting edges stand for the same path: the same edges in the same order.
    static bool CheckIdenticalPaths(const SSetlEdge* a, const SSetlEdge* b);
    // No complex record in force bans a turn of the meeting edge's path as it stands now. The
    // detours of complex records queue connections below the search's front, so edges settled
    // before may take a better label after their meet was checked, and the path through that
    // meet with them; only searches whose complex records blocked something are checked.
    bool PathPassesComplexRecords(const SSetlEdge* edge) const;

    uint32 GetRouteCount() const { return m_routeCount; }
    uint32 GetOptimalCost() const { return m_optimalCost; }

    CRutHashTable* m_pHashTable = nullptr;
    CRoutingDjkBidiMeetTraker* m_pMeetTracker = nullptr;
    const IRoutingParameters* m_pRoutingParams = nullptr;
    SSetlEdge* m_pOptimalEdge = nullptr;
    uint32 m_optimalCost = 0;
    SSetlEdge* m_pOptimalStartFwd = nullptr;
    SSetlEdge* m_pOptimalStartBwd = nullptr;
    SSetlEdge* m_pCurrentEdge = nullptr;
    uint32 m_currentCost = 0;
    bool m_bSecondPhase = false;
    uint32 m_plateauAcceptCost = 0;
    uint32 m_plateauKeepCost = 0;
    uint32 m_maxAltCost = 0;
    pz::deque<SSetlEdge*> m_candidates;
    uint32 m_routeCount = 1;
    uint32 m_costIncreaseCap = 0;
    uint32 m_plateauCostCap = 0;
    uint32 m_uniqueLengthCap = 0;

private:
    // The thresholds' percentages; zeros without parameters.
    void GetThresholds(uint32& plateauCost, uint32& uniqueLength, uint32& plateauKeep, uint32& costIncrease) const;
    // Sorts the meet list by ascending meet cost (in-place heap sort).
    void SortMeetList();
    // Drops the front entry of the meet list.
    void PopMeet();
};
