#pragma once
// Hands out the routes of one bidirectional search from the meeting points the meet tracker
// collected. This form offers the optimal route only: the tracker's best meeting edge, and no
// alternatives.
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

    // routeCount routes are wanted (0 counts as 1). Called before the tracker's SetInfo. True.
    bool SetInfo(uint32 routeCount, const IRoutePreferencesData* prefs, CRutHashTable* hashTable,
                 CRoutingDjkBidiMeetTraker* tracker);
    // After a successful search: the optimal meeting edge is the tracker's best one. False
    // without a meeting point or when that edge is not in the store.
    bool GenerateRoutes();
    SSetlEdge* GetOptimalRoute() { return m_pOptimalEdge; }
    // None.
    SSetlEdge* GetNextAltRoute() { return nullptr; }
    void AcceptLastAlternative() {}
    void DemoteOptimalToAlternative() {}
    // The first edge of the optimal path on the side, following its predecessors; null without
    // an optimal edge or when the chain is broken.
    SSetlEdge* GetOptimalStartEdge(bool forward);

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
    uint32 m_routeCount = 1;
};
