#pragma once
// The allocator of the fusion's sliding windows: the platform heap with one released block kept
// back, the larger one when two meet. A window that drops its oldest node and soon asks for a new one at the other end then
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
    // The spare block belongs to one container: a copy starts without.
    TSpareNodeHeap(const TSpareNodeHeap& other) : pz::_ptr_provider_heap(other) {}
    TSpareNodeHeap(TSpareNodeHeap&& other) noexcept : pz::_ptr_provider_heap(other), m_spare(other.m_spare)
    {
        other.m_spare = nullptr;
    }
    TSpareNodeHeap& operator=(TSpareNodeHeap other) noexcept
    {
        _alloc_failed = other._alloc_failed;
        std::swap(m_spare, other.m_spare);
        return *this;
    }
    ~TSpareNodeHeap() { Free(m_spare); }

    void* get_ptr(std::size_t bytes)
    {
        if (m_spare && bytes <= SizeOf(m_spare)) {
            void* p = m_spare;
            m_spare = nullptr;
            _alloc_failed = false;
            return p;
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
        // The larger block stays: the first release is often the deque's first small map.
        if (m_spare && SizeOf(m_spare) >= SizeOf(p)) {
            Free(p);
            return;
        }
        Free(m_spare);
        m_spare = p;
    }

private:
    // Keeps the blocks' alignment that of the heap.
    static constexpr std::size_t kHeader = 16;
    static std::size_t SizeOf(void* p) { return *reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader); }
    void Free(void* p)
    {
        if (p)
            pz::_ptr_provider_heap::release_ptr(static_cast<char*>(p) - kHeader);
    }

    void* m_spare = nullptr;
};

// A deque of the fusion's windows.
template <class T> using TWindowDeque = pz::deque<T, pz::allocator<TSpareNodeHeap>>;

} // namespace sf
} // namespace esm
