/*
 * Checks three sides of the overlay manager: the one repeating timer that all managers share, the
 * answers to operations a plain manager does not support, and the search for alarms. The timer
 * tests make and drop managers while counting timer registrations and the data requests that ticks
 * cause. The alarm tests follow a search from the alarm core's envelope, widened where an impact
 * radius calls for it, through the loading of the tiles to the icons that are alarmed. Platform
 * objects are released before the platform in each fixture that keeps them.
 */
#include <Engine/MapOverlay/OverlayManager.h>

#include <Platform/Threads/ThreadsPool.h>
#include <Routing/RoutingParams.h>

#include "support/ApiThreadFixture.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/MultiTimerProbe.h"
#include "support/OverlayManagerFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

namespace {
namespace OverlayManager_test {

using qortest::FakeOverlayManager;

class OverlayTimerTest : public qortest::ApiThreadTest {
protected:
    size_t Timers() { return pz::MultiTimerProbe::RepeatingTimers(*m_pTimer); }
    // Long enough for a 50 ms period to come due at the next tick.
    void TickAfterPeriod()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        Tick();
    }
};

TEST_F(OverlayTimerTest, AllManagersShareOneTimerThatStopsWithTheLast)
{
    // Taken before the first manager exists, so the later checks see only what the managers add or
    // remove.
    const size_t before = Timers();
    auto first = pz::make_shared<FakeOverlayManager>();
    auto second = pz::make_shared<FakeOverlayManager>();
    ASSERT_TRUE(first->Timer());
    // Both managers hold the same timer object, and the main timer gains one registration instead
    // of two.
    EXPECT_EQ(first->Timer(), second->Timer());
    EXPECT_EQ(first->Timer()->GetPeriod(), 50u);
    EXPECT_EQ(Timers(), before + 1);

    TickAfterPeriod();
    EXPECT_EQ(first->m_Requests, 1);
    EXPECT_EQ(second->m_Requests, 1);

    // The second manager still needs the timer, so the registration must survive the first one's
    // end; the next tick takes its requests from 1 to 2.
    first.reset();
    EXPECT_EQ(Timers(), before + 1);
    TickAfterPeriod();
    EXPECT_EQ(second->m_Requests, 2);

    const pz::EmulTimer* old = second->Timer().get();
    second.reset();
    EXPECT_EQ(Timers(), before);

    auto third = pz::make_shared<FakeOverlayManager>();
    ASSERT_TRUE(third->Timer());
    // After the last manager has gone, a new one has to register again, or it would never tick.
    EXPECT_EQ(Timers(), before + 1);
    (void)old;
    TickAfterPeriod();
    EXPECT_EQ(third->m_Requests, 1);
}

// Stopping the main timer (as the SDK's shut-down does) drops its registrations; a manager that
// outlives it must not leave the ones made after the restart without ticks.
TEST_F(OverlayTimerTest, ManagerMadeAfterMainTimerRestartTicksAgain)
{
    auto survivor = pz::make_shared<FakeOverlayManager>();
    pz::Platform::StopMainTimer();
    ASSERT_NE(pz::Platform::GetMainTimer(true), nullptr);
    auto later = pz::make_shared<FakeOverlayManager>();
    // The survivor kept the shared timer object alive across the stop, so the later manager gets
    // that same object. What has to be renewed is its registration with the restarted main timer,
    // after which one tick serves both.
    EXPECT_EQ(later->Timer(), survivor->Timer());
    TickAfterPeriod();
    EXPECT_EQ(later->m_Requests, 1);
    EXPECT_EQ(survivor->m_Requests, 1);
}

TEST_F(OverlayTimerTest, NoTimerMadeMeansNoTicks)
{
    // The optional holds the manager in place, so no heap block is requested for the manager
    // object itself and the refused requests are those of its construction.
    std::optional<FakeOverlayManager> manager;
    // Refuse the requests of the construction one at a time until the timer's is hit.
    for (uint64 k = 1; k < 20 && (!manager || manager->Timer()); ++k) {
        // The previous manager must be gone before the next round. If it lived on, its timer would
        // be shared and the new manager would not have to request one.
        manager.reset();
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
        manager.emplace();
    }
    ASSERT_TRUE(manager);
    ASSERT_FALSE(manager->Timer());
    TickAfterPeriod();
    EXPECT_EQ(manager->m_Requests, 0);
    manager.reset();
    // The next manager starts a timer of its own.
    auto next = pz::make_shared<FakeOverlayManager>();
    EXPECT_TRUE(next->Timer());
}

class OverlayManagerDefaults : public qortest::PlatformTest {
};

TEST_F(OverlayManagerDefaults, UnsupportedOperationsAnswerNeutrally)
{
    qortest::FakeOverlayInfo info(4711);
    auto manager = pz::make_shared<FakeOverlayManager>(&info);
    EXPECT_EQ(manager->Enable(1), -4);
    EXPECT_EQ(manager->Disable(1), -4);
    EXPECT_TRUE(manager->IsEnabled(1));
    EXPECT_TRUE(manager->CanSelectIcons());
    EXPECT_FALSE(manager->CanSelectItems());
    EXPECT_TRUE(manager->IsOverlayInfoAvailable());
    EXPECT_EQ(manager->ProduceSearchSession(), nullptr);
    EXPECT_EQ(manager->ProduceDataAccessor(), nullptr);
    bool called = false;
    // Success is reported although the callback is not run, so a caller must not wait for it.
    EXPECT_EQ(manager->AsyncDownloadTiles(pz::vector<uint32>(), pz::function<void, int>([&called](int) { called = true; })), 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(manager->GetOverlayInfo(), &info);
    EXPECT_EQ(manager->GetOverlayUid(), 4711);
    EXPECT_EQ(manager->SelfPtr().get(), manager.get());

    // Made on the stack and without an info: the uid falls back to 0, and SelfPtr is empty because
    // no shared_ptr owns the object.
    FakeOverlayManager bare;
    EXPECT_EQ(bare.GetOverlayUid(), 0);
    EXPECT_FALSE(bare.SelfPtr());
}

TEST_F(OverlayManagerDefaults, RequestsDataOnlyWhileGenericTilesAreOnline)
{
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    FakeOverlayManager manager;
    // Without online services in the registry the answer is false; once they are there it has to
    // match their own answer for generic tiles.
    EXPECT_FALSE(manager.CanRequestData());
    qortest::FakeOnlineServices* online = registry.UseOnlineServices(true);
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(manager.CanRequestData(), online->IsOnline(pz::eGenericOnlineTiles, nullptr));
}

// The alarm search of a manager over the test's tiles.
class OverlayAlarmSearchTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The radius belongs to a process-wide singleton, so the old value is remembered here and
        // put back in TearDown for the tests that follow.
        m_OldRadius = CRoutingParams::Instance()->GetAlongRouteRadius();
        CRoutingParams::Instance()->SetAlongRouteRadius(50);
        // Around 45 degrees north, 10 east.
        m_Alarms.m_Envelope = pz::Envelope<int>(32000000, 144000000, 32320000, 144320000, false);
    }
    void TearDown() override
    {
        CRoutingParams::Instance()->SetAlongRouteRadius(m_OldRadius);
        // The alarm service and the tiles it keeps live on the platform heap: they go before it.
        m_pAlarms.reset();
        qortest::PlatformTest::TearDown();
    }
    uint32 m_OldRadius = 0;
    std::unique_ptr<qortest::FakeAlarmCore> m_pAlarms = std::make_unique<qortest::FakeAlarmCore>();
    // Bound to the object above, so it must be declared after it, and it must not be used once
    // TearDown has reset the pointer.
    qortest::FakeAlarmCore& m_Alarms = *m_pAlarms;
};

TEST_F(OverlayAlarmSearchTest, EnvelopeGrowsOnlyBeyondTheAlongRouteRadius)
{
    // Map units are degrees times 3200000: 32000000 is 10 degrees, 144000000 is 45, and each side
    // of 320000 units spans 0.1 degree.
    const pz::Envelope<int> gps = m_Alarms.m_Envelope;
    // The along-route radius is 50, so an impact of 50 still leaves the envelope alone. Beyond
    // that it grows by the full impact of 1000 m, not by the excess of 950.
    struct Case {
        unsigned impact;
        bool grows;
    } cases[] = {{0, false}, {50, false}, {1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.impact);
        qortest::FakeOverlayInfo info(1, c.impact);
        auto manager = pz::make_shared<FakeOverlayManager>(&info);
        manager->SearchAlarms(&m_Alarms, nullptr);
        ASSERT_EQ(manager->m_Asked.size(), 1u);
        const pz::Envelope<int>& asked = manager->m_Asked[0];
        if (!c.grows) {
            EXPECT_EQ(asked, gps);
            continue;
        }
        // 1000 m in map units at the centre's latitude, within 1 %.
        const double latitude = (gps.top + gps.bottom) / 2.0 / 3200000.0 * M_PI / 180.0;
        // One degree of latitude counts as 111229 m, so 1000 m is about 28770 units. A degree of
        // longitude is shorter by the cosine of 45.05 degrees, which makes dx about 40700 units.
        const double dy = 1000.0 / 111229.0 * 3200000.0;
        const double dx = dy / std::cos(latitude);
        // Left and top hold the smaller values, so growing outwards lowers these two and raises
        // right and bottom.
        EXPECT_NEAR(gps.left - asked.left, dx, dx * 0.01);
        EXPECT_NEAR(asked.right - gps.right, dx, dx * 0.01);
        EXPECT_NEAR(gps.top - asked.top, dy, dy * 0.01);
        EXPECT_NEAR(asked.bottom - gps.bottom, dy, dy * 0.01);
    }
}

TEST_F(OverlayAlarmSearchTest, FailedTileLoadEndsWithoutTellingTheTiles)
{
    auto manager = pz::make_shared<FakeOverlayManager>();
    manager->m_Tiles.push_back(COverlayQuadtreeTile::CreateTile(1));
    manager->m_LoadResult = false;
    manager->SearchAlarms(&m_Alarms, nullptr);
    EXPECT_TRUE(manager->m_Updated.empty());
    // Same manager and same tile: only the load result changes, so it alone decides whether the
    // update follows.
    manager->m_LoadResult = true;
    manager->SearchAlarms(&m_Alarms, nullptr);
    EXPECT_EQ(manager->m_Updated, std::vector<size_t>{1});
}

// A quadtree tile backed by a data provider tile whose icons arrive from the worker pool.
class LoadedTile : public COverlayQuadtreeTile {
public:
    LoadedTile() : COverlayQuadtreeTile(1), m_pTile(pz::make_shared<dp::ITile>(dp::TTileId(1))) {}
    pz::shared_ptr<dp::ITile> ToDataProviderTile() const override { return m_pTile; }
    pz::shared_ptr<dp::ITile> m_pTile;
};

TEST_F(OverlayAlarmSearchTest, WaitsForEachTileAndKeepsItInTheDomain)
{
    // Declared before the SDK and the registry and so destroyed after them, because the registry
    // only borrows the pointer.
    std::unique_ptr<qortest::FakeNavigationService> owned(new qortest::FakeNavigationService());
    qortest::FakeNavigationService* navigation = owned.get();
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    registry.Lend(registry.m_pNavigationService, navigation);
    navigation->m_Sys.m_Navigating = true;
    // The route check answers 10, near enough for the icon to be alarmed once the search sees it.
    navigation->m_Sys.m_pRoute->m_Alarms.m_Distance = 10;

    auto manager = pz::make_shared<FakeOverlayManager>();
    auto tile = pz::make_shared<LoadedTile>();
    manager->m_Tiles.push_back(tile);
    manager->m_Tiles.push_back(COverlayQuadtreeTile::CreateTile(2));
    const pz::Vec2<int> inside(32100000, 144100000);
    pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
    ASSERT_NE(pool, nullptr);
    pz::shared_ptr<IOverlayManagerBase> base = manager;
    // The icon appears only after 50 ms on a pool thread. A search that did not wait for this load
    // session would find the tile empty and alarm nothing.
    tile->m_pTile->m_loadSession = pool->Execute(pz::procedure<void>([tile, base, inside]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tile->m_icons.push_back(pz::make_shared<qortest::FakeOverlayIcon>(base, inside));
    }));
    ASSERT_TRUE(tile->m_pTile->m_loadSession);

    manager->SearchAlarms(&m_Alarms, nullptr);
    EXPECT_EQ(m_Alarms.m_Alarmed.size(), 1u);
    // The domain receives the data provider tile itself, the same object and not a copy; the plain
    // second tile adds nothing to it.
    ASSERT_EQ(m_Alarms.m_Domain.size(), 1u);
    EXPECT_EQ(m_Alarms.m_Domain[0], tile->m_pTile);
    EXPECT_EQ(manager->m_Updated, std::vector<size_t>{2});
}

} // namespace OverlayManager_test
} // namespace
