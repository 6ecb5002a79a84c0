#include <DBReader/DrawBuilding.h>
#include <DataProvider/BuildingDataProvider.h>

#include "support/BuildingStripCheck.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
namespace BuildingDataProvider_test {

using dp::CBuildingDataProvider;
using CBuildingTile = CBuildingDataProvider::CBuildingTile;
using CBuildingData = CBuildingTile::CBuildingData;
using Strip = std::vector<uint16>;
using Triangle = std::array<uint16, 3>;

pz::Envelope<int> Box(int left, int top, int right, int bottom)
{
    pz::Envelope<int> e;
    e.left = left;
    e.top = top;
    e.right = right;
    e.bottom = bottom;
    return e;
}

std::vector<int> Sides(const pz::Envelope<int>& e) { return {e.left, e.top, e.right, e.bottom}; }

// Storage from the heap, refusing the calls whose numbers (from 1) are listed.
class TestAllocator : public DBReader::IAllocator {
public:
    explicit TestAllocator(std::vector<uint32> refused = {}) : m_refused(std::move(refused)) {}
    void* Alloc(uint32 size) override
    {
        ++m_calls;
        if (std::find(m_refused.begin(), m_refused.end(), m_calls) != m_refused.end())
            return nullptr;
        m_blocks.emplace_back(size / 2 + 1);
        return m_blocks.back().data();
    }
    uint32 Calls() const { return m_calls; }

private:
    std::vector<uint32> m_refused;
    uint32 m_calls = 0;
    std::vector<std::vector<uint16>> m_blocks;
};

// A building as the reader leaves it: count, roof triangles (odd numbers) and edge skips, the
// arrays owned by the caller.
struct HandBuilding {
    uint16 count = 0;
    Strip roof;
    Strip skips;

    CBuildingData Make()
    {
        CBuildingData b;
        b.m_unVerticesCount = count;
        b.m_pIndices = roof.empty() ? nullptr : roof.data();
        b.m_unIndicesCount = uint16(roof.size());
        b.m_pEdgeSkips = skips.empty() ? nullptr : skips.data();
        b.m_unEdgeSkipsCount = uint16(skips.size());
        return b;
    }
};

Strip Indices(const CBuildingData& b) { return Strip(b.GetIndices(), b.GetIndices() + b.GetIndicesCount()); }

Strip StripOf(HandBuilding hand)
{
    CBuildingData b = hand.Make();
    TestAllocator alloc;
    EXPECT_TRUE(b.ComputeIndices(alloc));
    EXPECT_EQ(alloc.Calls(), 1u) << "one allocation per strip";
    return Indices(b);
}

TEST(BuildingStrip, GoldenStrips)
{
    struct Case {
        const char* name;
        HandBuilding building;
        Strip strip;
    };
    const Case cases[] = {
        {"square", {4, {}, {}}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        {"pentagon", {5, {}, {}}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 1, 0, 1, 1, 9, 3, 7, 5, 5}},
        {"square with roof",
         {4, {1, 3, 5, 1, 5, 7}, {}},
         {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 0, 0, 1, 1, 3, 5, 5, 1, 7, 7, 7}},
        {"first edge skipped", {4, {}, {0}}, {1, 1, 0, 0, 3, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        {"closing edge skipped", {4, {}, {3}}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        {"no vertices", {0, {}, {}}, {1, 1, 0, 1, 1, 1}},
        {"top bit of the count", {0x8004, {}, {}}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 1, 1, 7, 3, 5, 5, 5}},
        // Settled: a roof triangle with a repeated vertex takes no entries.
        {"repeated vertex",
         {4, {1, 3, 5, 5, 5, 7, 1, 5, 7}, {}},
         {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 0, 0, 1, 1, 3, 5, 5, 1, 7, 7, 7}},
        // The first good triangle opens the roof, whatever came before it.
        {"repeated vertex first",
         {4, {1, 1, 3, 1, 3, 5, 1, 5, 7}, {}},
         {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 0, 0, 1, 1, 3, 5, 5, 1, 7, 7, 7}},
        // No good triangle: the walls and the even end, and no zigzag in place of the roof.
        {"repeated vertex only", {4, {1, 1, 3}, {}}, {1, 1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripOf(c.building), c.strip) << c.name;
}

void CheckStrip(const HandBuilding& hand, const Strip& strip, const std::string& what)
{
    EXPECT_EQ(qortest::StripFault(hand.count, hand.roof, hand.skips, strip), "") << what;
}

// A random triangulation of the outline 0 .. n - 1 in odd numbers, by ear removal in random
// order, the triangles shuffled and each rotated at random: fans, convex and concave outlines
// give such sets.
Strip RandomRoof(uint32 n, std::mt19937& rng, int shape)
{
    std::vector<uint16> ring;
    for (uint32 k = 0; k < n; ++k)
        ring.push_back(uint16(2 * k + 1));
    std::vector<Triangle> tris;
    while (ring.size() >= 3) {
        // Fans always cut the ear after vertex 0.
        const size_t at = shape == 0 ? 1 : std::uniform_int_distribution<size_t>(0, ring.size() - 1)(rng);
        tris.push_back({ring[(at + ring.size() - 1) % ring.size()], ring[at], ring[(at + 1) % ring.size()]});
        ring.erase(ring.begin() + long(at));
    }
    if (shape == 2) {
        std::shuffle(tris.begin(), tris.end(), rng);
        for (Triangle& t : tris)
            std::rotate(t.begin(), t.begin() + std::uniform_int_distribution<int>(0, 2)(rng), t.end());
    }
    Strip roof;
    for (const Triangle& t : tris)
        roof.insert(roof.end(), t.begin(), t.end());
    return roof;
}

TEST(BuildingStrip, RandomRoofsAreDrawnOnceInTheirWinding)
{
    std::mt19937 rng(96);
    for (int round = 0; round < 600; ++round) {
        HandBuilding hand;
        const int shape = round % 3;
        hand.count = uint16(std::uniform_int_distribution<int>(3, 40)(rng));
        hand.roof = RandomRoof(hand.count, rng, shape);
        const int skips = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int i = 0; i < skips; ++i)
            hand.skips.push_back(uint16(std::uniform_int_distribution<int>(0, hand.count - 2)(rng)));
        const std::string what = "round " + std::to_string(round) + ", shape " + std::to_string(shape);
        CheckStrip(hand, StripOf(hand), what);
        if (HasFailure())
            return;
    }
}

// Skips of edges that each run along the walls once: every one inserts two entries, and the scan
// stops after as many insertions as the list is long.
TEST(BuildingStrip, TheSkipScanStopsAfterTheListLength)
{
    const Strip plain = StripOf({8, {}, {}});
    struct Case {
        Strip skips;
        size_t extra;
    };
    const Case cases[] = {{{0}, 2}, {{2, 5}, 4}, {{6, 6}, 2}, {{7}, 0}, {{9, 40}, 0}, {{1, 2, 3}, 6}};
    for (const Case& c : cases) {
        HandBuilding hand{8, {}, c.skips};
        const Strip strip = StripOf(hand);
        EXPECT_EQ(strip.size(), plain.size() + c.extra) << ::testing::PrintToString(c.skips);
        CheckStrip(hand, strip, ::testing::PrintToString(c.skips));
    }
}

TEST(BuildingStrip, RefusedMemoryKeepsTheReadersTriangles)
{
    HandBuilding hand{4, {1, 3, 5}, {0}};
    CBuildingData b = hand.Make();
    TestAllocator refusing({1});
    EXPECT_FALSE(b.ComputeIndices(refusing));
    EXPECT_EQ(Indices(b), (Strip{1, 3, 5}));
    // Of three buildings the second is refused: the others are stripped.
    HandBuilding hands[3] = {{4, {}, {}}, {4, {1, 3, 5}, {}}, {5, {}, {}}};
    CBuildingData buildings[3] = {hands[0].Make(), hands[1].Make(), hands[2].Make()};
    TestAllocator second({2});
    for (CBuildingData& building : buildings)
        building.ComputeIndices(second);
    EXPECT_EQ(Indices(buildings[0]), StripOf(hands[0]));
    EXPECT_EQ(Indices(buildings[1]), (Strip{1, 3, 5}));
    EXPECT_EQ(Indices(buildings[2]), StripOf(hands[2]));
}

// 2n + 3 wall entries and n + 1 roof entries (+ 1 to even): 21843 outline vertices give 65534
// entries, one more would wrap the 16-bit count, and so would the two entries of an edge skip.
TEST(BuildingStrip, AStripBeyondTheSixteenBitCountIsNotBuilt)
{
    struct Case {
        uint16 count;
        Strip roof, skips;
        uint32 length; // 0: not built
    };
    const Case cases[] = {
        {21843, {}, {}, 65534}, {21844, {}, {}, 0}, {21843, {}, {0}, 0}, {21842, {}, {0}, 65534},
        // 2n + 3 + 6 roof entries + 1: the count's whole range, roof triangles kept.
        {0x7FFF, {1, 3, 5}, {}, 0}, {32762, {1, 3, 5}, {}, 65534}, {32763, {1, 3, 5}, {}, 0},
    };
    for (const Case& c : cases) {
        HandBuilding hand{c.count, c.roof, c.skips};
        CBuildingData b = hand.Make();
        TestAllocator alloc;
        EXPECT_EQ(b.ComputeIndices(alloc), c.length != 0) << c.count;
        if (c.length) {
            EXPECT_EQ(b.GetIndicesCount(), c.length) << c.count;
        } else {
            EXPECT_EQ(Indices(b), c.roof) << c.count;
            EXPECT_EQ(alloc.Calls(), 0u) << c.count << ": refused before the arena gives space";
        }
    }
}

class BuildingTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTile = pz::make_shared<CBuildingTile>(dp::TTileId(0x80));
        ASSERT_TRUE(m_pTile);
    }
    void TearDown() override
    {
        m_pTile.reset();
        PlatformTest::TearDown();
    }
    CBuildingTile& Tile() { return *m_pTile; }
    // A building over box whose outline is points relative to the box's corner, in the tile's arena.
    void Add(const pz::Envelope<int>& box, const std::vector<pz::Vec2<int>>& points)
    {
        DBReader::TOutlineDrawBuilding* b = Tile().NewOutlineBuilding();
        ASSERT_NE(b, nullptr);
        b->m_rcBoundingBox = box;
        auto* vertices = static_cast<pz::Vec2<int>*>(Tile().Alloc(uint32(points.size() * sizeof(pz::Vec2<int>))));
        ASSERT_NE(vertices, nullptr);
        std::copy(points.begin(), points.end(), vertices);
        b->m_pVertices = vertices;
        b->m_unVerticesCount = uint16(points.size());
    }

    pz::shared_ptr<CBuildingTile> m_pTile;
};

TEST_F(BuildingTileTest, NewBuildingsStartWithAZeroBoxAndStopWhenFull)
{
    EXPECT_EQ(Tile().NewOutlineBuilding(), nullptr) << "no room before a Resize";
    ASSERT_TRUE(Tile().Resize(2));
    DBReader::TOutlineDrawBuilding* first = Tile().NewOutlineBuilding();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Sides(first->m_rcBoundingBox), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(first->m_pIndices, nullptr);
    ASSERT_NE(Tile().NewOutlineBuilding(), nullptr);
    EXPECT_EQ(Tile().NewOutlineBuilding(), nullptr) << "full: it never grows here";
    EXPECT_EQ(Tile().GetBuildings().size(), 2u);
    EXPECT_EQ(Tile().GetBuildings()[0].GetHeight(), 3u);
    EXPECT_FALSE(Tile().AreBuildingsTileClipped());
    Tile().SetTileClipFlag(true);
    EXPECT_TRUE(Tile().AreBuildingsTileClipped());
    Tile().SetTileClipFlag(false);
    EXPECT_FALSE(Tile().AreBuildingsTileClipped());
}

TEST_F(BuildingTileTest, ResizeGrowsByTheVectorRuleAndCopiesTheBuildings)
{
    struct Case {
        uint32 reserved, asked, capacity;
    };
    const Case cases[] = {{0, 5, 5}, {5, 3, 5}, {5, 7, 10}, {2000, 2001, 3000}, {2000, 5000, 5000}};
    for (const Case& c : cases) {
        CBuildingTile tile(0x80);
        if (c.reserved) {
            ASSERT_TRUE(tile.Resize(c.reserved));
        }
        EXPECT_TRUE(tile.Resize(c.asked));
        EXPECT_EQ(tile.GetBuildings().capacity(), c.capacity) << c.reserved << " then " << c.asked;
    }
    ASSERT_TRUE(Tile().Resize(1));
    Add(Box(1, 2, 3, 4), {{0, 0}});
    ASSERT_TRUE(Tile().Resize(2));
    EXPECT_EQ(Sides(Tile().GetBuildings()[0].GetBoundingBox()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(Tile().Resize(0xFFFFFFFFu));
    EXPECT_EQ(Tile().GetBuildings().size(), 1u);
    EXPECT_EQ(Tile().GetBuildings().capacity(), 2u);
}

TEST_F(BuildingTileTest, HitTestUsesTheHalfOpenBoxAndTheAbsoluteOutline)
{
    ASSERT_TRUE(Tile().Resize(1));
    // A right triangle over the box (100, 200)-(200, 300): its lower left half.
    Add(Box(100, 200, 200, 300), {{0, 0}, {0, 100}, {100, 100}});
    struct Case {
        pz::Envelope<int> query;
        bool selected;
    };
    const Case cases[] = {
        {Box(110, 280, 130, 300), true},  // centre (120, 290)
        {Box(170, 210, 190, 230), false}, // (180, 220): in the box, outside the outline
        {Box(10, 80, 30, 100), false},    // (20, 90): inside the outline taken as absolute
        {Box(190, 290, 210, 310), false}, // (200, 300): the box's right and bottom edges
        {Box(199, 298, 201, 298), false}, // (200, 298): the right edge alone
        {Box(150, 299, 150, 301), false}, // (150, 300): the bottom edge alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tile().IsLayerSelected(c.query, 0), c.selected)
            << c.query.left << "," << c.query.top << "-" << c.query.right << "," << c.query.bottom;
}

} // namespace BuildingDataProvider_test
} // namespace
