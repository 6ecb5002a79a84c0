#pragma once
// The records of the one-to-many search: one target of one side, and one reported hit.
#include <Platform/Types.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CRouteWaypoint;

struct SRutDjkTargetLink {
    // Tile word and link word of the target waypoint's link (0xFFFFFFFF in both for none).
    SEdgeDirID m_id;
    // The settled edge through which the target got its cost; null until then.
    SSetlEdge* m_hitEdge = nullptr;
    CRouteWaypoint* m_waypoint = nullptr;
    // Best cost found to the target point.
    uint32 m_cost = kNoSearchCost;

    uint64 Key() const { return (uint64(m_id.m_tileId) << 32) | m_id.m_linkDir; }
};

struct SRutDjkHitLink {
    // The travel measure: metres for most requests, search cost for a shortest car.
    uint32 m_distance = kNoSearchCost;
    // Index of the target in its side's list as the list stands after the search.
    uint32 m_targetIndex = 0;
    CRouteWaypoint* m_targetWaypoint = nullptr;
    // The start waypoint of that side whose link the path begins on.
    CRouteWaypoint* m_sourceWaypoint = nullptr;
};
