// The search index writer's layout: places numbered in the order of the kinds' hash-index ranges
// with the boundaries the search classifies them by, and what it refuses. That the search finds
// the places of such an index is shown over a written town (tests/Search/SearchTown_test.cpp).
#include <MapWriter/SearchIndexWriter.h>

#include <gtest/gtest.h>

namespace {

mapwriter::TSearchPlace Place(uint64_t record, uint8_t kind, const std::u16string& name = u"Ort")
{
    mapwriter::TSearchPlace p;
    p.record = record;
    p.kind = kind;
    p.name = name;
    return p;
}

TEST(SearchIndexWriter, PlacesAreNumberedByKindRangeAndBoundedByTheirCounts)
{
    // Records 100 + kind; two of kind 8 keep their order.
    const std::vector<mapwriter::TSearchPlace> places = {Place(108, 8), Place(110, 10), Place(105, 5), Place(101, 1),
                                                         Place(107, 7), Place(208, 8), Place(106, 6), Place(109, 9)};
    mapwriter::TSearchIndex index;
    ASSERT_TRUE(mapwriter::BuildSearchIndex(places, false, index));
    // Ranges 1, 2, 3, 4, 7, 5, 6, 8, 9, 10.
    EXPECT_EQ(index.hash, (std::vector<uint64_t>{101, 107, 105, 106, 108, 208, 109, 110}));
    EXPECT_EQ(index.hashIndex, (std::vector<uint32_t>{5, 8, 3, 1, 2, 6, 4, 7}));
    const uint32_t bounds[9] = {1, 1, 1, 1, 2, 3, 4, 6, 7};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(index.kindBounds[i], bounds[i]) << i;

    // Without kind 10 its start is 0.
    ASSERT_TRUE(mapwriter::BuildSearchIndex({Place(1, 1), Place(2, 9)}, false, index));
    EXPECT_EQ(index.kindBounds[7], 1u);
    EXPECT_EQ(index.kindBounds[8], 0u);
}

TEST(SearchIndexWriter, WordsAreFiledInTheirKindsTableOrTheTypesNamed)
{
    mapwriter::TSearchPlace street = Place(1, 6, u"Lange Gasse");
    mapwriter::TSearchPlace code = Place(2, 4, u"");
    code.keys = {{57, u".a001"}, {18, u"8010"}};
    mapwriter::TSearchPlace both = Place(3, 8, u"Post");
    both.types = {31, 32};
    mapwriter::TSearchIndex index;
    ASSERT_TRUE(mapwriter::BuildSearchIndex({street, code, both}, true, index));
    ASSERT_EQ(index.sections.size(), mapwriter::kSearchIndexTypes);
    ASSERT_EQ(index.baseTables.size(), mapwriter::kSearchIndexTypes);
    for (uint32_t t = 0; t < mapwriter::kSearchIndexTypes; ++t) {
        const bool filled = t == 24 || t == 18 || t == 57 || t == 31 || t == 32; // kinds 6 and 4, then the named ones
        EXPECT_EQ(!index.sections[t].empty(), filled) << t;
        EXPECT_EQ(!index.baseTables[t].empty(), filled) << t;
    }
    EXPECT_EQ(index.sections[31], index.sections[32]);
}

TEST(SearchIndexWriter, RefusesWhatTheSearchCouldNotMeet)
{
    mapwriter::TSearchPlace greek = Place(1, 1, u"Αθήνα");
    mapwriter::TSearchPlace badType = Place(1, 1);
    badType.types = {mapwriter::kSearchIndexTypes};
    mapwriter::TSearchPlace badKey = Place(1, 1);
    badKey.keys = {{mapwriter::kSearchIndexTypes, u".a001"}};
    mapwriter::TSearchPlace emptyKey = Place(1, 1);
    emptyKey.keys = {{57, u""}};
    const struct {
        const char* name;
        mapwriter::TSearchPlace place;
    } cases[] = {{"a name without a key", greek}, {"kind 0", Place(1, 0)}, {"kind 11", Place(1, 11)},
                 {"a type past the head's parts", badType}, {"a key's type past them", badKey},
                 {"an empty key", emptyKey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapwriter::TSearchIndex index;
        index.hash = {77};
        EXPECT_FALSE(mapwriter::BuildSearchIndex({Place(5, 1), c.place}, false, index));
        EXPECT_EQ(index.hash, std::vector<uint64_t>{77}) << "left as it was";
    }
}

// The place keys' digits and the numbers they cannot hold.
TEST(SearchIndexWriter, PlaceKeysOfTheAddressSearch)
{
    mapwriter::TSearchKey key;
    ASSERT_TRUE(mapwriter::CountryPlacesKey(7, key));
    EXPECT_EQ(key.type, 57u);
    EXPECT_EQ(key.key, u".a007");
    ASSERT_TRUE(mapwriter::TownStreetsKey(4711, key));
    EXPECT_EQ(key.type, 59u);
    EXPECT_EQ(key.key, u".c00004711");
    ASSERT_TRUE(mapwriter::TownStreetsKey(99999999, key));
    EXPECT_EQ(key.key, u".c99999999");
    EXPECT_FALSE(mapwriter::CountryPlacesKey(1000, key));
    EXPECT_FALSE(mapwriter::TownStreetsKey(100000000, key));
    EXPECT_EQ(key.key, u".c99999999") << "left as it was";
}

// A house's number or text lands in its point's first name field with the kind in bit 0 (the
// stored field shifts it once more for the chain bit); what the field cannot hold is refused.
TEST(SearchIndexWriter, AddressPointsCarryTheHouseNumbers)
{
    const struct {
        const char* name;
        uint32_t number, text;
        bool written;
        uint32_t field; // as stored
    } cases[] = {
        {"a number", 12, mapwriter::kNoHouseText, true, 12u << 2},
        {"number 0", 0, mapwriter::kNoHouseText, true, 0},
        {"a text", 3, 40, true, (40u << 1 | 1) << 1},
        {"the largest number", (1u << 30) - 1, mapwriter::kNoHouseText, true, ((1u << 30) - 1) << 2},
        {"a number past the field", 1u << 30, mapwriter::kNoHouseText, false, 0},
        {"a text offset past the field", 1, 1u << 30, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mapwriter::TNodeRecordDesc node;
        node.admin = 9;
        node.hasWiki = true;
        const mapwriter::TSearchHouse house{c.number, c.text, 30, 40};
        ASSERT_EQ(mapwriter::AddressPointNode(house, node), c.written);
        if (!c.written) {
            EXPECT_EQ(node.type, 0u) << "left as it was";
            continue;
        }
        EXPECT_EQ(node.type, 3u);
        EXPECT_EQ(std::make_pair(node.x, node.y), std::make_pair(30u, 40u));
        EXPECT_EQ(node.names, std::vector<uint32_t>{c.field});
        EXPECT_EQ(node.admin, 9u);
        EXPECT_TRUE(node.hasWiki);
    }
}

// A street is written as drawn by its links or as named and placed by its points; a record that
// would name it by nothing, or carry a name the form drops beside its links, is refused.
TEST(SearchIndexWriter, AddressStreetsNamedByTheirLinksOrByALocationString)
{
    mapwriter::TSearchStreet drawn;
    drawn.links = {{10, 5}, {30, 5}};
    drawn.points = {{100, 5}};
    mapwriter::TSearchStreet placed;
    placed.name = 8;
    placed.points = {{100, 5}, {120, 5}};
    placed.hasArea = true;
    for (const mapwriter::TSearchStreet& s : {drawn, placed}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(mapwriter::EncodeSearchStreet(s, bytes));
        mapwriter::TStreetRecordDesc expected;
        expected.hasArea = s.hasArea;
        expected.streetName = s.links.empty() ? s.name : 0;
        expected.links = s.links;
        expected.points = s.points;
        EXPECT_EQ(bytes, mapwriter::EncodeStreetRecord(expected));
    }

    mapwriter::TSearchStreet unnamed = placed;
    unnamed.name = mapwriter::kNoHouseText;
    mapwriter::TSearchStreet pointless = placed;
    pointless.points.clear();
    mapwriter::TSearchStreet both = drawn;
    both.name = 8;
    mapwriter::TSearchStreet farLink = drawn;
    farLink.links.push_back({1u << 31, 5});
    const struct {
        const char* name;
        mapwriter::TSearchStreet street;
    } refused[] = {{"no links and no name", unnamed}, {"a name without a point", pointless},
                   {"a name beside links", both}, {"a link offset past the field", farLink}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = {1};
        EXPECT_FALSE(mapwriter::EncodeSearchStreet(c.street, bytes));
        EXPECT_EQ(bytes, std::vector<uint8_t>{1}) << "left as it was";
    }
}

} // namespace
