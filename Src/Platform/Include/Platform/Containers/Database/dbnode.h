#pragma once
// pz::_dbnode<TKey, NKeys>: one node of a paged B-tree, in memory and on disk.
//
// Normal form, at the node's position (186 bytes reserved for NKeys = 15):
//   u8 count | u8 flags (bit 0 leaf) | count x (i32 key, u32 reference) | internal: (count+1) x i32 child
// Packed form (read only): a count byte (bit 7 leaf) then variable-length integers.
// Only dbkey<int, int> with 15 keys is instantiated.
#include <Platform/Containers/Database/dbkey.h>
#include <Platform/Types.h>

// Header word: count 0-7, index in parent 8-15, leaf 16, dirty 17, pins 18-23.
#define BTN_GET_KEYS_COUNT(n) ((n)->m_Header & 0xffu)

namespace pz {

template <class TKey, unsigned NKeys> class _dbnode {
public:
    typedef typename TKey::offset_type offset_type;
    typedef typename TKey::_offsets_cache_type _offsets_cache_type;
    static const unsigned kMaxKeys = NKeys;
    static const unsigned kDiskSize = 2 + NKeys * 8 + (NKeys + 1) * 4;

    struct _child {
        offset_type pos;
        _dbnode* node;
    };

    uint32 m_Header;
    _child children[NKeys + 1];
    _dbnode* parent;
    TKey keys[NKeys];
    // The node cache's two recency links follow the node (mru_lru_list's ring node).

    uint32 count() const { return m_Header & 0xffu; }
    void set_count(uint32 n) { m_Header = (m_Header & ~0xffu) | (n & 0xffu); }
    uint32 index() const { return (m_Header >> 8) & 0xffu; }
    void set_index(uint32 i) { m_Header = (m_Header & ~0xff00u) | ((i & 0xffu) << 8); }
    bool is_leaf() const { return (m_Header & 0x10000u) != 0; }
    void set_leaf(bool b) { m_Header = b ? (m_Header | 0x10000u) : (m_Header & ~0x10000u); }
    bool is_dirty() const { return (m_Header & 0x20000u) != 0; }
    void set_dirty(bool b) { m_Header = b ? (m_Header | 0x20000u) : (m_Header & ~0x20000u); }
    uint32 pins() const { return (m_Header >> 18) & 0x3fu; }
    void pin() { if (pins() < 0x3fu) m_Header += 1u << 18; }
    void unpin() { if (pins() > 0) m_Header -= 1u << 18; }

    // Back to an empty leaf with no parent; the keys give their lists back.
    void clear();
    bool load(const offset_type& pos, Stream& s, _offsets_cache_type& cache, bool unique, bool packed);
    bool flush(const offset_type& pos, Stream& s, bool unique, bool single);
    bool insert(uint32 index, const dbrecord& rec, const void* extra, Stream& s, ClusterStream& cs,
                const offset_type& reuse_pos, _offsets_cache_type& cache, bool unique, bool no_record_body);
    // Where the next record would go: stores rec and gives its position (no key is touched).
    static bool store_record(const dbrecord& rec, const void* extra, Stream& s, ClusterStream& cs,
                             const offset_type& reuse_pos, bool unique, bool no_record_body, offset_type& pos);
    // Lower bound of key: status 1 equal, 2 descend into child i, 3 descend into child n (i = n-1),
    // 0 leaf without the key (i is where it would go).
    uint32 find(const TKey& key, int& status) const;

private:
    bool load_packed(const offset_type& pos, Stream& s, _offsets_cache_type& cache, bool unique);
};

} // namespace pz
