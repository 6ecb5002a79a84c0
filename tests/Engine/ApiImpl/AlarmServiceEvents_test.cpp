// The alarms that need no search: speed and speed-limit reports, tunnels, navigation events,
// monitored areas and day and night, the last against libnova's sunrise and sunset.
#include "support/AlarmServiceFakes.h"
#include "support/LibnovaSun.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Platform/Math/SunPosition.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace AlarmServiceEvents_test {

using Heard = std::vector<std::string>;
using qorImpl::CAlarmService;

constexpr double kKmh = 1.0 / 3.6;

class AlarmEventsTest : public qortest::AlarmServiceCheckTest {
protected:
    // What navigation does for every service after a position: the speed alarm, then the
    // speed-limit state (limit in m/s, -1 for a road without one).
    void Position(double limit, double speedKmh)
    {
        if (limit == -1.0)
            m_service->NormalSpeed(0.0, true);
        else if (m_service->IsOverSpeed(limit, speedKmh))
            m_service->HighSpeed(limit, CAlarmService::IsLowSpeedLimit(limit));
        else
            m_service->NormalSpeed(limit, CAlarmService::IsLowSpeedLimit(limit));
        m_service->SetSpeedLimitState(double(float(speedKmh * kKmh)), limit, CAlarmService::IsLowSpeedLimit(limit));
    }
    void Event(int kind, std::shared_ptr<qor::sense::IPosition> position = nullptr)
    {
        m_service->OnNavigationEvent(TNavigationEvents(kind), std::move(position), 0);
    }
    // The GPS position at degrees.
    void At(double latitude, double longitude)
    {
        Nav().m_Gps = pz::Vec2<int>(qorImpl::DegreesToUnits(longitude), qorImpl::DegreesToUnits(latitude));
    }
};

TEST(AlarmSpeedLimits, LowLimitsAreAtMostSixtyKmh)
{
    struct Case {
        double limit;
        bool low;
    };
    const Case cases[] = {{16.67, true}, {60.49 * kKmh, true}, {60.5 * kKmh, false}, {61 * kKmh, false},
                          {0.0, true},   {130 * kKmh, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CAlarmService::IsLowSpeedLimit(c.limit), c.low) << c.limit;
}

// Speed, limit and threshold are compared in whole km/h, the threshold of the limit's kind.
TEST_F(AlarmEventsTest, OverSpeedInWholeKmh)
{
    m_service->SetOverSpeedThreshold(5 * kKmh, true);
    m_service->SetOverSpeedThreshold(10 * kKmh, false);
    struct Case {
        double limitKmh, speedKmh;
        bool over;
    };
    const Case cases[] = {{50, 55.4, false}, {50, 55.5, true}, {60, 65.4, false}, {60, 66, true},
                          {61, 71, false},   {61, 72, true},   {100, 110.49, false}, {100, 110.5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(m_service->IsOverSpeed(c.limitKmh * kKmh, c.speedKmh), c.over) << c.limitKmh << " " << c.speedKmh;
}

// Every position too fast is told; back to normal once; the limit at every position; a road
// without a limit is normal speed, told only after a high-speed report.
TEST_F(AlarmEventsTest, SpeedReportsAlongADrive)
{
    const double limit = 50 * kKmh;
    Position(-1.0, 70);
    EXPECT_EQ(m_listener.Take(), (Heard{"limit 19.4444 -1 low"}));
    for (double speed : {51.0, 50.6})
        Position(limit, speed);
    EXPECT_EQ(m_listener.Take(), (Heard{"high 13.8889 low", "limit 14.1667 13.8889 low", "high 13.8889 low",
                                        "limit 14.0556 13.8889 low"}));
    for (double speed : {50.0, 50.4, 20.0})
        Position(limit, speed);
    EXPECT_EQ(m_listener.Take(), (Heard{"normal 13.8889 low", "limit 13.8889 13.8889 low", "limit 14 13.8889 low",
                                        "limit 5.55556 13.8889 low"}));
    Position(100 * kKmh, 101);
    Position(-1.0, 101);
    Position(-1.0, 101);
    EXPECT_EQ(m_listener.Take(), (Heard{"high 27.7778 high", "limit 28.0556 27.7778 high", "normal 0 low",
                                        "limit 28.0556 -1 low", "limit 28.0556 -1 low"}));
}

TEST_F(AlarmEventsTest, TunnelsAreEdgeTriggered)
{
    m_service->TunnelLeft();
    m_service->TunnelEntered();
    m_service->TunnelEntered();
    m_service->TunnelLeft();
    m_service->TunnelLeft();
    m_service->TunnelEntered();
    EXPECT_EQ(m_listener.Take(), (Heard{"tunnel in", "tunnel out", "tunnel in"}));
}

// Without a listener the flags still follow the calls.
TEST_F(AlarmEventsTest, FlagsFollowWithoutAListener)
{
    m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>());
    m_service->HighSpeed(10, true);
    m_service->TunnelEntered();
    Event(2, std::make_shared<qortest::AlarmPosition>(1, 1, 1));
    m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&m_listener));
    m_service->NormalSpeed(10, true);
    m_service->TunnelLeft();
    Event(2);
    EXPECT_EQ(m_listener.Take(), (Heard{"normal 10 low", "tunnel out", "monitoring off"}));
}

// Releases the service from whichever call it hears.
class ReleasingListener : public qor::IAlarmListener {
public:
    void onHighSpeed(double, bool) override { Heard(); }
    void onNormalSpeed(double, bool) override { Heard(); }
    void onSpeedLimit(double, double, bool) override { Heard(); }
    void onTunnelEntered() override { Heard(); }
    void onTunnelLeft() override { Heard(); }
    void onLandmarkAlarmsUpdated() override { Heard(); }
    void onOverlayItemAlarmsUpdated() override { Heard(); }
    void onMonitoringStateChanged(bool) override { Heard(); }
    void Heard()
    {
        ++m_calls;
        if (m_service)
            std::exchange(m_service, nullptr)->Release();
    }
    qor::IAlarmService* m_service = nullptr;
    int m_calls = 0;
};

// A listener releasing the service from a report: the service goes when the report returns and
// tells nothing more (AddressSanitizer sees a use after free otherwise).
TEST_F(AlarmEventsTest, ReleaseFromTheListenerOfEveryReport)
{
    using Step = std::function<void(qortest::ProbeAlarmService&)>;
    const auto nothing = [](qortest::ProbeAlarmService&) {};
    const auto fix = std::make_shared<qortest::AlarmPosition>(1, 1, 1);
    struct Case {
        const char* name;
        Step prepare, report;
    };
    const Case cases[] = {
        {"high", nothing, [](qortest::ProbeAlarmService& s) { s.HighSpeed(10, true); }},
        {"normal", [](qortest::ProbeAlarmService& s) { s.HighSpeed(10, true); },
         [](qortest::ProbeAlarmService& s) { s.NormalSpeed(10, true); }},
        {"limit", nothing, [](qortest::ProbeAlarmService& s) { s.SetSpeedLimitState(9, 10, true); }},
        {"tunnel in", nothing, [](qortest::ProbeAlarmService& s) { s.TunnelEntered(); }},
        {"tunnel out", [](qortest::ProbeAlarmService& s) { s.TunnelEntered(); },
         [](qortest::ProbeAlarmService& s) { s.TunnelLeft(); }},
        {"route updated",
         [](qortest::ProbeAlarmService& s) {
             s.m_landmarkAlarms.AddLandmark(40, 0x08000001);
             s.m_overlayItemAlarms.AddOverlayItem(pz::shared_ptr<IOverlayIcon>(), 40);
         },
         [](qortest::ProbeAlarmService& s) { s.OnNavigationEvent(TNavigationEvents(1), nullptr, 0); }},
        {"fix", nothing, [fix](qortest::ProbeAlarmService& s) { s.OnNavigationEvent(TNavigationEvents(2), fix, 0); }},
    };
    const pz::vector<CAlarmService*>& list = *qorImpl::SDK::GetAlarmServiceList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_service) {
            m_service = new qortest::ProbeAlarmService();
            qorImpl::SDK::GetAlarmServiceList()->push_back(m_service);
        }
        ReleasingListener listener;
        listener.m_service = m_service;
        m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>());
        c.prepare(*m_service);
        m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&listener));
        qortest::ProbeAlarmService* released = m_service;
        c.report(*m_service);
        EXPECT_EQ(std::find(list.begin(), list.end(), released), list.end());
        m_service = nullptr;
        EXPECT_EQ(listener.m_calls, 1);
    }
}

// Event 1 empties both sets and tells only the sets that held alarms; event 2 follows the fix;
// the other events change nothing.
TEST_F(AlarmEventsTest, NavigationEvents)
{
    auto& landmarks = m_service->m_landmarkAlarms;
    auto& items = m_service->m_overlayItemAlarms;
    struct Case {
        int landmarks, items;
        Heard heard;
    };
    const Case cases[] = {{0, 0, {}}, {1, 0, {"landmarks"}}, {0, 2, {"items"}}, {2, 1, {"landmarks", "items"}}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.landmarks; ++i)
            landmarks.AddLandmark(40 + i, 0x08000001);
        for (int i = 0; i < c.items; ++i)
            items.AddOverlayItem(pz::shared_ptr<IOverlayIcon>(), 50);
        landmarks.Reset(false);
        items.Reset(false);
        for (int i = 0; i < c.landmarks; ++i)
            landmarks.AddLandmark(40 + i, 0x08000001);
        for (int i = 0; i < c.items; ++i)
            items.AddOverlayItem(pz::shared_ptr<IOverlayIcon>(), 50);
        for (int kind : {0, 3, 4})
            Event(kind, std::make_shared<qortest::AlarmPosition>(1, 1, 1));
        EXPECT_EQ(m_service->GetLandmarkAlarms().GetCount(), c.landmarks);
        EXPECT_EQ(m_listener.Take(), Heard{}) << "events 0, 3 and 4";
        Event(1);
        EXPECT_EQ(m_listener.Take(), c.heard) << c.landmarks << " " << c.items;
        for (const auto* list : {&m_service->GetLandmarkAlarms(), &m_service->GetLandmarkAlarmsPassedOver()})
            EXPECT_EQ(list->GetCount(), 0);
        for (const auto* list : {&m_service->GetOverlayItemAlarms(), &m_service->GetOverlayItemAlarmsPassedOver()})
            EXPECT_EQ(list->GetCount(), 0);
    }

    const auto fix = std::make_shared<qortest::AlarmPosition>(1, 1, 1);
    const auto noFix = std::make_shared<qortest::AlarmPosition>(1, 1, 0);
    for (const auto& position : {fix, fix, noFix, noFix, fix})
        Event(2, position);
    Event(2);
    Event(2);
    EXPECT_EQ(m_listener.Take(), (Heard{"monitoring on", "monitoring off", "monitoring on", "monitoring off"}));
}

// The same circle twice: -5; tile collections with the same tiles are the same area; an area
// never monitored: -11, the crossed list kept.
TEST_F(AlarmEventsTest, MonitorAndUnmonitor)
{
    const qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(48.0, 11.0, 0.0), 500);
    const qorImpl::CCircleGeographicArea other(qorImpl::CCoordinates(48.0, 11.0, 0.0), 501);
    EXPECT_EQ(m_service->MonitorArea(circle), 0);
    EXPECT_EQ(m_service->MonitorArea(qorImpl::CCircleGeographicArea(circle)), -5);
    EXPECT_EQ(m_service->MonitorArea(other), 0);

    qorImpl::CTileCollectionGeographicArea tiles, same, different;
    tiles.SetTilesList(pz::vector<uint32>{5, 9});
    same.SetTilesList(pz::vector<uint32>{5, 9});
    different.SetTilesList(pz::vector<uint32>{5, 10});
    EXPECT_EQ(m_service->MonitorArea(tiles), 0);
    EXPECT_EQ(m_service->MonitorArea(same), -5);
    EXPECT_EQ(m_service->MonitorArea(different), 0);

    At(48.0, 11.0);
    Check();
    ASSERT_EQ(m_service->GetCrossedBoundaries().GetCount(), 2);
    EXPECT_EQ(m_service->UnmonitorArea(qorImpl::CCircleGeographicArea(qorImpl::CCoordinates(1.0, 1.0, 0.0), 5)), -11);
    EXPECT_EQ(m_service->UnmonitorArea(circle), 0);
    EXPECT_EQ(m_service->UnmonitorArea(circle), -11);
    EXPECT_EQ(m_service->GetCrossedBoundaries().GetCount(), 2) << "unmonitoring keeps the crossed list";
    EXPECT_EQ(m_service->UnmonitorArea(same), 0);
    EXPECT_EQ(m_service->MonitorArea(tiles), 0);
}

// Driving through a circle: told on entering, not on leaving, again on re-entering; an area added
// while inside counts at the next evaluation; a check that ends early keeps the last list.
TEST_F(AlarmEventsTest, BoundariesCrossedAlongADrive)
{
    const qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(10.0, 20.0, 0.0), 1000);
    ASSERT_EQ(m_service->MonitorArea(circle), 0);
    struct Step {
        double latitude;
        Heard heard;
        int crossed;
    };
    const Step steps[] = {{9.98, {}, 0},           {9.995, {"boundary"}, 1}, {10.0, {}, 0},
                          {10.02, {}, 0},          {10.005, {"boundary"}, 1}, {10.005, {}, 0}};
    for (const Step& s : steps) {
        At(s.latitude, 20.0);
        Check();
        EXPECT_EQ(m_listener.Take(), s.heard) << s.latitude;
        EXPECT_EQ(m_service->GetCrossedBoundaries().GetCount(), s.crossed) << s.latitude;
    }
    const qorImpl::CCircleGeographicArea around(qorImpl::CCoordinates(10.005, 20.0, 0.0), 50);
    ASSERT_EQ(m_service->MonitorArea(around), 0);
    Check();
    EXPECT_EQ(m_listener.Take(), Heard{"boundary"});
    ASSERT_EQ(m_service->GetCrossedBoundaries().GetCount(), 1);
    EXPECT_TRUE(m_service->GetCrossedBoundaries().GetItem(0)->Equals(around));

    Nav().m_match = 1; // the check ends before the areas
    At(50.0, 50.0);
    Check();
    EXPECT_EQ(m_service->GetCrossedBoundaries().GetCount(), 1);
}

// Live positions only; the first evaluation always tells; nothing more within the interval (at
// exactly 30,000 ms nothing, at 30,001 it runs); the last check moves at every evaluation.
TEST_F(AlarmEventsTest, DayNightInterval)
{
    ASSERT_EQ(m_params->GetDayNightCheckInterval(), 30000u);
    const pz::Vec2<int> noon(qorImpl::DegreesToUnits(0.0), 0); // at 12:00 UTC on the equator: day
    pz::Time midday(2026, 3, 20, 12, 0, 0, 0);
    qortest::g_alarmNow = midday.GetTime();
    m_service->m_lastDayNightCheck = pz::Time();

    m_service->m_positionProviderKind = 1;
    m_service->CheckDayNightStatus(noon);
    m_service->m_positionProviderKind = 2;
    m_service->CheckDayNightStatus(noon);
    EXPECT_EQ(m_listener.Take(), Heard{}) << "playback and simulation";
    EXPECT_EQ(m_service->m_lastDayNightCheck.GetTime(), 0);

    m_service->m_positionProviderKind = 0;
    m_service->CheckDayNightStatus(noon);
    EXPECT_EQ(m_listener.Take(), Heard{"day"});
    EXPECT_EQ(m_service->m_lastDayNightCheck.GetTime(), qortest::g_alarmNow);
    const int64 first = qortest::g_alarmNow;

    // At midnight on the other side of the globe: night, but only once the interval is over.
    const pz::Vec2<int> midnight(qorImpl::DegreesToUnits(180.0) - 1, 0);
    qortest::g_alarmNow = first + 30000 * 1000 + 999;
    m_service->CheckDayNightStatus(midnight);
    EXPECT_EQ(m_listener.Take(), Heard{});
    EXPECT_EQ(m_service->m_lastDayNightCheck.GetTime(), first);
    qortest::g_alarmNow = first + 30001 * 1000;
    m_service->CheckDayNightStatus(midnight);
    EXPECT_EQ(m_listener.Take(), Heard{"night"});
    qortest::g_alarmNow += 30001 * 1000;
    m_service->CheckDayNightStatus(midnight);
    EXPECT_EQ(m_listener.Take(), Heard{}) << "no change, nothing told";
    EXPECT_EQ(m_service->m_lastDayNightCheck.GetTime(), qortest::g_alarmNow) << "yet the check moved";
    EXPECT_EQ(m_service->m_dayNightState, 2);
}

// On the service's timer: about every 30 s; a provider change lets the next check run at once.
TEST_F(AlarmEventsTest, DayNightOnTheTimer)
{
    qortest::g_alarmNow = pz::Time(2026, 5, 4, 10, 0, 0, 0).GetTime();
    Advance(10);
    m_service->m_lastDayNightCheck = pz::Time();
    std::vector<int64> evaluations;
    int64 last = -1;
    for (int ms = 0; ms < 120000; ms += int(m_params->GetAlarmCheckInterval())) {
        Check();
        if (m_service->m_lastDayNightCheck.GetTime() != last)
            evaluations.push_back(last = m_service->m_lastDayNightCheck.GetTime());
    }
    ASSERT_GE(evaluations.size(), 3u);
    const int64 period = int64(m_params->GetAlarmCheckInterval()) * 1000;
    for (size_t i = 1; i < evaluations.size(); ++i) {
        EXPECT_GT(evaluations[i] - evaluations[i - 1], 30000 * 1000);
        EXPECT_LE(evaluations[i] - evaluations[i - 1], 30000 * 1000 + period);
    }
    const int64 before = m_service->m_lastDayNightCheck.GetTime();
    m_listener.Take();
    Nav().m_kind = 1;
    Check(); // the change: the check from the epoch, but a playback provider does not evaluate
    Nav().m_kind = 0;
    Check();
    EXPECT_GT(m_service->m_lastDayNightCheck.GetTime(), before);
    EXPECT_LT(m_service->m_lastDayNightCheck.GetTime() - before, 30000 * 1000);
}

// The switches found by stepping a day at two places and dates are libnova's sunrise and sunset
// within a minute.
TEST_F(AlarmEventsTest, DayNightSwitchesMatchLibnova)
{
    struct Place {
        double latitude, longitude;
        pz::Time start;
    };
    const Place places[] = {{48.14, 11.58, pz::Time(2026, 6, 21, 0, 0, 0, 0)},
                            {-33.87, 151.21, pz::Time(2026, 12, 1, 0, 0, 0, 0)}};
    constexpr int64 kStep = 31 * 1000000; // just over the interval
    for (const Place& p : places) {
        const pz::Vec2<int> at(qorImpl::DegreesToUnits(p.longitude), qorImpl::DegreesToUnits(p.latitude));
        m_service->m_lastDayNightCheck = pz::Time();
        qortest::g_alarmNow = p.start.GetTime();
        m_service->CheckDayNightStatus(at);
        m_listener.Take();
        int switches = 0;
        for (int64 previous = qortest::g_alarmNow; qortest::g_alarmNow < p.start.GetTime() + 86400LL * 1000000;
             previous = qortest::g_alarmNow) {
            qortest::g_alarmNow += kStep;
            m_service->CheckDayNightStatus(at);
            const Heard heard = m_listener.Take();
            if (heard.empty())
                continue;
            ++switches;
            // The event lies between the two evaluations.
            const double unix = (double(previous) + double(qortest::g_alarmNow)) / 2e6;
            const double jd = unix / 86400.0 + 2440587.5;
            ln_lnlat_posn observer{p.longitude, p.latitude};
            double nearest = 1e9;
            for (int d = -1; d <= 1; ++d) {
                ln_rst_time rst{};
                ASSERT_EQ(qortest::SunOfDateRst(std::floor(jd) + d, &observer, &rst), 0);
                nearest = std::min(nearest, std::fabs((heard[0] == "day" ? rst.rise : rst.set) - jd) * 86400.0);
            }
            EXPECT_LT(nearest, 60.0) << heard[0] << " at " << p.latitude << " " << p.longitude;
        }
        EXPECT_EQ(switches, 2) << p.latitude;
    }
}

} // namespace AlarmServiceEvents_test
} // namespace
