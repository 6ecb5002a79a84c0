#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/BlockHeap.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/DateTime/ThreadTimer.h>
#include <Platform/Graphics/CVGRenderer.h>
#include <Platform/Graphics/ThickLine.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Math/VCMS.h>
#include <Platform/SQL/SQLLib.h>
#include <Platform/Strings/PcreSetup.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
#include <curl/curl.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>

namespace pz {

Platform::PPlatformData* Platform::m_pPlatformData = nullptr;
int32 Platform::m_nRefCount = 0;
bool Platform::m_bStartFailed = false;
pthread_key_t Platform::m_nTLSIndex;
bool Platform::m_bTLSKeyValid = false;

const wchar Platform::PPlatformData::pGlobalEmptyString[2] = {0, 0};
const char Platform::PPlatformData::pGlobalEmptyStringA[2] = {0, 0};

bool Platform::Initialize(PPlatformData* p)
{
    if (m_pPlatformData || !p)
        return false;
    m_pPlatformData = p;
    return true;
}

void Platform::RegisterExternalData(unsigned int index, void* value)
{
    if (index < 16)
        m_pPlatformData->m_ExternalData[index] = value;
}

namespace platformp {
// Objects of the platform come from its heap; one that cannot be had fails its step unbuilt.
template <class T, class... A> bool Make(T*& slot, A&&... args)
{
    slot = new T(std::forward<A>(args)...);
    return slot != nullptr;
}

template <class T> void Destroy(T*& slot)
{
    delete slot;
    slot = nullptr;
}

const char* const kPlatformSrc = "Src/Platform/Src/Utils/PlatformP";
constexpr unsigned int kMainTimerPeriodMs = 5;
constexpr unsigned int kBckTimerPeriodMs = 50;
constexpr unsigned int kPoolThreads = 5;
} // namespace platformp

using platformp::Destroy;
using platformp::Make;

// The fixed start-up order: every later step may rely on what the earlier ones built, and the
// shut-down takes the same members down in its own order, so a partly built platform (a failed
// step) goes down by the same path.
bool Platform::Initialize(bool counted)
{
    if (m_pPlatformData) {
        // A failed start-up leaves its members in place: reporting success would hand callers a
        // platform with holes in it.
        if (m_bStartFailed)
            return false;
        if (counted)
            ++m_nRefCount;
        return true;
    }
    PPlatformData* data = new (std::nothrow) PPlatformData();
    if (!data)
        return false;
    if (pthread_key_create(&m_nTLSIndex, nullptr) != 0) {
        delete data;
        return false;
    }
    m_bTLSKeyValid = true;
    data->m_MainThreadId.store(static_cast<uint64>(pthread_self()), std::memory_order_relaxed);
    m_pPlatformData = data;

    // From here a failure leaves the record published until Uninitialize(false).
    m_bStartFailed = true;
    if (!CreateThreadData(data, true, false))
        return false;

    void* mem = std::malloc(sizeof(MemMgr));
    if (!mem)
        return false;
    data->m_pMemMgr = ::new (mem) MemMgr();
    if (!data->m_pMemMgr->Initialize(0))
        return false;

    // The main thread's working buffer, lent to the readers and inflaters that run on it.
    if (!AllocThreadWorkingBuff(std::max(0x80000u, _PThickLineEngine::GetCoreDataSize())))
        return false;
    if (!Make(data->m_pActiveFiles))
        return false;
    if (!Make(data->m_pSystem) || !data->m_pSystem->Initialize())
        return false;
    if (!Make(data->m_pLog))
        return false;
    if (!Make(data->m_pBlockAllocMgr, nullptr, 0u, 65536u, 0u))
        return false;
    if (!Make(data->m_pThickLineCore) || !_PThickLineEngine::InitCoreData(data->m_pThickLineCore))
        return false;
    if (!Make(data->m_pCVGRenderer) || !data->m_pCVGRenderer->Init())
        return false;

    data->m_pExtFunct = nullptr;
    // Started by GetMainTimer(true), once the host's hooks are registered.
    if (!Make(data->m_pMainTimer, nullptr))
        return false;
    data->m_pBckTimer = nullptr;
    for (void*& slot : data->m_ExternalData)
        slot = nullptr;

    PcreInit();
    curl_global_init(CURL_GLOBAL_ALL);

    if (!Make(data->m_pHttpPool, 5u) || !data->m_pHttpPool->IsValid())
        return false;
    ResumeHttpConnectionsPoolRestrictions();

    if (!Make(data->m_pAttachedThreads, true) || !Make(data->m_pEngineThreads, false))
        return false;

    if (!Make(data->m_pThreadsPool) ||
        data->m_pThreadsPool->Create(platformp::kPoolThreads, Thread::ePriorityNormal) != platformp::kPoolThreads)
        return false;

    // Case mapping through the system ICU when it is there; without it the C library's serves.
    _InitIcuCaseMapping();

    SQLInitLib(true);
    VCMSInitFunctions();

    m_bStartFailed = false;
    if (counted)
        m_nRefCount = 1;
    return true;
}

void Platform::Uninitialize(bool counted)
{
    if (counted && --m_nRefCount != 0)
        return;
    PcreExit();
    SQLDestroyLib();
    PPlatformData* data = m_pPlatformData;
    if (!data)
        return;

    // The HTTP engines' transfer threads use the host hooks: they end before the hooks go, and
    // so do those of engines deleted on their own thread, which free themselves.
    Destroy(data->m_pHttpPool);
    HttpEngine::WaitReleasedEngines();

    // Threads that end later skip the collections once the pointers are cleared; the platform's
    // own threads still run here, so the pointers change only under the collections' lock.
    LockThreadCollections();
    PThreadsCollection::RetireOtherRecords();
    Destroy(data->m_pAttachedThreads);
    Destroy(data->m_pEngineThreads);
    ExternalFunctions* hooks = data->m_pExtFunct;
    data->m_pExtFunct = nullptr;
    UnlockThreadCollections();
    if (hooks)
        hooks->Release();

    // The workers end here: a running session completes, pending ones never run.
    Destroy(data->m_pThreadsPool);
    curl_global_cleanup();

    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);

    if (data->m_pThickLineCore)
        _PThickLineEngine::EmptyCoreData(data->m_pThickLineCore);
    Destroy(data->m_pThickLineCore);
    Destroy(data->m_pCVGRenderer);
    // The streams listed stay open: their owners close them.
    Destroy(data->m_pActiveFiles);

    // The block allocator's truncation timer lives on the background timer: it goes first.
    if (data->m_pBlockAllocMgr)
        data->m_pBlockAllocMgr->StopAutoTrunc();
    // Each multi-timer owns its driving timer; the background one's thread ends here.
    Destroy(data->m_pMainTimer);
    Destroy(data->m_pBckTimer);
    Destroy(data->m_pBlockAllocMgr);
    BlockHeap::Trim();

    PThreadData* self = GetThreadDataPtr(false);
    // Taken under the lock: a thread that ends meanwhile compares its record with it.
    LockThreadCollections();
    PThreadData* main = PThreadsCollection::m_mainThreadData;
    if (main == self)
        main = nullptr; // the caller's own goes with DestroyThreadData below
    else
        PThreadsCollection::m_mainThreadData = nullptr;
    UnlockThreadCollections();
    delete main;
    if (self && data->m_pMemMgr) {
        data->m_pMemMgr->Free(self->m_pWorkBuff);
        self->m_pWorkBuff = nullptr;
        self->m_nWorkBuffSize = 0;
        self->m_pCurrFiber.reset();
    }

    Destroy(data->m_pSystem);
    if (data->m_pMemMgr)
        data->m_pMemMgr->ReportAllocStatus(true);
    Destroy(data->m_pLog);

    DestroyThreadData();
    if (m_bTLSKeyValid) {
        pthread_key_delete(m_nTLSIndex);
        m_bTLSKeyValid = false;
    }

    if (data->m_pMemMgr) {
        data->m_pMemMgr->~MemMgr();
        std::free(data->m_pMemMgr);
        data->m_pMemMgr = nullptr;
    }
    m_pPlatformData = nullptr;
    delete data;
    m_bStartFailed = false;
    _ExitIcuCaseMapping();
}

// ---- timers ----

MultiTimer* Platform::GetMainTimer(bool start)
{
    PPlatformData* data = m_pPlatformData;
    if (!data)
        return nullptr;
    MultiTimer* timer = data->m_pMainTimer;
    if (start && timer && timer->GetPeriod() == Timer::kStopped) {
        ExternalFunctions* hooks = data->m_pExtFunct;
        timer->Start(platformp::kMainTimerPeriodMs, hooks && hooks->IsExternalTimerAvailable());
    }
    return timer;
}

bool Platform::SetMainTimerPeriod(unsigned int ms)
{
    PPlatformData* data = m_pPlatformData;
    if (!data || !data->m_pMainTimer)
        return false;
    MultiTimer* timer = data->m_pMainTimer;
    if (ms == 0)
        ms = platformp::kMainTimerPeriodMs;
    bool external = data->m_pExtFunct != nullptr;
    // A running timer that keeps its mode is restarted, which keeps its registrations where the
    // mode allows (not external); otherwise it starts afresh.
    if (timer->GetPeriod() != Timer::kStopped && timer->IsExternal() == external)
        return timer->Restart(ms);
    return timer->Start(ms, external);
}

void Platform::StopMainTimer()
{
    if (m_pPlatformData && m_pPlatformData->m_pMainTimer)
        m_pPlatformData->m_pMainTimer->Stop();
}

MultiTimer* Platform::GetBckTimer(bool start)
{
    PPlatformData* data = m_pPlatformData;
    if (!data)
        return nullptr;
    // Made on first use, which may come from several threads at once (caches opened by providers
    // made anywhere).
    static std::mutex sync;
    std::lock_guard<std::mutex> lock(sync);
    if (!data->m_pBckTimer) {
        ThreadTimer* driver = new ThreadTimer();
        if (!driver)
            return nullptr;
        MultiTimer* timer = new MultiTimer(driver);
        if (!timer) {
            delete driver;
            return nullptr;
        }
        data->m_pBckTimer = timer;
    }
    if (start && data->m_pBckTimer->GetPeriod() == Timer::kStopped)
        data->m_pBckTimer->Start(platformp::kBckTimerPeriodMs, false);
    return data->m_pBckTimer;
}

// ---- HTTP pool limits ----

void Platform::SuspendHttpConnectionsPoolRestrictions()
{
    m_pPlatformData->m_pHttpPool->SetMaxConnections(5, HTTPConnectionPool::kNoLimit, HTTPConnectionPool::kNoLimit);
}

void Platform::ResumeHttpConnectionsPoolRestrictions()
{
    m_pPlatformData->m_pHttpPool->SetMaxConnections(5, 2, 20);
}

// ---- crash-time dump ----

void Platform::DumpPlatformContext()
{
    using platformp::kPlatformSrc;
    const char* fn = PZ_FUNC_NAME;
    LogHelper(Log::eError, kPlatformSrc, 1145, "E").LogA_("<%s><%s> DUMP platform context", "Platform", fn);
    PPlatformData* data = m_pPlatformData;
    if (!data)
        return;
    LockThreadCollections();
    if (PThreadData* main = PThreadsCollection::m_mainThreadData) {
        StringA text = main->m_LastError.ToString();
        LogHelper(Log::eError, kPlatformSrc, 1151, "E")
            .LogA_("<%s><%s> SDK create thread last error: %s", "Platform", fn, text.GetPtr());
    }
    const uint64 mainId = data->m_MainThreadId.load(std::memory_order_relaxed);
    auto dump = [&](uint64 id, PThreadData* record) {
        StringA text = record->m_LastError.ToString();
        if (id == mainId)
            LogHelper(Log::eError, kPlatformSrc, 1157, "E")
                .LogA_("<%s><%s> Main thread last error: %s", "Platform", fn, text.GetPtr());
        else
            LogHelper(Log::eError, kPlatformSrc, 1159, "E")
                .LogA_("<%s><%s> Thread %p last error: %s", "Platform", fn, reinterpret_cast<void*>(id),
                       text.GetPtr());
    };
    if (data->m_pAttachedThreads)
        data->m_pAttachedThreads->ForEach(dump);
    if (data->m_pEngineThreads)
        data->m_pEngineThreads->ForEach(dump);
    UnlockThreadCollections();
}

} // namespace pz
