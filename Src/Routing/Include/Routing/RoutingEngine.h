#pragma once
// The routing engine: drives one route request through the route module pipeline on one state
// vector and keeps the result (the main route, its legacy path arrays and the alternatives) for
// every later query. The live route derives from it and replaces the virtual operations.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/SpinThreadSync.h>
#include <Platform/Types.h>
#include <Routing/Module/RouteSerializer.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/WaypointsList.h>

class CDBTools;
class CWGS84Utils;
class IBaseRoute;
class IEVHelper;
class IRDRouteElement;
class IRDRouteLink;
class IRDSegment;
class IRoutePreferencesModule;
class IRouteWaypointData;
class IRoutingParameters;
class ITrafficHelper;
class IUserRoadblocks;
struct TRouteStateVector;
struct TOrigRouteData;

namespace DBReader {
class CDBReader;
}
namespace pz {
class BinMem;
class Stream;
class StringW;
class Time;
} // namespace pz
namespace public_transit {
class IPublicTransit;
}
namespace qor {
class IRoutePreferences;
enum EUnitSystem : int;
}

// One route link of the legacy path links.
struct TLinkPathData {
    pz::Envelope<int> m_envelope;
    pz::Vec2<int> m_firstPoint{0x7FFFFFFF, 0x7FFFFFFF}; // first point of the raw geometry
    int32 m_linkIdLow = -1;  // the link id's low word; 0x7FFFFFFF for a link off the road network
    int32 m_length = 0;      // metres
    int32 m_length2 = 0;     // metres; the same distance again, 0 on a leg's doubled entry
    int32 m_time = 0;        // seconds
    int32 m_turnCost = 0;    // seconds into the next link; only the graph search's path conversion writes it
    int32 m_elementIndex = -1;            // the path segment that holds the link
    int32 m_linkIdHigh = 0x7FFFFFFF;      // the link id's high word, the tile
    int32 m_speed = 127;                  // km/h; x 16 in the graph search's path conversion
    int32 m_routeLinkIndex = -1;          // position in driving order, 0 the route's first link
    int64 m_departure = 0;                // public transport: microseconds; a ride link: its seconds
    int64 m_arrival = 0;                  // public transport: microseconds
    pz::shared_ptr<IRDRouteLink> m_routeLink;
    int16 m_waypointIndex = 0x7FFF;       // the waypoint the link carries; 0x7FFF none
    bool m_inverse = false;               // travelled against the digitised direction
    uint8 m_mapDrawType = 0x7F;           // from the link's class
    int32 m_transitKind = 0;              // 1 a ride link, else the leg's transit kind, 0 none
};

// One instruction of the legacy path segments.
struct TPathSegmentData {
    double m_heading = 0.0; // at the guidance point
    pz::Vec2<int> m_position{-1, -1};
    int32 m_reserved = -32640;
    // The guidance point's text.
    pz::StringW m_instruction;
    int32 m_legEnd = -1;         // the element that ends this element's leg
    int32 m_roundaboutExit = -1; // the exit of a roundabout instruction, -1 otherwise
    int32 m_linkIndex = -1;      // the path link after the turn
    // The direction's legacy code, also the id of its text: 0xC6D9E12E leaving, 0x066A21B6 arriving
    // at a waypoint or the destination.
    uint32 m_kind = 0x3DC6328D;
    uint8 m_reservedByte = 0xFF;
    uint8 m_mapDrawType = 0xFF;
    pz::StringW m_region; // ISO country code of the guidance's link
    pz::shared_ptr<IRDRouteElement> m_routeElement;
    // Departure entries only: the leg they start.
    pz::shared_ptr<IRDSegment> m_segment;
    // 8 with signposts, or-ed with 1 at a waypoint arrival (0x066A21B6) and 3 for any other event.
    uint8 GetTurnInfo() const;
};

class CRoutingEngine : public pzAlloc {
public:
    // The engine's own code sets Idle, Calculating, Ready and Failed; the live route drives the
    // rest. 1..4 count as running.
    enum TStatus : int32 {
        Failed = -1,
        Idle = 0,
        OnlineNeeded = 1,
        WaitingForConnection = 2,
        Calculating = 3,
        OnlineRequested = 4,
        RetryPending = 5,
        Ready = 6,
    };

    // The steps of the live route's state machine.
    enum TActions : int32 {
        Tick = 0,
        Start = 1,
        Restart = 2,
        Cancel = 3,
    };

    class IListener {
    public:
        virtual ~IListener() = default;
        // A waypoint was inserted into or deleted from the list.
        virtual void WaypointsUpdated() = 0;
        // ResetPath dropped a route.
        virtual void RouteUpdated() = 0;
    };

    // The texts of a computed route that GetFormattedRouteItem builds.
    enum TFormattedRouteItem : int32 {
        eRouteSummary = 0,    // index -1 for the whole route, else a path segment
        eTurnInstruction = 1,
        eFollowRoad = 2,
        eSignpost = 3,
    };

    // The compact records of a request's settings and of an earlier route's links. Each reader
    // answers false at the first value it cannot read, keeping what it filled before.
    class CPreferencesSerializer {
    public:
        // Sets the preferences and units from a navigation settings word (shifted: every bit
        // from 10 up one place higher); always true.
        static bool LoadNavigationSettings(qor::IRoutePreferences& preferences, unsigned long word, bool shifted,
                                           qor::EUnitSystem& units);
        // The public-transport settings, little-endian, no keys:
        //
        //   u64 flags (bit 0 arrival-time algorithm, bits 1-2 sorting, 3 wheelchair, 4 bikes)
        //   i64 departure slot, always -1 | u32 min transfer min | u32 max transfer min
        //   u32 max walk | i32 transit kinds | u8 n | n x i32 route group ids
        //
        // False at the first failed write, or for more group ids than the one-byte count holds.
        static bool SavePTSettings(const qor::IRoutePreferences& preferences, pz::Stream& stream);
        static bool LoadPTSettings(qor::IRoutePreferences& preferences, pz::Stream& stream, pz::Time& departure);
        static bool DecodeRoutingInfo(TRoutingInfo& info, pz::Stream& stream);
        // The (link value, turn cost) pairs; empty when a pair is cut inside its cost.
        static pz::vector<pz::pair<uint64, uint32>> DecodeRouteHeaderLinks(pz::BinMem& stream);
        // Clears the module's track first; an empty stream is no track and true.
        static bool DecodeRouteTrack(IRoutePreferencesModule& module, pz::BinMem& stream);
        // An empty stream keeps the route's links and answers true.
        static bool DecodeRouteLinks(TOrigRouteData& route, pz::BinMem& stream);
    };

    explicit CRoutingEngine(IListener* listener);
    static CRoutingEngine* Create(IListener* listener);

    // Virtual slots, in order; the live route overrides every one.
    virtual ~CRoutingEngine();
    virtual void Calculate();
    virtual void Abort();
    virtual bool GetTurnInstruction(pz::StringW& out, unsigned int index) const;
    virtual void Execute();
    virtual pz::shared_ptr<CDBTools> GetRoutingDBreader() const;
    virtual void WGSToolsUpdated(const CWGS84Utils& utils);

    // Life, preferences and waypoints.
    bool Init(DBReader::CDBReader* reader, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
              pz::shared_ptr<public_transit::IPublicTransit>* publicTransit, IEVHelper* evHelper);
    bool SetPreferences(const qor::IRoutePreferences* preferences, const IRoutingParameters* parameters, int unitSystem,
                        const pz::Time& departure);
    // Snaps waypoint to the nearest road and fills its names: the link id, 0 on failure.
    static uint64 SetWaypointData(TWayPoint* waypoint, CDBTools* tools, const qor::IRoutePreferences* preferences,
                                  uint32 option);
    uint64 SetWaypointData(TWayPoint* waypoint, uint32 option);
    void ResetPath(bool notify);
    void CleanUp(bool deleteWaypoints);
    bool Encode(IRouteSerializer::EProtocolVersion version, pz::Stream& stream);
    void ManyToManyPedestrianCalculation(DBReader::CDBReader* reader, const pz::Vec2<float>& from,
                                         const pz::Vec2<float>& to);
    void OneToOnePedestrianCalculation(DBReader::CDBReader* reader, const pz::Vec2<float>& from,
                                       const pz::Vec2<float>& to);

    // Accessors.
    CWaypointsList* Waypoints() { return &m_waypoints; }
    const CWaypointsList* Waypoints() const { return &m_waypoints; }
    // The request's preferences module; null before Init.
    IRoutePreferencesModule* GetPreferencesModule() const { return m_prefModule.get(); }
    bool IsReady() const { return m_state == Ready; }
    bool IsRunning() const { return m_state >= OnlineNeeded && m_state <= OnlineRequested; }
    bool IsRoutingPossible();
    int GetError() { return m_routingInfo.m_error; }
    void SetRouteCalculationError(int error);
    pz::deque<TLinkPathData>* GetPathLinkObj() { return &m_pathLinks; }
    const pz::deque<TLinkPathData>* GetPathLinkObj() const { return &m_pathLinks; }
    pz::deque<TPathSegmentData>* GetPathSegmentObj() { return &m_pathSegments; }
    const pz::deque<TPathSegmentData>* GetPathSegmentObj() const { return &m_pathSegments; }
    const pz::shared_ptr<IBaseRoute>& GetBaseRoute() const { return m_baseRoute; }
    pz::shared_ptr<IRouteWaypointData> GetBaseWaypointData();
    bool Execute_PTSearchPath() { return false; }
    bool RebuildPathSegments();

    // The calculation and its publication.
    bool Execute_DoMultiSearchPath();
    bool Execute_DoUpdatePath();
    bool Execute_EVSearchPath();
    bool PublishCalculationResults();

    // Alternatives and route queries.
    bool AddAlternativeRoute(pz::shared_ptr<CRoutingEngine> alternative);
    void PrepareAlternativeRoutes(IRoutingParameters& parameters);
    static int GetMaxAlternativesCount(unsigned int transportMode);
    static bool RoutesSort(const CRoutingEngine* a, const CRoutingEngine* b, unsigned int delayA, unsigned int delayB,
                           unsigned int threshold);
    void ComputeArcCosMedian();
    float GetArcCosMedian(bool recompute);
    unsigned int TranslatePathLinkIndex(unsigned int index) const;
    bool GetRouteLinks(int& endIndex, unsigned int distance, int& startIndex);
    int GetElevation(int distance, float& elevation) const;

    // Exports.
    bool Export(pz::BinMem& stream, int format);
    bool ExportV2(pz::Stream& stream, int format, unsigned flags);
    bool GetFormattedRouteItem(pz::StringW& out, TFormattedRouteItem item, int index) const;
    void GetFollowRoadInstruction(pz::StringW& out, unsigned index) const;
    void GetSignpostInstruction(pz::StringW& out, unsigned index) const;

protected:
    pz::deque<TPathSegmentData> m_pathSegments;
    pz::deque<TLinkPathData> m_pathLinks;
    CWaypointsList m_waypoints;
    TRoutingInfo m_routingInfo;
    pz::shared_ptr<IBaseRoute> m_baseRoute;
    TWayPoint m_gpsWaypoint;
    ITrafficHelper* m_pTrafficHelper = nullptr;
    IUserRoadblocks* m_pUserRoadblocks = nullptr;
    IEVHelper* m_pEVHelper = nullptr;
    pz::vector<pz::shared_ptr<CRoutingEngine>> m_AltRoutes;
    pz::shared_ptr<TRouteStateVector> m_stateVector;
    pz::shared_ptr<IRouteSerializer> m_onlineSerializer;
    TStatus m_state = Idle;
    IListener* m_pListener = nullptr;
    pz::shared_ptr<CDBTools> m_dbTools;
    pz::shared_ptr<IRoutePreferencesModule> m_prefModule;
    const qor::IRoutePreferences* m_pPreferences = nullptr;

    // Abort reads the state from any thread while the calculating thread replaces it: the
    // engine's own thread replaces it only through SetStateVector, and reads it as it is.
    void SetStateVector(pz::shared_ptr<TRouteStateVector> state);

private:
    // Guards the pointer m_stateVector, not the state; held for a pointer copy or swap.
    mutable pz::SpinThreadSync m_stateSync;

    // The list snaps inserted waypoints and tells the listener.
    friend class CWaypointsList;

    CRoutingEngine(const CRoutingEngine&) = delete;
    CRoutingEngine& operator=(const CRoutingEngine&) = delete;
};
