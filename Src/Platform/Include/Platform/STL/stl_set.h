#pragma once
// pz::set<K, C, A>: ordered set of unique keys over one red-black tree.
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_tree.h>

namespace pz {

template <class K, class C = less<K>, class A = allocator<_ptr_provider_heap>>
class set : public _Rb_tree<K, K, _identity<K>, C, A> {
    using _Tree = _Rb_tree<K, K, _identity<K>, C, A>;

public:
    using iterator = typename _Tree::const_iterator;
    using const_iterator = typename _Tree::const_iterator;

    set() : _Tree(false, A()) {}
    explicit set(bool no_header, const A& a = A()) : _Tree(no_header, a) {}
    set(const set&) = default;
    // Takes the header, count and flag; the source keeps no header.
    set(set&&) noexcept = default;
    set& operator=(const set&) = default;
    set& operator=(set&&) noexcept = default;

    // (node, inserted); (null, false) when no node could be had.
    pair<iterator, bool> insert(const K& k)
    {
        auto r = this->insert_unique(k);
        return pair<iterator, bool>(r.first, r.second);
    }
    pair<iterator, bool> insert(K&& k)
    {
        auto r = this->insert_unique(std::move(k));
        return pair<iterator, bool>(r.first, r.second);
    }
    iterator insert(iterator hint, const K& k) { return this->insert_unique(hint, k); }
    iterator begin() const { return _Tree::begin(); }
    iterator end() const { return _Tree::end(); }
    iterator find(const K& k) const { return _Tree::find(k); }
    using _Tree::erase;

    bool operator==(const set& o) const { return this->size() == o.size() && pz::equal(begin(), end(), o.begin()); }
    bool operator!=(const set& o) const { return !(*this == o); }
};

} // namespace pz
