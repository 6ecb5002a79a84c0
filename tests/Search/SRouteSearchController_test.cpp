// The route search controller over a hand-made path-link array: the link range, the link cache,
// the tiles along the route, the corridor walk with its headings and street sides, and the
// route's search domain.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <DBTools/DBTools.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RoutingEngine.h>
#include <Search/SSearchAround_Controller.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace route_controller_test {

using G = pz::Geometry2D<int>;
using qttools::CQTOps;

constexpr int kLat = 144000000; // 45 degrees north, map units
constexpr int kLon = 32000000;  // 10 degrees east
constexpr unsigned short kNone = 0xFFFF;

class Engine : public CRoutingEngine {
public:
    Engine() : CRoutingEngine(nullptr) {}
};

// One link in travel order: its shape in map units, its length in metres (free of the shape, so
// that route distances show), its draw type and id.
struct Link {
    std::vector<pz::Vec2<int>> points;
    int32 length = 100;
    uint8 drawType = 2;
    int32 offset = 0;
    int32 tile = 0x12345;
    bool inverse = false;
};

class RouteControllerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_tools.reset(new CDBTools());
        m_tools->SetWGS84Latitude(kLat);
        m_engine.reset(new Engine());
        m_origin = Local(pz::Vec2<int>(kLon, kLat));
    }
    void TearDown() override
    {
        m_engine.reset();
        m_tools.reset();
        PlatformTest::TearDown();
    }
    pz::Vec2<int> Local(const pz::Vec2<int>& p) const { return m_tools->GetWGS84Utils().TransformWGS84ToPixel(p); }
    // The map point of a local point given from the origin.
    pz::Vec2<int> At(int x, int y) const
    {
        return m_tools->GetWGS84Utils().TransformPixelToWGS84(m_origin + pz::Vec2<int>(x, y));
    }
    // The route in travel order: the array has it backwards, index 0 at the destination.
    void SetRoute(const std::vector<Link>& links)
    {
        pz::deque<TLinkPathData>& array = *m_engine->GetPathLinkObj();
        array.clear();
        for (size_t i = links.size(); i-- > 0;) {
            const Link& l = links[i];
            TLinkPathData d;
            pz::shared_ptr<CRDRouteLink> shape = pz::make_shared<CRDRouteLink>();
            for (const pz::Vec2<int>& p : l.points) {
                CCoordinate* c = new CCoordinate();
                c->AssignN(p);
                shape->m_geometryRaw.push_back(c);
            }
            d.m_envelope.Compute(l.points.data(), unsigned(l.points.size()));
            d.m_length = l.length;
            d.m_mapDrawType = l.drawType;
            d.m_linkIdLow = l.offset ? l.offset : int32(i + 1);
            d.m_linkIdHigh = l.tile;
            d.m_inverse = l.inverse;
            d.m_routeLink = shape;
            array.push_back(d);
        }
    }
    // A controller over the whole route.
    std::unique_ptr<CRouteSearchController_Client> Controller(unsigned corridor)
    {
        std::unique_ptr<CRouteSearchController_Client> c(new CRouteSearchController_Client());
        EXPECT_TRUE(c->Init(m_engine.get(), m_tools.get(), 0xFFFFFFFF, 0xFFFFFFFF, corridor));
        return c;
    }
    struct Answer {
        bool found;
        unsigned distance;
        unsigned side;
    };
    static Answer Check(CRouteSearchController& c, const pz::Vec2<int>& p, unsigned short h0 = kNone,
                        unsigned short h1 = kNone, unsigned tolerance = 30, unsigned limit = 0xFFFFFFFF,
                        unsigned maxDistance = 0xFFFFFFFF)
    {
        unsigned short headings[2] = {h0, h1};
        unsigned distance = 0;
        ePRLocStreetSide side = DBReader::ePRLocStreetSide0;
        const bool found = c.CheckDistanceToRefPosition(p, limit, maxDistance, headings, tolerance, distance, side);
        return {found, found ? distance : 0, found ? unsigned(side) : 0};
    }

    std::unique_ptr<CDBTools> m_tools;
    std::unique_ptr<Engine> m_engine;
    pz::Vec2<int> m_origin;
};

TEST_F(RouteControllerTest, InitTakesTheEnginesLinkRange)
{
    std::vector<Link> route(4);
    const int32 lengths[] = {300, 200, 400, 100};
    for (int i = 0; i < 4; ++i) {
        route[i].points = {At(0, 1000 * i), At(0, 1000 * i + 1000)};
        route[i].length = lengths[i];
    }
    SetRoute(route);
    pz::deque<TLinkPathData>& array = *m_engine->GetPathLinkObj();
    struct Case {
        unsigned first, distance;
        unsigned count;
        unsigned firstIndex;
    };
    const Case cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 4, 3}, // the whole route
        {0xFFFFFFFF, 299, 1, 3},        // shorter than the first link
        {2, 250, 2, 2},                 // 200 m, then the 400 m link begins within 250 m
        {1, 0xFFFFFFFF, 2, 1},
    };
    for (const Case& k : cases) {
        CRouteSearchController_Client c;
        ASSERT_TRUE(c.Init(m_engine.get(), m_tools.get(), k.first, k.distance, 50)) << k.first << " " << k.distance;
        ASSERT_EQ(c.GetRouteLinkCount(), k.count) << k.first << " " << k.distance;
        for (unsigned i = 0; i < k.count; ++i)
            EXPECT_EQ(c.GetRouteLink(i), &array[k.firstIndex - i]);
        EXPECT_EQ(c.m_linkCache.m_Index.slot_count(), 211u);
        EXPECT_EQ(c.m_linkCache.m_Chunks.size(), 105u);
        // Links come in travel order; the distance passed counts the links before the current one.
        unsigned passed = 0;
        for (unsigned i = 0; i < k.count; ++i) {
            EXPECT_EQ(c.GetNextRouteLink(), &array[k.firstIndex - i]);
            EXPECT_EQ(c.GetCurrentDistanceM(), passed);
            EXPECT_EQ(c.GetProgressPos(100), 100 * (i + 1) / k.count);
            passed += unsigned(array[k.firstIndex - i].m_length);
        }
        EXPECT_EQ(c.GetNextRouteLink(), nullptr);
    }

    qortest::ScopedCaptureLog log;
    CRouteSearchController_Client beyond;
    EXPECT_FALSE(beyond.Init(m_engine.get(), m_tools.get(), 4, 0xFFFFFFFF, 50));
    m_engine->GetPathLinkObj()->clear();
    CRouteSearchController_Client none;
    EXPECT_FALSE(none.Init(m_engine.get(), m_tools.get(), 0xFFFFFFFF, 0xFFFFFFFF, 50));
    const std::vector<qortest::LogLine> lines = log.Matching("CRouteSearchController_Client route links collect failed");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(qortest::LoggedMessage(lines[0]).rfind("<Search><", 0), 0u) << lines[0].text;
}

TEST_F(RouteControllerTest, LinkKeysAndMarginsByDrawType)
{
    TLinkPathData link;
    link.m_linkIdHigh = int32(0x80001234);
    link.m_linkIdLow = int32(0x80000003);
    link.m_inverse = true;
    // The doubled offset wraps in 32 bits.
    EXPECT_EQ(CRouteSearchController::LinkKey(link), (uint64(0x80001234) << 32) + 6u + 1u);
    link.m_inverse = false;
    link.m_linkIdLow = 5;
    EXPECT_EQ(CRouteSearchController::LinkKey(link), (uint64(0x80001234) << 32) + 10u);

    // 100 m is 200 local units; draw types 0, 8, 1 and 9 rank first and get twice that.
    const struct {
        unsigned char drawType;
        int margin;
    } cases[] = {{0, 400}, {8, 400}, {1, 400}, {9, 400}, {2, 200}, {10, 200}, {4, 200},
                 {5, 200}, {12, 200}, {13, 200}, {0x7F, 200}};
    for (const auto& k : cases)
        EXPECT_EQ(CRouteSearchController::LinkMargin(100, k.drawType), k.margin) << int(k.drawType);
}

TEST_F(RouteControllerTest, TilesAlongTheRouteComeLinkByLinkOnceEach)
{
    // Three links north over some level-12 tiles (about 3,250 local units high), the second
    // inside the first one's tiles.
    std::vector<Link> route(3);
    route[0].points = {At(0, 0), At(0, 8000)};
    route[1].points = {At(0, 8000), At(0, 8100)};
    route[2].points = {At(0, 8100), At(3000, 20000)};
    route[0].length = 300;
    route[1].length = 200;
    route[2].drawType = 9;
    SetRoute(route);
    std::unique_ptr<CRouteSearchController_Client> c = Controller(100);

    // Each link's tiles: those of its envelope widened by its margin, nearest to its centre first.
    std::vector<std::vector<unsigned>> perLink;
    for (const Link& l : route) {
        pz::Envelope<int> e, local, widened;
        e.Compute(l.points.data(), unsigned(l.points.size()));
        m_tools->GetWGS84Utils().TransformWGS84ToPixel(e, local);
        const int m = CRouteSearchController::LinkMargin(100, l.drawType);
        local.Inflate(m, m);
        m_tools->GetWGS84Utils().TransformPixelToWGS84(local, widened);
        CArroundSearchController around;
        around.Init(widened, m_tools.get());
        perLink.emplace_back(around.m_tileList.begin(), around.m_tileList.end());
    }
    std::vector<unsigned> expected;
    std::set<unsigned> seen;
    for (const auto& tiles : perLink)
        for (unsigned t : tiles)
            if (seen.insert(t).second)
                expected.push_back(t);

    std::vector<unsigned> got;
    EXPECT_TRUE(c->CheckTile(1, 0));
    for (unsigned t = c->GetNextTile(); t != 0; t = c->GetNextTile())
        got.push_back(t);
    EXPECT_EQ(got, expected);
    EXPECT_GT(perLink[1].size(), 0u);
    // The margin of the first link, in map units.
    pz::Envelope<int> first;
    first.Compute(route[0].points.data(), 2);
    EXPECT_EQ(c->m_margin, first.left - At(-200, 0).x);

    // After links of 300 m and 200 m, with the third current.
    EXPECT_FALSE(c->CheckTile(1, 499));
    EXPECT_TRUE(c->CheckTile(1, 500));
}

TEST_F(RouteControllerTest, LoadLinkStoresAllButTheLastSegmentAndGrowsItsBuffer)
{
    CRouteSearchController_Client c;
    c.m_tools = m_tools.get();
    std::vector<Link> route(3);
    route[0].points = {At(0, 0), At(0, 600), At(300, 1000), At(300, 5000)};
    route[1].points = {At(0, 0), At(0, 600)};
    // Far more points than the first link's buffer holds.
    for (int i = 0; i < 20000; ++i)
        route[2].points.push_back(At(i % 2 ? 7 : 0, 3 * i));
    SetRoute(route);
    pz::deque<TLinkPathData>& array = *m_engine->GetPathLinkObj();

    CRouteSearchController::TRouteLinkData data;
    ASSERT_TRUE(c.LoadLink(array[2], data));
    ASSERT_EQ(data.m_count, 4u);
    EXPECT_EQ(data.m_points[3], Local(route[0].points[3]));
    EXPECT_EQ(std::vector<unsigned>(data.m_segmentLengths.begin(), data.m_segmentLengths.end()),
              (std::vector<unsigned>{300, 250}));

    ASSERT_TRUE(c.LoadLink(array[0], data));
    ASSERT_EQ(data.m_count, 20000u);
    EXPECT_GE(data.m_capacity, 20000u);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(data.m_points[i], Local(route[2].points[size_t(i)])) << i;
    EXPECT_EQ(data.m_segmentLengths.size(), 19998u);

    // A two-point link stores no length; the buffer stays.
    const pz::Vec2<int>* buffer = data.m_points;
    ASSERT_TRUE(c.LoadLink(array[1], data));
    EXPECT_EQ(data.m_count, 2u);
    EXPECT_TRUE(data.m_segmentLengths.empty());
    EXPECT_EQ(data.m_points, buffer);
}

TEST_F(RouteControllerTest, CorridorIsRLocalUnitsInsideAndOneMoreOutside)
{
    // A major road due north (one longitude); links of 1000 m, 2000 m and 3000 m by their records.
    const int x0 = kLon;
    std::vector<Link> route(3);
    const int y[] = {kLat, kLat + 20000, kLat + 35000, kLat + 60000};
    for (int i = 0; i < 3; ++i) {
        route[i].points = {pz::Vec2<int>(x0, y[i]), pz::Vec2<int>(x0, (y[i] + y[i + 1]) / 2), pz::Vec2<int>(x0, y[i + 1])};
        route[i].length = 1000 * (i + 1);
        route[i].drawType = 0; // a margin of twice the corridor: the envelope test leaves the edge to the corridor's
    }
    SetRoute(route);
    // A map position whose local x lies exactly dx units east of the road.
    auto east = [&](int dx, int atY) {
        int x = x0;
        while (Local(pz::Vec2<int>(x, atY)).x - Local(pz::Vec2<int>(x0, atY)).x < dx)
            ++x;
        return pz::Vec2<int>(x, atY);
    };
    const int atY = kLat + 27000; // on the second link
    struct Case {
        unsigned corridor, limit;
        int dx;
        bool found;
    };
    const Case cases[] = {
        {40, 0xFFFFFFFF, 80, true}, {40, 0xFFFFFFFF, 81, false}, // r = 80 local units
        {200, 25, 50, true},        {200, 25, 51, false},        // the location's own limit is narrower
    };
    for (const Case& k : cases) {
        std::unique_ptr<CRouteSearchController_Client> c = Controller(k.corridor);
        c->GetNextTile(); // the first link sets the margin
        const pz::Vec2<int> p = east(k.dx, atY);
        const Answer a = Check(*c, p, kNone, kNone, 30, k.limit);
        EXPECT_EQ(a.found, k.found) << k.corridor << " " << k.limit << " " << k.dx;
        if (!a.found)
            continue;
        // Along the route to the foot of the perpendicular, plus the distance off the road, after
        // the 1000 m of the first link.
        const int along = Local(p).y - Local(route[1].points[0]).y;
        EXPECT_EQ(a.distance, unsigned((along + k.dx) * 0.5 + 0.5) + 1000u);
        EXPECT_EQ(a.side, 2u); // east of a road north
        // maxDistance is inclusive; beyond it no match in either form.
        EXPECT_TRUE(Check(*c, p, kNone, kNone, 30, k.limit, a.distance).found);
        EXPECT_FALSE(Check(*c, p, kNone, kNone, 30, k.limit, a.distance - 1).found);
    }

    // West is left, the road's extension beyond its end (collinear) counts as left too.
    std::unique_ptr<CRouteSearchController_Client> c = Controller(40);
    c->GetNextTile();
    EXPECT_EQ(Check(*c, pz::Vec2<int>(x0 - 500, atY)).side, 1u);
    const Answer beyondEnd = Check(*c, pz::Vec2<int>(x0, y[3] + 300));
    EXPECT_TRUE(beyondEnd.found);
    EXPECT_EQ(beyondEnd.side, 1u);
}

// North 1000 m on the west leg, far north and back, south on the east leg 20 m away.
class UTurnTest : public RouteControllerTest {
protected:
    void Build(int32 turnLength)
    {
        std::vector<Link> route(4);
        route[0].points = {At(0, 0), At(0, 2000)};
        route[0].length = 1000;
        route[1].points = {At(0, 2000), At(0, 4000)};
        route[1].length = turnLength;
        route[2].points = {At(0, 4000), At(40, 4000), At(40, 2000)};
        route[2].length = 3000;
        route[3].points = {At(40, 2000), At(40, 0)};
        route[3].length = 1000;
        SetRoute(route);
    }
};

TEST_F(UTurnTest, ALocationBesideTwoStretchesIsReportedOnTheFirstThatMatches)
{
    Build(3000);
    struct Case {
        unsigned short h0, h1;
        bool found;
        unsigned distance;
    };
    // Midway between the legs: 10 m off each, 500 m along either.
    const Case cases[] = {
        {kNone, kNone, true, 510},  // the first leg
        {10, 190, true, 510},       // either direction of the road
        {180, kNone, true, 7510},   // only the way back: 1000 + 3000 + 3000 m before it
        {90, 270, false, 0},
    };
    for (const Case& k : cases) {
        std::unique_ptr<CRouteSearchController_Client> c = Controller(50);
        c->GetNextTile();
        const Answer a = Check(*c, At(20, 1000), k.h0, k.h1, 30);
        EXPECT_EQ(a.found, k.found) << k.h0 << " " << k.h1;
        EXPECT_EQ(a.distance, k.distance) << k.h0 << " " << k.h1;
        if (a.found) {
            EXPECT_EQ(a.side, 2u);
        }
    }
    // Beyond maxDistance on the first leg ends the walk.
    std::unique_ptr<CRouteSearchController_Client> c = Controller(50);
    c->GetNextTile();
    EXPECT_FALSE(Check(*c, At(20, 1000), kNone, kNone, 30, 0xFFFFFFFF, 509).found);
}

TEST_F(UTurnTest, HeadinglessLocationsStop5000MetresPastWhereTheyWereOutside)
{
    // 40 local units off the east leg, 80 off the west one: outside a 30 m limit there.
    struct Case {
        int32 turnLength;
        unsigned short h0;
        bool found;
    };
    const Case cases[] = {{3000, kNone, true}, {5001, kNone, false}, {5001, 180, true}};
    for (const Case& k : cases) {
        Build(k.turnLength);
        std::unique_ptr<CRouteSearchController_Client> c = Controller(50);
        c->GetNextTile();
        EXPECT_EQ(Check(*c, At(80, 1000), k.h0, kNone, 30, 30).found, k.found) << k.turnLength << " " << k.h0;
    }
}

TEST_F(RouteControllerTest, HeadingsMatchWithinTheTolerance)
{
    struct Case {
        double roadHeading;
        unsigned short h0, h1;
        unsigned tolerance;
        bool found;
    };
    const Case cases[] = {
        {90, 90, kNone, 30, true},   {115, 90, kNone, 30, true}, {120, 90, kNone, 30, false},
        {0, 350, kNone, 30, true},   {180, 0, kNone, 30, false}, {180, 0, 180, 30, true},
        {270, kNone, 45, 30, true},  // no first heading: no test
        {225, 90, kNone, 30, false},
    };
    for (const Case& k : cases) {
        const double a = k.roadHeading / 57.29577951308232;
        const int dx = int(std::lround(6000 * std::sin(a))), dy = int(std::lround(6000 * std::cos(a)));
        std::vector<Link> route(1);
        route[0].points = {At(0, 0), At(dx, dy)};
        SetRoute(route);
        std::unique_ptr<CRouteSearchController_Client> c = Controller(50);
        c->GetNextTile();
        EXPECT_EQ(Check(*c, At(dx / 2, dy / 2), k.h0, k.h1, k.tolerance).found, k.found) << k.roadHeading << " " << k.h0;
    }
}

TEST_F(RouteControllerTest, StreetSideAtACornerFollowsTheNextSegment)
{
    // North twice, then a sharp turn south-east; the location lies north-east of the corner,
    // where both segments' nearest point is the corner itself.
    std::vector<Link> route(1);
    route[0].points = {At(0, 0), At(0, 1000), At(0, 2000), At(1000, 1000)};
    SetRoute(route);
    std::unique_ptr<CRouteSearchController_Client> c = Controller(50);
    c->GetNextTile();
    const Answer corner = Check(*c, At(20, 2060));
    EXPECT_TRUE(corner.found);
    EXPECT_EQ(corner.side, 1u); // left of the south-east segment, though right of the northward one
    const Answer straight = Check(*c, At(20, 1500));
    EXPECT_EQ(straight.side, 2u);
}

TEST_F(RouteControllerTest, LinkCacheRecyclesTheLeastRecentEntryAndDropsAFailedLoad)
{
    // 106 short links back and forth over one spot: every one holds the location.
    std::vector<Link> route(106);
    for (int i = 0; i < 106; ++i)
        route[size_t(i)].points = i % 2 ? std::vector<pz::Vec2<int>>{At(0, 100), At(0, 0)}
                                        : std::vector<pz::Vec2<int>>{At(0, 0), At(0, 100)};
    SetRoute(route);
    std::unique_ptr<CRouteSearchController_Client> c = Controller(50);
    c->GetNextTile();
    EXPECT_TRUE(Check(*c, At(5, 50)).found);
    const pz::deque<TLinkPathData>& array = *m_engine->GetPathLinkObj();
    // The first link's entry went to the 106th.
    EXPECT_EQ(c->m_linkCache.get(CRouteSearchController::LinkKey(array[105]), false), c->m_linkCache.end());
    for (int i = 0; i < 105; ++i)
        EXPECT_NE(c->m_linkCache.get(CRouteSearchController::LinkKey(array[size_t(i)]), false), c->m_linkCache.end()) << i;

    // A hit makes its entry the most recent: the 106th link is the first one again, and a link
    // elsewhere then takes the second one's entry.
    for (int i = 0; i < 106; ++i)
        route[size_t(i)].offset = 1000 + (i == 105 ? 0 : i);
    Link elsewhere;
    elsewhere.points = {At(0, 5000), At(0, 5100)};
    elsewhere.offset = 2000;
    route.push_back(elsewhere);
    SetRoute(route);
    std::unique_ptr<CRouteSearchController_Client> e = Controller(50);
    e->GetNextTile();
    EXPECT_TRUE(Check(*e, At(5, 50)).found);
    EXPECT_TRUE(Check(*e, At(5, 5050)).found);
    auto cached = [&](int travelIndex) {
        const TLinkPathData& link = (*m_engine->GetPathLinkObj())[route.size() - 1 - size_t(travelIndex)];
        return e->m_linkCache.get(CRouteSearchController::LinkKey(link), false) != e->m_linkCache.end();
    };
    EXPECT_TRUE(cached(0));
    EXPECT_FALSE(cached(1));
    EXPECT_TRUE(cached(2));
    EXPECT_TRUE(cached(106));

    // A link whose points cannot be had: no answer, and its key leaves the cache.
    std::vector<Link> longRoute(1);
    for (int i = 0; i < 3000; ++i)
        longRoute[0].points.push_back(At(0, i));
    SetRoute(longRoute);
    std::unique_ptr<CRouteSearchController_Client> d = Controller(50);
    d->GetNextTile();
    const uint64 key = CRouteSearchController::LinkKey((*m_engine->GetPathLinkObj())[0]);
    {
        pz::MemMgr::PFaultPlan plan;
        plan.minSize = 3000 * sizeof(pz::Vec2<int>);
        qortest::ScopedHeapFaults faults(plan);
        EXPECT_FALSE(Check(*d, At(5, 1500)).found);
    }
    EXPECT_EQ(d->m_linkCache.get(key, false), d->m_linkCache.end());
    EXPECT_TRUE(Check(*d, At(5, 1500)).found);
    EXPECT_NE(d->m_linkCache.get(key, false), d->m_linkCache.end());
}

TEST_F(RouteControllerTest, SearchDomainTakesTheRecordsBeforeFirstOnce)
{
    // Short links in level-8 tiles far apart (a level-8 tile is about 26 km high); records 1 and
    // 2 share a tile.
    const int step = 2 * int(CQTOps::m_QTDefs.GetTileSide(8));
    const int ys[] = {0, 2, 2, 4, 6};
    std::vector<Link> route(5);
    for (int i = 0; i < 5; ++i) {
        const int y = kLat + 100000 + ys[4 - i] * step / 2;
        route[size_t(i)].points = {pz::Vec2<int>(kLon, y), pz::Vec2<int>(kLon, y + 1000)};
        route[size_t(i)].length = 100;
    }
    SetRoute(route);
    auto tileOf = [&](int index) {
        return CQTOps::m_QTDefs.GetTileId((*m_engine->GetPathLinkObj())[size_t(index)].m_envelope.TopLeft(), 8);
    };
    struct Case {
        int first, distance;
        std::vector<int> records;
    };
    const Case cases[] = {
        {-1, -1, {3, 2, 0}},   // all but the record at the route's first link; 1 repeats 2's tile
        {0, -1, {}},
        {3, 150, {2}},         // 100 m taken, 50 left: the next record still counts
        {3, 250, {2, 0}},
        {4, 50, {3}},
    };
    for (const Case& k : cases) {
        pz::vector<unsigned> tiles;
        CRouteSearchController_Client::GetSearchDomain(m_tools.get(), m_engine.get(), k.first, k.distance, 10, 8, tiles);
        std::vector<unsigned> expected;
        for (int r : k.records)
            expected.push_back(tileOf(r));
        EXPECT_EQ(std::vector<unsigned>(tiles.begin(), tiles.end()), expected) << k.first << " " << k.distance;
    }

    // A record beyond the map domain's western edge covers no tile (not the one at 0, 0).
    route.resize(2);
    route[0].points = {pz::Vec2<int>(-576100000, kLat), pz::Vec2<int>(-576090000, kLat + 1000)};
    route[0].points.swap(route[1].points);
    SetRoute(route);
    pz::vector<unsigned> tiles;
    CRouteSearchController_Client::GetSearchDomain(m_tools.get(), m_engine.get(), -1, -1, 10, 8, tiles);
    EXPECT_TRUE(tiles.empty()) << tiles.size();
}

} // namespace route_controller_test
