/*
 * Checks how one quadtree tile turns its icons into alarms. A search passes over icons by
 * category, alarming flag and envelope, gets a distance from the navigated route or, without one,
 * from the GPS position and heading, and hands icons that are near enough to the alarm core. The
 * tests set up icons and the fake navigation, run the search and then read what the fake route was
 * asked and what the fake alarm core recorded.
 */
#include <Engine/MapOverlay/OverlayQuadtreeTile.h>

#include <DBTools/WGS84Utils.h>
#include <Routing/RoutingParams.h>

#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
namespace OverlayQuadtreeTile_test {

using qortest::FakeOverlayIcon;

// The largest uint32, expected as the distance of an icon that the check without a route does not
// count as near.
constexpr uint32 kNotNear = 4294967295u;
constexpr double kDegreesPerRadian = 57.29577951308232;

// One tile of icons searched with an alarm service over a fixed envelope around 45 N, 10 E.
class OverlayTileAlarmTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_OldRadius = CRoutingParams::Instance()->GetAlongRouteRadius();
        CRoutingParams::Instance()->SetAlongRouteRadius(50);
        m_pSdk.reset(new qortest::ScopedFakeSdk());
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_pOwnedNavigation.reset(new qortest::FakeNavigationService());
        m_pNavigation = m_pOwnedNavigation.get();
        m_pRegistry->Lend(m_pRegistry->m_pNavigationService, m_pNavigation);
        m_pManager = pz::make_shared<qortest::FakeOverlayManager>();
        m_pTile = COverlayQuadtreeTile::CreateTile(1);
        m_Alarms.m_Envelope = pz::Envelope<int>(kLeft, kTop, kRight, kBottom, false);
    }
    void TearDown() override
    {
        // The tile with its icons and then the manager go while the platform still runs. The
        // navigation fake goes after the registry that borrows it.
        m_pTile.reset();
        m_pManager.reset();
        m_pRegistry.reset();
        m_pOwnedNavigation.reset();
        m_pSdk.reset();
        CRoutingParams::Instance()->SetAlongRouteRadius(m_OldRadius);
        qortest::PlatformTest::TearDown();
    }
    // The default position lies 1000 units inside the top-left corner. The returned reference
    // stays valid only while the tile keeps the icon, so it ends with m_icons.clear().
    FakeOverlayIcon& Add(pz::Vec2<int> position = pz::Vec2<int>(kLeft + 1000, kTop + 1000))
    {
        auto icon = pz::make_shared<FakeOverlayIcon>(m_pManager, position);
        m_pTile->m_icons.push_back(icon);
        return *icon;
    }
    // Navigating a valid route whose alarm check answers distance.
    qortest::FakeRouteAlarms& Navigate(uint32 distance)
    {
        m_pNavigation->m_Sys.m_Navigating = true;
        m_pNavigation->m_Sys.m_pRoute->m_Alarms.m_Distance = distance;
        return m_pNavigation->m_Sys.m_pRoute->m_Alarms;
    }
    // A null set means no choice by category.
    bool Search(const pz::set<int>* categories = nullptr) { return m_pTile->SearchAlarms(&m_Alarms, categories); }

    static constexpr int kLeft = 32000000, kTop = 144000000, kRight = 32320000, kBottom = 144320000;
    uint32 m_OldRadius = 0;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::FakeNavigationService> m_pOwnedNavigation;
    qortest::FakeNavigationService* m_pNavigation = nullptr;
    pz::shared_ptr<qortest::FakeOverlayManager> m_pManager;
    pz::shared_ptr<COverlayQuadtreeTile> m_pTile;
    qortest::FakeAlarmCore m_Alarms;
};

TEST_F(OverlayTileAlarmTest, EnvelopeIsHalfOpenAndGrowsOnlyByAnImpactBeyondTheRouteRadius)
{
    // A route distance of 0 is within reach for every impact, so the envelope alone decides the
    // cases below.
    Navigate(0);
    // The last case lies 60000 units to the right. At 45 degrees north that is 60000 / 3200000 *
    // 111229 * 0.707, about 1475 m, and so outside a margin of 1000 m.
    struct Case {
        const char* name;
        pz::Vec2<int> position;
        uint32 impact;
        bool alarms;
    } cases[] = {
        {"top-left corner", {kLeft, kTop}, 0, true},
        {"right edge", {kRight, kTop + 10}, 0, false},
        {"bottom edge", {kLeft + 10, kBottom}, 0, false},
        {"just inside bottom-right", {kRight - 1, kBottom - 1}, 0, true},
        // 20 m beyond the right edge: an impact within the route radius gives no margin ...
        {"small impact outside", {kRight + 800, kTop + 10}, 40, false},
        // ... one beyond it reaches out by its own radius (1000 m).
        {"large impact outside", {kRight + 800, kTop + 10}, 1000, true},
        {"large impact too far", {kRight + 60000, kTop + 10}, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tile and one alarm core, so leftovers of the previous case have to
        // go first.
        m_pTile->m_icons.clear();
        m_Alarms.m_Alarmed.clear();
        Add(c.position).m_Impact = c.impact;
        // The search succeeds even when no icon is alarmed; true does not mean that something was
        // found.
        EXPECT_TRUE(Search());
        EXPECT_EQ(m_Alarms.m_Alarmed.size(), c.alarms ? 1u : 0u);
    }
}

TEST_F(OverlayTileAlarmTest, NavigatedRouteGetsRoundedTurnedDirectionsAndSlackAfterAnAlarm)
{
    qortest::FakeRouteAlarms& route = Navigate(5);
    FakeOverlayIcon& icon = Add();
    icon.m_HasDirections = true;
    icon.m_Directions.angle[0] = 10.4f;
    icon.m_Directions.angle[1] = -0.5f;
    // Says how many of the angles are in use; lowering it to 1 further down takes the second one
    // out of the check.
    icon.m_Directions.count = 2;
    icon.m_Impact = 30;
    icon.m_FovNavigating = 45;
    icon.m_FovFree = 10;

    Search();
    // The values fit rounding first and turning by 180 degrees second: 10.4 gives 10 and then 190,
    // -0.5 gives -1 and then 179. Turning first would leave 179.5, which rounds to 180.
    EXPECT_EQ(route.m_Directions, (std::vector<uint32>{190, 179}));
    EXPECT_EQ(route.m_Radius, 30u);
    // While a route is navigated the 45 of m_FovNavigating counts, not the 10 of m_FovFree.
    EXPECT_EQ(route.m_Fov, 45u);

    // Alarmed in the previous check: one metre and one degree more.
    icon.m_flags = IOverlayIcon::kAlarmedBefore;
    Search();
    EXPECT_EQ(route.m_Radius, 31u);
    EXPECT_EQ(route.m_Fov, 46u);

    // No impact radius of its own: the route's; not turned, a direction keeps its sign.
    icon.m_flags = 0;
    icon.m_Impact = 0;
    icon.m_Opposite = false;
    icon.m_Directions.count = 1;
    Search();
    // This is the along-route radius set in SetUp, and without the flag no extra metre is added.
    EXPECT_EQ(route.m_Radius, 50u);
    EXPECT_EQ(route.m_Directions, std::vector<uint32>{10});
}

TEST_F(OverlayTileAlarmTest, ItemAlarmsUpToItsImpactPlusTheAlarmDistance)
{
    m_Alarms.m_AlarmDistance = 100.0;
    FakeOverlayIcon& icon = Add();
    icon.m_Impact = 30;
    // The limit is 30 + 100 = 130 and belongs to the range: 130 alarms, 131 does not.
    for (uint32 distance : {130u, 131u}) {
        SCOPED_TRACE(distance);
        m_Alarms.m_Alarmed.clear();
        Navigate(distance);
        Search();
        ASSERT_EQ(m_Alarms.m_Alarmed.size(), distance == 130u ? 1u : 0u);
        if (distance == 130u) {
            EXPECT_EQ(m_Alarms.m_Alarmed[0].icon, &icon);
            EXPECT_EQ(m_Alarms.m_Alarmed[0].distance, 130u);
        }
    }
}

TEST_F(OverlayTileAlarmTest, WithoutRouteTheHeadingMustFaceADirection)
{
    // A huge alarm distance lets every computed distance through, so the test sees it.
    m_Alarms.m_AlarmDistance = 1e12;
    const pz::Vec2<int> position(kLeft + 1000, kTop + 1000);
    // Navigate is not called in this test, so the search has to work from the position and heading
    // set here.
    qortest::FakeNavigationSys& gps = m_pNavigation->m_Sys;
    gps.m_Gps = pz::Vec2<int>(kLeft + 1000, kTop + 20000);
    const uint32 near = CWGS84Utils::GetDistMFromWGS84(gps.m_Gps, position);
    // The expected distance must be a real one; if it were 0, an unset value could pass for it.
    ASSERT_GT(near, 0u);
    // The difference of angles is taken across north: from 350 to 5 is 10 + 5 = 15 degrees, not
    // 345. The field of view is an exclusive limit, so 16 accepts 15 apart and 15 does not.
    struct Case {
        const char* name;
        bool inView, hasHeading, hasDirection;
        double heading;
        float direction;
        uint32 fov;
        uint32 distance;
    } cases[] = {
        {"350 against 5 is 15 apart", true, true, true, 350.0, 5.0f, 16, near},
        {"15 apart is not within 15", true, true, true, 350.0, 5.0f, 15, kNotNear},
        {"out of the view", false, true, true, 350.0, 5.0f, 16, kNotNear},
        {"no heading", true, false, true, 350.0, 5.0f, 16, kNotNear},
        {"no direction", true, true, false, 350.0, 5.0f, 180, kNotNear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pTile->m_icons.clear();
        m_Alarms.m_Alarmed.clear();
        gps.m_InView = c.inView;
        gps.m_HasDirection = c.hasHeading;
        // The cases give the heading in degrees, while the fake navigation holds it in radians.
        gps.m_Radians = c.heading / kDegreesPerRadian;
        FakeOverlayIcon& icon = Add(position);
        icon.m_Opposite = false;
        icon.m_HasDirections = c.hasDirection;
        icon.m_Directions.angle[0] = c.direction;
        icon.m_Directions.count = 1;
        icon.m_FovFree = c.fov;
        // Set to 1 so that a mix-up shows: without a route m_FovFree has to count, and 15 degrees
        // apart would never fit into 1.
        icon.m_FovNavigating = 1;
        Search();
        // Even kNotNear, about 4.3e9, is below the alarm distance of 1e12. Every case therefore
        // yields one alarm, and the recorded distance tells the outcomes apart.
        ASSERT_EQ(m_Alarms.m_Alarmed.size(), 1u);
        EXPECT_EQ(m_Alarms.m_Alarmed[0].distance, c.distance);
    }
}

TEST_F(OverlayTileAlarmTest, CategorySetAndAlarmingFlagChooseTheIcons)
{
    Navigate(0);
    FakeOverlayIcon& plain = Add();
    FakeOverlayIcon& three = Add();
    three.m_Category = 3;
    FakeOverlayIcon& silent = Add();
    silent.m_Category = 3;
    // It shares category 3 with the icon above, so only this flag can keep it out, with a category
    // set and without one.
    silent.m_Alarming = false;

    pz::set<int> chosen;
    chosen.insert(3);
    Search(&chosen);
    ASSERT_EQ(m_Alarms.m_Alarmed.size(), 1u);
    EXPECT_EQ(m_Alarms.m_Alarmed[0].icon, &three);

    m_Alarms.m_Alarmed.clear();
    Search(nullptr);
    ASSERT_EQ(m_Alarms.m_Alarmed.size(), 2u);
    // Alarms arrive in the order of the tile's icons, and plain was added first.
    EXPECT_EQ(m_Alarms.m_Alarmed[0].icon, &plain);
}

TEST_F(OverlayTileAlarmTest, RefusedItemIsLoggedAndTheSearchGoesOn)
{
    Navigate(0);
    Add();
    Add();
    // The fake still records each icon it is offered but reports it as refused.
    m_Alarms.m_Accept = false;
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Search());
    // The second icon is offered although the first was refused, and each refusal writes one error
    // line.
    EXPECT_EQ(m_Alarms.m_Alarmed.size(), 2u);
    const auto lines = log.Matching("<SDK><COverlayQuadtreeTile::SearchAlarms> Error adding overlay item to alarmed collection");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, int(pz::Log::eError));
}

} // namespace OverlayQuadtreeTile_test
} // namespace
