/*
 * Exercises a byte queue kept in one heap block, reading its four pointers directly: data lies
 * between _read and _write, and _end marks the capacity. set() changes the capacity, Append() adds
 * bytes at _write, consume() moves _read forward and compact() shifts the data back to _start. The
 * tests compare heap totals with a baseline and refuse chosen requests through ScopedHeapFaults.
 * After a refused request all four pointers must be null.
 */
#include <Platform/Containers/fifo_buffer.h>
#include "support/PlatformFixture.h"
#include <string>

namespace {
namespace fifo_buffer_test {

namespace {

using qortest::PlatformTest;
using qortest::ScopedHeapFaults;
using Fifo = pz::fifo_buffer<signed char>;

class FifoBufferTest : public PlatformTest {
protected:
    // Passes the length explicitly, so no terminator enters the buffer, and hands back append's
    // result for the caller to assert on.
    static bool Append(Fifo& f, const std::string& s)
    {
        return f.append(reinterpret_cast<const signed char*>(s.data()), unsigned(s.size()));
    }
    static std::string Data(const Fifo& f) { return std::string(reinterpret_cast<const char*>(f.data()), f.size()); }
    static void ExpectAllNull(const Fifo& f)
    {
        EXPECT_EQ(f._start, nullptr);
        EXPECT_EQ(f._end, nullptr);
        EXPECT_EQ(f._write, nullptr);
        EXPECT_EQ(f._read, nullptr);
    }
};

TEST_F(FifoBufferTest, SetZeroReleasesTheBlock)
{
    long before = Mem()->GetCurrentAllocSize();
    Fifo f;
    EXPECT_TRUE(f.set(0, 0)); // nothing to release yet
    ExpectAllNull(f);
    ASSERT_TRUE(Append(f, "abc"));
    // Capacity zero releases the block even though an extra of 16 is asked for.
    EXPECT_TRUE(f.set(0, 16));
    ExpectAllNull(f);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(FifoBufferTest, GrowingKeepsTheDataAtItsOffsetsAndAddsTheExtraBeyondTheEnd)
{
    Fifo f;
    ASSERT_TRUE(Append(f, "abcdef"));
    f.consume(2);
    ASSERT_TRUE(f.set(64, 8));
    // The block holds 64 + 8 = 72 bytes, but _end stays at 64, so the extra does not count as
    // capacity.
    EXPECT_EQ(pz::MemMgr::Size(f._start), 72u);
    EXPECT_EQ(f._end - f._start, 64);
    EXPECT_EQ(f._read - f._start, 2);
    EXPECT_EQ(f._write - f._start, 6);
    EXPECT_EQ(Data(f), "cdef");
}

TEST_F(FifoBufferTest, ShrinkingBelowTheDataCutsWriteToTheEndAndReadToWrite)
{
    struct Case {
        int read;      // consumed before the shrink, of "0123456789"
        unsigned cap;
        int write, readAfter;
        // With capacity 6, _write falls from 10 to 6. A _read of 3 stays and leaves "345", while a
        // _read of 8 is pulled back to 6 and leaves nothing.
        const char* data;
    } cases[] = {
        {3, 6, 6, 3, "345"},
        {8, 6, 6, 6, ""},
        {2, 12, 10, 2, "23456789"},
    };
    for (const Case& c : cases) {
        Fifo f;
        ASSERT_TRUE(Append(f, "0123456789"));
        f.consume(c.read);
        ASSERT_TRUE(f.set(c.cap, 0));
        EXPECT_EQ(f._end - f._start, c.cap);
        EXPECT_EQ(f._write - f._start, c.write) << c.read << "," << c.cap;
        EXPECT_EQ(f._read - f._start, c.readAfter) << c.read << "," << c.cap;
        EXPECT_EQ(Data(f), c.data);
    }
}

TEST_F(FifoBufferTest, SameCapacityAsksNothing)
{
    Fifo f;
    ASSERT_TRUE(f.set(32, 4));
    signed char* block = f._start;
    ScopedHeapFaults refuseNext(ScopedHeapFaults::Kth(1));
    // Only the capacity is compared: a different extra, 100 instead of 4, does not cause a
    // reallocation.
    EXPECT_TRUE(f.set(32, 100));
    EXPECT_EQ(f._start, block);
    EXPECT_EQ(refuseNext.Refused(), 0u);
}

TEST_F(FifoBufferTest, FailedSetEmptiesAndReleasesTheBlock)
{
    long before = Mem()->GetCurrentAllocSize();
    // Data fills 8 bytes, so 4 is a shrink and 100 a growth; both go to the heap and can fail.
    for (unsigned cap : {4u, 100u}) {
        Fifo f;
        ASSERT_TRUE(Append(f, "abcdefgh"));
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(f.set(cap, 0));
        ExpectAllNull(f);
        EXPECT_EQ(Mem()->GetCurrentAllocSize(), before) << cap;
    }
    // A sum that wraps in 32 bits must not give a block smaller than the capacity.
    Fifo f;
    // The sum is 0x100000010, which is 16 in 32 bits. A 16-byte request would pass under this
    // threshold, so one refusal shows that the full size was asked for.
    ScopedHeapFaults refuseHuge(ScopedHeapFaults::AtLeast(1ul << 31));
    EXPECT_FALSE(f.set(0x80000000u, 0x80000010u));
    ExpectAllNull(f);
    EXPECT_EQ(refuseHuge.Refused(), 1u);
}

TEST_F(FifoBufferTest, AppendGrowsToTheExactNeedAndCompactionMakesRoom)
{
    Fifo f;
    ASSERT_TRUE(Append(f, "hello"));
    EXPECT_EQ(f.capacity(), 5u);
    f.consume(3);
    ASSERT_TRUE(Append(f, "!!"));
    EXPECT_EQ(f.capacity(), 7u); // (_write - _start) + 2
    EXPECT_EQ(Data(f), "lo!!");

    f.consume(1);
    f.compact();
    EXPECT_EQ(f._read, f._start);
    EXPECT_EQ(Data(f), "o!!");
    signed char* block = f._start;
    {
        // The room freed by compaction takes the next bytes without a request.
        ScopedHeapFaults refuseNext(ScopedHeapFaults::Kth(1));
        // Three bytes remain after compaction in a block of 7, so these four fit exactly.
        ASSERT_TRUE(Append(f, "abcd"));
    }
    EXPECT_EQ(f._start, block);
    EXPECT_EQ(Data(f), "o!!abcd");

    f.consume(100); // never beyond _write
    EXPECT_EQ(f._read, f._write);
    EXPECT_TRUE(f.empty());
    f.compact();
    EXPECT_EQ(f._write, f._start);
}

TEST_F(FifoBufferTest, FailedAppendLeavesTheBufferEmpty)
{
    Fifo f;
    ASSERT_TRUE(Append(f, "abc"));
    ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
    EXPECT_FALSE(Append(f, "defg"));
    ExpectAllNull(f);
    // Kth(1) refuses a single request, so the emptied buffer can allocate again while the fault
    // object is still in scope.
    EXPECT_TRUE(Append(f, "xy"));
    EXPECT_EQ(Data(f), "xy");
}

} // namespace

} // namespace fifo_buffer_test
} // namespace
