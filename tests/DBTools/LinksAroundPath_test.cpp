#include <DBTools/DBTools.h>
#include <DBTools/MapReaderCustomization.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/MovedSectionAccess.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"
#include "support/TownTilePoints.h"

#include "../../Src/DBTools/Src/LinkDensify.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LinksAroundPath_test {

using V = pz::Vec2<int>;
using Links = CDBTools::TPathLinks;

// Points of tests/DBTools/maps/path_town.json.
constexpr auto P = qortest::TownTilePoint;

// ---- Densification ----

TEST(LinkDensify, StepsAlongLongSegmentsOnly)
{
    CWGS84Utils utils;
    utils.Init(INT_MAX, 0.0); // as a toolbox starts
    struct Case {
        const char* what;
        int metres;      // segment length
        uint32 step;
        uint32 maxPoints;
        uint32 expected; // points after
    } cases[] = {
        {"exactly 1.5 steps", 150, 100, 50, 2},
        {"longer: one point", 170, 100, 50, 3},
        {"whole multiple: last on the end", 300, 100, 50, 5},
        {"no room", 300, 100, 4, 2},
        {"step 0", 300, 0, 50, 2},
        // 50 km steps: 2.25 x step^2 does not fit 32 bits; 60 km is below 1.5 steps.
        {"large step", 60000, 50000, 50, 2},
    };
    for (const Case& c : cases) {
        std::vector<V> points(64);
        points[0] = P(0, 0);
        points[1] = utils.Translate(points[0], c.metres, 0);
        const uint32 n = dbtools::DensifyLinkPoints(utils, points.data(), 2, c.maxPoints, c.step);
        EXPECT_EQ(c.expected, n) << c.what;
        EXPECT_EQ(points[n - 1], utils.Translate(points[0], c.metres, 0)) << c.what;
    }
    std::vector<V> points = {P(0, 0), utils.Translate(P(0, 0), 300, 0), V(), V(), V()};
    ASSERT_EQ(5u, dbtools::DensifyLinkPoints(utils, points.data(), 2, 5, 100));
    const int metre = (points[4].x - points[0].x) / 300;
    EXPECT_NEAR(points[1].x - points[0].x, 100 * metre, 2 * metre);
    EXPECT_EQ(points[3], points[4]); // the last inserted point lies on the end point
}

// ---- Over the path town ----

class LinksAroundPath : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Map.Open("path_town")) << m_Map.Error();
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
    }
    void TearDown() override
    {
        m_Toolbox.Close();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    std::string Name(const CDBTools::TPathLink& l) const
    {
        for (const auto& link : m_Map.Tree().linkIds)
            if (link.second == (uint64(l.m_tileId) << 32 | l.m_linkOffset))
                return link.first + (l.m_forward ? "+" : "-");
        return "?";
    }
    std::vector<std::string> Names(const pz::deque<CDBTools::TPathLink>& links) const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < links.size(); ++i)
            out.push_back(Name(links[i]));
        return out;
    }
    const CDBTools::TPathLink* Find(const pz::deque<CDBTools::TPathLink>& links, const std::string& name) const
    {
        for (size_t i = 0; i < links.size(); ++i)
            if (Name(links[i]) == name)
                return &links[i];
        return nullptr;
    }
    CDBTools& Tools() { return m_Toolbox.Tools(); }
    // The text of a map description of tests/DBTools/maps; empty when it cannot be read.
    static std::string Description(const std::string& name)
    {
        QFile file(QString::fromStdString(":/dbtoolsmaps/" + name + ".json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // path_town with one more link, a copy of "along" from a to b, in the town's tile.
    static std::string WithLink(const std::string& name, std::pair<int, int> a, std::pair<int, int> b)
    {
        QJsonObject map = QJsonDocument::fromJson(QByteArray::fromStdString(Description("path_town"))).object();
        QJsonObject routing = map["routing"].toObject();
        QJsonArray regions = routing["regions"].toArray();
        QJsonObject region = regions[0].toObject();
        QJsonArray tiles = region["tiles"].toArray();
        QJsonObject tile = tiles[0].toObject();
        QJsonArray tileLinks = tile["links"].toArray();
        QJsonObject link = tileLinks[0].toObject();
        link["name"] = QString::fromStdString(name);
        link["points"] = QJsonArray{QJsonArray{a.first, a.second}, QJsonArray{b.first, b.second}};
        tileLinks.append(link);
        tile["links"] = tileLinks;
        tiles[0] = tile;
        region["tiles"] = tiles;
        regions[0] = region;
        routing["regions"] = regions;
        map["routing"] = routing;
        return QJsonDocument(map).toJson().toStdString();
    }
    // Replaces the fixture's map by the one the description gives.
    ::testing::AssertionResult Reopen(const std::string& json)
    {
        m_Toolbox.Close();
        m_Map.Close();
        if (!m_Map.OpenJson(json))
            return ::testing::AssertionFailure() << m_Map.Error();
        if (!m_Toolbox.Open(m_Map.Reader()))
            return ::testing::AssertionFailure() << "no toolbox";
        return ::testing::AssertionSuccess();
    }

    // East along y = 10000, then north to a control point off every road.
    std::vector<V> m_Track = {P(2000, 10000), P(11000, 10000), P(21000, 10000), P(30000, 10000), P(40000, 10000),
                              P(40000, 30000)};
    std::vector<unsigned int> m_Controls = {0, 2, 4, 5};

    qortest::RoutingMapTree m_Map;
    qortest::CustomizationToolbox m_Toolbox;
};

TEST_F(LinksAroundPath, DirectionsCoverageAndControlPoints)
{
    Links links;
    pz::vector<bool> onMap;
    ASSERT_TRUE(Tools().FindMapLinksAroundPath(m_Track.data(), uint32(m_Track.size()), m_Controls.data(),
                                               uint32(m_Controls.size()), 50, false, 10.0, 0.5, 20, links, onMap));
    ASSERT_EQ(3u, links.size());
    ASSERT_EQ(4u, onMap.size());
    EXPECT_TRUE(onMap[0] && onMap[1] && onMap[2]);
    EXPECT_FALSE(onMap[3]); // about 700 m north of every road
    for (uint32 j = 0; j < 2; ++j) {
        const auto names = Names(links[j]);
        // Digitised along the track: forward; the other way: backward; the crossing link is not
        // along it at 10 degrees.
        EXPECT_TRUE(Find(links[j], "along+")) << j;
        EXPECT_TRUE(Find(links[j], "against-")) << j;
        EXPECT_FALSE(Find(links[j], "along-") || Find(links[j], "against+")) << j;
        EXPECT_FALSE(Find(links[j], "cross+") || Find(links[j], "cross-")) << j;
        EXPECT_FALSE(Find(links[j], "far+") || Find(links[j], "far-")) << j;
    }
    // "along" lies on the track: score 0, matched up to the segment before the last point.
    const CDBTools::TPathLink* along = Find(links[1], "along+");
    ASSERT_TRUE(along);
    EXPECT_EQ(0u, along->m_distance);
    EXPECT_EQ(3u, along->m_pointsToEnd);
    // "against" lies 300 units off the track on every point.
    for (uint32 j = 0; j < 2; ++j) {
        const CDBTools::TPathLink* against = Find(links[j], "against-");
        ASSERT_TRUE(against) << j;
        EXPECT_EQ(300u, against->m_distance) << j;
    }
    // "partial" is matched on 10 of its 12 densified points: kept at 0.5, dropped at 0.9. Its
    // score counts r (4450) for each unmatched point: five points 150 off, then 152, 1038, 2038,
    // 3041 and 4044 from the track's end, (2 x 4450 + 11063) / 10.
    const CDBTools::TPathLink* partial = Find(links[1], "partial+");
    ASSERT_TRUE(partial);
    EXPECT_EQ(1996u, partial->m_distance);
    Links strict;
    ASSERT_TRUE(Tools().FindMapLinksAroundPath(m_Track.data(), uint32(m_Track.size()), m_Controls.data(),
                                               uint32(m_Controls.size()), 50, false, 10.0, 0.9, 20, strict, onMap));
    EXPECT_FALSE(Find(strict[1], "partial+"));
    EXPECT_TRUE(Find(strict[1], "along+"));
    // The output is refilled, not kept: control points off every road are off the map however
    // the reused entries stood.
    const std::vector<V> offRoad = {P(10000, 25000), P(35000, 25000)};
    const std::vector<unsigned int> ends = {0, 1};
    ASSERT_TRUE(onMap[0] && onMap[1]);
    Links none;
    ASSERT_TRUE(
        Tools().FindMapLinksAroundPath(offRoad.data(), 2, ends.data(), 2, 50, false, 10.0, 0.5, 20, none, onMap));
    EXPECT_EQ(std::vector<bool>({false, false}), std::vector<bool>(onMap.begin(), onMap.end()));
}

TEST_F(LinksAroundPath, CorridorListsBothDirectionsOfCrossingLink)
{
    Links links;
    ASSERT_TRUE(Tools().FindMapLinksAroundCorridor(m_Track.data(), uint32(m_Track.size()), m_Controls.data(),
                                                   uint32(m_Controls.size()), 50, false, 20, links));
    ASSERT_EQ(3u, links.size());
    const auto names = Names(links[0]);
    std::map<std::string, int> seen;
    for (const auto& n : names)
        ++seen[n];
    EXPECT_EQ(1, seen["cross+"]);
    EXPECT_EQ(1, seen["cross-"]);
    EXPECT_EQ(0, seen["far+"]);
    // "against" has 39 densified points: 20 lie 300 off the first stretch, four past its end at
    // 976, 1956, 2952 and 3952, and 15 beyond r (4450) count r each: (15 x 4450 + 15836) / 24.
    for (const char* name : {"against+", "against-"}) {
        const CDBTools::TPathLink* against = Find(links[0], name);
        ASSERT_TRUE(against) << name;
        EXPECT_EQ(3441u, against->m_distance) << name;
    }
    for (size_t i = 0; i < links[0].size(); ++i) {
        EXPECT_EQ(0u, links[0][i].m_pointsToEnd);
        // Forward first, then the same link backward.
        if (i % 2 == 0) {
            ASSERT_LT(i + 1, links[0].size());
            EXPECT_TRUE(links[0][i].m_forward);
            EXPECT_FALSE(links[0][i + 1].m_forward);
            EXPECT_EQ(links[0][i].m_linkOffset, links[0][i + 1].m_linkOffset);
        }
    }
}

TEST_F(LinksAroundPath, ControlCountsStepZeroAndProfilerLine)
{
    Links links;
    pz::vector<bool> onMap;
    onMap.push_back(true);
    qortest::ScopedCaptureLog log(0);
    // One control point, P(2000, 10000) on "along": no stretch, so nothing is matched, not even
    // the control point.
    EXPECT_TRUE(Tools().FindMapLinksAroundPath(m_Track.data(), 6, m_Controls.data(), 1, 50, false, 10.0, 0.5, 20, links,
                                               onMap));
    EXPECT_TRUE(links.empty());
    ASSERT_EQ(1u, onMap.size());
    EXPECT_FALSE(onMap[0]);
    EXPECT_FALSE(Tools().FindMapLinksAroundPath(m_Track.data(), 6, m_Controls.data(), 0, 50, false, 10.0, 0.5, 20,
                                                links, onMap));
    EXPECT_TRUE(Tools().FindMapLinksAroundCorridor(m_Track.data(), 6, m_Controls.data(), 1, 50, false, 20, links));
    EXPECT_TRUE(links.empty());
    EXPECT_FALSE(Tools().FindMapLinksAroundCorridor(m_Track.data(), 6, m_Controls.data(), 0, 50, false, 20, links));
    // Each call's timing line at level 1: two calls of each.
    for (const std::string function : {"FindMapLinksAroundPath", "FindMapLinksAroundCorridor"}) {
        const std::regex line("<Platform><PROFILER><CDBTools::" + function +
                              " : [0-9]+> exec took [0-9]+\\.[0-9]{2} ms");
        int seen = 0;
        for (const qortest::LogLine& l : log.Matching(function + " : "))
            if (std::regex_match(qortest::LoggedMessage(l), line)) {
                EXPECT_EQ(1, l.level) << function;
                ++seen;
            }
        EXPECT_EQ(2, seen) << function;
    }
    // A step of 0 densifies nothing: the links as stored still match.
    ASSERT_TRUE(Tools().FindMapLinksAroundPath(m_Track.data(), 6, m_Controls.data(), 4, 50, false, 10.0, 0.0, 0, links,
                                               onMap));
    EXPECT_TRUE(Find(links[0], "along+"));
}

// A 3 km radius at 60 degrees spans about 176,000 units east-west: its square needs 64 bits.
TEST_F(LinksAroundPath, LargeRadiusKeepsItsSquare)
{
    Links links;
    pz::vector<bool> onMap;
    ASSERT_TRUE(Tools().FindMapLinksAroundCorridor(m_Track.data(), 5, m_Controls.data(), 3, 3000, false, 0, links));
    ASSERT_EQ(2u, links.size());
    std::map<std::string, int> seen;
    for (const auto& n : Names(links[0]))
        ++seen[n];
    EXPECT_EQ(1, seen["far+"]); // 30,000 units (about 1 km) north of the track
}

// A header claiming 50 million shape points per link: the link holder takes that room (untouched),
// but the search's own per-point arrays follow the links read. Every later request of that order
// is refused, so arrays sized by the claim fail the search.
TEST_F(LinksAroundPath, WorkingArraysFollowTheLinksNotTheHeader)
{
    std::string json = Description("path_town");
    const std::string limit = "\"linkMaxShapePoints\": 200";
    const size_t at = json.find(limit);
    ASSERT_NE(std::string::npos, at);
    json.replace(at, limit.size(), "\"linkMaxShapePoints\": 50000000");
    ASSERT_TRUE(Reopen(json));
    pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(64ul << 20);
    plan.skip = 1; // the holder's room
    Links links;
    pz::vector<bool> onMap;
    {
        qortest::ScopedHeapFaults faults(plan);
        ASSERT_TRUE(Tools().FindMapLinksAroundPath(m_Track.data(), uint32(m_Track.size()), m_Controls.data(),
                                                   uint32(m_Controls.size()), 50, false, 10.0, 0.5, 20, links, onMap));
    }
    ASSERT_EQ(3u, links.size());
    EXPECT_TRUE(Find(links[1], "along+"));
}

// Tile (4000, 1999) is not on the map; (4001, 2000) and (4001, 1999) are.
TEST_F(LinksAroundPath, MissingTilesFailOnlyWhenRequiredAndReached)
{
    Links links;
    pz::vector<bool> onMap;
    const auto search = [&](const std::vector<V>& track, bool requireTiles) {
        std::vector<unsigned int> controls;
        for (unsigned int i = 0; i < track.size(); ++i)
            controls.push_back(i);
        links.clear();
        return Tools().FindMapLinksAroundPath(track.data(), uint32(track.size()), controls.data(),
                                              uint32(controls.size()), 50, requireTiles, 10.0, 0.0, 20, links, onMap);
    };
    // North into the missing tile: passed over unless required (the reader is client-side and
    // the tile in no onboard country).
    const std::vector<V> intoMissing = {P(30000, 10000), P(30000, 46880 + 5000)};
    EXPECT_TRUE(search(intoMissing, false));
    EXPECT_FALSE(search(intoMissing, true));
    // East, then north: the missing tile lies in the track's envelope but no piece reaches it.
    const std::vector<V> around = {P(30000, 10000), P(46880 + 9000, 10000), P(46880 + 9000, 46880 + 20000)};
    EXPECT_TRUE(search(around, true));
    ASSERT_EQ(2u, links.size());
    EXPECT_TRUE(Find(links[0], "along+"));
    EXPECT_TRUE(Find(links[0], "east+"));
    EXPECT_TRUE(Find(links[1], "north+"));
    // As one control segment it is cut at the corner: neither piece reaches the missing tile,
    // though the segment's envelope does.
    const std::vector<unsigned int> whole = {0, 2};
    links.clear();
    EXPECT_TRUE(Tools().FindMapLinksAroundPath(around.data(), 3, whole.data(), 2, 50, true, 10.0, 0.0, 20, links,
                                               onMap));
    ASSERT_EQ(1u, links.size());
    EXPECT_TRUE(Find(links[0], "east+"));
    EXPECT_TRUE(Find(links[0], "north+"));
}

// A control segment of points every 5000 units is cut into pieces of at most a quarter tile
// (11,720 units) at x = 17000 and 32000, consecutive pieces sharing the cut point. "short" lies
// on the track segment that starts at the cut (index 3), farther than r (10 m) from its ends.
TEST_F(LinksAroundPath, PiecesShareTheirCutPoints)
{
    ASSERT_TRUE(Reopen(WithLink("short", {19000, 10000}, {20000, 10000})));
    std::vector<V> track;
    for (int x = 2000; x < 40000; x += 5000)
        track.push_back(P(x, 10000));
    track.push_back(P(40000, 10000));
    ASSERT_EQ(9u, track.size());
    const std::vector<unsigned int> controls = {0, 8};
    Links links;
    pz::vector<bool> onMap;
    ASSERT_TRUE(Tools().FindMapLinksAroundPath(track.data(), 9, controls.data(), 2, 10, false, 10.0, 0.5, 20, links,
                                               onMap));
    ASSERT_EQ(1u, links.size());
    const CDBTools::TPathLink* piece = Find(links[0], "short+");
    ASSERT_TRUE(piece) << ::testing::PrintToString(Names(links[0]));
    EXPECT_EQ(6u, piece->m_pointsToEnd); // 9 points - index 3
    EXPECT_EQ(0u, piece->m_distance);
}

// path_town with one more link, "edge", in the town's tile: east from (14449, 25090) for 3000
// units. Its first point lies 4449.91 units (rounded: 4450, the radius) from P(10000, 25000), the
// end of an eastward track, its other points farther: matched on no point, yet it meets the
// track within r.
TEST_F(LinksAroundPath, DirectionMatchedOnNoPointMakesNoRecord)
{
    ASSERT_TRUE(Reopen(WithLink("edge", {14449, 25090}, {17449, 25090})));
    ASSERT_NE(0u, m_Map.Id("edge"));
    const std::vector<V> track = {P(5000, 25000), P(10000, 25000)};
    const std::vector<unsigned int> controls = {0, 1};
    Links links;
    pz::vector<bool> onMap;
    ASSERT_TRUE(Tools().FindMapLinksAroundPath(track.data(), 2, controls.data(), 2, 50, false, 10.0, -1.0, 20, links,
                                               onMap));
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(std::vector<std::string>(), Names(links[0]));
}

// A tile access that hands out one tile's record while reporting the tile not found.
class NotFoundAccess : public DBReader::CMapReaderCustomization {
public:
    NotFoundAccess(pz::shared_ptr<DBReader::CDBReader> reader, uint32 notFound)
        : DBReader::CMapReaderCustomization(DBReader::eDBAccessShared, reader), m_NotFound(notFound)
    {
    }
    const DBReader::TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        const DBReader::TTileData* tile = DBReader::CMapReaderCustomization::GetTile(tileId, found, slot);
        if (tileId == m_NotFound)
            found = false;
        return tile;
    }

private:
    uint32 m_NotFound;
};

// Such a tile is missing: with requireTiles it fails the search like a tile the map lacks.
TEST_F(LinksAroundPath, TileReportedNotFoundIsMissing)
{
    const pz::shared_ptr<NotFoundAccess> access =
        pz::make_shared<NotFoundAccess>(m_Map.Reader(), uint32(m_Map.Id("east") >> 32));
    ASSERT_TRUE(access->Init(0));
    const pz::shared_ptr<CDBTools> tools =
        CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(access));
    ASSERT_TRUE(tools);
    const std::vector<V> track = {P(30000, 10000), P(46880 + 9000, 10000)};
    const std::vector<unsigned int> controls = {0, 1};
    Links links;
    pz::vector<bool> onMap;
    EXPECT_FALSE(
        tools->FindMapLinksAroundPath(track.data(), 2, controls.data(), 2, 50, true, 10.0, 0.0, 20, links, onMap));
    links.clear();
    ASSERT_TRUE(
        tools->FindMapLinksAroundPath(track.data(), 2, controls.data(), 2, 50, false, 10.0, 0.0, 20, links, onMap));
    EXPECT_TRUE(Find(links[0], "along+"));
    EXPECT_FALSE(Find(links[0], "east+"));
}

// "slant" runs at about 354 degrees, the track at about 6: 15 degrees around the link's bearing
// reach across north.
TEST_F(LinksAroundPath, BearingsCompareAcrossNorth)
{
    const std::vector<V> track = {P(24500, 30000), P(25500, 20000)};
    const std::vector<unsigned int> controls = {0, 1};
    for (const auto& c : {std::make_pair(15.0, true), std::make_pair(3.0, false)}) {
        Links links;
        pz::vector<bool> onMap;
        ASSERT_TRUE(Tools().FindMapLinksAroundPath(track.data(), 2, controls.data(), 2, 50, false, c.first, 0.5, 20,
                                                   links, onMap));
        EXPECT_EQ(c.second, Find(links[0], "slant+") != nullptr) << c.first;
        EXPECT_FALSE(Find(links[0], "slant-")) << c.first;
    }
}

// Every allocation refused in turn, over deques that are one record short of a new node: false,
// or the full answer after the records already there.
TEST_F(LinksAroundPath, RefusedAllocationsLoseNoRecordsSilently)
{
    const size_t held = pz::_deque_iter_base<CDBTools::TPathLink>::_n() - 1;
    for (bool corridor : {false, true}) {
        const auto search = [&](Links& links) {
            pz::vector<bool> onMap;
            return corridor ? Tools().FindMapLinksAroundCorridor(m_Track.data(), 5, m_Controls.data(), 3, 50, false,
                                                                 20, links)
                            : Tools().FindMapLinksAroundPath(m_Track.data(), 5, m_Controls.data(), 3, 50, false, 10.0,
                                                             0.5, 20, links, onMap);
        };
        Links expected;
        ASSERT_TRUE(search(expected)) << corridor;
        ASSERT_EQ(2u, expected.size());
        ASSERT_FALSE(expected[0].empty()) << corridor;
        for (uint64 k = 1;; ++k) {
            Links links;
            links.resize(2);
            for (auto& deque : links)
                for (size_t i = 0; i < held; ++i)
                    deque.push_back(CDBTools::TPathLink());
            ASSERT_EQ(held, links[1].size());
            bool ok = false;
            uint64 refused = 0;
            {
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                ok = search(links);
                refused = faults.Refused();
            }
            for (uint32 j = 0; ok && j < 2; ++j) {
                std::vector<std::string> appended = Names(links[j]);
                appended.erase(appended.begin(), appended.begin() + long(std::min(held, appended.size())));
                EXPECT_EQ(Names(expected[j]), appended) << corridor << " allocation " << k;
            }
            if (refused == 0) {
                EXPECT_TRUE(ok) << corridor;
                break;
            }
            ASSERT_LT(k, 10000u);
        }
    }
}

// In chain_town "many" has 9 shape points, the map's limit 8: its draw record cannot be read. It
// comes last in its tile, so the links read before it stay listed.
TEST_F(LinksAroundPath, UnreadableDrawRecordEndsWithTheRecordLine)
{
    ASSERT_TRUE(Reopen(Description("chain_town")));
    const uint64 many = m_Map.Id("many");
    ASSERT_NE(0u, many);
    // East along c1, c2 and c3.
    const std::vector<V> track = {P(1000, 1000), P(2000, 1000), P(3000, 1000), P(4000, 1000)};
    const std::vector<unsigned int> controls = {0, 3};
    for (bool corridor : {false, true}) {
        qortest::ScopedCaptureLog log(0);
        Links links;
        pz::vector<bool> onMap;
        const bool found =
            corridor ? Tools().FindMapLinksAroundCorridor(track.data(), 4, controls.data(), 2, 50, false, 20, links)
                     : Tools().FindMapLinksAroundPath(track.data(), 4, controls.data(), 2, 50, false, 10.0, 0.5, 20,
                                                      links, onMap);
        EXPECT_FALSE(found) << corridor;
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        ASSERT_EQ(1u, errors.size()) << corridor;
        EXPECT_EQ("Link draw record at offset " + std::to_string(uint32(many)) + " and tile " +
                      std::to_string(uint32(many >> 32)) + " could not be read !",
                  errors[0])
            << corridor;
        ASSERT_EQ(1u, links.size()) << corridor;
        EXPECT_TRUE(Find(links[0], "c1+")) << corridor;
        EXPECT_TRUE(Find(links[0], "c3+")) << corridor;
        EXPECT_TRUE(Find(links[0], corridor ? "c2+" : "c2-")) << corridor;
    }
}

// A links section that cannot be read ends either search with the tile line.
TEST_F(LinksAroundPath, UnreadableTileEndsWithTheTileLine)
{
    const pz::shared_ptr<qortest::MovedSectionAccess> access =
        pz::make_shared<qortest::MovedSectionAccess>(m_Map.Reader(), DBReader::eTileSectionLinks);
    ASSERT_TRUE(access->Init(0));
    const pz::shared_ptr<CDBTools> tools =
        CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(access));
    ASSERT_TRUE(tools);
    const uint32 tile = uint32(m_Map.Id("along") >> 32);
    for (bool corridor : {false, true}) {
        qortest::ScopedCaptureLog log(0);
        Links links;
        pz::vector<bool> onMap;
        const bool found =
            corridor ? tools->FindMapLinksAroundCorridor(m_Track.data(), 5, m_Controls.data(), 3, 50, false, 20, links)
                     : tools->FindMapLinksAroundPath(m_Track.data(), 5, m_Controls.data(), 3, 50, false, 10.0, 0.5, 20,
                                                     links, onMap);
        EXPECT_FALSE(found) << corridor;
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        ASSERT_EQ(1u, errors.size()) << corridor;
        EXPECT_EQ("Tile " + std::to_string(tile) + " could not be read!", errors[0]) << corridor;
    }
}


} // namespace LinksAroundPath_test
} // namespace
