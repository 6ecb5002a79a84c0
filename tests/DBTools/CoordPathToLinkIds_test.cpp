#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "support/CaptureLog.h"
#include "support/CoordPathTestSupport.h"
#include "support/RoutingToolboxFixture.h"
#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace CoordPathToLinkIds_test {

using V = pz::Vec2<int>;
using Pairs = std::vector<std::pair<unsigned int, unsigned int>>;
// (link name, driven from its first shape point to its last)
using Drive = std::vector<std::pair<std::string, bool>>;

constexpr unsigned int kForward = 0x80000000u;
const char* const kPhases[] = {"GRAPHHOPPER --- Collected tiles for route matching in ",
                               "GRAPHHOPPER --- Collected links for route matching in ",
                               "GRAPHHOPPER --- Route matching finished in ",
                               "GRAPHHOPPER --- Connectivity check finished in "};

// Routes traced over the grid of streets 4000 map units apart (tests/DBTools/maps/grid_town.json).
class CoordPathToLinkIdsTest : public qortest::RoutingTileAccessTest {
protected:
    const char* MapName() const override { return "grid_town"; }

    // Points every 500 units along the links in the order and direction given.
    CDBTools::ExternalRoute Trace(const Drive& drive)
    {
        CDBTools::ExternalRoute route;
        std::vector<V> shape(Values()->LINK_MAX_POINTS + 1);
        for (const auto& d : drive) {
            const uint64 id = Id(d.first.c_str());
            const unsigned int n = m_pTools->GetLinkPoints(uint32(id), shape.data(), uint32(id >> 32));
            EXPECT_EQ(n, 2u) << d.first;
            const V a = d.second ? shape[0] : shape[1];
            const V b = d.second ? shape[1] : shape[0];
            const int steps = int(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 500);
            for (int s = route.m_points.empty() ? 0 : 1; s <= steps; ++s)
                route.m_points.push_back(V(a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps));
        }
        return route;
    }
    std::pair<unsigned int, unsigned int> Pair(const std::string& name, bool forward) const
    {
        const uint64 id = Id(name.c_str());
        return {uint32(id) | (forward ? kForward : 0u), uint32(id >> 32)};
    }
    Pairs Expected(const Drive& drive) const
    {
        Pairs pairs;
        for (const auto& d : drive)
            pairs.push_back(Pair(d.first, d.second));
        return pairs;
    }
    static Pairs Got(const pz::deque<pz::pair<unsigned int, unsigned int>>& links)
    {
        Pairs pairs;
        for (const auto& l : links)
            pairs.push_back({l.first, l.second});
        return pairs;
    }
    // Which of the four phase lines were logged, each whole at the information level.
    static std::vector<bool> Phases(const qortest::ScopedCaptureLog& log)
    {
        std::vector<bool> seen;
        for (const char* phase : kPhases) {
            const std::vector<qortest::LogLine> lines = log.Matching(phase);
            EXPECT_LE(lines.size(), 1u) << phase;
            const std::regex whole("<DBTools><CDBTools::ConvertCoordPathToLinkIds> " + std::string(phase) +
                                   "[0-9]+\\.[0-9]{2}ms");
            for (const qortest::LogLine& l : lines) {
                EXPECT_EQ(l.level, pz::Log::eInfo) << phase;
                EXPECT_TRUE(std::regex_match(qortest::LoggedMessage(l), whole)) << qortest::LoggedMessage(l);
            }
            seen.push_back(!lines.empty());
        }
        return seen;
    }
};

TEST_F(CoordPathToLinkIdsTest, RoutesGiveTheirLinksInDrivingDirection)
{
    const Drive cases[] = {
        {{"h00", true}, {"h10", true}, {"h20", true}},
        {{"h20", false}, {"h10", false}, {"h00", false}},
        // Against the digitised direction of the first link, along that of the second.
        {{"h10", false}, {"v10", true}},
        {{"h00", true}, {"v10", true}, {"h11", true}, {"v21", true}},
        {{"v11", false}, {"h01", false}, {"v00", false}},
    };
    for (const Drive& drive : cases) {
        const CDBTools::ExternalRoute route = Trace(drive);
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_pTools->ConvertCoordPathToLinkIds(route, links)) << drive[0].first;
        EXPECT_EQ(Got(links), Expected(drive)) << drive[0].first;
        EXPECT_EQ(Phases(log), std::vector<bool>({true, true, true, true}));
        EXPECT_TRUE(log.Matching("Route matching stopped returning").empty());
    }
}

// A route along one link gives that link, in the direction the route runs along it.
TEST_F(CoordPathToLinkIdsTest, SingleLinkIsAppendedInTheRoutesDirection)
{
    for (bool forward : {true, false}) {
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        EXPECT_TRUE(m_pTools->ConvertCoordPathToLinkIds(Trace({{"h10", forward}}), links));
        EXPECT_EQ(Got(links), Pairs({Pair("h10", forward)})) << forward;
    }
}

TEST_F(CoordPathToLinkIdsTest, AppendsBehindExistingPairs)
{
    pz::deque<pz::pair<unsigned int, unsigned int>> links;
    links.push_back(pz::pair<unsigned int, unsigned int>(1, 2));
    ASSERT_TRUE(m_pTools->ConvertCoordPathToLinkIds(Trace({{"h00", true}, {"h10", true}}), links));
    EXPECT_EQ(Got(links), Pairs({{1, 2}, Pair("h00", true), Pair("h10", true)}));
}

TEST_F(CoordPathToLinkIdsTest, NothingMatchedFailsAfterThreePhases)
{
    // Through the middle of a block, 2000 units (some 70 m) from every street; then one point,
    // and none.
    CDBTools::ExternalRoute inside = Trace({{"h11", true}});
    for (pz::Vec2<int>& p : inside.m_points)
        p.y += 2000;
    CDBTools::ExternalRoute one = Trace({{"h11", true}});
    one.m_points.resize(1);
    const CDBTools::ExternalRoute none;
    const CDBTools::ExternalRoute* routes[] = {&inside, &one, &none};
    for (const CDBTools::ExternalRoute* route : routes) {
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pTools->ConvertCoordPathToLinkIds(*route, links));
        EXPECT_TRUE(links.empty());
        EXPECT_EQ(Phases(log), std::vector<bool>({true, true, true, false}));
    }
}

TEST_F(CoordPathToLinkIdsTest, FailedCollectionLogsTheFirstPhaseOnly)
{
    const pz::shared_ptr<CDBTools> none = CDBTools::CreateInstance(DBReader::eDBAccessShared, nullptr);
    pz::deque<pz::pair<unsigned int, unsigned int>> links;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(none->ConvertCoordPathToLinkIds(Trace({{"h00", true}}), links));
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(Phases(log), std::vector<bool>({true, false, false, false}));
}

// The search radius is measured at point 0 and again at point 100: points 1 .. 101 lie at 60
// degrees north, where 32 m span about twice the units they span at the equator (point 0), at a
// distance from a tile's west edge between the two radii.
TEST_F(CoordPathToLinkIdsTest, RadiusMeasuredEveryHundredPointsAndTilesSortedOnce)
{
    const int side = 46880, edge = -576000000 + 4000 * side;
    const V equator(edge + side / 2, side / 2);
    const V north(edge, -288000000 + 10239 * side + side / 2);
    const CWGS84Utils& utils = m_pTools->GetWGS84Utils();
    const auto radius = [&](const V& p) {
        return int(std::max(utils.TransformMeterToWGS84(p, 32, false), utils.TransformMeterToWGS84(p, 32, true)));
    };
    const int r0 = radius(equator), r60 = radius(north);
    ASSERT_GT(r60, r0 + r0 / 2);
    dbtools::TRouteMatch match;
    match.m_points.push_back(equator);
    for (int k = 1; k <= 101; ++k)
        match.m_points.push_back(V(edge + (r0 + r60) / 2, north.y));
    pz::vector<unsigned int> tiles;
    dbtools::CollectRouteTiles(*m_pTools, match, tiles);
    const auto tilesOf = [&](unsigned int k) {
        size_t n = 0;
        for (const auto& t : match.m_pointTiles)
            for (unsigned int point : t.second)
                n += point == k;
        return n;
    };
    EXPECT_EQ(tilesOf(0), 1u);
    EXPECT_EQ(tilesOf(1), 1u);
    EXPECT_EQ(tilesOf(99), 1u);
    EXPECT_EQ(tilesOf(100), 2u);
    // The segment from the equator crosses some 4,000 rows; every tile once, ascending.
    ASSERT_GT(tiles.size(), 4000u);
    for (size_t i = 1; i < tiles.size(); ++i)
        ASSERT_LT(tiles[i - 1], tiles[i]) << i;
    for (const auto& t : match.m_pointTiles)
        EXPECT_TRUE(std::binary_search(tiles.begin(), tiles.end(), t.first)) << t.first;
}

// The ladder of one-way pairs (tests/DBTools/maps/one_way_pairs.json): up* east only, down* west
// only, the rungs both ways.
class OneWayCoordPathTest : public CoordPathToLinkIdsTest {
protected:
    const char* MapName() const override { return "one_way_pairs"; }
};

TEST_F(OneWayCoordPathTest, OneWaysAreMatchedOnlyInTheirDirection)
{
    const struct {
        Drive drive;
        bool matched;
    } cases[] = {
        {{{"up0", true}, {"up1", true}}, true},
        {{{"up1", false}, {"up0", false}}, false},
        {{{"down1", false}, {"down0", false}}, true},
    };
    for (const auto& c : cases) {
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        EXPECT_EQ(m_pTools->ConvertCoordPathToLinkIds(Trace(c.drive), links), c.matched) << c.drive[0].first;
        EXPECT_EQ(Got(links), c.matched ? Expected(c.drive) : Pairs()) << c.drive[0].first;
    }
}

// A ladder of forks east along the bottom of the town tile: each fork is two one-way links a<i>
// and b<i> over the same 4000 units, so every fork after the first (where the path starts) leaves a
// decision; past the last fork a link "lost" that no connection reaches makes the route return to
// the decisions, 2^(forks - 1) - 1 times.
class BacktrackBudgetTest : public qortest::TownLinksTest {
protected:
    // Writes the ladder and traces the route along it, a point every 1000 units.
    void Ladder(int forks, CDBTools::ExternalRoute& route)
    {
        std::string links;
        const auto link = [&](const std::string& name, int from, const std::string& start, const std::string& end) {
            links += std::string(links.empty() ? "" : ",") + R"({ "name": ")" + name +
                     R"(", "level": 0, "drawType": 6, "length": 1000, "oneWay": 1, "points": [[)" +
                     std::to_string(from) + ",0],[" + std::to_string(from + 4000) + ",0]], \"start\": [" + start +
                     "], \"end\": [" + end + "] }";
        };
        // Both links of fork i, or none outside the ladder.
        const auto fork = [forks](int i) {
            return i < 0 || i >= forks ? std::string()
                                       : "\"a" + std::to_string(i) + "\", \"b" + std::to_string(i) + "\"";
        };
        for (int i = 0; i < forks; ++i)
            for (const char* side : {"a", "b"})
                link(side + std::to_string(i), 4000 * i, fork(i - 1), fork(i + 1));
        link("lost", 4000 * forks, "", "");
        ASSERT_TRUE(m_Map.OpenJson(qortest::OneRegionRoutingJson(R"({ "column": 4000, "row": 2000, "links": [)" + links +
                                                                 "] }")))
            << m_Map.Error();
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        m_pTools = m_Toolbox.m_pTools;
        route.m_points.clear();
        for (int x = 0; x <= 4000 * (forks + 1); x += 1000)
            route.m_points.push_back(qortest::TownTilePoint(x, 0));
    }
    std::pair<unsigned int, unsigned int> Pair(const std::string& name) const
    {
        const uint64 id = m_Map.Id(name);
        return {uint32(id) | kForward, uint32(id >> 32)};
    }
};

// 8 returns per route point: 7 forks (33 points) need 63 returns of 264 and end on the last
// alternatives; 10 forks (45 points) would need 511 of 360, so the returns stop, logged once, and
// "lost" is passed over.
TEST_F(BacktrackBudgetTest, ReturnsStopAfterEightPerRoutePoint)
{
    const struct {
        int forks;
        const char* path;
        size_t lines;
    } cases[] = {{7, "b", 0}, {10, "", 1}};
    for (const auto& c : cases) {
        CDBTools::ExternalRoute route;
        Ladder(c.forks, route);
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(m_pTools->ConvertCoordPathToLinkIds(route, links)) << c.forks;
        const std::vector<qortest::LogLine> lines = log.Matching("Route matching stopped returning");
        ASSERT_EQ(lines.size(), c.lines) << c.forks;
        for (const qortest::LogLine& l : lines) {
            EXPECT_EQ(l.level, pz::Log::eInfo);
            EXPECT_EQ(qortest::LoggedMessage(l), "<DBTools><CDBTools::ConvertCoordPathToLinkIds> GRAPHHOPPER --- Route "
                                                 "matching stopped returning to decisions after " +
                                                     std::to_string(8 * route.m_points.size()) + " returns");
        }
        ASSERT_EQ(links.size(), size_t(c.forks)) << c.forks;
        if (*c.path) {
            for (int i = 0; i < c.forks; ++i)
                EXPECT_EQ(std::make_pair(links[size_t(i)].first, links[size_t(i)].second),
                          Pair((i ? c.path : "a") + std::to_string(i)))
                    << i;
        }
    }
}

// A segment from outside may span the map: its tiles grow with its length, not with its
// rectangle, and still cover every point's search square along it.
TEST_F(CoordPathToLinkIdsTest, LongSegmentsCollectTheTilesAlongThemOnly)
{
    const int side = 46880;
    const CWGS84Utils& utils = m_pTools->GetWGS84Utils();
    struct Case {
        V a, b;
        size_t most;
    };
    const Case cases[] = {
        // 100 x 100 tiles diagonally: 10,000 in the rectangle.
        {V(-576000000 + 4000 * side, 2000 * side), V(-576000000 + 4100 * side, 2100 * side), 2000},
        // Corner to corner, (-179, -89) to (179, 89) degrees: some 3 x 10^8 in the rectangle.
        {V(-572800000, -284800000), V(572800000, 284800000), 1u << 20},
    };
    for (const Case& c : cases) {
        dbtools::TRouteMatch match;
        match.m_points = {c.a, c.b};
        pz::vector<unsigned int> tiles;
        dbtools::CollectRouteTiles(*m_pTools, match, tiles);
        ASSERT_LT(tiles.size(), c.most) << c.a.x;
        const int r = int(std::max(utils.TransformMeterToWGS84(c.a, 32, false), utils.TransformMeterToWGS84(c.a, 32, true)));
        const int64 dx = int64(c.b.x) - c.a.x, dy = int64(c.b.y) - c.a.y;
        const int64 steps = std::max(std::abs(dx), std::abs(dy)) / (side / 4);
        pz::vector<unsigned int> around;
        for (int64 s = 0; s <= steps; ++s) {
            const V p(int(c.a.x + dx * s / steps), int(c.a.y + dy * s / steps));
            m_pTools->GetReader()->CollectTilesInEnvelope(pz::Envelope<int>(p, r, r), around, m_pTools->GetCustomization(),
                                                         false, 12);
            for (unsigned int t : around)
                ASSERT_TRUE(std::binary_search(tiles.begin(), tiles.end(), t)) << s << " " << t;
        }
    }
}

// ---- The connectivity check on hand-made paths ----

class DirectedPathWrite : public qortest::CoordPathTest {
protected:
    void SetUp() override
    {
        qortest::CoordPathTest::SetUp();
        T().Points({V(0, 0), V(3000, 0)}, 10.0);
        // a -> b -> c west to east; back joins b where a does.
        T().Link("a", V(0, 0), V(1000, 0), 10, {}, {"b", "back"});
        T().Link("b", V(1000, 0), V(2000, 0), 10, {"a", "back"}, {"c"});
        T().Link("c", V(3000, 0), V(2000, 0), 10, {}, {"b"});
        T().Link("back", V(1000, 0), V(1000, 1000), 10, {"a", "b"}, {});
        T().Link("lost", V(2000, 0), V(3000, 0), 10, {}, {});
    }
    std::pair<bool, Pairs> Write(const std::vector<std::string>& names)
    {
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        const bool ok = dbtools::WriteDirectedPath(T().m_Match, T().Chain(names), links);
        Pairs pairs;
        for (const auto& l : links)
            pairs.push_back({l.first & ~kForward, l.first & kForward ? 1u : 0u});
        return {ok, pairs};
    }
    std::pair<unsigned int, unsigned int> P(const char* name, bool forward)
    {
        return {T().Id(name).m_linkOffset, forward ? 1u : 0u};
    }
};

TEST_F(DirectedPathWrite, DirectionsFromTheJoinsAndInconsistentJoinsStop)
{
    EXPECT_EQ(Write({"a", "b", "c"}), std::make_pair(true, Pairs({P("a", true), P("b", true), P("c", false)})));
    EXPECT_EQ(Write({"c", "b", "a"}), std::make_pair(true, Pairs({P("c", true), P("b", false), P("a", false)})));
    // b is left at the end where it was entered: the pairs before it stay.
    EXPECT_EQ(Write({"a", "b", "back"}), std::make_pair(false, Pairs({P("a", true), P("b", true)})));
    // lost lists nothing: a's pair stays, lost gets none.
    T().Link("b", V(1000, 0), V(2000, 0), 10, {"a", "back"}, {"c", "lost"});
    EXPECT_EQ(Write({"a", "b", "lost"}), std::make_pair(false, Pairs({P("a", true), P("b", true)})));
    EXPECT_EQ(Write({"lost", "a"}), std::make_pair(false, Pairs()));
    EXPECT_EQ(Write({}), std::make_pair(false, Pairs()));
}

} // namespace CoordPathToLinkIds_test
} // namespace
