#pragma once
// The allocator of the fusion's sliding windows: the platform heap with two released blocks kept
// back, the larger ones when more meet. A window that drops its oldest node and soon asks for a new one at the other end then
// reuses it, so a full window slides without heap requests. Each block carries its size ahead
// of it (the heap's own header is not there for every block), so that a released map is never
// handed out as a larger node.
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_deque.h>

#include <cstddef>
#include <utility>

namespace esm {
namespace sf {

class TSpareNodeHeap : public pz::_ptr_provider_heap {
public:
    TSpareNodeHeap() = default;
    // The spare blocks belong to one container: a copy starts without.
    TSpareNodeHeap(const TSpareNodeHeap& other) : pz::_ptr_provider_heap(other) {}
    TSpareNodeHeap(TSpareNodeHeap&& other) noexcept : pz::_ptr_provider_heap(other)
    {
        for (int i = 0; i < kSpares; ++i) {
            m_spare[i] = other.m_spare[i];
            other.m_spare[i] = nullptr;
        }
    }
    TSpareNodeHeap& operator=(TSpareNodeHeap other) noexcept
    {
        _alloc_failed = other._alloc_failed;
        for (int i = 0; i < kSpares; ++i)
            std::swap(m_spare[i], other.m_spare[i]);
        return *this;
    }
    ~TSpareNodeHeap()
    {
        for (void* p : m_spare)
            Free(p);
    }

    void* get_ptr(std::size_t bytes)
    {
        for (void*& spare : m_spare) {
            if (spare && bytes <= SizeOf(spare)) {
                void* p = spare;
                spare = nullptr;
                _alloc_failed = false;
                return p;
            }
        }
        if (bytes > ~std::size_t(0) - kHeader) {
            _alloc_failed = true;
            return nullptr;
        }
        char* block = static_cast<char*>(pz::_ptr_provider_heap::get_ptr(bytes + kHeader));
        if (!block)
            return nullptr;
        *reinterpret_cast<std::size_t*>(block) = bytes;
        return block + kHeader;
    }
    void release_ptr(void* p)
    {
        if (!p)
            return;
        for (void*& spare : m_spare) {
            if (!spare) {
                spare = p;
                return;
            }
        }
        // The larger blocks stay: the first release is often the deque's first small map.
        void*& smallest = SizeOf(m_spare[0]) <= SizeOf(m_spare[1]) ? m_spare[0] : m_spare[1];
        if (SizeOf(smallest) >= SizeOf(p)) {
            Free(p);
            return;
        }
        Free(smallest);
        smallest = p;
    }

private:
    // Two: a window whose length straddles one node (the angle histories' 30 to 35 elements of a
    // 32-element node) can take a new node at its back before its front gives the old one back.
    static constexpr int kSpares = 2;
    // Keeps the blocks' alignment that of the heap.
    static constexpr std::size_t kHeader = 16;
    static std::size_t SizeOf(void* p) { return *reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader); }
    void Free(void* p)
    {
        if (p)
            pz::_ptr_provider_heap::release_ptr(static_cast<char*>(p) - kHeader);
    }

    void* m_spare[kSpares] = {};
};

// A deque of the fusion's windows.
template <class T> using TWindowDeque = pz::deque<T, pz::allocator<TSpareNodeHeap>>;

// Empties a short window (one that never spans more than two nodes) and keeps what it will need
// once it fills: a map of four slots, the node its end sits in and two spare nodes. Filled late,
// after the data has started, such a window would otherwise ask the heap in the middle of a run.
template <class T> void ResetShortWindow(TWindowDeque<T>& d)
{
    d.clear();
    const std::size_t n = 2 * pz::_deque_node_elems(sizeof(T));
    for (std::size_t i = 0; i < n; ++i)
        d.push_back(T());
    d.clear();
    d.get_allocator().set_alloc_failed(false);
}

} // namespace sf
} // namespace esm
