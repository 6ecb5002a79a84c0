#pragma once
// The A* estimate of the cost still to go to the other waypoint: the straight-line distance from
// a link's node to that waypoint, priced by the link evaluator. It also tells the meet tracker by
// how many percent the estimate may mislead, so that the tracker can widen its stop costs. The
// variants differ in the distance measure (spherical, or the cheaper flat one of the simplified
// form) and in the error percent (fixed at creation, or from the meet cost's average speed).
#include <DBReader/LinkRoutingData.h>
#include <DBTools/WGS84Utils.h>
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
    // The object for one search, SetInfo done: a fixed variant for a non-zero errorPercent, the
    // variable one for 0, each in its simplified form when the preferences ask path algorithm 1.
    // Empty when SetInfo fails or memory is short.
    static pz::shared_ptr<CRoutingDjkAStar> Produce(const IRoutePreferencesData* prefs, CDBTools* tools,
                                                    const CRouteWaypoint* start, const CRouteWaypoint* dest,
                                                    const CRoutingLinkEval* eval, uint32 errorPercent);
    // The error percent of a search that follows a track or is not the fastest kind.
    static uint32 GetReducedSearchErrorPercent() { return 10; }

    CRoutingDjkAStar() = default;
    virtual ~CRoutingDjkAStar() = default;

    // By how many percent the estimates may fall short, for the best meet cost so far and the
    // link settled last (null: none).
    virtual uint32 GetHeuristicErrorPercent(uint32 cost, DBReader::TLinkRoutingData* record) const = 0;
    // The estimate from the record's first (firstNode) or second node to the side's target: the
    // destination forward, the start backward. 0 while switched off or without an evaluator.
    virtual uint32 GetAstarCost(bool forward, const DBReader::TLinkRoutingData& record, bool firstNode) const;
    // Keeps the toolbox and the evaluator, takes the waypoints' positions on their links and the
    // distance between them. True.
    virtual bool SetInfo(CDBTools* tools, const CRouteWaypoint* start, const CRouteWaypoint* dest,
                         const CRoutingLinkEval* eval);

    // Starts loading what the estimate from node to the side's target asks first: a settled link
    // asks it of the node it is left at, a little after it is read.
    void PrefetchEstimate(const pz::Vec2<int>& node, bool forward) const
    {
        __builtin_prefetch(&m_distanceMemo[MemoSlot(node, forward)]);
    }

    // The queue keys a settled edge reached by both sides stands for: each side's cost plus its
    // estimate, less half the link's own cost for a two-sided edge; a key out of 0..0x7FFFFFFE
    // (a side that has no cost among them) reads 0. False when the edge's link cannot be read.
    bool GetEdgeInfo(SSetlEdge* edge, uint32& keyFwd, uint32& keyBwd);

    uint32 m_distanceKm = 0;
    // Every estimate 0: the search is plain Dijkstra. The over-track search sets it.
    bool m_disabled = false;
    pz::Vec2<int> m_startPos;
    pz::Vec2<int> m_destPos;
    CDBTools* m_pDBTools = nullptr;
    const CRoutingLinkEval* m_pLinkEval = nullptr;

protected:
    // The two positions' own terms of the spherical distance, taken once by SetInfo: every
    // estimate measures to one of them.
    CWGS84Utils::TEarthPoint m_startEarth;
    CWGS84Utils::TEarthPoint m_destEarth;

    using TDistance = uint32 (*)(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    // Spherical distance in metres, rounded half away from zero.
    static uint32 EarthDistanceM(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    // The flat local distance in whole metres.
    static uint32 FlatDistanceM(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    // GetAstarCost with the variant's distance measure.
    uint32 AstarCostBy(TDistance distance, bool forward, const DBReader::TLinkRoutingData& record,
                       bool firstNode) const;

private:
    // The spherical distances last measured from nodes to each side's target: a node is left once
    // for every link that enters it on each side, and its trigonometry is most of an estimate.
    // Direct-mapped by the node; side 0 marks an empty slot. Emptied by SetInfo, which moves the
    // targets.
    struct TDistanceMemo {
        int32 x;
        int32 y;
        uint32 metres;
        uint32 side;
    };
    static constexpr uint32 kDistanceMemoBits = 12;
    static uint32 MemoSlot(const pz::Vec2<int>& node, bool forward)
    {
        const uint32 hash =
            (uint32(node.x) * 0x9E3779B1u) ^ (uint32(node.y) * 0x85EBCA77u) ^ (forward ? 0x5bd1e995u : 0u);
        return hash >> (32 - kDistanceMemoBits);
    }
    mutable TDistanceMemo m_distanceMemo[1u << kDistanceMemoBits] = {};
    uint32 EarthDistanceToTarget(const pz::Vec2<int>& node, bool forward) const;
};

// The error percent given at creation, whatever the search met.
class CFixedRoutingDjkAStar : public CRoutingDjkAStar {
public:
    explicit CFixedRoutingDjkAStar(uint32 errorPercent) : m_errorPercent(errorPercent) {}
    uint32 GetHeuristicErrorPercent(uint32 cost, DBReader::TLinkRoutingData* record) const override;

    uint32 m_errorPercent;
};

// The error percent from the average speed the meet cost implies over the waypoints' distance:
// a slow or short trip leaves the estimate far below the truth, so its bounds widen more; a
// ferry's boarding penalty doubles it.
class CVariableRoutingDjkAStar : public CRoutingDjkAStar {
public:
    uint32 GetHeuristicErrorPercent(uint32 cost, DBReader::TLinkRoutingData* record) const override;
};

// A variant whose estimates take the flat distance in place of the spherical one.
template <class TBase> class CSimplifiedRoutingDjkAStar : public TBase {
public:
    using TBase::TBase;
    uint32 GetAstarCost(bool forward, const DBReader::TLinkRoutingData& record, bool firstNode) const override
    {
        return this->AstarCostBy(&CRoutingDjkAStar::FlatDistanceM, forward, record, firstNode);
    }
};
