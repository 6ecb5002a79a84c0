/*
 * Checks a link tile on its own, with no provider or loading involved. Links get in by one path:
 * Resize makes room, GetNextLink hands out a blank record, the caller fills it, and Finished
 * completes it; qortest::FillByHand does this for tests that just need links. The tests then read
 * back through the tile's accessors, covering growth and refusal, flag bits, vertex chains, lookup
 * by offset, hit testing by type, and the number of heap requests.
 */
#include <DBReader/DrawLink.h>
#include <DataProvider/LinkDataProvider.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LinkProviderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace LinkDataProvider_test {

using dp::CLinkDataProvider;
using CLinkTile = CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;
using qortest::HandLink;

// Holds one empty tile with id 0x80 per test. Tests that need a fresh tile for each case build
// their own on the stack.
class LinkTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTile = pz::make_shared<CLinkTile>(dp::TTileId(0x80));
        ASSERT_TRUE(m_pTile);
    }
    void TearDown() override
    {
        // The tile goes before the platform is torn down, the reverse of SetUp, so its destructor
        // still runs with the platform up.
        m_pTile.reset();
        PlatformTest::TearDown();
    }
    CLinkTile& Tile() { return *m_pTile; }
    const CLinkData& Link(uint32 i) { return static_cast<const CLinkData&>(*m_pTile->GetItemAt(i, 0)); }

    pz::shared_ptr<CLinkTile> m_pTile;
};

TEST_F(LinkTileTest, ResizeGrowsByTheVectorRuleAndKeepsLinksWhenRefused)
{
    // Expected capacity when asked exceeds the old one: the larger of asked and old + min(old,
    // 1000). From 5, asking 7 gives max(7, 10) = 10; from 2000, asking 5000 gives max(5000, 3000)
    // = 5000.
    struct Case {
        uint32 reserved, asked, capacity;
    };
    const Case cases[] = {
        {0, 5, 5},          // empty: the count
        {5, 3, 5},          // room enough: unchanged
        {5, 7, 10},         // old + old
        {2000, 2001, 3000}, // old + 1000
        {2000, 5000, 5000}, // the count beyond that
    };
    for (const Case& c : cases) {
        CLinkTile tile(0x80);
        if (c.reserved) {
            ASSERT_TRUE(tile.Resize(c.reserved));
        }
        EXPECT_TRUE(tile.Resize(c.asked));
        EXPECT_EQ(tile.GetLinks().capacity(), c.capacity) << c.reserved << " then " << c.asked;
    }
    ASSERT_TRUE(qortest::FillByHand(Tile(), {{{{1, 2}, {3, 4}}, 7, 10}, {{{5, 6}, {7, 8}}, 7, 20}}));
    // Beyond what one arena block can hold; 0x2222223 links of 120 bytes are 2^32 + 104 bytes, a
    // size that wraps to a small block when cut to 32 bits.
    static_assert(sizeof(CLinkData) == 120, "the wrapping count assumes 120-byte links");
    // The two counts differ in kind: 0x3FFFFFFF links cut to 32 bits would still be 2^32 - 120
    // bytes, so just the second count exposes a size computed in 32 bits.
    for (uint32 count : {0x3FFFFFFFu, 0x2222223u}) {
        EXPECT_FALSE(Tile().Resize(count)) << count;
        ASSERT_EQ(Tile().GetItemsCount(0), 2u);
        EXPECT_EQ(Tile().GetLinks().capacity(), 2u) << count;
        // Reading the second link's offset and last vertex shows that the refusal left the old
        // contents intact, not merely the count.
        EXPECT_EQ(Link(1).GetDrawLink().m_uiOffset, 20u);
        EXPECT_EQ(Link(1).GetVertices()[1], pz::Vec2<int>(7, 8));
    }
}

TEST_F(LinkTileTest, NextLinkStartsWithNoReferencesAndStopsWhenFull)
{
    EXPECT_EQ(Tile().GetNextLink(), nullptr) << "no room before a Resize";
    ASSERT_TRUE(Tile().Resize(2));
    DBReader::TDrawLink* first = Tile().GetNextLink();
    ASSERT_NE(first, nullptr);
    // All ones stands for "no reference", because 0 is a valid offset: HasName is expected to be
    // true for a name offset of 0.
    EXPECT_EQ(first->m_uiNameOffset, 0xFFFFFFFFu);
    EXPECT_EQ(first->m_uiCountryRef, 0xFFFFFFFFu);
    EXPECT_EQ(first->m_uiAddrPointsPos, 0xFFFFFFFFu);
    // The OR is zero only if each of these fields is zero, so one comparison covers them all.
    EXPECT_EQ(first->m_uiFlags | first->m_uiOffset | first->m_uiTileID | first->m_uiNumPoints | first->m_uiNumAllPoints |
                  first->m_ucLanesCount | first->m_ucCountryId | first->m_ucType | first->m_ucSlavesCount,
              0u);
    EXPECT_EQ(first->m_pPoints, nullptr);
    EXPECT_EQ(first->m_rcEnvelope, pz::Envelope<int>());
    EXPECT_TRUE(Link(0).GetNames().empty());
    EXPECT_EQ(Link(0).m_tile, m_pTile.get());
    // A new record has type 0, so the type is written before Finished; the list for type 4 must
    // then hold this link's position.
    first->m_ucType = 4;
    Tile().Finished(first);
    DBReader::TDrawLink* second = Tile().GetNextLink();
    ASSERT_NE(second, nullptr);
    second->m_ucType = 4;
    Tile().Finished(second);
    EXPECT_EQ(Tile().GetNextLink(), nullptr) << "full: it never grows here";
    EXPECT_EQ(Tile().GetItemsCount(0), 2u);
    ASSERT_NE(Tile().GetPositionsVectorOfLinksWithId(4), nullptr);
    // The positions are copied into a std::vector to compare them whole: both links, in the order
    // they were added.
    EXPECT_EQ(std::vector<uint32>(Tile().GetPositionsVectorOfLinksWithId(4)->begin(),
                                  Tile().GetPositionsVectorOfLinksWithId(4)->end()),
              (std::vector<uint32>{0, 1}));
}

TEST_F(LinkTileTest, IndexedReadsAreNotSupported)
{
    // With one link present, a null answer below can't be put down to an empty tile.
    ASSERT_TRUE(Tile().Resize(1));
    ASSERT_NE(Tile().GetNextLink(), nullptr);
    // Capturing starts after the setup calls, so the two lines expected are one for each read
    // below.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Tile().GetLink(0), nullptr);
    EXPECT_EQ(Tile().GetStartLink(), nullptr);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 2u);
    // What follows the '|' must be the failed condition, "false". A line without '|' makes substr
    // throw, which fails the test too.
    for (const std::string& line : lines)
        EXPECT_EQ(line.substr(line.find('|')), "|false");
}

TEST_F(LinkTileTest, ZLevelRunsKeepTheLowFourBits)
{
    // A run packs its level into the low 4 bits and its count into the 28 above: 17 & 15 = 1 and 5
    // << 4 = 0x50 give 0x51. 0x0FFFFFFF is the largest count that fits.
    Tile().AddZLevel(17, 5);
    Tile().AddZLevel(3, 0x0FFFFFFF);
    ASSERT_EQ(Tile().GetZLevels().size(), 2u);
    EXPECT_EQ(Tile().GetZLevels()[0], 0x51u);
    EXPECT_EQ(Tile().GetZLevels()[1], 0xFFFFFFF3u);
    Tile().ResetZ();
    EXPECT_TRUE(Tile().GetZLevels().empty());
}

TEST_F(LinkTileTest, MasterStandsForItsChain)
{
    const pz::Vec2<int> chain[7] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    // Bit 7 (0x080) marks a master, which reports all 7 vertices instead of its own 3. With bit 5
    // (0x020) as well, the chain lies before its points, so the start moves back by 7 - 3 = 4,
    // from index 4 to index 0.
    struct Case {
        const char* name;
        uint32 flags;
        uint32 count;
        int from; // index in chain of the first vertex
    };
    const Case cases[] = {
        {"master, chain before", 0x0A0, 7, 0},
        {"master", 0x080, 7, 4},
        {"not a master: bit 5 ignored", 0x020, 3, 4},
        {"plain", 0x000, 3, 4},
    };
    for (const Case& c : cases) {
        CLinkTile tile(0x80);
        ASSERT_TRUE(tile.Resize(1));
        DBReader::TDrawLink* link = tile.GetNextLink();
        link->m_uiFlags = c.flags;
        link->m_uiNumPoints = 3;
        link->m_uiNumAllPoints = 7;
        // The cast only satisfies the field's non-const type. For the plain master the 7 vertices
        // would run past the array, so the test compares the pointer and the count and reads no
        // vertex.
        link->m_pPoints = const_cast<pz::Vec2<int>*>(chain + 4);
        const CLinkData& data = static_cast<const CLinkData&>(*tile.GetItemAt(0, 0));
        EXPECT_EQ(data.GetVerticesCount(), c.count) << c.name;
        EXPECT_EQ(data.GetVertices(), chain + c.from) << c.name;
    }
}

TEST_F(LinkTileTest, FlagAccessorsReadOneBitEach)
{
    using Accessor = bool (CLinkData::*)() const;
    struct Case {
        const char* name;
        uint32 bit;
        Accessor accessor;
    };
    const Case cases[] = {
        {"one-way from-to", 0, &CLinkData::IsOneWayFromTo}, {"one-way to-from", 1, &CLinkData::IsOneWayToFrom},
        {"tunnel", 2, &CLinkData::IsTunnel},                {"tollway", 3, &CLinkData::IsTollway},
        {"has code", 6, &CLinkData::HasCode},               {"master", 7, &CLinkData::IsMaster},
        {"bridge", 8, &CLinkData::IsBridge},                {"construction", 9, &CLinkData::IsConstruction},
        {"roundabout", 10, &CLinkData::IsRoundAbout},
    };
    ASSERT_TRUE(Tile().Resize(1));
    DBReader::TDrawLink* link = Tile().GetNextLink();
    // Refers to the same record that link points to, so each write through link shows in the
    // accessors at once.
    const CLinkData& data = Link(0);
    // Bits 4 and 5 belong to no accessor in the table; on those rounds all of them must answer
    // false.
    for (uint32 bit = 0; bit <= 10; ++bit) {
        link->m_uiFlags = 1u << bit;
        for (const Case& c : cases)
            EXPECT_EQ((data.*c.accessor)(), c.bit == bit) << c.name << " with bit " << bit;
    }
    // The flags are cleared to show that HasName depends on the name offset and not on a flag bit.
    link->m_uiFlags = 0;
    EXPECT_FALSE(data.HasName());
    link->m_uiNameOffset = 0;
    EXPECT_TRUE(data.HasName());
    link->m_ucType = 9;
    link->m_ucCountryId = 8;
    link->m_ucLanesCount = 3;
    link->m_rcEnvelope = pz::Envelope<int>(1, 2, 3, 4, false);
    EXPECT_EQ(data.GetType(), 9);
    EXPECT_EQ(data.GetCountryId(), 8);
    EXPECT_EQ(data.GetLanesCount(), 3);
    EXPECT_EQ(data.GetEnvelope(), pz::Envelope<int>(1, 2, 3, 4, false));
    EXPECT_EQ(&Link(0).m_tile->GetAllocator(), &Tile().GetAllocator());
}

TEST_F(LinkTileTest, FindLinkAnswersOnlyARecordStart)
{
    // The offsets 0, 14 and 30 leave gaps; the probes below fall just beside a start, and 31 lies
    // past the last one, so a search that settles for the nearest lower record would fail.
    ASSERT_TRUE(qortest::FillByHand(Tile(), {{{{0, 0}, {1, 1}}, 1, 0}, {{{0, 0}, {1, 1}}, 1, 14}, {{{0, 0}, {1, 1}}, 1, 30}}));
    for (uint32 i = 0; i < 3; ++i)
        EXPECT_EQ(Tile().FindLink(Link(i).GetDrawLink().m_uiOffset), &Link(i).GetDrawLink());
    for (uint32 between : {1u, 13u, 15u, 31u})
        EXPECT_EQ(Tile().FindLink(between), nullptr) << between;
}

TEST_F(LinkTileTest, LayerSelectionMeasuresFromTheCentreWithinTheWidth)
{
    ASSERT_TRUE(qortest::FillByHand(Tile(), {{{{0, 0}, {100, 0}}, 6, 0}, {{{0, 500}, {100, 500}}, 7, 10}}));
    struct Case {
        const char* name;
        pz::Envelope<int> envelope;
        uint32 type;
        bool selected;
    };
    // A link is hit when its distance from the box's centre is strictly less than the box's width.
    // The first box has centre y (-1 + 19) / 2 = 9, and 9 < 10 hits; the second has 10, which is
    // not less than 10. Its height of 20 would have let it in, so the height is not the limit.
    // With zero width even a centre lying on the link misses, as 0 < 0 is false.
    const Case cases[] = {
        {"centre (50, 9), width 10", pz::Envelope<int>(45, -1, 55, 19, false), 6, true},
        {"centre (50, 10): not closer than the width", pz::Envelope<int>(45, 0, 55, 20, false), 6, false},
        {"another type's link", pz::Envelope<int>(45, -1, 55, 19, false), 7, false},
        {"a type the tile lacks", pz::Envelope<int>(45, -1, 55, 19, false), 3, false},
        {"zero width", pz::Envelope<int>(50, -5, 50, 5, false), 6, false},
        {"box apart from the link's", pz::Envelope<int>(101, -1, 111, 19, false), 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tile().IsLayerSelected(c.envelope, c.type), c.selected) << c.name;
    // A type with no links has no list at all, so callers must check for null before iterating.
    EXPECT_EQ(Tile().GetPositionsVectorOfLinksWithId(3), nullptr);
}

// The arena serves the links, their vertices and the runs: the C heap sees its blocks and the
// per-type lists, a count that does not follow the links.
TEST_F(LinkTileTest, FillingMakesNoHeapRequestPerLink)
{
    auto requests = [](uint32 count) {
        std::vector<HandLink> links(count);
        // Types cycle through 0, 1 and 2, so the number of per-type lists stays at three for both
        // counts.
        for (uint32 i = 0; i < count; ++i)
            links[i] = {{{int(i), 0}, {int(i), 10}, {int(i) + 1, 20}}, uint8(i % 3), i * 8};
        // Counting begins once the input vector is built, which keeps the test's own allocations
        // for it out of the result.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        const uint64 before = counting.Requests();
        {
            // The inner scope ends the tile's life before the total is read, so requests made
            // while destroying it count as well.
            CLinkTile tile(0x80);
            tile.ResetZ();
            tile.AddZLevel(0, count);
            EXPECT_TRUE(qortest::FillByHand(tile, links));
            EXPECT_EQ(tile.GetItemsCount(0), count);
        }
        return counting.Requests() - before;
    };
    const uint64 few = requests(10);
    const uint64 many = requests(10000);
    // One request per link would mean at least 10000, so the bound of 200 leaves room for arena
    // blocks and growing lists and still catches it. The small run serves only as context in the
    // failure message.
    EXPECT_LT(many, 200u) << "10 links: " << few;
}

} // namespace LinkDataProvider_test
} // namespace
