#include <Platform/Alloc/BlockHeap.h>
#include <Platform/Alloc/MemMgr.h>
#include "support/PlatformFixture.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {
namespace BlockHeap_test {

namespace {

using pz::BlockHeap;
using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

struct TObject {
    unsigned char* p;
    unsigned long n;
    unsigned char fill;
};

bool Intact(const TObject& o)
{
    return std::all_of(o.p, o.p + o.n, [&](unsigned char c) { return c == o.fill; });
}

class BlockHeapTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        BlockHeap::Trim();
        m_liveAtStart = BlockHeap::GetLiveBlockCount();
        m_bytesAtStart = Mem()->GetCurrentAllocSize();
    }
    void TearDown() override
    {
        BlockHeap::Trim();
        PlatformTest::TearDown();
    }
    uint64 NewBlocks() const { return BlockHeap::GetLiveBlockCount() - m_liveAtStart; }
    long NewBytes() const { return Mem()->GetCurrentAllocSize() - m_bytesAtStart; }
    TObject Make(unsigned long n, unsigned char fill)
    {
        TObject o{static_cast<unsigned char*>(Mem()->Malloc(n)), n, fill};
        if (o.p)
            std::memset(o.p, fill, n);
        return o;
    }

    uint64 m_liveAtStart = 0;
    long m_bytesAtStart = 0;
};

// Objects of mixed sizes made in blocks and freed in a shuffled order after their heap is gone:
// each keeps its bytes while it lives, each block goes back with its last object, and the heap's
// counters end where they began.
TEST_F(BlockHeapTest, BlocksGoBackWithTheirLastObjectInAnyOrder)
{
    constexpr unsigned long kSizes[] = {0, 1, 15, 16, 17, 40, 300, BlockHeap::kMaxRequest};
    std::vector<TObject> objects;
    {
        BlockHeap heap;
        BlockHeap::PSelector selected(heap);
        for (int i = 0; i < 3000; ++i) {
            const TObject o = Make(kSizes[i % 8], static_cast<unsigned char>(i));
            ASSERT_NE(o.p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(o.p) % pz::MemMgr::kHeaderSize, 0u) << o.n;
            EXPECT_EQ(pz::MemMgr::Size(o.p), o.n);
            objects.push_back(o);
        }
        EXPECT_GT(NewBlocks(), 1u);
        // The tracker counts blocks, not slots.
        EXPECT_EQ(NewBytes(), long(NewBlocks() * BlockHeap::kBlockSize));
    }
    std::shuffle(objects.begin(), objects.end(), std::mt19937(7));
    for (const TObject& o : objects) {
        EXPECT_TRUE(Intact(o)) << o.n;
        Mem()->Free(o.p);
    }
    EXPECT_EQ(NewBlocks(), 0u);
    EXPECT_EQ(NewBytes(), 0);
}

// Only small requests of a thread with a selected heap are served from blocks; the inner of two
// nested selections wins and the outer one is back after it.
TEST_F(BlockHeapTest, OnlySmallRequestsOfTheSelectingThreadUseBlocks)
{
    // The tracker counts a request of the C heap at its size, a slot not at all.
    std::vector<void*> objects;
    const auto inBlock = [&](unsigned long n) {
        const long before = NewBytes();
        objects.push_back(Mem()->Malloc(n));
        const long grown = NewBytes() - before;
        return grown != long(n) && grown % long(BlockHeap::kBlockSize) == 0;
    };
    BlockHeap outer;
    BlockHeap inner;
    {
        BlockHeap::PSelector selectOuter(outer);
        EXPECT_TRUE(inBlock(8));
        {
            BlockHeap::PSelector selectInner(inner);
            EXPECT_TRUE(inBlock(8));
            EXPECT_EQ(NewBlocks(), 2u);
            EXPECT_FALSE(inBlock(BlockHeap::kMaxRequest + 1));
            bool other = true;
            std::thread([&] { other = inBlock(8); }).join();
            EXPECT_FALSE(other);
        }
        EXPECT_TRUE(inBlock(8));
    }
    EXPECT_FALSE(inBlock(8));
    EXPECT_EQ(NewBlocks(), 2u);
    void* first = objects.front();
    for (std::size_t i = 1; i < objects.size(); ++i)
        Mem()->Free(objects[i]);
    // The inner heap's one object is gone, so its block goes at once; the outer heap's first
    // object keeps its block.
    inner.Retire();
    outer.Retire();
    EXPECT_EQ(NewBlocks(), 1u);
    Mem()->Free(first);
    EXPECT_EQ(NewBlocks(), 0u);
    EXPECT_EQ(NewBytes(), 0);
}

// A slot that grows moves with its bytes, into a slot or onto the C heap past the slot limit, and
// shrinks keeping its prefix; the old slot is released.
TEST_F(BlockHeapTest, ReallocatedSlotsMoveWithTheirBytes)
{
    BlockHeap heap;
    BlockHeap::PSelector selected(heap);
    auto* p = static_cast<unsigned char*>(Mem()->Malloc(24));
    for (int i = 0; i < 24; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    const struct {
        unsigned long n;
        unsigned long kept;
    } steps[] = {{200, 24}, {BlockHeap::kMaxRequest + 500, 24}, {10, 10}, {BlockHeap::kMaxRequest, 10}};
    for (const auto& step : steps) {
        p = static_cast<unsigned char*>(Mem()->Realloc(p, step.n));
        ASSERT_NE(p, nullptr) << step.n;
        EXPECT_EQ(pz::MemMgr::Size(p), step.n);
        for (unsigned long i = 0; i < step.kept; ++i)
            ASSERT_EQ(p[i], i + 1) << step.n << " at " << i;
    }
    Mem()->Free(p);
    heap.Retire();
    EXPECT_EQ(NewBlocks(), 0u);
    EXPECT_EQ(NewBytes(), 0);
}

// A block the C heap refuses leaves the request to the C heap itself: served when only blocks are
// refused, null (not a slot of a missing block) when everything is.
TEST_F(BlockHeapTest, RefusedBlocksFallBackToTheHeap)
{
    BlockHeap heap;
    BlockHeap::PSelector selected(heap);
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(BlockHeap::kBlockSize));
        void* p = Mem()->Malloc(64);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(NewBlocks(), 0u);
        EXPECT_EQ(faults.Refused(), 1u);
        Mem()->Free(p);
    }
    {
        ScopedHeapFaults faults(ScopedHeapFaults::AtLeast(0));
        EXPECT_EQ(Mem()->Malloc(64), nullptr);
    }
    EXPECT_EQ(NewBytes(), 0);
}

// Blocks given back are kept for the next heap, which then asks the C heap for nothing, up to the
// cache's bound; Trim hands them to the C heap.
TEST_F(BlockHeapTest, FreeBlocksAreKeptForReuseUntilTrimmed)
{
    const auto fill = [&](unsigned long count) {
        std::vector<void*> objects;
        BlockHeap heap;
        BlockHeap::PSelector selected(heap);
        // Each request takes a little over half a block: one block each.
        for (unsigned long i = 0; i < count; ++i)
            objects.push_back(Mem()->Malloc(BlockHeap::kMaxRequest));
        return objects;
    };
    const unsigned long perBlock = BlockHeap::kBlockSize / (BlockHeap::kMaxRequest + pz::MemMgr::kHeaderSize);
    std::vector<void*> objects = fill(3 * perBlock);
    ASSERT_EQ(NewBlocks(), 3u);
    for (void* p : objects)
        Mem()->Free(p);
    EXPECT_EQ(BlockHeap::GetCachedBlockCount(), 3u);
    {
        ScopedHeapFaults counting(ScopedHeapFaults::CountOnly());
        objects = fill(3 * perBlock);
        EXPECT_EQ(counting.Requests(), 0u);
    }
    for (void* p : objects)
        Mem()->Free(p);
    BlockHeap::Trim();
    EXPECT_EQ(BlockHeap::GetCachedBlockCount(), 0u);

    objects = fill((BlockHeap::kCachedBlocks + 2) * perBlock);
    for (void* p : objects)
        Mem()->Free(p);
    EXPECT_EQ(BlockHeap::GetCachedBlockCount(), BlockHeap::kCachedBlocks);
    EXPECT_EQ(NewBytes(), 0);
}

// Objects made on one thread and freed on another while the first goes on filling the same
// blocks: every block goes back exactly once (the thread build checks the counting).
TEST_F(BlockHeapTest, ObjectsFreedOnOtherThreadsWhileTheirBlockIsCurrent)
{
    constexpr int kObjects = 20000;
    std::vector<std::atomic<void*>> handed(kObjects);
    for (auto& h : handed)
        h.store(nullptr);
    std::atomic<int> made{0};
    std::thread maker([&] {
        BlockHeap heap;
        BlockHeap::PSelector selected(heap);
        for (int i = 0; i < kObjects; ++i) {
            void* p = Mem()->Malloc(48);
            std::memset(p, 0x5A, 48);
            handed[i].store(p, std::memory_order_release);
            made.store(i + 1, std::memory_order_release);
        }
    });
    std::thread freer([&] {
        for (int i = 0; i < kObjects; ++i) {
            void* p;
            while (!(p = handed[i].load(std::memory_order_acquire)))
                std::this_thread::yield();
            EXPECT_EQ(static_cast<unsigned char*>(p)[47], 0x5A);
            Mem()->Free(p);
        }
    });
    maker.join();
    freer.join();
    EXPECT_EQ(made.load(), kObjects);
    EXPECT_EQ(NewBlocks(), 0u);
    EXPECT_EQ(NewBytes(), 0);
}

} // namespace

} // namespace BlockHeap_test
} // namespace
