/*
 * Ties one key value to the list of positions of its records. The tree node stores the key and the
 * first position; for non-unique keys the rest are chained through a 4-byte link in front of each
 * record, with kLastBit on the reference to the final one. read loads the first position,
 * read_recs walks the remaining chain, append and drop_last edit the list, and write followed by
 * write_recs puts it back. List nodes come from a shared cache through rec_allocator, and
 * _rec_data packs the count with the kCached and kLinksDirty flags.
 */
#include <Platform/Containers/Database/dbkey.h>

#include <Platform/Containers/Database/dbrecord.h>
#include <Platform/IO/ClusterStream.h>
#include <Platform/Utils/System.h>

namespace pz {

namespace {
template <class TCache> typename TCache::_node_type* DbKeyTakeNode(TCache& cache)
{
    typename TCache::_node_type* n = cache.take();
    if (!n && cache.increase(1))
        n = cache.take();
    return n;
}
} // namespace

template <class V, class O> typename dbkey<V, O>::_record_list_type* dbkey<V, O>::next(const _record_list_type* rec) const
{
    PZ_ASSERT(base_type::_rec_list != NULL && rec != NULL && DBK_IS_CACHED( base_type::_rec_data ));
    if (!rec || rec == last())
        return nullptr;
    return rec->m_Next;
}

template <class V, class O> bool dbkey<V, O>::append(O pos)
{
    if (!rec_allocator)
        return false;
    _record_list_type* n = DbKeyTakeNode(*rec_allocator);
    if (!n)
        return false;
    n->m_Data = pos;
    n->m_Next = nullptr;
    // While a node is in a list, m_FreeNext points backwards, and on the head it points to the
    // tail, so both ends are reached without a walk. After A, B and C are appended, C points back
    // to B, B to A, and A to C.
    if (!_rec_list) {
        _rec_list = n;
        n->m_FreeNext = n;
    } else {
        _record_list_type* tail = _rec_list->m_FreeNext;
        tail->m_Next = n;
        n->m_FreeNext = tail;
        _rec_list->m_FreeNext = n;
    }
    _rec_data = (_rec_data & ~kCountMask) | ((count() + 1) & kCountMask);
    return true;
}

template <class V, class O> void dbkey<V, O>::drop_last()
{
    _record_list_type* tail = last();
    if (!tail || !rec_allocator)
        return;
    if (tail == _rec_list)
        _rec_list = nullptr;
    else {
        _record_list_type* prev = tail->m_FreeNext;
        prev->m_Next = nullptr;
        _rec_list->m_FreeNext = prev;
    }
    rec_allocator->give_back(tail);
    _rec_data = (_rec_data & ~kCountMask) | ((count() - 1) & kCountMask);
}

template <class V, class O> bool dbkey<V, O>::read(Stream& s, _offsets_cache_type& cache, bool unique)
{
    int value = 0;
    unsigned int ref = 0;
    if (!s.Read(value) || !s.Read(ref))
        return false;
    key = static_cast<V>(value);
    rec_allocator = &cache;
    // A list still held here would not return to the cache, so discard_recs(true) has to come
    // first.
    _rec_list = nullptr;
    const uint32 keep = _rec_data & kLinksDirty;
    _rec_data = 0;
    // For a unique key the reference is taken whole and counts as complete; otherwise the flag
    // tells whether the first record is also the last.
    const bool complete = unique || (ref & kLastBit) != 0;
    if (!unique)
        ref &= ~kLastBit;
    if (!append(static_cast<O>(ref)))
        return false;
    _rec_data = 1u | keep | (complete ? kCached : 0u);
    return true;
}

template <class V, class O> bool dbkey<V, O>::read_recs(Stream& s)
{
    if (is_cached())
        return true;
    PZ_ASSERT(rec_allocator != NULL);
    if (!rec_allocator)
        return false;
    if (!_rec_list) {
        _rec_data = (_rec_data & kLinksDirty) | kCached;
        return true;
    }
    const long size = s.GetSize();
    // Brent's cycle test over the positions: a chain that comes back on itself is damaged.
    long mark = -1;
    unsigned long power = 1, lam = 0;
    long at = static_cast<long>(last()->m_Data);
    const uint32 before = count();
    for (;;) {
        if (at <= 0 || at > size - 4 || !s.Seek(at, Stream::eSeekStart))
            break;
        unsigned int link = 0;
        if (!s.Read(link))
            break;
        // Each link sits at the record before the one it names. For records at 100, 200 and 300,
        // the link at 100 is 200 and the one at 200 is 300 with kLastBit, so the walk ends without
        // reading at 300.
        const long nextPos = static_cast<long>(link & ~kLastBit);
        if (!append(static_cast<O>(nextPos)))
            break;
        if ((link & kLastBit) != 0) {
            _rec_data |= kCached;
            return true;
        }
        if (nextPos == mark)
            break;
        // The mark moves on after 1, 2, 4 and more steps, so a loop is caught once the stride is
        // at least its length.
        if (++lam == power) {
            mark = nextPos;
            power <<= 1;
            lam = 0;
        }
        at = nextPos;
    }
    // Leave the key as it was: a failed walk adds nothing.
    while (count() > before)
        drop_last();
    return false;
}

template <class V, class O> bool dbkey<V, O>::write(Stream& s, bool unique)
{
    PZ_ASSERT(base_type::_rec_list != NULL);
    unsigned int ref = _rec_list ? static_cast<unsigned int>(_rec_list->m_Data) : 0u;
    if (unique) {
        _rec_data &= ~kLinksDirty;
    } else if (is_cached() && count() == 1) {
        // A lone record has no link in front of it to carry the flag, so it goes into the node's
        // reference. An uncached key is written without it, which makes a later read walk the
        // chain.
        ref |= kLastBit;
        _rec_data &= ~kLinksDirty;
    }
    return s.Write(static_cast<int>(key)) && s.Write(ref);
}

template <class V, class O> bool dbkey<V, O>::write_recs(Stream& s)
{
    if (!is_cached() || !DBK_LINKS_DIRTY(_rec_data))
        return true;
    const uint32 n = count();
    _record_list_type* prev = _rec_list;
    for (uint32 k = 1; k < n && prev; ++k) {
        _record_list_type* cur = prev->m_Next;
        if (!cur)
            return false;
        unsigned int link = static_cast<unsigned int>(cur->m_Data) | (k == n - 1 ? kLastBit : 0u);
        if (!s.Seek(static_cast<long>(prev->m_Data), Stream::eSeekStart) || !s.Write(link))
            return false;
        prev = cur;
    }
    // The flag is cleared only after the last link, so a failed pass is repeated in full.
    _rec_data &= ~kLinksDirty;
    return true;
}

template <class V, class O> void dbkey<V, O>::discard_recs(bool all)
{
    if (!_rec_list) {
        _rec_data = 0;
        return;
    }
    PZ_ASSERT(rec_allocator != NULL);
    if (!rec_allocator)
        return;
    if (all) {
        for (_record_list_type* n = _rec_list; n;) {
            _record_list_type* nx = n->m_Next;
            rec_allocator->give_back(n);
            n = nx;
        }
        _rec_list = nullptr;
        _rec_data = 0;
        return;
    }
    if (count() <= 1 && _rec_list->m_Next == nullptr)
        return;
    // Dropped positions can be read back only through the links in the stream, so write_recs has
    // to run before this. kCached is cleared to make read_recs walk again.
    for (_record_list_type* n = _rec_list->m_Next; n;) {
        _record_list_type* nx = n->m_Next;
        rec_allocator->give_back(n);
        n = nx;
    }
    _rec_list->m_Next = nullptr;
    _rec_list->m_FreeNext = _rec_list;
    _rec_data = (_rec_data & kLinksDirty) | 1u;
}

template <class V, class O>
bool dbkey<V, O>::move_recs(Stream& src, Stream& dst, dbrecord& buf, bool unique, ClusterStream* cs, const void* extra)
{
    PZ_ASSERT(base_type::_rec_list != NULL && DBK_IS_CACHED( base_type::_rec_data ));
    (void)cs;
    const long link = unique ? 0 : 4;
    for (_record_list_type* n = _rec_list; n; n = n->m_Next) {
        if (!src.Seek(static_cast<long>(n->m_Data) + link, Stream::eSeekStart) || !buf.read(src, extra))
            return false;
        // Records are appended; the end is sought again because dst may be src itself.
        if (!dst.SeekEnd())
            return false;
        const long p = dst.Tell();
        if (p <= 0 || p > 0x7fffffffL)
            return false;
        // Zero bytes hold the place of the link until write_recs fills it in. The stored position
        // p is that of the link, which is why reading a body adds link to it.
        const int zero = 0;
        if ((link && dst.Write(&zero, 4) != 4) || !buf.write(dst, extra))
            return false;
        n->m_Data = static_cast<O>(p);
    }
    _rec_data |= kLinksDirty;
    return true;
}

template class dbkey<int, int>;

} // namespace pz
