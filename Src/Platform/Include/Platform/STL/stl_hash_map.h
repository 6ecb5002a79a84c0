#pragma once
// pz::shash_map<K, V, H>: a fixed-capacity hash map for integer keys, open addressing with double
// hashing over a prime number of slots. It never grows: the owner sizes it (which empties it) and
// an insertion into a full table fails. One key value, the empty-key marker, marks a free slot and
// can never be stored.
//
// Probe sequence of a key over n slots: i0 = hash mod n, step s = (n-2) - (i0 mod (n-2)), each
// next probe i + s wrapped below n. Removals leave holes, so lookups walk up to the longest probe
// distance ever recorded (the probe bound) rather than stopping at a free slot.
#include <Platform/Containers/obuffer.h>
#include <Platform/STL/stl_hash.h>
#include <Platform/Types.h>

namespace pz {

template <class K, class V> struct _shash_map_element {
    K first;
    V second;
};

// The key itself as an unsigned 64-bit value (signed keys sign-extended).
template <class K> struct _cache_hfnct {
    uint64 operator()(const K& k) const { return static_cast<uint64>(k); }
};
// The key shifted right by 4 bits, for keys whose low bits carry little.
template <class K> struct hash_int {
    uint64 operator()(const K& k) const { return static_cast<uint64>(k >> 4); }
};

template <class E, class K, class H> class _shash {
public:
    using iterator = E*;

    // Three free slots, marker 2^32 - 1, load factor 0.9.
    _shash() : m_EmptyKey(static_cast<K>(4294967295u))
    {
        resize(3);
    }
    virtual void destroy_elem(E* e) = 0;

    // Sizes the table to the smallest prime of at least n (and 3) slots and empties it; elements
    // are not rehashed. false when the slots cannot be had: the table then has 0 slots.
    bool resize(std::size_t n)
    {
        m_Count = 0;
        m_MaxProbe = 0;
        m_Erased = false;
        if (!m_Slots.set(_shash_prime_at_least(n)))
            return false;
        for (E& e : m_Slots) {
            e = E();
            e.first = m_EmptyKey;
        }
        return true;
    }
    // Frees the slots: a table of 0 slots finds nothing and stores nothing until resized.
    void release()
    {
        m_Slots.clear();
        m_Count = 0;
        m_MaxProbe = 0;
        m_Erased = false;
    }

    // true with slot = the key's element when present; otherwise false with slot = the element
    // reserved for the key (key stored, value untouched), or null when the key is the marker, the
    // table is full by its load factor, or no free slot was reached.
    bool _search_insert(const K& key, E*& slot)
    {
        slot = nullptr;
        const std::size_t n = m_Slots.size();
        if (n < 3 || key == m_EmptyKey)
            return false;
        std::size_t i0, step;
        _probe_start(key, i0, step);
        if (m_Slots[i0].first == key) {
            slot = &m_Slots[i0];
            return true;
        }
        std::size_t i = i0;
        if (!m_Erased) {
            for (std::size_t j = 0; j < n; ++j, i = _next(i, step)) {
                if (m_Slots[i].first == key) {
                    slot = &m_Slots[i];
                    return true;
                }
                if (m_Slots[i].first == m_EmptyKey)
                    return _reserve(key, i, j, slot);
            }
            return false;
        }
        // Holes may cut a chain short: the key may sit beyond a free slot, up to the bound.
        for (std::size_t j = 0; j <= m_MaxProbe && j < n; ++j, i = _next(i, step))
            if (m_Slots[i].first == key) {
                slot = &m_Slots[i];
                return true;
            }
        i = i0;
        for (std::size_t j = 0; j < n; ++j, i = _next(i, step))
            if (m_Slots[i].first == m_EmptyKey)
                return _reserve(key, i, j, slot);
        return false;
    }

    // The key's element, or end(). Walks probes 0 to the probe bound; free slots do not stop it.
    E* find(const K& key)
    {
        const std::size_t n = m_Slots.size();
        // The marker would match every free slot.
        if (n < 3 || key == m_EmptyKey)
            return end();
        std::size_t i, step;
        _probe_start(key, i, step);
        for (std::size_t j = 0; j <= m_MaxProbe && j < n; ++j, i = _next(i, step))
            if (m_Slots[i].first == key)
                return &m_Slots[i];
        return end();
    }
    // Removes a found element; the probe bound stays.
    void erase(E* e)
    {
        destroy_elem(e);
        --m_Count;
        m_Erased = true;
    }

    E* begin() { return m_Slots.begin(); }
    E* end() { return m_Slots.end(); }
    std::size_t size() const { return m_Count; }
    std::size_t slot_count() const { return m_Slots.size(); }
    std::size_t slot_index(const E* e) const { return static_cast<std::size_t>(e - m_Slots.data()); }

    obuffer<E> m_Slots;
    std::size_t m_Count = 0;
    std::size_t m_MaxProbe = 0;
    K m_EmptyKey;
    float m_LoadFactor = 0.9f;
    bool m_Erased = false;

protected:
    ~_shash() = default;

private:
    void _probe_start(const K& key, std::size_t& i0, std::size_t& step) const
    {
        const uint64 n = m_Slots.size();
        i0 = static_cast<std::size_t>(H()(key) % n);
        step = static_cast<std::size_t>((n - 2) - (i0 % (n - 2)));
    }
    std::size_t _next(std::size_t i, std::size_t step) const
    {
        i += step;
        return i >= m_Slots.size() ? i - m_Slots.size() : i;
    }
    bool _reserve(const K& key, std::size_t i, std::size_t j, E*& slot)
    {
        // Single-precision on purpose: the table's fill limit is defined in float.
        if (static_cast<float>(m_Count) > static_cast<float>(m_Slots.size()) * m_LoadFactor)
            return false;
        m_Slots[i].first = key;
        ++m_Count;
        if (j > m_MaxProbe)
            m_MaxProbe = j;
        slot = &m_Slots[i];
        return false;
    }
};

template <class K, class V, class H = _cache_hfnct<K>>
class shash_map : public _shash<_shash_map_element<K, V>, K, H> {
public:
    using element = _shash_map_element<K, V>;

    // Frees the slot and hands its value to free_elem.
    void destroy_elem(element* e) override
    {
        e->first = this->m_EmptyKey;
        free_elem(e->second);
    }
    // Releases a value leaving the table; nothing by default.
    virtual void free_elem(V&) {}
    virtual ~shash_map() = default;
};

} // namespace pz
