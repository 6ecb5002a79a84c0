#pragma once
// The block allocator: one process-wide manager lends large blocks to arenas. An arena
// (PAllocator) hands out memory by advancing a pointer inside its blocks and gives every block
// back at once. The manager keeps given-back blocks for reuse, can carve blocks from an external
// buffer before it turns to the heap, enforces an optional ceiling on the bytes it holds, and
// returns idle heap blocks to the heap on request or from an automatic 1-second timer on the
// platform's background timer.
//
// The manager's list of blocks, in order:
//
//   [free, smallest] ... [free, largest] [lent] ... [lent, most recently lent]
//
// so the first free block large enough is also the best fitting one.
//
// This header is part of Platform.h's include chain, so the lists (pz::list) are kept in opaque
// storage here and only touched in the source file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class BlockAllocMgr : public pzAlloc {
    // The source file's helpers over the opaque lists.
    struct PImpl;

public:
    class PAllocator;
    class PAllocatorSelector;
    class AutoTruncate;

    // A block of the manager.
    struct PBlock {
        static constexpr uint32 kFree = 1u << 31;      // held by the manager, not lent
        static constexpr uint32 kHeap = 1u << 30;      // from the heap (clear: from the external buffer)
        static constexpr uint32 kSizeMask = 0x3FFFFFFF; // the size in bytes
        static constexpr uint32 kMaxSize = kSizeMask;

        unsigned char* data;
        uint32 flags;

        uint32 Size() const { return flags & kSizeMask; }
        bool IsFree() const { return (flags & kFree) != 0; }
        bool IsHeap() const { return (flags & kHeap) != 0; }
    };

    // A block's place in the manager's list; the none position names no block.
    class PPosition {
    public:
        PPosition() = default;
        bool IsNone() const { return m_pNode == nullptr; }
        explicit operator bool() const { return m_pNode != nullptr; }
        PBlock& operator*() const;
        PBlock* operator->() const { return &**this; }
        bool operator==(const PPosition& o) const { return m_pNode == o.m_pNode; }
        bool operator!=(const PPosition& o) const { return m_pNode != o.m_pNode; }

    private:
        friend class BlockAllocMgr;
        friend struct PImpl;
        explicit PPosition(void* node) : m_pNode(node) {}
        void* m_pNode = nullptr;
    };

    // Blocks lent together by Reserve: count blocks in list order from first, which were moved to
    // the list's end (later loans may follow them). Walk it with NextInRange under GetSync(0).
    struct PRange {
        PPosition first;
        uint32 count = 0;
        bool IsEmpty() const { return count == 0; }
    };

    // A null buffer makes the external size 0. maxSize 0: no ceiling.
    BlockAllocMgr(unsigned char* extBuff, unsigned int extSize, unsigned int blockSize, unsigned long maxSize);
    // Destroys the auto-truncate timer, returns the heap blocks to the heap (also those still lent)
    // and logs a fatal leak line when any block is still lent.
    virtual ~BlockAllocMgr();
    BlockAllocMgr(const BlockAllocMgr&) = delete;
    BlockAllocMgr& operator=(const BlockAllocMgr&) = delete;

    // The lock every operation takes (recursive).
    virtual ThreadSync* GetSync(int) const;

    // Lends a block of at least max(size, block size) bytes: the first free one that fits, else a
    // new one of exactly that size (external buffer first, then the heap). None when the ceiling
    // would be passed or memory is exhausted.
    PPosition Alloc(unsigned int size);
    // Takes a lent block back; it joins the free blocks in ascending order of size.
    void Free(PPosition pos);
    // Lends blocks totalling at least size bytes (free ones first, then new ones of the block
    // size) as one range at the list's end. Shortfalls record error 1 and return what was had.
    PRange Reserve(int size);
    // The block after pos within a range (valid under GetSync(0) while the range is lent).
    static PPosition NextInRange(PPosition pos);

    // Releases every free block; the external buffer's tail beyond its last remaining block can
    // be carved again.
    void Truncate();
    // Releases free heap blocks, smallest first, when free / lent exceeds ratio, down towards
    // ratio × lent free bytes and never below minSize bytes held.
    void TruncateEx(double ratio, unsigned long minSize);
    // Installs a timer on the platform's background timer (started by this call) that runs
    // TruncateEx(ratio, minSize) every second from the next Alloc on; a previous one is destroyed.
    // False only when there is no background timer or memory is exhausted.
    bool StartAutoTrunc(float ratio, unsigned long minSize);
    // Destroys the auto-truncate timer; shut-down calls it before the background timer goes.
    void StopAutoTrunc();

    void SetMaxAllocSize(unsigned long size);
    unsigned long GetMaxAllocSize() const;
    unsigned int GetBlockSize() const { return m_nBlockSize; }
    // Bytes held (free and lent, heap and buffer) and bytes held free.
    unsigned long GetAllocSize() const;
    unsigned long GetFreeSize() const;
    // The uncarved rest of the external buffer.
    unsigned char* GetExtBuff() const;
    unsigned int GetExtBuffSize() const;
    // Local time in seconds of the last truncation (0 before any).
    unsigned int GetLastTruncateStamp() const;
    // Logs the block list and its totals at the info level.
    void ReportAllocStatus() const;

private:
    friend class PAllocator;
    friend struct PImpl;

    // Storage of pz::list<PBlock>, built and used by the source file only.
    struct PListStorage {
        alignas(void*) unsigned char bytes[4 * sizeof(void*)];
    };

    // Under the lock: makes a block of exactly want bytes at the list's front (buffer first).
    PPosition NewBlockAtFront(uint32 want, bool& nodeFailed);
    // Under the lock: returns a free block's memory and removes its node.
    void ReleaseBlock(PPosition pos);
    void RecordTruncateStamp();

    PListStorage m_Blocks;
    unsigned int m_nBlockSize;
    unsigned long m_nMaxSize;
    unsigned long m_nHeapHeld = 0;
    unsigned long m_nBuffHeld = 0;
    unsigned long m_nHeapFree = 0;
    unsigned long m_nBuffFree = 0;
    unsigned char* m_pExtBuff;
    unsigned int m_nExtSize;
    unsigned int m_nExtUsed = 0;
    shared_ptr<AutoTruncate> m_pAutoTrunc;
    unsigned int m_nLastTruncStamp = 0;
    mutable ThreadSync m_Sync;
};

// An arena on a manager. It belongs to one thread at a time and has no lock of its own.
class BlockAllocMgr::PAllocator : public pzAlloc {
public:
    // A null manager is a runtime assertion; such an arena hands out nothing.
    PAllocator(BlockAllocMgr* mgr, bool autoFree);
    // On the platform's manager (assertion when there is none).
    explicit PAllocator(bool autoFree);
    // Free().
    ~PAllocator();
    PAllocator(const PAllocator&) = delete;
    PAllocator& operator=(const PAllocator&) = delete;

    // size rounded up to a multiple of 8 from the arena's blocks (each fills from its start), or
    // null when the manager cannot lend a block.
    void* Malloc(unsigned int size);
    // Takes blocks for at least size bytes in advance; answers the bytes reserved.
    unsigned int Reserve(unsigned int size);
    // Gives every block back to the manager.
    void Free();
    // Exchanges the block lists (with their counts and flags), not the managers or auto-free flags.
    void Swap(PAllocator& other);
    // Free bytes of the leading blocks, up to the first one with 16 or fewer free bytes.
    unsigned long GetFreeSize() const;
    // Sum over the blocks of size − free, and of their sizes.
    unsigned long GetTotalAllocSize() const;
    unsigned long GetTotalReservedSize() const;
    void Dismiss()
    {
        if (m_bAutoFree)
            Free();
    }
    bool HasAllocations() const;
    bool IsAutoFree() const { return m_bAutoFree; }
    BlockAllocMgr* GetMgr() const { return m_pMgr; }
    // Logs the arena's blocks at the info level; adds its free bytes to totalFree.
    void ReportAllocStatus(unsigned long& totalFree) const;

private:
    friend struct BlockAllocMgr::PImpl;
    // Storage of pz::list<PAllocBlock>, built and used by the source file only.
    PListStorage m_Blocks;
    BlockAllocMgr* m_pMgr;
    bool m_bAutoFree;
};

// Makes an arena the calling thread's current one for its scope; selectors nest.
class BlockAllocMgr::PAllocatorSelector {
public:
    // A null arena is a runtime assertion.
    explicit PAllocatorSelector(PAllocator* pAlloc);
    // Frees the arena when it is auto-free, then restores the previous current arena.
    ~PAllocatorSelector();
    PAllocatorSelector(const PAllocatorSelector&) = delete;
    PAllocatorSelector& operator=(const PAllocatorSelector&) = delete;

private:
    PAllocator* m_pAlloc;
    PAllocator* m_pPrevious;
};

} // namespace pz
