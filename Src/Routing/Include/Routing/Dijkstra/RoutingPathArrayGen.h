#pragma once
// Turns a found path, the directed link ids from the first link of the route to the last, into
// the route's calculation links: shortcuts expanded into their map links, each link's length,
// speed, direction, waypoint and turn cost, the waypoints' links trimmed to their positions, and
// travel times and traffic delays with the route's totals. One generator per graph search (or
// outside routing client), used on the routing worker thread.
#include <DBReader/LinkRoutingData.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RutSearchRecords.h>
#include <Routing/Module/BaseRoute.h>

class CDBTools;
class CRCLink;
class CRouteWaypoint;
class CRoutingCDMEval;
class CRoutingLinkEval;
class IRoutePreferencesData;
class IRoutingUFDecoder;
struct TLinkPathData;

class CRoutingDjkProgress;

class CRoutingPathArrayGen {
public:
    // One reachable range: the settled edges sorted into it (in settling order), the box of
    // their links' end nodes (all zero while empty) and its bound in search cost units.
    struct TRangeRouteInfo {
        pz::deque<const SSetlEdge*> m_edges;
        pz::Envelope<int> m_envelope;
        uint32 m_maxCost = 0;
    };
    enum TPathStatus : uint32 {
        // The links were appended to the route.
        PathOk = 0,
        // Appended, then replaced by the calculation data of a detour round highway traffic.
        PathDetour = 1,
        // A shortcut could not be expanded; nothing was appended.
        PathExpandError = 2,
        // A link's routing record could not be read; the links before it stay, no totals.
        PathReadError = 3,
    };

    CRoutingPathArrayGen() = default;
    ~CRoutingPathArrayGen();
    CRoutingPathArrayGen(const CRoutingPathArrayGen&) = delete;
    CRoutingPathArrayGen& operator=(const CRoutingPathArrayGen&) = delete;

    // Binds the generator to one calculation the first time; later calls only replace the
    // waypoints, the preferences and verifyShortcuts. Empty evaluators are made here. False when
    // an evaluator or the shortcut decoder (caching when cachedDecoder) cannot be made.
    bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* dest, const IRoutePreferencesData* prefs, CDBTools* tools,
                 bool cachedDecoder, pz::shared_ptr<CRoutingLinkEval> linkEval,
                 pz::shared_ptr<CRoutingCDMEval> cdmEval, bool verifyShortcuts);
    // Appends the path's links to the route. cost (the path's search cost) plays no part; times
    // come from the links. useTraffic asks for traffic times and delays.
    TPathStatus GenPathLinkArray(const pz::deque<SEdgeDirID>& path, CBaseRoute& route, uint32 cost, bool useTraffic);

    // Travel time and traffic delay of one link; data may be null (the link's id and the start
    // waypoint then stand for the record). False when traffic closes the link (delay -1).
    bool SetTravelTimeAndDelay(CRCLink& link, const DBReader::TLinkRoutingData* data);
    // The path with its shortcuts replaced by their components; false when one cannot be had.
    bool GenPathLinkArray_ExpandUFLinks(const pz::deque<SEdgeDirID>& in, pz::deque<SEdgeDirID>& out);
    // The turn cost into the next entry, and the ferry boarding penalty added to prevLink.
    bool GenPathLinkArray_SetPenaltyConnectToNextPrev(pz::deque<SEdgeDirID>& path, uint32 index,
                                                      DBReader::TLinkRoutingData& data, TLinkPathData* rec,
                                                      CRCLink* prevLink);
    // The start's number on the first entry, the destination's on the last, 0x7FFF between.
    bool GenPathLinkArray_SetAttrs_WaypointNum(TLinkPathData& rec, pz::deque<SEdgeDirID>& path, uint32 index);
    bool GenPathLinkArray_ReadEdge(pz::deque<SEdgeDirID>& path, uint32 index, DBReader::TLinkRoutingData& data);
    void GenPathLinkArray_SetAttrs_Generic(TLinkPathData& rec, const DBReader::TLinkRoutingData& data);
    void GenPathLinkArray_SetAttrs(pz::deque<SEdgeDirID>& path, uint32 index, TLinkPathData& rec,
                                   const DBReader::TLinkRoutingData& data);

    // Outlines of the ranges, one point vector per range. No outline builder exists: false,
    // outlines untouched.
    static bool GenPathRangeArray(const pz::vector<TRangeRouteInfo>& ranges,
                                  pz::vector<pz::vector<pz::Vec2<int>>>& outlines, const CRoutingDjkProgress* progress);

    // The detour round highway traffic; empty until that search is built.
    pz::shared_ptr<CBaseRoute> AccurateSearchForHighwayTrafficDetour(CBaseRoute& route);

    // What the last GenPathLinkArray call was handed, for the search's own checks.
    const pz::deque<SEdgeDirID>& GetLastLinks() const { return m_lastLinks; }
    uint32 GetLastCost() const { return m_lastCost; }
    bool GetLastOptimal() const { return m_lastOptimal; }
    uint32 GetCallCount() const { return m_calls; }

    CRoutingLinkEval* GetLinkEval() const { return m_linkEval.get(); }
    IRoutingUFDecoder* GetUFDecoder() const { return m_pUFDecoder; }
    bool GetVerifyShortcuts() const { return m_bVerifyShortcuts; }

private:
    // The scratch record's fixed values.
    static void ClearPathData(TLinkPathData& rec);
    // Speed in m/s for timing: the link's, or the request's default where the link has none.
    double TimingSpeedMS(const CRCLink& link) const;
    // The fraction of a waypoint's link the route uses, with its heading turned for an inverse
    // link.
    void TrimWaypointLink(CRCLink& link, uint32 index, uint32 count);

    CDBTools* m_pDBTools = nullptr;
    CRouteWaypoint* m_pStartWp = nullptr;
    CRouteWaypoint* m_pDestWp = nullptr;
    bool m_bPrevLinkFerry = false;
    bool m_bPedestrianOrBike = false;
    bool m_bVerifyShortcuts = false;
    pz::shared_ptr<CRoutingLinkEval> m_linkEval;
    pz::shared_ptr<CRoutingCDMEval> m_cdmEval;
    // Owned.
    IRoutingUFDecoder* m_pUFDecoder = nullptr;
    const IRoutePreferencesData* m_pPrefs = nullptr;

    pz::deque<SEdgeDirID> m_lastLinks;
    uint32 m_lastCost = 0;
    bool m_lastOptimal = false;
    uint32 m_calls = 0;
};
