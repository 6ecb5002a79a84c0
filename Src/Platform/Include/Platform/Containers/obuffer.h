#pragma once
// pz::obuffer<T>: an exactly sized array of objects on the platform heap, set whole by copying
// another array. Resizing reallocates the block, so elements are relocated bitwise: T must tolerate
// being moved in memory without its constructors (no pointers into itself), as pz::mbuffer and the
// cache chunk records do.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/buffer_heap.h>
#include <new>

namespace pz {

template <class T> class obuffer {
public:
    obuffer() = default;
    // A copy that cannot get its memory is empty.
    obuffer(const obuffer& other) { set(other._items, other._count); }
    obuffer(obuffer&& other) noexcept : _items(other._items), _count(other._count)
    {
        other._items = nullptr;
        other._count = 0;
    }
    // Is set(other's elements): empty when the memory cannot be had.
    obuffer& operator=(const obuffer& other)
    {
        if (this != &other)
            set(other._items, other._count);
        return *this;
    }
    obuffer& operator=(obuffer&& other) noexcept
    {
        T* items = _items;
        std::size_t count = _count;
        _items = other._items;
        _count = other._count;
        other._items = items;
        other._count = count;
        return *this;
    }
    ~obuffer() { clear(); }

    // Makes the buffer hold copies of the n objects at src: existing elements are assigned, new
    // ones value-initialised and then assigned, surplus ones destroyed before the array shrinks.
    // n = 0 or a null src empties it; true. On failure the buffer is empty (every element
    // destroyed, the array released); false. src must not lie in the buffer unless n is size().
    bool set(const T* src, std::size_t n)
    {
        if (n == 0 || !src) {
            clear();
            return true;
        }
        if (!set(n))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            _items[i] = src[i];
        return true;
    }
    // Resizes to n elements: surplus ones are destroyed, new ones value-initialised. The same
    // failure rule as above.
    bool set(std::size_t n)
    {
        if (n == 0) {
            clear();
            return true;
        }
        if (n == _count)
            return true;
        _destroy(n);
        T* items = static_cast<T*>(_buffer_realloc(_items, n, sizeof(T)));
        if (!items) {
            // The old block is still there with its first _count elements: drop them too.
            clear();
            return false;
        }
        _items = items;
        for (; _count < n; ++_count)
            ::new (static_cast<void*>(_items + _count)) T();
        return true;
    }
    // Destroys every element in order and releases the array.
    void clear()
    {
        _destroy(0);
        if (_items)
            HeapFree(_items);
        _items = nullptr;
    }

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

    T* _items = nullptr;
    std::size_t _count = 0;

private:
    // Destroys the elements from index from on, in order; _count becomes from.
    void _destroy(std::size_t from)
    {
        for (std::size_t i = from; i < _count; ++i)
            _items[i].~T();
        if (from < _count)
            _count = from;
    }
};

} // namespace pz
