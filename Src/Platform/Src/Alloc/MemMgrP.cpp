#include <Platform/Alloc/BlockHeap.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/ExternalFunctions.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <cstdlib>
#include <cstring>

namespace pz {

static const char* const kMemMgrSrc = "Src/Platform/Src/Alloc/MemMgrP";

// ---------------------------------------------------------------------------------------------
// Fault injection. The C heap is reached only through HeapAlloc and HeapResize, which refuse
// the requests a test plan selects.

namespace {
std::atomic<bool> s_FaultsOn{false};
MemMgr::PFaultPlan s_Plan;
std::atomic<uint64> s_Seen{0};
std::atomic<uint64> s_Refused{0};

bool Refuse(unsigned long bytes)
{
    // Acquire: the plan's fields are published by the store that switches injection on.
    if (!s_FaultsOn.load(std::memory_order_acquire) || bytes < s_Plan.minSize)
        return false;
    uint64 seen = s_Seen.fetch_add(1);
    if (seen < s_Plan.skip || seen - s_Plan.skip >= s_Plan.count)
        return false;
    s_Refused.fetch_add(1);
    return true;
}

// Adds the header; sizes that do not fit saturate, which the C heap refuses.
inline unsigned long WithHeader(unsigned long n)
{
    return n > ~0ul - MemMgr::kHeaderSize ? ~0ul : n + MemMgr::kHeaderSize;
}

inline void* HeapAlloc(unsigned long bytes)
{
    return Refuse(bytes) ? nullptr : std::malloc(bytes);
}

inline void* HeapResize(void* raw, unsigned long bytes)
{
    return Refuse(bytes) ? nullptr : std::realloc(raw, bytes);
}

//   raw                       raw + 8          raw + 16 = block handed out
//   | 0 (a block heap's slot: | size n (u64)   | n caller bytes ...
//   |   its block)            |
inline void* Publish(void* raw, unsigned long n)
{
    unsigned char* p = static_cast<unsigned char*>(raw) + MemMgr::kHeaderSize;
    reinterpret_cast<uint64*>(p)[-2] = 0;
    reinterpret_cast<uint64*>(p)[-1] = n;
    return p;
}

inline void* RawOf(void* p)
{
    return static_cast<unsigned char*>(p) - MemMgr::kHeaderSize;
}

// The retry loop of the failure path: trim, try again, and ask the host for memory while it says
// it released some. Without host hooks nothing is retried.
template <class Attempt> void* RetryLoop(Attempt attempt)
{
    if (!Platform::GetExtFunct())
        return nullptr;
    for (;;) {
        System::CompactMemory();
        if (void* raw = attempt())
            return raw;
        ExternalFunctions* ext = Platform::GetExtFunct();
        if (!ext || !ext->LowMemory())
            return nullptr;
    }
}
} // namespace

void MemMgr::SetFaultPlan(const PFaultPlan* plan)
{
    s_FaultsOn.store(false);
    s_Seen.store(0);
    s_Refused.store(0);
    if (plan) {
        s_Plan = *plan;
        s_FaultsOn.store(true);
    }
}

uint64 MemMgr::GetRefusedCount()
{
    return s_Refused.load();
}

uint64 MemMgr::GetRequestCount()
{
    return s_Seen.load();
}

// ---------------------------------------------------------------------------------------------
// Counters

MemMgr::PAllocTracker::PAllocTracker() : m_Current(0), m_Max(0), m_LastPeak(0), m_LocalMax(0) {}

void MemMgr::PAllocTracker::RaiseTo(std::atomic<int64>& peak, int64 value)
{
    int64 seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void MemMgr::PAllocTracker::IncAlloc(unsigned long n)
{
    int64 now = m_Current.fetch_add(static_cast<int64>(n), std::memory_order_relaxed) + static_cast<int64>(n);
    RaiseTo(m_Max, now);
    RaiseTo(m_LocalMax, m_Current.load(std::memory_order_relaxed));
}

void MemMgr::PAllocTracker::Resize(unsigned long old, unsigned long n)
{
    const int64 delta = static_cast<int64>(n) - static_cast<int64>(old);
    int64 now = m_Current.fetch_add(delta, std::memory_order_relaxed) + delta;
    RaiseTo(m_Max, now);
    RaiseTo(m_LocalMax, m_Current.load(std::memory_order_relaxed));
}

void MemMgr::PAllocTracker::DecAlloc(unsigned long n)
{
    m_Current.fetch_sub(static_cast<int64>(n), std::memory_order_relaxed);
}

void MemMgr::PAllocTracker::Adjust(long delta)
{
    if (delta < 0)
        m_Current.fetch_add(delta, std::memory_order_relaxed);
    else
        IncAlloc(static_cast<unsigned long>(delta));
}

bool MemMgr::PAllocTracker::IsPeak()
{
    int64 max = m_Max.load(std::memory_order_relaxed);
    int64 last = m_LastPeak.load(std::memory_order_relaxed);
    if (max - kPeakStep <= last)
        return false;
    // Only one of several concurrent callers reports the same peak.
    return m_LastPeak.compare_exchange_strong(last, max);
}

// ---------------------------------------------------------------------------------------------
// The manager

MemMgr::MemMgr() = default;
MemMgr::~MemMgr() = default;

bool MemMgr::Initialize(unsigned long)
{
    return true;
}

MemMgr* MemMgr::Instance()
{
    // Before the start-up or after the shut-down there is no manager: callers get what a heap
    // that cannot allocate gives them, null, rather than a read through a missing record.
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    MemMgr* manager = data ? data->m_pMemMgr : nullptr;
    PZ_ASSERT(manager);
    return manager;
}

void* MemMgr::Malloc(unsigned long n)
{
    // A refused block falls back to the C heap, whose failure path then reports.
    if (BlockHeap* blocks = BlockHeap::Selected())
        if (n <= BlockHeap::kMaxRequest)
            if (void* p = blocks->Alloc(n, *this))
                return p;
    unsigned long bytes = WithHeader(n);
    void* raw = HeapAlloc(bytes);
    if (!raw)
        raw = RetryAlloc(bytes);
    if (!raw) {
        AllocFail(bytes);
        return nullptr;
    }
    m_Tracker.IncAlloc(n);
    return Publish(raw, n);
}

void* MemMgr::Calloc(unsigned long count, unsigned long size)
{
    unsigned long n;
    // A product that does not fit takes the path of an exhausted heap.
    if (__builtin_mul_overflow(count, size, &n))
        n = ~0ul;
    void* p = Malloc(n);
    if (p)
        std::memset(p, 0, n);
    return p;
}

void* MemMgr::Realloc(void* p, unsigned long n)
{
    if (!p)
        return Malloc(n);
    unsigned long old = Size(p);
    if (BlockHeap::HeadOf(p)) {
        // A slot cannot grow in place: it moves.
        void* moved = Malloc(n);
        if (!moved)
            return nullptr;
        std::memcpy(moved, p, old < n ? old : n);
        Free(p);
        return moved;
    }
    unsigned long bytes = WithHeader(n);
    void* raw = HeapResize(RawOf(p), bytes);
    if (!raw)
        raw = RetryLoop([&] { return HeapResize(RawOf(p), bytes); });
    if (!raw) {
        AllocFail(bytes);
        return nullptr;
    }
    m_Tracker.Resize(old, n);
    return Publish(raw, n);
}

void MemMgr::Free(void* p)
{
    if (!p)
        return;
    if (BlockHeap::PBlockHead* head = BlockHeap::HeadOf(p)) {
        BlockHeap::Release(p, head, *this);
        return;
    }
    m_Tracker.DecAlloc(Size(p));
    std::free(RawOf(p));
}

unsigned long MemMgr::Size(const void* p)
{
    return reinterpret_cast<const uint64*>(p)[-1];
}

void* MemMgr::CHeapAlloc(unsigned long bytes)
{
    return HeapAlloc(bytes);
}

void* MemMgr::RetryAlloc(unsigned long bytes)
{
    return RetryLoop([bytes] { return HeapAlloc(bytes); });
}

namespace {
thread_local uint64 t_nRefusals = 0;
} // namespace

uint64 MemMgr::GetThreadRefusals() { return t_nRefusals; }

void MemMgr::AllocFail(unsigned long bytes)
{
    ++t_nRefusals;
    // Writing the report allocates too; when the heap refuses that as well, reporting the nested
    // failure would recurse until the stack runs out. The report under way stands for both.
    static thread_local bool t_bReporting = false;
    if (t_bReporting)
        return;
    t_bReporting = true;
    // %lu: requests past 2 GiB are printed as they are, not cut to 32 bits.
    LogHelper(Log::eFatal, kMemMgrSrc, 1344, "E")
        .LogA_("<%s><%s> Out of memory allocating %lu bytes", "Platform",
               ConvertFuncName("void pz::MemMgr::AllocFail(size_t)", "AllocFail"), bytes);
    System::Assert(false, "false", ConvertFuncName("void pz::MemMgr::AllocFail(size_t)", "AllocFail"), kMemMgrSrc, 1345);
    t_bReporting = false;
}

void MemMgr::AdjustTotalAllocatedSize(long delta)
{
    m_Tracker.Adjust(delta);
}

void MemMgr::TrackAllocations(bool onlyNewPeak)
{
    if (onlyNewPeak && !m_Tracker.IsPeak())
        return;
    long max = m_Tracker.GetMaxAllocSize();
    const char* fn = ConvertFuncName("void pz::MemMgr::TrackAllocations(bool)", "TrackAllocations");
    if (max <= 0xFFFFF)
        LogHelper(Log::eWarning, kMemMgrSrc, 1410, "E").LogA_("<%s><%s> Memory peak : %ld bytes", "Platform", fn, max);
    else if (max <= 0x3FFFFFFF)
        LogHelper(Log::eWarning, kMemMgrSrc, 1412, "E")
            .LogA_("<%s><%s> Memory peak : %.2f MB", "Platform", fn, max / 1048576.0);
    else
        LogHelper(Log::eWarning, kMemMgrSrc, 1414, "E")
            .LogA_("<%s><%s> Memory peak : %.2f GB", "Platform", fn, max / 1073741824.0);
}

void MemMgr::ReportAllocStatus(bool leaks, unsigned int, unsigned int, const wchar*, bool) const
{
    if (((TAppVariant::m_nAppVariant >> 16) & 0xFF) == 0xFF)
        return;
    long current = m_Tracker.GetCurrentAllocSize();
    // The log that writes the report is still alive then and is no leak: at least 56 bytes, or
    // the size of its block when that is larger.
    long residue = kLeakResidue;
    if (Platform::PPlatformData* data = Platform::GetPlatformDataPtr())
        if (data->m_pLog && static_cast<long>(Size(data->m_pLog)) > residue)
            residue = static_cast<long>(Size(data->m_pLog));
    if (leaks)
        LogHelper(Log::eError, kMemMgrSrc, 1359, "E")
            .LogA_("<MEMORY REPORT> TOTAL leaks : %lu bytes",
                   current < residue ? 0ul : static_cast<unsigned long>(current - residue));
    else
        LogHelper(Log::eError, kMemMgrSrc, 1362, "E")
            .LogA_("<MEMORY REPORT> TOTAL allocated : %lu bytes", static_cast<unsigned long>(current));
}

void MemMgr::MemErrHandler(int kind)
{
    static const struct {
        const char16_t* text;
        Exception::PTypes type;
        unsigned line;
    } kinds[] = {
        {u"Memory management fatal error ( memory corruption )", Exception::eBadPointer, 1376},
        {u"Memory management fatal error ( memory bad usage )", Exception::eBadPointer, 1380},
        {u"Out of memory", Exception::eAllocMemory, 1385},
    };
    if (kind < 0 || kind > 2)
        return;
    System::MessageBox(u"Error", kinds[kind].text, true);
    PZ_SET_LAST_ERROR_AT(kinds[kind].type, 0, kinds[kind].line, kMemMgrSrc, nullptr);
}

void MemMgr::ReportOrphanMemFree(void*) {}

void HeapFree(void* p)
{
    if (Platform::GetPlatformDataPtr())
        Platform::GetPlatformData()->m_pMemMgr->Free(p);
    else
        MemMgr::ReportOrphanMemFree(p);
}

} // namespace pz

// ---------------------------------------------------------------------------------------------
// pzAlloc

void* pzAlloc::operator new(std::size_t size) noexcept
{
    pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr->Malloc(size) : nullptr;
}

void* pzAlloc::operator new(std::size_t size, const wchar*, int) noexcept
{
    return operator new(size);
}

void* pzAlloc::operator new[](std::size_t size) noexcept
{
    return operator new(size);
}

void pzAlloc::operator delete(void* p) noexcept
{
    pz::HeapFree(p);
}

void pzAlloc::operator delete(void* p, const wchar*, int) noexcept
{
    pz::HeapFree(p);
}

void pzAlloc::operator delete[](void* p) noexcept
{
    pz::HeapFree(p);
}
