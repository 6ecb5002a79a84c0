#include <DBTools/DBTools.h>

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkPathTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LinkPathFromGeometry_test {

using V = pz::Vec2<int>;
using Link = pz::pair<unsigned int, unsigned int>;
using Links = pz::deque<Link>;
using Chain = qortest::TNamedLinkPath;

constexpr CDBTools::EMatchTransportType kCar = CDBTools::EMatchTransportType_Car;
// What the external routing client passes.
constexpr double kMaxAngle = 18.0, kMaxDistance = 2.5, kSimplify = 0.5;

// Shape points are given from the tile's left and bottom edges (tile 4000, 2000).
constexpr int kTileLeft = -388480000, kTileBottom = -194240000 + 46880;

V P(int x, int y)
{
    return V(kTileLeft + x, kTileBottom - y);
}

// Two chains of four links going east and a link that joins nothing.
const char* const kChainAndIsland = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "a1", "level": 0, "length": 120, "points": [[1000, 1000], [5000, 1000]], "start": [], "end": ["a2"] },
    { "name": "a2", "level": 0, "length": 120, "points": [[5000, 1000], [9000, 1000]], "start": ["a1"], "end": ["a3"] },
    { "name": "a3", "level": 0, "length": 120, "points": [[9000, 1000], [13000, 1000]], "start": ["a2"], "end": ["a4"] },
    { "name": "a4", "level": 0, "length": 120, "points": [[13000, 1000], [17000, 1000]], "start": ["a3"], "end": [] },
    { "name": "iso", "level": 0, "length": 120, "points": [[17000, 9000], [21000, 9000]], "start": [], "end": [] },
    { "name": "b1", "level": 0, "length": 120, "points": [[1000, 15000], [5000, 15000]], "start": [], "end": ["b2"] },
    { "name": "b2", "level": 0, "length": 120, "points": [[5000, 15000], [9000, 15000]], "start": ["b1"], "end": ["b3"] },
    { "name": "b3", "level": 0, "length": 120, "points": [[9000, 15000], [13000, 15000]], "start": ["b2"], "end": ["b4"] },
    { "name": "b4", "level": 0, "length": 120, "points": [[13000, 15000], [17000, 15000]], "start": ["b3"], "end": [] } ] }
)";

class LinkPathTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(MapName() ? m_Map.Open(MapName()) : m_Map.OpenJson(qortest::OneRegionRoutingJson(Tiles()))) << m_Map.Error();
        // The candidate search reads tiles through a tile access.
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        m_pTools = m_Toolbox.m_pTools;
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_Toolbox.Close();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    virtual const char* MapName() const { return nullptr; }
    virtual std::string Tiles() const { return kChainAndIsland; }

    std::string Name(uint32 offset, uint32 tile) const { return qortest::LinkNameOf(m_Map, offset, tile); }
    Chain Named(const Links& links) const { return qortest::NamedLinkPath(m_Map, links); }
    Link L(const std::string& name, bool forward) const
    {
        return qortest::DirectedLinkPair(m_Map, name, forward);
    }
    bool Generate(const std::vector<V>& geometry, Links& path, CDBTools::EMatchTransportType type = kCar)
    {
        pz::vector<V> g;
        for (const V& v : geometry)
            g.push_back(v);
        return m_pTools->GenerateLinkPathFromGeometry(g, type, path, kMaxAngle, kMaxDistance, kSimplify);
    }
    // Points every step units from a to b, b included, a only when withStart.
    static void Trace(std::vector<V>& out, V a, V b, int step, bool withStart)
    {
        const int dx = b.x - a.x, dy = b.y - a.y;
        const int length = std::abs(dx) + std::abs(dy);
        for (int d = withStart ? 0 : step; d < length; d += step)
            out.push_back(V(a.x + int(int64(dx) * d / length), a.y + int(int64(dy) * d / length)));
        out.push_back(b);
    }

    // Whether a track along a1 .. a4 that leaves the chain by offset units after its first two
    // points is matched to the whole chain.
    bool MatchedWholeOffBy(int offset, double maxDistance, double simplify)
    {
        std::vector<V> g;
        Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
        pz::vector<V> geometry;
        for (size_t i = 0; i < g.size(); ++i)
            geometry.push_back(V(g[i].x, g[i].y - (i >= 2 ? offset : 0)));
        Links path;
        const bool matched = m_pTools->GenerateLinkPathFromGeometry(geometry, kCar, path, kMaxAngle, maxDistance, simplify);
        return matched && Named(path) == Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}});
    }

    // The message for a section starting with next that cannot be joined after last.
    std::string ConnectingError(const char* last, const char* next) const
    {
        const uint64 l = m_Map.Id(last), n = m_Map.Id(next);
        return "Error connecting link segments between [" + std::to_string(uint32(l)) + "," + std::to_string(l >> 32) +
               "] - [" + std::to_string(uint32(n)) + "," + std::to_string(n >> 32) + "]";
    }

    qortest::RoutingMapTree m_Map;
    qortest::CustomizationToolbox m_Toolbox;
    pz::shared_ptr<CDBTools> m_pTools;
};

TEST_F(LinkPathTest, InvalidGeometrySize)
{
    const std::vector<std::vector<V>> geometries = {{}, {P(1000, 1000)}, {P(3000, 1000), P(3000, 1000), P(3000, 1000)}};
    for (const auto& g : geometries) {
        qortest::ScopedCaptureLog log;
        Links path;
        EXPECT_FALSE(Generate(g, path)) << g.size();
        // The whole prefix: the component, then the function as the log names it.
        EXPECT_EQ(std::vector<std::string>{"<DBTools><CDBTools::GenerateLinkPathFromGeometry> Invalid geometry size!"},
                  qortest::ComponentErrors(log, "DBTools", true));
        EXPECT_EQ(0u, path.size());
    }
}

TEST_F(LinkPathTest, FollowsTheChain)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}}), Named(path));
}

// The result tells whether this call added a link, not whether the path is empty.
TEST_F(LinkPathTest, NothingMatchedIsFalseAlsoForAFilledPath)
{
    std::vector<V> far;
    Trace(far, P(1000, 30000), P(9000, 30000), 1000, true);
    for (bool filled : {false, true}) {
        Links path;
        if (filled)
            path.push_back(L("iso", true));
        EXPECT_FALSE(Generate(far, path)) << filled;
        EXPECT_EQ(filled ? 1u : 0u, path.size());
    }
    // Matched links after existing ones: appended, true.
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(9000, 1000), 1000, true);
    Links path;
    path.push_back(L("iso", true));
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"iso", true}, {"a1", true}, {"a2", true}}), Named(path));
}

// A last section that cannot be joined is dropped, and the links taken off the path while trying
// are put back.
TEST_F(LinkPathTest, DroppedLastSectionKeepsThePath)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    Trace(g, P(17000, 9000), P(21000, 9000), 1000, true);
    qortest::ScopedCaptureLog log;
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}}), Named(path));
    EXPECT_EQ(std::vector<std::string>{}, qortest::ComponentErrors(log, "DBTools"));
}

// A last point off the road stops the match one point early: the last two points are matched
// once more (nothing is near them) and the path is joined at once, without a failure.
TEST_F(LinkPathTest, LastPointLeftAloneIsMatchedWithTheOneBefore)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    g.push_back(P(17000, 9000));
    qortest::ScopedCaptureLog log;
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}}), Named(path));
    EXPECT_EQ(std::vector<std::string>{}, qortest::ComponentErrors(log, "DBTools"));
}

// A track from just before iso's start far east along it: the match of iso holds the first point
// alone (an empty section with one link), again on the next try; the same section is not kept
// twice and the next match starts a point further on, so the match ends.
TEST_F(LinkPathTest, SameSectionAgainMovesOnAPoint)
{
    const std::vector<std::vector<V>> geometries = {{P(1000, 30000), P(16980, 9000), P(30000, 9000)},
                                                    {P(16970, 9000), P(40000, 9000), P(40000, 30000)}};
    for (const auto& g : geometries) {
        Links path;
        EXPECT_TRUE(Generate(g, path)) << g.size();
        EXPECT_EQ(Chain({{"iso", true}}), Named(path)) << g.size();
    }
}

// A section of four links that nothing joins to the path fails the whole match; each failed
// attempt took a link off the path, and the attempts stop with one link left.
TEST_F(LinkPathTest, UnjoinableLongSectionFails)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    Trace(g, P(1000, 15000), P(17000, 15000), 1000, true);
    qortest::ScopedCaptureLog log;
    Links path;
    EXPECT_FALSE(Generate(g, path));
    EXPECT_EQ(std::vector<std::string>{ConnectingError("a4", "b1")}, qortest::ComponentErrors(log, "DBTools"));
    EXPECT_EQ(Chain({{"a1", true}}), Named(path));
}

// Every refused allocation of a match along the chain either leaves the result whole or fails
// with one of the allocation messages, or the matcher's failure with the first point in degrees;
// the messages first appear in the order their allocations are made.
TEST_F(LinkPathTest, RefusedAllocationsFailWithTheirMessages)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    uint64 requests = 0;
    {
        Links path;
        qortest::ScopedHeapFaults count(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(Generate(g, path));
        requests = count.Requests();
    }
    char matching[128];
    std::snprintf(matching, sizeof matching, "Error matching segment of geometry around [ %lf, %lf ]!",
                  double(g[0].x) / 3200000.0, double(g[0].y) / 3200000.0);
    const std::vector<std::string> known = {"Could not create link read helpers!",
                                            "Cannot allocate new link segments container!",
                                            "Cannot allocate new link coordinate matches container!", matching};
    std::vector<std::string> seen;
    for (uint64 k = 1; k <= requests; ++k) {
        qortest::ScopedCaptureLog log;
        Links path;
        bool matched = false;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            matched = Generate(g, path);
        }
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        if (matched) {
            EXPECT_EQ(std::vector<std::string>{}, errors) << k;
            continue;
        }
        ASSERT_EQ(1u, errors.size()) << k;
        EXPECT_TRUE(std::find(known.begin(), known.end(), errors[0]) != known.end()) << k << " " << errors[0];
        if (std::find(seen.begin(), seen.end(), errors[0]) == seen.end())
            seen.push_back(errors[0]);
    }
    EXPECT_EQ(known, seen);
}

// The tolerances in 1e-5 degree become squared engine units, rounded half away from zero: a track
// that leaves the chain after its first two points by the rounded distance is matched whole, one
// unit further it is not.
TEST_F(LinkPathTest, ToleranceInEngineUnits)
{
    struct TCase {
        double maxDistance;
        int units;
    };
    // 2.5: 80 units (6,400 squared); 2.49: 79.68; 1.26: 40.32. (Below some 30 units the first
    // segment's own search decides.)
    const TCase cases[] = {{2.5, 80}, {2.49, 80}, {1.26, 40}};
    for (const TCase& c : cases)
        for (int offset : {c.units, c.units + 1})
            EXPECT_EQ(offset == c.units, MatchedWholeOffBy(offset, c.maxDistance, kSimplify))
                << c.maxDistance << " " << offset;
}

// Tolerances beyond the 32-bit range of engine units are held at its ends, and NaN counts as 0: a
// track 100 units off the chain is then matched whole only with the wide ones.
TEST_F(LinkPathTest, ToleranceOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double maxDistance, simplify;
        bool whole;
    };
    const TCase cases[] = {{0.0, kSimplify, false}, {nan, kSimplify, false}, {1e12, kSimplify, true},
                           {-1e12, kSimplify, true},  {2.5, nan, false},        {2.5, 1e12, false}};
    for (const TCase& c : cases)
        EXPECT_EQ(c.whole, MatchedWholeOffBy(100, c.maxDistance, c.simplify)) << c.maxDistance << " " << c.simplify;
}

// A road a1 .. a8 going east, and at X, the end of a4, a side road s1 .. s5 north and west to a
// dead end t:
//
//              t      s5 .
//   (5000,21000)--(9000,21000)   s4 .. s1 north from X
//   a1 ... a4 ---- X ---- a5 ... a8       X = (17000, 1000)
const char* const kSideRoad = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "a1", "level": 0, "length": 120, "points": [[1000, 1000], [5000, 1000]], "start": [], "end": ["a2"] },
    { "name": "a2", "level": 0, "length": 120, "points": [[5000, 1000], [9000, 1000]], "start": ["a1"], "end": ["a3"] },
    { "name": "a3", "level": 0, "length": 120, "points": [[9000, 1000], [13000, 1000]], "start": ["a2"], "end": ["a4"] },
    { "name": "a4", "level": 0, "length": 120, "points": [[13000, 1000], [17000, 1000]], "start": ["a3"],
      "end": ["a5", "s1"] },
    { "name": "a5", "level": 0, "length": 120, "points": [[17000, 1000], [21000, 1000]], "start": ["a4", "s1"],
      "end": ["a6"] },
    { "name": "a6", "level": 0, "length": 120, "points": [[21000, 1000], [25000, 1000]], "start": ["a5"], "end": ["a7"] },
    { "name": "a7", "level": 0, "length": 120, "points": [[25000, 1000], [29000, 1000]], "start": ["a6"], "end": ["a8"] },
    { "name": "a8", "level": 0, "length": 120, "points": [[29000, 1000], [33000, 1000]], "start": ["a7"], "end": [] },
    { "name": "s1", "level": 0, "length": 120, "points": [[17000, 1000], [17000, 5000]], "start": ["a4", "a5"],
      "end": ["s2"] },
    { "name": "s2", "level": 0, "length": 120, "points": [[17000, 5000], [17000, 9000]], "start": ["s1"], "end": ["s3"] },
    { "name": "s3", "level": 0, "length": 120, "points": [[17000, 9000], [17000, 13000]], "start": ["s2"], "end": ["s4"] },
    { "name": "s4", "level": 0, "length": 120, "points": [[17000, 13000], [17000, 17000]], "start": ["s3"], "end": ["s5"] },
    { "name": "s5", "level": 0, "length": 120, "points": [[17000, 17000], [9000, 21000]], "start": ["s4"], "end": ["t"] },
    { "name": "t", "level": 0, "length": 120, "points": [[9000, 21000], [5000, 21000]], "start": ["s5"], "end": [] } ] }
)";

class SideRoadTest : public LinkPathTest {
protected:
    std::string Tiles() const override { return kSideRoad; }
};

// A track along a1 .. a4, then along t, then along a5 .. a8: t, a middle section of one link that
// only the gap search could join, is dropped, and a5 joins a4 directly.
TEST_F(SideRoadTest, ShortMiddleSectionDroppedWithoutGapSearch)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    Trace(g, P(9000, 21000), P(5000, 21000), 1000, true);
    Trace(g, P(17000, 1000), P(33000, 1000), 1000, true);
    qortest::ScopedCaptureLog log;
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}, {"a5", true}, {"a6", true}, {"a7", true},
                     {"a8", true}}),
              Named(path));
    EXPECT_EQ(std::vector<std::string>{}, qortest::ComponentErrors(log, "DBTools"));
}

// The same one-link section last: it is tried with the gap search, which finds the side road.
TEST_F(SideRoadTest, ShortLastSectionJoinedByTheGapSearch)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    Trace(g, P(9000, 21000), P(5000, 21000), 1000, true);
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}, {"s1", true}, {"s2", true}, {"s3", true},
                     {"s4", true}, {"s5", true}, {"t", true}}),
              Named(path));
}

// A chain c1 .. c6 going east, and d1 .. d4 apart from it.
const char* const kSixAndFour = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "c1", "level": 0, "length": 120, "points": [[1000, 1000], [5000, 1000]], "start": [], "end": ["c2"] },
    { "name": "c2", "level": 0, "length": 120, "points": [[5000, 1000], [9000, 1000]], "start": ["c1"], "end": ["c3"] },
    { "name": "c3", "level": 0, "length": 120, "points": [[9000, 1000], [13000, 1000]], "start": ["c2"], "end": ["c4"] },
    { "name": "c4", "level": 0, "length": 120, "points": [[13000, 1000], [17000, 1000]], "start": ["c3"], "end": ["c5"] },
    { "name": "c5", "level": 0, "length": 120, "points": [[17000, 1000], [21000, 1000]], "start": ["c4"], "end": ["c6"] },
    { "name": "c6", "level": 0, "length": 120, "points": [[21000, 1000], [25000, 1000]], "start": ["c5"], "end": [] },
    { "name": "d1", "level": 0, "length": 120, "points": [[1000, 15000], [5000, 15000]], "start": [], "end": ["d2"] },
    { "name": "d2", "level": 0, "length": 120, "points": [[5000, 15000], [9000, 15000]], "start": ["d1"], "end": ["d3"] },
    { "name": "d3", "level": 0, "length": 120, "points": [[9000, 15000], [13000, 15000]], "start": ["d2"], "end": ["d4"] },
    { "name": "d4", "level": 0, "length": 120, "points": [[13000, 15000], [17000, 15000]], "start": ["d3"], "end": [] } ] }
)";

class SixAndFourTest : public LinkPathTest {
protected:
    std::string Tiles() const override { return kSixAndFour; }
};

// Four attempts, the fourth failure still taking a link off: two of the six remain.
TEST_F(SixAndFourTest, FourLinksTakenOffBeforeFailing)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(25000, 1000), 1000, true);
    Trace(g, P(1000, 15000), P(17000, 15000), 1000, true);
    qortest::ScopedCaptureLog log;
    Links path;
    EXPECT_FALSE(Generate(g, path));
    EXPECT_EQ(std::vector<std::string>{ConnectingError("c6", "d1")}, qortest::ComponentErrors(log, "DBTools"));
    EXPECT_EQ(Chain({{"c1", true}, {"c2", true}}), Named(path));
}

// a1 .. a4 going east; at a4's end aw, which loops north and back to where ae goes on east.
const char* const kJoinAtTheEnd = R"(
   { "column": 4000, "row": 2000, "links": [
    { "name": "a1", "level": 0, "length": 120, "points": [[1000, 1000], [5000, 1000]], "start": [], "end": ["a2"] },
    { "name": "a2", "level": 0, "length": 120, "points": [[5000, 1000], [9000, 1000]], "start": ["a1"], "end": ["a3"] },
    { "name": "a3", "level": 0, "length": 120, "points": [[9000, 1000], [13000, 1000]], "start": ["a2"], "end": ["a4"] },
    { "name": "a4", "level": 0, "length": 120, "points": [[13000, 1000], [17000, 1000]], "start": ["a3"], "end": ["aw"] },
    { "name": "aw", "level": 0, "length": 240, "points": [[17000, 1000], [17000, 5000], [16000, 5000], [17000, 1000]],
      "start": ["a4"], "end": ["ae"] },
    { "name": "ae", "level": 0, "length": 120, "points": [[17000, 1000], [21000, 1000]], "start": ["aw"], "end": [] } ] }
)";

class JoinAtTheEndTest : public LinkPathTest {
protected:
    std::string Tiles() const override { return kJoinAtTheEnd; }
};

// The last point lies on ae, just past a4's end: the match goes on into aw, the only way on, and
// stops one point early as aw turns north; the last two points are matched once more and give ae,
// which is kept and joined at once at aw's end.
TEST_F(JoinAtTheEndTest, LastTwoPointsMatchedAgainAreJoined)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(17000, 1000), 1000, true);
    g.push_back(P(17500, 1000));
    qortest::ScopedCaptureLog log;
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"a1", true}, {"a2", true}, {"a3", true}, {"a4", true}, {"aw", true}, {"ae", true}}), Named(path));
    EXPECT_EQ(std::vector<std::string>{}, qortest::ComponentErrors(log, "DBTools"));
}

// ---- Random tracks over the grid town ----

class GridTracksTest : public LinkPathTest {
protected:
    const char* MapName() const override { return "grid_town"; }

    // Whether every pair of consecutive links joins at the right ends, each listing the other, and
    // every link is open to a car in its direction of travel.
    ::testing::AssertionResult Joined(const Links& path)
    {
        DBReader::TLinkRoutingDataEx a(m_Map.Reader()), b(m_Map.Reader());
        DBReader::CDBReader& reader = *m_Map.Reader();
        const auto read = [&](const Link& l, DBReader::TLinkRoutingData& r) {
            return reader.ReadLinkRoute(l.second, l.first & 0x7FFFFFFFu, nullptr, &r, 0x700, m_pTools->GetCustomization(),
                                        0) &&
                   reader.IsTileFound();
        };
        for (size_t i = 0; i < path.size(); ++i) {
            const Link& x = path[i];
            if (!read(x, a))
                return ::testing::AssertionFailure() << "read " << i;
            if ((a.unAttributes & 0x200) ||
                !CDBTools::LinkTravelDirectionIsValid(kCar, a.unAttributes, (x.first & 0x80000000u) == 0))
                return ::testing::AssertionFailure() << Name(x.first & 0x7FFFFFFFu, x.second) << " closed at " << i;
        }
        const auto lists = [](const DBReader::TLinkRoutingData& r, bool lastGroup, const Link& l) {
            const uint32 from = lastGroup ? r.nbConnStartCount : 0;
            const uint32 to = lastGroup ? r.nbConnStartCount + r.nbConnEndCount : r.nbConnStartCount;
            for (uint32 i = from; i < to; ++i)
                if (r.arrConnections[i].unOffset == (l.first & 0x7FFFFFFFu) && r.arrConnections[i].unTileId == l.second)
                    return true;
            return false;
        };
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const Link& x = path[i];
            const Link& y = path[i + 1];
            if (!read(x, a) || !read(y, b))
                return ::testing::AssertionFailure() << "read " << i;
            const bool xForward = (x.first & 0x80000000u) != 0, yForward = (y.first & 0x80000000u) != 0;
            if (!lists(a, xForward, y) || !lists(b, !yForward, x))
                return ::testing::AssertionFailure() << Name(x.first & 0x7FFFFFFFu, x.second) << " -> "
                                                     << Name(y.first & 0x7FFFFFFFu, y.second) << " at " << i;
        }
        return ::testing::AssertionSuccess();
    }

    // Random walks without turning back over the columns x rows junctions at (origin + 4000 i,
    // origin + 4000 j), with noise and, every second run, the middle of every second leg missing;
    // every path found must pass Joined. Returns how many were found.
    int RandomTracks(int columns, int rows, int origin, int runs)
    {
        std::mt19937 random(82);
        int found = 0;
        for (int run = 0; run < runs; ++run) {
            int i = int(random() % columns), j = int(random() % rows), pi = -1, pj = -1;
            std::vector<V> g;
            const int steps = 2 + int(random() % 6);
            const bool gaps = run % 2 == 1;
            std::uniform_int_distribution<int> noise(-25, 25);
            for (int s = 0; s < steps; ++s) {
                int ni, nj;
                do {
                    const int d = int(random() % 4);
                    ni = i + (d == 0) - (d == 1);
                    nj = j + (d == 2) - (d == 3);
                } while (ni < 0 || ni >= columns || nj < 0 || nj >= rows || (ni == pi && nj == pj));
                std::vector<V> leg;
                Trace(leg, P(origin + 4000 * i, origin + 4000 * j), P(origin + 4000 * ni, origin + 4000 * nj), 700, s == 0);
                for (size_t k = 0; k < leg.size(); ++k) {
                    if (gaps && s % 2 == 1 && k > 0 && k + 1 < leg.size())
                        continue;
                    g.push_back(V(leg[k].x + noise(random), leg[k].y + noise(random)));
                }
                pi = i;
                pj = j;
                i = ni;
                j = nj;
            }
            Links path;
            if (!Generate(g, path))
                continue;
            ++found;
            EXPECT_TRUE(Joined(path)) << "run " << run;
        }
        return found;
    }
};

// The ladder of one-way pairs: up* east only, down* west only, link* both ways.
class LadderTracksTest : public GridTracksTest {
protected:
    const char* MapName() const override { return "one_way_pairs"; }
};

// Along h00, h10, h20 with one track point of h10 far outside the town: the match resumes on h10,
// and the section that starts with the path's last link adds it once (joining h10 to itself would
// take the loop over v20, h11 and v10).
TEST_F(GridTracksTest, SharedLinksAppearOnce)
{
    std::vector<V> g;
    Trace(g, P(1000, 1000), P(13000, 1000), 1000, true);
    g[6].y += 8000;
    Links path;
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"h00", true}, {"h10", true}, {"h20", true}}), Named(path));
}

// The caller's path ends v10 south, h10 east; this call matches v20 north, then h00 west. The gap
// from v20 comes back over h11 west and v10 south: a cut back to that v10 would take the caller's
// h10 with it, so only this call's links are open to the cut, and the loop stays.
TEST_F(GridTracksTest, DetourCutSparesTheCallersLinks)
{
    std::vector<V> g;
    Trace(g, P(9000, 1000), P(9000, 5000), 1000, true);
    Trace(g, P(5000, 1000), P(1000, 1000), 1000, true);
    Links path;
    path.push_back(L("v10", false));
    path.push_back(L("h10", true));
    ASSERT_TRUE(Generate(g, path));
    EXPECT_EQ(Chain({{"v10", false}, {"h10", true}, {"v20", true}, {"h11", false}, {"v10", false}, {"h00", false}}),
              Named(path));
}

TEST_F(GridTracksTest, EveryFoundPathJoins)
{
    // Most tracks over plain two-way roads match.
    EXPECT_GT(RandomTracks(4, 4, 1000, 60), 30);
}

// Tracks also against the one-ways: what is found never takes a one-way the wrong way.
TEST_F(LadderTracksTest, EveryFoundPathJoinsAndKeepsTheOneWays)
{
    EXPECT_GT(RandomTracks(4, 2, 0, 60), 10);
}

} // namespace LinkPathFromGeometry_test
} // namespace
