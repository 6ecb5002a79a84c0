#pragma once
// pz::dbkey<TVal, TStreamOffset>: one key of a paged B-tree node and the positions of its records.
//
// On disk a key is  i32 value | u32 reference.  With duplicate keys the reference is the first
// record's position, bit 31 marking it as the only one; every record then starts with an i32 link
// to the next (bit 31: that one is the last).
//
//   key -> [P] -> [Q] -> [R | 0x80000000]      (links live at P and Q)
//
// In memory the known positions form a list of nodes of the database's chain_cache: m_Next leads
// to the next (null after the last) and the first node's m_FreeNext to the last, so appending is
// O(1). Only int/int is instantiated.
#include <Platform/Containers/chain_cache.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Types.h>

#define DBK_IS_CACHED(d) (((d)&0x80000000u) != 0)
#define DBK_LINKS_DIRTY(d) (((d)&0x40000000u) != 0)
#define DBK_COUNT(d) ((d)&0x3fffffffu)

namespace pz {

class dbrecord;
class ClusterStream;

template <class TVal, class TStreamOffset = int> class dbkey {
public:
    typedef TStreamOffset offset_type;
    typedef dbkey base_type;
    typedef chain_cache<TStreamOffset> _offsets_cache_type;
    typedef typename _offsets_cache_type::_node_type _record_list_type;
    enum : uint32 { kCached = 0x80000000u, kLinksDirty = 0x40000000u, kCountMask = 0x3fffffffu };
    static const uint32 kLastBit = 0x80000000u;

    TVal key;
    _record_list_type* _rec_list;
    uint32 _rec_data;
    _offsets_cache_type* rec_allocator; // where the list's nodes go back to

    void reset() { key = TVal(); _rec_list = nullptr; _rec_data = 0; rec_allocator = nullptr; }
    uint32 count() const { return _rec_data & kCountMask; }
    bool is_cached() const { return DBK_IS_CACHED(_rec_data); }
    _record_list_type* last() const { return _rec_list ? _rec_list->m_FreeNext : nullptr; }
    // The next record of a walk, null after the key's last.
    _record_list_type* next(const _record_list_type* rec) const;

    // Reads value and reference; false on a short read or without a list node.
    bool read(Stream& s, _offsets_cache_type& cache, bool unique);
    // Completes the list by following the links on disk. Each link must lie inside the stream and
    // the chain may not come back on itself: a damaged chain fails instead of looping.
    bool read_recs(Stream& s);
    bool write(Stream& s, bool unique);
    bool write_recs(Stream& s);
    void discard_recs(bool all);
    // Appends a position to a complete list; false without a list node.
    bool append(offset_type pos);
    // Drops the last position (undo of append).
    void drop_last();
    // Copies every record to the position of dst, recording the new positions.
    bool move_recs(Stream& src, Stream& dst, dbrecord& buf, bool unique, ClusterStream* cs, const void* extra);
    // Hands the list over to another key object and leaves this one empty.
    void move_to(dbkey& dst) { dst = *this; _rec_list = nullptr; _rec_data = 0; }
};

} // namespace pz
