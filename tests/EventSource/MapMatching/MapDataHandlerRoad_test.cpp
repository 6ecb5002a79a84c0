// The map access's questions about the road over written maps: manoeuvre records, intersections,
// ramps near a motorway position, short one-way splits and reverse geocoding.
#include <EventSource/MapMatching/MapAnswers.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include "MapDataHandlerFixture.h"
#include "RoadLayoutFixture.h"
#include "support/CaptureLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {
namespace MapDataHandlerRoad_test {

using esm::mm::MapDataHandler;
using esm::mm::ReverseGeocode;
using esm::mm::TLatLon;
using esm::mm::TLink;
using qortest::ScopedCaptureLog;
using qortest::road::L;
using qortest::road::Links;
using qortest::road::Motorway;
using RoadTest = qortest::road::RoadTest;

// ---- Manoeuvre records ----

// Links f14, f54, f04 and f0 end where b starts; their records name b (f14's after one naming c).
TEST_F(RoadTest, ManoeuvreRecordsDecideTheMoveByTheirFirstMatchingRecord)
{
    Write({{"f14", 3, {{-100, 0}, {0, 0}}, {}, {"b", "c"}, 0, false,
            R"(, "cdm": [{"flags": 4, "to": "c"}, {"flags": 20, "to": "b"}, {"flags": 20, "to": "c"}])"},
           {"f54", 3, {{-100, 10}, {0, 0}}, {}, {"b"}, 0, false, R"(, "cdm": [{"flags": 84, "to": "b", "parent": "f14"}])"},
           {"f04", 3, {{-100, 20}, {0, 0}}, {}, {"b"}, 0, false, R"(, "cdm": [{"flags": 4, "to": "b"}])"},
           {"f0", 3, {{-100, 30}, {0, 0}}, {}, {"b"}},
           {"b", 3, {{0, 0}, {100, 0}}, {"f14", "f54", "f04", "f0"}, {}},
           {"c", 3, {{0, 0}, {0, 100}}, {"f14"}, {}}});
    MapDataHandler& h = *m_handler;
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    } const cases[] = {
        {"f14", "b", false}, // car and direction bits: forbidden
        {"f14", "c", true},  // the first record naming c (0x04 alone) decides, not the later 0x14
        {"f54", "b", true},  // complex records are not evaluated
        {"f04", "b", true},  // the car bit alone
        {"f0", "b", true},   // no records
        {"b", "c", true},    // no record for the target
    };
    for (int truck = 0; truck < 2; ++truck) {
        // The car bit is read whatever vehicle the handler reads for.
        h.SetDBTransportMode(truck ? esm::datatypes::ETransportMode_Truck : esm::datatypes::ETransportMode_Car);
        for (const Case& c : cases) {
            EXPECT_EQ(h.IsCdmProgressAllowed(Id(c.from), Id(c.to)), c.allowed) << c.from << " -> " << c.to << truck;
        }
    }
    // An unreadable routing record forbids.
    EXPECT_FALSE(h.IsCdmProgressAllowed(Id("x"), Id("b")));
}

// ---- Intersections ----

// Hand-made links around the node (10, 10) in degrees; 0.001 degree is about 110 m.
pz::shared_ptr<TLink> Made(uint64 id, std::initializer_list<TLatLon> points, uint8 roadType = 3, uint8 oneWay = 0,
                           bool roundabout = false)
{
    pz::shared_ptr<TLink> l = pz::make_shared<TLink>();
    l->m_linkId = id;
    l->m_points.assign(points.begin(), points.end());
    l->m_roadType = roadType;
    l->m_oneWay = oneWay;
    l->m_isRoundabout = roundabout;
    return l;
}

class RelevantIntersectionTest : public qortest::PlatformTest {};

TEST_F(RelevantIntersectionTest, NodeSidesImportanceAndOneWays)
{
    const TLatLon node(10, 10), west(10, 9.999), east(10, 10.001), north(10.001, 10), south(9.999, 10);
    const auto a = Made(1, {west, node});
    const auto b = Made(2, {node, east});
    const auto left = Made(3, {node, north});
    const auto right = Made(4, {node, south});
    struct Case {
        const char* name;
        pz::shared_ptr<TLink> a, b;
        std::vector<pz::shared_ptr<TLink>> others;
        bool relevant;
    } const cases[] = {
        {"branches on both sides", a, b, {left, right}, true},
        {"one side only", a, b, {left}, false},
        {"a's first point with b's last (third comparison)", Made(1, {node, west}), Made(2, {east, node}),
         {left, right}, true},
        {"no common node", a, Made(2, {east, TLatLon(10, 10.002)}), {left, right}, false},
        {"leaving a roundabout", Made(1, {west, node}, 3, 0, true), b, {left, right}, false},
        {"entering a roundabout", a, Made(2, {node, east}, 3, 0, true), {}, true},
        {"a roundabout among the others", a, b, {Made(5, {node, north}, 3, 0, true)}, true},
        {"straight on with one lower side road", a, b, {Made(3, {node, north}, 6)}, false},
        {"branch and b more important than a", Made(1, {west, node}, 6), b, {left}, true},
        {"branch only driven away from the node skipped", a, b, {Made(3, {node, north}, 3, 1), right}, false},
        {"branch driven into the node considered", a, b, {Made(3, {node, north}, 3, 2), right}, true},
        {"branch driven away, stored against its geometry", a, b, {Made(3, {north, node}, 3, 2), right}, false},
        {"sides set but b cannot be entered from the node", a, Made(2, {node, east}, 3, 2), {left, right}, false},
        {"a turn beyond three quarters of pi sets no side", a, b, {Made(3, {node, TLatLon(10.0001, 10.001)}), right},
         false},
    };
    for (const Case& c : cases) {
        pz::vector<pz::shared_ptr<TLink>> others;
        for (const auto& l : c.others)
            others.push_back(l);
        EXPECT_EQ(MapDataHandler::IsRelevantIntersection(c.a, c.b, others), c.relevant) << c.name;
    }
}

// a runs east into node n, b goes on east, l north, r south; s (lower) north from m, the end of
// b; t east of m; z far away.
TEST_F(RoadTest, IntersectionBetweenLinksKeepsOnlyBranchesAtLeastAsImportant)
{
    Write({{"a", 3, {{-100, 0}, {0, 0}}, {}, {"b", "l", "r"}},
           {"b", 3, {{0, 0}, {100, 0}}, {"a", "l", "r"}, {"s", "t"}},
           {"l", 3, {{0, 0}, {0, 100}}, {"a", "b", "r"}, {}},
           {"r", 4, {{0, 0}, {0, -100}}, {"a", "b", "l"}, {}},
           {"s", 6, {{100, 0}, {100, 100}}, {"b", "t"}, {}},
           {"t", 3, {{100, 0}, {200, 0}}, {"b", "s"}, {}},
           {"z", 3, {{-200, 200}, {-100, 200}}, {}, {}}});
    MapDataHandler& h = *m_handler;
    EXPECT_TRUE(h.GetIsIntersectionBetween(Id("a"), Id("b")));
    // Through b's start links too (b's first point is the node).
    EXPECT_TRUE(h.GetIsIntersectionBetween(Id("b"), Id("a")));
    // Straight on from b to t with only the lower s beside: none kept.
    EXPECT_FALSE(h.GetIsIntersectionBetween(Id("b"), Id("t")));
    EXPECT_FALSE(h.GetIsIntersectionBetween(Id("a"), Id("z")));
    EXPECT_FALSE(h.GetIsIntersectionBetween(Id("a"), Id("x")));
    EXPECT_FALSE(h.GetIsIntersectionBetween(TLink::kNoLink, Id("b")));
    // The links are read without entering the cache.
    EXPECT_TRUE(h.Cache().Links().empty());
}

// ---- Ramps ----

TEST_F(RoadTest, RampsAheadAndBehindAlongTheMotorway)
{
    Write(Motorway(8));
    MapDataHandler& h = *m_handler;
    const TLatLon at = On("m1");
    const auto info = h.GetNearRampInfo(at.m_lat, at.m_lon, Id("m1"), true, 1000);
    ASSERT_TRUE(info);
    // Two single-link steps (m2, m3) to the exit.
    ASSERT_TRUE(info->GetAheadRamp());
    EXPECT_EQ(info->GetAheadRamp()->GetLinkId(), Id("q"));
    EXPECT_TRUE(info->GetAheadRamp()->IsOnRight());
    EXPECT_FALSE(info->GetAheadRamp()->IsOnRoute());
    // The entry from the south behind is on the right too: the side of the search against the
    // travel direction turns over.
    ASSERT_TRUE(info->GetBehindRamp());
    EXPECT_EQ(info->GetBehindRamp()->GetLinkId(), Id("e"));
    EXPECT_TRUE(info->GetBehindRamp()->IsOnRight());
    EXPECT_FALSE(info->GetBehindRamp()->IsOnRoute());
    // Travelling the other way the ends swap: the exit lies behind, seen from the other side.
    const auto back = h.GetNearRampInfo(at.m_lat, at.m_lon, Id("m1"), false, 1000);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->GetBehindRamp());
    EXPECT_EQ(back->GetBehindRamp()->GetLinkId(), Id("q"));
    EXPECT_FALSE(back->GetBehindRamp()->IsOnRight());
    ASSERT_TRUE(back->GetAheadRamp());
    EXPECT_FALSE(back->GetAheadRamp()->IsOnRight());
    EXPECT_TRUE(h.Cache().Links().empty());
}

TEST_F(RoadTest, RampSearchBounds)
{
    struct Case {
        const char* name;
        int exitType;
        bool fork;
        double radius;
        bool ahead, behind;
    } const cases[] = {
        // The nodes lie 100 m (behind, ahead), 300 m and 500 m (the exit) from the position.
        {"radius short of the end nodes", 8, false, 90, false, false},
        {"radius reaching the first nodes only", 8, false, 150, false, true},
        {"radius up to the exit node", 8, false, 510, true, true},
        {"ramp of type 9 ahead", 9, false, 1000, true, true},
        {"ramp of type 7 is no important link", 7, false, 1000, false, true},
        {"two motorway links end the search", 8, true, 1000, false, true},
    };
    for (const Case& c : cases) {
        Write(Motorway(c.exitType, c.fork));
        const TLatLon at = On("m1");
        const auto info = m_handler->GetNearRampInfo(at.m_lat, at.m_lon, Id("m1"), true, c.radius);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(bool(info->GetAheadRamp()), c.ahead) << c.name;
        EXPECT_EQ(bool(info->GetBehindRamp()), c.behind) << c.name;
    }
}

TEST_F(RoadTest, RampSearchAnswersNothingOffAUsableMotorwayLink)
{
    Write(Motorway(8));
    MapDataHandler& h = *m_handler;
    const TLatLon at = On("m1");
    EXPECT_FALSE(h.GetNearRampInfo(at.m_lat, at.m_lon, Id("k"), true, 1000));
    EXPECT_FALSE(h.GetNearRampInfo(at.m_lat, at.m_lon, Id("q"), true, 1000));
    EXPECT_FALSE(h.GetNearRampInfo(at.m_lat, at.m_lon, TLink::kNoLink, true, 1000));
    EXPECT_FALSE(h.GetNearRampInfo(at.m_lat, at.m_lon, Id("x"), true, 1000));
    // Type 1 is a motorway too.
    EXPECT_TRUE(h.GetNearRampInfo(at.m_lat, at.m_lon, Id("m3"), true, 1000));
}

// A ring of four motorway links, each end with the next alone: the walk stops after its steps.
TEST_F(RoadTest, RampSearchAroundACycleEnds)
{
    Write({{"c1", 0, {{0, 0}, {100, 0}}, {"c4"}, {"c2"}, 1},
           {"c2", 0, {{100, 0}, {100, 100}}, {"c1"}, {"c3"}, 1},
           {"c3", 0, {{100, 100}, {0, 100}}, {"c2"}, {"c4"}, 1},
           {"c4", 0, {{0, 100}, {0, 0}}, {"c3"}, {"c1"}, 1}});
    const TLatLon at = On("c1");
    const auto info = m_handler->GetNearRampInfo(at.m_lat, at.m_lon, Id("c1"), true, 1000);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->GetAheadRamp());
    EXPECT_FALSE(info->GetBehindRamp());
}

// ---- Splits ----

// A one-way s (60 m, eastwards) between two splits: at its end t (one-way) and u (two-way), at its
// start v (one-way) and w (two-way); `third` adds a third link of that draw type at its end (0:
// none; type 14 is no continuation of these roads of type 4). Beside it, to
// the north, a two-way road g whose end node n (40 m from g's middle) offers the one-way o and
// the two-way roundabout link p; o's end offers the one-way j and the two-way i.
std::vector<L> Splits(int third = 0)
{
    std::vector<std::string> sEnd = {"t", "u"};
    if (third)
        sEnd.push_back("h");
    std::vector<L> links = {
        {"s", 4, {{0, 0}, {60, 0}}, {"v", "w"}, sEnd, 1},
        {"t", 4, {{60, 0}, {120, 0}}, {"s", "u"}, {}, 1},
        {"u", 4, {{60, 0}, {120, 40}}, {"s", "t"}, {}},
        {"v", 4, {{-60, 0}, {0, 0}}, {}, {"s", "w"}, 1},
        {"w", 4, {{-60, -40}, {0, 0}}, {}, {"s", "v"}},
        {"g", 4, {{-80, 200}, {0, 200}}, {}, {"o", "p"}},
        {"o", 4, {{0, 200}, {100, 200}}, {"g", "p"}, {"j", "i"}, 1},
        {"p", 4, {{0, 200}, {60, 260}}, {"g", "o"}, {}, 0, true},
        {"j", 4, {{100, 200}, {160, 200}}, {"o", "i"}, {}, 1},
        {"i", 4, {{100, 200}, {160, 240}}, {"o", "j"}, {}},
    };
    if (third)
        links.push_back({"h", third, {{60, 0}, {120, -40}}, {"s", "t", "u"}, {}});
    return links;
}

TEST_F(RoadTest, OneWayStretchBetweenSplits)
{
    Write(Splits());
    MapDataHandler& h = *m_handler;
    ASSERT_TRUE(Link("p")->m_isRoundabout);
    const TLatLon at = On("s");
    const TLatLon pos = at.toRad();
    // 30 m to either split.
    EXPECT_NEAR(h.IsNearSplit_OnewayCheck(pos, Link("s"), true), 30.0f, 1.0f);
    EXPECT_NEAR(h.IsNearSplit_OnewayCheck(pos, Link("s"), false), 30.0f, 1.0f);
    EXPECT_TRUE(h.GetIsNearSplit(at.m_lat, at.m_lon, Id("s"), 50, 100));
    EXPECT_FALSE(h.GetIsNearSplit(at.m_lat, at.m_lon, Id("s"), 50, 50));
    EXPECT_FALSE(h.GetIsNearSplit(at.m_lat, at.m_lon, TLink::kNoLink, 50, 1000));
    // A dead end ahead of t: no split.
    EXPECT_EQ(h.IsNearSplit_OnewayCheck(pos, Link("t"), true), FLT_MAX);
    // Two two-way links (g, the roundabout p) split for the one-way search; measured from o.
    const TLatLon onO = On("o", 0.0).toRad();
    EXPECT_LT(h.IsNearSplit_OnewayCheck(onO, Link("o"), false), 1.0f);
    EXPECT_TRUE(h.Cache().Links().empty());
}

TEST_F(RoadTest, ThreeContinuationsAreNoSplitOnceFiltered)
{
    Write(Splits(5));
    TLatLon at = On("s");
    EXPECT_EQ(m_handler->IsNearSplit_OnewayCheck(at.toRad(), Link("s"), true), FLT_MAX);
    EXPECT_FALSE(m_handler->GetIsNearSplit(at.m_lat, at.m_lon, Id("s"), 50, 1e30));
    // A third link the walk cannot continue onto leaves the split of two.
    Write(Splits(14));
    at = On("s");
    EXPECT_NEAR(m_handler->IsNearSplit_OnewayCheck(at.toRad(), Link("s"), true), 30.0f, 1.0f);
    EXPECT_TRUE(m_handler->GetIsNearSplit(at.m_lat, at.m_lon, Id("s"), 50, 100));
}

// From the middle of g: n is 40 m ahead; o's stretch measures 40 m (n) + 140 m (o's end).
TEST_F(RoadTest, TwoWayLinkLeadingToAShortOneWayBranch)
{
    Write(Splits());
    MapDataHandler& h = *m_handler;
    const TLatLon at = On("g");
    struct Case {
        double radius, maxSection;
        bool near;
    } const cases[] = {
        {50, 200, true},
        {30, 200, false},  // n lies beyond the radius
        {50, 150, false},  // the stretch is 180 m
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.GetIsNearSplit(at.m_lat, at.m_lon, Id("g"), c.radius, c.maxSection), c.near)
            << c.radius << " " << c.maxSection;
    }
}

// ---- Reverse geocoding ----

class AdminTextTest : public qortest::PlatformTest {};

TEST_F(AdminTextTest, SixFieldsOrTheAssertion)
{
    struct Case {
        const char16_t* text;
        bool ok;
        const char16_t* fields[6];
    } const cases[] = {
        {u"[A;B;C;D;E;F]", true, {u"A", u"B", u"C", u"D", u"E", u"F"}},
        {u"[;B;;D;E;F]", true, {u"", u"B", u"", u"D", u"E", u"F"}},
        // A country without an ISO code: the empty last field counts.
        {u"[A;B;C;D;E;]", true, {u"A", u"B", u"C", u"D", u"E", u""}},
        {u"[;;;;;]", true, {u"", u"", u"", u"", u"", u""}},
        {u"[A;B;C;D;E]", false, {}},
        {u"[A;B;C;D;E;F;G]", false, {}},
        {u"[A;B;C;D;E;;]", false, {}},
        {u"[A]", false, {}},
    };
    for (const Case& c : cases) {
        const std::string name = pz::StringA(pz::StringW(c.text)).GetString();
        ReverseGeocode g;
        g.m_districtName = u"kept";
        ScopedCaptureLog log;
        EXPECT_EQ(g.SetAdminFields(pz::StringW(c.text)), c.ok) << name;
        EXPECT_EQ(log.Matching("szElement.size() == 6").size(), c.ok ? 0u : 1u) << name;
        if (!c.ok) {
            EXPECT_EQ(std::u16string(g.GetDistrictName().GetString()), u"kept") << name;
            continue;
        }
        const pz::StringW* got[6] = {&g.GetDistrictName(), &g.GetCityName(),    &g.GetCountyName(),
                                     &g.GetStateName(),    &g.GetCountryName(), &g.GetCountryISO3()};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(std::u16string(got[i]->GetString()), std::u16string(c.fields[i])) << name << " field " << i;
        }
    }
}

// Around the point (0, 0) of the layout: n10 10 m north, s30 30 m south, twin on n10's shape, r5 a
// type 7 road 5 m east, far 400 m away. The tiles have no administrative records: a link chosen
// shows as the one failed read of its record.
std::vector<L> Streets(bool onlyLowRanks)
{
    if (onlyLowRanks)
        return {{"r5", 7, {{5, -50}, {5, 50}}, {}, {}},
                {"far", 3, {{400, -50}, {400, 50}}, {}, {}}};
    return {{"s30", 3, {{-50, -30}, {50, -30}}, {}, {}},
            {"n10", 3, {{-50, 10}, {50, 10}}, {}, {}},
            {"twin", 3, {{-50, 10}, {50, 10}}, {}, {}},
            {"r5", 7, {{5, -50}, {5, 50}}, {}, {}},
            {"far", 3, {{400, -50}, {400, 50}}, {}, {}}};
}

class GeocodeTest : public RoadTest {
protected:
    // The point (eastM, 0) of the layout in degrees, from r5 (5 m east) and far (400 m east).
    TLatLon At(double eastM)
    {
        const pz::shared_ptr<TLink> r5 = Link("r5");
        const double lat = (r5->m_points[0].m_lat + r5->m_points[1].m_lat) / 2;
        const double lon5 = r5->m_points[0].m_lon, lon400 = Link("far")->m_points[0].m_lon;
        return TLatLon(lat, lon5 + (lon400 - lon5) * (eastM - 5) / 395);
    }
    std::vector<std::string> AdminReads(const ScopedCaptureLog& log)
    {
        std::vector<std::string> refs;
        for (const auto& line : log.Matching("LoadAdminAreaName")) {
            const std::string m = qortest::LoggedMessage(line);
            const size_t at = m.find("offset ");
            refs.push_back(m.substr(at + 7, m.find(':', at) - at - 7));
        }
        return refs;
    }
};

TEST_F(GeocodeTest, NearestRoadOfTheRanksWithinTwoHundredMetres)
{
    Write(Streets(false));
    MapDataHandler& h = *m_handler;
    const TLatLon at = At(0);
    ScopedCaptureLog log;
    // The administrative record cannot be read: no answer, the names are dropped.
    EXPECT_FALSE(h.GetReverseGeocode(at.m_lat, at.m_lon));
    EXPECT_EQ(AdminReads(log).size(), 1u);
    // The links cache now holds the links within 200 m.
    std::vector<uint64> cached;
    for (const auto& e : h.Cache().Links())
        cached.push_back(e.first);
    std::vector<uint64> near = {Id("s30"), Id("n10"), Id("twin"), Id("r5")};
    std::sort(near.begin(), near.end());
    EXPECT_EQ(cached, near);
}

TEST_F(GeocodeTest, NoAnswerWithoutASuitableRoadOrPosition)
{
    Write(Streets(true));
    MapDataHandler& h = *m_handler;
    {
        // Only a road of type 7 within 200 m: no record read; the cache holds it.
        ScopedCaptureLog log;
        const TLatLon at = At(0);
        EXPECT_FALSE(h.GetReverseGeocode(at.m_lat, at.m_lon));
        EXPECT_TRUE(AdminReads(log).empty());
        const auto links = h.Cache().Links();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links.begin()->first, Id("r5"));
        // Nothing within 200 m.
        const TLatLon west = At(-300);
        EXPECT_FALSE(h.GetReverseGeocode(west.m_lat, west.m_lon));
        EXPECT_TRUE(h.Cache().Links().empty());
    }
    // The null point and positions out of range read nothing: the cache stays. The range test
    // takes the radian values, so only values beyond 90.1 and 180.1 radians are out of range.
    h.GetLink(Id("far"), true);
    for (const auto& p : std::vector<std::pair<double, double>>{{0, 0}, {5e-6, -5e-6}, {5200, 10}, {10, -10400}}) {
        EXPECT_FALSE(h.GetReverseGeocode(p.first, p.second)) << p.first << " " << p.second;
        EXPECT_EQ(h.Cache().Links().size(), 1u) << p.first << " " << p.second;
    }
}

} // namespace MapDataHandlerRoad_test
} // namespace
