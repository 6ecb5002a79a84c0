#pragma once
// The application's listeners of a navigation, of a route's changes and of the alarms raised
// while driving; optional notices do nothing.
namespace qor {

class NavigationInstruction;
class Landmark;
class Route;
class ISound;

enum ENavigationStatus : int;

class INavigationListener {
public:
    virtual ~INavigationListener() = default;
    virtual void onNavigationStarted() = 0;
    virtual void onNavigationInstructionUpdated(const NavigationInstruction& instruction) = 0;
    // The update's kind is for listeners that want it; the others get the one-argument notice.
    virtual void onNavigationInstructionUpdated(const NavigationInstruction& instruction, int kind)
    {
        (void)kind;
        onNavigationInstructionUpdated(instruction);
    }
    virtual void onWaypointReached(const Landmark& waypoint) = 0;
    virtual void onDestinationReached(const Landmark& destination) = 0;
    virtual void onNavigationError(int error) = 0;
    virtual void onRouteUpdated(const Route& route) = 0;
    virtual void onNavigationSound(const ISound& sound) = 0;
    virtual bool canPlayNavigationSound() = 0;
    virtual void onNotifyStatusChange(ENavigationStatus status) { (void)status; }
    virtual void onBetterRouteDetected(const Route& route, int travelTime, int delay, int timeGain) = 0;
    virtual void onBetterRouteRejected(int error) { (void)error; }
    virtual void onBetterRouteInvalidated() {}
    virtual void onSkipNextIntermediateDestinationDetected() {}
};

class IRouteListener {
public:
    virtual ~IRouteListener() = default;
    // The route's traffic changed its delay by delayChangeSec (0x7fffffff: now closed,
    // 0x80000000: no longer closed); true lets the route measure the next change from the new
    // delays, false keeps the old ones.
    virtual bool onRouteTrafficEventsUpdated(int delayChangeSec) { return (void)delayChangeSec, false; }
    // The traffic along the route was checked; the engine skips a listener that keeps this default.
    virtual void onTrafficEventsAlongRouteChecked() {}
    virtual void onRouteTrackTrimmed() {}
};

class IAlarmListener {
public:
    virtual ~IAlarmListener() = default;
    virtual void onBoundaryCrossed() {}
    virtual void onMonitoringStateChanged(bool active) { (void)active; }
    virtual void onTunnelEntered() {}
    virtual void onTunnelLeft() {}
    virtual void onLandmarkAlarmsUpdated() {}
    virtual void onOverlayItemAlarmsUpdated() {}
    virtual void onLandmarkAlarmsPassedOver() {}
    virtual void onOverlayItemAlarmsPassedOver() {}
    virtual void onHighSpeed(double limit, bool insideCity) { (void)limit, (void)insideCity; }
    virtual void onNormalSpeed(double limit, bool insideCity) { (void)limit, (void)insideCity; }
    virtual void onSpeedLimit(double speed, double limit, bool insideCity) { (void)speed, (void)limit, (void)insideCity; }
    virtual void onEnterDayMode() {}
    virtual void onEnterNightMode() {}
};

} // namespace qor
