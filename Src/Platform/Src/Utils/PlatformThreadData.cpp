#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
#include <atomic>
#include <new>

namespace pz {

Platform::PThreadData* Platform::PThreadsCollection::m_mainThreadData = nullptr;

// ---------------------------------------------------------------------------------------------
// Collections

Platform::PThreadsCollection::~PThreadsCollection()
{
    if (!m_bOwning)
        return;
    PThreadData* self = GetThreadDataPtr(false);
    m_Sync.StartSync(true);
    for (auto& entry : m_Threads)
        if (entry.second != self)
            delete entry.second;
    m_Threads.clear();
    m_Sync.StopSync();
}

void Platform::PThreadsCollection::Insert(uint64 threadId, PThreadData* data)
{
    m_Sync.StartSync(true);
    auto done = m_Threads.insert(pair<const uint64, PThreadData*>(threadId, data));
    if (!done.first._M_node) {
        m_bAllocFailed = true;
    } else if (!done.second && done.first->second != data) {
        // The id is taken by a record of an ended thread that never destroyed its record (ids
        // are reused): that record is stale. Left in place it would keep the new one out of the
        // collection, which would then never be deleted.
        if (m_bOwning)
            delete done.first->second;
        done.first->second = data;
    }
    m_Sync.StopSync();
}

void Platform::PThreadsCollection::Remove(uint64 threadId)
{
    m_Sync.StartSync(true);
    m_Threads.erase(threadId);
    m_Sync.StopSync();
}

bool Platform::PThreadsCollection::Contains(uint64 threadId)
{
    m_Sync.StartSync(true);
    bool found = m_Threads.count(threadId) != 0;
    m_Sync.StopSync();
    return found;
}

unsigned Platform::PThreadsCollection::Count()
{
    m_Sync.StartSync(true);
    unsigned n = static_cast<unsigned>(m_Threads.size());
    m_Sync.StopSync();
    return n;
}

// ---------------------------------------------------------------------------------------------
// Records

namespace platformthreaddata {
// Guards the collection and host-hook pointers against a shut-down that clears them while
// threads the platform owns still start or end (the background timer's, the workers'); recursive:
// a thread's first log line inside may create its record.
pthread_mutex_t g_CollectionsLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

// A shut-down deletes records of other threads (the owning collection's, the main one) whose
// thread-local slots it cannot clear. Such a record carries the epoch it was made in; a shut-down
// moves the epoch on before it deletes them, and a thread whose record is of an earlier epoch
// drops the pointer unread. Engine threads delete their own records: 0, never retired.
std::atomic<uint64> g_RecordsEpoch{1};
thread_local uint64 t_RecordEpoch = 0;

// The calling thread's record, or null when a shut-down on another thread has deleted it.
Platform::PThreadData* OwnRecord(pthread_key_t key)
{
    auto* record = static_cast<Platform::PThreadData*>(pthread_getspecific(key));
    if (record && t_RecordEpoch != 0 && t_RecordEpoch != g_RecordsEpoch.load(std::memory_order_acquire)) {
        pthread_setspecific(key, nullptr);
        t_RecordEpoch = 0;
        record = nullptr;
    }
    return record;
}
} // namespace platformthreaddata

void Platform::PThreadsCollection::RetireOtherRecords()
{
    using namespace platformthreaddata;
    const bool own = OwnRecord(m_nTLSIndex) != nullptr;
    const uint64 epoch = g_RecordsEpoch.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (own && t_RecordEpoch != 0)
        t_RecordEpoch = epoch;
}

void Platform::LockThreadCollections() { pthread_mutex_lock(&platformthreaddata::g_CollectionsLock); }
void Platform::UnlockThreadCollections() { pthread_mutex_unlock(&platformthreaddata::g_CollectionsLock); }

bool Platform::CreateThreadData(PPlatformData* data, bool isMain, bool attached)
{
    if (!m_bTLSKeyValid)
        return false;
    if (platformthreaddata::OwnRecord(m_nTLSIndex))
        return true;
    // From the global heap: a thread may need its record before the memory manager exists.
    PThreadData* record = new (std::nothrow) PThreadData(data);
    if (!record)
        return false;
    if (pthread_setspecific(m_nTLSIndex, record) != 0) {
        delete record;
        return false;
    }
    // A shut-down may delete the main record and the attached ones; engine threads end first.
    platformthreaddata::t_RecordEpoch =
        isMain || attached ? platformthreaddata::g_RecordsEpoch.load(std::memory_order_acquire) : 0;
    if (!isMain)
        System::InitRandomGenerator(0);

    uint64 self = static_cast<uint64>(pthread_self());
    LockThreadCollections();
    if (isMain)
        PThreadsCollection::m_mainThreadData = record;
    if (data && data->m_pExtFunct)
        data->m_pExtFunct->RegisterThread(self);
    if (data && attached) {
        if (data->m_pAttachedThreads)
            data->m_pAttachedThreads->Insert(self, record);
    } else if (data && !isMain && data->m_pEngineThreads) {
        data->m_pEngineThreads->Insert(self, record);
    }
    UnlockThreadCollections();
    return true;
}

void Platform::DestroyThreadData()
{
    if (!m_bTLSKeyValid)
        return;
    // Under the lock: a shut-down on another thread retires and deletes records meanwhile.
    LockThreadCollections();
    PThreadData* record = platformthreaddata::OwnRecord(m_nTLSIndex);
    pthread_setspecific(m_nTLSIndex, nullptr);
    platformthreaddata::t_RecordEpoch = 0;
    if (!record) {
        UnlockThreadCollections();
        return;
    }

    uint64 self = static_cast<uint64>(pthread_self());
    if (record->m_pOwner && record->m_pOwner == m_pPlatformData && record->m_pOwner->m_pExtFunct)
        record->m_pOwner->m_pExtFunct->UnregisterThread(self);
    if (PPlatformData* data = m_pPlatformData) {
        if (data->m_pAttachedThreads)
            data->m_pAttachedThreads->Remove(self);
        if (data->m_pEngineThreads)
            data->m_pEngineThreads->Remove(self);
    }
    if (PThreadsCollection::m_mainThreadData == record)
        PThreadsCollection::m_mainThreadData = nullptr;
    UnlockThreadCollections();

    record->m_pCurrFiber.reset();
    delete record; // frees the working buffer too
}

Platform::PThreadData* Platform::GetThreadDataPtr(bool create)
{
    if (!m_bTLSKeyValid)
        return nullptr;
    PThreadData* record = platformthreaddata::OwnRecord(m_nTLSIndex);
    if (!record && create && CreateThreadData(m_pPlatformData, false, true))
        record = static_cast<PThreadData*>(pthread_getspecific(m_nTLSIndex));
    return record;
}

Exception* Platform::GetLastErrorData()
{
    PThreadData* record = GetThreadDataPtr(true);
    return record ? &record->m_LastError : nullptr;
}

BlockAllocMgr::PAllocator* Platform::GetCurrentBlockAlloc()
{
    PThreadData* record = GetThreadDataPtr(true);
    return record ? record->m_pCurrBlockAlloc : nullptr;
}

BlockAllocMgr::PAllocator* Platform::SetCurrentBlockAlloc(void* alloc)
{
    PThreadData* record = GetThreadDataPtr(true);
    if (!record)
        return nullptr;
    BlockAllocMgr::PAllocator* previous = record->m_pCurrBlockAlloc;
    record->m_pCurrBlockAlloc = static_cast<BlockAllocMgr::PAllocator*>(alloc);
    return previous;
}

void* Platform::BlockAlloc(unsigned long size)
{
    // Arenas count in 32 bits: a larger request must not wrap to a small block.
    if (size > 0xFFFFFFFFul)
        return nullptr;
    BlockAllocMgr::PAllocator* arena = GetCurrentBlockAlloc();
    return arena ? arena->Malloc(static_cast<unsigned int>(size)) : nullptr;
}

void Platform::SetThreadCurrentFiber(const shared_ptr<Fiber>& fiber)
{
    if (PThreadData* record = GetThreadDataPtr(true))
        record->m_pCurrFiber = fiber;
}

shared_ptr<Fiber> Platform::GetThreadCurrentFiber()
{
    PThreadData* record = GetThreadDataPtr(true);
    return record ? record->m_pCurrFiber : shared_ptr<Fiber>();
}

// ---------------------------------------------------------------------------------------------
// Working buffer

namespace {
// Resizes the thread's buffer; on failure the thread is left without one, since a half-grown
// buffer of unknown size is worse than none.
bool ResizeWorkBuff(Platform::PThreadData* record, unsigned long size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    void* grown = data ? data->m_pMemMgr->Realloc(record->m_pWorkBuff, size) : nullptr;
    if (!grown) {
        HeapFree(record->m_pWorkBuff);
        record->m_pWorkBuff = nullptr;
        record->m_nWorkBuffSize = 0;
        return false;
    }
    record->m_pWorkBuff = grown;
    record->m_nWorkBuffSize = size;
    return true;
}
} // namespace

bool Platform::AllocThreadWorkingBuff(unsigned int size)
{
    PThreadData* record = GetThreadDataPtr(true);
    if (!record)
        return false;
    unsigned long want = ((static_cast<unsigned long>(size) & ~3ul) + 31) & ~31ul;
    if (record->m_nWorkBuffSize >= want)
        return true;
    // Borrowed pointers would dangle if the buffer moved.
    if (record->m_nLendFlags)
        return false;
    return ResizeWorkBuff(record, want);
}

Platform::PThreadWorkBuffPtr::PThreadWorkBuffPtr(void*& out, bool half)
{
    out = nullptr;
    PThreadData* record = GetThreadDataPtr(true);
    if (!record)
        return;
    if (record->m_nWorkBuffSize < kDefaultWorkBuffSize) {
        if (record->m_nLendFlags || !ResizeWorkBuff(record, kDefaultWorkBuffSize))
            return;
    }
    unsigned char* start = static_cast<unsigned char*>(record->m_pWorkBuff);
    if (half) {
        if (!(record->m_nLendFlags & 1)) {
            m_nMask = 1;
            out = start;
        } else if (!(record->m_nLendFlags & 2)) {
            m_nMask = 2;
            out = start + record->m_nWorkBuffSize / 2;
        }
    } else if (!record->m_nLendFlags) {
        m_nMask = 3;
        out = start;
    }
    record->m_nLendFlags |= m_nMask;
}

Platform::PThreadWorkBuffPtr::PThreadWorkBuffPtr(PThreadWorkBuffPtr&& other) noexcept : m_nMask(other.m_nMask)
{
    other.m_nMask = 0;
}

Platform::PThreadWorkBuffPtr& Platform::PThreadWorkBuffPtr::operator=(PThreadWorkBuffPtr&& other) noexcept
{
    uint32 mask = m_nMask;
    m_nMask = other.m_nMask;
    other.m_nMask = mask;
    return *this;
}

Platform::PThreadWorkBuffPtr::~PThreadWorkBuffPtr()
{
    if (!m_nMask)
        return;
    if (PThreadData* record = GetThreadDataPtr(false))
        record->m_nLendFlags &= ~m_nMask;
}

unsigned long Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(bool half)
{
    PThreadData* record = GetThreadDataPtr(false);
    unsigned long size = record && record->m_nWorkBuffSize ? record->m_nWorkBuffSize : kDefaultWorkBuffSize;
    return half ? size / 2 : size;
}

} // namespace pz
