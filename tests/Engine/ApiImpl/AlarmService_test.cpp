// The alarm service: its configuration, the listener and its timer, the alarm check's paths and
// order of work, clearing, the area ahead of the vehicle, the maximum alarm distance and a
// release from inside its own calls.
#include "support/AlarmServiceFakes.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/OverlayManagerFakes.h"

#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace AlarmService_test {

using Journal = std::vector<std::string>;
using qorImpl::CAlarmService;

int64 g_now = 0;
int64 Clock() { return g_now; }

using qortest::AlarmNavigation;
using qortest::AlarmNavigationService;

// A position service tracking the test's source.
class SourcePositionService : public qortest::FakePositionService {
public:
    std::shared_ptr<qor::sense::IDataSource> GetDataSource() const override { return m_source; }
    std::shared_ptr<qor::sense::IDataSource> m_source;
};

// The steps of the check journalled in order; the alarm sets are filled by the test.
class JournalService : public CAlarmService {
public:
    explicit JournalService(Journal& journal) : m_journal(journal) {}
    using CAlarmService::m_gpsAlarmArea;
    using CAlarmService::m_landmarkAlarms;
    using CAlarmService::m_lastDayNightCheck;
    using CAlarmService::m_overlayItemAlarms;
    using CAlarmService::m_positionProviderKind;

    void TimerEvent() override
    {
        m_journal.push_back("check");
        CAlarmService::TimerEvent();
    }
    void SearchOverlayItemAlarms() override { m_journal.push_back("search overlay items"); }
    void SearchLandmarkAlarms() override { m_journal.push_back("search landmarks"); }
    void EvaluateMonitoredAreas() override { m_journal.push_back("areas"); }
    void SortLandmarkAlarms() override { m_journal.push_back("sort landmarks"); }
    void SortOverlayItemAlarms() override { m_journal.push_back("sort overlay items"); }
    void DetectPassedOverLandmarks() override { m_journal.push_back("passed landmarks"); }
    void DetectPassedOverOverlayItems() override { m_journal.push_back("passed overlay items"); }
    void EvaluateDayNight(const pz::Vec2<int>&) override { m_journal.push_back("day/night"); }
    void CleanupExpiredData() override { m_journal.push_back("cleanup"); }

    void Fill(int landmarks, int passedLandmarks, int items, int passedItems)
    {
        for (int i = 0; i < landmarks; ++i)
            m_landmarkAlarms.m_alarms.m_items.push_back(Landmark(40 + i));
        for (int i = 0; i < passedLandmarks; ++i)
            m_landmarkAlarms.m_passedOver.m_items.push_back(Landmark(50 + i));
        for (int i = 0; i < items; ++i)
            m_overlayItemAlarms.m_alarms.m_items.push_back(Item::Make(nullptr, 60 + i));
        for (int i = 0; i < passedItems; ++i)
            m_overlayItemAlarms.m_passedOver.m_items.push_back(Item::Make(nullptr, 70 + i));
    }

    Journal& m_journal;

private:
    using Item = qorImpl::TAlarmRef<qorImpl::COverlayItemPosition>;
    static qorImpl::TAlarmRef<qorImpl::CLandmarkPosition> Landmark(int distance)
    {
        auto entry = qorImpl::TAlarmRef<qorImpl::CLandmarkPosition>::Make();
        entry->SetDistance(uint32(distance));
        return entry;
    }
};

// Journals each call; the one named in m_releaseOn releases the service.
class JournalListener : public qor::IAlarmListener {
public:
    explicit JournalListener(Journal& journal) : m_journal(journal) {}
    void onLandmarkAlarmsUpdated() override { Heard("landmarks updated"); }
    void onOverlayItemAlarmsUpdated() override { Heard("overlay items updated"); }
    void onLandmarkAlarmsPassedOver() override { Heard("landmarks passed"); }
    void onOverlayItemAlarmsPassedOver() override { Heard("overlay items passed"); }

    void Heard(const std::string& what)
    {
        m_journal.push_back(what);
        m_heard.push_back(what);
        if (what == m_releaseOn && m_service)
            m_service->Release();
    }
    Journal& m_journal;
    Journal m_heard;
    std::string m_releaseOn;
    qor::IAlarmService* m_service = nullptr;
};

template <class TList> std::vector<int> Distances(const TList& list)
{
    std::vector<int> out;
    for (const auto& alarm : list.m_items)
        out.push_back(int(alarm->GetDistance()));
    return out;
}

// A fake SDK with the test's navigation and overlay service, the main timer ticked by hand on
// the test clock. The service under test is listed with the SDK as Produce lists it.
class AlarmServiceTest : public qortest::FakeSdkTimerTest {
protected:
    void SetUp() override
    {
        g_now = 1000000;
        pz::MultiTimer::SetNowFunc(&Clock);
        FakeSdkTimerTest::SetUp();
        // The platform's heap serves only once the platform runs, and takes everything back
        // in TearDown.
        m_navigation = std::make_unique<AlarmNavigationService>();
        m_overlays = std::make_unique<qortest::FakeOverlayService>();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_registry->Lend(m_registry->m_pNavigationService, m_navigation.get());
        m_registry->Lend(m_registry->m_pOverlayService, m_overlays.get());
        m_overlays->m_Listed[10] = pz::make_shared<qortest::FakeOverlayManager>(&m_ten);
        m_overlays->m_Listed[20] = pz::make_shared<qortest::FakeOverlayManager>(&m_twenty);
        Nav().m_pRoute = pz::make_shared<qortest::FakeAlarmRoute>();
        Nav().m_Gps = pz::Vec2<int>(1000000, 0);
        m_service = new JournalService(m_journal);
        qorImpl::SDK::GetAlarmServiceList()->push_back(m_service);
        m_listener.m_service = m_service;
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
    }
    void TearDown() override
    {
        if (Listed(m_service))
            qorImpl::SDK::DeleteAlarmService(m_service);
        m_params.reset();
        m_registry.reset();
        m_overlays.reset();
        m_navigation.reset();
        FakeSdkTimerTest::TearDown();
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    static bool Listed(const CAlarmService* service)
    {
        const pz::vector<CAlarmService*>* list = qorImpl::SDK::GetAlarmServiceList();
        return list && std::find(list->begin(), list->end(), service) != list->end();
    }
    // Runs the main timer over ms of test time, one tick per 10 ms.
    void Advance(int ms)
    {
        for (int i = 0; i < ms / 10; ++i) {
            g_now += 10000;
            Tick();
        }
    }
    void Listen() { m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&m_listener)); }
    // The check ahead of the vehicle, once the provider kind is known so that it does not count
    // as a change.
    void Prime()
    {
        m_service->m_positionProviderKind = Nav().m_kind;
        m_journal.clear();
    }
    AlarmNavigation& Nav() { return m_navigation->m_sys; }

    Journal m_journal;
    JournalListener m_listener{m_journal};
    std::unique_ptr<AlarmNavigationService> m_navigation;
    std::unique_ptr<qortest::FakeOverlayService> m_overlays;
    qortest::FakeOverlayInfo m_ten{10, 250}, m_twenty{20, 40};
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    pz::shared_ptr<CRoutingParams> m_params;
    JournalService* m_service = nullptr;
};

TEST_F(AlarmServiceTest, TimerRunsOnlyWhileAListenerIsSet)
{
    Advance(2000);
    EXPECT_FALSE(m_service->IsRunning());
    EXPECT_TRUE(m_journal.empty()) << "no listener: no check, no call";

    // The period of the parameters: 500 ms from the resource, 100 from the store's defaults.
    const uint32 period = m_params->GetAlarmCheckInterval();
    EXPECT_TRUE(period == 500 || period == 100) << period;
    Listen();
    EXPECT_TRUE(m_service->IsRunning());
    EXPECT_EQ(m_service->GetPeriod(), period);
    Advance(int(period) * 3);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "check"), 3);

    m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>());
    EXPECT_FALSE(m_service->IsRunning());
    m_journal.clear();
    Advance(int(period) * 3);
    EXPECT_TRUE(m_journal.empty());
}

// A weakly held listener that goes leaves the timer running; its checks search nothing.
TEST_F(AlarmServiceTest, ListenerGoneLeavesTheTimerAndSkipsTheChecks)
{
    auto weak = std::make_shared<JournalListener>(m_journal);
    m_service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(weak));
    Prime();
    m_service->Fill(1, 0, 0, 0);
    weak.reset();
    Advance(int(m_params->GetAlarmCheckInterval()) * 2);
    EXPECT_TRUE(m_service->IsRunning());
    EXPECT_EQ(m_journal, (Journal{"check", "check"}));
    EXPECT_EQ(Distances(m_service->m_landmarkAlarms.m_alarms), std::vector<int>{40});
}

TEST_F(AlarmServiceTest, Configuration)
{
    EXPECT_EQ(m_service->GetAlarmDistance(), 100.0);
    EXPECT_EQ(m_service->SetAlarmDistance(-1), -15);
    EXPECT_EQ(m_service->GetAlarmDistance(), 100.0);
    EXPECT_EQ(m_service->SetAlarmDistance(0), 0);
    EXPECT_EQ(m_service->GetAlarmDistance(), 0.0);

    m_service->SetOverSpeedThreshold(2.5, true);
    m_service->SetOverSpeedThreshold(4.0, false);
    EXPECT_EQ(m_service->GetOverSpeedThreshold(true), 2.5);
    EXPECT_EQ(m_service->GetOverSpeedThreshold(false), 4.0);

    EXPECT_FALSE(m_service->GetMonitorWithoutRoute());
    m_service->SetMonitorWithoutRoute(true);
    EXPECT_TRUE(m_service->GetMonitorWithoutRoute());

    EXPECT_EQ(m_service->SetTrackedPositionSource(nullptr), -4);

    // Only the identity of the source matters: it is never called.
    auto positions = std::make_unique<SourcePositionService>();
    static int token = 0;
    positions->m_source = std::shared_ptr<qor::sense::IDataSource>(
        std::shared_ptr<void>(), reinterpret_cast<qor::sense::IDataSource*>(&token));
    EXPECT_EQ(m_service->GetTrackedPositionSource(), nullptr) << "no position service";
    m_registry->Lend(m_registry->m_pPositionService, positions.get());
    EXPECT_EQ(m_service->GetTrackedPositionSource(), positions->m_source);
    m_registry->Lend(m_registry->m_pPositionService, static_cast<SourcePositionService*>(nullptr));
    positions.reset();

    const pz::shared_ptr<IRouteAlarmData> data = m_service->GetRouteData();
    ASSERT_TRUE(data);
    EXPECT_EQ(m_service->GetRouteData(), data) << "made once, then shared";
}

// The service hears navigation's events from construction to destruction, keyed by itself.
TEST_F(AlarmServiceTest, NavigationEventsFromConstructionToDestruction)
{
    EXPECT_EQ(Nav().m_listeners, std::vector<void*>{m_service});
    Listen();
    qorImpl::SDK::DeleteAlarmService(m_service);
    EXPECT_EQ(Nav().m_removed, std::vector<void*>{m_service});
    EXPECT_TRUE(m_journal.empty()) << "destruction calls no listener";
    m_service = nullptr;
    Advance(1000);
}

enum class Outcome { Search, Clear, End };

struct CheckCase {
    const char* name;
    int match;
    float speed;
    bool fix, listener, navigating, routeValid;
    qor::ERouteTransportMode mode;
    bool withoutRoute;
    Outcome outcome;
};

// One landmark alarm at 40 m before each check.
TEST_F(AlarmServiceTest, CheckPaths)
{
    const float fast = float(m_params->GetMinSpeedForAlarms());
    const float slow = fast - 0.5f;
    const CheckCase cases[] = {
        {"ahead without route", 2, fast, true, true, false, false, qor::ERouteTransportMode_Car, true, Outcome::Search},
        {"car route", 2, fast, true, true, true, true, qor::ERouteTransportMode_Car, false, Outcome::Search},
        {"truck route", 2, fast, true, true, true, true, qor::ERouteTransportMode_Truck, false, Outcome::Search},
        {"pedestrian route", 2, fast, true, true, true, true, qor::ERouteTransportMode_Pedestrian, false, Outcome::Clear},
        {"bike route", 2, fast, true, true, true, true, qor::ERouteTransportMode_Bike, false, Outcome::Clear},
        {"transit route", 2, fast, true, true, true, true, qor::ERouteTransportMode_PublicTransport, false, Outcome::Clear},
        {"transit route, no listener", 2, fast, true, false, true, true, qor::ERouteTransportMode_PublicTransport, false,
         Outcome::Clear},
        {"no listener", 2, fast, true, false, false, false, qor::ERouteTransportMode_Car, true, Outcome::End},
        {"no fix", 2, fast, false, true, false, false, qor::ERouteTransportMode_Car, true, Outcome::End},
        {"invalid route", 2, fast, true, true, true, false, qor::ERouteTransportMode_Car, false, Outcome::End},
        {"not navigating, monitor off", 2, fast, true, true, false, false, qor::ERouteTransportMode_Car, false,
         Outcome::Clear},
        {"not matched", 1, fast, true, true, false, false, qor::ERouteTransportMode_Car, true, Outcome::End},
        {"too slow", 2, slow, true, true, false, false, qor::ERouteTransportMode_Car, true, Outcome::End},
    };
    const pz::Envelope<int> polygon(5, 6, 7, 8, false);
    Nav().m_pRoute->m_Alarms.m_Polygon = polygon;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Nav().m_match = c.match;
        Nav().m_speed = c.speed;
        Nav().m_fix = c.fix;
        Nav().m_enabled = c.navigating;
        Nav().m_Navigating = c.routeValid;
        Nav().m_pRoute->GetPreferences().SetTransportMode(c.mode);
        m_service->SetMonitorWithoutRoute(c.withoutRoute);
        m_service->SetAlarmListener(c.listener ? qor::Listener<qor::IAlarmListener>(&m_listener)
                                               : qor::Listener<qor::IAlarmListener>());
        m_service->m_landmarkAlarms.Reset(true);
        m_service->m_gpsAlarmArea = pz::Envelope<int>();
        m_service->Fill(1, 0, 0, 0);
        Prime();
        m_service->CAlarmService::TimerEvent();

        Journal expected;
        if (c.listener && c.fix)
            expected.push_back("day/night");
        switch (c.outcome) {
        case Outcome::Search:
            for (const char* step : {"search overlay items", "search landmarks", "areas", "sort landmarks",
                                     "sort overlay items", "passed landmarks", "passed overlay items", "cleanup"})
                expected.push_back(step);
            expected.push_back("landmarks updated");
            EXPECT_EQ(Distances(m_service->m_landmarkAlarms.m_alarms), std::vector<int>{40});
            // The route's polygon, else the area ahead: 100 m at the equator heading north.
            EXPECT_EQ(m_service->m_gpsAlarmArea,
                      c.routeValid ? polygon : pz::Envelope<int>(1000000 - 3200, 0, 1000000 + 3200, 3200, false));
            break;
        case Outcome::Clear:
            expected.push_back("cleanup");
            if (c.listener)
                expected.push_back("landmarks updated");
            EXPECT_TRUE(m_service->m_landmarkAlarms.m_alarms.m_items.empty());
            EXPECT_EQ(Distances(m_service->m_landmarkAlarms.m_passedOver), std::vector<int>{40});
            break;
        case Outcome::End:
            EXPECT_EQ(Distances(m_service->m_landmarkAlarms.m_alarms), std::vector<int>{40});
            EXPECT_TRUE(m_service->m_landmarkAlarms.m_passedOver.m_items.empty());
            break;
        }
        EXPECT_EQ(m_journal, expected);
    }
}

// After the searches each list that holds something is told, the Updated calls before the
// PassedOver ones.
TEST_F(AlarmServiceTest, NoticesFollowTheListsAfterASearch)
{
    struct Case {
        int landmarks, passedLandmarks, items, passedItems;
        Journal notices;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {}},
        {1, 0, 0, 0, {"landmarks updated"}},
        {0, 1, 0, 0, {"landmarks updated", "landmarks passed"}},
        {0, 0, 1, 0, {"overlay items updated"}},
        {0, 0, 0, 1, {"overlay items updated", "overlay items passed"}},
        {2, 1, 1, 1, {"landmarks updated", "overlay items updated", "landmarks passed", "overlay items passed"}},
    };
    m_service->SetMonitorWithoutRoute(true);
    Listen();
    for (const Case& c : cases) {
        m_service->m_landmarkAlarms.Reset(true);
        m_service->m_overlayItemAlarms.Reset(true);
        m_service->Fill(c.landmarks, c.passedLandmarks, c.items, c.passedItems);
        Prime();
        m_listener.m_heard.clear();
        m_service->CAlarmService::TimerEvent();
        EXPECT_EQ(m_listener.m_heard, c.notices) << c.landmarks << c.passedLandmarks << c.items << c.passedItems;
    }
}

// Below the minimum speed the lists stay and nothing is told until the provider kind changes:
// then the alarms move to the passed-over lists with their distances, one Updated per set, no
// PassedOver, and the day/night check starts again from the epoch.
TEST_F(AlarmServiceTest, SlowKeepsTheListsAndAProviderChangeClears)
{
    Listen();
    Nav().m_speed = float(m_params->GetMinSpeedForAlarms()) - 1.0f;
    m_service->Fill(1, 0, 2, 0);
    Prime();
    m_service->m_lastDayNightCheck = pz::Time(int64(5000000));
    m_service->CAlarmService::TimerEvent();
    EXPECT_EQ(m_journal, Journal{"day/night"});
    EXPECT_EQ(Distances(m_service->m_landmarkAlarms.m_alarms), std::vector<int>{40});
    EXPECT_EQ(m_service->m_lastDayNightCheck.GetTime(), 5000000);

    m_journal.clear();
    Nav().m_kind = 1;
    m_service->CAlarmService::TimerEvent();
    EXPECT_EQ(m_journal, (Journal{"day/night", "cleanup", "landmarks updated", "overlay items updated"}));
    EXPECT_EQ(Distances(m_service->m_landmarkAlarms.m_passedOver), std::vector<int>{40});
    EXPECT_EQ(Distances(m_service->m_overlayItemAlarms.m_passedOver), (std::vector<int>{60, 61}));
    EXPECT_TRUE(m_service->m_landmarkAlarms.m_alarms.m_items.empty());
    EXPECT_TRUE(m_service->m_overlayItemAlarms.m_alarms.m_items.empty());
    EXPECT_EQ(m_service->m_lastDayNightCheck.GetTime(), 0);
    EXPECT_EQ(m_service->m_positionProviderKind, 1);
}

// The bounding box of the trapezoid ahead: D x 32 units ahead, D/4 to each side at the vehicle
// and D at the far edge, the east-west offsets stretched by 1 / cos(latitude), held at 2.9411764
// above about 70 degrees.
TEST(AlarmServiceArea, AreaAheadByLatitudeAndCourse)
{
    struct Case {
        int latitude;
        double course;
        int left, top, right, bottom; // relative to the position
    };
    const double east = 3.14159265358979323846 / 2;
    const Case cases[] = {
        {0, 0.0, -3200, 0, 3200, 3200},      {0, east, 0, -3200, 3200, 3200},
        {60, 0.0, -6400, 0, 6400, 3200},     {75, 0.0, -9412, 0, 9412, 3200},
        {75, east, 0, -3200, 9412, 3200},
    };
    for (const Case& c : cases) {
        const pz::Vec2<int> at(1000000, c.latitude * 3200000);
        const pz::Envelope<int> area = CAlarmService::AreaAhead(at, c.course, 100);
        EXPECT_EQ(area, pz::Envelope<int>(at.x + c.left, at.y + c.top, at.x + c.right, at.y + c.bottom, false))
            << c.latitude << " " << c.course;
    }
    // The near edge is a quarter of the far one: 2353 = round(800 x 2.9411764).
    const pz::Envelope<int> north = CAlarmService::AreaAhead(pz::Vec2<int>(0, 75 * 3200000), 0.0, 100);
    EXPECT_EQ(north.right, 9412);
    const pz::Envelope<int> narrow = CAlarmService::AreaAhead(pz::Vec2<int>(0, 75 * 3200000), 0.0, 25);
    EXPECT_EQ(narrow.right, 2353);
}

TEST_F(AlarmServiceTest, AlarmAreaIsHalfOpen)
{
    m_service->m_gpsAlarmArea = pz::Envelope<int>(10, 20, 30, 40, false);
    EXPECT_TRUE(m_service->IsPointInGPSAlarmArea(pz::Vec2<int>(10, 20)));
    EXPECT_TRUE(m_service->IsPointInGPSAlarmArea(pz::Vec2<int>(29, 39)));
    EXPECT_FALSE(m_service->IsPointInGPSAlarmArea(pz::Vec2<int>(30, 39)));
    EXPECT_FALSE(m_service->IsPointInGPSAlarmArea(pz::Vec2<int>(29, 40)));
    EXPECT_FALSE(m_service->IsPointInGPSAlarmArea(pz::Vec2<int>(9, 20)));
}

// Alarm distance plus the largest impact radius (overlay 10: 250 m, 20: 40 m), truncated, capped
// by the parameters (5000 m from the resource, 4000 without).
TEST_F(AlarmServiceTest, MaxAlarmDistance)
{
    const unsigned cap = m_params->GetMaxAlarmDistance();
    EXPECT_TRUE(cap == 5000 || cap == 4000) << cap;
    struct Case {
        double distance;
        std::vector<int> overlays;
        unsigned expected;
    };
    const Case cases[] = {
        {100.0, {}, 100},     {99.9, {}, 99},          {100.0, {20}, 140},         {100.7, {20, 10}, 350},
        {cap - 30.0, {10}, cap}, {cap - 250.5, {10}, cap - 1}, {double(cap), {}, cap}, {cap + 1.0, {}, cap},
    };
    for (const Case& c : cases) {
        qor::IOverlayCollection& overlays = m_service->OverlayCollection();
        while (overlays.GetCount() > 0)
            overlays.RemoveOverlay(overlays.GetOverlay(0)->GetUid());
        for (int uid : c.overlays)
            ASSERT_EQ(overlays.AddOnlineOverlay(uid), 0);
        ASSERT_EQ(m_service->SetAlarmDistance(c.distance), 0);
        EXPECT_EQ(m_service->GetMaxAlarmDistance(), c.expected) << c.distance;
    }
}

// A listener releasing the service from any of its calls: the check stops telling and the
// service goes when the check returns (AddressSanitizer sees a use after free otherwise).
TEST_F(AlarmServiceTest, ReleaseFromEveryListenerCallOfACheck)
{
    struct Case {
        const char* releaseOn;
        Journal heard;
    };
    const Case cases[] = {
        {"landmarks updated", {"landmarks updated"}},
        {"overlay items updated", {"landmarks updated", "overlay items updated"}},
        {"landmarks passed", {"landmarks updated", "overlay items updated", "landmarks passed"}},
        {"overlay items passed",
         {"landmarks updated", "overlay items updated", "landmarks passed", "overlay items passed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releaseOn);
        if (!m_service) {
            m_service = new JournalService(m_journal);
            qorImpl::SDK::GetAlarmServiceList()->push_back(m_service);
            m_listener.m_service = m_service;
        }
        m_service->SetMonitorWithoutRoute(true);
        m_listener.m_releaseOn = c.releaseOn;
        Listen();
        m_service->Fill(0, 1, 0, 1);
        Prime();
        JournalService* service = m_service;
        Advance(int(m_params->GetAlarmCheckInterval()));
        EXPECT_FALSE(Listed(service));
        m_service = nullptr;
        EXPECT_EQ(m_listener.m_heard, c.heard);
        m_listener.m_heard.clear();
        m_journal.clear();
        Advance(int(m_params->GetAlarmCheckInterval()) * 2);
        EXPECT_TRUE(m_journal.empty()) << "no check after the release";
    }
}

// Released from clearing's notice (a transit route) and outside any call: at once.
TEST_F(AlarmServiceTest, ReleaseFromClearingAndOutsideAnyCall)
{
    Nav().m_enabled = true;
    Nav().m_Navigating = true;
    Nav().m_pRoute->GetPreferences().SetTransportMode(qor::ERouteTransportMode_PublicTransport);
    m_listener.m_releaseOn = "landmarks updated";
    Listen();
    m_service->Fill(1, 0, 1, 0);
    Prime();
    m_service->TimerEvent();
    EXPECT_FALSE(Listed(m_service));
    EXPECT_EQ(m_journal, (Journal{"check", "day/night", "cleanup", "landmarks updated"}));

    m_service = new JournalService(m_journal);
    qorImpl::SDK::GetAlarmServiceList()->push_back(m_service);
    m_service->Release();
    EXPECT_FALSE(Listed(m_service));
    m_service = nullptr;
}

// Released while navigation walks the alarm-service list: it stays listed, marked, until a
// zero-delay shot after the walk deletes it; one the SDK deletes first leaves no shot behind.
TEST_F(AlarmServiceTest, ReleaseDuringNavigationsWalkWaitsForTheShot)
{
    Listen();
    {
        CAlarmService::TListWalk walk;
        for (CAlarmService* service : *qorImpl::SDK::GetAlarmServiceList())
            service->Release();
        EXPECT_TRUE(Listed(m_service));
        EXPECT_TRUE(m_service->IsReleased());
        EXPECT_FALSE(m_service->IsRunning());
    }
    Advance(10);
    EXPECT_FALSE(Listed(m_service));

    m_service = new JournalService(m_journal);
    qorImpl::SDK::GetAlarmServiceList()->push_back(m_service);
    {
        CAlarmService::TListWalk walk;
        m_service->Release();
    }
    qorImpl::SDK::DeleteAlarmService(m_service);
    m_service = nullptr;
    Advance(10);
}

} // namespace AlarmService_test
} // namespace
