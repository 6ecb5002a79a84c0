/*
 * Tests the small maps that other routing tests build on, and the writer that makes them from JSON
 * descriptions. The first part opens a map by name, hands its reader to a `CDBTools` instance and
 * reads the links back by id, checking drawing data, connections and one-way bits. The second part
 * gives `BuildRoutingTree` descriptions it has to refuse and compares the exact error text. Link
 * ids are 64-bit throughout, with the tile in the high word and the offset in the low word.
 */
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace TestMaps_test {

using DBReader::TLinkRoutingData;

// The id a record carries after reading a link whose tile is not in the store. The read itself
// still returns true, so callers have to compare the id.
constexpr uint64 kNotAvailable = 0xFFFFFFFF7FFFFFFFull;

uint64 EntryId(const DBReader::TLinkConnectedLinks& c)
{
    // Builds the same form of id as the map's name table: tile 0x1234 with offset 0x28 gives
    // 0x123400000028. The tile is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined. An all-ones tile leaves the high word 0.
    return (c.unTileId == 0xFFFFFFFFu ? 0 : uint64(c.unTileId) << 32) | c.unOffset;
}

class TestMaps : public qortest::ApiThreadTest {};

// Every test map builds, and every detailed link of it reads by id, draws, and is named back by
// each link it connects to; links of tiles absent from the store read as not available.
TEST_F(TestMaps, LinksReadDrawAndConnectBothWays)
{
    const struct {
        const char* map;
        // `links` counts the named links on level 12; `absent` counts those among them that read
        // as not available, so "motorway_service_road" has 7 readable links out of 8.
        size_t links, absent;
    } cases[] = {{"grid_town", 24, 0},     {"dual_carriageway", 7, 0},       {"one_way_pairs", 10, 0},
                 {"roundabout", 10, 0},    {"single_connection_ring", 8, 0}, {"motorway_service_road", 8, 1},
                 {"unified_town", 25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        qortest::RoutingMapTree map;
        ASSERT_TRUE(map.Open(c.map)) << map.Error();
        const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
        std::map<uint64, std::string> names;
        // Turns the table round, from name to id into id to name, and keeps level 12 only, which
        // leaves out the unified links of the coarser tiles.
        for (const auto& named : map.Tree().linkIds)
            if (qttools::TTileIdOps::GetLevel(uint32(named.second >> 32)) == 12)
                names[named.second] = named.first;
        // Two names with one id would fall together here and make the count too small.
        EXPECT_EQ(names.size(), c.links);
        // Two records are needed: the inner loop reads the neighbours into `other` while it still
        // walks the connections in `record`.
        std::unique_ptr<TLinkRoutingData> record(new TLinkRoutingData), other(new TLinkRoutingData);
        std::unique_ptr<DBReader::TLinkAllData> draw(new DBReader::TLinkAllData);
        size_t absent = 0;
        for (const auto& link : names) {
            SCOPED_TRACE(link.second);
            ASSERT_TRUE(tools->ReadLinkRouteData(record.get(), int64(link.first)));
            // Has to come before the id comparison, because an unavailable record does not carry
            // the id that was asked for.
            if (record->ullLinkId == kNotAvailable) {
                ++absent;
                continue;
            }
            EXPECT_EQ(record->ullLinkId, link.first);
            EXPECT_TRUE(tools->GetLinkDrawData(uint32(link.first), draw.get(), uint32(link.first >> 32), 0x2002));
            EXPECT_EQ(draw->m_nNumPoints, 2);
            // Entries of both ends lie one after the other in a single array, so the sum of the
            // counts covers them all.
            const uint32 count = uint32(record->nbConnStartCount) + record->nbConnEndCount;
            for (uint32 i = 0; i < count; ++i) {
                const uint64 id = EntryId(record->arrConnections[i]);
                // Stops the test on an unknown id; the name lookup in the failure message below
                // would otherwise insert an empty entry into the map being iterated.
                ASSERT_TRUE(names.count(id)) << i;
                ASSERT_TRUE(tools->ReadLinkRouteData(other.get(), int64(id)));
                // A neighbour in an absent tile has no connections to read, so the way back cannot
                // be checked.
                if (other->ullLinkId == kNotAvailable)
                    continue;
                // Any entry at either end of the neighbour will do; which end it is listed at is
                // not compared.
                bool back = false;
                for (uint32 k = 0; k < uint32(other->nbConnStartCount) + other->nbConnEndCount; ++k)
                    back = back || EntryId(other->arrConnections[k]) == link.first;
                EXPECT_TRUE(back) << names[id];
            }
        }
        EXPECT_EQ(absent, c.absent);
        map.Close();
    }
}

// One-way links carry their permitted direction in the access word's two low bits.
TEST_F(TestMaps, OneWayDirections)
{
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.Open("dual_carriageway")) << map.Error();
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
    std::unique_ptr<TLinkRoutingData> record(new TLinkRoutingData);
    // 1 permits travel in the order of the link's points and 2 the reverse; 0 marks a link without
    // restriction, here the crossing.
    for (const auto& c : {std::make_pair("east1", 1u), std::make_pair("west2", 2u), std::make_pair("cross_m", 0u)}) {
        ASSERT_TRUE(tools->ReadLinkRouteData(record.get(), int64(map.Id(c.first))));
        // The mask drops the other bits of the word, which this test does not look at.
        EXPECT_EQ(record->unAttributes & 3, c.second) << c.first;
    }
    map.Close();
}

// Descriptions the writer cannot lay out are refused with the reason.
TEST(TestMapDescriptions, RefusedWithTheirReason)
{
    // Opens a description down to the link list of a single tile; each case supplies the links and
    // `tail` closes the brackets again.
    const std::string head = R"({ "worldMap": "WM_7.map", "sections": [], "routing": { "regions": [ { "file": "r.cmap",
        "tiles": [ { "column": 10, "row": 10, "links": [ )";
    const std::string tail = " ] } ] } ] } }";
    const struct {
        const char* links;
        // Compared as a whole, so the wording and the link names in it are part of what the writer
        // has to keep.
        std::string error;
    } cases[] = {
        {R"({ "name": "a", "end": ["x"] })", "link a names an unknown link x"},
        {R"({ "name": "a", "shortcut": "b" }, { "name": "b" })", "link a names an unknown unified link b"},
        {R"({ "name": "a" }, { "name": "a" })", "link a named twice"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so that neither a half-built tree nor an old message carries over.
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(head + c.links + tail, tree, error)) << c.links;
        EXPECT_EQ(error, c.error);
    }
    // Unified links the region file cannot state: the map's unified selector is 2 (its detailed
    // links name unified links of selector 1), unified tile (10, 10) holds detailed tiles 40-43.
    const std::string unifiedHead = R"({ "worldMap": "WM_7.map", "sections": [ { "id": 0, "baseValues": {
        "dataTypes": [ { "type": 2, "params": [[0, 10]] } ] } } ], "routing": { "regions": [ { "file": "r.cmap",
        "tiles": [ { "column": 40, "row": 40, "links": [ { "name": "a" } ] },
                   { "column": 44, "row": 40, "links": [ { "name": "x" } ] } ], "unified": [ )";
    // One unified tile spans four detailed columns: 40 to 43 belong to column 10, while x in
    // column 44 belongs to column 11 and is refused as a component of U. V is in the right tile
    // but is itself a unified link, and components have to be detailed ones.
    const struct {
        const char* parts;
        std::string error;
    } unifiedCases[] = {
        {R"({ "column": 10, "row": 10, "links": [ { "name": "U", "components": ["a", "x"] } ] })",
         "link U names component x outside its unified tile"},
        {R"({ "column": 10, "row": 10, "links": [ { "name": "U", "components": ["V"] }, { "name": "V" } ] })",
         "link U names unified component V"},
        {R"({ "selector": 2, "column": 10, "row": 10, "links": [ { "name": "U" } ] })", "unified selector 2 is not written"},
    };
    for (const auto& c : unifiedCases) {
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(unifiedHead + c.parts + " ] } ] } }", tree, error)) << c.parts;
        EXPECT_EQ(error, c.error);
    }
    // A detailed link's shortcut of another selector than the map's detailed links name.
    std::string other = unifiedHead + R"({ "selector": 0, "column": 10, "row": 10, "links": [ { "name": "U" } ] } ] } ] } })";
    // 15 is the length of the text `{ "name": "a" }`, so exactly that link object is swapped for
    // one with a shortcut to U. The first match is the one in the detailed tiles.
    other.replace(other.find(R"({ "name": "a" })"), 15, R"({ "name": "a", "shortcut": "U" })");
    {
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(other, tree, error));
        // U exists and lies over the right tile; its selector 0 alone causes the refusal.
        EXPECT_EQ(error, "link a names unified link U of selector 0, the map's unified selector is 2");
    }
    // A connection to a tile that is no neighbour.
    const std::string far = R"({ "worldMap": "WM_7.map", "sections": [], "routing": { "regions": [ { "file": "r.cmap",
        "tiles": [ { "column": 10, "row": 10, "links": [ { "name": "a", "end": ["b"] } ] },
                   { "column": 12, "row": 10, "links": [ { "name": "b", "start": ["a"] } ] } ] } ] } })";
    mapwriter::TRoutingTree tree;
    std::string error;
    // Columns 10 and 12 are two apart, with column 11 between them. The links name each other, so
    // the distance between the tiles is the only thing wrong.
    EXPECT_FALSE(mapwriter::BuildRoutingTree(far, tree, error));
    EXPECT_EQ(error, "link a connects to b, not in a neighbouring tile of its level");
}

} // namespace TestMaps_test
} // namespace
