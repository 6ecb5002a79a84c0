#include <MapWriter/RoutingMapWriter.h>

#include "support/RoutingGrid.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RoutingMapWriter_test {

std::string Sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string Sha256(const std::vector<uint8_t>& bytes)
{
    return Sha256(std::string(bytes.begin(), bytes.end()));
}

// The link ids as text, one "name id" a line in name order.
std::string IdsText(const mapwriter::TRoutingTree& tree)
{
    std::string text;
    for (const auto& id : tree.linkIds)
        text += id.first + ' ' + std::to_string(id.second) + '\n';
    return text;
}

// The bytes of perturbed street grids stay those the writer gave before its name look-ups were
// indexed. The digests were taken once from that writer's output of the same descriptions (this
// test run at commit 8abb328b, where the writer still scanned every link: BuildRoutingTree over
// RoutingGrid(rows, columns).Json(), SHA-256 of each file and of the ids text); the region files'
// digests were taken again when the writer began to store each detailed record's representative
// point, which was 0 before (with the point left 0 they are still the old ones). The grids hold
// links that continue into a unified tile's second part, shortcuts, component lists and
// connections across tiles and regions.
TEST(RoutingMapWriterGrid, BytesOfPerturbedGridsAreUnchanged)
{
    const struct {
        uint32_t rows, columns;
        size_t links;
        const char* world;
        const char* regionB;
        const char* regionA;
        const char* ids;
    } cases[] = {
        {100, 100, 18337, "4302c138a37a7596697d7ccfd3368ba966ebfd4d5be5ce3328d322b8198b0ed5",
         "e5326dd66d98d8d7a9a215e5a2956cb059b41a47d85037867fb62e56fa2ebaf3",
         "e415d8c0c99e00d32f7b633db4101f292e39cb2b9f95780ea7981ec0e52c0951",
         "a128d2c4f36e24b7fb92cf6a3f1b754e1fb51a4ea284134c2c27567638ae0987"},
        {150, 200, 55408, "4302c138a37a7596697d7ccfd3368ba966ebfd4d5be5ce3328d322b8198b0ed5",
         "68635ab474f8ab3ea3e9eeadb96dea5546a627bd7ae9a7f379ac6b1843b2909a",
         "2412ee8b1af2c1610709aefe0c665ab274ab6986f355ddb725cddb1b53ba1707",
         "52893d2dec7fe8dc437eb68f58edd841b418c017511fc50cd2f2e97618936556"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        const qortest::RoutingGrid grid(c.rows, c.columns);
        mapwriter::TRoutingTree tree;
        std::string error;
        ASSERT_TRUE(mapwriter::BuildRoutingTree(grid.Json(), tree, error)) << error;
        EXPECT_EQ(grid.Links().size(), c.links);
        ASSERT_EQ(tree.files.size(), 3u);
        EXPECT_EQ(tree.files[0].first, "WM_7.map");
        EXPECT_EQ(tree.files[1].first, "Data/Maps/b.cmap");
        EXPECT_EQ(tree.files[2].first, "Data/Maps/a.cmap");
        EXPECT_EQ(Sha256(tree.files[0].second), c.world);
        EXPECT_EQ(Sha256(tree.files[1].second), c.regionB);
        EXPECT_EQ(Sha256(tree.files[2].second), c.regionA);
        EXPECT_EQ(Sha256(IdsText(tree)), c.ids);
    }
}

// Two regions over unified tile (10, 10) of level 10 (detailed tiles 40-43) and (11, 10); the
// map's unified selector is 2, so detailed links name unified links of selector 1.
std::string TwoRegions(const std::string& firstParts, const std::string& secondParts)
{
    return R"({ "worldMap": "WM_7.map", "sections": [ { "id": 0, "baseValues": {
        "dataTypes": [ { "type": 2, "params": [[0, 10]] } ] } } ], "routing": { "regions": [
        { "file": "b.cmap", "tiles": [ { "column": 40, "row": 40, "links": [ { "name": "a" } ] } ],
          "unified": [ )" + firstParts + R"( ] },
        { "file": "a.cmap", "tiles": [ { "column": 44, "row": 40, "links": [ { "name": "c" } ] } ],
          "unified": [ )" + secondParts + " ] } ] } }";
}

std::vector<std::vector<uint8_t>> Regions(const std::string& json)
{
    mapwriter::TRoutingTree tree;
    std::string error;
    EXPECT_TRUE(mapwriter::BuildRoutingTree(json, tree, error)) << error;
    std::vector<std::vector<uint8_t>> regions;
    for (size_t i = 1; i < tree.files.size(); ++i)
        regions.push_back(tree.files[i].second);
    regions.resize(2);
    return regions;
}

// A unified link continues (kind bit 0 of its record) only while a later part of its own tile
// and selector lists its name again, and only that tile's first part writes component lists:
// each region is compared with the same region written without the other region's parts.
TEST(RoutingMapWriterNames, ALinkContinuesOnlyIntoLaterPartsOfItsTileAndSelector)
{
    const std::string first = R"({ "column": 10, "row": 10, "links": [ { "name": "U", "components": ["a"] } ] })";
    const struct {
        const char* second;
        bool firstChanges, secondChanges;
    } cases[] = {
        // The same tile and selector: U continues; the second part names the first's list.
        {R"({ "column": 10, "row": 10, "links": [ { "name": "U", "components": ["a"] } ] })", true, true},
        // Another name there: nothing continues, but the part is still not the tile's first.
        {R"({ "column": 10, "row": 10, "links": [ { "name": "W", "components": ["a"] } ] })", false, true},
        // The other selector's table, or another tile: parts of their own.
        {R"({ "selector": 0, "column": 10, "row": 10, "links": [ { "name": "U", "components": ["a"] } ] })", false,
         false},
        {R"({ "column": 11, "row": 10, "links": [ { "name": "U", "components": ["c"] } ] })", false, false},
    };
    const std::vector<uint8_t> firstAlone = Regions(TwoRegions(first, ""))[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        const std::vector<std::vector<uint8_t>> both = Regions(TwoRegions(first, c.second));
        EXPECT_EQ(both[0] != firstAlone, c.firstChanges);
        EXPECT_EQ(both[1] != Regions(TwoRegions("", c.second))[1], c.secondChanges);
    }
    // A name listed twice in one part does not continue within the part.
    const std::string twice = R"({ "column": 10, "row": 10, "links": [ { "name": "U" }, { "name": "U" } ] })";
    const std::string distinct = R"({ "column": 10, "row": 10, "links": [ { "name": "U" }, { "name": "W" } ] })";
    EXPECT_EQ(Regions(TwoRegions(twice, ""))[0], Regions(TwoRegions(distinct, ""))[0]);
}

// A name stands for the first link of that name, of either kind; only detailed links may not
// share one.
TEST(RoutingMapWriterNames, ANameStandsForTheFirstLinkOfThatName)
{
    // U is unified in the first region and detailed in the second: b reaches the unified one,
    // which no detailed link may connect to.
    const std::string unifiedFirst =
        TwoRegions(R"({ "column": 10, "row": 10, "links": [ { "name": "U" } ] })", "");
    std::string json = unifiedFirst;
    json.replace(json.find(R"({ "name": "c" })"), 15, R"({ "name": "U" }, { "name": "b", "end": ["U"] })");
    mapwriter::TRoutingTree tree;
    std::string error;
    EXPECT_FALSE(mapwriter::BuildRoutingTree(json, tree, error));
    EXPECT_EQ(error, "link b connects to U, not in a neighbouring tile of its level");
    error.clear();
    // Its id is the unified link's: tile (10, 10) of level 10, index 0, selector 1.
    json = unifiedFirst;
    json.replace(json.find(R"({ "name": "c" })"), 15, R"({ "name": "U" })");
    ASSERT_TRUE(mapwriter::BuildRoutingTree(json, tree, error)) << error;
    ASSERT_EQ(tree.linkIds.count("U"), 1u);
    EXPECT_EQ(tree.linkIds.at("U"), uint64_t(mapwriter::RoutingTileId(10, 10, 10)) << 32 | 1);
    // Detailed twins in different regions.
    json = unifiedFirst;
    json.replace(json.find(R"({ "name": "c" })"), 15, R"({ "name": "a" })");
    EXPECT_FALSE(mapwriter::BuildRoutingTree(json, tree, error));
    EXPECT_EQ(error, "link a named twice");
}

// Manoeuvre records name their links as connections do: the link led into in a neighbouring
// tile when the link has connections, else in its own tile; a complex one's earlier link in the
// link's own tile.
TEST(RoutingMapWriterNames, ManoeuvresNameLinksTheRecordCanReach)
{
    const std::string base = TwoRegions(R"({ "column": 10, "row": 10, "links": [ { "name": "U" } ] })", "");
    struct Case {
        const char *link, *error;
    };
    const Case cases[] = {
        {R"("end": ["b"], "cdm": [{ "flags": 20, "to": "b" }])", ""},
        {R"("cdm": [{ "flags": 20, "to": "b" }])", ""},
        {R"("end": ["b"], "cdm": [{ "flags": 84, "to": "b", "parent": "b" }])", ""},
        {R"("cdm": [{ "flags": 20, "to": "x" }])", "link c has a manoeuvre naming an unknown link"},
        {R"("cdm": [{ "flags": 84, "to": "b", "parent": "x" }])", "link c has a manoeuvre naming an unknown link"},
        {R"("end": ["b"], "cdm": [{ "flags": 20, "to": "a" }])",
         "link c has a manoeuvre into a, not in a neighbouring tile"},
        {R"("cdm": [{ "flags": 20, "to": "a" }])", "link c has a manoeuvre into a of another tile"},
        {R"("cdm": [{ "flags": 84, "to": "b", "parent": "a" }])",
         "link c has a complex manoeuvre from a of another tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        std::string json = base;
        json.replace(json.find(R"({ "name": "c" })"), 15,
                     std::string(R"({ "name": "c", )") + c.link + R"( }, { "name": "b" })");
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_EQ(mapwriter::BuildRoutingTree(json, tree, error), !*c.error) << error;
        EXPECT_EQ(error, c.error);
    }
}

// A sign names the link from which it is seen by offset in the sign's own tile.
TEST(RoutingMapWriterNames, SignsAreSeenFromLinksOfTheirTile)
{
    const std::string base = TwoRegions(R"({ "column": 10, "row": 10, "links": [ { "name": "U" } ] })", "");
    struct Case {
        const char *from, *error;
    };
    const Case cases[] = {
        {"b", ""},
        {"x", "link c has a sign seen from x, not a link of its tile"},
        {"a", "link c has a sign seen from a, not a link of its tile"},
        {"U", "link c has a sign seen from U, not a link of its tile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::string json = base;
        json.replace(json.find(R"({ "name": "c" })"), 15,
                     std::string(R"({ "name": "c", "signs": [{ "from": ")") + c.from +
                         R"(", "scheme": 1, "text": "\u0081Ulm", "spoken": "\u0014ulm" }] }, { "name": "b" })");
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_EQ(mapwriter::BuildRoutingTree(json, tree, error), !*c.error) << error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace RoutingMapWriter_test
} // namespace
