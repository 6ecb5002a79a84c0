// The route's alarm area: the pieces of road ahead within the alarm budget, the rectangle to
// search, the distance along the road to an alarm point, the heading filter, and the data kept
// while its alarm service goes.
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/LegacyRouteBuilder.h"
#include "support/OverlayManagerFakes.h"

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteAlarms.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace RouteAlarms_test {

using Planar = pz::Vec2<int>;

// Gives the position and link a test sets in place of real navigation. Until Road() sets a link,
// the vehicle counts as not on the route.
class AreaNavigation : public CNavigationSys {
public:
    pz::Vec2<int> GetGpsPos() const override { return m_gps; }
    int GetCurrentNavigationLinkId() const override { return m_link; }
    pz::Vec2<int> m_gps;
    int m_link = kNavNone;
};

class AreaNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    AreaNavigation m_sys;
};

// The alarm service as the area sees it: its data and its largest alarm distance.
class AreaService : public qortest::FakeAlarmCore {
public:
    unsigned GetMaxAlarmDistance() const override { return m_max; }
    pz::shared_ptr<IRouteAlarmData> GetRouteData() const override { return m_data; }
    // The cast holds as long as IRouteAlarmData::Produce() makes a TAlarmRouteData. The returned
    // reference is valid only while m_data lives.
    const pz::vector<TAlarmRoutePiece>& Pieces() const { return static_cast<TAlarmRouteData&>(*m_data).m_pieces; }
    // On NorthRoad() this default collects two pieces: 70 m is below 150, so the next 100 m link
    // is added and the road ends at 170 m.
    unsigned m_max = 150;
    // Shared, so the alarm area can go on holding the data after this service is destroyed.
    pz::shared_ptr<IRouteAlarmData> m_data = IRouteAlarmData::Produce();
};

// The road is given on the local plane of the vehicle's latitude (two units a metre, y north)
// around 10 E 45 N, and stored in engine units as the map gives it.
class RouteAlarmsTest : public qortest::FakeSdkTimerTest {
protected:
    void SetUp() override
    {
        FakeSdkTimerTest::SetUp();
        m_navigationService = std::make_unique<AreaNavigationService>();
        m_service = std::make_unique<AreaService>();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        // The registry gets a plain pointer while the fixture stays the owner, so the registry has
        // to be reset before the service, as TearDown() does.
        m_registry->Lend(m_registry->m_pNavigationService, m_navigationService.get());
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
        // The parameters are a shared instance, so the radius found here is put back in
        // TearDown(); otherwise the 20 m set for these tests would reach later ones.
        m_oldRadius = m_params->GetAlongRouteRadius();
        m_params->SetAlongRouteRadius(20);
        m_plane.Init(kOrigin.y, 0.0);
        m_route = qortest::FakeRouteSys::New();
        m_alarms = std::make_unique<CRouteAlarms>(m_route.get());
        m_alarms->Init();
    }
    void TearDown() override
    {
        // The area was built on the route's plain pointer, so it goes before the route.
        m_alarms.reset();
        m_route.reset();
        m_params->SetAlongRouteRadius(m_oldRadius);
        m_params.reset();
        m_service.reset();
        m_registry.reset();
        m_navigationService.reset();
        FakeSdkTimerTest::TearDown();
    }
    // Moves the origin to the local plane, adds the offset there and converts back. Since two
    // units are a metre, Engine({0, 200}) lies 100 m north of the origin.
    pz::Vec2<int> Engine(Planar p) const
    {
        return m_plane.TransformPixelToWGS84(m_plane.TransformWGS84ToPixel(kOrigin) + p);
    }
    // Links of planar points with their metres, in driving order; the vehicle on the first at gps.
    void Road(const std::vector<std::vector<Planar>>& links, const std::vector<int32>& metres, Planar gps)
    {
        std::vector<qortest::LegacyRouteBuilder::TLinkSpec> specs;
        for (size_t d = 0; d < links.size(); ++d) {
            qortest::LegacyRouteBuilder::TLinkSpec spec;
            // A raw (0, 0) point must reach the route unconverted, and planar (0, 0) is already
            // the origin of the road, hence the marker value.
            for (const Planar& p : links[d])
                spec.shape.push_back(p == Planar(kRawZero, kRawZero) ? pz::Vec2<int>(0, 0) : Engine(p));
            spec.metres = metres[d];
            specs.push_back(spec);
        }
        qortest::LegacyRouteBuilder(*m_route).Links(specs);
        // The length is entered in the link's own time and distance record too, so both places
        // agree. The cast relies on the builder making CRDRouteLink objects.
        for (TLinkPathData& path : m_route->m_pathLinks)
            static_cast<CRDRouteLink&>(*path.m_routeLink).m_timeDistance.Assign(10, uint32(path.m_length));
        m_navigationService->m_sys.m_gps = Engine(gps);
        // Link numbers count down along the drive: on a road of four links the vehicle starts on 3
        // and the last link is 0. A test that wants another link has to set it after calling
        // Road().
        m_navigationService->m_sys.m_link = int(links.size()) - 1;
    }
    // Four 100 m links due north from the origin, the vehicle 30 m into the first.
    void NorthRoad()
    {
        // 200 units are 100 m and the vehicle stands at 60 units, or 30 m, so 70 m of its link
        // remain. Most expected distances below start from that 70.
        Road({{{0, 0}, {0, 200}}, {{0, 200}, {0, 400}}, {{0, 400}, {0, 600}}, {{0, 600}, {0, 800}}},
             {100, 100, 100, 100}, {0, 60});
    }
    pz::Envelope<int> Rebuild()
    {
        // Starts with values other than zero, so an area that was never written cannot pass for
        // the all-zero one.
        pz::Envelope<int> area(1, 1, 2, 2, false);
        m_alarms->ComputeAlarmPolygon(*m_service, area);
        return area;
    }
    uint32 Near(Planar p, uint32 metres, std::vector<uint32> headings = {}, uint32 tolerance = 0)
    {
        // Without headings both a null pointer and a count of 0 are passed; the case of a real
        // pointer with count 0 is tested separately.
        return m_alarms->IsAlarmPointNearRoute(Engine(p), metres, headings.empty() ? nullptr : headings.data(),
                                               uint32(headings.size()), tolerance);
    }

    static constexpr int kRawZero = 0x7FFFFFFF; // a planar stand-in for a raw point (0, 0)
    const pz::Vec2<int> kOrigin{int(10.0 * 3200000), int(45.0 * 3200000)};
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<AreaNavigationService> m_navigationService;
    pz::shared_ptr<CRoutingParams> m_params;
    uint32 m_oldRadius = 0;
    CWGS84Utils m_plane;
    pz::shared_ptr<qortest::FakeRouteSys> m_route;
    std::unique_ptr<CRouteAlarms> m_alarms;
    std::unique_ptr<AreaService> m_service;
};

TEST_F(RouteAlarmsTest, PiecesReachAsFarAsTheAlarmBudgetAhead)
{
    NorthRoad();
    // Links are added while the metres collected are still below the maximum. At 70 the first
    // piece suffices; at 71 the next link is added whole, for 170 m; at 171 a third is needed. At
    // 5000 the road simply ends.
    const struct {
        unsigned max;
        std::vector<int32> lengths;
    } cases[] = {
        {50, {70}},    // shorter than what remains of the current link
        {70, {70}},    // the budget is spent exactly
        {71, {70, 100}},
        {170, {70, 100}},
        {171, {70, 100, 100}}, // the last piece may pass the maximum
        {5000, {70, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        m_service->m_max = c.max;
        Rebuild();
        std::vector<int32> lengths;
        for (const TAlarmRoutePiece& piece : m_service->Pieces())
            lengths.push_back(piece.length);
        EXPECT_EQ(lengths, c.lengths) << c.max;
    }
    const TAlarmRoutePiece& first = m_service->Pieces().front();
    ASSERT_EQ(first.points.size(), 2u) << "the projection, then the link's points after its segment";
    // The area's plane is that of the vehicle's latitude.
    CWGS84Utils plane;
    // The vehicle is 30 m north of the fixture's origin, so its plane differs slightly from
    // m_plane. Points are compared as offsets from the origin converted on this same plane.
    plane.Init(m_navigationService->m_sys.m_gps.y, 0.0);
    const Planar origin = plane.TransformWGS84ToPixel(Engine({0, 0}));
    EXPECT_EQ(first.points[0].x - origin.x, 0);
    EXPECT_EQ(first.points[0].y - origin.y, 60);
    EXPECT_EQ(first.points[1].x - origin.x, 0);
    EXPECT_EQ(first.points[1].y - origin.y, 200);
    EXPECT_EQ(first.box, pz::Envelope<int>(first.points.data(), 2));
}

TEST_F(RouteAlarmsTest, AreaIsTheRoadAheadGrownByTheAlongRouteRadius)
{
    NorthRoad();
    // The collected road runs from y 60 to 400 at x 0, so the grown area spans about y 20 to 440
    // and x -40 to 40. The points tried keep at least two units from those edges, leaving room for
    // rounding in the conversions.
    const pz::Envelope<int> area = Rebuild(); // 70 + 100 m ahead, 20 m of radius (40 units)
    const struct {
        Planar at;
        bool inside;
    } cases[] = {
        {{0, 60}, true},     {{0, 400}, true},   {{38, 300}, true},  {{-38, 300}, true}, {{0, 22}, true},
        {{0, 438}, true},    {{45, 300}, false}, {{-45, 300}, false}, {{0, 15}, false},  {{0, 445}, false},
        {{0, 600}, false}, // the third link lies beyond the budget
    };
    for (const auto& c : cases)
        EXPECT_EQ(area.PointInEnvelope(Engine(c.at)), c.inside) << c.at.x << "," << c.at.y;
}

TEST_F(RouteAlarmsTest, NoRoadAheadLeavesNoPiecesAndAnAllZeroArea)
{
    const struct {
        const char* name;
        int link;
        bool shortLink;
    } cases[] = {
        {"not on the route", kNavNone, false},
        {"one past the route", 4, false},
        {"negative", -1, false},
        {"the match fails on a link of one point", 3, true},
    };
    for (const auto& c : cases) {
        // Every case first collects a full set of pieces, so that the check for none afterwards
        // proves they were removed.
        NorthRoad();
        m_service->m_max = 5000;
        Rebuild();
        ASSERT_FALSE(m_service->Pieces().empty());
        if (c.shortLink)
            Road({{{0, 0}}, {{0, 200}, {0, 400}}, {{0, 400}, {0, 600}}, {{0, 600}, {0, 800}}}, {100, 100, 100, 100},
                 {0, 60});
        // Has to follow Road(), which sets the link itself.
        m_navigationService->m_sys.m_link = c.link;
        EXPECT_EQ(Rebuild(), pz::Envelope<int>()) << c.name;
        EXPECT_TRUE(m_service->Pieces().empty()) << c.name << ": the old pieces went";
        EXPECT_EQ(Near({0, 300}, 50), CRouteAlarms::kNotNear) << c.name;
    }
}

TEST_F(RouteAlarmsTest, RawZeroPointsAreSkippedAndPullNothingToTheOrigin)
{
    // The middle link has a raw zero between two good points and the last consists of nothing
    // else. The first loses just that point and keeps two; the second still yields a piece, though
    // without points.
    Road({{{0, 0}, {0, 200}}, {{0, 200}, {kRawZero, kRawZero}, {0, 400}}, {{kRawZero, kRawZero}}}, {100, 100, 50},
         {0, 60});
    m_service->m_max = 5000;
    const pz::Envelope<int> area = Rebuild();
    ASSERT_EQ(m_service->Pieces().size(), 3u);
    EXPECT_EQ(m_service->Pieces()[1].points.size(), 2u);
    EXPECT_TRUE(m_service->Pieces()[2].points.empty());
    EXPECT_EQ(m_service->Pieces()[2].box, pz::Envelope<int>()) << "a piece without points keeps a zero box";
    // Taking a raw zero, or the zero box of the empty piece, into the area would stretch it from
    // 10 E 45 N down to 0, 0.
    EXPECT_FALSE(area.PointInEnvelope(pz::Vec2<int>(0, 0)));
    EXPECT_TRUE(area.PointInEnvelope(Engine({0, 400})));
    // Its length still counts: the road collected ends at 70 + 100 + 50 m, not at 170 m.
    EXPECT_EQ(Near({0, 400}, 10), 170u);
}

TEST_F(RouteAlarmsTest, LargestAlarmDistanceOnlyGrowsUntilInit)
{
    NorthRoad();
    // A smaller maximum of 50 after 100 leaves 100 in place, while 300 raises it.
    for (const auto& step : std::vector<std::pair<unsigned, uint32>>{{100, 100}, {50, 100}, {300, 300}}) {
        m_service->m_max = step.first;
        Rebuild();
        EXPECT_EQ(m_alarms->GetMaxAlarmDistance(), step.second) << step.first;
    }
    EXPECT_TRUE(m_alarms->Init());
    EXPECT_EQ(m_alarms->GetMaxAlarmDistance(), 0u);
}

TEST_F(RouteAlarmsTest, DistanceAlongTheRoadToTheFootOfTheAlarm)
{
    NorthRoad(); // 170 m collected: the vehicle's link from 30 m on and the next one
    Rebuild();
    // The result is the metres along the road from the vehicle to the foot: for y 300 that is (300
    // - 60) / 2 = 120. The limit is strict, so with 25 m (50 units) a point 49 units aside counts
    // and one 50 units aside does not. Points whose foot is at either end of the collected road
    // are not near.
    const struct {
        const char* name;
        Planar at;
        uint32 within;
        std::vector<uint32> headings;
        uint32 tolerance;
        uint32 metres;
    } cases[] = {
        {"10 m beside the road, 120 m ahead", {20, 300}, 25, {}, 0, 120},
        {"on the first piece", {-10, 100}, 25, {}, 0, 20},
        {"30 m beside, 25 allowed", {60, 300}, 25, {}, 0, CRouteAlarms::kNotNear},
        {"just within", {49, 300}, 25, {}, 0, 120},
        {"just outside", {50, 300}, 25, {}, 0, CRouteAlarms::kNotNear},
        {"at the vehicle", {0, 60}, 25, {}, 0, CRouteAlarms::kNotNear},
        {"at the end of the collected road", {0, 400}, 25, {}, 0, CRouteAlarms::kNotNear},
        {"a metre before it", {0, 398}, 25, {}, 0, 169},
        {"beyond it", {0, 410}, 25, {}, 0, CRouteAlarms::kNotNear},
        {"heading 350 on a road due north, 45 allowed", {20, 300}, 25, {350}, 45, 120},
        {"heading 315: 45 off is not below 45", {20, 300}, 25, {315}, 45, CRouteAlarms::kNotNear},
        {"heading 180", {20, 300}, 25, {180}, 45, CRouteAlarms::kNotNear},
        {"any of the headings", {20, 300}, 25, {90, 5}, 10, 120},
        {"a count of 0 tests no heading", {20, 300}, 25, {}, 1, 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Near(c.at, c.within, c.headings, c.tolerance), c.metres) << c.name;
    // A heading of 180 would rule the point out if it were read, so the result of 120 shows that
    // the count decides and not the pointer.
    uint32 heading = 180;
    EXPECT_EQ(m_alarms->IsAlarmPointNearRoute(Engine({20, 300}), 25, &heading, 0, 10), 120u) << "count 0";
}

TEST_F(RouteAlarmsTest, OfTwoEquallyNearPiecesTheFirstInDrivingOrderStays)
{
    // North, east, then back south beside the first link: a point between the two is 25 m from
    // both.
    Road({{{0, 0}, {0, 200}}, {{0, 200}, {100, 200}}, {{100, 200}, {100, 0}}}, {100, 50, 100}, {0, 60});
    // The budget must take in all three links, or the third piece would not be there to compete
    // with the first.
    m_service->m_max = 5000;
    Rebuild();
    // The foot on the first piece is at y 100, (100 - 60) / 2 = 20 m ahead. On the third it would
    // be 70 + 50 + 50 = 170 m. One unit further east the third piece is 49 units away against 51,
    // and wins.
    EXPECT_EQ(Near({50, 100}, 30), 20u) << "20 m ahead on the first piece, not 170 m on the third";
    EXPECT_EQ(Near({51, 100}, 30), 70u + 50u + 50u) << "strictly nearer the third";
}

TEST_F(RouteAlarmsTest, HeadingsAreComparedWithTheBearingOfTheMatchedSegment)
{
    // A road on a bearing of 10 degrees (dx 174, dy 985).
    Road({{{0, 0}, {174, 985}}}, {500}, {17, 98});
    m_service->m_max = 5000;
    Rebuild();
    // Close to the middle of the link and 20 units east of it, so about 10 m from the road and
    // well within the 25 m allowed. That leaves the heading as the only thing that decides.
    const Planar beside(87 + 20, 492);
    EXPECT_NE(Near(beside, 25, {350}, 45), CRouteAlarms::kNotNear) << "20 degrees apart across north";
    EXPECT_EQ(Near(beside, 25, {350}, 20), CRouteAlarms::kNotNear) << "20 is not below 20";
}

// SegmentBearing is called without an object, so no fixture is needed.
TEST(RouteAlarmsBearing, WholeDegreesFromTheSegmentsVertices)
{
    // Bearings run clockwise from north, with y pointing north, and two equal points give 0. The
    // 360 is added before truncating: -10.02 becomes 349.98 and then 349, whereas truncating first
    // would give 350.
    const struct {
        pz::Vec2<int> a, b;
        int bearing;
    } cases[] = {
        {{0, 0}, {0, 5}, 0},       {{0, 0}, {5, 0}, 90},      {{0, 0}, {0, -5}, 180}, {{0, 0}, {-5, 0}, 270},
        {{3, 3}, {3, 3}, 0},       {{0, 0}, {5, 5}, 45},      {{0, 0}, {-5, -5}, 225}, {{0, 0}, {174, 985}, 10},
        {{0, 0}, {-174, 985}, 349}, // -10.02 + 360, truncated
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRouteAlarms::SegmentBearing(c.a, c.b), c.bearing) << c.b.x << "," << c.b.y;
}

TEST_F(RouteAlarmsTest, TheDataIsHeldWhileItsServiceGoesAndForgottenByInit)
{
    NorthRoad();
    EXPECT_EQ(Near({20, 300}, 25), CRouteAlarms::kNotNear) << "before the first rebuild";
    Rebuild();
    // Only the area's own share keeps the data alive now, and the distance must still come out as
    // before.
    m_service.reset(); // the alarm service goes; its data stays with the area
    EXPECT_EQ(Near({20, 300}, 25), 120u);
    m_alarms->Init();
    EXPECT_EQ(Near({20, 300}, 25), CRouteAlarms::kNotNear) << "after Init";
}

TEST_F(RouteAlarmsTest, TheRouteProducesItsAreaAndTheSeamStillReplacesIt)
{
    // This is the area the route made itself, not the fixture's m_alarms. It is fetched before the
    // road is laid, so it has to read the links when it computes and not when it is created.
    CRouteAlarms* alarms = m_route->GetAlarms();
    ASSERT_NE(alarms, nullptr);
    NorthRoad();
    pz::Envelope<int> area;
    alarms->ComputeAlarmPolygon(*m_service, area);
    EXPECT_FALSE(m_service->Pieces().empty()) << "the route's own area follows the route";
}

} // namespace RouteAlarms_test
} // namespace
