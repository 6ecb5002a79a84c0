#pragma once
// pz::vector<T, TAlloc>: the contiguous growable array of the foundation library. All storage
// comes from its allocator; nothing throws. A request that fails leaves the vector unchanged
// (unless an operation says otherwise) and sets the allocator's allocation-failed flag, which
// also tells whether the last growth of this vector failed.
//
//   _first              _last                 _end_of_storage
//   | live elements ... | raw slots ...       |
//
// Growth: doubling up to 1000 elements, then 1000 elements at a time, so that large arrays waste
// at most 1000 slots. Every block is exactly the computed number of elements, never rounded.
// Elements are relocated one by one through their move constructor (a nested pz::vector just
// swaps its four members over; a range or n-copies insert that grows copies them instead), and
// old elements are destroyed in forward order.
//
// An argument that is an element of the same vector stays valid across an insert or append: new
// elements are built before the old ones are relocated, and the in-place paths read a value from
// where the shift has put it.
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_type_tags.h>
#include <Platform/Utils/System.h>
#include <cstdint>
#include <initializer_list>
#include <Platform/STL/stl_iterator_base.h>
#include <new>
#include <type_traits>
#include <utility>

namespace pz {

// Move-constructs [first, last) into the raw slots from dest on, in forward order; returns the
// end of the destination range.
template <class T> T* uninitialized_move(T* first, T* last, T* dest)
{
    for (; first != last; ++first, ++dest)
        ::new (static_cast<void*>(dest)) T(std::move(*first));
    return dest;
}

// Capacity rules, on element counts; not templates, so every vector shares them.
inline std::size_t _vector_step(std::size_t c) { return c < 1000 ? c : 1000; }
// Growth that must make room for n more elements: c + max(min(c, 1000), n); a sum that would
// wrap saturates, and no block is that large.
inline std::size_t _vector_grow(std::size_t c, std::size_t n)
{
    std::size_t step = _vector_step(c) > n ? _vector_step(c) : n;
    return step > ~std::size_t(0) - c ? ~std::size_t(0) : c + step;
}
// Growth towards at least n elements: max(n, c + min(c, 1000)).
inline std::size_t _vector_grow_to(std::size_t c, std::size_t n)
{
    std::size_t grown = c + _vector_step(c);
    return grown > n ? grown : n;
}
// p in [first, last), compared as addresses: p may belong to another object.
inline bool _vector_within(const void* p, const void* first, const void* last)
{
    auto a = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<std::uintptr_t>(first) <= a && a < reinterpret_cast<std::uintptr_t>(last);
}

template <class T, class TAlloc = allocator<_ptr_provider_heap>> class vector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using allocator_type = TAlloc;

    // Empty, without storage, flag false.
    vector() = default;
    explicit vector(const TAlloc& alloc) : _alloc(alloc) {}
    // Allocates exactly other.size() elements through a copy of other's allocator; on failure
    // the copy is empty and its flag set. The flag describes this copy's own request.
    vector(const vector& other) : _alloc(other._alloc)
    {
        _alloc.set_alloc_failed(false);
        if (other._first != other._last && _malloc(other.size()))
            _last = _construct_n(static_cast<const T*>(other._first), other.size(), _first);
    }
    // Takes all four members, the flag included; other is left empty with its flag false.
    vector(vector&& other) noexcept { swap(other); }
    vector(std::initializer_list<T> values) { _assign(values.begin(), values.end(), _non_integer_type()); }
    ~vector()
    {
        _destroy(_first, _last);
        _last = _first;
        _alloc.release_ptr(_first);
    }

    // Replaces the contents by the _assign rule (the allocator stays): when they do not fit,
    // exactly other.size() elements are allocated, and on failure this vector is left empty
    // without storage.
    vector& operator=(const vector& other)
    {
        if (this != &other)
            _assign(other._first, other._last, _non_integer_type());
        return *this;
    }
    vector& operator=(vector&& other) noexcept
    {
        if (this != &other) {
            vector taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    void swap(vector& other) noexcept
    {
        std::swap(_first, other._first);
        std::swap(_last, other._last);
        std::swap(_end_of_storage, other._end_of_storage);
        std::swap(_alloc, other._alloc);
    }

    // --- Size and element access ---
    size_type size() const { return static_cast<size_type>(_last - _first); }
    size_type capacity() const { return static_cast<size_type>(_end_of_storage - _first); }
    bool empty() const { return _first == _last; }
    T* data() { return _first; }
    const T* data() const { return _first; }
    T* begin() { return _first; }
    T* end() { return _last; }
    const T* begin() const { return _first; }
    const T* end() const { return _last; }
    // Unchecked: i < size(); front and back need a non-empty vector.
    T& operator[](size_type i) { return _first[i]; }
    const T& operator[](size_type i) const { return _first[i]; }
    T& front() { return *_first; }
    T& back() { return _last[-1]; }
    const T& front() const { return *_first; }
    const T& back() const { return _last[-1]; }

    // Whether the last storage request of this vector failed.
    bool is_alloc_failed() const { return _alloc.is_alloc_failed(); }
    void set_alloc_failed(bool failed) { _alloc.set_alloc_failed(failed); }
    TAlloc& get_allocator() { return _alloc; }
    const TAlloc& get_allocator() const { return _alloc; }

    // --- Appending; when full, capacity c grows to c + max(min(c, 1000), 1) ---
    template <class... Args> void emplace_back(Args&&... args)
    {
        if (_last != _end_of_storage) {
            ::new (static_cast<void*>(_last)) T(std::forward<Args>(args)...);
            ++_last;
            return;
        }
        _realloc_and_insert_n(_last, 1, std::forward<Args>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    // Appends a value-initialised element.
    void push_back() { emplace_back(); }
    // Destroys the last element; nothing on an empty vector.
    void pop_back()
    {
        if (_last != _first)
            (--_last)->~T();
    }

    // --- Capacity ---
    // When capacity < n: grows to max(n, c + min(c, 1000)).
    void reserve(size_type n)
    {
        if (capacity() < n)
            _realloc(n);
    }
    // Growth as reserve; new elements are value-initialised, surplus ones destroyed (the
    // capacity stays). Unchanged when the growth fails.
    void resize(size_type n)
    {
        if (n > capacity() && !_realloc(n))
            return;
        T* end = _first + n;
        if (end < _last)
            _destroy(end, _last);
        else
            for (T* p = _last; p != end; ++p)
                ::new (static_cast<void*>(p)) T();
        _last = end;
    }
    // Cuts the capacity to exactly n (the size too when it is larger); 0 releases the block;
    // n >= capacity does nothing. When the smaller block cannot be had the old one is kept.
    void truncate(size_type n)
    {
        if (n >= capacity())
            return;
        if (n < size()) {
            _destroy(_first + n, _last);
            _last = _first + n;
        }
        if (n == 0) {
            _alloc.release_ptr(_first);
            _first = _last = _end_of_storage = nullptr;
            return;
        }
        if (T* block = _get_block(n))
            _adopt(block, n);
    }
    // Destroys all elements; the storage stays.
    void clear()
    {
        _destroy(_first, _last);
        _last = _first;
    }

    // --- Insertion; a position before the start prepends, one past the end appends ---
    // Returns the new element, or on failure the clamped position (nothing inserted).
    T* insert(T* pos, const T& value) { return _insert(pos, value); }
    T* insert(T* pos, T&& value) { return _insert(pos, std::move(value)); }
    // A copy of [first, last) (forward iterators), or count copies of a value when given two integers.
    template <class It> void insert(T* pos, It first, It last) { _insert(pos, first, last, _tag<It>()); }
    void insert(T* pos, size_type n, const T& value) { _insert(pos, n, value, _integer_type()); }
    // Replaces the contents by a copy of [first, last), or by count copies of a value.
    template <class It> void assign(It first, It last) { _assign(first, last, _tag<It>()); }
    void assign(size_type n, const T& value) { _assign(n, value, _integer_type()); }

    // --- Removal ---
    // Removes one element; returns pos (now the element that followed), or null when pos is
    // not a live element.
    T* erase(T* pos)
    {
        if (!_vector_within(pos, _first, _last))
            return nullptr;
        _move_down(pos + 1, _last, pos);
        (--_last)->~T();
        return pos;
    }
    // Removes the part of [first, last) that overlaps the live range; returns the clamped first,
    // or null when the range lies wholly outside.
    T* erase(T* first, T* last)
    {
        if (_before(last, _first) || !_before(first, _last))
            return nullptr;
        if (_before(first, _first))
            first = _first;
        if (_before(_last, last))
            last = _last;
        // An empty range must not move an element onto itself.
        if (!_before(first, last))
            return first;
        T* end = _move_down(last, _last, first);
        _destroy(end, _last);
        _last = end;
        return first;
    }

    // --- Growth primitives (the entry points above are built on them) ---

    // First allocation: max(n, min(capacity, 1000)) elements; the vector is left empty with the
    // new block, for the caller to construct into and set _last. Expects no storage: otherwise
    // it logs the assertion, then drops the old elements and block once the new one is had.
    // False on failure, the vector unchanged.
    bool _malloc(size_type n)
    {
        size_type c = capacity();
        size_type cap = _vector_step(c) > n ? _vector_step(c) : n;
        if (_first != nullptr)
            System::Assert(false, "_first == nullptr", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                           "Platform/Include/Platform/STL/stl_vector", 640);
        T* block = _get_block(cap);
        if (!block)
            return false;
        _destroy(_first, _last);
        _alloc.release_ptr(_first);
        _first = _last = block;
        _end_of_storage = block + cap;
        return true;
    }
    // Moves the elements into a block of max(n, c + min(c, 1000)) elements. False on failure.
    bool _realloc(size_type n)
    {
        size_type cap = _vector_grow_to(capacity(), n);
        T* block = _get_block(cap);
        if (!block)
            return false;
        _adopt(block, cap);
        return true;
    }
    // Grows to c + max(min(c, 1000), n) elements with n new ones at pos, built from args; each of
    // them but the last is built from args as lvalues, so that an rvalue argument is moved from
    // once, into the last. False on failure, the vector unchanged.
    template <class... Args> bool _realloc_and_insert_n(T* pos, size_type n, Args&&... args)
    {
        pos = _clamp(pos);
        size_type cap = _vector_grow(capacity(), n);
        T* block = _get_block(cap);
        if (!block)
            return false;
        // The new elements first: an argument that is one of ours has not been moved from yet.
        T* slot = block + (pos - _first);
        if (n > 0) {
            // A move-only element comes one at a time (n is 1): there is nothing to copy.
            if constexpr (std::is_constructible<T, Args&...>::value)
                for (T *p = slot, *end = slot + n - 1; p != end; ++p)
                    ::new (static_cast<void*>(p)) T(args...);
            ::new (static_cast<void*>(slot + n - 1)) T(std::forward<Args>(args)...);
        }
        uninitialized_move(_first, pos, block);
        T* end = uninitialized_move(pos, _last, slot + n);
        _replace(block, end, cap);
        return true;
    }
    // Destroys [first, last) in forward order; the storage is untouched.
    static void _destroy(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
            for (; first != last; ++first)
                first->~T();
    }

    // Single element; returns its position, or on failure the clamped pos.
    T* _insert(T* pos, const T& value)
    {
        pos = _clamp(pos);
        if (_last == _end_of_storage)
            return _insert_grow(pos, value);
        const T* src = _after_shift(__builtin_addressof(value), pos, 1);
        _open(pos, 1);
        *pos = *src;
        return pos;
    }
    T* _insert(T* pos, T&& value)
    {
        pos = _clamp(pos);
        if (_last == _end_of_storage)
            return _insert_grow(pos, std::move(value));
        T* src = const_cast<T*>(_after_shift(__builtin_addressof(value), pos, 1));
        _open(pos, 1);
        *pos = std::move(*src);
        return pos;
    }
    template <class It> void _insert(T* pos, It first, It last, _non_integer_type)
    {
        _insert_from(pos, first, static_cast<size_type>(std::distance(first, last)));
    }
    // Count and value as two integers of one type (insert(pos, 3, 7) on a vector of int).
    template <class Int> void _insert(T* pos, Int n, Int value, _integer_type)
    {
        const T v = static_cast<T>(value);
        _insert_from(pos, _repeat{&v}, static_cast<size_type>(n));
    }
    void _insert(T* pos, size_type n, const T& value, _integer_type)
    {
        _insert_from(pos, _repeat{__builtin_addressof(value)}, n);
    }

    template <class It> void _assign(It first, It last, _non_integer_type)
    {
        _assign_from(first, static_cast<size_type>(std::distance(first, last)));
    }
    template <class Int> void _assign(Int n, Int value, _integer_type)
    {
        const T v = static_cast<T>(value);
        _assign_from(_repeat{&v}, static_cast<size_type>(n));
    }
    void _assign(size_type n, const T& value, _integer_type) { _assign_from(_repeat{__builtin_addressof(value)}, n); }

private:
    template <class It>
    using _tag = typename std::conditional<std::is_integral<It>::value, _integer_type, _non_integer_type>::type;

    // The same value over and over: lets the count-and-value forms share the range code.
    struct _repeat {
        const T* value;
        const T& operator*() const { return *value; }
        _repeat& operator++() { return *this; }
    };

    static bool _before(const T* a, const T* b)
    {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    }
    T* _clamp(T* pos) const { return _before(pos, _first) ? _first : _before(_last, pos) ? _last : pos; }

    // Null, with the flag set, when the byte count would not fit a size_t.
    T* _get_block(size_type n)
    {
        if (n > ~size_type(0) / sizeof(T)) {
            _alloc.set_alloc_failed(true);
            return nullptr;
        }
        return static_cast<T*>(_alloc.get_ptr(n * sizeof(T)));
    }
    // Gives up the old elements and block for block, whose live elements end at end.
    void _replace(T* block, T* end, size_type cap)
    {
        _destroy(_first, _last);
        _alloc.release_ptr(_first);
        _first = block;
        _last = end;
        _end_of_storage = block + cap;
    }
    // Moves the elements into block (cap elements) and takes it.
    void _adopt(T* block, size_type cap) { _replace(block, uninitialized_move(_first, _last, block), cap); }

    // Copy-constructs k elements from first on into the raw slots from dest on; returns the end.
    template <class It> static T* _construct_n(It first, size_type k, T* dest)
    {
        for (T* end = dest + k; dest != end; ++dest, ++first)
            ::new (static_cast<void*>(dest)) T(*first);
        return dest;
    }
    // Move-assigns [first, last) to dest on, forward (dest < first); returns the end written.
    static T* _move_down(T* first, T* last, T* dest)
    {
        for (; first != last; ++first, ++dest)
            *dest = std::move(*first);
        return dest;
    }
    // Opens k assignable slots at pos, with room for them: k value-initialised slots at the end,
    // then [pos, _last) move-assigned up by k from the back.
    void _open(T* pos, size_type k)
    {
        T* end = _last + k;
        for (T* p = _last; p != end; ++p)
            ::new (static_cast<void*>(p)) T();
        for (T *src = _last, *dst = end; src != pos;)
            *--dst = std::move(*--src);
        _last = end;
    }
    // Where an element that lies in [pos, _last) is found after _open(pos, k).
    const T* _after_shift(const T* p, T* pos, size_type k) const { return _vector_within(p, pos, _last) ? p + k : p; }
    // The source of the next value of an in-place insert: an element of ours is read from where
    // the shift has put it.
    template <class It> decltype(auto) _source(It& it, T* pos, T* oldLast, size_type k)
    {
        using R = decltype(*it);
        if constexpr (std::is_lvalue_reference<R>::value &&
                      std::is_same<typename std::remove_cv<typename std::remove_reference<R>::type>::type, T>::value) {
            const T* p = __builtin_addressof(*it);
            return static_cast<const T&>(_vector_within(p, pos, oldLast) ? *(p + k) : *p);
        } else {
            return *it;
        }
    }

    template <class V> T* _insert_grow(T* pos, V&& value)
    {
        size_type at = static_cast<size_type>(pos - _first);
        if (!_realloc_and_insert_n(pos, 1, std::forward<V>(value)))
            return pos;
        return _first + at;
    }
    // k copies from first on at pos. In place when they fit; otherwise a block of
    // c + max(min(c, 1000), k) elements into which the new and the old elements are all copied.
    template <class It> void _insert_from(T* pos, It first, size_type k)
    {
        pos = _clamp(pos);
        if (k == 0)
            return;
        if (k <= static_cast<size_type>(_end_of_storage - _last)) {
            T* oldLast = _last;
            _open(pos, k);
            for (T *p = pos, *end = pos + k; p != end; ++p, ++first)
                *p = _source(first, pos, oldLast, k);
            return;
        }
        size_type cap = _vector_grow(capacity(), k);
        T* block = _get_block(cap);
        if (!block)
            return;
        T* p = _construct_n(static_cast<const T*>(_first), static_cast<size_type>(pos - _first), block);
        p = _construct_n(first, k, p);
        _replace(block, _construct_n(static_cast<const T*>(pos), static_cast<size_type>(_last - pos), p), cap);
    }
    // Replaces the contents by k copies from first on; a block of exactly k elements when they do
    // not fit, and then, when it cannot be had, an empty vector without storage.
    template <class It> void _assign_from(It first, size_type k)
    {
        if (k > capacity()) {
            // The new block is had before the old elements go: the source may be one of them.
            T* block = _get_block(k);
            T* end = block ? _construct_n(first, k, block) : nullptr;
            _replace(block, end, block ? k : 0);
            return;
        }
        size_type size = this->size();
        T* p = _first;
        for (T* end = _first + (k < size ? k : size); p != end; ++p, ++first)
            *p = *first;
        if (k < size)
            _destroy(_first + k, _last);
        if (k > size)
            _construct_n(first, k - size, p);
        _last = _first + k;
    }

    T* _first = nullptr;
    T* _last = nullptr;
    T* _end_of_storage = nullptr;
    TAlloc _alloc;
};

} // namespace pz
