#pragma once
// pz::deque<T, TAlloc>: a double-ended queue of fixed-size element nodes reached through a map of
// node pointers. Elements never move when the deque grows at either end, so addresses of elements
// stay valid under appends and front insertion; only the map, an array of pointers, is moved.
//
//   _map                                                       _map_end
//    | stale | node* | node* | node* | stale | stale |            |
//              |  ^_start.node         |  ^_finish.node
//              v                       v
//      [ . . . a b c ]  [ d e f g h i ]  [ j k . . . . ]     a node: N elements
//              ^_start.cur                   ^_finish.cur is always a free slot
//
// N = max(512 / sizeof(T), 10): nodes of about 512 bytes, never fewer than 10 elements. Slots
// outside _start.node .. _finish.node own nothing. A node is released as soon as removals at
// either end empty it; clear() keeps the node that holds _finish.
//
// Nothing throws. Every node or map request stores the allocator's allocation-failed flag.
// Appends leave it set on failure with the size unchanged; the inserts report failure by their
// result and clear it. A deque whose construction failed owns no map (all members null); it
// reads as empty and takes its map on the first call that adds elements.
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_type_tags.h>
#include <Platform/Types.h>
#include <cstring>
#include <Platform/STL/stl_iterator_base.h>
#include <new>
#include <type_traits>
#include <utility>

namespace pz {

constexpr std::size_t _deque_node_elems(std::size_t s) { return 512 / s > 10 ? 512 / s : 10; }

// Slots added to a full map of s slots asked for g more: it doubles while small, then grows by
// 100 slots at a time, and never by less than asked.
constexpr std::size_t _deque_map_growth(std::size_t s, std::size_t g)
{
    std::size_t step = s < 100 ? s : 100;
    return step > g ? step : g;
}

// A position: the element, the bounds of its node and the map slot pointing to that node. The
// navigation is here once per T; iterator and const_iterator differ only in what they yield.
// Positions are kept normalised (cur < last), so equal positions have equal cur.
// Nothing here needs T complete until used, so a type may hold a deque of itself.
template <class T> struct _deque_iter_base {
    static constexpr std::size_t _n() { return _deque_node_elems(sizeof(T)); }

    T* cur = nullptr;
    T* first = nullptr;
    T* last = nullptr;
    T** node = nullptr;

    void _set_node(T** n)
    {
        node = n;
        first = *n;
        last = first + _n();
    }
    void _inc()
    {
        _set_node(node + 1);
        cur = first;
    }
    void _step_fwd()
    {
        if (++cur == last)
            _inc();
    }
    void _step_back()
    {
        if (cur == first) {
            _set_node(node - 1);
            cur = last;
        }
        --cur;
    }
    void _advance_fwd(std::size_t n)
    {
        std::size_t offset = static_cast<std::size_t>(cur - first) + n;
        if (offset >= _n()) {
            _set_node(node + offset / _n());
            cur = first + offset % _n();
        } else {
            cur += n;
        }
    }
    void _advance_back(std::size_t n)
    {
        std::size_t in_node = static_cast<std::size_t>(cur - first);
        if (in_node >= n) {
            cur -= n;
            return;
        }
        std::size_t b = n - in_node - 1;
        _set_node(node - (b / _n() + 1));
        cur = first + (_n() - 1 - b % _n());
    }
    void _advance(std::ptrdiff_t n)
    {
        if (n >= 0)
            _advance_fwd(static_cast<std::size_t>(n));
        else
            _advance_back(static_cast<std::size_t>(-n));
    }
};

// Distance a -> b; the same count as (b.node - a.node - 1) * N + (b.cur - b.first) + (a.last - a.cur),
// written so that the null positions of a deque without map are 0 apart.
template <class T> inline std::ptrdiff_t operator-(const _deque_iter_base<T>& b, const _deque_iter_base<T>& a)
{
    return (b.node - a.node) * static_cast<std::ptrdiff_t>(_deque_iter_base<T>::_n()) + (b.cur - b.first) -
           (a.cur - a.first);
}
template <class T> inline bool operator==(const _deque_iter_base<T>& a, const _deque_iter_base<T>& b)
{
    return a.cur == b.cur;
}
template <class T> inline bool operator!=(const _deque_iter_base<T>& a, const _deque_iter_base<T>& b)
{
    return a.cur != b.cur;
}
// Ordered by map slot first, then by element.
template <class T> inline bool operator<(const _deque_iter_base<T>& a, const _deque_iter_base<T>& b)
{
    return a.node == b.node ? a.cur < b.cur : a.node < b.node;
}
template <class T> inline bool operator>(const _deque_iter_base<T>& a, const _deque_iter_base<T>& b) { return b < a; }
template <class T> inline bool operator<=(const _deque_iter_base<T>& a, const _deque_iter_base<T>& b) { return !(b < a); }
template <class T> inline bool operator>=(const _deque_iter_base<T>& a, const _deque_iter_base<T>& b) { return !(a < b); }

// V is T or const T.
template <class T, class V> class _deque_iterator : public _deque_iter_base<T> {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = V*;
    using reference = V&;

    _deque_iterator() = default;
    // iterator -> const_iterator only.
    template <class W, class = std::enable_if_t<std::is_same<W, T>::value && !std::is_same<V, T>::value>>
    _deque_iterator(const _deque_iterator<T, W>& other) : _deque_iter_base<T>(other)
    {
    }

    reference operator*() const { return *this->cur; }
    pointer operator->() const { return this->cur; }
    reference operator[](difference_type n) const { return *(*this + n); }

    _deque_iterator& operator++()
    {
        this->_step_fwd();
        return *this;
    }
    _deque_iterator operator++(int)
    {
        _deque_iterator old = *this;
        this->_step_fwd();
        return old;
    }
    _deque_iterator& operator--()
    {
        this->_step_back();
        return *this;
    }
    _deque_iterator operator--(int)
    {
        _deque_iterator old = *this;
        this->_step_back();
        return old;
    }
    _deque_iterator& operator+=(difference_type n)
    {
        this->_advance(n);
        return *this;
    }
    _deque_iterator& operator-=(difference_type n)
    {
        this->_advance(-n);
        return *this;
    }
    _deque_iterator operator+(difference_type n) const
    {
        _deque_iterator r = *this;
        r._advance(n);
        return r;
    }
    _deque_iterator operator-(difference_type n) const
    {
        _deque_iterator r = *this;
        r._advance(-n);
        return r;
    }
    friend _deque_iterator operator+(difference_type n, const _deque_iterator& it) { return it + n; }
};

// Sources of the elements an insert places, consumed in order: construct() into a free slot,
// assign() over a slot that still holds a (moved-from) element.
//
// n copies of one value. The value is the insert's own copy, never an element of the deque
// (those move while the insert runs); only the last placement moves from it, so no copy is
// built from a moved-from value.
template <class T> struct _deque_fill_copies {
    T* value;
    std::size_t left;
    void construct(T* p)
    {
        if (--left)
            ::new (static_cast<void*>(p)) T(*value);
        else
            ::new (static_cast<void*>(p)) T(std::move(*value));
    }
    void assign(T& t)
    {
        if (--left)
            t = *value;
        else
            t = std::move(*value);
    }
};
// The elements of a range, in order.
template <class T, class It> struct _deque_fill_range {
    It it;
    void construct(T* p)
    {
        ::new (static_cast<void*>(p)) T(*it);
        ++it;
    }
    void assign(T& t)
    {
        t = *it;
        ++it;
    }
};

// Element moves over positions that may span nodes; they depend on T alone, not on the allocator.
template <class T> struct _deque_ops {
    using iter = _deque_iterator<T, T>;

    // Move-constructs [first, last) into free slots from dst on; returns the end of the destination.
    static iter uninit_move(iter first, iter last, iter dst)
    {
        for (; first.cur != last.cur; first._step_fwd(), dst._step_fwd())
            ::new (static_cast<void*>(dst.cur)) T(std::move(*first.cur));
        return dst;
    }
    // Move-assigns [first, last) to dst on, front to back; returns the end of the destination.
    static iter move_fwd(iter first, iter last, iter dst)
    {
        for (; first.cur != last.cur; first._step_fwd(), dst._step_fwd())
            *dst.cur = std::move(*first.cur);
        return dst;
    }
    // Move-assigns [first, last) so that it ends at dst_last, back to front; returns its start.
    static iter move_bwd(iter first, iter last, iter dst_last)
    {
        while (last.cur != first.cur) {
            last._step_back();
            dst_last._step_back();
            *dst_last.cur = std::move(*last.cur);
        }
        return dst_last;
    }
    template <class F> static void fill_construct(iter first, iter last, F& fill)
    {
        for (; first.cur != last.cur; first._step_fwd())
            fill.construct(first.cur);
    }
    template <class F> static void fill_assign(iter first, iter last, F& fill)
    {
        for (; first.cur != last.cur; first._step_fwd())
            fill.assign(*first.cur);
    }
    static void destroy_at(T* p)
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
            p->~T();
    }
    static void destroy(iter first, iter last)
    {
        if constexpr (!std::is_trivially_destructible<T>::value) {
            for (; first.cur != last.cur; first._step_fwd())
                first.cur->~T();
        }
    }
};

// Asks a deque to take its map only with its first element, for owners made in great numbers
// that mostly hold nothing.
struct _deque_lazy_t {
    explicit _deque_lazy_t() = default;
};
constexpr _deque_lazy_t _deque_lazy{};

template <class T, class TAlloc = allocator<_ptr_provider_heap>> class deque {
    using _ops = _deque_ops<T>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = _deque_iterator<T, T>;
    using const_iterator = _deque_iterator<T, const T>;
    using allocator_type = TAlloc;

    // An empty deque with its map of one slot and one node; without memory it owns no map.
    deque() { _init_deque(0); }
    // An empty deque without map: no allocation until something is added.
    explicit deque(_deque_lazy_t) {}
    explicit deque(const TAlloc& alloc) : _alloc(alloc) { _init_deque(0); }
    // Starts with other's allocator (its flag included); without memory the copy is empty.
    deque(const deque& other) : _alloc(other._alloc)
    {
        if (!_init_deque(other.size()))
            return;
        _deque_fill_range<T, const_iterator> src{other.begin()};
        _ops::fill_construct(_start, _finish, src);
    }
    // Takes other's contents; other is left a fresh empty deque.
    deque(deque&& other) : _alloc(other._alloc)
    {
        _init_deque(0);
        swap(other);
    }
    // Assigns over the common length, then appends or erases the rest. When the appended part
    // cannot get its memory, the flag is set and the deque holds a prefix of the source.
    deque& operator=(const deque& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    // Exchanges the contents; other's destruction releases the old ones.
    deque& operator=(deque&& other)
    {
        swap(other);
        return *this;
    }
    ~deque() { _destroy_deque(); }

    iterator begin() { return _start; }
    iterator end() { return _finish; }
    const_iterator begin() const { return _start; }
    const_iterator end() const { return _finish; }
    std::size_t size() const { return static_cast<std::size_t>(_finish - _start); }
    bool empty() const { return _start.cur == _finish.cur; }
    T& front() { return *_start.cur; }
    const T& front() const { return *_start.cur; }
    T& back() { return *(_finish - 1); }
    const T& back() const { return *(_finish - 1); }
    T& operator[](std::size_t i) { return *(_start + static_cast<difference_type>(i)); }
    const T& operator[](std::size_t i) const { return *(_start + static_cast<difference_type>(i)); }
    TAlloc& get_allocator() { return _alloc; }
    bool is_alloc_failed() const { return _alloc.is_alloc_failed(); }

    // Appends one element. When no node can be had, nothing is built, the size is unchanged and
    // the flag stays set.
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... Args> void emplace_back(Args&&... args)
    {
        // The node comes first: on failure no element is built, and an argument that is an
        // element of this deque stays valid because appending moves no element.
        if (_finish.last - _finish.cur > 1) {
            ::new (static_cast<void*>(_finish.cur)) T(std::forward<Args>(args)...);
            ++_finish.cur;
            return;
        }
        iterator finish = _add_elems_back(1, nullptr);
        if (finish == _finish)
            return;
        ::new (static_cast<void*>(_finish.cur)) T(std::forward<Args>(args)...);
        _finish = finish;
    }
    // Removes the last element; nothing on an empty deque.
    void pop_back()
    {
        if (_start.cur == _finish.cur)
            return;
        if (_finish.cur == _finish.first) {
            _release_node(_finish.node);
            _finish._set_node(_finish.node - 1);
            _finish.cur = _finish.last;
        }
        --_finish.cur;
        _ops::destroy_at(_finish.cur);
    }

    // Inserts value before pos; returns its position. At the front on failure: the unchanged
    // begin, flag cleared. At the end on failure: the last element, flag set. Elsewhere as _insert.
    iterator insert(iterator pos, const T& value)
    {
        if (pos.cur == _start.cur) {
            iterator start = _add_elems_front(1, nullptr);
            bool failed = start == _start;
            _alloc.set_alloc_failed(false);
            if (!failed) {
                ::new (static_cast<void*>(start.cur)) T(value);
                _start = start;
            }
            return _start;
        }
        if (pos.cur == _finish.cur) {
            iterator finish = _add_elems_back(1, nullptr);
            if (finish != _finish) {
                ::new (static_cast<void*>(_finish.cur)) T(value);
                _finish = finish;
            }
            return _finish - 1;
        }
        return _insert(pos, 1, value, _integer_type());
    }
    // Inserts n copies of value before pos; returns the first of them, end on failure.
    iterator insert(iterator pos, std::size_t n, const T& value) { return _insert(pos, n, value, _integer_type()); }
    // Inserts copies of the forward range [first, last), which must not lie in this deque; false
    // (and the deque unchanged) on failure.
    template <class It, class = std::enable_if_t<!std::is_integral<It>::value>>
    bool insert(iterator pos, It first, It last)
    {
        std::size_t n = static_cast<std::size_t>(std::distance(first, last));
        std::size_t before = size();
        _insert(pos, first, last, n);
        return size() == before + n;
    }

    // Removes the element at pos; returns the position after it. erase(end) does nothing.
    iterator erase(iterator pos)
    {
        if (pos.cur == _start.cur) {
            if (_start.cur == _finish.cur)
                return _finish;
            _ops::destroy_at(_start.cur);
            if (++_start.cur == _start.last) {
                _release_node(_start.node);
                _start._inc();
            }
            return _start;
        }
        // The last element when it shares _finish's node. The node test matters: nodes from an
        // arena lie back to back, so pos.cur + 1 may equal _finish.cur across a node boundary.
        if (_finish.cur != _finish.first && pos.cur + 1 == _finish.cur) {
            --_finish.cur;
            _ops::destroy_at(_finish.cur);
            return _finish;
        }
        if (pos.cur == _finish.cur)
            return _finish;
        return _erase(pos, pos + 1, 1);
    }
    // Removes [first, last); returns the position after the removed range.
    iterator erase(iterator first, iterator last) { return _erase(first, last, static_cast<std::size_t>(last - first)); }
    // Destroys every element and releases every node but the one holding _finish; the map stays.
    void clear() { _erase(_start, _finish, size()); }
    // Shrinks by erasing the tail, or appends value-initialised elements. When the new nodes
    // cannot be had, nothing is appended and the flag stays set.
    void resize(std::size_t n)
    {
        std::size_t sz = size();
        if (n <= sz) {
            _erase(_start + static_cast<difference_type>(n), _finish, sz - n);
            return;
        }
        iterator finish = _add_elems_back(n - sz, nullptr);
        if (finish == _finish)
            return;
        for (iterator it = _finish; it != finish; ++it)
            ::new (static_cast<void*>(it.cur)) T();
        _finish = finish;
    }
    // Makes the deque a copy of the forward range [first, last), which must not lie in this deque.
    // When the appended part cannot get its memory, the flag is set and a prefix of the range remains.
    template <class It> void assign(It first, It last)
    {
        std::size_t k = static_cast<std::size_t>(std::distance(first, last));
        std::size_t sz = size();
        iterator it = _start;
        for (std::size_t i = 0; i < k && i < sz; ++i, ++it, ++first)
            *it = *first;
        if (k > sz) {
            _insert(_finish, first, last, k - sz);
            if (size() != k)
                _alloc.set_alloc_failed(true);
        } else {
            _erase(it, _finish, sz - k);
        }
    }
    // Exchanges all members, the allocators and their flags included.
    void swap(deque& other)
    {
        std::swap(_start, other._start);
        std::swap(_finish, other._finish);
        std::swap(_map, other._map);
        std::swap(_map_end, other._map_end);
        std::swap(_alloc, other._alloc);
    }

    // ---- Internals, public as the owners' raw view; the members and their order are fixed. ----

    // Map of one slot and one node, empty; then room for n elements (not built), which _finish
    // covers. False when the map, the node or the room cannot be had: without map or node every
    // member stays null; without the room the deque is empty.
    bool _init_deque(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "nodes are aligned as the heap aligns blocks");
        T** map = static_cast<T**>(_alloc.get_ptr(sizeof(T*)));
        if (!map)
            return false;
        T* node = static_cast<T*>(_alloc.get_ptr(_node_bytes()));
        if (!node) {
            _alloc.release_ptr(map);
            return false;
        }
        map[0] = node;
        _map = map;
        _map_end = map + 1;
        _start._set_node(map);
        _start.cur = node;
        _finish = _start;
        if (n == 0)
            return true;
        iterator finish = _add_elems_back(n, nullptr);
        if (finish == _finish)
            return false;
        _finish = finish;
        return true;
    }

    // Makes nodes exist for n more elements at the back, keeping the free slot at _finish.cur, and
    // returns _finish + n without storing it; _finish itself on failure. keep is a caller's
    // position, corrected when the map moves.
    iterator _add_elems_back(std::size_t n, iterator* keep)
    {
        std::size_t room = static_cast<std::size_t>(_finish.last - _finish.cur);
        if (n >= room) {
            if (!_map) {
                if (!_init_deque(0))
                    return _finish;
                if (keep)
                    *keep = _finish;
                room = _deque_iter_base<T>::_n();
            }
            if (n >= room) {
                std::size_t e = (n - room) / _deque_iter_base<T>::_n() + 1;
                std::size_t free_back = static_cast<std::size_t>(_map_end - _finish.node - 1);
                if (free_back < e && !_new_nodes_back(e - free_back, keep))
                    return _finish;
                for (std::size_t i = 1; i <= e; ++i) {
                    T* node = static_cast<T*>(_alloc.get_ptr(_node_bytes()));
                    if (!node) {
                        // The nodes of this call go back at once: no slot outside the used
                        // range owns anything.
                        while (--i)
                            _alloc.release_ptr(_finish.node[i]);
                        return _finish;
                    }
                    _finish.node[i] = node;
                }
            }
        }
        iterator r = _finish;
        r._advance_fwd(n);
        return r;
    }
    // The same at the front; returns _start - n, or _start on failure. A node is added only when n
    // exceeds the room before _start.cur: the front needs no free slot.
    iterator _add_elems_front(std::size_t n, iterator* keep)
    {
        std::size_t room = static_cast<std::size_t>(_start.cur - _start.first);
        if (n > room) {
            if (!_map) {
                if (!_init_deque(0))
                    return _start;
                if (keep)
                    *keep = _start;
            }
            std::size_t e = (n - room - 1) / _deque_iter_base<T>::_n() + 1;
            std::size_t free_front = static_cast<std::size_t>(_start.node - _map);
            if (free_front < e && !_new_nodes_front(e - free_front, keep))
                return _start;
            for (std::size_t i = 1; i <= e; ++i) {
                T* node = static_cast<T*>(_alloc.get_ptr(_node_bytes()));
                if (!node) {
                    while (--i)
                        _alloc.release_ptr(*(_start.node - i));
                    return _start;
                }
                *(_start.node - i) = node;
            }
        }
        iterator r = _start;
        r._advance_back(n);
        return r;
    }
    // g more free map slots after _finish.node / before _start.node; false (flag set, nothing
    // changed) when a new map cannot be had.
    bool _new_nodes_back(std::size_t g, iterator* keep) { return _grow_map(g, false, keep); }
    bool _new_nodes_front(std::size_t g, iterator* keep) { return _grow_map(g, true, keep); }

    // Inserts n elements built from value before pos (clamped into [begin, end]), moving the
    // shorter side; returns the first of them, or end on failure (deque unchanged). Flag cleared.
    template <class Arg> iterator _insert(iterator pos, std::size_t n, Arg&& value, _integer_type)
    {
        // Built before anything moves: value may be an element of this deque.
        T copy(std::forward<Arg>(value));
        _deque_fill_copies<T> fill{&copy, n};
        return _insert_fill(pos, n, fill);
    }
    // Inserts the n elements of [first, last) before pos (n bounds the walk, so last is not
    // consulted); on failure the deque is unchanged.
    template <class InputIt> void _insert(iterator pos, InputIt first, InputIt /*last*/, std::size_t n)
    {
        _deque_fill_range<T, InputIt> fill{first};
        _insert_fill(pos, n, fill);
    }

    // Removes the n elements of [first, last), a range inside the deque, moving the shorter side
    // (the front one on ties) and releasing the nodes that empties; returns the position after it.
    iterator _erase(iterator first, iterator last, std::size_t n)
    {
        if (first < _start)
            first = _start;
        if (_finish < last)
            last = _finish;
        if (n == 0)
            return first;
        int32 before = static_cast<int32>(first - _start);
        int32 after = static_cast<int32>(_finish - last);
        if (after < before) {
            iterator finish = _ops::move_fwd(last, _finish, first);
            _ops::destroy(finish, _finish);
            if (finish.node != _finish.node)
                _destroy_nodes(finish.node + 1, _finish.node);
            _finish = finish;
            return first;
        }
        iterator start = _ops::move_bwd(_start, first, last);
        _ops::destroy(_start, start);
        if (start.node != _start.node)
            _destroy_nodes(_start.node, start.node - 1);
        _start = start;
        return last;
    }
    // Destroys the elements of [first, last); the nodes stay.
    void _destroy(iterator first, iterator last) { _ops::destroy(first, last); }
    // Releases the non-null nodes in the slots first to last inclusive.
    void _destroy_nodes(T** first, T** last)
    {
        for (; first <= last; ++first)
            _release_node(first);
    }
    void _destroy_deque()
    {
        if (!_map)
            return;
        _ops::destroy(_start, _finish);
        _destroy_nodes(_start.node, _finish.node);
        _alloc.release_ptr(_map);
        _map = nullptr;
    }

    iterator _start;
    iterator _finish;
    T** _map = nullptr;
    T** _map_end = nullptr;
    TAlloc _alloc;

private:
    static constexpr std::size_t _node_bytes() { return _deque_iter_base<T>::_n() * sizeof(T); }
    void _release_node(T** slot)
    {
        if (*slot) {
            _alloc.release_ptr(*slot);
            *slot = nullptr;
        }
    }

    // Makes g more free slots on one side: shifts the used slots toward the other side when that
    // has g free ones (no recentring), else moves them into a bigger map, at the same indices
    // (front: g slots further back).
    bool _grow_map(std::size_t g, bool front, iterator* keep)
    {
        T** used_first = _start.node;
        std::size_t used = static_cast<std::size_t>(_finish.node - _start.node) + 1;
        std::size_t at = static_cast<std::size_t>(used_first - _map);
        std::size_t other_free = front ? static_cast<std::size_t>(_map_end - _finish.node - 1) : at;
        std::ptrdiff_t keep_at = keep ? keep->node - used_first : 0;
        T** new_first;
        if (other_free >= g) {
            new_first = front ? used_first + g : used_first - g;
            std::memmove(new_first, used_first, used * sizeof(T*));
        } else {
            std::size_t s = static_cast<std::size_t>(_map_end - _map);
            std::size_t new_size = s + _deque_map_growth(s, g);
            T** map = static_cast<T**>(_alloc.get_ptr(new_size * sizeof(T*)));
            if (!map)
                return false;
            new_first = map + at + (front ? g : 0);
            std::memcpy(new_first, used_first, used * sizeof(T*));
            _alloc.release_ptr(_map);
            _map = map;
            _map_end = map + new_size;
        }
        _start.node = new_first;
        _finish.node = new_first + (used - 1);
        if (keep)
            keep->node = new_first + keep_at;
        return true;
    }

    template <class F> iterator _insert_fill(iterator pos, std::size_t n, F& fill)
    {
        if (pos < _start)
            pos = _start;
        if (_finish < pos)
            pos = _finish;
        if (n == 0)
            return pos;
        int32 idx = static_cast<int32>(pos - _start);
        int32 size = static_cast<int32>(_finish - _start);
        int32 count = static_cast<int32>(n);
        if (idx < size / 2) {
            iterator start = _add_elems_front(n, &pos);
            bool failed = start == _start;
            _alloc.set_alloc_failed(false);
            if (failed)
                return _finish;
            iterator old_start = _start;
            if (idx >= count) {
                //   start     old_start   split        pos
                //   | free    | moved down | moved down | ...    then n new ones end at pos
                iterator split = old_start + count;
                _ops::uninit_move(old_start, split, start);
                _ops::move_fwd(split, pos, old_start);
                _ops::fill_assign(pos - count, pos, fill);
            } else {
                //   start        start+idx  old_start   pos
                //   | moved down | new      | new       |
                iterator mid = _ops::uninit_move(old_start, pos, start);
                _ops::fill_construct(mid, old_start, fill);
                _ops::fill_assign(old_start, pos, fill);
            }
            _start = start;
            return pos - count;
        }
        iterator finish = _add_elems_back(n, &pos);
        bool failed = finish == _finish;
        _alloc.set_alloc_failed(false);
        if (failed)
            return _finish;
        iterator old_finish = _finish;
        int32 after = size - idx;
        if (after > count) {
            //   pos         split        old_finish   finish
            //   | new ones  | moved up   | moved up   |
            iterator split = old_finish - count;
            _ops::uninit_move(split, old_finish, old_finish);
            _ops::move_bwd(pos, split, old_finish);
            _ops::fill_assign(pos, pos + count, fill);
        } else {
            //   pos         old_finish   pos+n        finish
            //   | new       | new        | moved up   |
            iterator dst = pos + count;
            _ops::uninit_move(pos, old_finish, dst);
            _ops::fill_assign(pos, old_finish, fill);
            _ops::fill_construct(old_finish, dst, fill);
        }
        _finish = finish;
        return pos;
    }
};

} // namespace pz
