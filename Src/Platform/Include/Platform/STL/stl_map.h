#pragma once
// pz::map<K, V, C, A>: ordered map with unique keys over one red-black tree of pair<const K, V>.
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_tree.h>

namespace pz {

template <class K, class V, class C = less<K>, class A = allocator<_ptr_provider_heap>>
class map : public _Rb_tree<K, pair<const K, V>, _sel_first<pair<const K, V>, K>, C, A> {
    using _Tree = _Rb_tree<K, pair<const K, V>, _sel_first<pair<const K, V>, K>, C, A>;

public:
    using mapped_type = V;
    using value_type = pair<const K, V>;
    using iterator = typename _Tree::iterator;
    using const_iterator = typename _Tree::const_iterator;

    map() : _Tree(false, A()) {}
    // no_header: a map that may only be destroyed or moved into.
    explicit map(bool no_header, const A& a = A()) : _Tree(no_header, a) {}
    map(const map&) = default;
    map(map&&) noexcept = default;
    map& operator=(const map&) = default;
    map& operator=(map&&) noexcept = default;

    // (node, inserted); (null, false) when no node could be had.
    pair<iterator, bool> insert(const value_type& v) { return this->insert_unique(v); }
    pair<iterator, bool> insert(value_type&& v) { return this->insert_unique(std::move(v)); }
    iterator insert(iterator hint, const value_type& v) { return this->insert_unique(hint, v); }
    template <class... Args> pair<iterator, bool> emplace(Args&&... args)
    {
        const uint64 refusals = MemMgr::GetThreadRefusals();
        value_type v(std::forward<Args>(args)...);
        if (!this->_M_whole_since(refusals))
            return pair<iterator, bool>(iterator(nullptr), false);
        return this->insert_unique(std::move(v));
    }
    using _Tree::erase;

    // The mapped value of key, inserted default-constructed when new. When no node can be had
    // (allocation-failed flag set) a scratch slot is reset and returned: the header's, or, for a
    // map whose header could not be had, one per thread.
    V& operator[](const K& key)
    {
        iterator pos = this->lower_bound(key);
        if (pos == this->end() || this->_M_key_compare(key, pos->first)) {
            // A key copy the heap refused would be an empty key, out of order.
            const uint64 refusals = MemMgr::GetThreadRefusals();
            value_type v(key, V());
            if (!this->_M_whole_since(refusals))
                return _M_scratch();
            iterator made = this->insert_unique(pos, std::move(v));
            if (!made._M_node)
                return _M_scratch();
            pos = made;
        }
        return pos->second;
    }

    bool operator==(const map& o) const { return this->size() == o.size() && pz::equal(this->begin(), this->end(), o.begin()); }
    bool operator!=(const map& o) const { return !(*this == o); }

private:
    V& _M_scratch()
    {
        if (!this->_M_header) {
            static thread_local V headerless;
            headerless = V();
            return headerless;
        }
        V& slot = const_cast<V&>(this->_M_header->_M_value.second);
        slot = V();
        return slot;
    }
};

} // namespace pz
