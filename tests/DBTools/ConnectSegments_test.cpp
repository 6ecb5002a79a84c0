#include <DBTools/DBTools.h>

#include <DBReader/LinkRoutingData.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkPathTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace ConnectSegments_test {

using V = pz::Vec2<int>;
using Link = pz::pair<unsigned int, unsigned int>;
using Links = pz::deque<Link>;
using Chain = qortest::TNamedLinkPath;

constexpr CDBTools::EMatchTransportType kCar = CDBTools::EMatchTransportType_Car;
constexpr CDBTools::EMatchTransportType kTruck = CDBTools::EMatchTransportType_Truck;
constexpr CDBTools::EMatchTransportType kPedestrian = CDBTools::EMatchTransportType_Pedestrian;

// Junctions of one tile: a direct pair, a pair listing only one way, a link hanging at the entry,
// two candidate middle links (one excluded for cars and pedestrians, one backward only), a middle
// link drawn from q3's side to p3's (forward only), first middles that do not list the path's link
// (n1) or nothing at all (n0) before one that would join, and links whose tile the map does not
// hold: the middle ga, and gb, which p6 lists before q6 (q6 itself lists only gb).
const char* const kJunctions = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "a", "level": 0, "length": 50, "points": [[1000, 1000], [2000, 1000]], "start": ["z"], "end": ["b"] },
    { "name": "b", "level": 0, "length": 50, "points": [[2000, 1000], [3000, 1000]], "start": ["a"], "end": [] },
    { "name": "z", "level": 0, "length": 50, "points": [[1000, 1000], [1000, 2000]], "start": ["a"], "end": [] },
    { "name": "a2", "level": 0, "length": 50, "points": [[1000, 3000], [2000, 3000]], "start": [], "end": ["c"] },
    { "name": "c", "level": 0, "length": 50, "points": [[2000, 3000], [3000, 3000]], "start": [], "end": [] },
    { "name": "p", "level": 0, "length": 50, "points": [[1000, 5000], [2000, 5000]], "start": [], "end": ["mx", "m"] },
    { "name": "mx", "level": 0, "length": 50, "points": [[2000, 5000], [3000, 5000]], "start": ["p"], "end": ["q"],
      "attributes": 520 },
    { "name": "m", "level": 0, "length": 50, "points": [[2000, 5000], [3000, 5000]], "start": ["p"], "end": ["q"],
      "oneWay": 2 },
    { "name": "q", "level": 0, "length": 50, "points": [[3000, 5000], [4000, 5000]], "start": ["mx", "m"], "end": [] },
    { "name": "p2", "level": 0, "length": 50, "points": [[1000, 7000], [2000, 7000]], "start": [], "end": ["ga"] },
    { "name": "q2", "level": 0, "length": 50, "points": [[3000, 7000], [4000, 7000]], "start": ["ga"], "end": [] },
    { "name": "p3", "level": 0, "length": 50, "points": [[1000, 9000], [2000, 9000]], "start": [], "end": ["mb"] },
    { "name": "mb", "level": 0, "length": 50, "points": [[3000, 9000], [2000, 9000]], "start": ["q3"], "end": ["p3"],
      "oneWay": 1 },
    { "name": "q3", "level": 0, "length": 50, "points": [[3000, 9000], [4000, 9000]], "start": ["mb"], "end": [] },
    { "name": "p4", "level": 0, "length": 50, "points": [[1000, 11000], [2000, 11000]], "start": [], "end": ["n1", "j4"] },
    { "name": "n1", "level": 0, "length": 50, "points": [[2000, 11000], [3000, 11000]], "start": [], "end": ["q4"] },
    { "name": "j4", "level": 0, "length": 50, "points": [[2000, 11000], [3000, 11000]], "start": ["p4"], "end": ["q4"] },
    { "name": "q4", "level": 0, "length": 50, "points": [[3000, 11000], [4000, 11000]], "start": ["n1", "j4"], "end": [] },
    { "name": "p5", "level": 0, "length": 50, "points": [[1000, 13000], [2000, 13000]], "start": [], "end": ["n0", "j5"] },
    { "name": "n0", "level": 0, "length": 50, "points": [[2000, 13000], [3000, 13000]], "start": [], "end": [] },
    { "name": "j5", "level": 0, "length": 50, "points": [[2000, 13000], [3000, 13000]], "start": ["p5"], "end": ["q5"] },
    { "name": "q5", "level": 0, "length": 50, "points": [[3000, 13000], [4000, 13000]], "start": ["n0", "j5"], "end": [] },
    { "name": "p6", "level": 0, "length": 50, "points": [[1000, 15000], [2000, 15000]], "start": [], "end": ["gb", "q6"] },
    { "name": "q6", "level": 0, "length": 50, "points": [[2000, 15000], [3000, 15000]], "start": ["gb"], "end": [] } ] },
   { "column": 4001, "row": 2000, "absent": true, "links": [
    { "name": "ga", "level": 0, "length": 50, "points": [[0, 0], [100, 0]], "start": ["p2"], "end": ["q2"] },
    { "name": "gb", "level": 0, "length": 50, "points": [[0, 100], [100, 100]], "start": ["p6"], "end": ["q6"] } ] }
)";

class ConnectSegmentsTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(MapName() ? m_Map.Open(MapName()) : m_Map.OpenJson(qortest::OneRegionRoutingJson(Tiles())))
            << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        for (auto& r : m_Routes)
            r.reset(new DBReader::TLinkRoutingDataEx(m_Map.Reader()));
    }
    void TearDown() override
    {
        for (auto& r : m_Routes)
            r.reset();
        m_pTools.reset();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    virtual const char* MapName() const { return nullptr; }
    virtual std::string Tiles() const { return kJunctions; }

    Link L(const std::string& name, bool forward) const
    {
        EXPECT_NE(0u, m_Map.Id(name)) << name;
        return qortest::DirectedLinkPair(m_Map, name, forward);
    }
    Links Path(const Chain& chain) const
    {
        Links out;
        for (const auto& l : chain)
            out.push_back(L(l.first, l.second));
        return out;
    }
    std::string Name(uint32 offset, uint32 tile) const { return qortest::LinkNameOf(m_Map, offset, tile); }
    Chain Named(const Links& links) const { return qortest::NamedLinkPath(m_Map, links); }
    // Connects path's last link to next over a geometry of two points far apart (a budget of
    // some kilometres).
    bool Connect(Links& path, Link next, CDBTools::EMatchTransportType type, bool noGapFill)
    {
        pz::vector<V> points;
        points.push_back(V(0, 0));
        points.push_back(V(0, 32000));
        pz::pair<unsigned long, unsigned long> range(0, 1);
        Link last = path.back();
        return m_pTools->ConnectSegments(last, next, type, path, m_Routes[0].get(), m_Routes[1].get(), m_Routes[2].get(),
                                         points, range, noGapFill);
    }

    qortest::RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
    std::unique_ptr<DBReader::TLinkRoutingDataEx> m_Routes[3];
};

TEST_F(ConnectSegmentsTest, JunctionsAndSingleLinks)
{
    struct TCase {
        const char* what;
        const char* last;
        const char* next;
        CDBTools::EMatchTransportType type;
        bool connected;
        Chain appended;
    };
    const TCase cases[] = {
        {"direct, both listing each other", "a", "b", kCar, true, {}},
        {"next at the exit not listing last", "a2", "c", kCar, false, {}},
        {"next hanging at last's entry", "a", "z", kCar, false, {}},
        {"excluded and one-way middles refused for a car", "p", "q", kCar, false, {}},
        {"the one-way middle taken on foot, forward", "p", "q", kPedestrian, true, {{"m", true}}},
        {"the first middle in stored order for a truck", "p", "q", kTruck, true, {{"mx", true}}},
        {"a middle entered at its last point, on foot", "p3", "q3", kPedestrian, true, {{"mb", false}}},
        {"the same middle against its one-way for a car", "p3", "q3", kCar, false, {}},
        {"a first middle not listing last ends the search", "p4", "q4", kCar, false, {}},
        {"a first middle without connections ends the search", "p5", "q5", kCar, false, {}},
    };
    for (const TCase& c : cases) {
        Links path = Path({{c.last, true}});
        // No gap search: only the junction and the single link are tried.
        EXPECT_EQ(c.connected, Connect(path, L(c.next, true), c.type, true)) << c.what;
        Chain expected{{c.last, true}};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(expected, Named(path)) << c.what;
    }
}

// A middle link in a tile the map does not hold is not taken from the scratch record's earlier
// contents, which here would list the path's last link and permit the travel.
TEST_F(ConnectSegmentsTest, UnavailableTileIsAFailedRead)
{
    const Link p2 = L("p2", true);
    DBReader::TLinkRoutingData& mid = *m_Routes[2];
    mid.nbConnStartCount = 1;
    mid.nbConnEndCount = 1;
    mid.arrConnections[0].unOffset = p2.first & 0x7FFFFFFFu;
    mid.arrConnections[0].unTileId = p2.second;
    mid.arrConnections[1] = mid.arrConnections[0];
    mid.unAttributes = 0;
    for (bool noGapFill : {true, false}) {
        Links path = Path({{"p2", true}});
        EXPECT_FALSE(Connect(path, L("q2", true), kCar, noGapFill)) << noGapFill;
        EXPECT_EQ(Chain({{"p2", true}}), Named(path));
    }
}

// The same in the gap search: a child in a tile the map does not hold ends the search, though the
// scratch record's earlier contents (here listing p6 and q6) would take it to q6.
TEST_F(ConnectSegmentsTest, UnavailableTileEndsTheGapSearch)
{
    const Link p6 = L("p6", true), q6 = L("q6", true);
    DBReader::TLinkRoutingData& child = *m_Routes[1];
    child.nbConnStartCount = 1;
    child.nbConnEndCount = 1;
    child.arrConnections[0].unOffset = p6.first & 0x7FFFFFFFu;
    child.arrConnections[0].unTileId = p6.second;
    child.arrConnections[1].unOffset = q6.first & 0x7FFFFFFFu;
    child.arrConnections[1].unTileId = q6.second;
    child.unAttributes = 0;
    child.unLength = 50;
    Link last = p6, next = q6;
    Links gap;
    EXPECT_FALSE(m_pTools->FillSegmentsGap(last, next, m_Routes[0].get(), m_Routes[1].get(), kCar, 10000, 50, gap));
    EXPECT_EQ(0u, gap.size());
}

// ---- The gap search over the grid town (tests/DBTools/maps/grid_town.json) ----
//
//   (0,3) h03 (1,3) h13 (2,3) h23 (3,3)      node (i,j) at (1000 + 4000 i, 1000 + 4000 j);
//    |v02     |v12     |v22     |v32          hij runs east from (i,j), vij north from it;
//   ...                                       every link 120 m, both ways.
//   (0,0) h00 (1,0) h10 (2,0) h20 (3,0)
class GridGapTest : public ConnectSegmentsTest {
protected:
    const char* MapName() const override { return "grid_town"; }
    bool Gap(const Link& last, const Link& next, int maxLength, int maxDepth, Links& gap,
             CDBTools::EMatchTransportType type = kCar)
    {
        Link l = last, n = next;
        return m_pTools->FillSegmentsGap(l, n, m_Routes[0].get(), m_Routes[1].get(), type, maxLength, maxDepth, gap);
    }
};

TEST_F(GridGapTest, BudgetAndDepthBoundOnlyBeyondTheFirstLevel)
{
    struct TCase {
        int maxLength, maxDepth;
        bool found;
    };
    // h00 east to h21: two links between (h10, v20 or v10, h11), 240 m. The first level is never
    // tested, so one link of a budget of 0 is found.
    const TCase cases[] = {{240, 2, true}, {239, 2, false}, {240, 1, false}, {10000, 50, true}};
    for (const TCase& c : cases) {
        Links gap;
        gap.push_back(L("h23", true)); // cleared first
        EXPECT_EQ(c.found, Gap(L("h00", true), L("h21", true), c.maxLength, c.maxDepth, gap)) << c.maxLength;
        if (c.found) {
            const Chain got = Named(gap);
            EXPECT_TRUE(got == Chain({{"h10", true}, {"v20", true}}) || got == Chain({{"v10", true}, {"h11", true}}))
                << got.size();
        } else {
            EXPECT_EQ(0u, gap.size());
        }
    }
    Links gap;
    EXPECT_TRUE(Gap(L("h00", true), L("h20", true), 0, 0, gap));
    EXPECT_EQ(Chain({{"h10", true}}), Named(gap));
}

TEST_F(GridGapTest, DirectionMattersAndNoPathIsFalse)
{
    Links gap;
    // The target is h10 travelled west: reached at (2,0) over v20 south, 3 links from h00 east.
    EXPECT_TRUE(Gap(L("h00", true), L("h10", false), 1000, 50, gap));
    EXPECT_EQ(Chain({{"v10", true}, {"h11", true}, {"v20", false}}), Named(gap));
    // No path within a budget shorter than any return: false, gap empty.
    EXPECT_FALSE(Gap(L("h00", true), L("h10", false), 200, 50, gap));
    EXPECT_EQ(0u, gap.size());
}

// A gap path that comes back through the link before the last one cuts the path back to it.
TEST_F(GridGapTest, DetourThroughAnEarlierLinkIsCut)
{
    Links path = Path({{"h00", true}, {"h10", true}, {"v20", true}});
    // From (2,1) to v30 north at (3,0): back over h11 west, v10 south, h10 east, then h20 east.
    ASSERT_TRUE(Connect(path, L("v30", true), kCar, false));
    EXPECT_EQ(Chain({{"h00", true}, {"h10", true}, {"h20", true}}), Named(path));
}

TEST_F(GridGapTest, RepeatedKeyBeforeTheLastLinkRefuses)
{
    Links path = Path({{"h10", true}, {"h00", true}, {"h10", true}, {"v20", true}});
    EXPECT_FALSE(Connect(path, L("v30", true), kCar, false));
    EXPECT_EQ(Chain({{"h10", true}, {"h00", true}, {"h10", true}, {"v20", true}}), Named(path));
}

TEST_F(GridGapTest, GapFillOnlyWhenAllowed)
{
    Links path = Path({{"h00", true}});
    EXPECT_FALSE(Connect(path, L("h21", true), kCar, true));
    EXPECT_EQ(1u, path.size());
    ASSERT_TRUE(Connect(path, L("h21", true), kCar, false));
    ASSERT_EQ(3u, path.size());
    // One link between: the single-link step, before any search.
    Links one = Path({{"h00", true}});
    ASSERT_TRUE(Connect(one, L("h20", true), kCar, true));
    EXPECT_EQ(Chain({{"h00", true}, {"h10", true}}), Named(one));
}

// The budget is the geometry's length over the range; equal indices measure to the next point.
TEST_F(GridGapTest, BudgetFromTheStartRange)
{
    // Uneven steps: about 333 m, then 111 m and 111 m.
    pz::vector<V> points;
    for (int y : {0, 9600, 12800, 16000})
        points.push_back(V(0, y));
    const unsigned int step = CWGS84Utils::GetDistMFromWGS84(points[1], points[2]);
    ASSERT_GT(step, 100u);
    ASSERT_LT(step, 120u);
    struct TCase {
        unsigned long s, t;
        bool found; // h00 east to h21 needs 240 m
    };
    // (0,0): 333 m to the next point (0 m measured to the point itself); (1,1): 111 m; (1,3): 222 m
    // from 1 to 3, then 111 m from 2 to 3; (2,3): 111 m.
    const TCase cases[] = {{0, 0, true}, {1, 1, false}, {1, 3, true}, {2, 3, false}};
    for (const TCase& c : cases) {
        Links path = Path({{"h00", true}});
        Link last = path.back(), next = L("h21", true);
        pz::pair<unsigned long, unsigned long> range(c.s, c.t);
        EXPECT_EQ(c.found, m_pTools->ConnectSegments(last, next, kCar, path, m_Routes[0].get(), m_Routes[1].get(),
                                                     m_Routes[2].get(), points, range, false))
            << c.s << " " << c.t;
    }
}

// Two small networks for the order of the gap search. A link's position is its tile's corner
// here, so the links in the target's tile (the second) are the nearest and taken first:
//  - es then ex or ey, both 50 m, to et: ey lies in et's tile and is found first; ex, as short,
//    is found later and wins.
//  - rs then ra (500 m, in the target's tile) or rb1, rb2 (5 m each) to rn, then rt: rn is first
//    reached over ra, then again over the short way, which replaces the visit.
//
//    es   ex ->               rs   ra (500 m)
//   ----S=========T---et     ----S============M--rn--T---rt
//        ey                       \ rb1    rb2 /
//                                   `----P----'
const char* const kSearchOrder = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "es", "level": 0, "length": 50, "points": [[1000, 1000], [2000, 1000]], "start": [], "end": ["ex", "ey"] },
    { "name": "ex", "level": 0, "length": 50, "points": [[2000, 1000], [4000, 1000]], "start": ["es", "ey"],
      "end": ["ey", "et"] },
    { "name": "rs", "level": 0, "length": 50, "points": [[1000, 5000], [2000, 5000]], "start": [], "end": ["ra", "rb1"] },
    { "name": "rb1", "level": 0, "length": 5, "points": [[2000, 5000], [3000, 7000]], "start": ["rs", "ra"],
      "end": ["rb2"] },
    { "name": "rb2", "level": 0, "length": 5, "points": [[3000, 7000], [4000, 5000]], "start": ["rb1"],
      "end": ["ra", "rn"] } ] },
   { "column": 4001, "row": 2000, "links": [
    { "name": "ey", "level": 0, "length": 50, "points": [[4000, 1000], [2000, 1000]], "start": ["ex", "et"],
      "end": ["es", "ex"] },
    { "name": "et", "level": 0, "length": 50, "points": [[4000, 1000], [5000, 1000]], "start": ["ex", "ey"], "end": [] },
    { "name": "ra", "level": 0, "length": 500, "points": [[4000, 5000], [2000, 5000]], "start": ["rb2", "rn"],
      "end": ["rs", "rb1"] },
    { "name": "rn", "level": 0, "length": 10, "points": [[4000, 5000], [5000, 5000]], "start": ["ra", "rb2"],
      "end": ["rt"] },
    { "name": "rt", "level": 0, "length": 50, "points": [[5000, 5000], [6000, 5000]], "start": ["rn"], "end": [] } ] }
)";

class SearchOrderTest : public GridGapTest {
protected:
    const char* MapName() const override { return nullptr; }
    std::string Tiles() const override { return kSearchOrder; }
};

TEST_F(SearchOrderTest, LaterOfEqualLengthsAndShorterRevisitWin)
{
    struct TCase {
        const char *last, *next;
        Chain gap;
    };
    const TCase cases[] = {
        {"es", "et", {{"ex", true}}},
        {"rs", "rt", {{"rb1", true}, {"rb2", true}, {"rn", true}}},
    };
    for (const TCase& c : cases) {
        Links gap;
        EXPECT_TRUE(Gap(L(c.last, true), L(c.next, true), 10000, 50, gap)) << c.last;
        EXPECT_EQ(c.gap, Named(gap)) << c.last;
    }
}

// The open list after a refused growth. A link's position is its tile's corner; tiles by (column,
// row) from (4000, 2000), distances to ot's tile (2,0):
//   os (1,1) first level: oa (2,1) at 1, of (1,1) at 1.4, o1 o2 o3 (0,2) at 2.8, o3 last;
//   oa then on (2,0) at 0, then ot; of then ot. Both ways are 10 m: the one expanded later wins,
//   of, since on is nearer. The growth for o3 (the fifth node, capacity 4 to 8) is refused; on
//   comes in within the capacity and must still be sifted up, or of is taken off the heap first.
const char* const kOpenList = R"(
   { "column": 4001, "row": 2001, "links": [
    { "name": "os", "level": 0, "length": 10, "points": [[1000, 1000], [2000, 1000]], "start": [],
      "end": ["oa", "of", "o1", "o2", "o3"] },
    { "name": "of", "level": 0, "length": 10, "points": [[2000, 1000], [3000, 1000]], "start": ["os"], "end": ["ot"] } ] },
   { "column": 4002, "row": 2001, "links": [
    { "name": "oa", "level": 0, "length": 5, "points": [[1000, 1000], [2000, 1000]], "start": ["os"], "end": ["on"] } ] },
   { "column": 4002, "row": 2000, "links": [
    { "name": "on", "level": 0, "length": 5, "points": [[1000, 1000], [2000, 1000]], "start": ["oa"], "end": ["ot"] },
    { "name": "ot", "level": 0, "length": 10, "points": [[2000, 1000], [3000, 1000]], "start": ["on", "of"], "end": [] } ] },
   { "column": 4000, "row": 2002, "links": [
    { "name": "o1", "level": 0, "length": 10, "points": [[1000, 1000], [2000, 1000]], "start": ["os"], "end": [] },
    { "name": "o2", "level": 0, "length": 10, "points": [[1000, 2000], [2000, 2000]], "start": ["os"], "end": [] },
    { "name": "o3", "level": 0, "length": 10, "points": [[1000, 3000], [2000, 3000]], "start": ["os"], "end": [] } ] }
)";

class OpenListTest : public GridGapTest {
protected:
    const char* MapName() const override { return nullptr; }
    std::string Tiles() const override { return kOpenList; }
};

TEST_F(OpenListTest, HeapKeptAfterARefusedGrowth)
{
    const Chain later = {{"of", true}};
    Links gap;
    // Also reads the tiles in, so that the refused request below is the list's growth.
    ASSERT_TRUE(Gap(L("os", true), L("ot", true), 1000, 50, gap));
    ASSERT_EQ(later, Named(gap));
    // Requests of 128 bytes or more: the growth to 8 nodes is the first.
    pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(1);
    plan.minSize = 128;
    bool found = false;
    {
        qortest::ScopedHeapFaults faults(plan);
        found = Gap(L("os", true), L("ot", true), 1000, 50, gap);
        EXPECT_EQ(1u, faults.Refused());
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(later, Named(gap));
}

// Lengths that use all 32 bits of the record: hs, a first-level link hg of 4294967295 m, then hh
// of 10 m to ht; and ws, two links of 2^31 m, then wt.
const char* const kHugeLengths = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "hs", "level": 0, "length": 10, "points": [[1000, 1000], [2000, 1000]], "start": [], "end": ["hg"] },
    { "name": "hg", "level": 0, "length": 4294967295, "points": [[2000, 1000], [3000, 1000]], "start": ["hs"],
      "end": ["hh"] },
    { "name": "hh", "level": 0, "length": 10, "points": [[3000, 1000], [4000, 1000]], "start": ["hg"], "end": ["ht"] },
    { "name": "ht", "level": 0, "length": 10, "points": [[4000, 1000], [5000, 1000]], "start": ["hh"], "end": [] },
    { "name": "ws", "level": 0, "length": 10, "points": [[1000, 5000], [2000, 5000]], "start": [], "end": ["w1"] },
    { "name": "w1", "level": 0, "length": 2147483648, "points": [[2000, 5000], [3000, 5000]], "start": ["ws"],
      "end": ["w2"] },
    { "name": "w2", "level": 0, "length": 2147483648, "points": [[3000, 5000], [4000, 5000]], "start": ["w1"],
      "end": ["wt"] },
    { "name": "wt", "level": 0, "length": 10, "points": [[4000, 5000], [5000, 5000]], "start": ["w2"], "end": [] } ] }
)";

class HugeLengthTest : public GridGapTest {
protected:
    const char* MapName() const override { return nullptr; }
    std::string Tiles() const override { return kHugeLengths; }
};

// A length of 2^31 m or more is over any budget: what lies beyond it is not queued, and two of them
// do not add up to a short way.
TEST_F(HugeLengthTest, LengthsBeyondInt32AreOverTheBudget)
{
    const std::pair<const char*, const char*> cases[] = {{"hs", "ht"}, {"ws", "wt"}};
    for (const auto& c : cases) {
        Links gap;
        EXPECT_FALSE(Gap(L(c.first, true), L(c.second, true), 100000, 50, gap)) << c.first;
        EXPECT_EQ(0u, gap.size()) << c.first;
    }
}

// A chain s, k1 .. k51, t of 1 m links going east.
class LongChainTest : public ConnectSegmentsTest {
protected:
    std::string Tiles() const override
    {
        std::string links;
        const auto link = [&](const std::string& name, int i, const std::string& before, const std::string& after) {
            links += std::string(links.empty() ? "" : ",") + R"({ "name": ")" + name +
                     R"(", "level": 0, "length": 1, "points": [[)" + std::to_string(1000 + 200 * i) + ", 1000], [" +
                     std::to_string(1200 + 200 * i) + R"(, 1000]], "start": [)" + before + R"(], "end": [)" + after +
                     "] }";
        };
        const auto k = [](int i) { return "\"k" + std::to_string(i) + "\""; };
        link("s", 0, "", k(1));
        for (int i = 1; i <= 51; ++i)
            link("k" + std::to_string(i), i, i == 1 ? "\"s\"" : k(i - 1), i == 51 ? "\"t\"" : k(i + 1));
        link("t", 52, k(51), "");
        return R"({ "column": 4000, "row": 2000, "links": [)" + links + "] }";
    }
};

// The search reaches 50 links deep: k2 .. k51 are found between k1 and t, k1 .. k51 between s and t
// are not.
TEST_F(LongChainTest, GapOfMoreThanFiftyLinksIsNotFound)
{
    Links path = Path({{"k1", true}});
    ASSERT_TRUE(Connect(path, L("t", true), kCar, false));
    EXPECT_EQ(51u, path.size());
    Links longer = Path({{"s", true}});
    EXPECT_FALSE(Connect(longer, L("t", true), kCar, false));
    EXPECT_EQ(1u, longer.size());
}

} // namespace ConnectSegments_test
} // namespace
