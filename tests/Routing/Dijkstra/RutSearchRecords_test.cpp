#include <Routing/Dijkstra/RutSearchRecords.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
namespace RutSearchRecords_test {

TEST(EdgeDirID, TileLevelCountsTwoBitShiftsDownFromTwelve)
{
    struct Case {
        uint32 tile;
        int level;
    } cases[] = {
        {0x80000000u, 12}, {0xFFFFFFFFu, 12}, {0x20000000u, 11}, {0x3FFFFFFFu, 11},
        {0x08000000u, 10}, {0x00000002u, -3}, {0x00000003u, -3}, {0x00000008u, -2},
        // No grid id: the top bit at an even position never reaches bit 31, nor does 0.
        {0x40000000u, -3}, {0x00000001u, -3}, {0x00000000u, -3}, {0x10000000u, -3},
        // A bit at an even position above the level's bit falls off on the way and does not count.
        {0x48000000u, 10}, {0x60000000u, 11},
    };
    for (const Case& c : cases) {
        SEdgeDirID id{c.tile, 5};
        EXPECT_EQ(id.GetTileLevel(), c.level) << std::hex << c.tile;
    }
}

TEST(EdgeDirID, UndirectedIdDropsTheDirectionBitAndEmptyIsTheLinkWord)
{
    const SEdgeDirID fwd{0x81234567u, 0x80000042u};
    EXPECT_EQ(fwd.GetLinkId(), 0x8123456700000042ull);
    EXPECT_EQ(fwd.Opposite().GetLinkId(), fwd.GetLinkId());
    EXPECT_EQ(fwd.Opposite().m_linkDir, 0x42u);
    EXPECT_TRUE(fwd.IsFirstToSecond());
    EXPECT_FALSE(fwd.Opposite().IsFirstToSecond());
    EXPECT_NE(fwd, fwd.Opposite());

    EXPECT_TRUE(SEdgeDirID().IsEmpty());
    EXPECT_TRUE((SEdgeDirID{0x80000000u, 0xFFFFFFFFu}).IsEmpty());
    EXPECT_FALSE((SEdgeDirID{0xFFFFFFFFu, 0x7FFFFFFFu}).IsEmpty());
}

class SettledEdgeTest : public qortest::PlatformTest {
protected:
    SSetlEdge Fresh(uint32 marks = 0)
    {
        SSetlEdge e;
        e.m_id = {0x80000000u, 7};
        e.m_prev = nullptr;
        e.m_flags = marks;
        return e;
    }
    // The store's memory comes from the platform heap: it lives while the platform runs.
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pStore = std::make_unique<SSetlEdge::TExtStore>();
    }
    void TearDown() override
    {
        m_pStore.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<SSetlEdge::TExtStore> m_pStore;
};

TEST_F(SettledEdgeTest, AFreshEdgeHasNeitherSide)
{
    SSetlEdge e = Fresh();
    EXPECT_EQ(e.GetCost(true), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetCost(false), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetPrev(true), nullptr);
}

TEST_F(SettledEdgeTest, BothSidesExtendKeepingTheFirstSideAndLaterUpdatesTouchOnlyTheirOwn)
{
    // Each order of the sides: the first held compactly, the second moving both out.
    for (bool firstFwd : {true, false}) {
        SCOPED_TRACE(firstFwd ? "forward first" : "backward first");
        SSetlEdge p1 = Fresh(), p2 = Fresh(), p3 = Fresh();
        SSetlEdge e = Fresh(kSetlOptimalPath | 0x80000000u);
        ASSERT_TRUE(e.Update(firstFwd, 1000, &p1, *m_pStore));
        EXPECT_EQ(e.m_flags & (kSetlExt | kSetlFwd | kSetlBwd), firstFwd ? kSetlFwd : kSetlBwd);
        EXPECT_EQ(e.GetCost(firstFwd), 1000u);
        EXPECT_EQ(e.GetCost(!firstFwd), 0xFFFFFFFFu);

        // A better cost on the same side stays compact.
        ASSERT_TRUE(e.Update(firstFwd, 900, &p2, *m_pStore));
        EXPECT_EQ(e.m_flags & (kSetlExt | kSetlFwd | kSetlBwd), firstFwd ? kSetlFwd : kSetlBwd);
        EXPECT_EQ(e.GetPrev(firstFwd), &p2);

        const std::size_t before = m_pStore->size();
        ASSERT_TRUE(e.Update(!firstFwd, 400, &p3, *m_pStore));
        EXPECT_EQ(m_pStore->size(), before + 1);
        EXPECT_EQ(e.m_flags, kSetlOptimalPath | 0x80000000u | kSetlExt);
        EXPECT_EQ(e.m_ext, &m_pStore->back());
        EXPECT_EQ(e.GetCost(firstFwd), 900u);
        EXPECT_EQ(e.GetPrev(firstFwd), &p2);
        EXPECT_EQ(e.GetCost(!firstFwd), 400u);
        EXPECT_EQ(e.GetPrev(!firstFwd), &p3);
        EXPECT_EQ(uint32(e.m_ext->m_cdmBlockMark), 0u);

        // Once extended, an update writes only its own side's predecessor and cost.
        e.m_ext->m_linkCost = 77;
        e.m_ext->m_cdmBlockMark = 3;
        ASSERT_TRUE(e.Update(firstFwd, 800, &p1, *m_pStore));
        EXPECT_EQ(m_pStore->size(), before + 1);
        EXPECT_EQ(e.GetCost(firstFwd), 800u);
        EXPECT_EQ(e.GetPrev(firstFwd), &p1);
        EXPECT_EQ(e.GetCost(!firstFwd), 400u);
        EXPECT_EQ(e.GetPrev(!firstFwd), &p3);
        // Copied out: gtest would bind references to the packed record's fields.
        EXPECT_EQ(uint32(e.m_ext->m_linkCost), 77u);
        EXPECT_EQ(uint32(e.m_ext->m_cdmBlockMark), 3u);
        EXPECT_EQ(e.m_flags & kSetlKeptBits, kSetlOptimalPath | 0x80000000u);
    }
}

TEST_F(SettledEdgeTest, PathMarksSurviveEveryKindOfUpdate)
{
    for (uint32 marks : {kSetlKeptBits, kSetlAltPath, 0x40000000u}) {
        SSetlEdge e = Fresh(marks);
        ASSERT_TRUE(e.Update(false, 5, nullptr, *m_pStore));
        EXPECT_EQ(e.m_flags & kSetlKeptBits, marks);
        ASSERT_TRUE(e.Update(false, 4, nullptr, *m_pStore));
        EXPECT_EQ(e.m_flags & kSetlKeptBits, marks);
        ASSERT_TRUE(e.Update(true, 9, nullptr, *m_pStore));
        EXPECT_EQ(e.m_flags & kSetlKeptBits, marks);
        ASSERT_TRUE(e.Update(true, 8, nullptr, *m_pStore));
        EXPECT_EQ(e.m_flags & kSetlKeptBits, marks);
    }
}

TEST_F(SettledEdgeTest, ACostBeyondTheCompactFormStillReadsAsNotExpanded)
{
    SSetlEdge e = Fresh(kSetlAltPath);
    ASSERT_TRUE(e.Update(true, 0x12345678u, nullptr, *m_pStore));
    EXPECT_EQ(e.GetCost(true), 0xFFFFFFu);
    EXPECT_GT(e.GetCost(true), kMaxSearchCost);
    EXPECT_EQ(e.m_flags, kSetlAltPath | kSetlFwd | 0xFFFFFFu);
    // The largest compact cost is held as it is.
    ASSERT_TRUE(e.Update(true, 0xFFFFFFu, nullptr, *m_pStore));
    EXPECT_EQ(e.GetCost(true), 0xFFFFFFu);
    ASSERT_TRUE(e.Update(true, kMaxSearchCost, nullptr, *m_pStore));
    EXPECT_EQ(e.GetCost(true), kMaxSearchCost);
}

TEST_F(SettledEdgeTest, LinkOnlyCostSubtractsThePredecessorWithWrapAround)
{
    SSetlEdge prev = Fresh(), e = Fresh(), start = Fresh();
    ASSERT_TRUE(start.Update(true, 50, nullptr, *m_pStore));
    EXPECT_EQ(start.GetLinkOnlyCost(true), 50u);

    ASSERT_TRUE(prev.Update(true, 300, &start, *m_pStore));
    ASSERT_TRUE(e.Update(true, 200, &prev, *m_pStore));
    // A predecessor dearer than the edge (a cheaper path found to it later) wraps.
    EXPECT_EQ(e.GetLinkOnlyCost(true), uint32(200 - 300));

    // Extended: each side against its own predecessor.
    SSetlEdge bwdPrev = Fresh();
    ASSERT_TRUE(bwdPrev.Update(false, 1000, nullptr, *m_pStore));
    ASSERT_TRUE(e.Update(false, 1600, &bwdPrev, *m_pStore));
    ASSERT_TRUE(e.m_flags & kSetlExt);
    EXPECT_EQ(e.GetLinkOnlyCost(false), 600u);
    EXPECT_EQ(e.GetLinkOnlyCost(true), uint32(200 - 300));
}

TEST_F(SettledEdgeTest, ARefusedExtendedRecordLeavesTheEdgeUnchanged)
{
    SSetlEdge p = Fresh();
    SSetlEdge e = Fresh(kSetlOptimalPath);
    ASSERT_TRUE(e.Update(true, 100, &p, *m_pStore));
    const uint32 flags = e.m_flags;
    bool refused = false;
    // Records go into the store's current node until it is full; the next one needs a node of its
    // own, which is refused.
    for (int i = 0; i < 4096 && !refused; ++i) {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        SSetlEdge probe = e;
        const bool ok = probe.Update(false, 50, nullptr, *m_pStore);
        if (!ok) {
            refused = true;
            EXPECT_GT(faults.Refused(), 0u);
            EXPECT_EQ(probe.m_flags, flags);
            EXPECT_EQ(probe.GetCost(true), 100u);
            EXPECT_EQ(probe.GetPrev(true), &p);
        }
    }
    EXPECT_TRUE(refused);
}

} // namespace RutSearchRecords_test
} // namespace
