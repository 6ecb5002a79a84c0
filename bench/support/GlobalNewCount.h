#pragma once
// Counts every global operator new of the program that includes this header (once, in one
// translation unit: it replaces the global allocation functions), so that a benchmark can report
// the heap requests of the std:: side beside the platform heap's count of its own.
#include <atomic>
#include <cstdlib>
#include <new>

namespace qorbench {

inline std::atomic<unsigned long long>& GlobalNews()
{
    static std::atomic<unsigned long long> news{0};
    return news;
}

} // namespace qorbench

void* operator new(std::size_t n)
{
    qorbench::GlobalNews().fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
