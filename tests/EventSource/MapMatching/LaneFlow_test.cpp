// The lane flow tracker over written maps: its reset state, the update cycle, the search for the
// next crossing along the planned route and the connections that count at a route node.
#include <EventSource/MapMatching/LaneFlow.h>

#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include "LaneFlowFixture.h"
#include "support/RouteObjectBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Named: the folder is compiled as one unit.
namespace laneflowtest {

using esm::datatypes::ETransportMode;
using esm::datatypes::LanesData;
using esm::mm::LaneFlow;
using esm::mm::RouteCandidate;
using esm::mm::TLatLon;
using esm::mm::TLink;
using qortest::road::L;

constexpr uint64 kNone = ~uint64(0);
constexpr float kPi = 3.14159265f;

// Figure patterns of the maps below (ids from 1), as the lane-arrow words they give:
// 1 [0x4001, 0x4001] two straight lanes; 2 [0x4001, 0x4002] two lanes, two directions;
// 3 [0x4001] one lane; 4 [0, 0x4001] a first word without arrows; 5 [0x4000, 0x4000] the
// presence bit alone; 6 [0x400F, 0x4001] four directions.
const char* const kFigures = "[[16385, 16385], [16385, 16386], [16385], [5, 16385], [16384, 16384], [16399, 16385]]";

// The forward lanes of a link with figure pattern fig (0: none).
std::string Lanes(int fig) { return fig ? R"(, "laneIds": [[1, )" + std::to_string(fig) + "], [0, 0]]" : ""; }

pz::shared_ptr<TLink> Made(pz::vector<TLatLon> points, uint8 oneWay = 0, uint64 id = 900)
{
    pz::shared_ptr<TLink> l = pz::make_shared<TLink>();
    l->m_linkId = id;
    l->m_oneWay = oneWay;
    l->m_points = std::move(points);
    return l;
}

void ExpectReset(const LaneFlow& f)
{
    EXPECT_EQ(f.m_lastSegment, -1);
    EXPECT_EQ(f.m_distUpdatePos.m_lat, 0.0);
    EXPECT_EQ(f.m_distUpdatePos.m_lon, 0.0);
    EXPECT_EQ(f.m_nextXingDist, FLT_MAX);
    EXPECT_EQ(f.m_nextXingSegment, -1);
    EXPECT_EQ(f.m_nextXingPos.m_lat, 0.0);
    EXPECT_EQ(f.m_nextXingPos.m_lon, 0.0);
    ASSERT_TRUE(f.m_xingLink);
    EXPECT_EQ(f.m_xingLink->m_linkId, kNone);
    EXPECT_TRUE(f.m_xingLink->m_points.empty());
    EXPECT_TRUE(f.m_xingLinkForward);
    ASSERT_TRUE(f.m_laneLink);
    EXPECT_EQ(f.m_laneLink->m_linkId, kNone);
    EXPECT_TRUE(f.m_laneLinkForward);
    EXPECT_EQ(f.m_nextXingLanes.GetLanesNumber(), 0);
    EXPECT_TRUE(f.m_nextXingLanes.IsSeparatorOnLeft());
    EXPECT_FALSE(f.m_nextXingLanes.IsDisplayable());
    EXPECT_EQ(f.m_xingDataLinkId, kNone);
    EXPECT_TRUE(f.m_xingOutLinks.empty());
    EXPECT_FALSE(f.m_laneInfo);
}

// Every field away from its reset value.
void Disturb(LaneFlow& f)
{
    f.m_lastSegment = 4;
    f.m_distUpdatePos = TLatLon(0.1, 0.2);
    f.m_nextXingDist = 120.0f;
    f.m_nextXingSegment = 5;
    f.m_nextXingPos = TLatLon(0.3, 0.4);
    f.m_xingLink = Made({{1, 1}, {1, 2}}, 0, 7);
    f.m_xingLinkForward = false;
    f.m_laneLink = Made({{1, 1}, {1, 2}}, 0, 8);
    f.m_laneLinkForward = false;
    f.m_nextXingLanes.m_lanes.resize(2);
    f.m_nextXingLanes.m_displayable = true;
    f.m_xingDataLinkId = 7;
    f.m_xingOutLinks.resize(3);
    f.m_laneInfo = pz::make_shared<LanesData>();
}

using LaneFlowState = qortest::PlatformTest;

TEST_F(LaneFlowState, ConstructionAndResetLeaveEveryFieldAtItsResetValue)
{
    LaneFlow f;
    ExpectReset(f);
    EXPECT_EQ(f.m_plannedRoute, nullptr);
    EXPECT_EQ(f.m_mapDataHandler, nullptr);

    RouteCandidate route;
    f.SetPlannedRoute(&route);
    f.SetMapDataHandler(reinterpret_cast<esm::mm::MapDataHandler*>(&route));
    Disturb(f);
    const pz::shared_ptr<TLink> oldXing = f.m_xingLink;
    EXPECT_TRUE(f.ResetLaneInfo());
    ExpectReset(f);
    // New empty links, not the old ones emptied; the pointers stay.
    EXPECT_NE(f.m_xingLink.get(), oldXing.get());
    EXPECT_EQ(oldXing->m_linkId, 7u);
    EXPECT_NE(f.m_xingLink.get(), f.m_laneLink.get());
    EXPECT_EQ(f.m_plannedRoute, &route);
    EXPECT_EQ(static_cast<void*>(f.m_mapDataHandler), static_cast<void*>(&route));
}

class LaneFlowTest : public qortest::road::LaneFlowFixture {
protected:
    void SetUp() override
    {
        LaneFlowFixture::SetUp();
        m_laneFigures = kFigures;
    }
    // The point at share t of the named link's first segment, radians.
    TLatLon At(const char* name, double t) { return On(name, t).toRad(); }
    pz::shared_ptr<TLink> Cached(const char* name) { return m_handler->GetLink(Id(name), true); }
    bool Search(const char* name, float pct, bool forward = true, int segment = 0)
    {
        pz::shared_ptr<TLink> link = Cached(name);
        return m_flow->UpdateNextXingDist(At(name, pct / 100.0), segment, pct, link, forward);
    }
    // The connections at the end of the named link, as the tracker chooses them.
    std::vector<uint64> Relevant(const char* name, bool forward = true, pz::shared_ptr<TLink> prev = pz::make_shared<TLink>())
    {
        const pz::vector<uint64> ids = m_flow->GetRelevantConnections(Link(name), forward, prev, true);
        return std::vector<uint64>(ids.begin(), ids.end());
    }
    // The ids of the named link's end connections that are among kept, in the link's order.
    std::vector<uint64> InOrder(const char* name, std::initializer_list<const char*> kept)
    {
        const std::vector<uint64> keep = Ids(kept);
        std::vector<uint64> out;
        const pz::shared_ptr<TLink> link = Link(name);
        for (uint64 id : link->m_endLinks) {
            if (std::find(keep.begin(), keep.end(), id) != keep.end())
                out.push_back(id);
        }
        EXPECT_EQ(out.size(), keep.size()) << name;
        return out;
    }
};

// r0 northwards onto a node with r1 straight on, w to the west and e to the east; inverse lays r0
// from the node southwards.
std::vector<L> Cross(bool inverse = false, bool withUnreadable = false)
{
    std::vector<std::string> at = {"r1", "w", "e"};
    std::vector<std::string> fromR0 = at;
    if (withUnreadable)
        fromR0.push_back("x");
    L r0 = inverse ? L{"r0", 3, {{0, 0}, {0, -100}}, fromR0, {}} : L{"r0", 3, {{0, -100}, {0, 0}}, {}, fromR0};
    return {r0,
            {"r1", 3, {{0, 0}, {0, 100}}, {"r0", "w", "e"}, {}},
            {"w", 3, {{0, 0}, {-100, 0}}, {"r0", "r1", "e"}, {}},
            {"e", 3, {{0, 0}, {100, 0}}, {"r0", "r1", "w"}, {}}};
}

// c0 .. c5 northwards, 100 m each from (0, -300), of road type `type` and forward figures figs;
// at c5's end n goes on north and e east.
std::vector<L> Chain(int type, std::vector<int> figs = {})
{
    figs.resize(6);
    std::vector<L> links;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "c" + std::to_string(i);
        const double y = -300.0 + 100.0 * i;
        links.push_back({name, type, {{0, y}, {0, y + 100}}, i ? std::vector<std::string>{"c" + std::to_string(i - 1)} : std::vector<std::string>{},
                         i < 5 ? std::vector<std::string>{"c" + std::to_string(i + 1)} : std::vector<std::string>{"n", "e"}, 0, false,
                         Lanes(figs[size_t(i)])});
    }
    links.push_back({"n", type, {{0, 300}, {0, 400}}, {"c5", "e"}, {}});
    links.push_back({"e", type, {{0, 300}, {100, 300}}, {"c5", "n"}, {}});
    return links;
}

// ---- The update cycle ----

TEST_F(LaneFlowTest, GuidanceThatCannotRunResetsAndAnswersTrue)
{
    Write(Cross());
    const auto car = [this] { Route({{"r0", false}, {"e", false}}); };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int segment;
        float pct;
    } const cases[] = {
        {"negative segment", car, -1, 30.0f},
        {"percentage below -1e-5", car, 0, std::nextafter(-1e-5f, -1.0f)},
        {"no route object", [this] { m_route->m_route.reset(); }, 0, 30.0f},
        {"route without links",
         [this] { m_route->m_route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1); }, 0,
         30.0f},
        {"pedestrian route", [this] { Route({{"r0", false}, {"e", false}}, esm::datatypes::ETransportMode_Pedestrian); }, 0, 30.0f},
        {"bicycle route", [this] { Route({{"r0", false}, {"e", false}}, esm::datatypes::ETransportMode_Bike); }, 0, 30.0f},
        {"mode 0 route", [this] { Route({{"r0", false}, {"e", false}}, esm::datatypes::ETransportMode_Unknown); }, 0, 30.0f},
        {"segment past the route", car, 2, 30.0f},
        {"no route candidate", [this, car] { car(); m_flow->SetPlannedRoute(nullptr); }, 0, 30.0f},
        {"no map data handler", [this, car] { car(); m_flow->SetMapDataHandler(nullptr); }, 0, 30.0f},
    };
    for (const Case& c : cases) {
        m_flow->SetPlannedRoute(m_route.get());
        m_flow->SetMapDataHandler(m_handler.get());
        c.prepare();
        Disturb(*m_flow);
        // Twice: every update of such a route resets, and nothing gets published.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(m_flow->UpdateLaneInfo(c.segment, c.pct, At("r0", 0.3 + 0.2 * round))) << c.what;
            ExpectReset(*m_flow);
            EXPECT_FALSE(m_flow->GetLaneInfo()) << c.what;
        }
    }
    // -1e-5 itself still counts as on the link, and truck routes get guidance.
    m_flow->SetMapDataHandler(m_handler.get());
    for (ETransportMode mode : {esm::datatypes::ETransportMode_Car, esm::datatypes::ETransportMode_Truck}) {
        m_flow->ResetLaneInfo();
        Route({{"r0", false}, {"e", false}}, mode);
        EXPECT_TRUE(m_flow->UpdateLaneInfo(0, -1e-5f, At("r0", 0.0)));
        EXPECT_TRUE(m_flow->GetLaneInfo()) << mode;
        EXPECT_EQ(m_flow->m_nextXingSegment, 0) << mode;
    }
}

TEST_F(LaneFlowTest, SegmentWhoseLinkTheMapLacksChangesNothing)
{
    Write(Cross(false, true));
    Route({{"r0", false}, {"x", false}});
    Disturb(*m_flow);
    const pz::shared_ptr<LanesData> published = m_flow->m_laneInfo;
    EXPECT_FALSE(m_flow->UpdateLaneInfo(1, 10.0f, At("e", 0.1)));
    EXPECT_EQ(m_flow->m_lastSegment, 4);
    EXPECT_EQ(m_flow->m_nextXingSegment, 5);
    EXPECT_EQ(m_flow->m_nextXingDist, 120.0f);
    EXPECT_EQ(m_flow->m_distUpdatePos.m_lat, 0.1);
    EXPECT_EQ(m_flow->m_laneLink->m_linkId, 8u);
    EXPECT_EQ(m_flow->m_laneInfo, published);
}

TEST_F(LaneFlowTest, RecordIsRepublishedOnlyWhenItDiffers)
{
    Write(Cross());
    Route({{"r0", false}, {"e", false}});
    EXPECT_TRUE(m_flow->UpdateLaneInfo(0, 30.0f, At("r0", 0.3)));
    const pz::shared_ptr<LanesData> first = m_flow->GetLaneInfo();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetLanesNumber(), 0);
    EXPECT_FALSE(first->IsDisplayable());
    EXPECT_EQ(m_flow->m_lastSegment, 0);
    EXPECT_EQ(m_flow->m_nextXingSegment, 0);
    // Released before the rebuild: an empty pointer, not an empty link.
    EXPECT_FALSE(m_flow->m_laneLink);

    // 5 m on, same segment, no change: nothing is rebuilt.
    const pz::shared_ptr<TLink> marker = Made({{1, 1}, {1, 2}});
    m_flow->m_laneLink = marker;
    m_flow->m_nextXingLanes.m_lanes.resize(1);
    EXPECT_FALSE(m_flow->UpdateLaneInfo(0, 35.0f, At("r0", 0.35)));
    EXPECT_EQ(m_flow->GetLaneInfo(), first);
    EXPECT_EQ(m_flow->m_laneLink, marker);

    // A new segment rebuilds; an equal record keeps the published object and records the segment.
    m_flow->m_nextXingLanes = LanesData();
    EXPECT_FALSE(m_flow->UpdateLaneInfo(1, 10.0f, At("e", 0.1)));
    EXPECT_EQ(m_flow->GetLaneInfo(), first);
    EXPECT_EQ(m_flow->m_lastSegment, 1);
    EXPECT_FALSE(m_flow->m_laneLink);
    EXPECT_FALSE(m_flow->LaneInfoChanged(LanesData()));

    // A different record replaces it; the old one stays as it was.
    m_flow->m_nextXingLanes.m_lanes.resize(2);
    EXPECT_TRUE(m_flow->LaneInfoChanged(m_flow->m_nextXingLanes));
    EXPECT_TRUE(m_flow->UpdateLaneInfo(0, 60.0f, At("r0", 0.6)));
    ASSERT_TRUE(m_flow->GetLaneInfo());
    EXPECT_NE(m_flow->GetLaneInfo(), first);
    EXPECT_EQ(m_flow->GetLaneInfo()->GetLanesNumber(), 2);
    EXPECT_EQ(first->GetLanesNumber(), 0);
    EXPECT_EQ(m_flow->m_lastSegment, 0);
}

// ---- The search for the next crossing ----

TEST_F(LaneFlowTest, SearchRunsOnlyAfterTenMetres)
{
    Write(Cross());
    Route({{"r0", false}, {"e", false}});
    ASSERT_TRUE(Search("r0", 30.0f));
    const TLatLon searchedAt = m_flow->m_distUpdatePos;
    m_flow->m_nextXingDist = 1234.0f;
    m_flow->m_nextXingSegment = 3;
    EXPECT_FALSE(Search("r0", 39.0f));
    EXPECT_EQ(m_flow->m_nextXingDist, 1234.0f);
    EXPECT_EQ(m_flow->m_nextXingSegment, 3);
    EXPECT_EQ(m_flow->m_distUpdatePos.m_lat, searchedAt.m_lat);
    EXPECT_TRUE(Search("r0", 41.0f));
    EXPECT_NEAR(m_flow->m_nextXingDist, 59.0f, 1.0f);
    EXPECT_EQ(m_flow->m_nextXingSegment, 0);
}

TEST_F(LaneFlowTest, CrossingHoldsTheShareAheadOfTheFirstLinkAndItsNode)
{
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "against the geometry" : "along the geometry");
        Write(Cross(inverse));
        Route({{"r0", inverse}, {"e", false}});
        m_flow->ResetLaneInfo();
        // 30 % from the first point: 70 m to go along the geometry, 30 m against it.
        ASSERT_TRUE(Search("r0", 30.0f, !inverse));
        EXPECT_NEAR(m_flow->m_nextXingDist, inverse ? 30.0f : 70.0f, 1.0f);
        EXPECT_EQ(m_flow->m_nextXingSegment, 0);
        EXPECT_EQ(m_flow->m_xingLink->m_linkId, Id("r0"));
        EXPECT_EQ(m_flow->m_xingLinkForward, !inverse);
        const pz::shared_ptr<TLink> r0 = Link("r0");
        EXPECT_TRUE(m_flow->m_nextXingPos == (inverse ? r0->m_points.front() : r0->m_points.back()).toRad());
        // Found again after moving on: true again.
        EXPECT_TRUE(Search("r0", 45.0f, !inverse));
        EXPECT_NEAR(m_flow->m_nextXingDist, inverse ? 45.0f : 55.0f, 1.0f);
    }
}

TEST_F(LaneFlowTest, SingleConnectionNodesEndTheSearchAtTheLimitTheRouteEndOrALeavingRoute)
{
    struct Case {
        const char* what;
        int type;
        std::vector<const char*> route;
        int segment; // -1: no crossing
    } const cases[] = {
        {"motorway: 1200 m", 0, {"c0", "c1", "c2", "c3", "c4", "c5", "e"}, 5},
        {"other roads: 375 m", 3, {"c0", "c1", "c2", "c3", "c4", "c5", "e"}, -1},
        {"route ends", 0, {"c0", "c1", "c2"}, -1},
        {"route leaves the single connection", 0, {"c0", "e"}, -1},
    };
    for (const Case& c : cases) {
        Write(Chain(c.type));
        std::vector<std::pair<const char*, bool>> route;
        for (const char* n : c.route)
            route.push_back({n, false});
        Route(route);
        m_flow->ResetLaneInfo();
        EXPECT_EQ(Search("c0", 0.0f), c.segment >= 0) << c.what;
        EXPECT_EQ(m_flow->m_nextXingSegment, c.segment) << c.what;
        if (c.segment >= 0) {
            EXPECT_NEAR(m_flow->m_nextXingDist, 600.0f, 3.0f) << c.what;
            EXPECT_EQ(m_flow->m_xingLink->m_linkId, Id("c5")) << c.what;
        } else {
            EXPECT_EQ(m_flow->m_nextXingDist, FLT_MAX) << c.what;
        }
    }
}

// r0 north, r1 east, r2 south and r3 west back to r0's start, where w leaves to the west.
TEST_F(LaneFlowTest, RingBackToTheRoutesFirstLinkHasItsCrossingAtTheLastNode)
{
    Write({{"r0", 3, {{0, -100}, {0, 0}}, {"r3", "w"}, {"r1"}},
           {"r1", 3, {{0, 0}, {100, 0}}, {"r0"}, {"r2"}},
           {"r2", 3, {{100, 0}, {100, -100}}, {"r1"}, {"r3"}},
           {"r3", 3, {{100, -100}, {0, -100}}, {"r2"}, {"r0", "w"}},
           {"w", 3, {{0, -100}, {-100, -100}}, {"r0", "r3"}, {}}});
    Route({{"r0", false}, {"r1", false}, {"r2", false}, {"r3", false}});
    // The route's first link is its continuation at the last node, which w makes a crossing.
    EXPECT_TRUE(Search("r0", 0.0f));
    EXPECT_EQ(m_flow->m_nextXingSegment, 3);
    EXPECT_NEAR(m_flow->m_nextXingDist, 400.0f, 3.0f);
}

TEST_F(LaneFlowTest, SearchTakesRouteLinksIntoTheCacheAndRemembersTheLastLaneSource)
{
    struct Case {
        std::vector<int> figs;
        const char* laneLink; // nullptr: none found
    } const cases[] = {
        {{1}, "c0"},
        {{1, 0, 4}, "c0"}, // a first word without arrows is no source
        {{1, 0, 5}, "c2"}, // the presence bit alone is a non-zero word
        {{4, 4}, nullptr},
    };
    for (const Case& c : cases) {
        Write(Chain(0, c.figs));
        Route({{"c0", false}, {"c1", false}, {"c2", false}, {"c3", false}, {"c4", false}, {"c5", false}, {"e", false}});
        m_flow->ResetLaneInfo();
        m_handler->Cache().Reset();
        ASSERT_TRUE(Search("c0", 0.0f));
        EXPECT_EQ(m_flow->m_laneLink->m_linkId, c.laneLink ? Id(c.laneLink) : kNone) << c.figs.size();
        EXPECT_TRUE(m_flow->m_laneLinkForward);
        // Route links are kept by the handler, connections only looked at are not.
        const auto cache = m_handler->Cache().Links();
        for (const char* n : {"c0", "c1", "c5", "e"}) {
            EXPECT_EQ(cache.count(Id(n)), 1u) << n;
        }
        EXPECT_EQ(cache.count(Id("n")), 0u);
    }
}

// a northwards onto z, a link of no length at the node where b goes on north and s east; at b's
// end c goes on and u turns east.
TEST_F(LaneFlowTest, LinkOfNoLengthIsSkippedWithItsNode)
{
    Write({{"a", 3, {{0, -100}, {0, 0}}, {}, {"z"}},
           {"z", 3, {{0, 0}, {0, 0}}, {"a"}, {"b", "s"}},
           {"s", 3, {{0, 0}, {100, 0}}, {"z", "b"}, {}},
           {"b", 3, {{0, 0}, {0, 100}}, {"z", "s"}, {"c", "u"}},
           {"c", 3, {{0, 100}, {0, 200}}, {"b", "u"}, {}},
           {"u", 3, {{0, 100}, {100, 100}}, {"b", "c"}, {}}});
    ASSERT_EQ(Link("z")->m_points.size(), 2u);
    Route({{"a", false}, {"z", false}, {"b", false}, {"u", false}});
    EXPECT_TRUE(Search("a", 0.0f));
    EXPECT_EQ(m_flow->m_nextXingSegment, 2);
    EXPECT_NEAR(m_flow->m_nextXingDist, 200.0f, 2.0f);
    // Ending the route, it ends the search.
    Route({{"a", false}, {"z", false}});
    m_flow->ResetLaneInfo();
    EXPECT_FALSE(Search("a", 0.0f));
    EXPECT_EQ(m_flow->m_nextXingSegment, -1);
}

// a northwards to a node with b ahead (road type, figure and end as given) and s1 to the east; t
// goes east and u north from b's end. The route is a, b, t.
std::vector<L> StraightOn(int aFig, int bType, int bFig, std::pair<double, double> bEnd)
{
    const double x = bEnd.first, y = bEnd.second;
    return {{"a", 3, {{0, -200}, {0, 0}}, {}, {"b", "s1"}, 0, false, Lanes(aFig)},
            {"s1", 3, {{0, 0}, {100, 0}}, {"a", "b"}, {}},
            {"b", bType, {{0, 0}, {x, y}}, {"a", "s1"}, {"t", "u"}, 0, false, Lanes(bFig)},
            {"t", 3, {{x, y}, {x + 100, y}}, {"b", "u"}, {}},
            {"u", 3, {{x, y}, {x, y + 100}}, {"b", "t"}, {}}};
}

TEST_F(LaneFlowTest, NodeWithSideRoadsIsPassedOnlyStraightOnWithLanesFlowingThrough)
{
    struct Case {
        const char* what;
        int aFig, bType, bFig;
        std::pair<double, double> bEnd;
        int segment;
        float dist;
    } const cases[] = {
        {"passed", 1, 3, 1, {0, 200}, 1, 400},
        {"passed at 165 degrees", 1, 3, 1, {50, 190}, 1, 396},
        {"other road type", 1, 4, 1, {0, 200}, 0, 200},
        {"a lane without a shared arrow", 1, 3, 2, {0, 200}, 0, 200},
        {"other lane count", 1, 3, 3, {0, 200}, 0, 200},
        {"one lane", 3, 3, 3, {0, 200}, 0, 200},
        {"presence bits only", 5, 3, 5, {0, 200}, 0, 200},
        {"no lanes", 0, 3, 0, {0, 200}, 0, 200},
        {"turning by 60 degrees", 1, 3, 1, {150, 87}, 0, 200},
    };
    for (const Case& c : cases) {
        Write(StraightOn(c.aFig, c.bType, c.bFig, c.bEnd));
        Route({{"a", false}, {"b", false}, {"t", false}});
        m_flow->ResetLaneInfo();
        EXPECT_TRUE(Search("a", 0.0f)) << c.what;
        EXPECT_EQ(m_flow->m_nextXingSegment, c.segment) << c.what;
        EXPECT_NEAR(m_flow->m_nextXingDist, c.dist, 3.0f) << c.what;
    }
}

TEST_F(LaneFlowTest, StraightOnWalkHasNoDistanceLimit)
{
    // m0 .. m7, 200 m each northwards from (0, -810), motorway lanes flowing through; every node
    // has a side road sk to the east, and m7's end w8 to the west.
    std::vector<L> links;
    std::vector<std::pair<const char*, bool>> route;
    static const char* const names[] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"};
    for (int k = 0; k < 8; ++k) {
        const double y = -810.0 + 200.0 * k;
        const std::string next = k < 7 ? names[k + 1] : "w8";
        const std::string side = "s" + std::to_string(k + 1);
        links.push_back({names[k], 0, {{0, y}, {0, y + 200}}, k ? std::vector<std::string>{names[k - 1], "s" + std::to_string(k)} : std::vector<std::string>{},
                         {next, side}, 0, false, Lanes(1)});
        links.push_back({side, 0, {{0, y + 200}, {100, y + 200}}, {names[k], next}, {}});
        route.push_back({names[k], false});
    }
    links.push_back({"w8", 0, {{0, 790}, {-100, 790}}, {"m7", "s8"}, {}});
    Write(links);
    route.push_back({"s8", false});
    Route(route);
    EXPECT_TRUE(Search("m0", 0.0f));
    EXPECT_EQ(m_flow->m_nextXingSegment, 7);
    EXPECT_NEAR(m_flow->m_nextXingDist, 1600.0f, 8.0f);
}

TEST_F(LaneFlowTest, LosingTheCrossingReportsWhetherOneWasKnownAndKeepsItsLink)
{
    Write(Chain(3));
    Route({{"c0", false}, {"c1", false}, {"c2", false}, {"c3", false}, {"c4", false}, {"c5", false}, {"e", false}});
    for (float known : {500.0f, 10000.0f, FLT_MAX}) {
        m_flow->ResetLaneInfo();
        const pz::shared_ptr<TLink> approach = Made({{1, 1}, {1, 2}}, 0, 77);
        m_flow->m_nextXingDist = known;
        m_flow->m_nextXingSegment = 4;
        m_flow->m_xingLink = approach;
        m_flow->m_nextXingPos = TLatLon(0.5, 0.5);
        EXPECT_EQ(Search("c0", 0.0f), known < 10000.0f) << known;
        EXPECT_EQ(m_flow->m_nextXingDist, FLT_MAX);
        EXPECT_EQ(m_flow->m_nextXingSegment, -1);
        EXPECT_EQ(m_flow->m_xingLink, approach);
        EXPECT_EQ(m_flow->m_nextXingPos.m_lat, 0.5);
    }
}

TEST_F(LaneFlowTest, WithoutRouteOrHandlerThereIsNoCrossingAndNoConnection)
{
    Write(Cross());
    Route({{"r0", false}, {"e", false}});
    for (int missing = 0; missing < 2; ++missing) {
        m_flow->ResetLaneInfo();
        m_flow->SetPlannedRoute(missing ? m_route.get() : nullptr);
        m_flow->SetMapDataHandler(missing ? nullptr : m_handler.get());
        EXPECT_FALSE(Search("r0", 30.0f)) << missing;
        EXPECT_EQ(m_flow->m_nextXingSegment, -1);
        EXPECT_TRUE(Relevant("r0").empty()) << missing;
        EXPECT_FALSE(m_flow->IsGoingOppositeWay(Link("w")));
    }
}

// ---- Relevant connections ----

TEST_F(LaneFlowTest, RelevantConnectionsFollowTheRoute)
{
    Write(Cross(false, true));
    Route({{"r0", false}});
    EXPECT_TRUE(Relevant("r0").empty()) << "no connection on the route";
    Route({{"r0", false}, {"e", false}, {"x", false}});
    EXPECT_TRUE(Relevant("r0").empty()) << "the continuation cannot be read";
    Route({{"r0", false}, {"e", false}});
    // The unreadable link goes, the rest stays when the route turns.
    EXPECT_EQ(Relevant("r0"), InOrder("r0", {"r1", "w", "e"}));
}

TEST_F(LaneFlowTest, SingleConnectionIsReturnedWithoutTheRoute)
{
    Write(Chain(3));
    const std::vector<uint64> c1 = Ids({"c1"});
    m_route->m_route.reset();
    EXPECT_EQ(Relevant("c0"), c1);
    m_flow->SetPlannedRoute(nullptr);
    EXPECT_EQ(Relevant("c0"), c1);
}

// L northwards to a node with p straight on, q turning (east, or west when mirrored) and s, one
// way into the node from the other side. Both p and q are on the route: the later one in the
// connection order decides whether the route goes straight on.
TEST_F(LaneFlowTest, OnALoopTheLaterRouteConnectionDecides)
{
    for (bool mirrored : {false, true}) {
        const double side = mirrored ? -100 : 100;
        Write({{"L", 3, {{0, -100}, {0, 0}}, {}, {"p", "q", "s"}},
               {"p", 3, {{0, 0}, {0, 100}}, {"L", "q", "s"}, {}},
               {"q", 3, {{0, 0}, {side, 0}}, {"L", "p", "s"}, {}},
               {"s", 3, {{-side, 0}, {0, 0}}, {}, {"L", "p", "q"}, 1}});
        Route({{"L", false}, {"p", false}, {"q", false}});
        // East: q comes after p and turns, so s stays; west: p comes last, straight on, and s,
        // which cannot be entered, goes.
        EXPECT_EQ(Relevant("L"), mirrored ? InOrder("L", {"p", "q"}) : InOrder("L", {"p", "q", "s"})) << mirrored;
    }
}

TEST_F(LaneFlowTest, ConnectionFilterAppliesItsRulesInOrder)
{
    // Straight on along p: turns one may not take go (s2 cannot be entered, s3 is banned), then
    // roundabouts stay (s5, level 5), then level 5 (s6) and road type 7 (s4) go.
    Write({{"L", 3, {{0, -100}, {0, 0}}, {}, {"p", "s1", "s2", "s3", "s4", "s5", "s6"}, 0, false,
            R"(, "cdm": [{"flags": 20, "to": "s3"}])"},
           {"p", 3, {{0, 0}, {0, 100}}, {"L"}, {}},
           {"s1", 3, {{0, 0}, {100, 0}}, {"L"}, {}},
           {"s2", 3, {{-100, 0}, {0, 0}}, {}, {"L"}, 1},
           {"s3", 3, {{0, 0}, {70, 70}}, {"L"}, {}},
           {"s4", 7, {{0, 0}, {-70, 70}}, {"L"}, {}},
           {"s5", 14, {{0, 0}, {70, -70}}, {"L"}, {}, 0, true},
           {"s6", 14, {{0, 0}, {-70, -70}}, {"L"}, {}}});
    Route({{"L", false}, {"p", false}});
    EXPECT_EQ(Relevant("L"), InOrder("L", {"p", "s1", "s5"}));

    // Turning onto q: no turn test (s2 stays); type 7 goes unless the route uses it in a direction
    // it allows (s8 stays, s7 travelled against its one-way rule goes); level 5 goes.
    Write({{"L", 3, {{0, -100}, {0, 0}}, {}, {"p", "q", "s2", "s4", "s6", "s7", "s8"}},
           {"p", 3, {{0, 0}, {0, 100}}, {"L"}, {}},
           {"q", 3, {{0, 0}, {100, 0}}, {"L"}, {}},
           {"s2", 3, {{-100, 0}, {0, 0}}, {}, {"L"}, 1},
           {"s4", 7, {{0, 0}, {-70, -70}}, {"L"}, {}},
           {"s6", 14, {{0, 0}, {70, -70}}, {"L"}, {}},
           {"s7", 7, {{0, 0}, {70, 70}}, {"L"}, {}, 1},
           {"s8", 7, {{0, 0}, {-70, 70}}, {"L"}, {}, 1}});
    Route({{"L", false}, {"s7", true}, {"s8", false}, {"q", false}});
    EXPECT_EQ(Relevant("L"), InOrder("L", {"p", "q", "s2", "s8"}));
}

TEST_F(LaneFlowTest, LaneCountPrunesMinorRoadsInTwoPasses)
{
    // A motorway L turning onto q, beside a (level 1), b (2), c (3), d (4) and the roundabout r (4).
    const auto write = [this](int lFig) {
        Write({{"L", 0, {{0, -100}, {0, 0}}, {}, {"q", "a", "b", "c", "d", "r"}, 1, false, Lanes(lFig)},
               {"q", 3, {{0, 0}, {100, 0}}, {"L"}, {}},
               {"a", 1, {{0, 0}, {0, 100}}, {"L"}, {}},
               {"b", 3, {{0, 0}, {70, 70}}, {"L"}, {}},
               {"c", 5, {{0, 0}, {-70, 70}}, {"L"}, {}},
               {"d", 6, {{0, 0}, {-100, 0}}, {"L"}, {}},
               {"r", 6, {{0, 0}, {70, -70}}, {"L"}, {}, 0, true}});
        Route({{"L", false}, {"q", false}});
    };
    const auto prev = [](uint16 word, bool forward) {
        pz::shared_ptr<TLink> l = Made({{1, 1}, {1, 2}});
        (forward ? l->m_laneArrowsFwd : l->m_laneArrowsBwd).push_back(word);
        return l;
    };
    struct Case {
        const char* what;
        int lFig;
        uint16 prevWord;
        std::initializer_list<const char*> kept;
    } const cases[] = {
        {"no lanes: both passes, still longer than the cap", 0, 0, {"q", "a", "r"}},
        {"four directions: the first pass suffices", 6, 0, {"q", "a", "b", "r"}},
        {"the previous link's four directions", 0, 0x400F, {"q", "a", "b", "r"}},
        {"the larger of two and four", 2, 0x400F, {"q", "a", "b", "r"}},
        {"nine directions: nothing to prune", 0, 0x41FF, {"q", "a", "b", "c", "d", "r"}},
    };
    for (const Case& c : cases) {
        write(c.lFig);
        EXPECT_EQ(Relevant("L", true, prev(c.prevWord, true)), InOrder("L", c.kept)) << c.what;
    }
    // The previous link's lanes count in its own direction.
    write(0);
    EXPECT_EQ(m_flow->GetRelevantConnections(Link("L"), true, prev(0x41FF, true), false).size(), 3u);
}

// ---- Angles and opposite directions, on hand-made links around (10, 10) degrees ----

using LaneFlowGeometry = qortest::PlatformTest;

TEST_F(LaneFlowGeometry, AngleBetweenLinksAtTheirNode)
{
    LaneFlow f;
    const auto a = Made({{10.0, 10.0}, {10.001, 10.0}});
    struct Case {
        const char* what;
        pz::shared_ptr<TLink> b;
        bool bForward;
        float expected; // magnitude
    } const cases[] = {
        {"extension", Made({{10.001, 10.0}, {10.002, 10.0}}), true, kPi},
        {"extension laid the other way", Made({{10.002, 10.0}, {10.001, 10.0}}), false, kPi},
        {"reversal", Made({{10.001, 10.0}, {10.0, 10.0}}), true, 0.0f},
        {"right angle", Made({{10.001, 10.0}, {10.001, 10.001}}), true, kPi / 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(std::fabs(f.GetAngleBetweenLinks(a, c.b, true, c.bForward)), c.expected, 2e-3f) << c.what;
    }
    // Travelled backwards a ends at its first point, where the reversal continues it straight on.
    EXPECT_NEAR(std::fabs(f.GetAngleBetweenLinks(a, Made({{10.0, 10.0}, {9.999, 10.0}}), false, true)), kPi, 2e-3f);
}

TEST_F(LaneFlowGeometry, OppositeDirectionTests)
{
    // The reference arrives heading north at (10.001, 10).
    LaneFlow f;
    const auto ref = Made({{10.0, 10.0}, {10.001, 10.0}}, 0, 1);
    f.m_xingLink = ref;
    f.m_xingLinkForward = true;
    const TLatLon n0{10.002, 10.0005}, n1{10.003, 10.0005};
    const TLatLon u0{10.003, 10.002}, u1{10.002, 10.002}, u2{10.002, 10.003}, u3{10.003, 10.003};
    struct Case {
        const char* what;
        pz::shared_ptr<TLink> candidate;
        bool opposite;
    } const cases[] = {
        {"one way, leaving its start southwards", Made({n1, n0}, 1), true},
        {"one way, leaving its start northwards", Made({n0, n1}, 1), false},
        {"one way against the geometry, leaving its end southwards", Made({n0, n1}, 2), true},
        {"two way: the nearer heading counts", Made({n1, n0}, 0), false},
        {"two way, both ways out heading south", Made({u0, u1, u2, u3}, 0), true},
    };
    pz::vector<uint64> ids{42};
    for (const Case& c : cases) {
        EXPECT_EQ(f.GetRelevantConnections_IsOppositeDir(ids, ref, true, c.candidate), c.opposite) << c.what;
        EXPECT_EQ(f.IsGoingOppositeWay(c.candidate), c.opposite) << c.what;
    }
    const auto south = Made({n1, n0}, 1, 42);
    pz::vector<uint64> none;
    EXPECT_FALSE(f.GetRelevantConnections_IsOppositeDir(none, ref, true, south));
    EXPECT_FALSE(f.GetRelevantConnections_IsOppositeDir(ids, ref, true, south)) << "in the list";
    EXPECT_FALSE(f.GetRelevantConnections_IsOppositeDir(ids, ref, true, Made({n1}, 1)));
    // Travelled backwards the reference arrives heading south: the southward one-way goes along.
    EXPECT_FALSE(f.GetRelevantConnections_IsOppositeDir(ids, ref, false, Made({n1, n0}, 1)));

    // A heading that is no number is opposite for the crossing's test only.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto unknown = Made({{nan, nan}, {nan, nan}}, 1);
    EXPECT_TRUE(f.IsGoingOppositeWay(unknown));
    EXPECT_FALSE(f.GetRelevantConnections_IsOppositeDir(ids, ref, true, unknown));
    // Connected at the crossing node, or on the route: never opposite.
    ref->m_endLinks.push_back(900);
    EXPECT_FALSE(f.IsGoingOppositeWay(Made({n1, n0}, 1, 900)));
    RouteCandidate route;
    qortest::RouteObjectBuilder builder;
    builder.Entry(901, {{0, 0}, {10, 0}});
    route.m_route = builder.Route();
    f.SetPlannedRoute(&route);
    EXPECT_FALSE(f.IsGoingOppositeWay(Made({n1, n0}, 1, 901)));
    EXPECT_TRUE(f.IsGoingOppositeWay(Made({n1, n0}, 1, 902)));
}

} // namespace laneflowtest
