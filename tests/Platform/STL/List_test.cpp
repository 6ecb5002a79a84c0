#include <Platform/STL/stl_list.h>
#include "support/CaptureLog.h"
#include "support/CountingType.h"
#include "support/PlatformFixture.h"
#include <vector>

namespace {
namespace List_test {

namespace {

using qortest::Counted;
using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

class ListTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Counted::Reset();
    }
    template <class L> static std::vector<int> Forward(const L& l)
    {
        std::vector<int> out;
        for (auto it = l.begin(); it != l.end(); ++it)
            out.push_back(*it);
        return out;
    }
    template <class L> static std::vector<int> Backward(const L& l)
    {
        std::vector<int> out;
        for (auto it = l.end(); it != l.begin();)
            out.push_back(*--it);
        return out;
    }
};

TEST_F(ListTest, EmptyListOwnsOneAllocatedSentinelHoldingADefaultValue)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        pz::list<Counted> l;
        EXPECT_FALSE(l.is_alloc_failed());
        EXPECT_GT(Mem()->GetCurrentAllocSize(), before);
        EXPECT_EQ(Counted::counts.constructed, 1);
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(l.begin(), l.end());
        EXPECT_NE(l.end()._node, nullptr);
        EXPECT_EQ(l.end()->value(), 0); // the sentinel's value slot
    }
    EXPECT_EQ(Counted::counts.destroyed, 1);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(ListTest, SentinelNotObtainedLeavesAnUnusableButSafeList)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        pz::list<Counted> l;
        EXPECT_TRUE(l.is_alloc_failed());
        EXPECT_EQ(l.end()._node, nullptr);
        EXPECT_EQ(l.begin(), l.end());
        l.set_alloc_failed(false);
        EXPECT_FALSE(l.push_back(Counted(1)));
        EXPECT_FALSE(l.emplace_front(2));
        EXPECT_TRUE(l.is_alloc_failed());
        EXPECT_EQ(l.size(), 0u);
        l.clear();
        EXPECT_EQ(faults.Refused(), 1u); // no second attempt at a sentinel
    }
    EXPECT_EQ(Counted::counts.Alive(), 0);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(ListTest, InsertionLinksBeforeTheGivenNodeAndTheRingIsCircular)
{
    pz::list<int> l;
    ASSERT_TRUE(l.push_back(1));
    ASSERT_TRUE(l.push_back(2));
    ASSERT_TRUE(l.push_front(0));
    auto two = l.begin();
    ++ ++two;
    auto five = l.insert(two, 5);
    EXPECT_EQ(*five, 5);
    ASSERT_TRUE(l.emplace_back(9));
    EXPECT_EQ(l.size(), 5u);
    EXPECT_EQ(Forward(l), (std::vector<int>{0, 1, 5, 2, 9}));
    EXPECT_EQ(Backward(l), (std::vector<int>{9, 2, 5, 1, 0}));
    EXPECT_EQ(l.front(), 0);
    EXPECT_EQ(l.back(), 9);
    auto it = l.end();
    EXPECT_EQ(++it, l.begin());
    it = l.begin();
    EXPECT_EQ(--it, l.end());
}

TEST_F(ListTest, FailedNodeLinksNothingAndSetsTheFlagUntilCleared)
{
    pz::list<Counted> l;
    ASSERT_TRUE(l.emplace_back(1));
    ASSERT_TRUE(l.emplace_back(2));
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(l.push_front(Counted(0)));
        EXPECT_TRUE(l.is_alloc_failed());
    }
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_EQ(l.emplace(l.begin(), 7), l.end());
    }
    EXPECT_EQ(l.size(), 2u);
    EXPECT_EQ(l.front().value(), 1);
    EXPECT_EQ(l.back().value(), 2);
    EXPECT_EQ(l.begin()._node->_prev, l.end()._node);
    EXPECT_TRUE(l.is_alloc_failed()); // the caller's to clear
    l.set_alloc_failed(false);
    ASSERT_TRUE(l.emplace_back(3));
    EXPECT_FALSE(l.is_alloc_failed());
    EXPECT_EQ(Counted::counts.Alive(), 3 + 1);
}

TEST_F(ListTest, EraseUnlinksReleasesAndReturnsTheNext)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        pz::list<Counted> l;
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(l.emplace_back(i));
        Counted::Reset();
        auto it = l.begin();
        ++it;
        it = l.erase(it); // 1
        EXPECT_EQ(it->value(), 2);
        l.pop_front(); // 0
        l.pop_back();  // 5
        auto first = l.begin(), last = l.begin();
        ++ ++last;
        EXPECT_EQ(l.erase(first, last)->value(), 4); // 2, 3
        EXPECT_EQ(Counted::counts.destroyed, 5);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l.front().value(), 4);
        EXPECT_EQ(l.begin()._node->_next, l.end()._node);
        EXPECT_EQ(l.end()._node->_prev, l.begin()._node);

        // The sentinel is never erased.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(l.erase(l.end()), l.end());
        l.pop_front();
        l.pop_front();
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 2u);
        EXPECT_EQ(Counted::counts.destroyed, 6);
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(ListTest, DestructionDestroysEveryElementFromTheFrontThenTheSentinel)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        pz::list<Counted> l;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(l.emplace_back(i));
        Counted::Reset();
    }
    EXPECT_EQ(Counted::counts.destroyed, 5);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(ListTest, ValuesAreMovedOrCopiedOnceIntoTheirNodes)
{
    pz::list<Counted> l;
    Counted c(4);
    Counted::Reset();
    ASSERT_TRUE(l.push_back(c));
    ASSERT_TRUE(l.push_back(Counted(5)));
    EXPECT_EQ(Counted::counts.copied, 1);
    EXPECT_EQ(Counted::counts.moved, 1);
    EXPECT_EQ(l.back().value(), 5);
}

TEST_F(ListTest, NodesComeFromTheGivenAllocator)
{
    pz::BlockAllocMgr::PAllocator arena(false);
    pz::BlockAllocMgr::PAllocatorSelector select(&arena);
    {
        pz::list<int, pz::allocator<pz::_ptr_provider_curr_block>> l;
        ASSERT_FALSE(l.is_alloc_failed());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(l.push_back(i));
        unsigned long used = arena.GetTotalAllocSize();
        EXPECT_GT(used, 0u);
        l.pop_front(); // the arena frees nothing per node
        EXPECT_EQ(arena.GetTotalAllocSize(), used);
        EXPECT_EQ(Forward(l), (std::vector<int>{1, 2}));
    }
}

TEST_F(ListTest, SwapExchangesSentinels)
{
    pz::list<int> a, b;
    ASSERT_TRUE(a.push_back(1));
    ASSERT_TRUE(a.push_back(2));
    auto sentinelA = a.end();
    a.swap(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.end(), sentinelA);
    EXPECT_EQ(Forward(b), (std::vector<int>{1, 2}));
    EXPECT_EQ(Forward(a), std::vector<int>{});
}

// Relinking keeps the element itself (same address, no copy, no allocation) and both
// directions of the ring consistent, also for the element already at that end.
TEST_F(ListTest, MoveToFrontOrBackRelinksWithoutCopying)
{
    pz::list<int> l;
    for (int v : {1, 2, 3, 4})
        ASSERT_TRUE(l.push_back(v));
    auto third = ++(++l.begin());
    const int* address = &*third;
    const long before = Mem()->GetCurrentAllocSize();
    l.move_to_front(third);
    EXPECT_EQ(Forward(l), (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(Backward(l), (std::vector<int>{4, 2, 1, 3}));
    EXPECT_EQ(&l.front(), address);
    l.move_to_back(l.begin());
    EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(Backward(l), (std::vector<int>{3, 4, 2, 1}));
    l.move_to_back(--l.end());
    l.move_to_front(l.begin());
    l.move_to_front(l.end()); // the sentinel stays where it is
    EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(l.size(), 4u);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

} // namespace

} // namespace List_test
} // namespace
