#pragma once
// CNavigationSys: the guidance engine of the navigation service. It hears every improved position
// of the position service, places it on the navigated route (or follows the road in free drive),
// steps the navigation state and copies its status into the API navigation instruction.
//
// All of it runs on the API thread; it takes no lock of its own. Map views, overlays and alarm
// services derive test navigations from it, hence the virtual queries.
#include <API/PositionService.h>
#include <Engine/Navigation/NavigationInfo.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

#include <cstdarg>
#include <functional>
#include <memory>

class CDBTools;
class CSpeakTurns;
class IRDRouteLink;
class IRDTimeDistance;

namespace esm {
namespace datatypes {
class IMapMatchPosition;
class IPosition;
} // namespace datatypes
namespace newdp {
class IPositionProvider;
}
} // namespace esm

namespace qor {
namespace sense {
class IDataSource;
class IPosition;
} // namespace sense
} // namespace qor

namespace Sound {
class Prompt;
}

namespace qorImpl {
class CMapView;
class CNavigationInstruction;
class CPositionService;
} // namespace qorImpl

namespace Sound {
class Prompt;
}

// The navigation events. Each listener hears the event, the position (empty for 0, the last one
// for 1 and 4) and a value: the shown instruction id for 3, else 0. A map view shows the turn
// arrow of event 3's id and hides it on event 4.
enum TNavigationEvents : int {
    eNavEventRouteSet = 0,
    eNavEventRouteUpdated = 1,
    eNavEventPosition = 2,
    eNavEventNextTurnChanged = 3,
    eNavEventRouteCleared = 4,
};

class CNavigationSys : public qor::IPositionListener, public pzAlloc {
public:
    // Navigation states (values 0 and 2..11; below 2 waits for the first usable position).
    enum ENavState : int32 {
        eNavIdle = 0,
        eNavFirstPosition = 2,
        eNavOffRoute = 3,
        eNavOffRouteKeepDirection = 4,
        eNavOnRoute = 5,
        eNavRouteStarted = 6,
        eNavGuiding = 7,
        eNavRoadblocksChanged = 8,
        eNavRoadblocksRecalc = 9,
        eNavWaypointSkipped = 10,
        eNavWaypointSkippedRecalc = 11,
    };
    // Route announcement states shared with the spoken-instruction driver.
    enum EAnnounceState : int32 {
        eAnnounceNone = 0,
        eAnnounceRecalcRequested = 1,
        eAnnouncePending = 2,
        eAnnounceStillPending = 3,
        eAnnounceSpokenNow = 4,
        eAnnounceDone = 5,
    };
    // Tunnel states.
    enum ETunnelState : int32 { eTunnelUnknown = 0, eTunnelOutside = 1, eTunnelInside = 2 };
    // Instruction types the navigation tells apart.
    static constexpr uint32 kDepartureType = 0xC6D9E12Eu;
    static constexpr uint32 kWaypointReachedType = 0x066A21B6u;
    // The voice prompt's ids used here.
    static constexpr unsigned short kPromptRestrictedDestination = 8;
    static constexpr unsigned short kPromptUTurn = 60;
    // The log component of the navigation's lines.
    static constexpr const char* kLogTag = "Navigation";

    // The shared last-matched position: the link and point of the last live driving match.
    struct CLastMatchedPositionInfo {
        uint64 linkId = 0;
        bool fromReferenceNode = false;
        double longitude = 0.0, latitude = 0.0;
    };
    // Travelled distance and time of the current navigation.
    struct TTraveled {
        float distanceM = 0.0f;
        int32 timeMs = 0;
        float averageSpeed = 0.0f; // metres per millisecond
        pz::Time lastSample;
        bool enabled = false;
        bool firstSample = true;
    };
    // The passed-waypoint detector's state.
    struct TWaypointDrop {
        uint32 referenceDistanceM = 0xFFFFFFFFu;
        uint32 currentDistanceM = 0xFFFFFFFFu;
        bool armed = true;
    };
    using TWaypointEntry = pz::pair<int, pz::Geometry2D<int>::PPointPosToLine>;

    // Everything at its initial value, the four time-and-distance values made; Init makes the rest.
    CNavigationSys();
    ~CNavigationSys() override;
    CNavigationSys(const CNavigationSys&) = delete;
    CNavigationSys& operator=(const CNavigationSys&) = delete;

    // Binds to the position service (not owned): the map toolbox, the driver when the SDK has a
    // voice prompt, the scratch link, the instruction and the records. False when one of them
    // cannot be made.
    virtual bool Init(qorImpl::CPositionService* positions);

    // Position input: the second is the pipeline's entry.
    void onNewPosition(std::shared_ptr<qor::sense::IPosition> position) override { (void)position; }
    void onNewPosition(std::weak_ptr<qor::sense::IDataSource> source,
                       std::shared_ptr<qor::sense::IPosition> position) override;

    // Pipeline steps.
    // False when the position ended the route (final destination reached).
    bool ProcessPosition(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IPosition> position);
    // True when a link was processed; false without a map-match result or when the matched link
    // cannot be described.
    bool UpdateMatch(const pz::shared_ptr<esm::datatypes::IPosition>& position, bool unused = false);
    void ProcessMatchingLink(pz::shared_ptr<IRDRouteLink> link);
    void UpdateNavigation();
    void SpeakTurns();
    void CheckAndUpdateUTurnSpeak();
    // The prompt settings changed: the stages are due again.
    virtual void ResetTurnAnnounced();
    // The status into the API instruction; match may be null.
    void FillNavigationInstruction(std::shared_ptr<qor::sense::IPosition> position,
                                   const esm::datatypes::IMapMatchPosition* match);
    // Debug state: 0 on success, -11 for an unknown id (nothing written).
    int GetStateInfo(int id, va_list args) const;
    int GetStateInfo(int id, ...) const;

    // Queries.
    virtual bool IsNavigatingRouteValid() const;
    // True while a route is set.
    virtual bool IsNavigationEnabled() const { return bool(m_RoutePtr); }
    // The current instruction, owned by the navigation; null before Init.
    virtual const qorImpl::CNavigationInstruction* GetCurrentInstruction() const { return m_navInstruction; }
    // The current time and distance to the final and to the next intermediate destination,
    // refreshed at every position.
    virtual pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToFinalDestination() const { return m_navInfo.tdToFinal; }
    virtual pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToNextDestination() const
    {
        return m_navInfo.tdToIntermediate;
    }
    virtual bool IsNavigationWithRoute() const { return IsNavigatingRouteValid(); }
    // From the current instruction: metres to the next turn (both distance parts of its time and
    // distance to the next turn) and the speed in m/s; false without an instruction.
    virtual bool GetNextTurnDistanceAndSpeed(double& metres, double& speedMps) const;
    // The navigated route; empty when none.
    virtual pz::shared_ptr<CRouteSys> GetRoutePtr() { return m_RoutePtr; }
    // False without a position or course; else whether point lies ahead of the position.
    virtual bool CheckInGPSView(pz::Vec2<int> point) const;
    // The course of the last position in radians; false and 0 when it has none.
    virtual bool GetGpsDirection(double& radians) const;
    // Speed limits and lane prompts (NavigationSysSpeed.cpp).
    // The first change of the speed limit ahead on the route within checkDistance metres: the first
    // point of the link where it changes (engine units), the metres to it and the new limit (m/s,
    // -1 for none). False, with (0, 0), 0 and 0, off the route or when nothing changes in reach.
    virtual bool GetNextSpeedLimit(int checkDistance, pz::Vec2<int>& point, int& distance, double& speedLimit);
    // limitMS as the country of the last position signs it: snapped to whole 5 mph where limits
    // are in miles per hour; -1 stays -1, a tile without countries keeps the metric value.
    double GetNativeSpeedLimitMS(double limitMS) const;
    // The same for a tile's packed country codes (three letters from the low byte, 0-ended; null
    // for none).
    static double NativeSpeedLimitMS(double limitMS, const uint32* countryCodes);
    // The lane prompt id (45..59) for the selected lanes of the provider's improved position; -1
    // without a position, lanes, displayable lanes or a selected lane.
    int GetVoicePromptFromLaneInfo(unsigned int unused = 0) const;
    // The prompt for n lanes, the first and last selected ones and the selected count.
    static int LanePrompt(int lanes, int firstSelected, int lastSelected, int selected, bool leftHandTraffic);
    // The index of the current link in the route's path links; kNavNone when not on the route.
    virtual int GetCurrentNavigationLinkId() const { return m_gpsInfo.nNearestPathLinkID; }
    // The current index, or the last one remembered when not on the route.
    virtual int GetLastValidNavigationLinkId() const;
    // index and polyline segment (current or remembered); false when the index is kNavNone.
    virtual bool GetCurrentNavigationLinkSegment(int& index, int& segment) const;
    // The speed of the last position in km/h.
    virtual float GetCurrentSpeedKmh() const;
    // The last position in map units, rounded half away from zero; (0, 0) without one.
    virtual pz::Vec2<int> GetGpsPos() const;
    // Whether that position has a fix; false before the first position.
    virtual bool IsGpsPosValid() const;
    // The current match: the matched point (map units), the heading in whole degrees (0 reads
    // 360), the link id and the provider type; false, the outputs but the type left alone,
    // without a matched link.
    virtual bool GetCurrentNavigationMatchInfo(pz::Vec2<int>& position, int& heading, uint64& linkId,
                                               int& providerType) const;
    // 0 without a matched link, 1 when the match is not trusted, 2 when it is; providerType
    // always.
    virtual int GetCurrentNavigationMatchInfo(int& providerType) const;
    // The last position; empty before the first.
    virtual std::shared_ptr<qor::sense::IPosition> GetCurrentPosition() const { return m_lastPosition; }
    // The instruction id the turn arrow shows: the held one while holding, else the next one.
    int GetArrowID() const { return m_gpsInfo.nHoldTurn ? m_gpsInfo.nHeldTurnSegID : m_gpsInfo.nNextTurnSegID; }
    // The position service's provider; null without one.
    pz::shared_ptr<esm::newdp::IPositionProvider> GetPositionProvider() const;
    // The link of the shared last-matched record when point (map units) lies within the validity
    // distance of it; 0 otherwise and without a record.
    static uint64 GetLastMatchLinkInfo(const pz::Vec2<int>& point);

    // Navigation events. A listener is identified by the object it is bound to (obj_ref); it hears
    // every event synchronously, on the API thread, in registration order.
    using TNavigationEventsListener =
        pz::function<void, TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned int>;
    // Appends listener unless one bound to the same object is registered (then nothing changes);
    // an empty listener is ignored.
    virtual void AddNavigationEventsListener(TNavigationEventsListener listener);
    // Removes the first listener bound to owner, keeping the order of the rest; nothing when none.
    virtual void RemoveNavigationEventsListener(void* owner);
    // Calls every listener with the event, a copy of position and value. A listener removed during
    // the walk is not called afterwards; one added during it hears the next event.
    void NotifyNavigationEvent(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position,
                               unsigned int value);
    // A listener running call that counts as bound to owner: for an owner whose listener holds it
    // weakly instead of binding one of its members.
    template <class L> static TNavigationEventsListener MakeEventsListener(void* owner, L call);
    // A listener bound to member of object, which may be of a derived class (pz::make_binder's
    // form, whose unqualified make_shared is ambiguous with this signature's std:: types).
    template <class T>
    static TNavigationEventsListener BindEventsListener(
        typename pz::_binder_identity<T>::type& object,
        void (T::*member)(TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned int));
    // The route to follow; an empty one detaches the followed route.
    virtual void SetRoutingObj(pz::shared_ptr<CRouteSys> route);

    // Route following (NavigationSysRouteFollow.cpp), as the navigation service asks it.
    // Skips the next intermediate waypoint of the followed route; false without a route or with
    // fewer than two waypoints. The recalculation follows on the next position.
    virtual bool SkipNextWaypoint();
    // The user roadblocks on the followed route changed: a recalculation is due.
    virtual void UserRoadblocksOnRouteUpdated();
    // The followed route was recalculated and taken over (the end of route computing calls it):
    // its first instruction shown, event 1.
    virtual void NavigationRouteUpdated();
    // Detaches the route data and loads them again; resetToStart places the vehicle at the
    // departure for one status refresh.
    void UpdateNavigationRoute(bool resetToStart);
    // The next waypoint to reach (owned by the route); null without a route or past the last.
    const TWayPoint* GetNextWaypoint() const;
    // Whether the next recalculation may turn around: false while the U-turn count is spent.
    bool CheckAndUpdateUTurnRecalculationAllowed();

    // The records, for the phrasers, the debug service and the tests.
    CGPSInfo& GpsInfo() { return m_gpsInfo; }
    const CGPSInfo& GpsInfo() const { return m_gpsInfo; }
    TNavigationInfo& NavInfo() { return m_navInfo; }
    const TNavigationInfo& NavInfo() const { return m_navInfo; }
    TTraveled* Traveled() const { return m_traveled; }
    const CSpeakTurns* GetSpeakTurns() const { return m_speakTurns; }
    int32 GetTunnelState() const { return m_tunnelState ? *m_tunnelState : eTunnelUnknown; }
    pz::deque<TWaypointEntry>& WaypointQueue() { return m_waypointQueue; }
    const pz::deque<TWaypointEntry>& WaypointQueue() const { return m_waypointQueue; }
    // The SDK's voice prompt (not owned); null without sound.
    Sound::Prompt* GetAudioPrompt() const { return m_voicePrompt; }
    // The map toolbox of the navigation's look-ups; empty before Init.
    const pz::shared_ptr<CDBTools>& GetDBTools() const { return m_dbTools; }
    static pz::shared_ptr<CLastMatchedPositionInfo> SharedLastMatchedInfo() { return m_LastMatchedPosInfoRef.lock(); }

protected:
    // Clocks, so that a test can set the time: now in UTC, now as local fields, and the platform
    // milliseconds since start.
    virtual pz::Time NowUtc() const;
    virtual pz::Time NowLocal() const;
    virtual uint32 PlatformMs() const;

    // Steps of the route following, speed, event and instruction pieces, called here; each is
    // neutral until its piece lands.
    // The next-instruction status from the current path-link index; always true.
    virtual bool FillNavInfo();
    // Takes over the route data of a ready route (the waypoint queue, the planned route of map
    // matching): waiting-for-route ends. False only without a position provider.
    virtual bool LoadRouteData();
    // The front waypoint of the queue was reached (side: where it lies); true at the final
    // destination.
    virtual bool HandleWaypointReached(pz::Geometry2D<int>::PPointPosToLine side);
    // The over-speed report and the limit publication to the instruction and every alarm service.
    virtual void SpeedAlarmProcess();
    virtual void SpeedLimitProcess();
    // The passed-waypoint detector, after every accepted position.
    virtual void SkipNextWaypointProcess();
    // Off the route, roadblocks changed or a waypoint skipped: starts the calculation from the
    // current position; true when started.
    virtual bool HandleRouteRecalculation();
    // Retries a failed recalculation once the vehicle is on another link; always true.
    virtual bool RetryRouteRecalculation();
    // Event 2 for every position, event 3 when the shown instruction changed on a ready route.
    virtual void UpdateNavigationTrackers(const std::shared_ptr<qor::sense::IPosition>& position);
    // The route status at the current index (kNavNone off the route): back on the route, or off
    // it; always true.
    virtual bool CheckNavigationRouteStatus(int index);
    // The service's check that a better route on offer is still ahead.
    virtual void CheckBetterRouteValidity();
    // The route's restricted-access flags, set by its calculation.
    virtual bool DepartureInRestrictedArea(const CRouteSys& route) const { return (void)route, false; }
    virtual bool DestinationInRestrictedArea(const CRouteSys& route) const { return (void)route, false; }

    bool RouteReady() const { return m_RoutePtr && m_RoutePtr->IsReady(); }
    // The data source of the last position while it is alive and registered.
    bool LastSourceIsLive() const;
    // The SDK's alarm services, walked as the alarm service asks; released ones skipped.
    template <class F> static void ForEachAlarmService(F call);

    qorImpl::CNavigationInstruction* m_navInstruction = nullptr;
    pz::shared_ptr<CRouteSys> m_RoutePtr;
    std::shared_ptr<qor::sense::IPosition> m_lastPosition;
    std::weak_ptr<qor::sense::IDataSource> m_lastDataSource;
    pz::shared_ptr<CDBTools> m_dbTools;
    CGPSInfo m_gpsInfo;
    TNavigationInfo m_navInfo;
    Sound::Prompt* m_voicePrompt = nullptr;
    pz::shared_ptr<IRDRouteLink> m_scratchRouteLink;
    // Lazy: the many test navigations derived from this class allocate nothing for it.
    pz::deque<TWaypointEntry> m_waypointQueue{pz::_deque_lazy};
    CSpeakTurns* m_speakTurns = nullptr;
    TTraveled* m_traveled = nullptr;
    int32* m_tunnelState = nullptr;
    pz::shared_ptr<CLastMatchedPositionInfo> m_lastMatchedInfo;
    TWaypointDrop* m_waypointDrop = nullptr;
    qorImpl::CPositionService* m_positionService = nullptr;

    static pz::weak_ptr<CLastMatchedPositionInfo> m_LastMatchedPosInfoRef;

    // The navigation-event listeners in registration order. Entries removed while a walk runs are
    // only marked, and dropped when the outermost walk ends, so that no walk reaches a freed one.
    struct TEventsListenerEntry {
        TNavigationEventsListener listener;
        bool removed = false;
    };
    pz::vector<TEventsListenerEntry> m_eventsListeners;
    uint32 m_eventsWalkDepth = 0;

private:
    void ReleaseOwned();
    void StepTravelled(const qor::sense::IPosition& position);
    void UpdateTunnelState(const esm::datatypes::IMapMatchPosition* match);
    void StoreLastMatched(const esm::datatypes::IMapMatchPosition& match);
    void SendProbe(const qor::sense::IPosition& position);
    // The next-instruction status on a set route; the not-on-the-route part; the message of an
    // instruction (the text, or the name of the waypoint it reaches).
    void FillRouteNavInfo();
    void FillOffRoute();
    void FillMessage(const TPathSegmentData& segment, pz::StringW& message) const;
    // Step 6 of the match: free drive on the matched link.
    bool MatchOffRoute(const esm::datatypes::IMapMatchPosition& match, bool hasLink, uint64 linkId, bool direction);
    // A recalculation's departure: the record reset with the current position as GPS waypoint;
    // then the matched link, position and heading (fixDirection: the travel direction kept).
    void ResetDeparture();
    void FillDeparture(bool fixDirection);
    // Cuts the route's track up to the current position, telling the route's listener.
    void TrimTravelledTrack();
};

template <class L>
CNavigationSys::TNavigationEventsListener CNavigationSys::MakeEventsListener(void* owner, L call)
{
    using TBase = pz::_lambda_binder<L, void, TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned int>;
    class TOwnedBinder : public TBase {
    public:
        TOwnedBinder(void* o, L c) : TBase(std::move(c)), m_owner(o) {}
        const void* obj_ref() const override { return m_owner; }

    private:
        void* m_owner;
    };
    return TNavigationEventsListener(
        pz::shared_ptr<typename TNavigationEventsListener::binder_type>(pz::make_shared<TOwnedBinder>(owner, std::move(call))));
}

template <class T>
CNavigationSys::TNavigationEventsListener CNavigationSys::BindEventsListener(
    typename pz::_binder_identity<T>::type& object,
    void (T::*member)(TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned int))
{
    using TBinder = pz::_binder<T, void, TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned int>;
    return TNavigationEventsListener(
        pz::shared_ptr<typename TNavigationEventsListener::binder_type>(pz::make_shared<TBinder>(&object, member)));
}

