#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
#include <cstdlib>
#include <new>

namespace pz {

Platform::PPlatformData* Platform::m_pPlatformData = nullptr;
int32 Platform::m_nRefCount = 0;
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

namespace {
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
} // namespace

// The core of the start-up: the thread-specific key, the main thread's record, the heap and its
// working buffer, system services, log, block allocator manager and the thread collections. The
// services built later (active files, drawing core, timers, pools, HTTP) join this order as they
// arrive.
bool Platform::Initialize(bool counted)
{
    if (m_pPlatformData) {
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
    data->m_MainThreadId = static_cast<uint64>(pthread_self());
    m_pPlatformData = data;

    if (!CreateThreadData(data, true, false))
        return false;

    void* mem = std::malloc(sizeof(MemMgr));
    if (!mem)
        return false;
    data->m_pMemMgr = ::new (mem) MemMgr();
    if (!data->m_pMemMgr->Initialize(0))
        return false;

    // The thick-line core keeps both halves of the main thread's buffer as its scratch memory.
    if (!AllocThreadWorkingBuff(0x80000))
        return false;

    if (!Make(data->m_pSystem) || !data->m_pSystem->Initialize())
        return false;
    if (!Make(data->m_pLog))
        return false;
    if (!Make(data->m_pBlockAllocMgr, 65536u))
        return false;

    data->m_pExtFunct = nullptr;
    for (void*& slot : data->m_ExternalData)
        slot = nullptr;

    if (!Make(data->m_pAttachedThreads, true) || !Make(data->m_pEngineThreads, false))
        return false;

    // Case mapping through the system ICU when it is there; without it the C library's serves.
    _InitIcuCaseMapping();

    if (counted)
        m_nRefCount = 1;
    return true;
}

void Platform::Uninitialize(bool counted)
{
    if (counted && --m_nRefCount != 0)
        return;
    PPlatformData* data = m_pPlatformData;
    if (!data)
        return;

    // Threads that end later skip the collections once the pointers are cleared.
    Destroy(data->m_pAttachedThreads);
    Destroy(data->m_pEngineThreads);

    if (data->m_pExtFunct) {
        data->m_pExtFunct->Release();
        data->m_pExtFunct = nullptr;
    }

    Destroy(data->m_pBlockAllocMgr);

    PThreadData* self = GetThreadDataPtr(false);
    if (PThreadsCollection::m_mainThreadData && PThreadsCollection::m_mainThreadData != self) {
        delete PThreadsCollection::m_mainThreadData;
        PThreadsCollection::m_mainThreadData = nullptr;
    }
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
    _ExitIcuCaseMapping();
}

} // namespace pz
