/*
 * Checks CRutPriorityQueue through both its pop order and its exact slot layout, since the layout
 * decides which of two equal keys leaves first. InsertNewSegment lets an entry climb from the last
 * slot towards the root, Pop moves the last entry to the root and sinks it, and _Heapify sinks one
 * slot directly. A tag in m_cost follows each entry, so a key separated from its data shows up.
 * Further tests pin the signed key comparison, the growth steps and the behaviour when memory is
 * refused.
 */
#include <Routing/Dijkstra/RutPriorityQueue.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {
namespace RutPriorityQueue_test {

class RutPriorityQueueTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pQueue = std::make_unique<CRutPriorityQueue>();
    }
    void TearDown() override
    {
        // The queue is released before the platform goes down, the reverse of the order in SetUp.
        m_pQueue.reset();
        PlatformTest::TearDown();
    }
    // Queues key with a tag in m_cost that tells the entries apart.
    void Push(uint32 key, uint32 tag)
    {
        // The pointer leads into the queue's own slot, so the tag has to be written before another
        // insertion or pop moves entries about.
        SQueuedEdge* e = m_pQueue->InsertNewSegment(key);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->m_key, key);
        e->m_cost = tag;
    }
    std::vector<uint32> Keys()
    {
        std::vector<uint32> keys;
        // Reads the slots in storage order, which is heap order and in general not sorted.
        for (uint32 i = 0; i < m_pQueue->Size(); ++i)
            keys.push_back((*m_pQueue)[i].m_key);
        return keys;
    }
    // Pops everything: (key, tag) in order.
    std::vector<std::pair<uint32, uint32>> Drain()
    {
        std::vector<std::pair<uint32, uint32>> out;
        SQueuedEdge top;
        while (m_pQueue->Pop(top))
            out.emplace_back(top.m_key, top.m_cost);
        return out;
    }
    std::unique_ptr<CRutPriorityQueue> m_pQueue;
};

TEST_F(RutPriorityQueueTest, EqualKeysLeaveInTheOrderTheyCame)
{
    Push(5, 1);
    Push(3, 2);
    Push(3, 3);
    // Key 3 with tag 3 starts in slot 2, passes 5 in slot 1 and stops below the root, because an
    // equal parent is not passed. The slots are then 3 (tag 2), 3 (tag 3), 5.
    EXPECT_EQ((*m_pQueue)[0].m_cost, 2u);
    using P = std::pair<uint32, uint32>;
    EXPECT_EQ(Drain(), (std::vector<P>{{3, 2}, {3, 3}, {5, 1}}));
    SQueuedEdge top;
    EXPECT_FALSE(m_pQueue->Pop(top));
    EXPECT_EQ(m_pQueue->Top(), nullptr);
}

TEST_F(RutPriorityQueueTest, TheRootHasOneChildAndSlotIHasTwoIAndTwoIPlusOne)
{
    // A heap with children 2i + 1 and 2i + 2 would hold 1, 2, 3, 4 here.
    struct Case {
        std::vector<uint32> pushed;
        std::vector<uint32> layout;
    } cases[] = {
        {{4, 3, 2, 1}, {1, 2, 4, 3}},
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {{6, 5, 4, 3, 2, 1}, {1, 2, 3, 5, 6, 4}},
    };
    // Slot c has its parent in c / 2. Pushing 4, 3, 2 gives {2, 3, 4}; then 1 starts in slot 3,
    // moves 3 down from slot 1 and 2 down from the root, which gives {1, 2, 4, 3}.
    for (const Case& c : cases) {
        m_pQueue->Clear();
        for (uint32 key : c.pushed)
            Push(key, key);
        EXPECT_EQ(Keys(), c.layout);
    }
    // Popping 1 from {1, 2, 3, 5, 6, 4}: 4 goes to the root and sinks through slot 1 (2), then to
    // the smaller of slots 2 and 3 (3), leaving {2, 3, 4, 5, 6}.
    SQueuedEdge top;
    ASSERT_TRUE(m_pQueue->Pop(top));
    EXPECT_EQ(top.m_key, 1u);
    EXPECT_EQ(Keys(), (std::vector<uint32>{2, 3, 4, 5, 6}));
}

TEST_F(RutPriorityQueueTest, SiftingDownTakesTheLeftChildOnEqualKeys)
{
    // Slot 1 holds 1 with children 2 (tag 20) and 2 (tag 30) in slots 2 and 3.
    Push(0, 0);
    Push(1, 1);
    Push(2, 20);
    Push(2, 30);
    ASSERT_EQ(Keys(), (std::vector<uint32>{0, 1, 2, 2}));
    (*m_pQueue)[1].m_key = 9;
    // The 9 written into slot 1 breaks the heap there. Its two children tie at 2, so the left one
    // (tag 20) moves up and 9 lands in slot 2, whose children would be slots 4 and 5, past the
    // end.
    m_pQueue->_Heapify(1);
    EXPECT_EQ(Keys(), (std::vector<uint32>{0, 2, 9, 2}));
    EXPECT_EQ((*m_pQueue)[1].m_cost, 20u);
    // Only the right child below the parent: the right one.
    (*m_pQueue)[1].m_key = 5;
    (*m_pQueue)[2].m_key = 7;
    (*m_pQueue)[3].m_key = 3;
    m_pQueue->_Heapify(1);
    EXPECT_EQ(Keys(), (std::vector<uint32>{0, 3, 7, 5}));
}

TEST_F(RutPriorityQueueTest, KeysCompareThroughTheirSignedDifference)
{
    // 0xFFFFFFF0 - 0x10 is negative as a signed difference: the larger unsigned key comes first.
    Push(0x10, 1);
    Push(0xFFFFFFF0u, 2);
    Push(0x7FFFFFF0u, 3);
    // Differences spanning half the range or more are not transitive: 0x80000010 - 0xFFFFFFF0 is
    // negative too, yet 0xFFFFFFF0 leaves first. This entry starts in slot 3 and meets only 0x10
    // in slot 1, where 0x10 - 0x80000010 is not positive, so it stays. The expected order
    // therefore belongs to this order of pushes.
    Push(0x80000010u, 4);
    using P = std::pair<uint32, uint32>;
    const std::vector<P> order = Drain();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], P(0xFFFFFFF0u, 2));
    EXPECT_EQ(order[1], P(0x10, 1));
    // Across the sign boundary of the difference.
    EXPECT_EQ(order[2], P(0x7FFFFFF0u, 3));
    EXPECT_EQ(order[3], P(0x80000010u, 4));
}

TEST_F(RutPriorityQueueTest, RandomKeysLeaveInKeyOrderWithTheirOwnEntries)
{
    std::mt19937 random(282);
    std::uniform_int_distribution<uint32> keyOf(0, 5000);
    for (uint32 round = 0; round < 3; ++round) {
        std::vector<std::pair<uint32, uint32>> pushed;
        for (uint32 i = 0; i < 3000; ++i) {
            const uint32 key = keyOf(random);
            pushed.emplace_back(key, i);
            Push(key, i);
            // Interleaved pops, as the search does.
            if (i % 7 == 6) {
                SQueuedEdge top;
                ASSERT_TRUE(m_pQueue->Pop(top));
                // The tag i is unique within a round, so finding the pair proves that the entry
                // kept its own data while it moved through the heap.
                const auto it = std::find(pushed.begin(), pushed.end(), std::make_pair(top.m_key, top.m_cost));
                ASSERT_NE(it, pushed.end());
                for (const auto& p : pushed)
                    ASSERT_GE(p.first, top.m_key);
                pushed.erase(it);
            }
        }
        std::vector<std::pair<uint32, uint32>> drained = Drain();
        // Only keys are compared, since ties need not leave in push order. After pushing 1, 2, 2,
        // 2, popping 1 puts the last 2 at the root, where no child is strictly smaller, so it
        // leaves before the older ones.
        ASSERT_TRUE(std::is_sorted(drained.begin(), drained.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        // Sorting both lists by key and tag makes the comparison independent of tie order while
        // still catching lost or doubled entries.
        std::sort(drained.begin(), drained.end());
        std::sort(pushed.begin(), pushed.end());
        EXPECT_EQ(drained, pushed);
    }
}

// The layout after every operation matches a plain sift-down that compares each level with the
// sinking entry: which of two equal keys leaves first decides the search's tie order. Few
// distinct keys make ties on most levels; keys near the wrap test the signed comparison.
TEST_F(RutPriorityQueueTest, SiftingLeavesTheLayoutOfALevelByLevelSift)
{
    std::vector<std::pair<uint32, uint32>> reference; // key, tag
    const auto sift = [&reference](uint32 at) {
        const uint32 n = uint32(reference.size());
        const auto sinking = reference[at];
        for (;;) {
            // The root's only child is slot 1. Its right child is set to n, which fails the right
            // < n test below and so stands for no child.
            const uint32 left = at == 0 ? 1 : 2 * at;
            const uint32 right = at == 0 ? n : 2 * at + 1;
            uint32 best = n;
            uint32 bestKey = sinking.first;
            if (left < n && int32(reference[left].first - bestKey) < 0) {
                best = left;
                bestKey = reference[left].first;
            }
            if (right < n && int32(reference[right].first - bestKey) < 0)
                best = right;
            if (best == n)
                break;
            reference[at] = reference[best];
            at = best;
        }
        reference[at] = sinking;
    };
    const auto push = [&reference](uint32 key, uint32 tag) {
        uint32 c = uint32(reference.size());
        reference.emplace_back(key, tag);
        // The strict comparison stops the climb at an equal parent, so an older entry stays above
        // a newer one with the same key.
        while (c > 0 && int32(reference[c / 2].first - key) > 0) {
            reference[c] = reference[c / 2];
            c /= 2;
        }
        reference[c] = {key, tag};
    };
    std::mt19937 random(4711);
    for (const uint32 base : {0u, 0xFFFFFF00u}) {
        SCOPED_TRACE(base);
        reference.clear();
        m_pQueue = std::make_unique<CRutPriorityQueue>();
        std::uniform_int_distribution<uint32> keyOf(0, 12);
        for (uint32 i = 0; i < 2000; ++i) {
            // Gives 13 distinct keys. From base 0xFFFFFF00, multiples 0 to 6 stay below the wrap
            // (240 gives 0xFFFFFFF0) and 7 to 12 pass it (280 gives 0x18), yet they must still
            // sort after the others.
            const uint32 key = base + keyOf(random) * 40;
            Push(key, i);
            push(key, i);
            if (random() % 3 == 0) {
                SQueuedEdge top;
                ASSERT_TRUE(m_pQueue->Pop(top));
                EXPECT_EQ(std::make_pair(top.m_key, top.m_cost), reference[0]);
                // Mirrors Pop: the last entry takes the root and sinks. With a single entry left
                // the list becomes empty, and there is nothing to sift.
                reference[0] = reference.back();
                reference.pop_back();
                if (!reference.empty())
                    sift(0);
            }
            ASSERT_EQ(m_pQueue->Size(), reference.size());
            for (uint32 k = 0; k < reference.size(); ++k)
                ASSERT_EQ(std::make_pair((*m_pQueue)[k].m_key, (*m_pQueue)[k].m_cost), reference[k]) << "slot " << k;
        }
    }
}

TEST_F(RutPriorityQueueTest, ANewEntryIsBlankBesideItsKey)
{
    // Tag 1 sits in slot 0 before the next insertion, so a cost of 0 below shows that the slot
    // taken over by the new entry was blanked.
    Push(9, 1);
    SQueuedEdge* e = m_pQueue->InsertNewSegment(4);
    ASSERT_NE(e, nullptr);
    // It climbed to the root: the slot handed back is where it ended.
    EXPECT_EQ(e, m_pQueue->Top());
    EXPECT_EQ(e->m_key, 4u);
    EXPECT_EQ(e->m_cost, 0u);
    EXPECT_TRUE(e->m_id.IsEmpty());
    EXPECT_EQ(e->m_id.m_tileId, 0xFFFFFFFFu);
    EXPECT_EQ(e->m_prev, nullptr);
    EXPECT_EQ(e->m_flags, 0u);
    EXPECT_EQ(e->m_level, 0u);
}

TEST_F(RutPriorityQueueTest, GrowsByDoublingThenByAThousandAndKeepsItsMemory)
{
    struct Step {
        // From the second step on, each size is one more than the capacity before its last growth,
        // so the step catches the queue just after it grew: entry 513 turns 512 into 1024, and
        // entry 1025 adds 1000.
        uint32 size;
        uint32 capacity;
    } steps[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {513, 1024}, {1025, 2024}, {2025, 3024}, {3025, 4024}};
    uint32 pushed = 0;
    for (const Step& s : steps) {
        while (pushed < s.size)
            Push(pushed++ * 7919u % 10007u, 0);
        EXPECT_EQ(m_pQueue->Capacity(), s.capacity) << s.size;
    }
    m_pQueue->Clear();
    EXPECT_TRUE(m_pQueue->Empty());
    EXPECT_EQ(m_pQueue->Capacity(), 4024u);
}

TEST_F(RutPriorityQueueTest, AQueueThatCannotGrowAnswersNullAndStaysAsItWas)
{
    // Doubling from 1 reaches exactly 512, so these pushes fill the queue and the next insertion
    // has to grow it. Key 1 is below all of them and would climb to the root, so a half-done
    // insertion would show in the layout.
    for (uint32 i = 0; i < 512; ++i)
        Push(1000 - i, i);
    ASSERT_EQ(m_pQueue->Capacity(), 512u);
    const std::vector<uint32> before = Keys();
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(m_pQueue->InsertNewSegment(1), nullptr);
        // Shows that the null came from a refused allocation and not from some other early exit.
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(m_pQueue->Size(), 512u);
    EXPECT_EQ(m_pQueue->Capacity(), 512u);
    EXPECT_EQ(Keys(), before);
    // With the heap back the same entry goes in.
    Push(1, 999);
    EXPECT_EQ(m_pQueue->Top()->m_cost, 999u);
    EXPECT_EQ(m_pQueue->Capacity(), 1024u);
}

} // namespace RutPriorityQueue_test
} // namespace
