#pragma once
// Counts the program's global operator new calls, so a benchmark can report the heap requests
// made beside the platform heap's. Replaces the global operator new: include it in one source
// file of a program only.
#include <atomic>
#include <cstdlib>
#include <new>

namespace qorbench {

inline std::atomic<unsigned long long>& GlobalNewCount()
{
    static std::atomic<unsigned long long> count{0};
    return count;
}
inline unsigned long long GlobalNews()
{
    return GlobalNewCount().load();
}

} // namespace qorbench

void* operator new(std::size_t n)
{
    qorbench::GlobalNewCount().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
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
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    qorbench::GlobalNewCount().fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n)
{
    qorbench::GlobalNewCount().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    qorbench::GlobalNewCount().fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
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
