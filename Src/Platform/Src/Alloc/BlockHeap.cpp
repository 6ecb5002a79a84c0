#include <Platform/Alloc/BlockHeap.h>
#include <Platform/Utils/Platform.h>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Room of a block not lent as a live slot stays poisoned, so that a use after free or a double
// free of an object in a block is reported as it would be on the C heap.
#define PZ_BLOCK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PZ_BLOCK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PZ_BLOCK_POISON(p, n) ((void)(p), (void)(n))
#define PZ_BLOCK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pz {

namespace {
constexpr unsigned long kHead = 16;
static_assert(kHead == MemMgr::kHeaderSize, "slots keep the platform heap's alignment");

// The kept free blocks, linked through their first word.
struct PCache {
    std::mutex lock;
    void* first = nullptr;
    unsigned long count = 0;
};
PCache& Cache()
{
    // Made on first use; its lock needs no destruction, so blocks may still come back from
    // static destructors that run after this one's.
    static PCache cache;
    return cache;
}
} // namespace

void* BlockHeap::TakeBlock()
{
    PCache& cache = Cache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (void* block = cache.first) {
            PZ_BLOCK_UNPOISON(block, sizeof(void*));
            cache.first = *static_cast<void**>(block);
            --cache.count;
            return block;
        }
    }
    return MemMgr::CHeapAlloc(kBlockSize);
}

uint64 BlockHeap::GetCachedBlockCount()
{
    PCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    return cache.count;
}

void BlockHeap::Trim()
{
    PCache& cache = Cache();
    void* block;
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        block = cache.first;
        cache.first = nullptr;
        cache.count = 0;
    }
    while (block) {
        PZ_BLOCK_UNPOISON(block, kBlockSize);
        void* next = *static_cast<void**>(block);
        std::free(block);
        block = next;
    }
}

BlockHeap::PSelector::PSelector(BlockHeap& heap) : m_pPrevious(t_pSelected)
{
    // Counted before the thread's pointer is set: the count only gates the pointer's load, and the
    // thread reads its own pointer.
    s_nSelections.fetch_add(1, std::memory_order_relaxed);
    t_pSelected = &heap;
}

BlockHeap::PSelector::~PSelector()
{
    t_pSelected = m_pPrevious;
    s_nSelections.fetch_sub(1, std::memory_order_relaxed);
}

BlockHeap::~BlockHeap() { Retire(); }

void BlockHeap::Retire()
{
    if (!m_pBlock)
        return;
    PBlockHead* head = reinterpret_cast<PBlockHead*>(m_pBlock);
    const uint64 bias = kCurrentBias - m_nServed;
    m_pBlock = nullptr;
    m_nUsed = 0;
    m_nServed = 0;
    // The served slots each take one off when freed, the owner the rest: whoever takes the last
    // one frees the block.
    if (head->live.fetch_sub(bias, std::memory_order_acq_rel) == bias) {
        Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
        FreeBlock(head, data ? data->m_pMemMgr : nullptr);
    }
}

void* BlockHeap::Alloc(unsigned long n, MemMgr& mgr)
{
    const unsigned long need = kHead + ((n + 15) & ~15ul);
    if (!m_pBlock || m_nUsed + need > kBlockSize) {
        Retire();
        void* raw = TakeBlock();
        if (!raw)
            return nullptr;
        PZ_BLOCK_UNPOISON(raw, kHead);
        PBlockHead* head = ::new (raw) PBlockHead;
        head->live.store(kCurrentBias, std::memory_order_relaxed);
        head->bytes = kBlockSize;
        m_pBlock = static_cast<unsigned char*>(raw);
        m_nUsed = kHead;
        s_nLiveBlocks.fetch_add(1, std::memory_order_relaxed);
        // The tracker sees the block, not its slots: its counters stay off the objects' path.
        mgr.AdjustTotalAllocatedSize(long(kBlockSize));
        PZ_BLOCK_POISON(m_pBlock + kHead, kBlockSize - kHead);
    }
    unsigned char* slot = m_pBlock + m_nUsed;
    m_nUsed += need;
    ++m_nServed;
    PZ_BLOCK_UNPOISON(slot, kHead + n);
    uint64* header = reinterpret_cast<uint64*>(slot);
    header[0] = reinterpret_cast<uint64>(m_pBlock);
    header[1] = n;
    return slot + kHead;
}

void BlockHeap::Release(void* p, PBlockHead* head, MemMgr& mgr)
{
    unsigned char* slot = static_cast<unsigned char*>(p) - kHead;
    PZ_BLOCK_POISON(slot, kHead + reinterpret_cast<const uint64*>(slot)[1]);
    if (head->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeBlock(head, &mgr);
}

void BlockHeap::FreeBlock(PBlockHead* head, MemMgr* mgr)
{
    const uint64 bytes = head->bytes;
    head->~PBlockHead();
    s_nLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    if (mgr)
        mgr->AdjustTotalAllocatedSize(-long(bytes));
    void* block = head;
    PCache& cache = Cache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.count < kCachedBlocks) {
            PZ_BLOCK_POISON(block, bytes);
            PZ_BLOCK_UNPOISON(block, sizeof(void*));
            *static_cast<void**>(block) = cache.first;
            PZ_BLOCK_POISON(block, sizeof(void*));
            cache.first = block;
            ++cache.count;
            return;
        }
    }
    PZ_BLOCK_UNPOISON(block, bytes);
    std::free(block);
}

} // namespace pz
