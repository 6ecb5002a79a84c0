/*
 * Checks an array whose elements have constructors and destructors, using Counted to tally each
 * kind of call. A resize may construct or destroy only the difference in count, relocates the
 * surviving elements bitwise and then assigns every element from the source. The tallies are
 * global, so each test resets them right before the step it measures. TearDown then demands that
 * no counted element is left.
 */
#include <Platform/Containers/mbuffer.h>
#include <Platform/Containers/obuffer.h>
#include "support/CountingType.h"
#include "support/PlatformFixture.h"

namespace {
namespace obuffer_test {

namespace {

using qortest::Counted;
using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

class OBufferTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Counted::Reset();
        for (int i = 0; i < 6; ++i)
            m_Source[i] = Counted(100 + i);
        // Drops the temporaries of the loop from the tallies, so that Alive() starts at zero and
        // covers only what the buffers make.
        Counted::Reset();
    }
    void TearDown() override
    {
        // Every element the buffers made is gone (the source array is still alive).
        EXPECT_EQ(Counted::counts.Alive(), 0);
        PlatformTest::TearDown();
    }
    Counted m_Source[6];
};

TEST_F(OBufferTest, ResizesExactlyConstructingAndDestroyingOnlyTheDifference)
{
    struct Case {
        std::size_t from, to;
        int constructed, destroyed;
    } cases[] = {
        {5, 2, 0, 3}, // surplus destroyed before the array shrinks
        {2, 5, 3, 0}, // new slots value-initialised, then assigned
        {3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        {
            pz::obuffer<Counted> b;
            ASSERT_TRUE(b.set(m_Source, c.from));
            Counted::Reset();
            // Starting one element further on gives every slot a new value, so a slot that was not
            // assigned would show. The largest count, 5, ends exactly at the last source element.
            ASSERT_TRUE(b.set(m_Source + 1, c.to));
            EXPECT_EQ(Counted::counts.constructed, c.constructed) << c.from << "->" << c.to;
            EXPECT_EQ(Counted::counts.destroyed, c.destroyed) << c.from << "->" << c.to;
            // Reallocation must not run copy or move constructors, because the array is relocated
            // as raw bytes.
            EXPECT_EQ(Counted::counts.copied + Counted::counts.moved, 0);
            EXPECT_EQ(Counted::counts.copyAssigned, int(c.to));
            ASSERT_EQ(b.size(), c.to);
            EXPECT_EQ(pz::MemMgr::Size(b.data()), c.to * sizeof(Counted));
            for (std::size_t i = 0; i < c.to; ++i)
                EXPECT_EQ(b[i].value(), 101 + int(i));
            // Clears the tallies while the elements still live, so that the check after the scope
            // sees only the destructor's work.
            Counted::Reset();
        }
        EXPECT_EQ(Counted::counts.destroyed, int(c.to));
    }
    // The last tally holds destructions without their constructions, which would upset the balance
    // that TearDown checks.
    Counted::Reset();
}

TEST_F(OBufferTest, NullSourceOrZeroCountDestroysEverythingAndReleases)
{
    long before = Mem()->GetCurrentAllocSize();
    for (bool nullSource : {true, false}) {
        pz::obuffer<Counted> b;
        ASSERT_TRUE(b.set(m_Source, 4));
        EXPECT_TRUE(b.set(nullSource ? nullptr : m_Source, nullSource ? 4 : 0));
        EXPECT_EQ(b._items, nullptr);
        EXPECT_EQ(b._count, 0u);
        // Checked while b is still in scope, so set() itself must have destroyed the elements, not
        // the destructor.
        EXPECT_EQ(Counted::counts.Alive(), 0);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    }
}

TEST_F(OBufferTest, FailedReallocationDestroysTheElementsAndReleasesTheArray)
{
    long before = Mem()->GetCurrentAllocSize();
    for (std::size_t to : {6u, 1u}) {
        pz::obuffer<Counted> b;
        ASSERT_TRUE(b.set(m_Source, 3));
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(b.set(m_Source, to));
        EXPECT_EQ(b._items, nullptr);
        EXPECT_EQ(b._count, 0u);
        // From 3 elements, 6 is a growth and 1 a shrink. Zero means that each element was
        // destroyed exactly once, whether as surplus or after the refusal.
        EXPECT_EQ(Counted::counts.Alive(), 0) << to;
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << to;
    }
}

TEST_F(OBufferTest, MBufferElementsAreSetFromTheirSourcesAndRelocatedBitwise)
{
    long before = Mem()->GetCurrentAllocSize();
    const int bytes[] = {1, 2, 3, 4};
    {
        pz::mbuffer<int> src[3];
        // Source i holds i + 1 values, so b[i][i] below is the last element of each copy.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(src[i].set(bytes, i + 1));
        pz::obuffer<pz::mbuffer<int>> b;
        ASSERT_TRUE(b.set(src, 2));
        // Bitwise relocation suits an element that holds just a pointer and a count; one that
        // pointed into itself would break when the array moves.
        ASSERT_TRUE(b.set(src, 3)); // grows: the first two are moved bitwise with the array
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(b[i].size(), std::size_t(i + 1));
            EXPECT_NE(b[i].data(), src[i].data());
            EXPECT_EQ(b[i][i], i + 1);
        }
        src[0][0] = 42;
        EXPECT_EQ(b[0][0], 1);
    }
    // Both the sources and b are gone here, so an inner array leaked or shared by two owners would
    // upset the total.
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

} // namespace

} // namespace obuffer_test
} // namespace
