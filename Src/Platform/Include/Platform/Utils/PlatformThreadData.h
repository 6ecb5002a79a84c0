#pragma once
// The per-thread platform record and the collections that let the shut-down find records that
// no thread will delete any more, and the crash dump print every thread's last error.
#include <Platform/STL/map.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

namespace pz {

class Platform::PThreadData {
public:
    explicit PThreadData(PPlatformData* owner) : m_pOwner(owner) {}
    // The working buffer goes with the record whoever deletes it: its own thread, the owning
    // collection at shut-down, or a shut-down on another thread (the main record).
    ~PThreadData() { HeapFree(m_pWorkBuff); }
    PThreadData(const PThreadData&) = delete;
    PThreadData& operator=(const PThreadData&) = delete;

    PPlatformData* m_pOwner;
    Exception m_LastError;
    void* m_pWorkBuff = nullptr; // from the platform heap, null until first needed
    uint64 m_nWorkBuffSize = 0;
    uint32 m_nLendFlags = 0; // bit 0: first half lent, bit 1: second half lent
    BlockAllocMgr::PAllocator* m_pCurrBlockAlloc = nullptr;
    shared_ptr<Fiber> m_pCurrFiber;
    TextA<256> m_FuncName; // scratch text of ConvertFuncName
};

class Platform::PThreadsCollection : public pzAlloc {
public:
    explicit PThreadsCollection(bool owning) : m_bOwning(owning) {}
    // An owning collection deletes the records it still holds, except the calling thread's.
    ~PThreadsCollection();

    // Keeps an existing entry of the same thread unchanged.
    void Insert(uint64 threadId, PThreadData* data);
    void Remove(uint64 threadId);
    // Calls f(threadId, record) in ascending thread-id order under the lock.
    template <class F> void ForEach(F&& f)
    {
        m_Sync.StartSync(true);
        for (auto& entry : m_Threads)
            f(entry.first, entry.second);
        m_Sync.StopSync();
    }
    bool Contains(uint64 threadId);
    unsigned Count();
    bool IsAllocFailed() const { return m_bAllocFailed; }

    // For a shut-down, under the collections lock, before it deletes records of other threads:
    // from then on each of those threads finds no record (its slot is dropped unread); the
    // caller's own record stays.
    static void RetireOtherRecords();

    // The main thread's record, which is in neither collection; read and changed under the
    // platform's collections lock (Platform::LockThreadCollections).
    static PThreadData* m_mainThreadData;

private:
    ThreadSync m_Sync;
    map<uint64, PThreadData*> m_Threads;
    bool m_bOwning;
    bool m_bAllocFailed = false;
};

} // namespace pz
