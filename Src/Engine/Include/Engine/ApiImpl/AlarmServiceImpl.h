#pragma once
// The alarm services of navigation: the SDK lists the ones alive and deletes each through
// DeleteAlarmService; the map's point-of-interest search and the overlay managers' alarm
// searches reach one through its core.
#include <API/AlarmService.h>
#include <DataProvider/Tile.h>
#include <Engine/ApiImpl/AlarmListener.h>
#include <Engine/ApiImpl/AlarmSets.h>
#include <Engine/ApiImpl/GeographicAreaList.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteAlarmData.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class IOverlayIcon;

namespace qorImpl {

class CLandmark;

// What an alarm service offers the searches of its watched stores.
class IAlarmServiceCore {
public:
    virtual ~IAlarmServiceCore() = default;
    // The watched stores and categories.
    virtual const CLandmarkStoresCollection& LandmarkStores() const = 0;
    // The node tiles loaded for the alarms; searches append to it.
    virtual pz::vector<pz::shared_ptr<dp::ITile>>& GetLandmarkAlarmsDomain() = 0;
    // The envelope around the current position in which alarms are searched.
    virtual pz::Envelope<int> GetGPSAlarmEnvelope() const = 0;
    // left <= x < right and top <= y < bottom of the alarm envelope.
    virtual bool IsPointInGPSAlarmArea(const pz::Vec2<int>& point) const = 0;
    // Metres from the current position.
    virtual double GetDistanceToGPS(const pz::Vec2<int>& point) const = 0;
    virtual double GetAlarmDistance() const = 0;
    // The landmark to fill for a candidate distance metres away in the store (the service's);
    // null when five more important ones are kept.
    virtual CLandmark* AddLandmark(int distance, int storeId) = 0;
    // The data provider tiles of the last overlay alarm search; searches append to it.
    virtual pz::vector<pz::shared_ptr<dp::ITile>>& GetOverlayItemAlarmsDomain() = 0;
    // Records the overlay item as alarmed at distance metres; false when it cannot be recorded
    // (the service always records it).
    virtual bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>& icon, int distance) = 0;
    // What a route's alarm area asks: the largest alarm distance in metres (0 for none) and the
    // service's alarm route data (empty for none).
    virtual unsigned GetMaxAlarmDistance() const { return 0; }
    virtual pz::shared_ptr<IRouteAlarmData> GetRouteData() const { return pz::shared_ptr<IRouteAlarmData>(); }
};

// An alarm service: its configuration, the alarm check its timer runs while a listener is set,
// and the GPS alarm area the searches read. Released inside one of its own calls (a listener
// releasing it) it is only marked and goes when the outermost call returns; released while
// navigation walks the alarm-service list it goes on a zero-delay shot after the walk.
class CAlarmService : public qor::IAlarmService, public IAlarmServiceCore, public pz::EmulTimer {
public:
    using TLandmarkAlarmsImplementation = TLandmarkAlarms;
    using TOverlayItemAlarmsImplementation = TOverlayItemAlarms;

    // Marks a walk of the SDK's alarm-service list by navigation: a service released inside it
    // stays listed (marked released) until a zero-delay shot deletes it.
    class TListWalk {
    public:
        TListWalk() { ++s_listWalks; }
        ~TListWalk() { --s_listWalks; }
        TListWalk(const TListWalk&) = delete;
        TListWalk& operator=(const TListWalk&) = delete;
    };

    CAlarmService();
    // Unregisters from navigation and stops the timer; calls no listener.
    ~CAlarmService() override;

    void SetAlarmListener(qor::Listener<qor::IAlarmListener> listener) override;
    // A copy of area is watched from the next check on; -5 when an equal area is watched.
    int MonitorArea(const qor::IGeographicArea& area) override;
    // Stops watching the first equal area; -11 when none is watched. The crossed list stays.
    int UnmonitorArea(const qor::IGeographicArea& area) override;
    int SetAlarmDistance(double metres) override;
    double GetAlarmDistance() const override { return m_alarmDistance; }
    qor::ILandmarkStoresCollection& LandmarkStores() override { return m_landmarkStores; }
    const CLandmarkStoresCollection& LandmarkStores() const override { return m_landmarkStores; }
    qor::IOverlayCollection& OverlayCollection() override { return m_overlays; }
    void SetMonitorWithoutRoute(bool on) override { m_monitorWithoutRoute = on; }
    bool GetMonitorWithoutRoute() const override { return m_monitorWithoutRoute; }
    void SetOverSpeedThreshold(double threshold, bool lowLimits) override;
    double GetOverSpeedThreshold(bool lowLimits) const override;
    std::shared_ptr<qor::sense::IPosition> GetReferencePosition() const override;
    const qor::IList<qor::IGeographicArea>& GetCrossedBoundaries() const override { return m_crossedBoundaries; }
    const qor::ICoordinatesReferenceList<qor::ILandmarkPosition>& GetLandmarkAlarms() const override
    {
        return m_landmarkAlarms.m_alarms;
    }
    const qor::ICoordinatesReferenceList<qor::IOverlayItemPosition>& GetOverlayItemAlarms() const override
    {
        return m_overlayItemAlarms.m_alarms;
    }
    const qor::ICoordinatesReferenceList<qor::ILandmarkPosition>& GetLandmarkAlarmsPassedOver() const override
    {
        return m_landmarkAlarms.m_passedOver;
    }
    const qor::ICoordinatesReferenceList<qor::IOverlayItemPosition>& GetOverlayItemAlarmsPassedOver() const override
    {
        return m_overlayItemAlarms.m_passedOver;
    }
    int SetTrackedPositionSource(std::shared_ptr<qor::sense::IDataSource> source) override { return (void)source, -4; }
    // The position service's source; empty without one.
    std::shared_ptr<qor::sense::IDataSource> GetTrackedPositionSource() const override;
    void Release() override;

    pz::vector<pz::shared_ptr<dp::ITile>>& GetLandmarkAlarmsDomain() override { return m_landmarkAlarms.m_domain; }
    pz::Envelope<int> GetGPSAlarmEnvelope() const override { return m_gpsAlarmArea; }
    bool IsPointInGPSAlarmArea(const pz::Vec2<int>& point) const override
    {
        return m_gpsAlarmArea.PointInEnvelope(point);
    }
    // Metres between navigation's GPS position and point; 0 without navigation.
    double GetDistanceToGPS(const pz::Vec2<int>& point) const override;
    CLandmark* AddLandmark(int distance, int storeId) override
    {
        return m_landmarkAlarms.AddLandmark(distance, storeId);
    }
    pz::vector<pz::shared_ptr<dp::ITile>>& GetOverlayItemAlarmsDomain() override
    {
        return m_overlayItemAlarms.m_domain;
    }
    bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>& icon, int distance) override
    {
        return m_overlayItemAlarms.AddOverlayItem(icon, distance);
    }

    // The searches of the check: each set is reset into its passed-over list and filled again
    // from the watched stores in ascending id order (a failing one is logged) and the watched
    // overlays in collection order.
    void CheckLandmarksForAlarms();
    void CheckOverlayItemsForAlarms();

    // Navigation's speed reports (limits in m/s; lowLimit: a limit of at most 60 km/h). Every
    // high-speed report is told; a normal-speed one only after a high-speed one.
    void HighSpeed(double limit, bool lowLimit);
    void NormalSpeed(double limit, bool lowLimit);
    // Told every time.
    void SetSpeedLimitState(double speed, double limit, bool lowLimit);
    // Told on the change only (virtual: navigation's tests watch the calls).
    virtual void TunnelEntered();
    virtual void TunnelLeft();
    // A limit (m/s) rounded to whole km/h below 61.
    static bool IsLowSpeedLimit(double limitMetresPerSecond);
    // Whether speedKmh, rounded to whole km/h, exceeds the limit (m/s) plus the over-speed
    // threshold of its kind, both rounded to whole km/h.
    bool IsOverSpeed(double limitMetresPerSecond, double speedKmh) const;
    // Day or night at position (map units) for live positions, at most once per day/night
    // interval; told on a change.
    void CheckDayNightStatus(const pz::Vec2<int>& position);

    // Alarm distance plus the largest impact radius of the watched overlays, truncated, capped
    // by the routing parameters' maximum alarm distance.
    unsigned GetMaxAlarmDistance() const override;
    // Metres within which the store or overlay priority ranks alarms before their distance.
    static uint32 PrioritySortAlarmDistance();
    // The route alarm area's data of this service, made on the first call and then shared.
    pz::shared_ptr<IRouteAlarmData> GetRouteData() const override;
    // Navigation's events, heard from construction on: 1 (route updated, waypoint reached)
    // empties both alarm sets, 2 (a position or none) follows the fix; the others change nothing.
    void OnNavigationEvent(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value);
    // The alarm check.
    void TimerEvent() override;
    // True once released inside one of its own calls or a list walk: no listener call follows.
    bool IsReleased() const { return m_released; }

    // The area ahead of a vehicle at position heading course radians (x east, y north), reaching
    // distance metres ahead: the bounding box of a trapezoid D/4 to each side at the vehicle and
    // D at the far edge, stretched east-west by 1 / cos(latitude).
    static pz::Envelope<int> AreaAhead(const pz::Vec2<int>& position, double course, unsigned distance);

protected:
    // Counts the service's own calls that reach the listener, so that a Release inside them
    // waits for the outermost one to return.
    class TCallScope {
    public:
        explicit TCallScope(CAlarmService& service) : m_service(service) { ++m_service.m_callDepth; }
        ~TCallScope();
        TCallScope(const TCallScope&) = delete;
        TCallScope& operator=(const TCallScope&) = delete;

    private:
        CAlarmService& m_service;
    };

    // The steps of the check, in its order; tests journal them.
    virtual void SearchOverlayItemAlarms() { CheckOverlayItemsForAlarms(); }
    virtual void SearchLandmarkAlarms() { CheckLandmarksForAlarms(); }
    virtual void EvaluateMonitoredAreas();
    virtual void SortLandmarkAlarms() { m_landmarkAlarms.SortAlarms(); }
    virtual void SortOverlayItemAlarms() { m_overlayItemAlarms.SortAlarms(); }
    virtual void DetectPassedOverLandmarks() { m_landmarkAlarms.CheckPassedOverItems(); }
    virtual void DetectPassedOverOverlayItems() { m_overlayItemAlarms.CheckPassedOverItems(*this); }
    virtual void EvaluateDayNight(const pz::Vec2<int>& gpsPosition) { CheckDayNightStatus(gpsPosition); }
    // Lets the data of tiles no domain holds go.
    virtual void CleanupExpiredData();
    // Resets both sets into their passed-over lists and tells the listener of those that had alarms.
    void ClearAlarms();
    // Navigation, or null before it exists.
    static CNavigationSys* Navigation();
    // The route's alarm area or the area ahead; false when the check ends here.
    bool ComputeGPSAlarmArea(CNavigationSys& navigation);
    // Listener calls stop once the service is released.
    template <class F> void Notify(F call) const
    {
        if (!m_released)
            call(m_listener);
    }

    AlarmListener m_listener;
    bool m_monitorWithoutRoute = false;
    double m_alarmDistance = 100.0;
    CLandmarkStoresCollection m_landmarkStores;
    TGeographicAreaList m_crossedBoundaries;
    TLandmarkAlarmsImplementation m_landmarkAlarms{*this};
    TOverlayItemAlarmsImplementation m_overlayItemAlarms{*this};
    // The watched areas, each with whether the vehicle was inside at the last evaluation.
    struct TMonitoredArea {
        GeographicArea area;
        bool inside = false;
    };
    pz::vector<TMonitoredArea> m_monitoredAreas;
    COverlayCollection m_overlays;
    int32 m_positionProviderKind = -1;
    pz::Time m_lastDayNightCheck;
    int32 m_dayNightState = 0;
    pz::Envelope<int> m_gpsAlarmArea;
    double m_overSpeedThresholdLow = 0.0;
    double m_overSpeedThresholdHigh = 0.0;
    bool m_normalSpeed = true;
    bool m_monitoring = false;
    bool m_inTunnel = false;
    mutable pz::shared_ptr<IRouteAlarmData> m_routeData;

private:
    void DeleteWhenIdle();

    int m_callDepth = 0;
    bool m_released = false;
    static int s_listWalks;
};

} // namespace qorImpl
