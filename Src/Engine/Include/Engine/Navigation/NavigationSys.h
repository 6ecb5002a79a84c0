#pragma once
// Stand-in for the navigation system of the navigation service until navigation lands here:
// nothing is navigated, the position has no course and nothing is matched. Its owner replaces the bodies in this file.
#include <Engine/Navigation/NavigationInfo.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>

#include <functional>
#include <memory>

class CDBTools;
class IRDTimeDistance;

namespace qor {
namespace sense {
class IPosition;
}
} // namespace qor

namespace Sound {
class Prompt;
}

namespace qorImpl {
class CMapView;
class CNavigationInstruction;
class CPositionService;
}

// The navigation events a map view hears: 3 a turn arrow to show (the value is the instruction
// index), 4 the arrow to hide; the other numbers join with navigation.
enum TNavigationEvents : int {
    eNavigationEventShowTurnArrow = 3,
    eNavigationEventHideTurnArrow = 4,
};

class CNavigationSys {
public:
    virtual ~CNavigationSys() = default;
    virtual bool IsNavigatingRouteValid() const { return false; }
    // True while navigation runs, with or without a route.
    virtual bool IsNavigationEnabled() const { return false; }
    // The current instruction, owned by the navigation; null when there is none.
    virtual const qorImpl::CNavigationInstruction* GetCurrentInstruction() const { return nullptr; }
    // The current time and distance to the final and to the next intermediate destination,
    // refreshed at every position; empty before the first.
    virtual pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToFinalDestination() const
    {
        return pz::shared_ptr<IRDTimeDistance>();
    }
    virtual pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToNextDestination() const
    {
        return pz::shared_ptr<IRDTimeDistance>();
    }
    // True while navigation runs along a calculated route.
    virtual bool IsNavigationWithRoute() const { return false; }
    // From the current instruction: metres to the next turn (the two distance parts of its time
    // and distance to the next turn, summed) and the speed in m/s; false without an instruction.
    virtual bool GetNextTurnDistanceAndSpeed(double& metres, double& speedMps) const
    {
        return (void)metres, (void)speedMps, false;
    }
    // The navigated route; empty when none.
    virtual pz::shared_ptr<CRouteSys> GetRoutePtr() { return pz::shared_ptr<CRouteSys>(); }
    // True when the current position has a course and point lies ahead of it.
    virtual bool CheckInGPSView(pz::Vec2<int> point) const { return (void)point, false; }
    // The course of the current position in radians; false when none is known.
    virtual bool GetGpsDirection(double& radians) const { return (void)radians, false; }
    // The next speed limit change within checkDistance metres ahead: its point (engine units),
    // distance (metres) and limit (m/s, -1 for none); false when there is none.
    virtual bool GetNextSpeedLimit(int checkDistance, pz::Vec2<int>& point, int& distance, double& speedLimit)
    {
        return (void)checkDistance, (void)point, (void)distance, (void)speedLimit, false;
    }
    // The index of the current link on the navigated route's path links; -1 without one.
    virtual int GetCurrentNavigationLinkId() const { return -1; }
    // The current path-link index and the segment of that link's shape the position lies on
    // (from vertex segment to segment + 1); false when there is none.
    virtual bool GetCurrentNavigationLinkSegment(int& link, int& segment) const
    {
        return (void)link, (void)segment, false;
    }
    // The current speed in km/h; 0 without a position.
    virtual float GetCurrentSpeedKmh() const { return 0.0f; }
    // The last position in engine units.
    virtual pz::Vec2<int> GetGpsPos() const { return pz::Vec2<int>(0, 0); }
    // Whether that position has a fix; false before the first position.
    virtual bool IsGpsPosValid() const { return false; }
    // The current match of navigation: the matched position (map units), the heading in whole
    // degrees, the link id (record offset in the low 32 bits, tile grid id in the high ones) and
    // the provider type; false, the outputs left as they were, without a match.
    virtual bool GetCurrentNavigationMatchInfo(pz::Vec2<int>& position, int& heading, uint64& linkId,
                                               int& providerType) const
    {
        return (void)position, (void)heading, (void)linkId, (void)providerType, false;
    }
    // The match of the current position: 2 matched to a road link, 0 none; providerType gets the
    // kind of position provider (0 a live data source, -1 before the first position).
    virtual int GetCurrentNavigationMatchInfo(int& providerType) const { return (void)providerType, 0; }
    // The current position; empty before the first.
    virtual std::shared_ptr<qor::sense::IPosition> GetCurrentPosition() const
    {
        return std::shared_ptr<qor::sense::IPosition>();
    }
    // An alarm service hears the navigation's events (event, position, value) through listener,
    // kept under key until RemoveNavigationEventsListener(key).
    using TAlarmEventsListener =
        std::function<void(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value)>;
    virtual void AddNavigationEventsListener(void* key, const TAlarmEventsListener& listener)
    {
        (void)key, (void)listener;
    }
    // The view hears the navigation's events; a second registration of the same view is ignored.
    virtual void AddNavigationEventsListener(qorImpl::CMapView* view) { (void)view; }
    // Forgets the view as a listener; nothing when it is not one.
    virtual void RemoveNavigationEventsListener(void* listener) { (void)listener; }
    // A route's tile provider hears the navigation's events (event, value) through listener, kept
    // under key until RemoveNavigationEventsListener(key); a second listener of a key is ignored.
    using TEventsListener = std::function<void(int event, int value)>;
    virtual void AddNavigationEventsListener(void* key, const TEventsListener& listener) { (void)key, (void)listener; }
    // Connects to the position service (not owned); false when navigation cannot run on it.
    virtual bool Init(qorImpl::CPositionService* positions) { return (void)positions, true; }
    // The route to follow; an empty one detaches the followed route.
    virtual void SetRoutingObj(pz::shared_ptr<CRouteSys> route) { (void)route; }

    // What the navigation sessions ask of the navigation; stand-in bodies in
    // NavigationSysSessionSeams.h until navigation lands.
    // Skips the next intermediate waypoint of the followed route; false when none is left.
    virtual bool SkipNextWaypoint();
    // Lets the current instruction be announced again.
    virtual void ResetTurnAnnounced();
    // The user roadblocks on the followed route changed.
    virtual void UserRoadblocksOnRouteUpdated();
    // What the spoken-instruction phrasers read and write: the guidance status, the waypoints
    // still ahead (route-link counter before each and its side of the road) and the SDK's voice
    // prompt (not owned; null without sound).
    CGPSInfo m_gpsInfo;
    TNavigationInfo m_navInfo;
    pz::deque<pz::pair<int, pz::Geometry2D<int>::PPointPosToLine>> m_waypointQueue{pz::_deque_lazy};
    Sound::Prompt* m_voicePrompt = nullptr;
    Sound::Prompt* GetAudioPrompt() const { return m_voicePrompt; }
    // The map tools of the navigation system; their reader's strings name the ordinal exits.
    pz::shared_ptr<CDBTools> m_dbTools;
};

#include <Engine/Navigation/NavigationSysSessionSeams.h>
