/*
 * Moves a search tree node of up to N keys between memory and stream, and searches and extends it.
 * load reads the fixed layout, or hands over to load_packed for the delta-coded one, while flush
 * writes the fixed layout and then goes down into the children that are in memory. find locates a
 * key, and insert adds a record to the key at a given index, with store_record placing the body.
 * insert marks the node dirty, which is what makes a later flush write it.
 */
#include <Platform/Containers/Database/dbnode.h>

#include "dbappend.h"

#include <Platform/Containers/Database/dbrecord.h>
#include <Platform/IO/ClusterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Utils/System.h>

#include <climits>

namespace pz {

template <class K, unsigned N> void _dbnode<K, N>::clear()
{
    for (unsigned i = 0; i < N; ++i) {
        keys[i].discard_recs(true);
        keys[i].reset();
    }
    for (unsigned i = 0; i <= N; ++i) {
        children[i].pos = 0;
        // Child nodes are only let go, not deleted, so their owner must still have them.
        children[i].node = nullptr;
    }
    parent = nullptr;
    m_Header = 0;
}

template <class K, unsigned N>
bool _dbnode<K, N>::load(const offset_type& pos, Stream& s, _offsets_cache_type& cache, bool unique, bool packed)
{
    if (pos <= 0)
        return false;
    if (packed)
        return load_packed(pos, s, cache, unique);
    // One read of the whole node area; a node at the end of the stream may be shorter.
    unsigned char raw[kDiskSize];
    if (!s.Seek(static_cast<long>(pos), Stream::eSeekStart))
        return false;
    const unsigned long got = s.Read(raw, kDiskSize);
    if (got < 2)
        return false;
    const uint32 n = raw[0];
    if (n > N)
        return false;
    const bool leaf = (raw[1] & 1) != 0;
    // A count byte, a leaf byte, 8 bytes for each key and, in an internal node, 4 for each of the
    // n + 1 children: with 3 keys a leaf needs 26 bytes and an internal node 42.
    const unsigned long need = 2 + 8ul * n + (!leaf && n > 0 ? 4ul * (n + 1) : 0);
    if (got < need || (!leaf && n == 0))
        return false;
    BinMem m(raw, got, false);
    m.Seek(2, Stream::eSeekStart);
    set_leaf(leaf);
    set_count(0);
    for (uint32 i = 0; i < n; ++i) {
        if (!keys[i].read(m, cache, unique))
            return false;
        set_count(i + 1);
        // Keys must ascend: a node out of order is damaged.
        if (i > 0 && !(keys[i - 1].key < keys[i].key))
            return false;
    }
    if (!leaf) {
        // Only internal nodes need the size: it is a system call on a plain file stream.
        const long size = s.GetSize();
        for (uint32 i = 0; i <= n; ++i) {
            int c = 0;
            m.Read(c);
            if (c <= 0 || static_cast<long>(c) > size - 2)
                return false;
            children[i].pos = c;
            children[i].node = nullptr;
        }
    }
    set_dirty(false);
    return true;
}

template <class K, unsigned N>
bool _dbnode<K, N>::load_packed(const offset_type& pos, Stream& s, _offsets_cache_type& cache, bool unique)
{
    unsigned char raw[kDiskSize];
    if (!s.Seek(static_cast<long>(pos), Stream::eSeekStart))
        return false;
    const unsigned long got = s.Read(raw, kDiskSize);
    if (got < 1)
        return false;
    BinMem m(raw, got, false);
    unsigned char head = 0;
    m.Read(head);
    // The top bit of the single head byte marks a leaf and the other seven hold the count.
    const uint32 n = head & 0x7f;
    if (n >= 16 || n > N)
        return false;
    const bool leaf = (head & 0x80) != 0;
    set_leaf(leaf);
    set_count(0);
    if (n == 0)
        return leaf;
    const long size = s.GetSize();
    long long prevKey = 0, prevRef = 0;
    for (uint32 i = 0; i < n; ++i) {
        K& k = keys[i];
        if (unique) {
            int kv = 0, rv = 0;
            if (!ReadVar32(m, kv, i == 0) || !ReadVar32(m, rv, i == 0))
                return false;
            // The first key is absolute and the first reference is relative to the node; later
            // values are unsigned steps from the one before. At pos 1000, first values 5 and -200
            // followed by 3 and 40 give keys 5 and 8 with references 800 and 840. The sums are
            // 64-bit so that the range test can catch an overflow.
            long long key = i == 0 ? kv : prevKey + static_cast<unsigned int>(kv);
            long long ref = i == 0 ? static_cast<long long>(pos) + rv : prevRef + static_cast<unsigned int>(rv);
            if (key > INT_MAX || key < INT_MIN || ref > INT_MAX || ref < INT_MIN || (i > 0 && key <= prevKey))
                return false;
            prevKey = key;
            prevRef = ref;
            k.key = static_cast<int>(key);
            k.rec_allocator = &cache;
            k._rec_list = nullptr;
            k._rec_data = 0;
            if (!k.append(static_cast<offset_type>(ref)))
                return false;
        } else {
            if (!k.read(m, cache, true))
                return false;
            if (i > 0 && !(keys[i - 1].key < k.key))
                return false;
        }
        // A packed key counts as complete with one position, so read_recs will not look for a
        // chain.
        k._rec_data = K::kCached | 1u;
        set_count(i + 1);
    }
    if (!leaf) {
        long long c = pos;
        for (uint32 i = 0; i <= n; ++i) {
            int v = 0;
            if (!ReadVar32(m, v, false))
                return false;
            // The first child lies before the node and the rest follow in steps: at pos 1000,
            // values 600 and 50 give 400 and 450.
            c = i == 0 ? static_cast<long long>(pos) - static_cast<unsigned int>(v) : c + static_cast<unsigned int>(v);
            if (c <= 0 || c > size - 1)
                return false;
            children[i].pos = static_cast<offset_type>(c);
            children[i].node = nullptr;
        }
    }
    set_dirty(false);
    return true;
}

template <class K, unsigned N> bool _dbnode<K, N>::flush(const offset_type& pos, Stream& s, bool unique, bool single)
{
    // With single set, the node is written even when clean and its children are left alone.
    if (is_dirty() || single) {
        const uint32 n = count();
        unsigned char raw[kDiskSize];
        BinMem m(raw, kDiskSize, true);
        set_dirty(false);
        m.Write(static_cast<unsigned char>(n));
        m.Write(static_cast<unsigned char>(is_leaf() ? 1 : 0));
        for (uint32 i = 0; i < n; ++i)
            keys[i].write(m, unique);
        if (!is_leaf() && n > 0)
            for (uint32 i = 0; i <= n; ++i)
                m.Write(static_cast<int>(children[i].pos));
        const unsigned long len = static_cast<unsigned long>(m.Tell());
        if (pos <= 0 || !s.Seek(static_cast<long>(pos), Stream::eSeekStart) || s.Write(raw, len) != len) {
            set_dirty(true);
            return false;
        }
        // Links lie in front of the records, not in the node, so they need their own writes; if
        // one fails the node is dirty again and the next flush retries.
        if (!unique)
            for (uint32 i = 0; i < n; ++i)
                if (keys[i].is_cached() && !keys[i].write_recs(s)) {
                    set_dirty(true);
                    return false;
                }
    }
    // A clean node is still passed through, as a change may lie deeper.
    if (!single && !is_leaf())
        for (uint32 i = 0; i <= count(); ++i)
            if (children[i].node && !children[i].node->flush(children[i].pos, s, unique, false))
                return false;
    return true;
}

template <class K, unsigned N>
bool _dbnode<K, N>::store_record(const dbrecord& rec, const void* extra, Stream& s, ClusterStream& cs,
                                 const offset_type& reuse_pos, bool unique, bool no_record_body, offset_type& pos)
{
    const long link = unique ? 0 : 4;
    if (no_record_body) {
        pos = static_cast<offset_type>(rec.get_value());
        return true;
    }
    if (cs.IsOpen()) {
        if (!s.SeekEnd())
            return false;
        const long p = cs.PrepareWrite(static_cast<unsigned long>(link));
        if (p < 0 || p > INT_MAX - 4 || !rec.write(cs, extra) || !cs.EndWrite())
            return false;
        pos = static_cast<offset_type>(p + 4);
        return true;
    }
    if (reuse_pos != 0) {
        // Writing starts behind the link field, which write_recs fills in later. The record must
        // fit the old slot, as a longer one would run over what follows.
        if (!s.Seek(static_cast<long>(reuse_pos) + link, Stream::eSeekStart) || !rec.write(s, extra))
            return false;
        pos = reuse_pos;
        return true;
    }
    if (!db_seek_end(s))
        return false;
    // The position is taken before the link field is reserved, so it names the link and not the
    // body. Zero is refused because read_recs treats such a position as damage.
    const long p = s.Tell();
    if (p <= 0 || p > INT_MAX - link || (link && !db_reserve(s, link)) || !rec.write(s, extra))
        return false;
    pos = static_cast<offset_type>(p);
    return true;
}

template <class K, unsigned N>
bool _dbnode<K, N>::insert(uint32 index, const dbrecord& rec, const void* extra, Stream& s, ClusterStream& cs,
                           const offset_type& reuse_pos, _offsets_cache_type& cache, bool unique, bool no_record_body)
{
    K& k = keys[index];
    if (!k.rec_allocator)
        k.rec_allocator = &cache;
    // The whole chain must be in memory first, so that the new record goes behind the true last
    // one. An empty key passes as cached with no records.
    if (!k.read_recs(s))
        return false;
    offset_type pos = 0;
    // The record is stored before the list changes, so a failed write leaves the list without the
    // new position.
    if (!store_record(rec, extra, s, cs, reuse_pos, unique, no_record_body, pos))
        return false;
    if (!k.is_cached())
        System::Assert(false, "DBK_IS_CACHED( base_type::_rec_data )", PZ_FUNC_NAME, __FILE__, __LINE__);
    if (!k.append(pos))
        return false;
    k._rec_data |= K::kLinksDirty;
    set_dirty(true);
    return true;
}

template <class K, unsigned N> uint32 _dbnode<K, N>::find(const K& key, int& status) const
{
    uint32 lo = 0, hi = count();
    while (lo < hi) {
        uint32 mid = (lo + hi) / 2;
        if (keys[mid].key < key.key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Here lo is the first key not less than the one sought. With keys 10, 20 and 30, 20 gives
    // status 1 at index 1; 25 gives index 2 with status 0 in a leaf or 2 in an internal node; 40
    // gives 0 at index 3 in a leaf, but 3 at index 2 in an internal node, meaning past the last
    // key.
    if (lo < count() && keys[lo].key == key.key)
        status = 1;
    else if (is_leaf())
        status = 0;
    else if (lo < count() || count() == 0)
        status = 2;
    else {
        status = 3;
        return count() - 1;
    }
    return lo;
}

template class _dbnode<dbkey<int, int>, 15>;

} // namespace pz
