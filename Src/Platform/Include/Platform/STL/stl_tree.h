#pragma once
// pz::_Rb_tree: the red-black tree under pz::map and pz::set, with a heap-allocated header node
// whose parent is the root, left the leftmost and right the rightmost node. Unique keys only.
// Nothing throws: a failed node allocation sets the allocator's flag and yields a null iterator
// (an insert then answers false).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_function.h>
#include <Platform/STL/stl_pair.h>
#include <cstddef>
#include <Platform/STL/stl_iterator_base.h>
#include <new>
#include <utility>

namespace pz {

enum : unsigned char { _rb_red = 0, _rb_black = 1 };

struct _Rb_tree_node_base {
    unsigned char _M_color;
    _Rb_tree_node_base* _M_parent;
    _Rb_tree_node_base* _M_left;
    _Rb_tree_node_base* _M_right;
};

template <class Value> struct _Rb_tree_node : _Rb_tree_node_base {
    Value _M_value;
};

// The node algorithms, compiled once for every instance (Src/STL/stl_tree.cpp).
template <class Dummy> struct _Rb_global {
    static _Rb_tree_node_base* _Increment(_Rb_tree_node_base* x);
    static _Rb_tree_node_base* _Decrement(_Rb_tree_node_base* x);
    // Colours x red and restores the red-black rules on the path up from it.
    static void _Rebalance(_Rb_tree_node_base* x, _Rb_tree_node_base*& root);
    // Unlinks z and returns the node the caller destroys and releases.
    static _Rb_tree_node_base* _Rebalance_for_erase(_Rb_tree_node_base* z, _Rb_tree_node_base*& root,
                                                    _Rb_tree_node_base*& leftmost, _Rb_tree_node_base*& rightmost);
};
extern template struct _Rb_global<bool>;
using _Rb_ops = _Rb_global<bool>;

template <class Value> struct _Rb_tree_iterator {
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    _Rb_tree_iterator(_Rb_tree_node_base* n = nullptr) : _M_node(n) {}
    Value& operator*() const { return static_cast<_Rb_tree_node<Value>*>(_M_node)->_M_value; }
    Value* operator->() const { return &**this; }
    _Rb_tree_iterator& operator++()
    {
        _M_node = _Rb_ops::_Increment(_M_node);
        return *this;
    }
    _Rb_tree_iterator operator++(int)
    {
        _Rb_tree_iterator old = *this;
        ++*this;
        return old;
    }
    _Rb_tree_iterator& operator--()
    {
        _M_node = _Rb_ops::_Decrement(_M_node);
        return *this;
    }
    _Rb_tree_iterator operator--(int)
    {
        _Rb_tree_iterator old = *this;
        --*this;
        return old;
    }
    bool operator==(const _Rb_tree_iterator& o) const { return _M_node == o._M_node; }
    bool operator!=(const _Rb_tree_iterator& o) const { return _M_node != o._M_node; }

    _Rb_tree_node_base* _M_node;
};

template <class Value> struct _Rb_tree_const_iterator : _Rb_tree_iterator<Value> {
    using pointer = const Value*;
    using reference = const Value&;
    using _Rb_tree_iterator<Value>::_Rb_tree_iterator;
    _Rb_tree_const_iterator(const _Rb_tree_iterator<Value>& it) : _Rb_tree_iterator<Value>(it._M_node) {}
    const Value& operator*() const { return static_cast<_Rb_tree_node<Value>*>(this->_M_node)->_M_value; }
    const Value* operator->() const { return &**this; }
};

// Pairwise equality of two ranges of which the second is at least as long.
template <class It1, class It2> bool equal(It1 first1, It1 last1, It2 first2)
{
    for (; first1 != last1; ++first1, ++first2)
        if (!(*first1 == *first2))
            return false;
    return true;
}

template <class Value, class A> class _Rb_tree_base {
protected:
    using _Node = _Rb_tree_node<Value>;

    // no_header: leave the header null (the tree may then only be destroyed or moved into).
    _Rb_tree_base(bool no_header, const A& a) : _M_header(nullptr), _M_alloc(a)
    {
        if (no_header)
            return;
        void* mem = _M_alloc.get_ptr(sizeof(_Node));
        if (!mem)
            return;
        _M_header = static_cast<_Node*>(mem);
        ::new (static_cast<void*>(&_M_header->_M_value)) Value();
    }
    ~_Rb_tree_base()
    {
        if (_M_header) {
            _M_header->_M_value.~Value();
            _M_alloc.release_ptr(_M_header);
        }
    }
    _Rb_tree_base(const _Rb_tree_base&) = delete;
    _Rb_tree_base& operator=(const _Rb_tree_base&) = delete;

    _Node* _M_header;
    A _M_alloc;
};

template <class K, class Value, class KeyOf, class C, class A> class _Rb_tree : protected _Rb_tree_base<Value, A> {
    using _Base = _Rb_tree_base<Value, A>;
    using _Node = _Rb_tree_node<Value>;
    using _Link = _Rb_tree_node_base*;

public:
    using key_type = K;
    using value_type = Value;
    using size_type = std::size_t;
    using iterator = _Rb_tree_iterator<Value>;
    using const_iterator = _Rb_tree_const_iterator<Value>;

    explicit _Rb_tree(bool no_header = false, const A& a = A(), const C& comp = C())
        : _Base(no_header, a), _M_node_count(0), _M_key_compare(comp)
    {
        _M_empty_initialize();
    }
    _Rb_tree(const _Rb_tree& other) : _Base(false, other._M_alloc), _M_node_count(0), _M_key_compare(other._M_key_compare)
    {
        _M_empty_initialize();
        *this = other;
    }
    // The source is left without a header: it may only be destroyed or moved into.
    _Rb_tree(_Rb_tree&& other) noexcept : _Base(true, other._M_alloc), _M_node_count(0), _M_key_compare(other._M_key_compare)
    {
        _M_take(other);
    }
    ~_Rb_tree() { clear(); }

    _Rb_tree& operator=(const _Rb_tree& other);
    _Rb_tree& operator=(_Rb_tree&& other) noexcept
    {
        if (this != &other) {
            clear();
            _M_free_header();
            this->_M_alloc = other._M_alloc;
            _M_take(other);
        }
        return *this;
    }

    iterator begin() const { return this->_M_header ? this->_M_header->_M_left : nullptr; }
    iterator end() const { return this->_M_header; }
    bool empty() const { return _M_node_count == 0; }
    size_type size() const { return _M_node_count; }
    bool has_header() const { return this->_M_header != nullptr; }
    A& get_allocator() { return this->_M_alloc; }
    const A& get_allocator() const { return this->_M_alloc; }
    bool is_alloc_failed() const { return this->_M_alloc._alloc_failed; }

    // (new node, true), (node with an equal key, false), or (null, false) when no node could be had.
    pair<iterator, bool> insert_unique(Value&& v) { return emplace_unique(KeyOf()(v), std::move(v)); }
    pair<iterator, bool> insert_unique(const Value& v) { return emplace_unique(KeyOf()(v), v); }
    // The new node, the node with an equal key, or null when no node could be had.
    iterator insert_unique(iterator hint, Value&& v);
    iterator insert_unique(iterator hint, const Value& v)
    {
        const uint64 refusals = MemMgr::GetThreadRefusals();
        Value copy(v);
        return _M_whole_since(refusals) ? insert_unique(hint, std::move(copy)) : iterator(nullptr);
    }
    // As insert_unique(Value&&) for the key k, with the value built in the new node from args, so
    // that nothing is copied on the way (a map's const key cannot be moved into its node). The
    // value built must have the key k.
    template <class... Args> pair<iterator, bool> emplace_unique(const K& k, Args&&... args);

    iterator _M_find(const K& k) const
    {
        iterator j = lower_bound(k);
        return j == end() || _M_key_compare(k, _S_key(j._M_node)) ? end() : j;
    }
    iterator find(const K& k) const { return _M_find(k); }
    size_type count(const K& k) const { return _M_find(k) == end() ? 0 : 1; }
    iterator lower_bound(const K& k) const
    {
        _Link y = this->_M_header, x = _M_root();
        while (x) {
            if (!_M_key_compare(_S_key(x), k))
                y = x, x = x->_M_left;
            else
                x = x->_M_right;
        }
        return y;
    }
    iterator upper_bound(const K& k) const
    {
        _Link y = this->_M_header, x = _M_root();
        while (x) {
            if (_M_key_compare(k, _S_key(x)))
                y = x, x = x->_M_left;
            else
                x = x->_M_right;
        }
        return y;
    }

    // Removes the nodes with an equal key; returns how many (0 or 1).
    size_type erase(const K& k);
    // Removes one node; returns the next position.
    iterator erase(iterator pos)
    {
        iterator next = pos;
        ++next;
        _M_erase_one(pos._M_node);
        return next;
    }
    void clear()
    {
        if (_M_node_count == 0)
            return;
        _M_erase(static_cast<_Node*>(_M_root()));
        _M_empty_initialize();
    }

    // Links a new node as a child of p (z non-null: on the right, with no comparison); null when
    // no node could be had.
    iterator _M_insert(_Link x, _Link p, Value&& v, _Link z = nullptr)
    {
        _Node* n = _M_create_node(std::move(v));
        return n ? _M_link(x, p, n, z) : iterator(nullptr);
    }

protected:
    static const K& _S_key(_Link x) { return KeyOf()(static_cast<_Node*>(x)->_M_value); }
    _Link _M_root() const { return this->_M_header ? this->_M_header->_M_parent : nullptr; }
    _Link& _M_leftmost() const { return this->_M_header->_M_left; }
    _Link& _M_rightmost() const { return this->_M_header->_M_right; }

    void _M_empty_initialize()
    {
        _M_node_count = 0;
        if (_Node* h = this->_M_header) {
            h->_M_color = _rb_red;
            h->_M_parent = nullptr;
            h->_M_left = h->_M_right = h;
        }
    }
    void _M_free_header()
    {
        if (this->_M_header) {
            this->_M_header->_M_value.~Value();
            this->_M_alloc.release_ptr(this->_M_header);
            this->_M_header = nullptr;
        }
    }
    void _M_take(_Rb_tree& other)
    {
        this->_M_header = other._M_header;
        _M_node_count = other._M_node_count;
        this->_M_alloc._alloc_failed = other._M_alloc._alloc_failed;
        other._M_header = nullptr;
        other._M_node_count = 0;
        other._M_alloc._alloc_failed = false;
    }
    // Null, with the allocation-failed flag set, when the node or any part of its value could
    // not be had: a key whose copy was refused (an empty string) would stand among the others
    // out of order, and its value under the wrong key.
    template <class... Args> _Node* _M_create_node(Args&&... args)
    {
        const uint64 refusals = MemMgr::GetThreadRefusals();
        void* mem = this->_M_alloc.get_ptr(sizeof(_Node));
        if (!mem)
            return nullptr;
        _Node* n = static_cast<_Node*>(mem);
        ::new (static_cast<void*>(&n->_M_value)) Value(std::forward<Args>(args)...);
        if (!_M_whole_since(refusals)) {
            _M_destroy_node(n);
            return nullptr;
        }
        return n;
    }
    // True when the heap refused this thread nothing since refusals was read; otherwise the
    // allocation-failed flag is set. A value built outside a node is checked with it.
    bool _M_whole_since(uint64 refusals)
    {
        if (MemMgr::GetThreadRefusals() == refusals)
            return true;
        this->_M_alloc._alloc_failed = true;
        return false;
    }
    iterator _M_link(_Link x, _Link p, _Node* n, _Link z);
    // Where a node of key k goes: (parent, true), or (node with an equal key, false).
    pair<_Link, bool> _M_unique_pos(const K& k) const;
    void _M_destroy_node(_Node* n)
    {
        n->_M_value.~Value();
        this->_M_alloc.release_ptr(n);
    }
    // Without rebalancing: right subtree recursively, then the node, then on down the left.
    void _M_erase(_Node* x)
    {
        while (x) {
            _M_erase(static_cast<_Node*>(x->_M_right));
            _Node* left = static_cast<_Node*>(x->_M_left);
            _M_destroy_node(x);
            x = left;
        }
    }
    void _M_erase_one(_Link z)
    {
        _Link root = _M_root();
        _Link n = _Rb_ops::_Rebalance_for_erase(z, root, _M_leftmost(), _M_rightmost());
        this->_M_header->_M_parent = root;
        _M_destroy_node(static_cast<_Node*>(n));
        --_M_node_count;
    }
    _Node* _M_clone_node(const _Node* x)
    {
        _Node* n = _M_create_node(x->_M_value);
        if (n) {
            n->_M_color = x->_M_color;
            n->_M_left = n->_M_right = nullptr;
        }
        return n;
    }
    // Structural copy of a subtree; null on a failed allocation, with the partial copy given back.
    _Node* _M_copy(const _Node* x, _Link p);

    size_type _M_node_count;
    C _M_key_compare;
};

template <class K, class V, class KO, class C, class A>
_Rb_tree<K, V, KO, C, A>& _Rb_tree<K, V, KO, C, A>::operator=(const _Rb_tree& other)
{
    if (this == &other)
        return *this;
    clear();
    _M_key_compare = other._M_key_compare;
    if (other._M_node_count == 0 || !this->_M_header)
        return *this;
    _Node* root = _M_copy(static_cast<const _Node*>(other._M_root()), this->_M_header);
    if (!root)
        return *this;
    this->_M_header->_M_parent = root;
    _Link x = root;
    while (x->_M_left)
        x = x->_M_left;
    _M_leftmost() = x;
    x = root;
    while (x->_M_right)
        x = x->_M_right;
    _M_rightmost() = x;
    _M_node_count = other._M_node_count;
    return *this;
}

template <class K, class V, class KO, class C, class A>
typename _Rb_tree<K, V, KO, C, A>::_Node* _Rb_tree<K, V, KO, C, A>::_M_copy(const _Node* x, _Link p)
{
    _Node* top = _M_clone_node(x);
    if (!top)
        return nullptr;
    top->_M_parent = p;
    if (x->_M_right && !(top->_M_right = _M_copy(static_cast<const _Node*>(x->_M_right), top))) {
        _M_erase(top);
        return nullptr;
    }
    _Node* q = top;
    for (x = static_cast<const _Node*>(x->_M_left); x; x = static_cast<const _Node*>(x->_M_left)) {
        _Node* y = _M_clone_node(x);
        if (!y) {
            _M_erase(top);
            return nullptr;
        }
        q->_M_left = y;
        y->_M_parent = q;
        if (x->_M_right && !(y->_M_right = _M_copy(static_cast<const _Node*>(x->_M_right), y))) {
            _M_erase(top);
            return nullptr;
        }
        q = y;
    }
    return top;
}

template <class K, class V, class KO, class C, class A>
typename _Rb_tree<K, V, KO, C, A>::iterator _Rb_tree<K, V, KO, C, A>::_M_link(_Link x, _Link p, _Node* n, _Link z)
{
    _Node* h = this->_M_header;
    if (p == h || (!z && (x || _M_key_compare(KO()(n->_M_value), _S_key(p))))) {
        p->_M_left = n;
        if (p == h) {
            h->_M_parent = n;
            h->_M_right = n;
        } else if (p == h->_M_left) {
            h->_M_left = n;
        }
    } else {
        p->_M_right = n;
        if (p == h->_M_right)
            h->_M_right = n;
    }
    n->_M_parent = p;
    n->_M_left = n->_M_right = nullptr;
    _Rb_ops::_Rebalance(n, h->_M_parent);
    ++_M_node_count;
    return iterator(n);
}

template <class K, class V, class KO, class C, class A>
pair<typename _Rb_tree<K, V, KO, C, A>::_Link, bool> _Rb_tree<K, V, KO, C, A>::_M_unique_pos(const K& k) const
{
    _Link p = this->_M_header, x = _M_root();
    bool left = true;
    while (x) {
        p = x;
        left = _M_key_compare(k, _S_key(x));
        x = left ? x->_M_left : x->_M_right;
    }
    iterator j(p);
    if (left) {
        if (j == begin())
            return pair<_Link, bool>(p, true);
        --j;
    }
    if (_M_key_compare(_S_key(j._M_node), k))
        return pair<_Link, bool>(p, true);
    return pair<_Link, bool>(j._M_node, false);
}

template <class K, class V, class KO, class C, class A>
template <class... Args>
pair<typename _Rb_tree<K, V, KO, C, A>::iterator, bool> _Rb_tree<K, V, KO, C, A>::emplace_unique(const K& k, Args&&... args)
{
    // A node that cannot be had answers false with a null iterator (and the flag set): callers
    // that test only the flag of the pair must not take a failure for an insert.
    if (!this->_M_header) {
        this->_M_alloc._alloc_failed = true;
        return pair<iterator, bool>(iterator(nullptr), false);
    }
    pair<_Link, bool> pos = _M_unique_pos(k);
    if (!pos.second)
        return pair<iterator, bool>(iterator(pos.first), false);
    _Node* n = _M_create_node(std::forward<Args>(args)...);
    iterator at = n ? _M_link(nullptr, pos.first, n, nullptr) : iterator(nullptr);
    return pair<iterator, bool>(at, at._M_node != nullptr);
}

template <class K, class V, class KO, class C, class A>
typename _Rb_tree<K, V, KO, C, A>::iterator _Rb_tree<K, V, KO, C, A>::insert_unique(iterator hint, V&& v)
{
    _Link h = this->_M_header;
    _Link pos = hint._M_node;
    if (!h || !pos)
        return insert_unique(std::move(v)).first;
    const K& k = KO()(v);
    // Links between pos and its successor n, where key(pos) < k < key(n) or n is the header.
    auto after = [&](_Link n) -> iterator {
        if (n == h || !pos->_M_right)
            return _M_insert(nullptr, pos, std::move(v), pos);
        return _M_insert(n, n, std::move(v));
    };
    if (pos == h->_M_left && _M_node_count != 0) {
        if (_M_key_compare(k, _S_key(pos)))
            return _M_insert(pos, pos, std::move(v));
        if (!_M_key_compare(_S_key(pos), k))
            return iterator(pos);
        _Link n = _Rb_ops::_Increment(pos);
        if (n == h || _M_key_compare(k, _S_key(n)))
            return after(n);
    } else if (pos == h) {
        if (_M_node_count != 0 && _M_key_compare(_S_key(h->_M_right), k))
            return _M_insert(nullptr, h->_M_right, std::move(v), h->_M_right);
    } else if (pos != h->_M_left) {
        _Link b = _Rb_ops::_Decrement(pos);
        if (_M_key_compare(_S_key(b), k) && _M_key_compare(k, _S_key(pos))) {
            if (!b->_M_right)
                return _M_insert(nullptr, b, std::move(v), b);
            return _M_insert(pos, pos, std::move(v));
        }
        if (!_M_key_compare(k, _S_key(pos)) && !_M_key_compare(_S_key(pos), k))
            return iterator(pos);
        if (_M_key_compare(_S_key(pos), k)) {
            _Link n = _Rb_ops::_Increment(pos);
            if (n == h || _M_key_compare(k, _S_key(n)))
                return after(n);
        }
    }
    return insert_unique(std::move(v)).first;
}

template <class K, class V, class KO, class C, class A>
typename _Rb_tree<K, V, KO, C, A>::size_type _Rb_tree<K, V, KO, C, A>::erase(const K& k)
{
    if (!this->_M_header)
        return 0;
    iterator first = lower_bound(k), last = upper_bound(k);
    size_type n = 0;
    for (iterator i = first; i != last; ++i)
        ++n;
    if (first == begin() && last == end()) {
        clear();
        return n;
    }
    while (first != last)
        first = erase(first);
    return n;
}

} // namespace pz
