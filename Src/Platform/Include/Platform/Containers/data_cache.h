#pragma once
// pz::data_cache<T, N, K, H>: a bounded key-to-value cache whose chunks are allocated once at
// sizing; caching a new key recycles the least recently used chunk (unless can_dismiss refuses
// it) and allocates nothing. Indexed by a pz::shash_map whose marker, all bits set, can never be
// cached. No lock: the owner serialises access.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/cache_ring.h>
#include <Platform/Containers/obuffer.h>

namespace pz {

template <class T, int N = 1, class K = int32, class H = _cache_hfnct<K>> class data_cache : public pzAlloc {
    static_assert(N == 1, "one value per chunk");

public:
    struct _chunk_data {
        T m_Value;
        _chunk_data* m_Next;
        _chunk_data* m_Prev;
        int32 m_Slot;
    };
    using iterator = _chunk_data*;
    using _ring = _cache_ring<_chunk_data, K, H>;

    data_cache(std::size_t size, bool byCount, float loadFactor) { resize(size, byCount, loadFactor, false); }
    virtual ~data_cache() = default;
    // Whether a bound chunk may be recycled for another key; owners keep chunks in use.
    virtual bool can_dismiss(const iterator&) { return true; }

    // Sizes the cache, dropping every entry: size entries (byCount) or a memory budget in bytes;
    // slots = next prime of the request, chunks = slots x loadFactor (at least one). reset zeroes
    // the values. Size 0 frees both buffers. false when a buffer cannot be had (cache then inert).
    bool resize(std::size_t size, bool byCount, float loadFactor, bool reset)
    {
        m_Head = nullptr;
        if (size == 0 || (byCount && !(loadFactor > 0.0f))) {
            m_Chunks.clear();
            m_Index.release();
            return size == 0;
        }
        std::size_t request = byCount ? static_cast<std::size_t>(size / loadFactor) + 1 : size / sizeof(_chunk_data);
        if (!_ring::size_index(m_Index, request))
            return false;
        std::size_t m = static_cast<std::size_t>(static_cast<float>(m_Index.slot_count()) * loadFactor);
        if (m == 0)
            m = 1;
        if (!m_Chunks.set(m)) {
            m_Index.release();
            return false;
        }
        if (reset)
            for (_chunk_data& c : m_Chunks)
                c.m_Value = T();
        m_Head = _ring::link_fresh(m_Chunks.data(), m, sizeof(_chunk_data));
        return true;
    }

    // The key's chunk, or end(); touch makes a found chunk the most recently used.
    iterator get(const K& key, bool touch) { return _ring::get(m_Index, m_Head, key, touch); }
    // true: key already cached (it = its chunk). false: it = a chunk just bound to the key, to be
    // filled by the caller, or null when nothing could be bound (marker key, no slot, every
    // chunk refused by can_dismiss).
    bool cache(const K& key, iterator& it, bool touch)
    {
        return _ring::cache(m_Index, m_Head, key, it, touch, [this](iterator c) { return can_dismiss(c); });
    }
    // Unbinds the key; value = the chunk's value, null when absent. The chunk is recycled next.
    void erase(const K& key, T*& value)
    {
        value = nullptr;
        auto* s = m_Index.find(key);
        if (s == m_Index.end() || !s->second)
            return;
        iterator c = s->second;
        _ring::erase(m_Index, m_Head, c);
        value = &c->m_Value;
    }
    void erase(iterator it) { _ring::erase(m_Index, m_Head, it); }
    // Unbinds every chunk; the recycling order stays.
    void clear()
    {
        for (_chunk_data& c : m_Chunks)
            if (c.m_Slot >= 0)
                _ring::unbind(m_Index, &c);
    }
    iterator end() const { return nullptr; }

    obuffer<_chunk_data> m_Chunks;
    typename _ring::index_type m_Index;
    _chunk_data* m_Head = nullptr;
};

} // namespace pz
