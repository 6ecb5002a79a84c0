// The alarms of an alarm service that need no search: speed and speed limit, tunnels, the
// navigation events, the monitored areas and day and night at the vehicle's position.
#include <Engine/ApiImpl/AlarmServiceImpl.h>

#include <API/Position.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Platform/Math/SunPosition.h>
#include <Routing/RoutingParams.h>

#include <cmath>

namespace qorImpl {

namespace alarm_events_detail {

constexpr double kKmhPerMetrePerSecond = 3.6;
// Limits below this many km/h (60 and less) are the low ones, with their own threshold.
constexpr long kLowLimitBelowKmh = 61;
// Used when the parameters cannot be read; the resource does not change it either.
constexpr uint32 kDefaultDayNightInterval = 30000;
constexpr int32 kDay = 1, kNight = 2;

// Rounding restores whole km/h from metres per second: 13.89 gives 50.004, hence 50.
long RoundedKmh(double metresPerSecond) { return std::lround(metresPerSecond * kKmhPerMetrePerSecond); }

} // namespace alarm_events_detail

using namespace alarm_events_detail;

bool CAlarmService::IsLowSpeedLimit(double limitMetresPerSecond)
{
    return RoundedKmh(limitMetresPerSecond) < kLowLimitBelowKmh;
}

// The limit comes in metres per second, the speed in km/h, and all three values are rounded before
// they are compared. With a limit of 13.89 (50) and a threshold of 2.78 (10), 60.4 km/h rounds to
// 60 and is not over, while 60.5 rounds to 61 and is.
bool CAlarmService::IsOverSpeed(double limitMetresPerSecond, double speedKmh) const
{
    const long limit = RoundedKmh(limitMetresPerSecond);
    const long threshold = RoundedKmh(GetOverSpeedThreshold(limit < kLowLimitBelowKmh));
    return limit + threshold < std::lround(speedKmh);
}

// Reports on every call, unlike NormalSpeed. Clearing m_normalSpeed arms the next NormalSpeed
// report.
void CAlarmService::HighSpeed(double limit, bool lowLimit)
{
    // The scope keeps the object alive for the write to m_normalSpeed, even if the listener
    // releases the service in the callback.
    TCallScope scope(*this);
    Notify([=](const AlarmListener& l) { l.HighSpeed(limit, lowLimit); });
    m_normalSpeed = false;
}

void CAlarmService::NormalSpeed(double limit, bool lowLimit)
{
    TCallScope scope(*this);
    // Only the first return to normal after a HighSpeed is reported; repeated calls are silent.
    if (!m_normalSpeed)
        Notify([=](const AlarmListener& l) { l.NormalSpeed(limit, lowLimit); });
    m_normalSpeed = true;
}

void CAlarmService::SetSpeedLimitState(double speed, double limit, bool lowLimit)
{
    TCallScope scope(*this);
    Notify([=](const AlarmListener& l) { l.SpeedLimit(speed, limit, lowLimit); });
}

void CAlarmService::TunnelEntered()
{
    TCallScope scope(*this);
    // A repeated entry without a TunnelLeft in between is ignored, so the listener sees entries
    // and exits in turn.
    if (m_inTunnel)
        return;
    Notify([](const AlarmListener& l) { l.TunnelEntered(); });
    m_inTunnel = true;
}

void CAlarmService::TunnelLeft()
{
    TCallScope scope(*this);
    if (!m_inTunnel)
        return;
    Notify([](const AlarmListener& l) { l.TunnelLeft(); });
    m_inTunnel = false;
}

void CAlarmService::OnNavigationEvent(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position,
                                      unsigned value)
{
    (void)value;
    TCallScope scope(*this);
    switch (int(event)) {
    case 1: { // the route was updated or a waypoint reached: the alarms ahead are stale
        // Noted before the reset empties the list, so that only a list which held alarms is
        // announced as changed.
        const bool landmarks = !m_landmarkAlarms.m_alarms.m_items.empty();
        m_landmarkAlarms.Reset(true);
        const bool items = !m_overlayItemAlarms.m_alarms.m_items.empty();
        m_overlayItemAlarms.Reset(true);
        if (landmarks)
            Notify([](const AlarmListener& l) { l.LandmarkAlarmsUpdated(); });
        if (items)
            Notify([](const AlarmListener& l) { l.OverlayItemAlarmsUpdated(); });
        break;
    }
    case 2: { // a position, or its absence
        // A null position and a fix quality of 0 both count as no fix. Only a change between the
        // two states reaches the listener.
        const bool fix = position && position->getFixQuality() != 0;
        if (fix != m_monitoring) {
            m_monitoring = fix;
            Notify([fix](const AlarmListener& l) { l.MonitoringStateChanged(fix); });
        }
        break;
    }
    default:
        break;
    }
}

// Returns 0 when the area is added, -5 when an equal one is already watched and -15 when it cannot
// be copied. The service keeps its own copy, so the caller's area need not outlive the call.
int CAlarmService::MonitorArea(const qor::IGeographicArea& area)
{
    for (const TMonitoredArea& watched : m_monitoredAreas)
        if (watched.area->Equals(area))
            return -5;
    GeographicArea copy(area);
    // An area of no known kind cannot be copied, hence not watched.
    if (!copy.getConst())
        return -15;
    // Starts as outside: a vehicle already within the area is reported as crossing at the next
    // evaluation.
    m_monitoredAreas.push_back(TMonitoredArea{std::move(copy), false});
    return 0;
}

// Areas are matched by content, not by address. MonitorArea admits no equal pair, so erasing the
// first match is enough; -11 means none was found.
int CAlarmService::UnmonitorArea(const qor::IGeographicArea& area)
{
    for (auto it = m_monitoredAreas.begin(); it != m_monitoredAreas.end(); ++it)
        if (it->area->Equals(area)) {
            m_monitoredAreas.erase(it);
            return 0;
        }
    return -11;
}

// Collects the areas entered since the last evaluation and reports them with one BoundaryCrossed
// call. Leaving an area only updates its state, which lets a later return count again.
void CAlarmService::EvaluateMonitoredAreas()
{
    // Emptied even when there is nothing to evaluate, so no crossing from an earlier tick remains.
    m_crossedBoundaries.RemoveAll();
    CNavigationSys* navigation = Navigation();
    if (m_monitoredAreas.empty() || !navigation)
        return;
    const CCoordinates position = qorTranslations::pz2qor(navigation->GetGpsPos());
    for (TMonitoredArea& watched : m_monitoredAreas) {
        const bool inside = watched.area->ContainsCoordinates(position);
        if (inside && !watched.inside)
            m_crossedBoundaries.AppendItem(*watched.area);
        watched.inside = inside;
    }
    if (m_crossedBoundaries.GetCount() > 0)
        Notify([](const AlarmListener& l) { l.BoundaryCrossed(); });
}

void CAlarmService::CheckDayNightStatus(const pz::Vec2<int>& position)
{
    if (m_positionProviderKind != 0)
        return;
    pz::Time now;
    now.SetUniversalTime();
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const int64 interval = params ? params->GetDayNightCheckInterval() : kDefaultDayNightInterval;
    // The quotient must exceed the interval: with 30000 a difference of 30000999 still returns,
    // 30001000 goes on.
    if ((now.GetTime() - m_lastDayNightCheck.GetTime()) / 1000 <= interval)
        return;
    const pz::Vec3<double> place(UnitsToDegrees(position.x), UnitsToDegrees(position.y), 0.0);
    const bool night = pz::SunPositionHelper::IsNight(place, now);
    // Only a change of state is reported; the check time below moves on either way.
    if (night && m_dayNightState != kNight) {
        m_dayNightState = kNight;
        Notify([](const AlarmListener& l) { l.EnterNightMode(); });
    } else if (!night && m_dayNightState != kDay) {
        m_dayNightState = kDay;
        Notify([](const AlarmListener& l) { l.EnterDayMode(); });
    }
    m_lastDayNightCheck = now;
}

} // namespace qorImpl
