// The navigation's speed limits: miles-per-hour countries, the publication to the instruction and
// the alarm services, the over-speed report, the next limit ahead and the lane prompt.
#include "support/CountryMapTestSupport.h"
#include "support/NavigationSysRig.h"

#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Routing/Description/RouteDescriptionImpl.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
namespace NavigationSysSpeed_test {

using qortest::NavigationSysTest;
using qortest::NavJournal;
using qortest::TestNavigation;

// Packs the three letters with the first in the lowest byte and leaves the top byte 0: "USA"
// (0x55, 0x53, 0x41) becomes 0x00415355. The country lists below hold such codes and end with a 0.
constexpr uint32 Iso(const char* t) { return uint32(uint8(t[0])) | uint32(uint8(t[1])) << 8 | uint32(uint8(t[2])) << 16; }
constexpr double k50Kmh = 13.8889;
// The factor for m/s per mph has to agree with the one in the code to nearly the last digit, as
// the results are compared with EXPECT_DOUBLE_EQ; the rounded 0.44704 would not match.
constexpr double k30Mph = 30 * 0.4470388888888889;

// The navigation with its own speed steps, at a position the test sets.
class SpeedNavigation : public TestNavigation {
public:
    using TestNavigation::TestNavigation;
    pz::Vec2<int> GetGpsPos() const override { return m_position; }
    // The class name in front calls the step of CNavigationSys itself, whatever TestNavigation
    // puts in its place.
    void Limits() { CNavigationSys::SpeedLimitProcess(); }
    void Alarms() { CNavigationSys::SpeedAlarmProcess(); }
    pz::Vec2<int> m_position{int(10.0 * 3200000), int(45.0 * 3200000)};
};

// An alarm listener writing what it hears into a journal shared by several services.
class NamedAlarmListener : public qor::IAlarmListener {
public:
    NamedAlarmListener(NavJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void onBoundaryCrossed() override {}
    void onMonitoringStateChanged(bool) override {}
    void onTunnelEntered() override {}
    void onTunnelLeft() override {}
    void onLandmarkAlarmsUpdated() override {}
    void onOverlayItemAlarmsUpdated() override {}
    void onLandmarkAlarmsPassedOver() override {}
    void onOverlayItemAlarmsPassedOver() override {}
    void onHighSpeed(double limit, bool urban) override { Heard("high", {limit}, urban); }
    void onNormalSpeed(double limit, bool urban) override { Heard("normal", {limit}, urban); }
    void onSpeedLimit(double speed, double limit, bool urban) override { Heard("limit", {speed, limit}, urban); }
    void onEnterDayMode() override {}
    void onEnterNightMode() override {}

private:
    void Heard(const char* what, std::initializer_list<double> values, bool urban)
    {
        // The stream's default of six significant digits shapes the expected texts: 50 km/h is
        // written 13.8889 and 80 km/h 22.2222.
        std::ostringstream out;
        out << m_name << " " << what;
        for (double v : values)
            out << " " << v;
        out << (urban ? " urban" : " rural");
        m_journal.push_back(out.str());
    }
    NavJournal& m_journal;
    std::string m_name;
};

class NavigationSpeedTest : public NavigationSysTest {
protected:
    SpeedNavigation& MakeSpeed()
    {
        m_navigation = std::make_unique<SpeedNavigation>(m_journal);
        EXPECT_TRUE(m_navigation->Init(&m_positions));
        return static_cast<SpeedNavigation&>(*m_navigation);
    }
    // Two listed alarm services, a and b, with their urban tolerance.
    void TwoServices(double urbanTolerance)
    {
        for (NamedAlarmListener* listener : {&m_a, &m_b}) {
            auto* service = new qorImpl::CAlarmService();
            // Only the urban tolerance is set, which the flag true selects; the rural one stays as
            // the service has it, and the rural case of the over-speed test counts on that.
            service->SetOverSpeedThreshold(urbanTolerance, true);
            service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(listener));
            // The list belongs to the SDK, not to the fixture. m_services remembers what was
            // added, so that TearDown can delete just these.
            qorImpl::SDK::GetAlarmServiceList()->push_back(service);
            m_services.push_back(service);
        }
    }
    // The services were given listeners that are members of this fixture, so they have to go
    // before it does.
    void TearDown() override
    {
        for (qorImpl::CAlarmService* service : m_services)
            qorImpl::SDK::DeleteAlarmService(service);
        m_services.clear();
        NavigationSysTest::TearDown();
    }
    NavJournal m_heard;
    NamedAlarmListener m_a{m_heard, "a"}, m_b{m_heard, "b"};
    std::vector<qorImpl::CAlarmService*> m_services;
};

// ---- miles-per-hour countries ----

TEST(NavigationNativeSpeedLimit, SnapsToWholeFiveMphOnlyInMilesPerHourCountries)
{
    const uint32 usa[] = {Iso("USA"), 0}, gbr[] = {Iso("GBR"), 0}, pri[] = {Iso("PRI"), 0}, vir[] = {Iso("VIR"), 0};
    const uint32 deu[] = {Iso("DEU"), 0}, mixed[] = {Iso("IRL"), Iso("GBR"), 0}, none[] = {0};
    // "USA" with a fourth letter in the top byte is no code of the list.
    const uint32 notUsa[] = {Iso("USA") | 0x41000000u, 0};
    const struct {
        const char* name;
        double limit;
        const uint32* codes;
        double expected;
    } cases[] = {
        {"50 km/h in USA: 31.07 mph, 30 mph", k50Kmh, usa, k30Mph},
        {"GBR", k50Kmh, gbr, k30Mph},
        {"PRI", k50Kmh, pri, k30Mph},
        {"VIR", k50Kmh, vir, k30Mph},
        {"any code of the list", k50Kmh, mixed, k30Mph},
        {"112.5 km/h: 69.9 mph, 70 mph", 31.25, usa, 70 * 0.4470388888888889},
        {"unknown stays unknown", -1.0, usa, -1.0},
        {"a metric country", k50Kmh, deu, k50Kmh},
        {"an empty list", k50Kmh, none, k50Kmh},
        {"no list", k50Kmh, nullptr, k50Kmh},
        {"a longer code", k50Kmh, notUsa, k50Kmh},
    };
    // The limit is turned into mph and rounded to the nearest multiple of 5: 13.8889 m/s is 31.07
    // mph, which gives 30; 31.25 m/s is 69.9 mph, which gives 70. An unknown limit of -1 must skip
    // this, since rounding would turn its -2.24 mph into 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CNavigationSys::NativeSpeedLimitMS(c.limit, c.codes), c.expected) << c.name;
}

TEST_F(NavigationSpeedTest, NativeLimitReadsTheCountriesOfTheDeepestTileOfThePosition)
{
    SpeedNavigation& navigation = MakeSpeed();
    EXPECT_DOUBLE_EQ(navigation.GetNativeSpeedLimitMS(k50Kmh), k50Kmh) << "no map";
    const pz::Vec2<int> here = navigation.m_position;
    uint32 tile = 0;
    {
        // This map serves only to find out the tile of the position, whose key the next maps need.
        // The block ends its life before another map is put up.
        qortest::ScopedCountryMap probe({{"DEU", 0, 0, {}}, {"USA", 0, 0, {}}});
        ASSERT_TRUE(probe.IsValid());
        tile = probe.TileAt(here);
    }
    ASSERT_EQ(tile, qttools::CQTOps::m_QTDefs.GetTileId(here, 12));
    {
        // The tile is given the country list {2}, and the numbers count from 1: 2 is USA, so the
        // limit snaps. The last map gives the same tile {1}, DEU, with USA still in the map, and
        // the limit stays.
        qortest::ScopedCountryMap map({{"DEU", 0, 0, {}}, {"USA", 0, 0, {}}}, {{2}}, {{qortest::TileUnitKey(tile), 0}});
        ASSERT_TRUE(map.IsValid());
        EXPECT_DOUBLE_EQ(navigation.GetNativeSpeedLimitMS(k50Kmh), k30Mph);
        EXPECT_DOUBLE_EQ(navigation.GetNativeSpeedLimitMS(-1.0), -1.0);
    }
    qortest::ScopedCountryMap metric({{"DEU", 0, 0, {}}, {"USA", 0, 0, {}}}, {{1}}, {{qortest::TileUnitKey(tile), 0}});
    ASSERT_TRUE(metric.IsValid());
    EXPECT_DOUBLE_EQ(navigation.GetNativeSpeedLimitMS(k50Kmh), k50Kmh) << "the tile holds DEU only";
}

// ---- publication and alarms ----

TEST_F(NavigationSpeedTest, PublishedLimitReachesTheInstructionAndEveryServiceInListOrder)
{
    SpeedNavigation& navigation = MakeSpeed();
    TwoServices(0.0);
    const struct {
        const char* name;
        double limitKmh;
        const char* urban;
    } cases[] = {{"60 km/h is urban", 60.0, "urban"}, {"61 km/h is not", 61.0, "rural"}};
    for (const auto& c : cases) {
        m_heard.clear();
        navigation.m_gpsInfo.dSpeedLimitMS = c.limitKmh / 3.6;
        navigation.Limits();
        EXPECT_NEAR(navigation.GetCurrentInstruction()->GetCurrentStreetSpeedLimit(), c.limitKmh / 3.6, 1e-5) << c.name;
        std::ostringstream limit;
        limit << (c.limitKmh / 3.6);
        EXPECT_EQ(m_heard, (NavJournal{"a limit 0 " + limit.str() + " " + c.urban, "b limit 0 " + limit.str() + " " + c.urban}))
            << c.name;
    }
    m_heard.clear();
    navigation.m_gpsInfo.dSpeedLimitMS = -1.0;
    navigation.Limits();
    EXPECT_EQ(m_heard, (NavJournal{"a limit 0 -1 urban", "b limit 0 -1 urban"})) << "unknown passed on, urban";
}

TEST_F(NavigationSpeedTest, OverSpeedAgainstTheLimitPlusTheToleranceOfItsKind)
{
    SpeedNavigation& navigation = MakeSpeed();
    TwoServices(2.78); // 10 km/h over an urban limit
    // The speed is rounded to whole km/h before it is compared. The urban limit with its tolerance
    // is 13.8889 + 2.78 = 16.6689 m/s, or 60.008 km/h, so 60 is normal and 61 high. Without
    // rounding 60.4 would already be high. With an unknown limit there is nothing to exceed: even
    // 200 km/h is normal, reported with limit 0.
    const struct {
        const char* name;
        double limitMS;
        double speedKmh;
        const char* heard; // by a, then b the same
    } cases[] = {
        {"60 in a 50 zone: within the tolerance", k50Kmh, 60.0, "normal 13.8889 urban"},
        {"61 in a 50 zone", k50Kmh, 61.0, "high 13.8889 urban"},
        {"60.4 rounds to 60", k50Kmh, 60.4, "normal 13.8889 urban"},
        {"60.5 rounds to 61", k50Kmh, 60.5, "high 13.8889 urban"},
        {"rural limit, no rural tolerance", 80 / 3.6, 81.0, "high 22.2222 rural"},
        {"unknown limit", -1.0, 200.0, "normal 0 urban"},
    };
    for (const auto& c : cases) {
        // A high report first: a normal one is told only after it.
        navigation.m_gpsInfo.dSpeedLimitMS = k50Kmh;
        navigation.m_gpsInfo.dSpeedKmh = 300.0;
        navigation.Alarms();
        m_heard.clear();
        navigation.m_gpsInfo.dSpeedLimitMS = c.limitMS;
        navigation.m_gpsInfo.dSpeedKmh = c.speedKmh;
        navigation.Alarms();
        EXPECT_EQ(m_heard, (NavJournal{std::string("a ") + c.heard, std::string("b ") + c.heard})) << c.name;
    }
}

// ---- the next limit ahead ----

class NextSpeedLimitTest : public NavigationSpeedTest {
protected:
    // Four 100 m links in driving order with these limits; the vehicle on the first, 40% along.
    SpeedNavigation& On(const std::vector<double>& limits)
    {
        SpeedNavigation& navigation = MakeSpeed();
        Route(int(limits.size()));
        for (size_t d = 0; d < limits.size(); ++d) {
            // The path links run from the destination back to the start, so link d in driving
            // order sits at size - 1 - d, and the first link, where the vehicle is, has the
            // highest index.
            const TLinkPathData& path = m_route->m_pathLinks[m_route->m_pathLinks.size() - 1 - d];
            auto* link = static_cast<CRDRouteLink*>(path.m_routeLink.get());
            link->m_timeDistance.Assign(10, 100);
            link->m_attributes.SetSpeedLimitMS(limits[d], nullptr, 0);
        }
        navigation.m_RoutePtr = m_route;
        navigation.m_gpsInfo.nNearestPathLinkID = int32(limits.size()) - 1;
        // A percentage: 40 of 100 m are driven, which leaves 60 m of the current link. The
        // distances expected in the tests start from that: 60 to the next link, 160 to the one
        // after, 260 to the last.
        navigation.m_gpsInfo.ndProgressOnPolyline = 40.0;
        return navigation;
    }
};

// The reach includes its end: 160 finds the change at 160 m, 159 does not. Unknown (-1) counts as
// a limit of its own, so both going to it and coming from it are changes.
TEST_F(NextSpeedLimitTest, FirstLinkAheadWhoseLimitDiffersWithinReach)
{
    const double a = k50Kmh, b = 80 / 3.6;
    const struct {
        const char* name;
        std::vector<double> limits;
        int reach;
        bool found;
        int x; // first point of the changing link; links are 1000 units long
        int distance;
        double limit;
    } cases[] = {
        {"third link changes", {a, a, b, b}, 500, true, 2000, 160, b},
        {"reached exactly", {a, a, b, b}, 160, true, 2000, 160, b},
        {"one metre short", {a, a, b, b}, 159, false, 0, 0, 0.0},
        {"reach below the current link's remainder", {a, b, b, b}, 59, false, 0, 0, 0.0},
        {"the next link", {a, b, b, b}, 60, true, 1000, 60, b},
        {"from unknown to known", {-1.0, -1.0, -1.0, a}, 1000, true, 3000, 260, a},
        {"from known to unknown", {a, -1.0, a, a}, 1000, true, 1000, 60, -1.0},
        {"nothing changes", {a, a, a, a}, 100000, false, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SpeedNavigation& navigation = On(c.limits);
        pz::Vec2<int> point(7, 7);
        int distance = 7;
        double limit = 7.0;
        EXPECT_EQ(navigation.GetNextSpeedLimit(c.reach, point, distance, limit), c.found) << c.name;
        EXPECT_EQ(point, pz::Vec2<int>(c.x, 0)) << c.name;
        EXPECT_EQ(distance, c.distance) << c.name;
        EXPECT_DOUBLE_EQ(limit, c.limit) << c.name;
    }
}

TEST_F(NextSpeedLimitTest, OffTheRouteClearsTheOutputs)
{
    // Four links have the indexes 0 to 3, so 4 is the first one past the end and -1 lies before
    // the start.
    for (int32 index : {kNavNone, 4, -1}) {
        SpeedNavigation& navigation = On({k50Kmh, 1.0, 2.0, 3.0});
        navigation.m_gpsInfo.nNearestPathLinkID = index;
        pz::Vec2<int> point(7, 7);
        int distance = 7;
        double limit = 7.0;
        EXPECT_FALSE(navigation.GetNextSpeedLimit(1000, point, distance, limit)) << index;
        EXPECT_EQ(point, pz::Vec2<int>(0, 0));
        EXPECT_EQ(distance, 0);
        EXPECT_EQ(limit, 0.0);
    }
    SpeedNavigation& navigation = MakeSpeed();
    pz::Vec2<int> point(7, 7);
    int distance = 7;
    double limit = 7.0;
    EXPECT_FALSE(navigation.GetNextSpeedLimit(1000, point, distance, limit)) << "no route";
    EXPECT_EQ(distance, 0);
}

// ---- lane prompt ----

TEST(NavigationLanePrompt, PromptFromTheNearerSideOfTheChosenLane)
{
    // Let p be the lanes to the left of the chosen lane and q those to its right. While the
    // smaller is below 4, the prompt is 52 + p if the left side is nearer and 56 + q if the right
    // is. When they are equal, left-hand traffic counts from the left and right-hand traffic from
    // the right, so the middle of three lanes, p = q = 1, gives 53 or 57.
    const struct {
        const char* name;
        std::vector<bool> selected;
        bool leftHandTraffic;
        // With 4 or more lanes on both sides the prompt no longer counts lanes: 46 is for nearer
        // the left, 47 for nearer the right and 48 for equal, plus 3 when two lanes are selected.
        // Lanes 6 and 7 of 12 in left-hand traffic give p = 7 and q = 4, so 47 + 3 = 50.
        int prompt;
    } cases[] = {
        {"3 lanes, middle, left-hand traffic: 2nd from the left", {false, true, false}, true, 53},
        {"3 lanes, middle, right-hand traffic: 2nd from the right", {false, true, false}, false, 57},
        {"8 lanes, 4 and 5, right-hand: p 4, q 3", {0, 0, 0, 0, 1, 1, 0, 0}, false, 59},
        {"8 lanes, 4 and 5, left-hand: the last, p 5, q 2", {0, 0, 0, 0, 1, 1, 0, 0}, true, 58},
        {"9 lanes, the middle one", {0, 0, 0, 0, 1, 0, 0, 0, 0}, false, 48},
        {"9 lanes, left-hand: the middle one is the last of two", {0, 0, 0, 1, 1, 0, 0, 0, 0}, true, 51},
        {"leftmost of four", {1, 0, 0, 0}, false, 52},
        {"rightmost of four", {0, 0, 0, 1}, false, 56},
        {"far from both sides, one lane", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, false, 46},
        {"far from both sides, two lanes", {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, false, 49},
        {"far right, one lane", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, false, 47},
        {"far right, two lanes", {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, true, 50},
        {"a single lane", {true}, false, 56},
        {"nothing selected", {false, false, false}, false, -1},
    };
    for (const auto& c : cases) {
        int first = -1, last = -1, count = 0;
        for (size_t i = 0; i < c.selected.size(); ++i)
            if (c.selected[i]) {
                // Several selected lanes are reduced to first, last and count. Right-hand traffic
                // goes by the first and left-hand traffic by the last, so lanes 4 and 5 of 8 give
                // 59 (56 + 3) or 58 (56 + 2). Nothing selected leaves -1, -1 and 0.
                first = first < 0 ? int(i) : first;
                last = int(i);
                ++count;
            }
        EXPECT_EQ(CNavigationSys::LanePrompt(int(c.selected.size()), first, last, count, c.leftHandTraffic), c.prompt)
            << c.name;
    }
}

// Three displayable lanes of two arrows each, left then straight; only the middle lane's straight
// arrow is selected.
pz::shared_ptr<esm::datatypes::LanesData> ThreeLanes()
{
    using namespace esm::datatypes;
    pz::shared_ptr<LanesData> lanes = pz::make_shared<LanesData>();
    for (bool selected : {false, true, false}) {
        SingleLaneData lane;
        lane.m_laneTypes.push_back(ELaneType(0));
        lane.m_directions.push_back(LaneDirection(LD_Left, false));
        // A lane counts as selected through one of its arrows, so the middle lane qualifies
        // although its left arrow is not selected.
        lane.m_directions.push_back(LaneDirection(LD_Straight, selected));
        lanes->m_lanes.push_back(lane);
    }
    lanes->m_separatorOnLeft = false;
    lanes->m_displayable = true;
    return lanes;
}

// The prompt needs a chain of data, built up here step by step: improved position, map-match
// result, lanes, the displayable flag and a selected arrow. A gap at any of these points gives -1.
TEST_F(NavigationSpeedTest, LanePromptOfTheProvidersImprovedPosition)
{
    SpeedNavigation& navigation = MakeSpeed();
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), -1) << "no improved position";
    const pz::shared_ptr<esm::datatypes::Position> position = qortest::FakeImprovedPosition(1000);
    m_provider.m_Position = position;
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), -1) << "no map-match result";
    const auto match = pz::make_shared<esm::datatypes::MapMatchPosition>();
    position->SetMapMatchPosition(match);
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), -1) << "no lanes";
    const pz::shared_ptr<esm::datatypes::LanesData> lanes = ThreeLanes();
    match->m_lanes = lanes;
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), 57);
    // Without a matched link the traffic is taken as right-hand, as the 57 just before shows. The
    // link's flag then turns the tie of the middle lane to the left, which gives 53.
    match->m_matchedLink = pz::make_shared<esm::datatypes::MapMatchedLink>(0.0, 0.0, 0.0, 0.0);
    match->m_matchedLink->m_linkId = 7;
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), 57) << "right-hand traffic";
    match->m_matchedLink->m_leftHandTraffic = true;
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), 53);
    lanes->m_displayable = false;
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), -1) << "not displayable";
    lanes->m_displayable = true;
    lanes->m_lanes[1].m_directions[1].m_selected = false;
    EXPECT_EQ(navigation.GetVoicePromptFromLaneInfo(0), -1) << "no lane selected";
    m_provider.m_Position.reset();
}

} // namespace NavigationSysSpeed_test
} // namespace
