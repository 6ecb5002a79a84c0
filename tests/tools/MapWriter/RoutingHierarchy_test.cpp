// The road hierarchy of the routing writer as the map reader gives it back: levels by road class,
// the base values of the shortcut level, the shortcuts it builds over the chains of levels 0..2,
// and the descriptions it refuses, writing nothing.
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <MapWriter/RoutingMapWriter.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace RoutingHierarchy_test {

// A map of one region over detailed tiles 4002..4004 of row 2000 (4002 and 4003 in unified tile
// 1000, 4004 in 1001), given its links' JSON per tile; the base values' extra keys go first.
std::string Map(const std::string& t4002, const std::string& t4003, const std::string& t4004,
                const std::string& values = "", const std::string& routing = R"("hierarchy": true, )")
{
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {)" + values +
           R"("versionLow": 7, "versionHigh": 0,
        "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555,
        "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [{"type": 2, "params": [[0, 0]]}]}},
        {"id": 10, "hex": "00"}],
      "routing": {)" +
           routing + R"("levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [{"column": 4002, "row": 2000, "links": [)" +
           t4002 + R"(]}, {"column": 4003, "row": 2000, "links": [)" + t4003 +
           R"(]}, {"column": 4004, "row": 2000, "links": [)" + t4004 + "]}]}]}}";
}

// Chain A: m1 (motorway) - m2 (primary, 70 km/h on, 50 back) - m3 (trunk) runs through a local
// side street s1 at m1's end, with a turn cost of 3 from m1 into m2, to the junction J where m4
// and the ramp x1 (a dead end) begin. m4 crosses into the next unified tile to m5 (one way on),
// which meets g1 (one way back) at a bend. q1 and q2 are motorways with their link between them
// missing: only the local s2 joins them. p1 - p2 - p3 is a two-way primary with one one-way link.
// l1 is a residential street, s2 gives a level of its own.
const std::string kTile4002 = R"(
    {"name": "m1", "class": "motorway", "length": 1000, "speed": 100, "start": [], "end": ["m2", "s1"],
     "endTurns": [3, 0], "points": [[0, 20000], [30000, 20000]]},
    {"name": "m2", "class": "primary", "length": 700, "speed": 70, "reverseSpeed": 50, "start": ["m1", "s1"],
     "end": ["m3"], "points": [[30000, 20000], [46000, 20000]]},
    {"name": "s1", "class": "secondary", "length": 300, "start": ["m1", "m2"], "end": []},
    {"name": "q1", "class": "motorway", "length": 500, "speed": 90, "start": [], "end": ["s2"]},
    {"name": "s2", "level": 0, "length": 200, "start": ["q1"], "end": ["q2"]},
    {"name": "q2", "class": "motorway", "length": 500, "speed": 90, "start": ["s2"], "end": []},
    {"name": "l1", "class": "residential", "length": 100, "start": [], "end": []})";
const std::string kTile4003 = R"(
    {"name": "m3", "class": "trunk", "length": 900, "speed": 80, "start": ["m2"], "end": ["m4", "x1"],
     "points": [[0, 20000], [20000, 20000]]},
    {"name": "m4", "class": "motorway", "length": 1200, "speed": 110, "start": ["m3", "x1"], "end": ["m5"]},
    {"name": "x1", "class": "ramp", "length": 400, "speed": 60, "start": ["m3", "m4"], "end": []})";
const std::string kTile4004 = R"(
    {"name": "m5", "class": "motorway", "length": 800, "speed": 110, "oneWay": 1, "start": ["m4"], "end": ["g1"]},
    {"name": "g1", "class": "motorway", "length": 600, "speed": 110, "oneWay": 2, "start": ["m5"], "end": []},
    {"name": "p1", "class": "primary", "length": 300, "speed": 80, "start": [], "end": ["p2"]},
    {"name": "p2", "class": "primary", "length": 200, "speed": 80, "oneWay": 1, "start": ["p1"], "end": ["p3"]},
    {"name": "p3", "class": "primary", "length": 400, "speed": 80, "start": ["p2"], "end": []})";

double Time(uint32_t length, uint32_t speed)
{
    return std::floor(double(length * 16u) * 3.6 / double(speed) + 0.5);
}

class RoutingHierarchy : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Map.OpenJson(Description())) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    virtual std::string Description() const { return Map(kTile4002, kTile4003, kTile4004); }
    std::unique_ptr<DBReader::TLinkRoutingData> Read(const std::string& name)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
        EXPECT_NE(m_Map.Id(name), 0u) << name;
        EXPECT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(m_Map.Id(name)))) << name;
        return r;
    }
    // The names of the links a record connects to at its start (end false) or end.
    std::set<std::string> Connected(const DBReader::TLinkRoutingData& r, bool end)
    {
        std::set<std::string> out;
        const uint32 first = end ? r.nbConnStartCount : 0, count = end ? r.nbConnEndCount : r.nbConnStartCount;
        for (uint32 k = first; k < first + count; ++k)
            for (const auto& id : m_Map.Tree().linkIds)
                if (id.second == (uint64(r.arrConnections[k].unTileId) << 32 | r.arrConnections[k].unOffset))
                    out.insert(id.first);
        return out;
    }
    // A shortcut's components by name, in order.
    std::vector<std::string> Components(const std::string& shortcut)
    {
        const std::unique_ptr<DBReader::TLinkRoutingData> r = Read(shortcut);
        int64 ids[16] = {};
        const uint32 n = m_Map.Reader()->ReadUFComposedData(uint32(r->ullLinkId), uint32(r->ullLinkId >> 32), 0, ids,
                                                            m_pTools->GetCustomization(), nullptr);
        std::vector<std::string> out;
        for (uint32 k = 0; k < n && k < 16; ++k)
            for (const auto& id : m_Map.Tree().linkIds)
                if (id.second == uint64(ids[k]))
                    out.push_back(id.first);
        return out;
    }

    qortest::RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
};

TEST_F(RoutingHierarchy, LevelsComeFromTheRoadClass)
{
    const std::pair<const char*, uint32> kCases[] = {{"m1", 0}, {"m3", 1}, {"x1", 1}, {"m2", 2},
                                                      {"s1", 3}, {"l1", 4}, {"s2", 4}};
    for (const auto& c : kCases)
        EXPECT_EQ(Read(c.first)->nbRoadClass, c.second) << c.first;
}

TEST_F(RoutingHierarchy, TheBaseValuesNameTheShortcutLevel)
{
    const DBReader::CMapBaseValues* values = m_Map.Reader()->MapBaseValues();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->UF_LEVEL_SHIFT, 2u);
    EXPECT_EQ(values->UF_ID_SELECTOR, 1u);
    EXPECT_EQ(values->UF_MAX_COMPOSED_SIZE, 3u);
    EXPECT_EQ(m_Map.Tree().hierarchy.longestChain, 3u);
    // ~m1, ~m4, ~x1, ~m5, ~g1, ~q1, ~q2, ~p1, ~p2, ~p3.
    EXPECT_EQ(m_Map.Tree().hierarchy.shortcuts, 10u);
}

// Chains end at junctions, at the unified tile edge, where one-way links disagree and where a
// link is missing; each shortcut joins those meeting at its ends, and only those.
TEST_F(RoutingHierarchy, ShortcutsStandForTheChainsAndMeetAtTheirEnds)
{
    struct TCase {
        const char* shortcut;
        std::vector<std::string> components;
        std::set<std::string> start, end;
        uint32 direction, length;
    };
    const TCase kCases[] = {
        {"~m1", {"m1", "m2", "m3"}, {}, {"~m4", "~x1"}, 0, 2600},
        {"~m4", {"m4"}, {"~m1", "~x1"}, {"~m5"}, 0, 1200},
        {"~x1", {"x1"}, {"~m1", "~m4"}, {}, 0, 400},
        {"~m5", {"m5"}, {"~m4"}, {"~g1"}, 1, 800},
        {"~g1", {"g1"}, {"~m5"}, {}, 2, 600},
        // The one-way link stands alone: the road's two-way parts keep both ways.
        {"~p1", {"p1"}, {}, {"~p2"}, 0, 300},
        {"~p2", {"p2"}, {"~p1"}, {"~p3"}, 1, 200},
        {"~p3", {"p3"}, {"~p2"}, {}, 0, 400},
        {"~q1", {"q1"}, {}, {}, 0, 500},
        {"~q2", {"q2"}, {}, {}, 0, 500},
    };
    for (const TCase& c : kCases) {
        const std::unique_ptr<DBReader::TLinkRoutingData> r = Read(c.shortcut);
        EXPECT_EQ(r->nbRoadClass, 255u) << c.shortcut;
        EXPECT_EQ(r->unLength, c.length) << c.shortcut;
        EXPECT_EQ(r->unAttributes & 3, c.direction) << c.shortcut;
        EXPECT_EQ(Components(c.shortcut), c.components) << c.shortcut;
        EXPECT_EQ(Connected(*r, false), c.start) << c.shortcut;
        EXPECT_EQ(Connected(*r, true), c.end) << c.shortcut;
        // Its first and last component name it, the middle ones nothing (the search warns of a
        // middle component that names a shortcut, and the map tools walk back over them).
        for (size_t i = 0; i < c.components.size(); ++i) {
            const bool end = i == 0 || i + 1 == c.components.size();
            EXPECT_EQ(Read(c.components[i])->unUFLinkRef, end ? uint32(m_Map.Id(c.shortcut)) : 0xFFFFFFFFu)
                << c.components[i];
        }
    }
    for (const char* local : {"s1", "s2", "l1"})
        EXPECT_EQ(Read(local)->unUFLinkRef, 0xFFFFFFFFu) << local;
    // The shortcut's points are its end nodes: m1's first, m3's last.
    const std::unique_ptr<DBReader::TLinkRoutingData> a = Read("~m1"), m1 = Read("m1");
    const int west = -576000000 + 4002 * 46880;
    EXPECT_NEAR(a->ptStart.x, west, 4);
    EXPECT_NEAR(a->ptEnd.x, west + 46880 + 20000, 4);
    EXPECT_LT(a->ptStart.x, m1->ptStart.x);
}

// The turn cost from m1 into m2 is folded into the way on, not the way back; m2's own reverse
// speed makes the two ways differ, so the shortcut stores a reverse speed.
TEST_F(RoutingHierarchy, AShortcutsSpeedsGiveItsComponentsTimeWithTheTurnsBetweenThem)
{
    const std::unique_ptr<DBReader::TLinkRoutingData> r = Read("~m1");
    const double on = Time(1000, 100) + Time(700, 70) + Time(900, 80) + 2 * 3 * 16;
    const double back = Time(1000, 100) + Time(700, 50) + Time(900, 80);
    ASSERT_GT(r->nbSpeed, 0u);
    ASSERT_GT(r->nbSpeedReverse, 0u);
    EXPECT_NE(r->nbSpeed, r->nbSpeedReverse);
    // A whole km/h either side would miss by more.
    for (const auto& way : {std::make_pair(uint32(r->nbSpeed), on), std::make_pair(uint32(r->nbSpeedReverse), back)}) {
        const double miss = std::fabs(Time(2600, way.first) - way.second);
        EXPECT_LE(miss, std::fabs(Time(2600, way.first + 1) - way.second));
        EXPECT_LE(miss, std::fabs(Time(2600, way.first - 1) - way.second));
        EXPECT_LT(miss / way.second, 0.01);
    }
    const mapwriter::THierarchyReport& report = m_Map.Tree().hierarchy;
    EXPECT_GT(report.componentTime, 0u);
    EXPECT_LT(std::fabs(report.worstExcessRatio), 0.01);
}

// A motorway k1 .. k9 in a map without the routing flags word, with a local bypass y beside k2
// (from k2's first node to its last). A shortcut gives back its components' attributes, so a chain
// ends where they change; a link whose attributes its record cannot hold (bit 10, which such
// maps read back as bit 24) or with a manoeuvre record about itself joins none; a turn ban ends the
// chain and holds between the shortcuts.
class RoutingHierarchyAttributes : public RoutingHierarchy {
protected:
    std::string Description() const override
    {
        std::string tile;
        const char* const kExtra[] = {R"("attributes": 4096)", R"("attributes": 4096)", "",
                                      R"("cdm": [{"flags": 28, "to": "k5"}])", R"("cdm": [{"flags": 44, "to": "k4"}])",
                                      R"("drawType": 15)", R"("attributes": 1024)",
                                      R"("cdm": [{"flags": 2052, "to": "k8"}])", R"("secondAttributes": 128)"};
        for (int k = 1; k <= 9; ++k) {
            const std::string name = "k" + std::to_string(k);
            std::string start = k > 1 ? "\"k" + std::to_string(k - 1) + "\"" : "";
            std::string end = k < 9 ? "\"k" + std::to_string(k + 1) + "\"" : "";
            if (k == 1)
                end += ", \"y\"";
            if (k == 2) {
                start += ", \"y\"";
                end += ", \"y\"";
            }
            if (k == 3)
                start += ", \"y\"";
            tile += std::string(k > 1 ? ", " : "") + R"({"name": ")" + name + R"(", "class": "motorway", "length": 100, )" +
                    (*kExtra[k - 1] ? std::string(kExtra[k - 1]) + ", " : "") + R"("start": [)" + start +
                    R"(], "end": [)" + end + "]}";
        }
        tile += R"(, {"name": "y", "length": 300, "start": ["k1", "k2"], "end": ["k2", "k3"]})";
        return Map(tile, "", "");
    }
};

TEST_F(RoutingHierarchyAttributes, AShortcutGivesBackItsComponentsAttributesAndBans)
{
    const struct {
        const char* shortcut;
        std::vector<std::string> components;
        uint32 attributes; // unAttributes beyond the direction code and what the record holds
        std::set<std::string> start, end;
    } kCases[] = {
        {"~k1", {"k1", "k2"}, 0x1000, {}, {"~k3"}},
        {"~k3", {"k3", "k4"}, 0, {"~k1"}, {"~k5"}},
        {"~k5", {"k5"}, 0, {"~k3"}, {"~k6"}},
        {"~k6", {"k6"}, 1u << 24, {"~k5"}, {}},
        {"~k9", {"k9"}, 1u << 23, {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shortcut);
        const std::unique_ptr<DBReader::TLinkRoutingData> r = Read(c.shortcut);
        EXPECT_EQ(Components(c.shortcut), c.components);
        EXPECT_EQ(r->unAttributes & ~0x807u, c.attributes);
        EXPECT_EQ(r->unAttributes & ~0x807u, Read(c.components.front())->unAttributes & ~0x807u);
        EXPECT_EQ(Connected(*r, false), c.start);
        EXPECT_EQ(Connected(*r, true), c.end);
    }
    for (const char* alone : {"k7", "k8"}) {
        EXPECT_EQ(m_Map.Tree().linkIds.count(std::string("~") + alone), 0u) << alone;
        EXPECT_EQ(Read(alone)->unUFLinkRef, 0xFFFFFFFFu) << alone;
    }
    // The ban from k4 into k5: forward on ~k3 into ~k5, backward on ~k5 from ~k3.
    const struct {
        const char *shortcut, *to;
        uint32 flags;
    } kBans[] = {{"~k3", "~k5", 28}, {"~k5", "~k3", 44}};
    for (const auto& b : kBans) {
        const std::unique_ptr<DBReader::TLinkRoutingData> r = Read(b.shortcut);
        ASSERT_EQ(r->nCdmCount, 1) << b.shortcut;
        EXPECT_EQ(r->arrCdm[0].unFlags, b.flags) << b.shortcut;
        EXPECT_EQ(r->arrCdm[0].unRef1, uint32(m_Map.Id(b.to))) << b.shortcut;
        EXPECT_EQ(r->arrCdm[0].unRef1Tile, uint32(m_Map.Id(b.to) >> 32)) << b.shortcut;
    }
    EXPECT_EQ(Read("~k1")->nCdmCount, 0);
}

// A ferry on a primary road ends the road's chains at both its ends and joins no shortcut: the
// search adds its boarding penalty to the detailed link only, and a shortcut over it would carry
// the ferry's time without that penalty.
class RoutingHierarchyFerries : public qortest::ApiThreadTest {};

TEST_F(RoutingHierarchyFerries, AFerryEndsTheChainsAndJoinsNoShortcut)
{
    const std::string tile = R"(
        {"name": "f1", "class": "primary", "length": 300, "speed": 80, "start": [], "end": ["f2"]},
        {"name": "f2", "class": "primary", "length": 900, "speed": 80, "drawType": 25, "start": ["f1"], "end": ["f3"]},
        {"name": "f3", "class": "primary", "length": 400, "speed": 80, "start": ["f2"], "end": ["f4"]},
        {"name": "f4", "class": "primary", "length": 500, "speed": 80, "start": ["f3"], "end": []})";
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(Map(tile, "", ""))) << map.Error();
    {
        const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        const auto& ids = map.Tree().linkIds;
        EXPECT_EQ(map.Tree().hierarchy.shortcuts, 2u);
        EXPECT_EQ(ids.count("~f2"), 0u);
        const struct {
            const char* link;
            const char* shortcut; // its shortcut, or none
        } kCases[] = {{"f1", "~f1"}, {"f2", nullptr}, {"f3", "~f3"}, {"f4", "~f3"}};
        for (const auto& c : kCases) {
            std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
            ASSERT_TRUE(tools->ReadLinkRouteData(r.get(), int64(map.Id(c.link)))) << c.link;
            EXPECT_EQ(r->nbRoadClass, 2u) << c.link;
            EXPECT_EQ(r->unUFLinkRef, c.shortcut ? uint32(map.Id(c.shortcut)) : 0xFFFFFFFFu) << c.link;
        }
        // ~f1 meets nothing at its end: the ferry is no shortcut.
        std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
        ASSERT_TRUE(tools->ReadLinkRouteData(r.get(), int64(map.Id("~f1"))));
        EXPECT_EQ(r->unLength, 300u);
        EXPECT_EQ(r->nbConnEndCount, 0u);
    }
    map.Close();
}

// A description the hierarchy cannot honour is refused with the link that breaks it, and no file
// is left in the tree.
TEST(RoutingHierarchyRefusals, RefusedNamingTheLinkAndNothingWritten)
{
    std::string star;
    for (int k = 0; k < 20; ++k) {
        std::string others;
        for (int o = 0; o < 20; ++o)
            if (o != k)
                others += std::string(others.empty() ? "" : ", ") + "\"r" + std::to_string(o) + "\"";
        star += std::string(k ? ", " : "") + R"({"name": "r)" + std::to_string(k) +
                R"(", "class": "motorway", "start": [)" + others + R"(], "end": []})";
    }
    std::string withParts = Map(kTile4002, kTile4003, kTile4004);
    withParts.insert(withParts.find("\"tiles\""),
                     R"("unified": [{"selector": 0, "column": 1000, "row": 500, "links": [{"name": "U"}]}], )");
    std::string noUnifiedType = Map(kTile4002, kTile4003, kTile4004);
    noUnifiedType.replace(noUnifiedType.find("\"type\": 2"), 9, "\"type\": 3");
    const std::pair<std::string, std::string> kCases[] = {
        {Map(kTile4002, kTile4003, kTile4004, R"("ufMaxComposedSize": 2, )"), "link m1 starts a chain of 3 links"},
        {Map(star, "", ""), "bytes, over its 64-byte slot"},
        {withParts, "unified link U: more shortcut networks"},
        {Map(R"({"name": "own", "class": "motorway", "shortcut": "U", "start": [], "end": []})", "", ""),
         "link own names a shortcut"},
        {noUnifiedType, "unified data type (2)"},
    };
    for (const auto& c : kCases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::WriteRoutingTree(c.first, dir.path().toStdString(), tree, error)) << c.second;
        EXPECT_NE(error.find(c.second), std::string::npos) << error;
        EXPECT_TRUE(tree.files.empty() && tree.linkIds.empty()) << c.second;
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << c.second;
    }
}

} // namespace RoutingHierarchy_test
} // namespace
