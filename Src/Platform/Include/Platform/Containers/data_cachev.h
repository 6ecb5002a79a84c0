#pragma once
// pz::data_cachev<T, U, K, H>: pz::data_cache with entries of a byte size chosen at sizing (file
// blocks). Each chunk is a packed 21-byte head followed at once by the entry's D bytes of T:
//
//   | next (8) | prev (8) | slot (4) | flags U (1) | D bytes ... | pad |   stride = ((D+22) & ~3) + 4
//
// so chunks are only 4-byte aligned; the packed head is read with unaligned accesses.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/cache_ring.h>
#include <Platform/Containers/mbuffer.h>

namespace pz {

template <class T = unsigned char, class U = unsigned char, class K = int32, class H = _cache_hfnct<K>>
class data_cachev : public pzAlloc {
public:
    struct __attribute__((packed)) _chunk_data_head {
        _chunk_data_head* m_Next;
        _chunk_data_head* m_Prev;
        int32 m_Slot;
        U m_Flags; // the owner's
        T* data() { return reinterpret_cast<T*>(this + 1); }
    };
    static_assert(sizeof(_chunk_data_head) == 20 + sizeof(U), "the head is packed");
    using iterator = _chunk_data_head*;
    using _ring = _cache_ring<_chunk_data_head, K, H>;

    data_cachev() = default;
    virtual ~data_cachev() = default;
    virtual bool can_dismiss(const iterator&) { return true; }

    static uint32 stride_for(unsigned entryBytes) { return ((entryBytes + 22u) & ~3u) + 4u; }

    // Sizes for size entries of entryBytes bytes (byCount) or a budget of size bytes; as
    // data_cache::resize otherwise, flags cleared. Size 0 frees everything.
    bool resize(std::size_t size, bool byCount, unsigned entryBytes, float loadFactor)
    {
        ++m_Generation;
        m_Stride = stride_for(entryBytes);
        m_Head = nullptr;
        m_Fresh = 0;
        if (size == 0) {
            m_Chunks.clear();
            m_Index.release();
            return true;
        }
        std::size_t request = byCount ? static_cast<std::size_t>(size / loadFactor) : size / m_Stride;
        if (!_ring::size_index(m_Index, request))
            return false;
        std::size_t m = static_cast<std::size_t>(static_cast<float>(m_Index.slot_count()) * loadFactor);
        if (m == 0)
            m = 1;
        // The chunks' bytes are dropped anyway: a new array is not a copy of the old one.
        if (m * m_Stride != m_Chunks.size())
            m_Chunks.clear();
        if (!m_Chunks.set(m * m_Stride)) {
            m_Index.release();
            return false;
        }
        m_Head = _ring::link_first(at(0), m, m_Stride);
        m_Fresh = m - 1;
        at(0)->m_Flags = U();
        at(m - 1)->m_Flags = U();
        return true;
    }
    std::size_t chunk_count() const { return m_Stride ? m_Chunks.size() / m_Stride : 0; }

    iterator get(const K& key, bool touch) { return _ring::get(m_Index, m_Head, key, touch); }
    bool cache(const K& key, iterator& it, bool touch)
    {
        return _ring::cache(m_Index, m_Head, key, it, touch, [this](iterator c) { return can_dismiss(c); },
                            [this](iterator c) {
                                if (m_Fresh == 0 || c != at(m_Fresh))
                                    return;
                                _ring::link_next_fresh(c, m_Fresh, m_Stride);
                                if (m_Fresh)
                                    at(m_Fresh)->m_Flags = U();
                            });
    }
    void erase(const K& key, T*& value)
    {
        value = nullptr;
        auto* s = m_Index.find(key);
        if (s == m_Index.end() || !s->second)
            return;
        iterator c = s->second;
        _ring::erase(m_Index, m_Head, c);
        value = c->data();
    }
    void erase(iterator it) { _ring::erase(m_Index, m_Head, it); }
    void clear()
    {
        // Chunks 1 .. m_Fresh - 1 are not in the ring yet, so never bound.
        const std::size_t m = chunk_count();
        for (std::size_t k = 0; k < m; ++k) {
            if (k == 1 && m_Fresh > 1)
                k = m_Fresh;
            if (at(k)->m_Slot >= 0)
                _ring::unbind(m_Index, at(k));
        }
    }
    iterator end() const { return nullptr; }

    uint32 m_Stride = 0;
    // Changes with every resize: a chunk pointer kept from before points into freed memory.
    uint32 m_Generation = 0;
    mbuffer<unsigned char> m_Chunks;
    typename _ring::index_type m_Index;
    _chunk_data_head* m_Head = nullptr;
    // The highest chunk not yet bound since the resize, the only one of 1 .. m_Fresh in the ring
    // (see _cache_ring::link_first); 0 once every chunk is in.
    std::size_t m_Fresh = 0;

private:
    _chunk_data_head* at(std::size_t k) { return reinterpret_cast<_chunk_data_head*>(m_Chunks.data() + k * m_Stride); }
};

} // namespace pz
