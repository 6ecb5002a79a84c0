/*
 * Exercises a pool that hands out numbered buffers, takes them back and reuses them, last freed
 * first. A request first goes to a free buffer, which is enlarged if it is too small; with none
 * free, the pool adds a buffer if it was created to grow and otherwise answers null. Create sets
 * count, buffer size, growth step, whether the pool may grow and whether it locks. The tests
 * follow a buffer by its index and size, then refuse heap blocks to see that state is kept, and
 * finally share one pool between threads.
 */
#include <Platform/Utils/BuffSystem.h>
#include "support/PlatformFixture.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {
namespace BuffSystem_test {

namespace {

using pz::BuffSystem;

class BuffSystemTest : public qortest::PlatformTest {
protected:
    // The item header lies directly in front of the bytes given to the caller, so stepping back
    // one PItem reaches it. Valid only for a non-null address from the pool.
    static int32 Index(void* p) { return (static_cast<BuffSystem::PItem*>(p) - 1)->m_nIndex; }
};

TEST_F(BuffSystemTest, FixedPoolHandsOutInOrderThenLastFreedFirst)
{
    BuffSystem pool;
    ASSERT_TRUE(pool.Create(3, 100, 50, false, false));
    EXPECT_TRUE(pool.IsValid());
    EXPECT_EQ(pool.GetFreeBuffCount(), 3u);
    EXPECT_EQ(pool.GetAllocBuffCount(), 0u);
    // Three buffers of 100; the headers in front of them are not counted.
    EXPECT_EQ(pool.GetUsedMemSize(), 300u);

    void* got[3];
    for (int i = 0; i < 3; ++i) {
        // A request of 10 still gets the whole 100-byte buffer, as AllocSize shows below.
        BuffSystem::PBuffer b = pool.AllocBuffer(10);
        ASSERT_NE(b.m_pData, nullptr);
        EXPECT_EQ(Index(b.m_pData), i);
        EXPECT_FALSE(b.m_bFresh) << "made by Create, never used: not new to the taker";
        EXPECT_EQ(pool.AllocSize(b.m_pData), 100u);
        got[i] = b.m_pData;
    }
    // All three are taken and the pool may not grow, so the answer is a null buffer.
    BuffSystem::PBuffer none = pool.AllocBuffer(10);
    EXPECT_EQ(none.m_pData, nullptr);
    EXPECT_FALSE(none.m_bFresh);
    EXPECT_EQ(pool.GetAllocBuffCount(), 3u);

    // Contents survive a round trip through the free list.
    std::memcpy(got[1], "kept", 5);
    // Freed in the order 1, 0, so the free list gives 0 back first and 1 after it.
    pool.Free(got[1]);
    pool.Free(got[0]);
    EXPECT_EQ(pool.GetFreeBuffCount(), 2u);
    BuffSystem::PBuffer again = pool.AllocBuffer(10);
    EXPECT_EQ(again.m_pData, got[0]) << "the most recently freed first";
    again = pool.AllocBuffer(10);
    EXPECT_EQ(again.m_pData, got[1]);
    EXPECT_FALSE(again.m_bFresh);
    EXPECT_STREQ(static_cast<char*>(again.m_pData), "kept");
    EXPECT_EQ(pool.GetBuffCount(), 3u);
}

TEST_F(BuffSystemTest, TooSmallFreeBufferGrowsByAtLeastTheStep)
{
    BuffSystem pool;
    ASSERT_TRUE(pool.Create(3, 100, 50, false, false));
    // Buffer 0 holds 100 bytes, too few for 120. The new size is the larger of the request and the
    // old size plus step: max(120, 150) = 150. For the 400 below it is max(400, 150) = 400.
    // Enlarging makes the buffer fresh again.
    BuffSystem::PBuffer a = pool.AllocBuffer(120);
    ASSERT_NE(a.m_pData, nullptr);
    EXPECT_EQ(Index(a.m_pData), 0);
    EXPECT_EQ(pool.AllocSize(a.m_pData), 150u) << "100 + step 50";
    EXPECT_TRUE(a.m_bFresh);
    BuffSystem::PBuffer b = pool.AllocBuffer(400);
    EXPECT_EQ(Index(b.m_pData), 1);
    EXPECT_EQ(pool.AllocSize(b.m_pData), 400u) << "the request beats the step";
    EXPECT_TRUE(b.m_bFresh);
    // 150 + 400 for the two enlarged buffers, plus 100 for the third, which was not touched.
    EXPECT_EQ(pool.GetUsedMemSize(), 650u);

    // Realloc: enough room answers the same address; more moves the buffer, which stays in use.
    EXPECT_EQ(pool.Realloc(a.m_pData, 150), a.m_pData);
    EXPECT_EQ(pool.Realloc(a.m_pData, 10), a.m_pData);
    std::memcpy(a.m_pData, "payload", 8);
    // 160 exceeds 150, so the size becomes 150 + 50 = 200. From here on use the returned address,
    // as the old one in a.m_pData may no longer be valid.
    void* moved = pool.Realloc(a.m_pData, 160);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(pool.AllocSize(moved), 200u);
    EXPECT_STREQ(static_cast<char*>(moved), "payload");
    EXPECT_EQ(Index(moved), 0);
    EXPECT_EQ(pool.GetAllocBuffCount(), 2u);
    pool.Free(moved);
    // Buffer 2 is free as well, but the moved one was freed last and so comes first.
    EXPECT_EQ(pool.AllocBuffer(1).m_pData, moved) << "the list entry follows the move";
}

TEST_F(BuffSystemTest, GrowingLockedPoolStartsEmpty)
{
    BuffSystem pool;
    ASSERT_TRUE(pool.Create(0, 32, 32, true, true));
    // Create succeeds with a count of 0, yet the pool is not valid while it has no buffer.
    EXPECT_FALSE(pool.IsValid());
    // A new buffer gets the larger of the request and the configured size, here max(8, 32) = 32.
    BuffSystem::PBuffer a = pool.AllocBuffer(8);
    ASSERT_NE(a.m_pData, nullptr);
    EXPECT_TRUE(a.m_bFresh);
    EXPECT_EQ(Index(a.m_pData), 0);
    EXPECT_EQ(pool.AllocSize(a.m_pData), 32u);
    pool.Free(a.m_pData);
    BuffSystem::PBuffer b = pool.AllocBuffer(8);
    EXPECT_EQ(b.m_pData, a.m_pData);
    EXPECT_FALSE(b.m_bFresh);
    // The only buffer is held by b, so a second one is added instead of the first being enlarged.
    BuffSystem::PBuffer big = pool.AllocBuffer(100);
    EXPECT_EQ(pool.AllocSize(big.m_pData), 100u) << "a new buffer as large as the request";
    EXPECT_EQ(Index(big.m_pData), 1);
    EXPECT_TRUE(big.m_bFresh);
    EXPECT_EQ(pool.GetBuffCount(), 2u);
    EXPECT_EQ(pool.GetAllocBuffCount(), 2u);
}

TEST_F(BuffSystemTest, NullsAndAnEmptyPool)
{
    // Create was never called on this pool, so it has nothing to hand out and no permission to
    // grow.
    BuffSystem empty;
    EXPECT_FALSE(empty.IsValid());
    BuffSystem::PBuffer b = empty.AllocBuffer(1);
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_FALSE(b.m_bFresh);
    empty.Free(nullptr);
    EXPECT_EQ(empty.AllocSize(nullptr), 0u);
    EXPECT_EQ(empty.Realloc(nullptr, 40), nullptr);

    BuffSystem pool;
    ASSERT_TRUE(pool.Create(0, 16, 16, true, false));
    // Realloc of null acts as an allocation. It succeeds here because the pool may grow, while the
    // same call on the empty pool above gives null.
    void* p = pool.Realloc(nullptr, 40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.AllocSize(p), 40u);
    EXPECT_EQ(pool.GetAllocBuffCount(), 1u);
}

TEST_F(BuffSystemTest, RecreateAndDestroyKeepOnlyTheSettings)
{
    BuffSystem pool;
    ASSERT_TRUE(pool.Create(2, 64, 8, false, true));
    pool.AllocBuffer(1);
    // A second Create drops the earlier buffers, even the one still handed out, so addresses taken
    // before it must not be used afterwards. The new total is 4 * 10 = 40.
    ASSERT_TRUE(pool.Create(4, 10, 8, false, false));
    EXPECT_EQ(pool.GetBuffCount(), 4u);
    EXPECT_EQ(pool.GetFreeBuffCount(), 4u);
    EXPECT_EQ(pool.GetUsedMemSize(), 40u);
    pool.Destroy();
    EXPECT_EQ(pool.GetBuffCount(), 0u);
    EXPECT_EQ(pool.AllocBuffer(1).m_pData, nullptr) << "still a pool that does not grow";
}

TEST_F(BuffSystemTest, OutOfMemoryLeavesThePoolAsItWas)
{
    BuffSystem pool;
    {
        // The first buffer is already made when the second fails. Create has to give it back, so
        // the count below is 0 and not 1.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(2));
        EXPECT_FALSE(pool.Create(3, 1000, 0, true, false)) << "the second buffer is refused";
    }
    EXPECT_EQ(pool.GetBuffCount(), 0u);

    ASSERT_TRUE(pool.Create(1, 100, 50, true, false));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1000));
        // Enlarging the free 100-byte buffer needs a block the heap refuses. The buffer must
        // return to the free list unchanged, or the pool would lose it.
        BuffSystem::PBuffer b = pool.AllocBuffer(5000);
        EXPECT_EQ(b.m_pData, nullptr);
        EXPECT_FALSE(b.m_bFresh);
    }
    EXPECT_EQ(pool.GetFreeBuffCount(), 1u) << "the buffer stays free with its old size";
    EXPECT_EQ(pool.GetUsedMemSize(), 100u);
    BuffSystem::PBuffer b = pool.AllocBuffer(10);
    ASSERT_NE(b.m_pData, nullptr);
    std::memcpy(b.m_pData, "abc", 4);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1000));
        // A failed Realloc answers null but leaves the old buffer in use with its bytes, so the
        // caller must keep the old address until the call succeeds.
        EXPECT_EQ(pool.Realloc(b.m_pData, 5000), nullptr);
        EXPECT_EQ(pool.AllocBuffer(5000).m_pData, nullptr) << "growth refused too";
    }
    EXPECT_EQ(pool.AllocSize(b.m_pData), 100u);
    EXPECT_STREQ(static_cast<char*>(b.m_pData), "abc");
    EXPECT_EQ(pool.GetBuffCount(), 1u);
    // The largest 64-bit value leaves no room to add the header, as the sum would wrap to a small
    // number.
    EXPECT_EQ(pool.AllocBuffer(~0ull).m_pData, nullptr) << "a size with no block for it";
}

TEST_F(BuffSystemTest, LockedPoolServesThreadsWithoutSharingABuffer)
{
    BuffSystem pool;
    ASSERT_TRUE(pool.Create(2, 64, 64, true, true));
    // Counts failed allocations as well as foreign bytes. The workers only add to it, and the
    // check waits until they are joined.
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Asks for 16, 80 and 144 bytes in turn, so buffers that start with 64 get
                // enlarged while other threads use the pool.
                BuffSystem::PBuffer b = pool.AllocBuffer(16 + (i % 3) * 64);
                if (!b.m_pData) {
                    ++clashes;
                    continue;
                }
                unsigned char* p = static_cast<unsigned char*>(b.m_pData);
                // Each thread writes its own number, 1 to 4, and reads it back; another value
                // means that two threads held the same buffer. 16 bytes fit even the smallest
                // request.
                std::memset(p, t + 1, 16);
                for (int k = 0; k < 16; ++k)
                    if (p[k] != t + 1)
                        ++clashes;
                pool.Free(b.m_pData);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(pool.GetAllocBuffCount(), 0u);
    EXPECT_LE(pool.GetBuffCount(), 4u) << "at most one buffer per thread at a time";
}

} // namespace

} // namespace BuffSystem_test
} // namespace
