#pragma once
// Turns a found path, the directed link ids from the first link to the last, into the route's
// calculation links. This form builds nothing yet: it keeps what it was handed, answers 0, and
// the route stays empty.
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CBaseRoute;
class CDBTools;
class CRouteWaypoint;
class CRoutingCDMEval;
class CRoutingLinkEval;
class IRoutePreferencesData;

class CRoutingPathArrayGen {
public:
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs, CDBTools* tools,
                 bool alternatives, CRoutingLinkEval* linkEval, CRoutingCDMEval* cdmEval, bool verifyShortcuts);
    // 0 built; 1 replaced by a detour (the optimal route only); anything else failed.
    uint32 GenPathLinkArray(const pz::deque<SEdgeDirID>& links, CBaseRoute& route, uint32 cost, bool optimal);

    // What the last call was handed.
    const pz::deque<SEdgeDirID>& GetLastLinks() const { return m_lastLinks; }
    uint32 GetLastCost() const { return m_lastCost; }
    bool GetLastOptimal() const { return m_lastOptimal; }
    uint32 GetCallCount() const { return m_calls; }

private:
    pz::deque<SEdgeDirID> m_lastLinks;
    uint32 m_lastCost = 0;
    bool m_lastOptimal = false;
    uint32 m_calls = 0;
    bool m_alternatives = false;
    bool m_verifyShortcuts = false;
};
