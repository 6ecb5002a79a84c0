#pragma once
// Seam: the block allocator manager and its arenas, reduced to what the containers and the
// per-thread records use until the block allocator itself is built (block reuse, ceilings,
// truncation, reports and the external buffer arrive with it). An arena hands out memory by
// advancing a pointer inside large blocks and releases everything at once.
#include <Platform/Alloc/MemMgr.h>

namespace pz {

class BlockAllocMgr : public pzAlloc {
public:
    class PAllocator;
    class PAllocatorSelector;

    explicit BlockAllocMgr(unsigned int blockSize = 65536) : m_nBlockSize(blockSize) {}
    BlockAllocMgr(void*, unsigned int, unsigned int blockSize, unsigned int) : m_nBlockSize(blockSize) {}
    virtual ~BlockAllocMgr() = default;
    unsigned int GetBlockSize() const { return m_nBlockSize; }

private:
    unsigned int m_nBlockSize;
};

// An arena on a manager; every block it took goes back when it is freed or destroyed.
class BlockAllocMgr::PAllocator : public pzAlloc {
public:
    // A null manager is a runtime assertion; such an arena hands out nothing.
    PAllocator(BlockAllocMgr* mgr, bool autoFree);
    // On the platform's manager.
    explicit PAllocator(bool autoFree);
    ~PAllocator();
    PAllocator(const PAllocator&) = delete;
    PAllocator& operator=(const PAllocator&) = delete;

    // Memory from the arena (sizes rounded up to 8), or null.
    void* Malloc(unsigned int size);
    void Free();
    void Dismiss()
    {
        if (m_bAutoFree)
            Free();
    }
    bool HasAllocations() const { return m_pBlocks != nullptr; }
    unsigned long GetTotalAllocSize() const;
    unsigned long GetTotalReservedSize() const;
    bool IsAutoFree() const { return m_bAutoFree; }

private:
    struct PBlock {
        PBlock* next;
        unsigned long size; // bytes of data behind the header
        unsigned long free; // bytes still free at the end
    };
    PBlock* m_pBlocks = nullptr; // most recent first
    BlockAllocMgr* m_pMgr;
    bool m_bAutoFree;
};

// Makes an arena the calling thread's current one for its scope.
class BlockAllocMgr::PAllocatorSelector {
public:
    explicit PAllocatorSelector(PAllocator* alloc);
    ~PAllocatorSelector();
    PAllocatorSelector(const PAllocatorSelector&) = delete;
    PAllocatorSelector& operator=(const PAllocatorSelector&) = delete;

private:
    PAllocator* m_pAlloc;
    PAllocator* m_pPrevious;
};

} // namespace pz
