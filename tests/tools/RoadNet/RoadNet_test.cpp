// The road networks of the routing tests: a grid's description read back through the map reader
// (links, one-ways, speeds, ferries, motorways, turn costs), the edge graph and the .osm XML set
// beside what the reader gives, and a hand-written town read from .osm.
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <DBTools/UFUtils.h>
#include <RoadNet/EdgeGraph.h>
#include <RoadNet/Grid.h>
#include <RoadNet/Manoeuvres.h>
#include <RoadNet/OsmXml.h>
#include <RoadNet/RoutingDescription.h>
#include <RoadNet/Terrain.h>
#include <Routing/Description/LinkDD.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace {
namespace RoadNet_test {

constexpr uint32_t kFerryAttribute = 0x2000, kMotorwayAttribute = 0x4000;

roadnet::TGridOptions Rich(uint32_t rows, uint32_t columns, uint32_t seed)
{
    roadnet::TGridOptions o;
    o.rows = rows;
    o.columns = columns;
    o.seed = seed;
    o.ferriesPerMille = 80;
    o.motorwaysPerMille = 120;
    o.minSpeed = 20;
    o.maxSpeed = 120;
    o.perDirection = true;
    o.maxTurn = 15;
    return o;
}

// A network written as a map tree and opened by a toolbox, its records read by link name.
class RoadNetMapTest : public qortest::ApiThreadTest {
protected:
    void TearDown() override
    {
        m_pTools.reset();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    void Open(const roadnet::TNetwork& net)
    {
        std::string error;
        const std::string json = roadnet::RoutingDescription(net, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
        for (const auto& named : m_Map.Tree().linkIds)
            m_Names[named.second] = named.first;
    }
    std::unique_ptr<DBReader::TLinkRoutingData> Record(const std::string& name)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
        EXPECT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(m_Map.Id(name)))) << name;
        return r;
    }
    // The link a connection entry names.
    std::string Named(const DBReader::TLinkConnectedLinks& c) const
    {
        const auto found = m_Names.find(uint64(c.unTileId) << 32 | c.unOffset);
        return found == m_Names.end() ? "?" : found->second;
    }

    qortest::RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
    std::map<uint64_t, std::string> m_Names;
};

// Every link as the reader gives it back: length, level, direction, both speeds, ferry and
// motorway attributes (draw types 25, 0 and 8), the connections at each end by name and the turn
// bytes (twice the stored value where stored, else 0).
TEST_F(RoadNetMapTest, AGridsDescriptionReadsBackLinkByLink)
{
    const roadnet::Grid grid(Rich(14, 21, 5));
    const roadnet::TNetwork& net = grid.Network();
    ASSERT_NO_FATAL_FAILURE(Open(net));
    std::set<uint32_t> drawTypes;
    uint32_t oneWays = 0, turnsSeen = 0;
    for (uint32_t i = 0; i < net.links.size(); ++i) {
        const roadnet::TLink& l = net.links[i];
        SCOPED_TRACE(l.name);
        const std::unique_ptr<DBReader::TLinkRoutingData> r = Record(l.name);
        EXPECT_EQ(r->unLength, l.length);
        EXPECT_EQ(r->nbRoadClass, l.level);
        EXPECT_EQ(r->nbDirection, l.oneWay);
        EXPECT_EQ(r->nbSpeed, l.speed);
        EXPECT_EQ(r->nbSpeedReverse, l.reverseSpeed);
        EXPECT_EQ(r->nbLinkDrawType, l.drawType);
        EXPECT_EQ((r->unAttributes & kFerryAttribute) != 0, l.IsFerry());
        EXPECT_EQ((r->unAttributes & kMotorwayAttribute) != 0, l.IsMotorway());
        EXPECT_EQ(r->unUFLinkRef != 0xFFFFFFFFu, !l.shortcut.empty());
        drawTypes.insert(l.drawType);
        oneWays += l.oneWay != 0;
        uint32_t at = 0;
        for (bool atEnd : {false, true}) {
            const std::vector<uint32_t> conns = net.Connections(i, atEnd);
            ASSERT_EQ(atEnd ? r->nbConnEndCount : r->nbConnStartCount, conns.size());
            const std::vector<uint8_t>& turns = atEnd ? l.endTurns : l.startTurns;
            EXPECT_EQ(!turns.empty(), net.StoresTurns(i, atEnd));
            for (size_t k = 0; k < conns.size(); ++k, ++at) {
                EXPECT_EQ(Named(r->arrConnections[at]), net.links[conns[k]].name);
                EXPECT_EQ(r->arrConnections[at].nbRoadClass, net.links[conns[k]].level);
                const uint32_t turn = turns.empty() ? 0 : 2u * turns[k];
                EXPECT_EQ(r->arrConnections[at].nbTurnCost, turn);
                turnsSeen += turn != 0;
            }
        }
    }
    // The grid has all it was asked for.
    EXPECT_EQ(drawTypes, (std::set<uint32_t>{roadnet::kDrawMotorway, roadnet::kDrawPlain, roadnet::kDrawMotorwayLink,
                                              roadnet::kDrawFerry}));
    EXPECT_GT(oneWays, 5u);
    EXPECT_GT(turnsSeen, 100u);
}

// A levelled grid: the links along every 16th row and column are level-0 motorways, every 8th
// level 1, every 4th level 2, every 2nd level 3, the rest level 4, each level at its own speed,
// as the records and their connection entries give them back; a unified level of 9 makes unified
// tiles of 8 x 8 detailed tiles, which the map's base values show, and the unified links' records
// give the level asked for below 0.
class RoadNetLevelsTest : public RoadNetMapTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RoadNetLevelsTest, ALevelledGridReadsBackItsLevelsAndUnifiedLevel)
{
    roadnet::TGridOptions o;
    o.rows = 34;
    o.columns = 70;
    o.seed = 3;
    o.levelEvery = 16;
    o.unifiedLevel = 9;
    o.unifiedLinkLevel = GetParam();
    const roadnet::Grid grid(o);
    const roadnet::TNetwork& net = grid.Network();
    ASSERT_NO_FATAL_FAILURE(Open(net));
    const DBReader::CMapBaseValues* values = m_Map.Reader()->MapBaseValues();
    EXPECT_EQ(int(values->MAP_DETAILED_LEVEL) - int(values->UF_LEVEL_SHIFT), 9);

    const uint32_t speeds[5] = {110, 90, 70, 50, 30};
    uint32_t perLevel[5] = {};
    grid.ForEachLink([&](uint32_t r, uint32_t c, bool east, uint32_t i) {
        const uint32_t along = east ? r : c;
        const uint32_t level = along % 16 == 0 ? 0 : along % 8 == 0 ? 1 : along % 4 == 0 ? 2 : along % 2 == 0 ? 3 : 4;
        const roadnet::TLink& l = net.links[i];
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.level, level);
        ++perLevel[level];
        const std::unique_ptr<DBReader::TLinkRoutingData> rec = Record(l.name);
        EXPECT_EQ(rec->nbRoadClass, level);
        EXPECT_EQ(rec->nbSpeed, speeds[level]);
        EXPECT_EQ((rec->unAttributes & kMotorwayAttribute) != 0, level == 0);
        // Each connection entry carries the level of the link it names.
        std::map<std::string, uint32_t> levels;
        for (bool atEnd : {false, true})
            for (uint32_t n : net.Connections(i, atEnd))
                levels[net.links[n].name] = net.links[n].level;
        for (uint32_t k = 0; k < uint32_t(rec->nbConnStartCount + rec->nbConnEndCount); ++k) {
            const auto found = levels.find(Named(rec->arrConnections[k]));
            ASSERT_NE(found, levels.end());
            EXPECT_EQ(rec->arrConnections[k].nbRoadClass, found->second);
        }
        EXPECT_EQ(rec->unUFLinkRef != 0xFFFFFFFFu, !l.shortcut.empty());
    });
    for (uint32_t level = 0; level < 5; ++level)
        EXPECT_GT(perLevel[level], 20u) << level;

    // 70 columns of nodes reach into a second unified tile of 64.
    ASSERT_EQ(net.unified.size(), 2u * o.rows);
    for (const roadnet::TUnifiedLink& u : net.unified) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(u.column, (uint32_t(roadnet::Grid::kFirstColumn) >> 3) + (u.name.back() == '1' ? 1 : 0));
        if (u.components.empty())
            continue;
        const std::unique_ptr<DBReader::TLinkRoutingData> rec = Record(u.name);
        EXPECT_EQ(rec->nbRoadClass, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(UnifiedLinkLevels, RoadNetLevelsTest, ::testing::Values(254u, 255u));

// A grid written with the road hierarchy, its major roads whole, plain (primary every 20th line,
// secondary halfway, local streets between) and levelled: every link's record has the level of
// its class; the major lines keep all their links both ways and no ferry while the local streets
// keep their gaps, one-ways and ferries; each link of levels 0..2 is a component of exactly one of the writer's
// shortcuts, which lists its components end to end, its first and last naming it back and the
// middle ones nothing, its length theirs; no other link names a shortcut.
TEST_F(RoadNetMapTest, AGridWrittenWithTheHierarchyHasShortcutsOverItsWholeMajorRoads)
{
    const struct {
        const char* name;
        uint32_t levelEvery;
        // The levels kept whole: a plain grid's primary and secondary lines, a levelled grid's 0..2.
        uint32_t wholeUpTo;
    } cases[] = {{"plain", 0, 3}, {"levelled", 16, 2}};
    for (const auto& g : cases) {
        SCOPED_TRACE(g.name);
        m_pTools.reset();
        m_Map.Close();
        m_Names.clear();
        roadnet::TGridOptions o = Rich(34, 44, 9);
        o.levelEvery = g.levelEvery;
        o.wholeMajorRoads = true;
        o.hierarchy = true;
        const roadnet::Grid grid(o);
        const roadnet::TNetwork& net = grid.Network();
        ASSERT_TRUE(net.hierarchy);
        ASSERT_TRUE(net.unified.empty());
        ASSERT_NO_FATAL_FAILURE(Open(net));
        CUFUtils utils;
        ASSERT_TRUE(utils.SetInfo(m_pTools.get()));

        const auto lineLevel = [&](uint32_t along) -> uint32_t {
            if (g.levelEvery)
                return along % 16 == 0 ? 0 : along % 8 == 0 ? 1 : along % 4 == 0 ? 2 : along % 2 == 0 ? 3 : 4;
            return along % 20 == 0 ? 2 : along % 20 == 10 ? 3 : 4;
        };
        // Which links name each shortcut, from the components' records.
        std::map<std::string, std::vector<std::string>> named;
        std::set<std::string> major;
        uint32_t localOneWays = 0, localFerries = 0, majorLinks = 0;
        grid.ForEachLink([&](uint32_t r, uint32_t c, bool east, uint32_t i) {
            const roadnet::TLink& l = net.links[i];
            SCOPED_TRACE(l.name);
            const uint32_t level = lineLevel(east ? r : c);
            const std::unique_ptr<DBReader::TLinkRoutingData> rec = Record(l.name);
            EXPECT_EQ(rec->nbRoadClass, level);
            if (level <= g.wholeUpTo) {
                EXPECT_EQ(rec->nbDirection, 0u);
                EXPECT_EQ(rec->unAttributes & kFerryAttribute, 0u);
                ++majorLinks;
            } else {
                localOneWays += rec->nbDirection != 0;
                localFerries += (rec->unAttributes & kFerryAttribute) != 0;
            }
            if (level <= 2)
                major.insert(l.name);
            else
                EXPECT_EQ(rec->unUFLinkRef, 0xFFFFFFFFu);
            if (rec->unUFLinkRef == 0xFFFFFFFFu)
                return;
            int64 ufId = int64(rec->unUFLinkRef);
            ASSERT_TRUE(m_pTools->ComputeUnifiedTileIdFromDetId(uint32_t(rec->ullLinkId >> 32), ufId));
            const auto shortcut = m_Names.find(uint64_t(ufId));
            ASSERT_NE(shortcut, m_Names.end());
            named[shortcut->second].push_back(l.name);
        });
        // Whole major lines: every link between neighbours along them is there.
        uint32_t expectedMajor = 0;
        for (uint32_t r = 0; r < o.rows; ++r)
            expectedMajor += lineLevel(r) <= g.wholeUpTo ? o.columns - 1 : 0;
        for (uint32_t c = 0; c < o.columns; ++c)
            expectedMajor += lineLevel(c) <= g.wholeUpTo ? o.rows - 1 : 0;
        EXPECT_EQ(majorLinks, expectedMajor);
        EXPECT_GT(localOneWays, 20u);
        EXPECT_GT(localFerries, 20u);
        EXPECT_LT(net.links.size(), size_t(o.rows * (o.columns - 1) + o.columns * (o.rows - 1)));

        ASSERT_GT(named.size(), 10u);
        std::map<std::string, uint32_t> index;
        for (uint32_t i = 0; i < net.links.size(); ++i)
            index[net.links[i].name] = i;
        std::multiset<std::string> covered;
        for (const auto& n : named) {
            SCOPED_TRACE(n.first);
            const std::unique_ptr<DBReader::TLinkRoutingData> rec = Record(n.first);
            const uint32_t count = utils.ReadUFComponents(*rec);
            ASSERT_GE(count, 1u);
            ASSERT_NE(count, 0xFFFFFFFFu);
            std::vector<std::string> listed;
            uint32_t length = 0;
            const roadnet::TLink* previous = nullptr;
            for (uint32_t k = 0; k < count; ++k)
                listed.push_back(m_Names.at(uint64_t(utils.m_components[k])));
            for (uint32_t k = 0; k < count; ++k) {
                const std::string& name = listed[k];
                covered.insert(name);
                if (k > 0 && k + 1 < count) {
                    EXPECT_EQ(Record(name)->unUFLinkRef, 0xFFFFFFFFu) << name;
                }
                const roadnet::TLink& l = net.links[index.at(name)];
                length += l.length;
                if (previous) {
                    const std::set<uint32_t> ends{previous->from, previous->to};
                    EXPECT_TRUE(ends.count(l.from) || ends.count(l.to)) << previous->name << " then " << name;
                }
                previous = &l;
            }
            // Its ends, and they alone, name it.
            EXPECT_EQ(std::set<std::string>(n.second.begin(), n.second.end()),
                      (std::set<std::string>{listed.front(), listed.back()}));
            EXPECT_EQ(rec->unLength, length);
        }
        // Every major link is a component of one shortcut, and only major links are.
        EXPECT_EQ(std::set<std::string>(covered.begin(), covered.end()), major);
        EXPECT_EQ(covered.size(), major.size());
    }
}

// The edge graph derived again from the records alone: a direction the record permits, left at
// its end node, into each connection entered at the node where it names this link back, in a
// direction that record permits; the turn byte of the leaving record.
TEST_F(RoadNetMapTest, TheEdgeGraphIsTheOneTheRecordsGive)
{
    const roadnet::Grid grid(Rich(12, 12, 9));
    const roadnet::TNetwork& net = grid.Network();
    ASSERT_NO_FATAL_FAILURE(Open(net));
    std::map<std::string, std::unique_ptr<DBReader::TLinkRoutingData>> records;
    for (const roadnet::TLink& l : net.links)
        records[l.name] = Record(l.name);
    const auto permits = [](const DBReader::TLinkRoutingData& r, bool forward) {
        return r.nbDirection != (forward ? 2 : 1);
    };
    std::set<std::tuple<std::string, bool, std::string, bool, uint32_t>> fromRecords, fromGraph;
    for (const auto& named : records) {
        const DBReader::TLinkRoutingData& r = *named.second;
        for (bool forward : {true, false}) {
            if (!permits(r, forward))
                continue;
            // Forward: left at the last node, the end group.
            const uint32_t begin = forward ? r.nbConnStartCount : 0;
            const uint32_t end = forward ? r.nbConnStartCount + r.nbConnEndCount : r.nbConnStartCount;
            for (uint32_t k = begin; k < end; ++k) {
                const std::string next = Named(r.arrConnections[k]);
                const DBReader::TLinkRoutingData& n = *records.at(next);
                for (uint32_t m = 0; m < uint32_t(n.nbConnStartCount + n.nbConnEndCount); ++m) {
                    // Entered at its first node (forward) where its start group names this link.
                    const bool nextForward = m < n.nbConnStartCount;
                    if (Named(n.arrConnections[m]) == named.first && permits(n, nextForward))
                        fromRecords.emplace(named.first, forward, next, nextForward, r.arrConnections[k].nbTurnCost);
                }
            }
        }
    }
    const roadnet::TEdgeGraph g = roadnet::BuildEdgeGraph(net);
    ASSERT_EQ(g.firstEdge.size(), g.vertices.size() + 1);
    for (uint32_t v = 0; v < g.vertices.size(); ++v)
        for (uint32_t e = g.firstEdge[v]; e < g.firstEdge[v + 1]; ++e) {
            const roadnet::TEdge& x = g.edges[e];
            ASSERT_EQ(x.from, v);
            fromGraph.emplace(net.links[g.vertices[x.from].link].name, g.vertices[x.from].forward,
                              net.links[g.vertices[x.to].link].name, g.vertices[x.to].forward, x.turn);
        }
    EXPECT_EQ(fromGraph.size(), g.edges.size());
    EXPECT_EQ(fromGraph, fromRecords);
    // Vertices carry their direction's speed and what the record says of ferries and motorways.
    for (const roadnet::TEdgeVertex& v : g.vertices) {
        const DBReader::TLinkRoutingData& r = *records.at(net.links[v.link].name);
        EXPECT_EQ(v.speed, v.forward ? r.nbSpeed : r.nbSpeedReverse);
        EXPECT_EQ(v.length, r.unLength);
        EXPECT_EQ(v.allowed, permits(r, v.forward));
        EXPECT_EQ(v.ferry, (r.unAttributes & kFerryAttribute) != 0);
        EXPECT_EQ(v.motorway, (r.unAttributes & kMotorwayAttribute) != 0);
    }
}

// Class speeds: primaries 80 and secondaries 60 km/h both ways, local streets 30, 40 or 50 each
// way, ferries as drawn; the links, their classes and the other draws stay the grid's without.
TEST(RoadNetGrid, ClassSpeedsFollowTheRoadClass)
{
    const roadnet::Grid drawn(Rich(41, 43, 5));
    roadnet::TGridOptions o = Rich(41, 43, 5);
    o.classSpeeds = true;
    const roadnet::Grid classed(o);
    const std::vector<roadnet::TLink>& a = drawn.Network().links;
    const std::vector<roadnet::TLink>& b = classed.Network().links;
    ASSERT_EQ(a.size(), b.size());
    std::set<uint32_t> local;
    uint32_t perClass[3] = {};
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(b[i].name);
        ASSERT_EQ(b[i].name, a[i].name);
        EXPECT_EQ(b[i].roadClass, a[i].roadClass);
        EXPECT_EQ(b[i].oneWay, a[i].oneWay);
        EXPECT_EQ(b[i].drawType, a[i].drawType);
        if (b[i].IsFerry()) {
            EXPECT_EQ(b[i].speed, a[i].speed);
            EXPECT_EQ(b[i].reverseSpeed, a[i].reverseSpeed);
            continue;
        }
        switch (b[i].roadClass) {
        case roadnet::ERoadClass::Primary:
            ++perClass[0];
            EXPECT_EQ(b[i].speed, 80u);
            EXPECT_EQ(b[i].reverseSpeed, 80u);
            break;
        case roadnet::ERoadClass::Secondary:
            ++perClass[1];
            EXPECT_EQ(b[i].speed, 60u);
            EXPECT_EQ(b[i].reverseSpeed, 60u);
            break;
        default:
            ++perClass[2];
            local.insert(b[i].speed);
            local.insert(b[i].reverseSpeed);
        }
    }
    EXPECT_EQ(local, (std::set<uint32_t>{30, 40, 50}));
    for (uint32_t n : perClass)
        EXPECT_GT(n, 20u);
}

// The .osm XML holds the same network: node positions to the unit, each link one way between
// its nodes with its class, one-way, speeds and name; a node's coordinates as written literally.
// Lengths agree when the grid measures on the sphere as the town reader does.
TEST(RoadNetOsm, TheXmlHoldsTheSameNetwork)
{
    roadnet::TGridOptions options = Rich(9, 10, 3);
    options.sphericalLengths = true;
    const roadnet::Grid grid(options);
    const roadnet::TNetwork& net = grid.Network();
    const std::string xml = roadnet::OsmXml(net);
    char first[128];
    std::snprintf(first, sizeof first, "<node id=\"1\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>",
                  double(net.nodes[0].second) / 3.2e6, double(net.nodes[0].first) / 3.2e6);
    EXPECT_NE(xml.find(first), std::string::npos);
    EXPECT_NE(xml.find("<tag k=\"route\" v=\"ferry\"/>"), std::string::npos);
    roadnet::TNetwork back;
    std::string error;
    ASSERT_TRUE(roadnet::ReadOsmTown(xml, back, error)) << error;
    ASSERT_EQ(back.links.size(), net.links.size());
    ASSERT_EQ(back.nodes.size(), net.nodes.size());
    for (size_t i = 0; i < net.links.size(); ++i) {
        const roadnet::TLink& a = net.links[i];
        const roadnet::TLink& b = back.links[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(b.name, a.name + ".1");
        EXPECT_EQ(back.nodes[b.from], net.nodes[a.from]);
        EXPECT_EQ(back.nodes[b.to], net.nodes[a.to]);
        EXPECT_EQ(b.via, a.via);
        EXPECT_EQ(b.length, a.length);
        EXPECT_EQ(b.oneWay, a.oneWay);
        EXPECT_EQ(b.speed, a.speed);
        EXPECT_EQ(b.reverseSpeed, a.reverseSpeed);
        EXPECT_EQ(b.drawType, a.drawType);
        // A ferry has no highway class, a motorway's road type gives its own; the others' class
        // reads back.
        if (!a.IsFerry() && !a.IsMotorway()) {
            EXPECT_EQ(b.roadClass, a.roadClass);
        }
    }
}

// The edge graph as text: a vertex a line with the link's name last (a town's hold spaces), then
// the edges; a direction the one-way forbids is listed but has no edge.
TEST(RoadNetEdgeGraph, TheTextListsEveryVertexThenTheEdges)
{
    roadnet::TNetwork net;
    net.nodes = {{0, 0}, {100, 0}, {200, 0}};
    net.links.resize(2);
    net.links[0].name = "a";
    net.links[0].to = 1;
    net.links[0].length = 100;
    net.links[1].name = "b st";
    net.links[1].from = 1;
    net.links[1].to = 2;
    net.links[1].length = 200;
    net.links[1].speed = net.links[1].reverseSpeed = 60;
    net.links[1].oneWay = 1;
    net.links[1].drawType = roadnet::kDrawFerry;
    net.IndexMeetings();
    EXPECT_EQ(roadnet::EdgeGraphText(net, roadnet::BuildEdgeGraph(net)), "v 0 f 100 50 1 0 0 a\n"
                                                                          "v 1 b 100 50 1 0 0 a\n"
                                                                          "v 2 f 200 60 1 1 0 b st\n"
                                                                          "v 3 b 200 60 0 1 0 b st\n"
                                                                          "e 0 2 0\n");
}

std::string Town()
{
    QFile file(":/roadnet/town.osm");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
}

const roadnet::TLink* Find(const roadnet::TNetwork& net, const std::string& name)
{
    for (const roadnet::TLink& l : net.links)
        if (l.name == name)
            return &l;
    return nullptr;
}

// The hand-written town: ways split at their junctions (the building skipped, the motorway's
// shape point kept), tags as link attributes, and a map tree written from it that the reader
// opens.
TEST_F(RoadNetMapTest, AHandWrittenTownIsRead)
{
    roadnet::TNetwork town;
    std::string error;
    ASSERT_TRUE(roadnet::ReadOsmTown(Town(), town, error)) << error;
    EXPECT_EQ(town.links.size(), 17u);
    EXPECT_EQ(town.nodes.size(), 12u);
    const struct {
        const char* name;
        uint32_t oneWay, speed, reverse, drawType, level, via, turn;
    } cases[] = {
        {"High Street.2", 0, 50, 50, roadnet::kDrawPlain, 1, 0, 0},
        {"Mill Lane.1", 1, 50, 50, roadnet::kDrawPlain, 0, 0, 0},
        {"Bridge Road.2", 2, 60, 60, roadnet::kDrawPlain, 2, 0, 0},
        {"Church Street.1", 0, 30, 30, roadnet::kDrawPlain, 0, 0, 3},
        {"Ferry.1", 0, 10, 10, roadnet::kDrawFerry, 0, 0, 0},
        {"M1.3", 0, 110, 90, roadnet::kDrawMotorway, 2, 1, 0},
        {"Harbour Way.1", 0, 50, 50, roadnet::kDrawPlain, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const roadnet::TLink* l = Find(town, c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->oneWay, c.oneWay);
        EXPECT_EQ(l->speed, c.speed);
        EXPECT_EQ(l->reverseSpeed, c.reverse);
        EXPECT_EQ(l->drawType, c.drawType);
        EXPECT_EQ(l->level, c.level);
        EXPECT_EQ(l->via.size(), c.via);
        for (const std::vector<uint8_t>* turns : {&l->startTurns, &l->endTurns})
            for (uint8_t t : *turns)
                EXPECT_EQ(t, c.turn);
    }
    // High Street's middle piece: from (51.502, -0.097) to (51.502, -0.094), about 207.6 m.
    const roadnet::TLink* high = Find(town, "High Street.2");
    EXPECT_EQ(town.nodes[high->from], roadnet::TPoint(-310400, 164806400));
    EXPECT_EQ(town.nodes[high->to], roadnet::TPoint(-300800, 164806400));
    EXPECT_NEAR(high->length, 207.6, 1.0);
    // Church Street's first piece meets North Road's first two pieces at node 2: turns stored.
    EXPECT_EQ(Find(town, "Church Street.1")->startTurns.size(), 2u);

    ASSERT_NO_FATAL_FAILURE(Open(town));
    const std::unique_ptr<DBReader::TLinkRoutingData> m1 = Record("M1.3");
    EXPECT_EQ(m1->nbSpeed, 110);
    EXPECT_EQ(m1->nbSpeedReverse, 90);
    EXPECT_NE(m1->unAttributes & kMotorwayAttribute, 0u);
    const std::unique_ptr<DBReader::TLinkRoutingData> church = Record("Church Street.1");
    ASSERT_EQ(church->nbConnStartCount, 2);
    EXPECT_EQ(church->arrConnections[0].nbTurnCost, 6);
}

// The tags of a toll road, a divided road's carriageway and a link within a junction: read from
// .osm, kept by the .osm written back, and in the map the routing record's toll bit (12) and the
// drawing attributes' carriageway (5) and within-junction (3) bits, each only on its own link.
TEST_F(RoadNetMapTest, TollDividedAndJunctionLinksReachTheMap)
{
    const std::string xml =
        "<osm><node id=\"1\" lat=\"51.5\" lon=\"0\"/><node id=\"2\" lat=\"51.5\" lon=\"0.001\"/>"
        "<node id=\"3\" lat=\"51.5001\" lon=\"0.001\"/><node id=\"4\" lat=\"51.5001\" lon=\"0\"/>"
        "<way id=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/><tag k=\"highway\" v=\"primary\"/>"
        "<tag k=\"name\" v=\"toll\"/><tag k=\"toll\" v=\"yes\"/></way>"
        "<way id=\"2\"><nd ref=\"2\"/><nd ref=\"3\"/><tag k=\"highway\" v=\"primary\"/>"
        "<tag k=\"name\" v=\"gap\"/><tag k=\"qorvane:joining\" v=\"yes\"/></way>"
        "<way id=\"3\"><nd ref=\"3\"/><nd ref=\"4\"/><tag k=\"highway\" v=\"primary\"/>"
        "<tag k=\"name\" v=\"carriageway\"/><tag k=\"dual_carriageway\" v=\"yes\"/></way>"
        "<way id=\"4\"><nd ref=\"4\"/><nd ref=\"1\"/><tag k=\"highway\" v=\"primary\"/>"
        "<tag k=\"name\" v=\"plain\"/><tag k=\"toll\" v=\"no\"/></way></osm>";
    const struct {
        const char* name;
        bool toll, divided, joining;
    } cases[] = {{"toll.1", true, false, false},
                 {"gap.1", false, false, true},
                 {"carriageway.1", false, true, false},
                 {"plain.1", false, false, false}};
    roadnet::TNetwork net, back;
    std::string error;
    ASSERT_TRUE(roadnet::ReadOsmTown(xml, net, error)) << error;
    ASSERT_TRUE(roadnet::ReadOsmTown(roadnet::OsmXml(net), back, error)) << error;
    ASSERT_NO_FATAL_FAILURE(Open(net));
    CLinkDD loader(*m_pTools, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const roadnet::TLink* l = Find(net, c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->toll, c.toll);
        EXPECT_EQ(l->divided, c.divided);
        EXPECT_EQ(l->joining, c.joining);
        const roadnet::TLink* again = Find(back, std::string(c.name) + ".1");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->toll, c.toll);
        EXPECT_EQ(again->divided, c.divided);
        EXPECT_EQ(again->joining, c.joining);

        EXPECT_EQ((Record(c.name)->unAttributes & 0x1000) != 0, c.toll);
        const uint64 id = m_Map.Id(c.name);
        ASSERT_TRUE(loader.LoadDD(uint32(id), uint32(id >> 32), false));
        EXPECT_EQ((loader.m_current.m_uiComposedAttr & 0x20) != 0, c.divided);
        EXPECT_EQ((loader.m_current.m_uiComposedAttr & 0x08) != 0, c.joining);
    }
}

TEST(RoadNetOsm, ATownThatCannotBeReadSaysWhy)
{
    const struct {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<osm><node id=\"1\" lat=\"1\" lon=\"1\"/>", "XML error at line 1: no element found"},
        {"<osm><node id=\"1\" lat=\"1\"/></osm>", "a node lacks its id, lat or lon"},
        {"<osm><node id=\"7\" lat=\"91\" lon=\"1\"/></osm>", "node 7 lies outside the world"},
        {"<osm><node id=\"7\" lat=\"nan\" lon=\"1\"/></osm>", "node 7 lies outside the world"},
        {"<osm><node id=\"1\" lat=\"1\" lon=\"1\"/><way id=\"5\"><nd ref=\"1\"/><nd ref=\"2\"/>"
         "<tag k=\"highway\" v=\"residential\"/></way></osm>",
         "way 5 names an unknown node 2"},
        {"<osm><node id=\"1\" lat=\"1\" lon=\"1\"/><way id=\"5\"><nd ref=\"1\"/><tag k=\"highway\" v=\"x\"/></way></osm>",
         "way 5 has fewer than two nodes"},
        {"<osm><node id=\"1\" lat=\"1\" lon=\"1\"/><node id=\"2\" lat=\"1\" lon=\"2\"/><way id=\"5\"><nd ref=\"1\"/>"
         "<nd ref=\"2\"/><tag k=\"building\" v=\"yes\"/></way></osm>",
         "the town has no roads"},
    };
    for (const auto& c : cases) {
        roadnet::TNetwork net;
        std::string error;
        EXPECT_FALSE(roadnet::ReadOsmTown(c.xml, net, error)) << c.xml;
        EXPECT_EQ(error, c.error);
    }
    // A link between nodes more than one tile apart cannot be described.
    roadnet::TNetwork far;
    far.nodes = {{0, 0}, {200000, 0}};
    far.links.resize(1);
    far.links[0].to = 1;
    far.links[0].name = "far";
    far.IndexMeetings();
    roadnet::TNetwork near = far;
    near.nodes.push_back({400000, 0});
    near.links.push_back(far.links[0]);
    near.links[1].from = 1;
    near.links[1].to = 2;
    near.links[1].name = "farther";
    near.IndexMeetings();
    std::string error;
    EXPECT_TRUE(roadnet::RoutingDescription(near, error).empty());
    EXPECT_EQ(error, "link far connects to farther more than one tile away");
    // Every tile of the box would be written: two roads a world apart are refused.
    roadnet::TNetwork wide;
    ASSERT_TRUE(roadnet::ReadOsmTown("<osm><node id=\"1\" lat=\"-80\" lon=\"-170\"/><node id=\"2\" lat=\"-80\" "
                                     "lon=\"-169.99\"/><node id=\"3\" lat=\"80\" lon=\"170\"/><node id=\"4\" "
                                     "lat=\"80\" lon=\"170.01\"/><way id=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/>"
                                     "<tag k=\"highway\" v=\"residential\"/></way><way id=\"2\"><nd ref=\"3\"/>"
                                     "<nd ref=\"4\"/><tag k=\"highway\" v=\"residential\"/></way></osm>",
                                     wide, error))
        << error;
    EXPECT_TRUE(roadnet::RoutingDescription(wide, error).empty());
    EXPECT_EQ(error, "the network spans more than 1000000 tiles");
}

// Turn bans as the reader gives them back: each drawn sequence as two records, forward on the link
// before the turn and backward on the link after the parent, with the vehicle, side, complex,
// period and depth bits; a sequence that repeats a link, is deeper than 4 or whose parent lies in
// another tile than its record's link is refused and adds nothing.
TEST_F(RoadNetMapTest, BannedSequencesReadBackAsTheirTwoRecords)
{
    roadnet::TGridOptions o;
    o.rows = 4;
    o.columns = 12;
    o.dropOneIn = 0;
    o.oneWayOneIn = 0;
    o.unified = false;
    roadnet::TNetwork net = roadnet::Grid(o).Network();
    const roadnet::TEdgeGraph graph = roadnet::BuildEdgeGraph(net);
    std::map<std::string, uint32_t> byName;
    for (uint32_t i = 0; i < net.links.size(); ++i)
        byName[net.links[i].name] = i;
    const auto path = [&](const std::vector<std::string>& names) {
        roadnet::TBannedSequence b;
        for (const std::string& n : names)
            b.vertices.push_back(roadnet::TEdgeGraph::Vertex(byName.at(n.substr(0, n.size() - 1)), n.back() == '+'));
        return b;
    };
    struct Case {
        std::vector<std::string> links;
        bool complex, periods, stored;
    };
    // Columns 0..7 lie in the first tile, 8.. in the next.
    const Case cases[] = {
        {{"h0_0+", "h0_1+"}, false, false, true},
        {{"h1_0+", "h1_1+", "v1_2+"}, true, true, true},
        {{"h2_0+", "h2_1+", "h2_2+", "h2_3+", "v2_4+", "h3_4-"}, true, false, true},
        {{"h0_2+", "h0_3+", "h0_4+", "h0_5+", "h0_6+", "v0_7+", "h1_6-"}, true, false, true},
        {{"h0_0+", "h0_1+", "h0_2+", "h0_3+", "h0_4+", "h0_5+", "h0_6+", "v0_7+"}, true, false, false},
        {{"h3_0+", "h3_1+", "v2_2+", "h3_1-", "h3_0-"}, true, false, false},
        {{"h1_5+", "h1_6+", "h1_7+", "h1_8+", "h1_9+"}, true, false, false},
    };
    std::vector<std::pair<roadnet::TBannedSequence, bool>> drawn;
    for (const Case& c : cases) {
        roadnet::TBannedSequence b = path(c.links);
        b.complex = c.complex;
        b.periods = c.periods;
        const size_t before = net.manoeuvres.size();
        EXPECT_EQ(c.stored, roadnet::AddBannedSequence(net, b, graph)) << c.links.front();
        EXPECT_EQ(before + (c.stored ? 2 : 0), net.manoeuvres.size());
        if (c.stored)
            drawn.emplace_back(b, c.complex);
    }
    ASSERT_NO_FATAL_FAILURE(Open(net));
    const auto word = [&](uint32_t link) { return uint32_t(m_Map.Id(net.links[link].name) & 0x7FFFFFFF); };
    const auto tile = [&](uint32_t link) { return uint32_t(m_Map.Id(net.links[link].name) >> 32); };
    for (const auto& d : drawn) {
        const std::vector<uint32_t>& v = d.first.vertices;
        const auto link = [&](size_t k) { return graph.vertices[v[k]].link; };
        const uint32_t depth = d.second ? uint32_t(v.size() - 3) : 0;
        const uint32_t flags = 0x2 | 0x4 | 0x8 | (d.second ? 0x40 | depth << 12 : 0) | (d.first.periods ? 0x100 : 0);
        // (record's link, side bit, to, parent)
        const std::tuple<uint32_t, uint32_t, uint32_t, uint32_t> records[] = {
            {link(v.size() - 2), 0x10, link(v.size() - 1), link(0)},
            {link(1), 0x20, link(0), link(v.size() - 1)},
        };
        for (const auto& r : records) {
            SCOPED_TRACE(net.links[std::get<0>(r)].name);
            const std::unique_ptr<DBReader::TLinkRoutingData> rec = Record(net.links[std::get<0>(r)].name);
            bool found = false;
            for (int i = 0; i < rec->nCdmCount && !found; ++i) {
                const DBReader::TLinkCdmRecord& c = rec->arrCdm[i];
                if (c.unFlags != (flags | std::get<1>(r)))
                    continue;
                found = true;
                EXPECT_EQ(word(std::get<2>(r)), c.unRef1);
                EXPECT_EQ(tile(std::get<2>(r)), c.unRef1Tile);
                if (d.second) {
                    EXPECT_EQ(word(std::get<3>(r)), c.unRef2);
                    EXPECT_EQ(tile(std::get<3>(r)), c.unRef2Tile);
                }
            }
            EXPECT_TRUE(found) << "no record with flags " << (flags | std::get<1>(r));
        }
    }
}

// A network with terrain is written as a map with terrain profiles: every link's surface and
// samples come back (to the tenth of a metre they are stored in), with its speed and connections,
// and period bans carry their windows. Two speeds on one link cannot be stored there.
TEST_F(RoadNetMapTest, TerrainAndBanPeriodsReadBack)
{
    roadnet::TGridOptions o;
    o.rows = 6;
    o.columns = 14;
    o.seed = 3;
    roadnet::TNetwork net = roadnet::Grid(o).Network();
    roadnet::TTerrainOptions terrain;
    terrain.walkCyclePerMille = 500;
    terrain.maxSurface = 8;
    terrain.stepM = 60;
    terrain.maxHeightM = 300;
    terrain.noiseM = 4;
    roadnet::AddTerrain(net, terrain);
    const roadnet::TEdgeGraph graph = roadnet::BuildEdgeGraph(net);
    roadnet::TManoeuvreOptions bans;
    bans.plain = 6;
    bans.complexPerDepth[2] = 3;
    bans.periodsOneIn = 2;
    bans.windows = {{420, 540, 62}, {1320, 300, 65}};
    const std::vector<roadnet::TBannedSequence> drawn = roadnet::AddBannedSequences(net, graph, bans);
    ASSERT_NO_FATAL_FAILURE(Open(net));
    std::vector<float> samples(104);
    uint32_t sampled = 0, periodRecords = 0;
    for (const roadnet::TLink& l : net.links) {
        SCOPED_TRACE(l.name);
        std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
        r->pElvSamples = samples.data();
        ASSERT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(m_Map.Id(l.name))));
        EXPECT_EQ(r->unLength, l.length);
        EXPECT_EQ(r->nbSpeed, l.speed);
        EXPECT_EQ(r->nbLinkDrawType, l.drawType);
        EXPECT_EQ(r->unSurfaceType, l.surface);
        ASSERT_EQ(r->unElvSampleCount, l.elevations.size());
        for (size_t k = 0; k < l.elevations.size(); ++k)
            EXPECT_NEAR(samples[k], l.elevations[k], 0.051) << k;
        sampled += l.elevations.size() > 2;
        for (int i = 0; i < r->nCdmCount; ++i) {
            const DBReader::TLinkCdmRecord& c = r->arrCdm[i];
            if (!(c.unFlags & roadnet::kCdmHasPeriods)) {
                EXPECT_EQ(c.nbDateTimeCount, 0);
                continue;
            }
            ++periodRecords;
            ASSERT_EQ(c.nbDateTimeCount, 2);
            EXPECT_EQ(c.arrDateTime[0].unTimeStart, 420);
            EXPECT_EQ(c.arrDateTime[0].unTimeEnd, 540);
            EXPECT_EQ(c.arrDateTime[0].nbDayMask, 62);
            EXPECT_EQ(c.arrDateTime[1].unTimeStart, 1320);
            EXPECT_EQ(c.arrDateTime[1].unTimeEnd, 300);
            EXPECT_EQ(c.arrDateTime[1].nbDayMask, 65);
            EXPECT_EQ(c.arrDateTime[0].nbKind, 0);
            EXPECT_EQ(c.arrDateTime[0].unRangeStart, 0xFFFF);
        }
    }
    EXPECT_GT(sampled, 0u);
    size_t withPeriods = 0;
    for (const roadnet::TBannedSequence& b : drawn)
        withPeriods += b.periods;
    EXPECT_EQ(periodRecords, 2 * withPeriods);
    EXPECT_GT(withPeriods, 0u);

    net.links[0].reverseSpeed = net.links[0].speed + 10;
    std::string error;
    EXPECT_TRUE(roadnet::RoutingDescription(net, error).empty());
    EXPECT_EQ(error, "link " + net.links[0].name + " has two speeds, which a map with terrain cannot store");
    net.links[0].reverseSpeed = net.links[0].speed;
    net.elevationStepM = 0;
    EXPECT_TRUE(roadnet::RoutingDescription(net, error).empty());
    EXPECT_EQ(error, "a network with elevation samples needs a sample distance of 1..65535 m");
    // Surfaces alone need no sample distance.
    for (roadnet::TLink& l : net.links)
        l.elevations.clear();
    error.clear();
    EXPECT_FALSE(roadnet::RoutingDescription(net, error).empty()) << error;
}

} // namespace RoadNet_test
} // namespace
