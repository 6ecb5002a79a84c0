#pragma once
// Heap requests of a test or benchmark program: the platform heap's, counted under a fault plan
// that refuses nothing, and the global operator new's, which this header replaces with a counting
// one. Include it in one source file of a program only.
#include <Platform/Alloc/MemMgr.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace qortest {

inline std::atomic<unsigned long long> g_globalNews{0};

// Heap requests of both kinds since construction.
class HeapRequests {
public:
    HeapRequests() { pz::MemMgr::SetFaultPlan(&m_plan); }
    ~HeapRequests() { pz::MemMgr::SetFaultPlan(nullptr); }
    HeapRequests(const HeapRequests&) = delete;
    HeapRequests& operator=(const HeapRequests&) = delete;
    unsigned long long Count() const { return pz::MemMgr::GetRequestCount() + g_globalNews.load() - m_globalStart; }

private:
    pz::MemMgr::PFaultPlan m_plan = [] {
        pz::MemMgr::PFaultPlan p;
        p.skip = ~0ull; // count only
        return p;
    }();
    unsigned long long m_globalStart = g_globalNews.load();
};

} // namespace qortest

void* operator new(std::size_t size)
{
    ++qortest::g_globalNews;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
// The other forms too, so that whatever the program news is freed by the matching form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++qortest::g_globalNews;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size)
{
    ++qortest::g_globalNews;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++qortest::g_globalNews;
    return std::malloc(size ? size : 1);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
