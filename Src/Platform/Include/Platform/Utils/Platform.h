#pragma once
// The process-wide platform singleton: static members only, its state one record (PPlatformData)
// from which every foundation service hangs: heap, system services, log, per-thread data, the
// host's hooks. Per-thread records (PThreadData) live under one thread-specific key.
#include <Platform/Types.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/STL/shared_ptr.h>
#include <atomic>
#include <pthread.h>

namespace pz {

class MemMgr;
class System;
class Log;
class Exception;
class ExternalFunctions;
class MultiTimer;
class ThreadsPool;
class HTTPConnectionPool;
class _PThickLineCoreData;
class CCVGRenderer;
class PActiveFiles;
class BinFile;
class Fiber;

class Platform {
public:
    class PThreadData;
    class PThreadsCollection;

    class PPlatformData {
    public:
        MemMgr* m_pMemMgr = nullptr;               // taken from the C heap
        System* m_pSystem = nullptr;
        Log* m_pLog = nullptr;
        // The API thread: the host records its ticking thread here on every main-timer tick
        // while workers compare their own id with it. Only the value matters (relaxed).
        std::atomic<uint64> m_MainThreadId{0};
        _PThickLineCoreData* m_pThickLineCore = nullptr;
        CCVGRenderer* m_pCVGRenderer = nullptr;
        ExternalFunctions* m_pExtFunct = nullptr;  // not owned
        PActiveFiles* m_pActiveFiles = nullptr;
        BlockAllocMgr* m_pBlockAllocMgr = nullptr;
        MultiTimer* m_pMainTimer = nullptr;
        MultiTimer* m_pBckTimer = nullptr;
        PThreadsCollection* m_pAttachedThreads = nullptr; // owns its records
        PThreadsCollection* m_pEngineThreads = nullptr;   // does not own them
        void* m_ExternalData[16] = {};
        HTTPConnectionPool* m_pHttpPool = nullptr;
        ThreadsPool* m_pThreadsPool = nullptr;

        // Shared empty texts that empty strings point at.
        static const wchar pGlobalEmptyString[2];
        static const char pGlobalEmptyStringA[2];
    };

    // Lends half or the whole of the calling thread's working buffer; releases it when destroyed.
    class PThreadWorkBuffPtr {
    public:
        PThreadWorkBuffPtr() = default;
        // out receives the start of the lent area, or null when nothing can be lent.
        PThreadWorkBuffPtr(void*& out, bool half);
        PThreadWorkBuffPtr(PThreadWorkBuffPtr&& other) noexcept;
        PThreadWorkBuffPtr& operator=(PThreadWorkBuffPtr&& other) noexcept;
        PThreadWorkBuffPtr(const PThreadWorkBuffPtr&) = delete;
        PThreadWorkBuffPtr& operator=(const PThreadWorkBuffPtr&) = delete;
        ~PThreadWorkBuffPtr();
        // What a borrower gets: the buffer's size (kDefaultWorkBuffSize while there is none), halved with half.
        static unsigned long WorkBuffPtrSize(bool half);
        uint32 GetMask() const { return m_nMask; }

    private:
        uint32 m_nMask = 0;
    };

    static constexpr unsigned long kDefaultWorkBuffSize = 0x20000;

    // Record accessors. GetPlatformData is for code that runs while the platform is up;
    // code that may run after shut-down tests GetPlatformDataPtr first.
    static PPlatformData* GetPlatformDataPtr() { return m_pPlatformData; }
    static PPlatformData* GetPlatformData() { return m_pPlatformData; }
    static void SetPlatformData(PPlatformData* p) { m_pPlatformData = p; }
    // Adopts p when no record is set and p is not null.
    static bool Initialize(PPlatformData* p);

    // Start-up and shut-down; the counted forms nest.
    static bool Initialize(bool counted);
    static void Uninitialize(bool counted);

    static void RegisterExtFunct(ExternalFunctions* f) { m_pPlatformData->m_pExtFunct = f; }
    // The registered host hooks, or null (also when the platform is not running).
    static ExternalFunctions* GetExtFunct() { return m_pPlatformData ? m_pPlatformData->m_pExtFunct : nullptr; }
    static void RegisterExternalData(unsigned int index, void* value);
    static const wchar* GetNullString() { return PPlatformData::pGlobalEmptyString; }
    static BlockAllocMgr* GetBlockAllocMgr() { return m_pPlatformData->m_pBlockAllocMgr; }
    static HTTPConnectionPool* GetHTTPEngine() { return m_pPlatformData->m_pHttpPool; }

    // The main timer (null without a platform); start: when not running, starts it at 5 ms,
    // driven by the host when its hooks offer an external timer.
    static MultiTimer* GetMainTimer(bool start);
    // Restarts the main timer at ms (0 means 5); false without a platform or main timer.
    static bool SetMainTimerPeriod(unsigned int ms);
    static void StopMainTimer();
    // The background timer on a thread of its own, made on first use; start: when not running,
    // starts it at 50 ms. Null without a platform.
    static MultiTimer* GetBckTimer(bool start);
    // Lifts the HTTP pool's limits on active and waiting requests, and restores them.
    static void SuspendHttpConnectionsPoolRestrictions();
    static void ResumeHttpConnectionsPoolRestrictions();
    // Logs every known thread's last error (crash handler).
    static void DumpPlatformContext();

    // Active files: every open BinFile lists itself here (no duplicate check) and leaves on Close.
    // Without the list (before start-up, after shut-down) registering and closing do nothing.
    static void RegisterActiveFile(BinFile* file);
    // Removes the first entry equal to file; false when it was not listed.
    static bool UnregisterActiveFile(BinFile* file);
    // Suspends every listed file under the data path; false (logged) at the first that refuses.
    static bool SuspendActiveFiles();
    // Moves from to to (replacing it), or with move false only deletes from (the caller has put the
    // replacement at to); streams open on from continue on to at their positions. False with the
    // error recorded when the move fails; the streams then stay suspended on from.
    static bool MoveActiveFile(const wchar* from, const wchar* to, bool move);
    // Closes the first listed file whose path is path.
    static void CloseActiveFile(const wchar* path);

    // Per-thread records.
    static bool CreateThreadData(PPlatformData* data, bool isMain, bool attached);
    static void DestroyThreadData();
    static PThreadData* GetThreadDataPtr(bool create);
    static PThreadData* GetThreadData(bool create) { return GetThreadDataPtr(create); }
    static Exception* GetLastErrorData();
    static BlockAllocMgr::PAllocator* GetCurrentBlockAlloc();
    // Returns the previous current allocator.
    static BlockAllocMgr::PAllocator* SetCurrentBlockAlloc(void* alloc);
    static void SetThreadCurrentFiber(const shared_ptr<Fiber>& fiber);
    static shared_ptr<Fiber> GetThreadCurrentFiber();
    // Memory from the calling thread's current arena; null when none is selected. BlockFree frees
    // nothing: arena memory goes with the arena.
    static void* BlockAlloc(unsigned long size);
    static void BlockFree(void*) {}
    // Makes the working buffer at least size bytes; false while a part of it is lent.
    static bool AllocThreadWorkingBuff(unsigned int size);

private:
    friend class PThreadsCollection;
    // Held while the thread collections or the host hooks pointer are used by a starting or
    // ending thread, and while shut-down takes them away.
    static void LockThreadCollections();
    static void UnlockThreadCollections();
    static PPlatformData* m_pPlatformData;
    static int32 m_nRefCount;
    // A start-up that failed after publishing its record: later starts fail until a full stop.
    static bool m_bStartFailed;
    static pthread_key_t m_nTLSIndex;
    static bool m_bTLSKeyValid;
};

} // namespace pz
