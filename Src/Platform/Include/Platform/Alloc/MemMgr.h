#pragma once
// The platform heap: every allocation of the engine goes through one MemMgr, which puts a size
// header in front of each block, keeps atomic counters of the bytes in use and of their peaks,
// and on exhaustion trims the heap and asks the host to release memory before giving up.
#include <Platform/Types.h>
#include <atomic>
#include <type_traits>

namespace pz {

class MemMgr {
public:
    // The counters on their own: current use, overall maximum, maximum at the last peak report,
    // and a local maximum that callers may reset to measure one phase.
    class PAllocTracker {
    public:
        PAllocTracker();
        void IncAlloc(unsigned long n);
        void DecAlloc(unsigned long n);
        // True (and the last reported peak moves up) when the maximum grew by more than 100 KiB.
        bool IsPeak();
        long GetCurrentAllocSize() const { return m_Current.load(std::memory_order_relaxed); }
        long GetMaxAllocSize() const { return m_Max.load(std::memory_order_relaxed); }
        long GetMaxLocalAllocSize() const { return m_LocalMax.load(std::memory_order_relaxed); }
        long GetLastReportedPeak() const { return m_LastPeak.load(std::memory_order_relaxed); }
        void ResetMaxAllocSize() { m_Max.store(0); }
        void ResetMaxLocalAllocSize() { m_LocalMax.store(0); }
        void Adjust(long delta);

    private:
        friend class MemMgr;
        static void RaiseTo(std::atomic<int64>& peak, int64 value);
        // DecAlloc(old) then IncAlloc(n) in one change of the current count: a reallocation
        // should not write the counter that every thread shares twice.
        void Resize(unsigned long old, unsigned long n);
        // 64-bit so that totals beyond 2 GiB neither wrap nor turn negative.
        std::atomic<int64> m_Current;
        std::atomic<int64> m_Max;
        std::atomic<int64> m_LastPeak;
        std::atomic<int64> m_LocalMax;
    };

    // Growth of the maximum that makes a new peak worth a log line.
    static constexpr long kPeakStep = 102400;
    // Bytes in front of every block; 16 keeps the caller's pointer aligned for any type.
    static constexpr unsigned long kHeaderSize = 16;
    // Bytes of the platform itself still allocated when the leak report is written.
    static constexpr long kLeakResidue = 56;

    MemMgr();
    virtual ~MemMgr();

    bool Initialize(unsigned long size);
    // The running platform's manager; without a running platform an assertion and null.
    static MemMgr* Instance();

    // All return null after the failure path (trim, host retries, fatal log line); never throw.
    void* Malloc(unsigned long n);
    void* Calloc(unsigned long count, unsigned long size);
    // A null p allocates. On failure the old block stays valid, unchanged and counted.
    void* Realloc(void* p, unsigned long n);
    void Free(void* p);
    void* SysMalloc(unsigned long n) { return Malloc(n); }
    void* SysRealloc(void* p, unsigned long n) { return p ? Realloc(p, n) : SysMalloc(n); }
    void SysFree(void* p) { Free(p); }

    static unsigned long Size(const void* p);
    bool IsValid(const void*) const { return true; }

    // A raw C-heap block without header (std::free releases it), refused as the fault plan says;
    // for allocators with heaps of their own.
    static void* CHeapAlloc(unsigned long bytes);
    // The retry loop of the failure path alone: a raw C-heap block without header, or null.
    void* RetryAlloc(unsigned long bytes);
    // The fatal report of the failure path: one log line and a logged assertion.
    void AllocFail(unsigned long bytes);

    // For allocators with heaps of their own: +size on allocation, -size on release.
    void AdjustTotalAllocatedSize(long delta);
    // Logs the maximum; with onlyNewPeak, only when it grew by more than kPeakStep since the last report.
    void TrackAllocations(bool onlyNewPeak);

    long GetCurrentAllocSize() const { return m_Tracker.GetCurrentAllocSize(); }
    long GetMaxAllocSize() const { return m_Tracker.GetMaxAllocSize(); }
    long GetMaxLocalAllocSize() const { return m_Tracker.GetMaxLocalAllocSize(); }
    void ResetMaxAllocSize() { m_Tracker.ResetMaxAllocSize(); }
    void ResetMaxLocalAllocSize() { m_Tracker.ResetMaxLocalAllocSize(); }

    // The leak (or total) line written at shut-down; the last four arguments are unused.
    void ReportAllocStatus(bool leaks, unsigned int = 0, unsigned int = 0, const wchar* = nullptr,
                           bool = false) const;

    // User-visible report of a fatal memory error: 0 corruption, 1 bad usage, 2 out of memory.
    static void MemErrHandler(int kind);
    // Called in place of Free once the platform is gone: the block is left to process exit.
    static void ReportOrphanMemFree(void* p);
    static void StartVariableWatch(const void*, unsigned int, const void*, unsigned int) {}
    static void StopVariableWatch() {}

    // Requests of the calling thread that the heap could not serve, since the thread began: a
    // constructor that has no result of its own lets its factory tell whether it got everything.
    static uint64 GetThreadRefusals();

    // Fault injection for tests: makes the C heap refuse requests. When no plan is set the
    // allocation path pays one acquire load of a flag.
    struct PFaultPlan {
        uint64 skip = 0;         // matching C-heap requests let through before refusing starts
        uint64 count = ~0ull;    // matching requests refused after that
        unsigned long minSize = 0; // only requests of at least this many bytes match
    };
    static void SetFaultPlan(const PFaultPlan* plan); // null switches injection off
    static uint64 GetRefusedCount();                  // requests refused since the plan was set
    static uint64 GetRequestCount();                  // matching requests seen since the plan was set

private:
    PAllocTracker m_Tracker;
};

} // namespace pz

// Base of engine classes: their operators new and delete use the platform heap. The operators new
// do not throw: when the heap is exhausted the new-expression yields null and no constructor runs.
class pzAlloc {
public:
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const wchar* file, int line) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const wchar* file, int line) noexcept;
    static void operator delete[](void* p) noexcept;
};

namespace pz {
// Releases a block of the platform heap, handing it to the orphan report once the platform is gone.
void HeapFree(void* p);
} // namespace pz

// Releases memory of the platform heap. Class types are destroyed first.
template <class T> inline void pzDelete(T* p)
{
    if (!p)
        return;
    // Through a base that does not start the object, p is not where the block starts: the
    // complete object is.
    void* block = p;
    if constexpr (std::is_polymorphic<T>::value)
        block = dynamic_cast<void*>(p);
    if constexpr (!std::is_trivially_destructible<T>::value)
        p->~T();
    pz::HeapFree(block);
}
template <class T> inline void pzDeleteArray(T* p)
{
    static_assert(std::is_trivially_destructible<T>::value, "arrays of trivial types only");
    if (p)
        pz::HeapFree(p);
}
