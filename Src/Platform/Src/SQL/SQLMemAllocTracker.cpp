#include <Platform/SQL/SQLMemAllocTracker.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pz {

namespace sqlalloc {

constexpr uint64 kPoolBit = 1ull << 63;
constexpr uint64 kCountMask = kPoolBit - 1;

// The platform total counts SQLite's bytes; before start-up and after shut-down nothing is counted.
inline void AdjustTotal(long delta)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (data && data->m_pMemMgr)
        data->m_pMemMgr->AdjustTotalAllocatedSize(delta);
}

inline int64& HeaderOf(void* p)
{
    return reinterpret_cast<int64*>(p)[-1];
}

// Size class of a request that fits one: (n + 7) / 32; blocks of class b hold (b + 1) * 32 bytes.
inline bool FitsClass(int64 n)
{
    return n + 7 <= 4095;
}

// The global tracker is never destroyed: SQLite may release blocks during static destruction,
// after any destructor of ours would have run. At exit only the free lists go back.
alignas(SQLMemAllocTracker) unsigned char g_TrackerStorage[sizeof(SQLMemAllocTracker)];

struct PTrackerExit {
    ~PTrackerExit() { _SqlAlloc.ReleaseCache(); }
};

} // namespace sqlalloc

SQLMemAllocTracker& _SqlAlloc = *::new (static_cast<void*>(sqlalloc::g_TrackerStorage)) SQLMemAllocTracker();
// Before any SQLite call: the methods can be replaced only while SQLite is not running.
static const bool s_bSqlAllocInstalled = _SqlAlloc.Install();
static sqlalloc::PTrackerExit s_SqlAllocExit;

SQLMemAllocTracker::SQLMemAllocTracker() = default;

SQLMemAllocTracker::~SQLMemAllocTracker()
{
    ReleaseCache();
}

bool SQLMemAllocTracker::Install()
{
    if (m_bInstalled)
        return true;
    sqlite3_mem_methods defaults = {};
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &defaults) != SQLITE_OK || !defaults.xMalloc)
        return false;
    sqlite3_mem_methods mine = defaults;
    mine.xMalloc = &XMalloc;
    mine.xFree = &XFree;
    mine.xRealloc = &XRealloc;
    mine.xSize = &XSize;
    // The trampolines reach _SqlAlloc only: another instance can save defaults but not install.
    if (this != &_SqlAlloc)
        return false;
    m_Default = defaults;
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &mine) != SQLITE_OK)
        return false;
    m_bInstalled = true;
    return true;
}

bool SQLMemAllocTracker::SetPoolMode(bool pool)
{
    uint64 want = pool ? sqlalloc::kPoolBit : 0;
    uint64 state = m_State.load();
    if ((state & sqlalloc::kPoolBit) == want)
        return true;
    if (pool && !m_bInstalled)
        return false;
    // Only with no block out: the exchange fails when an allocation slipped in.
    uint64 idle = state & sqlalloc::kPoolBit;
    return m_State.compare_exchange_strong(idle, want);
}

bool SQLMemAllocTracker::IsPoolMode() const
{
    return (m_State.load() & sqlalloc::kPoolBit) != 0;
}

uint64 SQLMemAllocTracker::GetBlocksOut() const
{
    return m_State.load() & sqlalloc::kCountMask;
}

void* SQLMemAllocTracker::Malloc(int n)
{
    if (n < 0)
        return nullptr;
    // Counting the block in first fixes the mode until it is released.
    uint64 state = m_State.fetch_add(1);
    void* p;
    if (state & sqlalloc::kPoolBit) {
        p = PoolMalloc(n);
    } else {
        p = m_Default.xMalloc ? m_Default.xMalloc(n) : nullptr;
        // The default size, not n: Free subtracts the same figure.
        if (p)
            sqlalloc::AdjustTotal(m_Default.xSize(p));
    }
    if (!p)
        m_State.fetch_sub(1);
    return p;
}

void* SQLMemAllocTracker::PoolMalloc(int n)
{
    unsigned char* raw = nullptr;
    size_t heapBytes = static_cast<size_t>(n) + kHeaderSize;
    if (sqlalloc::FitsClass(n)) {
        const int cls = (n + 7) / kClassStep;
        heapBytes = static_cast<size_t>(cls + 1) * kClassStep;
        m_Lock.StartSync(true);
        if (PFreeBlock* block = m_pFree[cls]) {
            m_pFree[cls] = block->m_pNext;
            m_nCachedBytes -= static_cast<int64>(heapBytes);
            raw = reinterpret_cast<unsigned char*>(block);
        }
        m_Lock.StopSync();
    }
    // The C heap is thread-safe on its own: the lock covers the free lists only.
    if (!raw) {
        raw = static_cast<unsigned char*>(MemMgr::CHeapAlloc(heapBytes));
        m_bAllocFailed.store(raw == nullptr, std::memory_order_relaxed);
        if (!raw)
            return nullptr;
    }
    void* p = raw + kHeaderSize;
    sqlalloc::HeaderOf(p) = n;
    sqlalloc::AdjustTotal(n);
    return p;
}

void SQLMemAllocTracker::Free(void* p)
{
    if (!p)
        return;
    uint64 state = m_State.load();
    if (state & sqlalloc::kPoolBit) {
        PoolFree(p);
    } else {
        sqlalloc::AdjustTotal(-static_cast<long>(m_Default.xSize(p)));
        m_Default.xFree(p);
    }
    m_State.fetch_sub(1);
}

void SQLMemAllocTracker::PoolFree(void* p)
{
    const int64 n = sqlalloc::HeaderOf(p);
    unsigned char* raw = static_cast<unsigned char*>(p) - kHeaderSize;
    bool toHeap = true;
    if (sqlalloc::FitsClass(n)) {
        const int cls = static_cast<int>((n + 7) / kClassStep);
        m_Lock.StartSync(true);
        if (m_nCachedBytes <= kMaxCachedBytes) {
            PFreeBlock* block = reinterpret_cast<PFreeBlock*>(raw);
            block->m_pNext = m_pFree[cls];
            m_pFree[cls] = block;
            m_nCachedBytes += static_cast<int64>(cls + 1) * kClassStep;
            toHeap = false;
        }
        m_Lock.StopSync();
    }
    if (toHeap)
        std::free(raw);
    sqlalloc::AdjustTotal(-static_cast<long>(n));
}

void* SQLMemAllocTracker::Realloc(void* p, int n)
{
    if (!p)
        return Malloc(n);
    if (n < 0)
        return nullptr;
    uint64 state = m_State.load();
    if (state & sqlalloc::kPoolBit) {
        void* q = PoolMalloc(n);
        if (!q)
            return nullptr;
        const int64 old = sqlalloc::HeaderOf(p);
        std::memcpy(q, p, static_cast<size_t>(old < n ? old : n));
        PoolFree(p);
        return q;
    }
    // A refused resize leaves p, and its count, as they were.
    const long old = m_Default.xSize(p);
    void* q = m_Default.xRealloc(p, n);
    if (q)
        sqlalloc::AdjustTotal(static_cast<long>(m_Default.xSize(q)) - old);
    return q;
}

int SQLMemAllocTracker::Size(void* p)
{
    if (!p)
        return 0;
    if (m_State.load() & sqlalloc::kPoolBit)
        return static_cast<int>(sqlalloc::HeaderOf(p));
    return m_Default.xSize(p);
}

void SQLMemAllocTracker::ReleaseCache()
{
    m_Lock.StartSync(true);
    for (PFreeBlock*& head : m_pFree) {
        while (PFreeBlock* block = head) {
            head = block->m_pNext;
            std::free(block);
        }
    }
    m_nCachedBytes = 0;
    m_Lock.StopSync();
}

void* SQLMemAllocTracker::XMalloc(int n)
{
    return _SqlAlloc.Malloc(n);
}
void SQLMemAllocTracker::XFree(void* p)
{
    _SqlAlloc.Free(p);
}
void* SQLMemAllocTracker::XRealloc(void* p, int n)
{
    return _SqlAlloc.Realloc(p, n);
}
int SQLMemAllocTracker::XSize(void* p)
{
    return _SqlAlloc.Size(p);
}

} // namespace pz
