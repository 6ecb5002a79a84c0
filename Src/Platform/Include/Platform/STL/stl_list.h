#pragma once
// pz::list<T, TAlloc>: a circular doubly linked list through an allocated sentinel node, its nodes
// taken from an allocator (the platform heap by default). Never throws: when a node cannot be had
// nothing is linked and the allocator's allocation-failed flag is set; callers read and clear it.
//
//        +--------------------------------------------+
//        v                                            |
//   [sentinel] <-> [a] <-> [b] <-> ... <-> [z] <------+    begin() = sentinel.next, end() = sentinel
//
// A list whose sentinel could not be obtained (_head null) is unusable but safe: it is empty, every
// insertion fails, and destroying it does nothing.
#include <Platform/STL/stl_allocator.h>
#include <Platform/Utils/System.h>
#include <Platform/STL/stl_iterator_base.h>
#include <type_traits>
#include <new>
#include <utility>

namespace pz {

template <class T> struct _list_node {
    template <class... Args> explicit _list_node(Args&&... args) : _value(std::forward<Args>(args)...) {}
    T _value;
    _list_node* _next = this;
    _list_node* _prev = this;
};

template <class T, bool Const> class _list_iterator {
    using node = _list_node<T>;

public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = typename std::conditional<Const, const T&, T&>::type;
    using pointer = typename std::conditional<Const, const T*, T*>::type;

    _list_iterator() = default;
    explicit _list_iterator(node* n) : _node(n) {}
    // iterator -> const_iterator
    template <bool C = Const, class = typename std::enable_if<C>::type>
    _list_iterator(const _list_iterator<T, false>& other) : _node(other._node)
    {
    }

    reference operator*() const { return _node->_value; }
    pointer operator->() const { return &_node->_value; }
    _list_iterator& operator++()
    {
        _node = _node->_next;
        return *this;
    }
    _list_iterator operator++(int)
    {
        _list_iterator old = *this;
        _node = _node->_next;
        return old;
    }
    _list_iterator& operator--()
    {
        _node = _node->_prev;
        return *this;
    }
    _list_iterator operator--(int)
    {
        _list_iterator old = *this;
        _node = _node->_prev;
        return old;
    }
    friend bool operator==(const _list_iterator& a, const _list_iterator& b) { return a._node == b._node; }
    friend bool operator!=(const _list_iterator& a, const _list_iterator& b) { return a._node != b._node; }

    node* _node = nullptr;
};

template <class T, class TAlloc = allocator<_ptr_provider_heap>> class list {
    using node = _list_node<T>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = _list_iterator<T, false>;
    using const_iterator = _list_iterator<T, true>;

    // Obtains the sentinel (the flag tells whether that failed); it holds a value-initialised T.
    list() { _head = _new_node(); }
    explicit list(const TAlloc& alloc) : _alloc(alloc) { _head = _new_node(); }
    list(const list&) = delete;
    list& operator=(const list&) = delete;
    // Destroys and releases every element node from the front, then the sentinel.
    ~list()
    {
        if (!_head)
            return;
        clear();
        _delete_node(_head);
    }

    iterator begin() { return iterator(_head ? _head->_next : nullptr); }
    iterator end() { return iterator(_head); }
    const_iterator begin() const { return const_iterator(_head ? _head->_next : nullptr); }
    const_iterator end() const { return const_iterator(_head); }
    size_type size() const { return _count; }
    bool empty() const { return _count == 0; }
    // The first and last values; the list must not be empty.
    T& front() { return _head->_next->_value; }
    T& back() { return _head->_prev->_value; }
    const T& front() const { return _head->_next->_value; }
    const T& back() const { return _head->_prev->_value; }

    // Constructs a value in a new node linked before pos. Returns the new element, or end() when
    // the node could not be obtained (nothing linked, the flag set).
    template <class... Args> iterator emplace(const_iterator pos, Args&&... args)
    {
        if (!_head) {
            _alloc.set_alloc_failed(true);
            return end();
        }
        node* n = _new_node(std::forward<Args>(args)...);
        if (!n)
            return end();
        node* next = pos._node;
        n->_next = next;
        n->_prev = next->_prev;
        next->_prev->_next = n;
        next->_prev = n;
        ++_count;
        return iterator(n);
    }
    iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
    iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
    // The appends answer whether the node could be obtained.
    template <class... Args> bool emplace_front(Args&&... args)
    {
        return emplace(begin(), std::forward<Args>(args)...) != end();
    }
    template <class... Args> bool emplace_back(Args&&... args)
    {
        return emplace(end(), std::forward<Args>(args)...) != end();
    }
    bool push_front(const T& value) { return emplace_front(value); }
    bool push_front(T&& value) { return emplace_front(std::move(value)); }
    bool push_back(const T& value) { return emplace_back(value); }
    bool push_back(T&& value) { return emplace_back(std::move(value)); }

    // Unlinks, destroys and releases the element at pos; returns the one after it. The sentinel
    // (end()) is never erased: that logs an assertion and returns end().
    iterator erase(const_iterator pos)
    {
        node* n = pos._node;
        if (!n || n == _head) {
            PZ_ASSERT(n && n != _head);
            return end();
        }
        node* next = n->_next;
        n->_prev->_next = next;
        next->_prev = n->_prev;
        --_count;
        _delete_node(n);
        return iterator(next);
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        while (first != last)
            first = erase(first);
        return iterator(last._node);
    }
    // The list must not be empty.
    // Relinks the element at pos first or last; nothing is copied or allocated.
    void move_to_front(const_iterator pos) { _relink(pos._node, _head ? _head->_next : nullptr); }
    void move_to_back(const_iterator pos) { _relink(pos._node, _head); }

    void pop_front() { erase(begin()); }
    void pop_back() { erase(const_iterator(_head ? _head->_prev : nullptr)); }
    // Destroys every element from the front; the sentinel stays.
    void clear()
    {
        if (!_head)
            return;
        node* n = _head->_next;
        while (n != _head) {
            node* next = n->_next;
            _delete_node(n);
            --_count;
            n = next;
        }
        _head->_next = _head->_prev = _head;
    }
    // Exchanges contents and allocators.
    void swap(list& other)
    {
        std::swap(_head, other._head);
        std::swap(_count, other._count);
        std::swap(_alloc, other._alloc);
    }

    bool is_alloc_failed() const { return _alloc.is_alloc_failed(); }
    void set_alloc_failed(bool failed) { _alloc.set_alloc_failed(failed); }
    TAlloc& get_allocator() { return _alloc; }

private:
    node* _head = nullptr; // the sentinel
    size_type _count = 0;  // element nodes
    TAlloc _alloc;

    // Moves n before next; the sentinel is never moved.
    void _relink(node* n, node* next)
    {
        if (!n || n == _head || !next || n == next)
            return;
        n->_prev->_next = n->_next;
        n->_next->_prev = n->_prev;
        n->_next = next;
        n->_prev = next->_prev;
        next->_prev->_next = n;
        next->_prev = n;
    }
    template <class... Args> node* _new_node(Args&&... args)
    {
        void* p = _alloc.get_ptr(sizeof(node));
        return p ? ::new (p) node(std::forward<Args>(args)...) : nullptr;
    }
    void _delete_node(node* n)
    {
        n->~node();
        _alloc.release_ptr(n);
    }
};

} // namespace pz
