/*
 * Checks what the platform's allocator wrappers promise: get_ptr returns a block or null and
 * normally records the outcome in a failure flag, while release_ptr frees single blocks for the
 * heap but not for arenas. The arena providers and a pool on top of the heap provider follow the
 * heap tests. Leaks show up as a difference in the platform heap's current size, so tests that
 * compare it after using an arena truncate the block manager first.
 */
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_allocator_block.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <cstdlib>
#include <vector>

namespace {
namespace Allocator_test {

namespace {

using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

class AllocatorTest : public PlatformTest {};

TEST_F(AllocatorTest, HeapZeroBytesIsARealBlockAndClearsTheFlag)
{
    // The flag is set by hand first, so the check after get_ptr proves that a success writes false
    // instead of leaving the old value.
    pz::allocator<pz::_ptr_provider_heap> a;
    a.set_alloc_failed(true);
    void* p = a.get_ptr(0);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(a.is_alloc_failed());
    a.release_ptr(p);
    a.release_ptr(nullptr);
}

TEST_F(AllocatorTest, FlagFollowsTheLastRequest)
{
    pz::allocator<pz::_ptr_provider_heap> a;
    void* p = nullptr;
    {
        // Kth(1) refuses the first request in this scope and no other, so the second get_ptr(64)
        // succeeds and must clear the flag.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        EXPECT_EQ(a.get_ptr(64), nullptr);
        EXPECT_TRUE(a.is_alloc_failed());
        // A copy of the allocator carries the flag along.
        pz::allocator<pz::_ptr_provider_heap> copy = a;
        EXPECT_TRUE(copy.is_alloc_failed());
        p = a.get_ptr(64);
    }
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(a.is_alloc_failed());
    a.release_ptr(p);
}

TEST_F(AllocatorTest, CurrentBlockProviderNeedsASelectedArenaAndFreesNothing)
{
    pz::allocator<pz::_ptr_provider_curr_block> a;
    EXPECT_EQ(a.get_ptr(16), nullptr);
    EXPECT_TRUE(a.is_alloc_failed());

    long before = Mem()->GetCurrentAllocSize();
    {
        // The selector is declared after the arena and so is destroyed first; the other order
        // would leave a destroyed arena selected.
        pz::BlockAllocMgr::PAllocator arena(false);
        pz::BlockAllocMgr::PAllocatorSelector select(&arena);
        void* p = a.get_ptr(24);
        void* q = a.get_ptr(24);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(q, nullptr);
        EXPECT_FALSE(a.is_alloc_failed());
        unsigned long used = arena.GetTotalAllocSize();
        a.release_ptr(p);
        a.release_ptr(q);
        EXPECT_EQ(arena.GetTotalAllocSize(), used);
    }
    // The arena gave its blocks back when it went; the manager keeps them for reuse until it is
    // truncated.
    EXPECT_EQ(pz::Platform::GetBlockAllocMgr()->GetFreeSize(), pz::Platform::GetBlockAllocMgr()->GetAllocSize());
    pz::Platform::GetBlockAllocMgr()->Truncate();
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), nullptr);
}

TEST_F(AllocatorTest, OwnedArenaProviderReleasesEverythingWithItself)
{
    long before = Mem()->GetCurrentAllocSize();
    auto* provider = new pz::allocator<pz::_ptr_provider_block>();
    ASSERT_NE(provider, nullptr);
    void* p = provider->get_ptr(100);
    ASSERT_NE(p, nullptr);
    provider->release_ptr(p);
    EXPECT_GT(provider->arena().GetTotalAllocSize(), 0u);
    delete provider;
    // The manager keeps the given-back blocks for reuse until it is truncated.
    pz::Platform::GetBlockAllocMgr()->Truncate();
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

TEST_F(AllocatorTest, PointerProviderWithoutArenaAssertsEveryTime)
{
    qortest::ScopedCaptureLog log;
    pz::allocator<pz::_ptr_provider_block_p> a;
    // Without an arena the provider logs and returns null but leaves the flag as it was, so the
    // false written here is still there after two failed requests.
    a.set_alloc_failed(false);
    EXPECT_EQ(a.get_ptr(8), nullptr);
    EXPECT_EQ(a.get_ptr(8), nullptr);
    EXPECT_FALSE(a.is_alloc_failed());
    auto lines = log.Matching("_allocator != nullptr ( Platform/Include/Platform/STL/stl_allocator_block:50 )");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("<RUNTIME ASSERTION>"), std::string::npos);

    pz::BlockAllocMgr::PAllocator arena(false);
    a._allocator = &arena;
    EXPECT_NE(a.get_ptr(8), nullptr);
    EXPECT_FALSE(a.is_alloc_failed());
}

// 2^32 + 104 bytes: cut to 32 bits it would be a 104-byte block.
constexpr std::size_t kWrappingSize = (std::size_t(1) << 32) + 104;

// Shared by both arena providers. An unchanged arena total shows that the size was not cut to 104
// and served; the real 104-byte request then shows that a refusal leaves the provider usable.
template <class Provider> void ExpectWrappingSizeRefused(Provider& a, pz::BlockAllocMgr::PAllocator& arena)
{
    const unsigned long used = arena.GetTotalAllocSize();
    a.set_alloc_failed(false);
    EXPECT_EQ(a.get_ptr(kWrappingSize), nullptr);
    EXPECT_TRUE(a.is_alloc_failed());
    EXPECT_EQ(arena.GetTotalAllocSize(), used) << "no request reached the arena";
    EXPECT_NE(a.get_ptr(104), nullptr);
    EXPECT_FALSE(a.is_alloc_failed());
}

TEST_F(AllocatorTest, ArenaProvidersRefuseSizesBeyondThirtyTwoBits)
{
    auto* owned = new pz::allocator<pz::_ptr_provider_block>();
    ASSERT_NE(owned, nullptr);
    ExpectWrappingSizeRefused(*owned, owned->arena());
    delete owned;

    pz::BlockAllocMgr::PAllocator arena(false);
    pz::allocator<pz::_ptr_provider_block_p> pointed;
    pointed._allocator = &arena;
    ExpectWrappingSizeRefused(pointed, arena);
}

// 960 pooled bytes divided by 48-byte blocks gives the 20 places.
TEST_F(AllocatorTest, PoolKeepsTwentyBlocksAndServesTheLastReleasedFirst)
{
    using Pool = pz::chunks_pool_allocator<pz::_ptr_provider_heap, 48, 960, 0, 48>;
    Pool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 21; ++i)
        blocks.push_back(pool.get_ptr(48));
    // Taken with all 21 blocks out. Releases into the pool must not lower it, because pooled
    // blocks stay allocated on the heap.
    long held = Mem()->GetCurrentAllocSize();
    for (int i = 0; i < 20; ++i)
        pool.release_ptr(blocks[i]);
    EXPECT_EQ(pool.pooled_bytes(), 960u);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), held);
    // The 21st goes straight back to the heap.
    pool.release_ptr(blocks[20]);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), held - 48);

    // Blocks come back in reverse order of release: blocks[19] went in last and comes out first.
    for (int i = 19; i >= 0; --i)
        EXPECT_EQ(pool.get_ptr(48), blocks[i]) << i;
    EXPECT_EQ(pool.pooled_bytes(), 0u);
    for (int i = 0; i < 20; ++i)
        pool.release_ptr(blocks[i]);
    // Blocks still pooled are freed with the pool.
}

// A plain TEST, because it must shut the platform down between get_ptr and release_ptr. The final
// free steps back kHeaderSize bytes, since the pointer handed out lies behind a header in the raw
// block.
TEST(AllocatorOrphan, HeapReleaseAfterShutDownLeavesTheBlock)
{
    ASSERT_TRUE(pz::Platform::Initialize(false));
    pz::allocator<pz::_ptr_provider_heap> a;
    void* p = a.get_ptr(32);
    ASSERT_NE(p, nullptr);
    pz::Platform::Uninitialize(false);
    a.release_ptr(p); // an orphan: left to the process, no crash
    // Give the raw block back so that leak checkers stay quiet.
    std::free(static_cast<unsigned char*>(p) - pz::MemMgr::kHeaderSize);
}

} // namespace

} // namespace Allocator_test
} // namespace
