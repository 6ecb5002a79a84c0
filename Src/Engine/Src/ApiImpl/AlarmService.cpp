/*
 * Runs the periodic search for alarms around the vehicle and decides when the service may be
 * deleted. A timer tick reads position, match and speed from navigation, works out the area to
 * look in, refills and sorts the landmark and overlay item lists, then tells the listener. Setting
 * a listener starts that timer and clearing it stops it. A callback may release the service that
 * is calling it, so entry points such as TimerEvent hold a TCallScope, and deletion waits for the
 * outermost scope to close and for navigation to finish walking its listeners. Navigation and the
 * routing parameters are looked up at each use and may be absent.
 */
#include <Engine/ApiImpl/AlarmServiceImpl.h>

#include <API/OverlayInfo.h>
#include <API/PositionService.h>
#include <DBTools/WGS84Utils.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/RouteAlarms.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/RoutingParams.h>

#include <cmath>

namespace qorImpl {

// Shared by all services, since the list being walked is not owned by one of them. While it is
// above zero no service may be deleted directly.
int CAlarmService::s_listWalks = 0;

namespace alarm_service_detail {

// Store defaults, used when the parameters resource cannot be read.
constexpr uint32 kAlarmDefaultCheckInterval = 100;
// In km/h, as TimerEvent compares it with GetCurrentSpeedKmh.
constexpr uint32 kAlarmDefaultMinSpeed = 10;
constexpr uint32 kAlarmDefaultMaxDistance = 4000;
constexpr uint32 kAlarmDefaultPrioritySortDistance = 100;
// Map units per metre of latitude in the area ahead (the engine's 1/32 m grid).
constexpr float kAlarmUnitsPerMetre = 32.0f;
// Latitude 45 degrees is thus stored as 144000000 units.
constexpr double kAlarmUnitsPerDegree = 3200000.0;
constexpr double kAlarmPi = 3.14159265358979323846;
// Near the poles the east-west stretch is held at 1 / 0.34 in single precision.
constexpr float kAlarmCosineFloor = 0.34f;
// Must change together with kAlarmCosineFloor, or the stretch jumps where the floor takes over.
constexpr float kAlarmFloorStretch = 2.9411764f;

// Read when the timer is started, so a changed parameter does not alter a timer that is already
// running.
uint32 CheckInterval()
{
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    return params ? params->GetAlarmCheckInterval() : kAlarmDefaultCheckInterval;
}

} // namespace alarm_service_detail

using namespace alarm_service_detail;

// Both alarm lists rank by this distance: the landmarks keep a copy taken at each Reset, so that
// their heap order stays consistent, while the overlay items read it at each sort.
uint32 CAlarmService::PrioritySortAlarmDistance()
{
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    return params ? params->GetPrioritySortAlarmDistance() : kAlarmDefaultPrioritySortDistance;
}

CAlarmService::TCallScope::~TCallScope()
{
    // This can delete the service, so no code may touch its members once the outermost scope has
    // closed.
    if (--m_service.m_callDepth == 0 && m_service.m_released)
        m_service.DeleteWhenIdle();
}

CAlarmService::CAlarmService() : pz::EmulTimer(nullptr)
{
    // The subscription is made only here: without navigation at this moment the service gets no
    // navigation events from it.
    if (CNavigationSys* navigation = Navigation())
        navigation->AddNavigationEventsListener(CNavigationSys::BindEventsListener(*this, &CAlarmService::OnNavigationEvent));
}

CAlarmService::~CAlarmService()
{
    if (CNavigationSys* navigation = Navigation())
        navigation->RemoveNavigationEventsListener(this);
    // The timer must not fire into an object that is being destroyed.
    Stop();
    // A deferred deletion still pending when the SDK deletes the service first.
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
}

CNavigationSys* CAlarmService::Navigation()
{
    CNavigationService* service = SDK::GetNavigationService();
    return service ? service->GetNavigationSys() : nullptr;
}

void CAlarmService::SetAlarmListener(qor::Listener<qor::IAlarmListener> listener)
{
    m_listener = AlarmListener(std::move(listener));
    // A service waiting for its deletion must not get its timer started again by a late call.
    if (m_released)
        return;
    if (m_listener.IsSet())
        Start(CheckInterval(), false, false);
    else
        Stop();
}

int CAlarmService::SetAlarmDistance(double metres)
{
    // Zero is accepted: GetMaxAlarmDistance then relies on the overlays' impact radius alone.
    if (metres < 0.0)
        return -15;
    m_alarmDistance = metres;
    return 0;
}

// The threshold is in metres per second, since IsOverSpeed converts it to km/h. Limits up to 60
// km/h use the low value, those above it the high one.
void CAlarmService::SetOverSpeedThreshold(double threshold, bool lowLimits)
{
    (lowLimits ? m_overSpeedThresholdLow : m_overSpeedThresholdHigh) = threshold;
}

double CAlarmService::GetOverSpeedThreshold(bool lowLimits) const
{
    return lowLimits ? m_overSpeedThresholdLow : m_overSpeedThresholdHigh;
}

std::shared_ptr<qor::sense::IPosition> CAlarmService::GetReferencePosition() const
{
    CNavigationSys* navigation = Navigation();
    return navigation ? navigation->GetCurrentPosition() : std::shared_ptr<qor::sense::IPosition>();
}

std::shared_ptr<qor::sense::IDataSource> CAlarmService::GetTrackedPositionSource() const
{
    CPositionService* positions = SDK::GetPositionService();
    return positions ? positions->GetDataSource() : std::shared_ptr<qor::sense::IDataSource>();
}

void CAlarmService::Release()
{
    if (!SDK::IsValid())
        return;
    // Deleting at once is possible only when no method of this object is on the stack and no
    // listener list is being walked.
    if (m_callDepth == 0 && s_listWalks == 0) {
        SDK::DeleteAlarmService(this);
        return;
    }
    // Code of ours is still running on this object: stop it from doing more, delete it later.
    if (!m_released) {
        m_released = true;
        Stop();
        // Without a walk the deletion is left to the outermost TCallScope, which sees m_released
        // when it closes.
        if (s_listWalks > 0)
            DeleteWhenIdle();
    }
}

void CAlarmService::DeleteWhenIdle()
{
    if (s_listWalks == 0) {
        SDK::DeleteAlarmService(this);
        return;
    }
    // Navigation is walking the list that holds this service: leave the list alone until it
    // is done. Should the shot not be posted, the SDK deletes the service at shutdown.
    CAlarmService* self = this;
    // The shot carries self as its tag, which is how the destructor's CancelSingleShot finds it.
    // Without that the lambda could run with a pointer to a service already gone.
    pz::EmulTimer::SingleShot(0, TSingleShotProc(pz::procedure<void>([self]() { SDK::DeleteAlarmService(self); }), self),
                              nullptr, __FILE__, __LINE__);
}

// Without navigation the result is 0.0, which a caller cannot tell from standing on the point.
double CAlarmService::GetDistanceToGPS(const pz::Vec2<int>& point) const
{
    CNavigationSys* navigation = Navigation();
    return navigation ? CWGS84Utils::GetDistMFromWGS84(navigation->GetGpsPos(), point) : 0.0;
}

// Adds the largest impact radius of the watched overlays to the alarm distance and caps the sum.
// With 500 m, radii of 100 and 300 and a cap of 4000 the result is 800; an alarm distance of 5000
// gives 4000.
unsigned CAlarmService::GetMaxAlarmDistance() const
{
    unsigned radius = 0;
    for (int i = 0; i < m_overlays.GetCount(); ++i)
        if (const qor::IOverlayInfo* info = m_overlays.GetOverlay(i))
            radius = std::max(radius, info->GetImpactRadius());
    const double sum = m_alarmDistance + double(radius);
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const uint32 cap = params ? params->GetMaxAlarmDistance() : kAlarmDefaultMaxDistance;
    // The comparison is made in double, so a sum too large for unsigned is never converted.
    return double(cap) > sum ? unsigned(sum) : cap;
}

// Created on first use and then shared by later calls; a failed creation is tried again next time.
pz::shared_ptr<IRouteAlarmData> CAlarmService::GetRouteData() const
{
    if (!m_routeData)
        m_routeData = IRouteAlarmData::Produce();
    return m_routeData;
}

// Builds a trapezoid that opens in the direction of travel, with the course in radians clockwise
// from north. For 400 m heading north at the equator, units is 12800: the near edge runs from x
// -3200 to +3200 at the vehicle, the far edge from -12800 to +12800, 12800 units ahead.
pz::Envelope<int> CAlarmService::AreaAhead(const pz::Vec2<int>& position, double course, unsigned distance)
{
    const float units = float(distance) * kAlarmUnitsPerMetre;
    const float theta = float(course);
    const float aheadX = std::sin(theta), aheadY = std::cos(theta);
    const float sideX = std::cos(theta), sideY = -std::sin(theta);
    const float cosine = static_cast<float>(std::cos(position.y / kAlarmUnitsPerDegree * kAlarmPi / 180.0));
    const float stretch = cosine < kAlarmCosineFloor ? kAlarmFloorStretch : 1.0f / cosine;
    // Only x is stretched, because a metre spans more units of longitude away from the equator. At
    // 60 degrees the cosine is 0.5 and x doubles.
    const auto offset = [stretch](float x, float y) {
        return pz::Vec2<int>(int(std::lround(stretch * x)), int(std::lround(y)));
    };
    const pz::Vec2<int> p1 = position + offset(units * sideX, units * sideY);
    const pz::Vec2<int> p2 = position + offset(-units * sideX, -units * sideY);
    const pz::Vec2<int> p3 = position + offset(units * sideX / 4, units * sideY / 4);
    const pz::Vec2<int> p4 = position + offset(-units * sideX / 4, -units * sideY / 4);
    const pz::Vec2<int> p5 = p2 + offset(units * aheadX, units * aheadY);
    const pz::Vec2<int> p6 = p1 + offset(units * aheadX, units * aheadY);
    return pz::Envelope<int>({p3, p4, p5, p6});
}

// Prefers the polygon along the route. A valid route that has no alarms object is treated like no
// route: the area ahead is used if monitoring without a route is on, otherwise the alarms are
// cleared and false ends the tick.
bool CAlarmService::ComputeGPSAlarmArea(CNavigationSys& navigation)
{
    if (navigation.IsNavigatingRouteValid()) {
        const pz::shared_ptr<CRouteSys> route = navigation.GetRoutePtr();
        if (CRouteAlarms* alarms = route ? route->GetAlarms() : nullptr) {
            alarms->ComputeAlarmPolygon(*this, m_gpsAlarmArea);
            return true;
        }
    }
    if (!m_monitorWithoutRoute) {
        ClearAlarms();
        return false;
    }
    double course = 0.0;
    // Without a known direction the area points north.
    if (!navigation.GetGpsDirection(course))
        course = 0.0;
    m_gpsAlarmArea = AreaAhead(navigation.GetGpsPos(), course, GetMaxAlarmDistance());
    return true;
}

void CAlarmService::CleanupExpiredData()
{
    if (const dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance())
        controller->CleanupExpiredData();
}

void CAlarmService::ClearAlarms()
{
    m_overlayItemAlarms.Reset(false);
    m_landmarkAlarms.Reset(false);
    CleanupExpiredData();
    if (m_landmarkAlarms.HasAny())
        Notify([](const AlarmListener& l) { l.LandmarkAlarmsUpdated(); });
    if (m_overlayItemAlarms.HasAny())
        Notify([](const AlarmListener& l) { l.OverlayItemAlarmsUpdated(); });
}

void CAlarmService::TimerEvent()
{
    CNavigationSys* navigation = Navigation();
    if (m_released || !navigation)
        return;
    TCallScope scope(*this);
    // Must be saved first, since GetCurrentNavigationMatchInfo overwrites the member.
    const int32 previousKind = m_positionProviderKind;
    const pz::Vec2<int> gps = navigation->GetGpsPos();
    const bool fix = navigation->IsGpsPosValid();
    const int match = navigation->GetCurrentNavigationMatchInfo(m_positionProviderKind);
    const bool kindChanged = m_positionProviderKind != previousKind;
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const float minSpeed = float(params ? params->GetMinSpeedForAlarms() : kAlarmDefaultMinSpeed);
    const auto dayNight = [&]() {
        if (!m_listener.IsSet() || !fix)
            return;
        if (kindChanged)
            m_lastDayNightCheck = pz::Time();
        EvaluateDayNight(gps);
    };

    // Too slow or not matched: day and night are still evaluated, but the alarm lists stay as they
    // are unless the provider kind has changed.
    if (match != 2 || navigation->GetCurrentSpeedKmh() < minSpeed) {
        dayNight();
        if (kindChanged && !m_released) {
            ClearAlarms();
            m_lastDayNightCheck = pz::Time();
        }
        return;
    }
    dayNight();
    // The day and night callbacks may have released the service.
    if (m_released)
        return;
    if (navigation->IsNavigationEnabled()) {
        const pz::shared_ptr<CRouteSys> route = navigation->GetRoutePtr();
        if (route) {
            const qor::ERouteTransportMode mode = route->GetPreferences().GetTransportMode();
            if (int(mode) != 0 && int(mode) != 1) {
                ClearAlarms();
                return;
            }
        }
    }
    if (!m_listener.IsSet() || !fix)
        return;
    // Navigation is on but its route is not valid at present: the tick ends without clearing the
    // alarms.
    if (navigation->IsNavigationEnabled() && !navigation->IsNavigatingRouteValid())
        return;
    if (!ComputeGPSAlarmArea(*navigation))
        return;
    // The order matters: sorting and the passed-over checks work on the lists the searches have
    // just filled, and the listener is told last, when everything it may read is in its final
    // state.
    SearchOverlayItemAlarms();
    SearchLandmarkAlarms();
    EvaluateMonitoredAreas();
    SortLandmarkAlarms();
    SortOverlayItemAlarms();
    DetectPassedOverLandmarks();
    DetectPassedOverOverlayItems();
    CleanupExpiredData();
    if (m_landmarkAlarms.HasAny())
        Notify([](const AlarmListener& l) { l.LandmarkAlarmsUpdated(); });
    if (m_overlayItemAlarms.HasAny())
        Notify([](const AlarmListener& l) { l.OverlayItemAlarmsUpdated(); });
    if (!m_landmarkAlarms.m_passedOver.m_items.empty())
        Notify([](const AlarmListener& l) { l.LandmarkAlarmsPassedOver(); });
    if (!m_overlayItemAlarms.m_passedOver.m_items.empty())
        Notify([](const AlarmListener& l) { l.OverlayItemAlarmsPassedOver(); });
}

} // namespace qorImpl
