#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

namespace pz {

BlockAllocMgr::PAllocator::PAllocator(BlockAllocMgr* mgr, bool autoFree) : m_pMgr(mgr), m_bAutoFree(autoFree)
{
    PZ_ASSERT(m_pMgr != nullptr);
}

BlockAllocMgr::PAllocator::PAllocator(bool autoFree)
    : PAllocator(Platform::GetPlatformDataPtr() ? Platform::GetBlockAllocMgr() : nullptr, autoFree)
{
}

BlockAllocMgr::PAllocator::~PAllocator()
{
    Free();
}

void* BlockAllocMgr::PAllocator::Malloc(unsigned int size)
{
    if (!m_pMgr)
        return nullptr;
    unsigned long want = (static_cast<unsigned long>(size) + 7) & ~7ul;
    PBlock* block = m_pBlocks;
    if (!block || block->free < want) {
        unsigned long bytes = want > m_pMgr->GetBlockSize() ? want : m_pMgr->GetBlockSize();
        Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
        void* mem = data ? data->m_pMemMgr->Malloc(sizeof(PBlock) + bytes) : nullptr;
        if (!mem)
            return nullptr;
        block = static_cast<PBlock*>(mem);
        block->next = m_pBlocks;
        block->size = bytes;
        block->free = bytes;
        m_pBlocks = block;
    }
    // Blocks fill from their start.
    void* p = reinterpret_cast<unsigned char*>(block + 1) + (block->size - block->free);
    block->free -= want;
    return p;
}

void BlockAllocMgr::PAllocator::Free()
{
    while (PBlock* block = m_pBlocks) {
        m_pBlocks = block->next;
        HeapFree(block);
    }
}

unsigned long BlockAllocMgr::PAllocator::GetTotalAllocSize() const
{
    unsigned long total = 0;
    for (const PBlock* b = m_pBlocks; b; b = b->next)
        total += b->size - b->free;
    return total;
}

unsigned long BlockAllocMgr::PAllocator::GetTotalReservedSize() const
{
    unsigned long total = 0;
    for (const PBlock* b = m_pBlocks; b; b = b->next)
        total += b->size;
    return total;
}

BlockAllocMgr::PAllocatorSelector::PAllocatorSelector(PAllocator* alloc) : m_pAlloc(alloc)
{
    PZ_ASSERT(alloc != nullptr);
    m_pPrevious = Platform::SetCurrentBlockAlloc(alloc);
}

BlockAllocMgr::PAllocatorSelector::~PAllocatorSelector()
{
    if (m_pAlloc && m_pAlloc->IsAutoFree())
        m_pAlloc->Free();
    Platform::SetCurrentBlockAlloc(m_pPrevious);
}

} // namespace pz
