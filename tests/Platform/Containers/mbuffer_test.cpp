/*
 * Checks an array of plain elements whose heap block is exactly _count elements long. set() with a
 * source replaces the contents, and set() with a count alone resizes and keeps the prefix. A new
 * count means a trip to the heap, and if that is refused the buffer ends up empty with its old
 * array released. Heap totals and armed faults make both the requests and the releases visible.
 */
#include <Platform/Containers/mbuffer.h>
#include "support/PlatformFixture.h"
#include <cstdint>

namespace {
namespace mbuffer_test {

namespace {

using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

class MBufferTest : public PlatformTest {
protected:
    // Each value is its index plus 10, so a copied element shows which source position it came
    // from.
    const int m_Values[8] = {10, 11, 12, 13, 14, 15, 16, 17};
};

TEST_F(MBufferTest, NullSourceOrZeroCountEmptiesAndReleases)
{
    long before = Mem()->GetCurrentAllocSize();
    struct Case {
        bool nullSource;
        // Either condition alone is enough: a null source with count 5 empties the buffer just as
        // a valid source with count 0 does.
        std::size_t n;
    } cases[] = {{true, 5}, {false, 0}};
    for (const Case& c : cases) {
        pz::mbuffer<int> b;
        ASSERT_TRUE(b.set(m_Values, 4));
        EXPECT_TRUE(b.set(c.nullSource ? nullptr : m_Values, c.n));
        EXPECT_EQ(b._items, nullptr);
        EXPECT_EQ(b._count, 0u);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

TEST_F(MBufferTest, ArrayIsExactlyCountElements)
{
    pz::mbuffer<int> b;
    // The order shrinks, grows and shrinks again, so a block that kept spare room from an earlier
    // size would show up.
    for (std::size_t n : {7u, 3u, 8u, 1u}) {
        ASSERT_TRUE(b.set(m_Values, n));
        ASSERT_EQ(b.size(), n);
        EXPECT_EQ(pz::MemMgr::Size(b.data()), n * sizeof(int)) << n;
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(b[i], m_Values[i]);
    }
}

TEST_F(MBufferTest, SameCountCopiesIntoTheSameArrayWithoutAskingTheHeap)
{
    pz::mbuffer<int> b;
    ASSERT_TRUE(b.set(m_Values, 4));
    int* array = b.data();
    ScopedHeapFaults refuseNext(ScopedHeapFaults::Kth(1));
    // The second half of the values differs from the first, which proves that the copy took place
    // although the array stayed.
    EXPECT_TRUE(b.set(m_Values + 4, 4));
    EXPECT_EQ(b.data(), array);
    EXPECT_EQ(b[0], 14);
    EXPECT_EQ(b[3], 17);
    EXPECT_EQ(refuseNext.Refused(), 0u);
}

TEST_F(MBufferTest, FailedReallocationLeavesItEmptyAndReleasesTheOldArray)
{
    long before = Mem()->GetCurrentAllocSize();
    // First allocation, growth and shrink each refused once.
    for (std::size_t from : {0u, 2u, 6u}) {
        pz::mbuffer<int> b;
        // Runs before the fault is armed, so the first refusal falls on the set() to 4. From 0
        // there is no old array to release.
        ASSERT_TRUE(b.set(m_Values, from));
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(b.set(m_Values, 4)) << from;
        EXPECT_EQ(b._items, nullptr);
        EXPECT_EQ(b._count, 0u);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << from;
        EXPECT_EQ(faults.Refused(), 1u);
    }
}

TEST_F(MBufferTest, SizeThatOverflowsIsRefusedWithoutTouchingMemory)
{
    pz::mbuffer<int> b;
    ASSERT_TRUE(b.set(m_Values, 2));
    // With 4-byte ints and a 64-bit size_t the count is 2^62 + 1, and its byte size wraps to 4.
    // Unchecked, that would be a small request that succeeds.
    EXPECT_FALSE(b.set(m_Values, SIZE_MAX / sizeof(int) + 2));
    EXPECT_EQ(b._items, nullptr);
    EXPECT_EQ(b._count, 0u);
    EXPECT_FALSE(b.set(SIZE_MAX / 2));
}

TEST_F(MBufferTest, SourceInsideTheBufferItself)
{
    pz::mbuffer<int> b;
    ASSERT_TRUE(b.set(m_Values, 8));
    ASSERT_TRUE(b.set(b.data() + 5, 3)); // shrinks: the source must outlive the reallocation
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0], 15);
    EXPECT_EQ(b[2], 17);
    EXPECT_EQ(pz::MemMgr::Size(b.data()), 3 * sizeof(int));
    ASSERT_TRUE(b.set(m_Values, 3));
    // Source elements 1 and 2 overlap destination elements 0 and 1, so the copy has to cope with
    // overlap as well as with the shrink.
    ASSERT_TRUE(b.set(b.data() + 1, 3 - 1));
    EXPECT_EQ(b[0], 11);
    EXPECT_EQ(b[1], 12);
}

TEST_F(MBufferTest, ResizeKeepsThePrefix)
{
    pz::mbuffer<int> b;
    ASSERT_TRUE(b.set(m_Values, 3));
    ASSERT_TRUE(b.set(6));
    EXPECT_EQ(pz::MemMgr::Size(b.data()), 6 * sizeof(int));
    EXPECT_EQ(b[2], 12);
    ASSERT_TRUE(b.set(2));
    EXPECT_EQ(b[1], 11);
    EXPECT_TRUE(b.set(std::size_t(0)));
    EXPECT_EQ(b._items, nullptr);
}

TEST_F(MBufferTest, CopiesAreDeepAndAFailedCopyIsEmpty)
{
    pz::mbuffer<int> a;
    ASSERT_TRUE(a.set(m_Values, 5));
    pz::mbuffer<int> b(a);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_NE(b.data(), a.data());
    a[0] = 99;
    EXPECT_EQ(b[0], 10);

    ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
    // A constructor has no result to return, so a failed copy shows only as an empty buffer.
    pz::mbuffer<int> c(a);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c._items, nullptr);

    pz::mbuffer<int> d(std::move(a));
    EXPECT_EQ(d.size(), 5u);
    EXPECT_EQ(a._items, nullptr);
    EXPECT_EQ(a._count, 0u);
}

} // namespace

} // namespace mbuffer_test
} // namespace
