#pragma once
// The A* estimate of the cost still to go to the other waypoint, and by how many percent it may
// mislead, which the meet tracker adds to its stop costs. For now the search runs as plain
// Dijkstra: the object is switched off, every estimate is 0 and the error percent is 0; the
// distance-based variants later replace these bodies behind the same interface.
#include <DBReader/LinkRoutingData.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class CDBTools;
class CRouteWaypoint;
class CRoutingLinkEval;
class IRoutePreferencesData;
struct SSetlEdge;

class CRoutingDjkAStar : public pzAlloc {
public:
    // The object for one search, SetInfo done; empty when SetInfo fails or memory is short.
    static pz::shared_ptr<CRoutingDjkAStar> Produce(const IRoutePreferencesData* prefs, CDBTools* tools,
                                                    const CRouteWaypoint* start, const CRouteWaypoint* dest,
                                                    const CRoutingLinkEval* eval, uint32 errorPercent);
    // The error percent of a search that follows a track or is not the fastest kind.
    static uint32 GetReducedSearchErrorPercent() { return 10; }

    CRoutingDjkAStar() = default;
    virtual ~CRoutingDjkAStar() = default;

    // By how many percent the estimates may fall short, for the best meet cost so far and the
    // link settled last.
    virtual uint32 GetHeuristicErrorPercent(uint32 cost, DBReader::TLinkRoutingData* record) const;
    // The estimate from the record's first (firstNode) or second node to the side's target: the
    // destination forward, the start backward. 0 while switched off.
    virtual uint32 GetAstarCost(bool forward, const DBReader::TLinkRoutingData& record, bool firstNode) const;
    // Keeps the toolbox and the evaluator for the search. True.
    virtual bool SetInfo(CDBTools* tools, const CRouteWaypoint* start, const CRouteWaypoint* dest,
                         const CRoutingLinkEval* eval);

    // The queue keys a settled edge reached by both sides stands for; a key above 0x7FFFFFFE
    // reads 0. False when the edge's link cannot be read.
    bool GetEdgeInfo(SSetlEdge* edge, uint32& keyFwd, uint32& keyBwd);

    uint32 m_distanceKm = 0;
    // Every estimate 0: the search is plain Dijkstra. The over-track search sets it too.
    bool m_disabled = true;
    pz::Vec2<int> m_startPos;
    pz::Vec2<int> m_destPos;
    CDBTools* m_pDBTools = nullptr;
    const CRoutingLinkEval* m_pLinkEval = nullptr;
};
