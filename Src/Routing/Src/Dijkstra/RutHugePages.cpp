#include <Routing/Dijkstra/RutHugePages.h>

#include <Platform/STL/stl_allocator.h>

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

void* RutAllocHugePaged(uint64 bytes, void*& at)
{
    pz::_ptr_provider_heap heap;
    if (bytes >= kRutHugePage) {
        if (void* block = heap.get_ptr(std::size_t(bytes + kRutHugePage))) {
            const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kRutHugePage - 1) & ~uintptr_t(kRutHugePage - 1);
            at = reinterpret_cast<void*>(start);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
            // Heap memory used before is mapped in small pages already: dropping them (the
            // caller writes what it reads) lets the advice apply as the block is filled.
            const std::size_t advised = std::size_t(bytes & ~uint64(4095));
            madvise(at, advised, MADV_DONTNEED);
            madvise(at, advised, MADV_HUGEPAGE);
#endif
            return block;
        }
    }
    void* block = heap.get_ptr(std::size_t(bytes));
    at = block;
    return block;
}
