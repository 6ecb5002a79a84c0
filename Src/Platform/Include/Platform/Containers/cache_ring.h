#pragma once
// The use-ordered chunk ring and index binding shared by pz::data_cache and pz::data_cachev.
// Chunk C has m_Next, m_Prev and m_Slot (index slot bound to it, -1 when unbound).
//
//   head (most recent) --next--> least recent --next--> ... --next--> head
//
// A chunk cached or touched moves to the head; the head's next is recycled first.
#include <Platform/STL/stl_hash_map.h>

namespace pz {

template <class C, class K, class H> struct _cache_ring {
    using index_type = shash_map<K, C*, H>;
    using slot_type = typename index_type::element;

    // Sizes the index for the request and sets its cache marker (all bits set) and load 1.0.
    static bool size_index(index_type& index, std::size_t request)
    {
        index.m_EmptyKey = static_cast<K>(-1);
        index.m_LoadFactor = 1.0f;
        return index.resize(request);
    }
    // Links chunks 0..m-1 (at stride bytes) so that the last is recycled first, the first last.
    static C* link_fresh(C* first, std::size_t m, std::size_t stride)
    {
        auto at = [&](std::size_t k) {
            return reinterpret_cast<C*>(reinterpret_cast<unsigned char*>(first) + k * stride);
        };
        for (std::size_t k = 0; k < m; ++k) {
            C* c = at(k);
            c->m_Slot = -1;
            c->m_Next = at(k == 0 ? m - 1 : k - 1);
            c->m_Prev = at(k + 1 == m ? 0 : k + 1);
        }
        return first;
    }
    // The ring link_fresh makes, with only chunk 0 (the head) and chunk m - 1 (recycled first) in
    // it: chunks m - 2 .. 1 stay untouched until link_next_fresh puts each in, in the order
    // link_fresh would have them used. A large cache then costs only the chunks it fills.
    static C* link_first(C* first, std::size_t m, std::size_t stride)
    {
        C* last = reinterpret_cast<C*>(reinterpret_cast<unsigned char*>(first) + (m - 1) * stride);
        first->m_Slot = -1;
        last->m_Slot = -1;
        first->m_Next = last;
        first->m_Prev = last;
        last->m_Next = first;
        last->m_Prev = first;
        return first;
    }
    // Called as the fresh chunk c, chunk fresh of the array, is bound: chunk fresh - 1 joins the
    // ring right after it, where link_fresh's ring has it. fresh then names that chunk (0 when
    // every chunk is in).
    static void link_next_fresh(C* c, std::size_t& fresh, std::size_t stride)
    {
        if (fresh <= 1) {
            fresh = 0;
            return;
        }
        C* n = reinterpret_cast<C*>(reinterpret_cast<unsigned char*>(c) - stride);
        n->m_Slot = -1;
        n->m_Next = c->m_Next;
        n->m_Prev = c;
        c->m_Next->m_Prev = n;
        c->m_Next = n;
        --fresh;
    }
    static void to_head(C*& head, C* c)
    {
        if (c == head)
            return;
        c->m_Prev->m_Next = c->m_Next;
        c->m_Next->m_Prev = c->m_Prev;
        c->m_Next = head->m_Next;
        c->m_Prev = head;
        head->m_Next->m_Prev = c;
        head->m_Next = c;
        head = c;
    }
    // Frees the chunk's slot; the chunk stays where it is in the ring.
    static void unbind(index_type& index, C* c)
    {
        slot_type* s = &index.m_Slots[static_cast<std::size_t>(c->m_Slot)];
        index.erase(s);
        s->second = nullptr;
        c->m_Slot = -1;
    }
    static C* get(index_type& index, C*& head, const K& key, bool touch)
    {
        slot_type* s = index.find(key);
        if (s == index.end() || !s->second)
            return nullptr;
        if (touch)
            to_head(head, s->second);
        return s->second;
    }
    // See data_cache::cache; dismiss(c) is the owner's can_dismiss.
    template <class D> static bool cache(index_type& index, C*& head, const K& key, C*& it, bool touch, D dismiss)
    {
        return cache(index, head, key, it, touch, dismiss, [](C*) {});
    }
    // As above; bound(c) is told of the chunk a new key takes, before it moves.
    template <class D, class B>
    static bool cache(index_type& index, C*& head, const K& key, C*& it, bool touch, D dismiss, B bound)
    {
        it = nullptr;
        slot_type* s = nullptr;
        if (!head)
            return false;
        if (index._search_insert(key, s)) {
            if (touch)
                to_head(head, s->second);
            it = s->second;
            return true;
        }
        if (!s)
            return false;
        C* first = head->m_Next;
        C* c = first;
        while (c->m_Slot >= 0) {
            if (dismiss(c)) {
                unbind(index, c);
                break;
            }
            c = c->m_Next;
            if (c == first) {
                // Nothing may go: the new key must not stay in the index.
                s->first = index.m_EmptyKey;
                --index.m_Count;
                index.m_Erased = true;
                return false;
            }
        }
        c->m_Slot = static_cast<int32>(index.slot_index(s));
        s->second = c;
        bound(c);
        if (touch)
            to_head(head, c);
        it = c;
        return false;
    }
    // Unbinds a bound chunk and makes it the next one recycled.
    static void erase(index_type& index, C*& head, C* c)
    {
        if (c->m_Slot < 0)
            return;
        unbind(index, c);
        if (c == head->m_Next)
            return;
        if (c == head) {
            head = head->m_Prev;
            return;
        }
        c->m_Prev->m_Next = c->m_Next;
        c->m_Next->m_Prev = c->m_Prev;
        c->m_Next = head->m_Next;
        c->m_Prev = head;
        head->m_Next->m_Prev = c;
        head->m_Next = c;
    }
};

} // namespace pz
