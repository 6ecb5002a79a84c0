#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/BuffSystem.h>
#include <Platform/Utils/Platform.h>
#include <new>

namespace pz {
namespace buffsystem_detail {

static_assert(sizeof(BuffSystem::PItem) == 16, "the header keeps the data 16-byte aligned");

MemMgr* Heap()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr : nullptr;
}

// Size of the block for size usable bytes; 0 when it cannot be expressed.
unsigned long BlockSize(uint64 size)
{
    const uint64 total = size + sizeof(BuffSystem::PItem);
    if (total < size || total > static_cast<uint64>(~0ul))
        return 0;
    return static_cast<unsigned long>(total);
}

// Holds the pool's lock, when it has one, for a scope.
class PoolLock {
public:
    explicit PoolLock(ThreadSync* sync) : m_pSync(sync)
    {
        if (m_pSync)
            m_pSync->StartSync(true);
    }
    ~PoolLock()
    {
        if (m_pSync)
            m_pSync->StopSync();
    }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;

private:
    ThreadSync* m_pSync;
};

} // namespace buffsystem_detail

BuffSystem::PItem* BuffSystem::PItem::Create(uint64 size)
{
    MemMgr* heap = buffsystem_detail::Heap();
    const unsigned long bytes = buffsystem_detail::BlockSize(size);
    if (!heap || bytes == 0)
        return nullptr;
    PItem* item = static_cast<PItem*>(heap->Malloc(bytes));
    if (!item)
        return nullptr;
    item->m_nSize = size;
    item->m_nNextFree = -1;
    return item;
}

BuffSystem::~BuffSystem() { Destroy(); }

bool BuffSystem::Create(uint32 count, uint64 size, uint64 growBy, bool canGrow, bool threadSafe)
{
    Destroy();
    if (count > 0x7FFFFFFFu)
        return false;
    if (count > 0) {
        m_items.resize(count);
        if (m_items.size() != count)
            return false;
        for (uint32 i = 0; i < count; ++i) {
            PItem* item = PItem::Create(size);
            if (!item) {
                Destroy();
                return false;
            }
            item->m_nIndex = static_cast<int32>(i);
            item->m_nNextFree = i + 1 < count ? static_cast<int32>(i + 1) : -1;
            m_items[i] = item;
        }
        m_nFirstFree = 0;
    } else {
        m_nFirstFree = -1;
    }
    m_nGrowBy = growBy;
    m_nNewBuffSize = canGrow ? size : kNoGrowth;
    if (threadSafe) {
        MemMgr* heap = buffsystem_detail::Heap();
        void* block = heap ? heap->Malloc(sizeof(ThreadSync)) : nullptr;
        if (!block) {
            Destroy();
            return false;
        }
        m_pSync = ::new (block) ThreadSync();
    }
    return true;
}

BuffSystem::PItem* BuffSystem::Enlarge(PItem* item, uint64 size)
{
    MemMgr* heap = buffsystem_detail::Heap();
    uint64 target = item->m_nSize + m_nGrowBy;
    if (target < item->m_nSize || target < size)
        target = size;
    const unsigned long bytes = buffsystem_detail::BlockSize(target);
    if (!heap || bytes == 0)
        return nullptr;
    PItem* grown = static_cast<PItem*>(heap->Realloc(item, bytes));
    if (!grown)
        return nullptr;
    grown->m_nSize = target;
    m_items[static_cast<std::size_t>(grown->m_nIndex)] = grown;
    return grown;
}

BuffSystem::PBuffer BuffSystem::AllocBuffer(uint64 size)
{
    buffsystem_detail::PoolLock lock(m_pSync);
    bool fresh = false;
    if (m_nFirstFree < 0) {
        if (m_nNewBuffSize == kNoGrowth || m_items.size() >= 0x7FFFFFFFu)
            return {nullptr, false};
        PItem* item = PItem::Create(m_nNewBuffSize > size ? m_nNewBuffSize : size);
        if (!item)
            return {nullptr, false};
        const std::size_t before = m_items.size();
        item->m_nIndex = static_cast<int32>(before);
        m_items.push_back(item);
        if (m_items.size() != before + 1) {
            HeapFree(item);
            return {nullptr, false};
        }
        m_nFirstFree = item->m_nIndex;
        fresh = true;
    }
    PItem* item = m_items[static_cast<std::size_t>(m_nFirstFree)];
    if (item->m_nSize < size) {
        PItem* grown = Enlarge(item, size);
        // The buffer stays on the free list with its old block.
        if (!grown)
            return {nullptr, false};
        item = grown;
        fresh = true;
    }
    m_nFirstFree = item->m_nNextFree;
    return {item->Data(), fresh};
}

void BuffSystem::Free(void* buffer)
{
    if (!buffer)
        return;
    buffsystem_detail::PoolLock lock(m_pSync);
    PItem* item = Header(buffer);
    item->m_nNextFree = m_nFirstFree;
    m_nFirstFree = item->m_nIndex;
}

void* BuffSystem::Realloc(void* buffer, uint64 size)
{
    if (!buffer)
        return AllocBuffer(size).m_pData;
    buffsystem_detail::PoolLock lock(m_pSync);
    PItem* item = Header(buffer);
    if (item->m_nSize >= size)
        return buffer;
    PItem* grown = Enlarge(item, size);
    return grown ? grown->Data() : nullptr;
}

uint64 BuffSystem::AllocSize(void* buffer)
{
    if (!buffer)
        return 0;
    buffsystem_detail::PoolLock lock(m_pSync);
    return Header(buffer)->m_nSize;
}

bool BuffSystem::IsValid() const
{
    buffsystem_detail::PoolLock lock(m_pSync);
    return m_items.size() > 0;
}

uint32 BuffSystem::GetBuffCount() const
{
    buffsystem_detail::PoolLock lock(m_pSync);
    return static_cast<uint32>(m_items.size());
}

uint32 BuffSystem::CountFree() const
{
    uint32 n = 0;
    // Bounded by the number of buffers: a buffer freed twice would otherwise make a cycle.
    for (int32 i = m_nFirstFree; i >= 0 && n < m_items.size(); i = m_items[static_cast<std::size_t>(i)]->m_nNextFree)
        ++n;
    return n;
}

uint32 BuffSystem::GetFreeBuffCount() const
{
    buffsystem_detail::PoolLock lock(m_pSync);
    return CountFree();
}

uint32 BuffSystem::GetAllocBuffCount() const
{
    buffsystem_detail::PoolLock lock(m_pSync);
    return GetBuffCount() - GetFreeBuffCount();
}

uint64 BuffSystem::GetUsedMemSize() const
{
    buffsystem_detail::PoolLock lock(m_pSync);
    uint64 total = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        total += m_items[i]->m_nSize;
    return total;
}

void BuffSystem::Destroy()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        HeapFree(m_items[i]);
    m_items.clear();
    m_nFirstFree = -1;
    if (m_pSync) {
        m_pSync->~ThreadSync();
        HeapFree(m_pSync);
        m_pSync = nullptr;
    }
}

} // namespace pz
