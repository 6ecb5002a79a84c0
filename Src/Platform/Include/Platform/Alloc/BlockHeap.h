#pragma once
// A block heap for many small objects made together and freed one by one, such as the tree a
// decoder builds: while a heap is selected on a thread, the platform heap serves that thread's
// small requests by advancing a pointer in the heap's current block instead of asking the C heap.
// Each block counts its live objects and goes back to the C heap with the last of them, so an
// object may outlive the heap that made it and be freed on any thread: nothing outlives its block
// and no block outlives its objects.
//
//   block:  | live count (atomic) | block bytes | slot | slot | ...             (head: 16 bytes)
//   slot:   | block head (u64)    | size n (u64) | n bytes, rounded up to 16 |
//
// A slot has the platform heap's 16-byte header, its unused first word naming the block: the heap
// tells slots from its own blocks by that word, which it keeps 0, and treats both alike otherwise
// (Size, Realloc, Free). Slots are not reused: a block's room comes back with the whole block.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>
#include <atomic>

namespace pz {

class BlockHeap : public pzAlloc {
public:
    // Requests above this go to the C heap as usual: a few such objects would fill blocks fast.
    static constexpr unsigned long kMaxRequest = 2048;
    // Large enough that block requests are rare beside the objects, small enough that a block
    // kept alive by a few long-lived objects costs little.
    static constexpr unsigned long kBlockSize = 64 * 1024;
    // Free blocks kept for the next heap, process-wide: the tree of a long route is about 10 MiB,
    // and a block given back to the C heap is given back to the system too, to be faulted in
    // again page by page by the next answer.
    static constexpr unsigned long kCachedBlocks = 256;

    // Makes the heap the calling thread's selected one for its scope; selectors nest. A heap may be
    // selected on one thread at a time.
    class PSelector {
    public:
        explicit PSelector(BlockHeap& heap);
        ~PSelector();
        PSelector(const PSelector&) = delete;
        PSelector& operator=(const PSelector&) = delete;

    private:
        BlockHeap* m_pPrevious;
    };

    BlockHeap() = default;
    // Retire().
    ~BlockHeap();
    BlockHeap(const BlockHeap&) = delete;
    BlockHeap& operator=(const BlockHeap&) = delete;

    // Gives up the current block: it goes back to the C heap with its last object (at once when it
    // holds none). The next request starts a new block.
    void Retire();

    // Blocks of all block heaps holding objects or current (for tests and reports).
    static uint64 GetLiveBlockCount() { return s_nLiveBlocks.load(std::memory_order_relaxed); }
    // Free blocks kept for reuse.
    static uint64 GetCachedBlockCount();
    // Returns the kept free blocks to the C heap (when memory runs short, and at shut-down).
    static void Trim();

private:
    friend class MemMgr;
    struct PBlockHead {
        std::atomic<uint64> live;
        uint64 bytes;
    };
    // Added to a block's live count while it is some heap's current block, so that frees on other
    // threads cannot take it to zero meanwhile; far above the slots a block can hold.
    static constexpr uint64 kCurrentBias = 1ull << 40;

    // The calling thread's selected heap, or null. One relaxed load while no thread selects any.
    static BlockHeap* Selected()
    {
        return s_nSelections.load(std::memory_order_relaxed) ? t_pSelected : nullptr;
    }
    // The block behind a platform-heap pointer, or null for a block of the C heap.
    static PBlockHead* HeadOf(const void* p)
    {
        return reinterpret_cast<PBlockHead*>(reinterpret_cast<const uint64*>(p)[-2]);
    }
    // A slot for n bytes (n at most kMaxRequest) with its header written, counted on mgr; null
    // when the C heap refuses a new block.
    void* Alloc(unsigned long n, MemMgr& mgr);
    // Releases a slot of head's block; the block goes with its last slot.
    static void Release(void* p, PBlockHead* head, MemMgr& mgr);
    static void FreeBlock(PBlockHead* head, MemMgr* mgr);
    // A kept block, else one from the C heap; null when it refuses.
    static void* TakeBlock();

    unsigned char* m_pBlock = nullptr;
    unsigned long m_nUsed = 0;
    uint64 m_nServed = 0;

    static inline std::atomic<int> s_nSelections{0};
    static inline thread_local BlockHeap* t_pSelected = nullptr;
    static inline std::atomic<uint64> s_nLiveBlocks{0};
};

} // namespace pz
