#pragma once
// pz::mbuffer<T>: an exactly sized array of plain values on the platform heap, set whole in one
// call. There is no spare capacity: every change of size reallocates, so it suits data that is set
// at once and rarely resized (copy buffers, cached byte arrays, point lists).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/buffer_heap.h>
#include <type_traits>

namespace pz {

template <class T> class mbuffer {
    static_assert(std::is_trivially_copyable<T>::value, "mbuffer holds plain values, copied as bytes");

public:
    mbuffer() = default;
    // A copy that cannot get its memory is empty.
    mbuffer(const mbuffer& other) { set(other._items, other._count); }
    mbuffer(mbuffer&& other) noexcept : _items(other._items), _count(other._count)
    {
        other._items = nullptr;
        other._count = 0;
    }
    // Is set(other's values): empty when the memory cannot be had.
    mbuffer& operator=(const mbuffer& other)
    {
        set(other._items, other._count);
        return *this;
    }
    mbuffer& operator=(mbuffer&& other) noexcept
    {
        T* items = _items;
        std::size_t count = _count;
        _items = other._items;
        _count = other._count;
        other._items = items;
        other._count = count;
        return *this;
    }
    ~mbuffer()
    {
        if (_items)
            HeapFree(_items);
    }

    // Makes the buffer an exact copy of the n values at src (which may lie in the buffer itself).
    // n = 0 or a null src empties it; true. On failure the buffer is empty (the old values are
    // not kept); false.
    bool set(const T* src, std::size_t n) { return _apply(_mbuffer_set, src, n); }
    // Resizes to n values, keeping the first min(n, size()); new values are uninitialised. The same
    // failure rule as above.
    bool set(std::size_t n) { return _apply(_mbuffer_resize, n); }
    // Releases the array.
    void clear() { set(nullptr, 0); }

    T* data() { return _items; }
    const T* data() const { return _items; }
    std::size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    T& operator[](std::size_t i) { return _items[i]; }
    const T& operator[](std::size_t i) const { return _items[i]; }
    T* begin() { return _items; }
    T* end() { return _items + _count; }
    const T* begin() const { return _items; }
    const T* end() const { return _items + _count; }

    // Public as the owners' raw view: they may also resize with the heap's Realloc and Free, keeping
    // _count exact.
    T* _items = nullptr;
    std::size_t _count = 0;

private:
    template <class F, class... A> bool _apply(F f, A... args)
    {
        _buffer_state s{_items, _count};
        bool ok = f(s, args..., sizeof(T));
        _items = static_cast<T*>(s.items);
        _count = s.count;
        return ok;
    }
};

} // namespace pz
