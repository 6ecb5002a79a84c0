/*
 * Maintains a disk-based B-tree that maps int keys to chains of records, in a stream that can hold
 * several tables. Nodes are read on demand into an LRU cache, and a node's place in the file is
 * known only to its parent's child slot, or to the header for the root. Insertion splits full
 * nodes and deletion refills lean ones on the way down, so neither has to climb back. With
 * m_bShadow set, changed nodes go to new pages and the header written after them switches to the
 * new tree; m_Fresh, m_Pending and m_Spare track those pages between flushes.
 */
#include <Platform/Containers/Database/dbtable.h>

#include "dbappend.h"

#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace pz {

namespace {
// Passed as the file name when open() or _load_rec() reports damaged data as a wrong-version
// error.
const char kDbTableImplFile[] = "Src/Platform/Include/Platform/Containers/Database/db_table_impl";
// Tied to the 15 keys a node may hold: a full node splits into 7 + 1 + 7, and two nodes of 7 merge
// with their separator into 15. Changing one number without the other breaks _split() and
// _merge().
const uint32 kDbMinDegreeKeys = 7; // every node but the root holds at least this many
// Stands in m_FreeRecSizes for a freed record whose length could not be measured. While it is on
// top of that stack, insert() leaves the free list alone and appends.
const uint32 kDbUnknownSize = 0xffffffffu;
// A tree of minimum degree 8 in 2 GiB is far lower; anything deeper is a damaged file.
const int kDbMaxDepth = 32;
// Headers up to this size are put together in memory and written with one call. The size varies
// because extra_header_size() is part of it.
const long kDbHeaderInMemoryMax = 524288;
// Room beyond an insert's free-space limit within which the volume is asked again before each
// insert, and how long an answer holds at most.
const int64 kDbSpaceSlack = 1 << 20;
// In microseconds, so an answer about free space is kept for a tenth of a second.
const int64 kDbSpaceAnswerUs = 100000;

// Makes a slot forget its record list without walking or releasing it. Callers use it once the key
// has been copied to another slot or its records discarded, so the stale slot no longer refers to
// a list that belongs elsewhere.
template <class TKey> void DbVacate(TKey& k)
{
    k._rec_list = nullptr;
    k._rec_data = 0;
}

// Tells whether width bytes at pos lie within size bytes. Position 0 is refused because the free
// lists use 0 for "none". Subtracting the width instead of adding it to pos avoids overflow with a
// huge position from a damaged file. With size 100 and width 4, 96 passes and 97 does not.
bool DbInBounds(long pos, long width, long size) { return pos > 0 && pos <= size - width; }

// Appends a value and reports whether it was stored. The container signals a failed allocation
// through a flag on its allocator, so the caller has to look at the result.
template <class T, class V> bool DbKeep(V& list, T value)
{
    list.push_back(value);
    if (!list.is_alloc_failed())
        return true;
    // The flag would otherwise still be set at the next append and make a successful one look
    // failed.
    list.get_allocator().set_alloc_failed(false);
    return false;
}
} // namespace

// ---- node cache ----

template <class K, unsigned N> void dbtable<K, N>::_nodes_cache_type::unlink(_lru_node_type* n)
{
    // Leaves n's own links as they were, so a caller has to link it in again at once. There are no
    // null checks because the list is a ring.
    n->m_Back->m_Fwd = n->m_Fwd;
    n->m_Fwd->m_Back = n->m_Back;
}

template <class K, unsigned N> void dbtable<K, N>::_nodes_cache_type::link_after(_lru_node_type* at, _lru_node_type* n)
{
    // n takes over at's forward link before that link is changed; the other order would lose the
    // rest of the ring.
    n->m_Fwd = at->m_Fwd;
    n->m_Back = at;
    at->m_Fwd->m_Back = n;
    at->m_Fwd = n;
}

// Makes a node the newest eviction candidate. Going forward, the ring runs from older nodes to
// newer ones, ends at the anchor, and has the root right after the anchor. The root is skipped
// here because it keeps that place, and the anchor because linking a node after itself would break
// the ring.
template <class K, unsigned N> void dbtable<K, N>::_nodes_cache_type::mark_used(_node_type* node)
{
    _lru_node_type*& anchor = base_type::m_Anchor;
    _lru_node_type* n = base_type::_lru_node(node);
    if (!node || !anchor || n == anchor || node == m_pTable->m_pRoot)
        return;
    // Between the anchor and the root, then the anchor itself: the newest of the candidates.
    unlink(n);
    link_after(anchor, n);
    anchor = n;
}

// Puts the root directly after the anchor. Call it whenever m_pRoot changes or new nodes may have
// been linked in at that spot.
template <class K, unsigned N> void dbtable<K, N>::_nodes_cache_type::place_root(_node_type* node)
{
    _lru_node_type*& anchor = base_type::m_Anchor;
    _lru_node_type* n = base_type::_lru_node(node);
    if (!node || !anchor || anchor->m_Fwd == n)
        return;
    if (n == anchor) {
        // The node is already the newest candidate, so moving the anchor back by one leaves it
        // right after the anchor without relinking anything.
        anchor = anchor->m_Back;
        return;
    }
    unlink(n);
    link_after(anchor, n);
}

// Tells whether a node may leave the cache: it must be unpinned, not the root, and without loaded
// children.
template <class K, unsigned N> bool dbtable<K, N>::_nodes_cache_type::evictable(_node_type* n) const
{
    if (n->pins() != 0 || n == m_pTable->m_pRoot)
        return false;
    // A loaded child points to its parent and has its file position stored there, so evicting the
    // parent first would leave both references dangling. As a result, the ancestors of a loaded
    // node stay loaded too.
    if (!n->is_leaf())
        for (uint32 i = 0; i <= n->count() && i <= N; ++i)
            if (n->children[i].node)
                return false;
    return true;
}

// Returns the parent's slot that holds this node's file position, or null when no parent slot
// points back to the node, as with the root or a node not linked into the tree.
template <class K, unsigned N>
typename dbtable<K, N>::_offset_type* dbtable<K, N>::_nodes_cache_type::written_at(_node_type* n) const
{
    _node_type* p = n->parent;
    return p && p->children[n->index()].node == n ? &p->children[n->index()].pos : nullptr;
}

template <class K, unsigned N> void dbtable<K, N>::_nodes_cache_type::write_ahead()
{
    // Every change of position puts out the file stream's buffer: a node written on its own costs
    // the way there and the way back to the end, a run of them shares the way back.
    // Only nodes of the fewest keys a node but the root holds: until something is deleted every
    // later write of such a node is at least as long, so it covers the early one and the file
    // ends with the bytes it always had, the unused ends of node areas included. Under shadow
    // writes a node's place is chosen when it is written, which stays with eviction and flush.
    _lru_node_type*& anchor = base_type::m_Anchor;
    // The exact type is compared, so a stream class derived from BinFile does not take part
    // either.
    if (!anchor || m_pTable->m_bShadow || m_pTable->m_bShrinks || typeid(m_pTable->_stream()) != typeid(BinFile))
        return;
    // If the next node to be evicted is clean, the coming eviction writes nothing and there is no
    // trip to share.
    _lru_node_type* cand = base_type::_candidate();
    if (cand == anchor || !cand->m_Data.is_dirty() || !evictable(&cand->m_Data) || !written_at(&cand->m_Data))
        return;
    // The candidate itself is left to free_node(), so up to four node writes come together.
    const int kAhead = 3;
    int n = 0;
    for (_lru_node_type* l = cand->m_Fwd; n < kAhead && l != anchor; l = l->m_Fwd) {
        _node_type* node = &l->m_Data;
        _offset_type* at =
            node->is_dirty() && node->count() == kDbMinDegreeKeys && evictable(node) ? written_at(node) : nullptr;
        if (!at)
            continue;
        // Attempts are counted, not successes, so a failing stream is tried at most three times
        // per call.
        ++n;
        // A node that cannot be written stays dirty; its eviction tries again and reports it.
        node->flush(*at, m_pTable->_stream(), m_pTable->m_Header.unique_key, true);
    }
}

// Writes a node back if needed and unlinks it from its parent. The order matters: the parent's
// slot is cleared only after the write succeeded, so a failed write leaves the node in the tree
// with its changes. A node that no parent slot points to is cleared without being written.
template <class K, unsigned N> bool dbtable<K, N>::_nodes_cache_type::free_node(_node_type* n)
{
    if (!evictable(n))
        return false;
    _node_type* p = n->parent;
    if (p && p->children[n->index()].node == n) {
        _offset_type& at = p->children[n->index()].pos;
        // Under shadow writes this may replace the position in the parent's slot and mark the
        // parent dirty, so it has to come before the flush that uses the position.
        if (n->is_dirty() && !m_pTable->_shadow_place(at, p))
            return false;
        if (!n->flush(at, m_pTable->_stream(), m_pTable->m_Header.unique_key, false)) {
            System::Assert(false, "false", PZ_FUNC_NAME, "Src/Platform/Include/Platform/Containers/Database/db_table", 798);
            return false;
        }
        p->children[n->index()].node = nullptr;
    }
    clear_node(n);
    return true;
}

// Frees a cache node and hands it out uncleared, or returns null. Any unpinned node without loaded
// children can be the one evicted, so callers pin whatever they still need before calling.
template <class K, unsigned N> typename dbtable<K, N>::_node_type* dbtable<K, N>::_nodes_cache_type::take()
{
    write_ahead();
    _node_type* n = base_type::free_lru();
    // Growth links the new nodes in right after the anchor, where the root belongs.
    if (n && m_pTable->m_pRoot)
        place_root(m_pTable->m_pRoot);
    return n;
}

// ---- table ----

template <class K, unsigned N>
dbtable<K, N>::dbtable() : m_pDatabase(nullptr), m_nPosition(0), m_pRoot(nullptr), m_Cache(this), m_bPacked(false)
{
    _reset_header();
}

template <class K, unsigned N> dbtable<K, N>::~dbtable() { close(); }

// Clears the header to that of an empty version 2 table. The cluster free list uses -1 for "none",
// while the node and record lists use 0, which the memset already gives.
template <class K, unsigned N> void dbtable<K, N>::_reset_header()
{
    std::memset(&m_Header, 0, sizeof(m_Header));
    m_Header.version = 2;
    m_Header.cluster_free_head = -1;
}

// Must match the fields _write_header() puts out. A version 2 table without clusters takes 6 + 4 +
// 4 + 16 + 4 + 12 = 46 bytes, one with clusters 50, and a version 0 table 24, each plus the extra
// header.
template <class K, unsigned N> long dbtable<K, N>::header_size() const
{
    long size = (m_Header.version > 0 ? 6 : 0) + 4 + 4 + 16;
    if (m_Header.version >= 1)
        size += 4 + (m_Header.cluster_size ? 4 : 0);
    if (m_Header.version >= 2)
        size += 12;
    return size + extra_header_size();
}

// A node does not know its own position; it is looked up in the parent's slot, or in the header
// when there is no parent.
template <class K, unsigned N> typename dbtable<K, N>::_offset_type dbtable<K, N>::_node_pos(const _node_type* n) const
{
    return n->parent ? n->parent->children[n->index()].pos : m_Header.root;
}

// Guards a place that is about to be overwritten because the file calls it free or a record. It
// must lie in the table's data area and clear of the database directory, of the table headers, and
// of the nodes from the given one up to the root with their children. Nodes off that path are not
// compared.
template <class K, unsigned N> bool dbtable<K, N>::_is_free_area(long pos, long width, const _node_type* node) const
{
    const long size = _stream().GetSize();
    if (pos < _data_start() || width < 0 || pos > size - width)
        return false;
    // Both ranges exclude their end: 4 bytes at 100 and 4 bytes at 104 do not overlap, since 104 <
    // 104 is false.
    auto overlaps = [pos, width](long at, long n) { return pos < at + n && at < pos + width; };
    // A directory entry and the shortest table header that follows it.
    for (std::size_t i = 0; i < m_pDatabase->table_count(); ++i)
        if (overlaps(static_cast<long>(m_pDatabase->table_at(i).position), 36 + 24))
            return false;
    for (const _node_type* n = node; n; n = n->parent) {
        if (overlaps(static_cast<long>(_node_pos(n)), kNodeDiskSize))
            return false;
        if (!n->is_leaf())
            for (uint32 j = 0; j <= n->count(); ++j)
                if (overlaps(static_cast<long>(n->children[j].pos), kNodeDiskSize))
                    return false;
    }
    return true;
}

// Checks the records of one key before their links are rewritten. A link takes the first 4 bytes
// of a record, so that width is enough.
template <class K, unsigned N> bool dbtable<K, N>::_check_chain(const K& k, const _node_type* node) const
{
    // Links we wrote ourselves since the chain was read are known good.
    if (DBK_LINKS_DIRTY(k._rec_data))
        return true;
    for (const _record_list_type* r = k._rec_list; r; r = r->m_Next)
        if (!_is_free_area(static_cast<long>(r->m_Data), 4, node))
            return false;
    return true;
}

// Registers the table, reads and checks its header, sizes the cache and loads the root. A raw
// table has no signature and counts as version 0, which has neither the cluster fields nor the
// page fields. The header fields are first read into locals and copied to m_Header after the
// position checks.
template <class K, unsigned N>
bool dbtable<K, N>::open(const database_type& database, const wchar* name, uint32 cache_bytes, bool raw, bool packed)
{
    PZ_ASSERT(database.is_open() && sizeof( typename database_type::offset_type ) == sizeof( _offset_type ));
    close();
    m_pDatabase = const_cast<database_type*>(&database);
    const _offset_type t = m_pDatabase->_add_table(name, this, false);
    if (t < 0 || !database.get_stream()) {
        m_pDatabase = nullptr;
        return false;
    }
    m_nPosition = t;
    Stream& s = _stream();
    if (!s.Seek(static_cast<long>(t), Stream::eSeekStart))
        return false;
    _table_header_type& h = m_Header;
    h.version = 0;
    if (!raw) {
        char sig[6];
        if (s.Read(sig, 6) != 6 || std::memcmp(sig, "ASBT", 4) != 0 || sig[5] != 0 || (sig[4] != '1' && sig[4] != '2'))
            return false;
        h.version = sig[4] - '0';
    }
    int root = 0, cfree = -1, next = 0, fnode = 0, frec = 0;
    unsigned int flags = 0, csize = 0, pages = 0, left = 0, keys = 0, recs = 0;
    if (!s.Read(root) || !s.Read(flags))
        return false;
    if (h.version >= 1) {
        // The free cluster head is in the file only when the cluster size is not zero; reading it
        // regardless would shift every field after it.
        if (!s.Read(csize) || (csize && !s.Read(cfree)))
            return false;
    }
    if (h.version >= 2 && (!s.Read(pages) || !s.Read(next) || !s.Read(left)))
        return false;
    if (!s.Read(keys) || !s.Read(recs) || !s.Read(fnode) || !s.Read(frec) || !load_extra_header(s))
        return false;
    // Positions taken from the file must lie inside it, past the table's header, before anything
    // follows them. The cluster size sizes a buffer: a cluster larger than the table's data is
    // damage even while the table is empty, and is refused before anything is allocated.
    h.cluster_size = csize;
    const long size = s.GetSize();
    const long start = _data_start();
    auto inData = [start, size](long pos, long width) { return pos >= start && DbInBounds(pos, width, size); };
    // The sums are done in long long because the counts come from the file: 30,000,000 pages left
    // times 186 is 5,580,000,000, which would wrap in 32 bits and could pass the test. The root
    // needs just 2 bytes, which is all create() writes for an empty leaf.
    if (!inData(root, 2) || (fnode != 0 && !inData(fnode, 4)) || (frec != 0 && !inData(frec, 4)) ||
        (left != 0 && (!inData(next, 2) || static_cast<long long>(next) + 186LL * left > size)) ||
        (csize != 0 && static_cast<long long>(csize) + 4 > static_cast<long long>(size < INT_MAX ? size : INT_MAX) - start)) {
        h.cluster_size = 0;
        return false;
    }
    h.root = root;
    h.unique_key = (flags & 1) != 0;
    h.no_record_body = (flags & 2) != 0;
    h.reuse_records = (flags & 4) != 0;
    h.need_pack = (flags & 8) != 0;
    h.cluster_free_head = csize ? cfree : -1;
    h.page_nodes = pages;
    h.next_page_node = next;
    h.page_nodes_left = left;
    h.key_count = keys;
    h.rec_count = recs;
    h.free_node_head = fnode;
    h.free_rec_head = frec;
    m_bPacked = packed;
    m_nKnownSize = 0;
    if (!validate()) {
        _reset_header();
        m_pDatabase->_remove_table(this);
        m_pDatabase = nullptr;
        PZ_SET_LAST_ERROR_AT(Exception::eWrongVersion, 0, 121, kDbTableImplFile, nullptr);
        return false;
    }
    // The floor gives 6320 / 648 = 9 nodes even when cache_bytes is 0, and 65536 bytes give 101.
    // The cache needs room for a whole path, since a loaded node keeps its ancestors loaded.
    std::size_t nodes = (cache_bytes > 6320 ? cache_bytes : 6320) / 648;
    if (!m_Cache.grow(nodes))
        return false;
    _node_type* r = m_Cache.take();
    if (!r)
        return false;
    r->clear();
    r->set_leaf(true);
    if (!r->load(h.root, s, m_pDatabase->offs_cache(), h.unique_key, packed) ||
        !m_Cluster.Open(&s, h.cluster_size, h.cluster_free_head, false)) {
        r->clear();
        return false;
    }
    m_pRoot = r;
    m_Cache.place_root(r);
    m_nCacheBytes = cache_bytes;
    // m_Committed mirrors the header as the file has it. Shadow writes change it apart from
    // m_Header, and revert() takes the version from it.
    m_Committed = m_Header;
    m_Fresh.clear();
    m_Pending.clear();
    return true;
}

// Writes a header and an empty root leaf, then has open() read them back, so a new table goes
// through the same checks as an existing one.
template <class K, unsigned N>
bool dbtable<K, N>::create(const database_type& database, const wchar* name, uint32 cache_bytes, bool unique, bool reuse,
                           uint32 cluster_size, uint32 page_bytes, bool no_record_body)
{
    PZ_ASSERT(database.is_open() && !database.is_read_only() && sizeof( typename database_type::offset_type ) == sizeof( _offset_type ));
    const bool unique_key = unique;
    PZ_ASSERT(!no_record_body || unique_key);
    // Without record bodies the stored position is itself the value, and there is no record in the
    // file whose first bytes could hold the link to a second one. Each key can therefore have just
    // one.
    if (no_record_body && !unique_key)
        return false;
    close();
    m_pDatabase = const_cast<database_type*>(&database);
    const _offset_type t = database.get_stream() ? m_pDatabase->_add_table(name, this, true) : -1;
    if (t < 0) {
        m_pDatabase = nullptr;
        return false;
    }
    m_nPosition = t;
    _reset_header();
    _table_header_type& h = m_Header;
    h.unique_key = unique;
    h.no_record_body = no_record_body;
    h.reuse_records = reuse;
    // Clusters are used only by tables that have record bodies and do not reuse freed records; for
    // the others the requested size is dropped.
    h.cluster_size = (!no_record_body && !reuse) ? cluster_size : 0;
    h.page_nodes = page_bytes / kNodeDiskSize;
    h.root = t + static_cast<_offset_type>(header_size());
    // The header describes the first block of pages before it exists. With 4 pages per block and
    // the root at 1000, it says that the next free page follows the root and that 3 are left.
    if (h.page_nodes) {
        h.next_page_node = h.root + static_cast<_offset_type>(kNodeDiskSize);
        h.page_nodes_left = h.page_nodes - 1;
    }
    Stream& s = _stream();
    if (!_flush_header(s))
        return false;
    // Zero makes _get_free_node_offset() reserve a whole new block at the end of the stream. When
    // the header ends the stream, the first page of that block is the root position already
    // written, and the counters come out as written too.
    h.page_nodes_left = 0;
    _offset_type pos = 0;
    if (!_get_free_node_offset(pos))
        return false;
    const unsigned char emptyLeaf[2] = {0, 1};
    if (!s.Seek(static_cast<long>(pos), Stream::eSeekStart) || s.Write(emptyLeaf, 2) != 2)
        return false;
    // The header on disk already tells where the root and the page are.
    h.root = pos;
    // open() starts with close(). The root is still null at this point, so nothing is flushed; the
    // table is only unregistered and read again from the file.
    return open(database, name, cache_bytes, false, false);
}

template <class K, unsigned N> bool dbtable<K, N>::_flush_header(Stream& s) { return _write_header(s, m_Header); }

// Writes the given header at the table's position. The header is a parameter because shadow writes
// sometimes put out a changed copy of m_Committed instead of m_Header.
template <class K, unsigned N> bool dbtable<K, N>::_write_header(Stream& s, const _table_header_type& h)
{
    const long size = header_size();
    // Built in memory, the header reaches the stream as one write, and a failure while building it
    // leaves the stream untouched. Otherwise the fields go straight to the stream, which then has
    // to be positioned first.
    const bool viaMemory = m_pDatabase->get_kind() != database_type::eNeverFlushed && size <= kDbHeaderInMemoryMax;
    BinMem mem(static_cast<int>(size > 0 ? size : 64));
    Stream& out = viaMemory ? static_cast<Stream&>(mem) : s;
    if (!viaMemory && !s.Seek(static_cast<long>(m_nPosition), Stream::eSeekStart))
        return false;
    bool ok = true;
    if (h.version > 0) {
        const char sig[6] = {'A', 'S', 'B', 'T', static_cast<char>('0' + h.version), 0};
        ok = out.Write(sig, 6) == 6;
    }
    // The same bits are tested in open(): a unique table that reuses records is stored as 1 + 4 =
    // 5.
    const unsigned int flags = (h.unique_key ? 1u : 0u) | (h.no_record_body ? 2u : 0u) | (h.reuse_records ? 4u : 0u) |
                               (h.need_pack ? 8u : 0u);
    ok = ok && out.Write(static_cast<int>(h.root)) && out.Write(flags);
    if (h.version >= 1) {
        ok = ok && out.Write(static_cast<unsigned int>(h.cluster_size));
        if (h.cluster_size)
            ok = ok && out.Write(static_cast<int>(h.cluster_free_head));
    }
    if (h.version >= 2)
        ok = ok && out.Write(static_cast<unsigned int>(h.page_nodes)) && out.Write(static_cast<int>(h.next_page_node)) &&
             out.Write(static_cast<unsigned int>(h.page_nodes_left));
    ok = ok && out.Write(static_cast<unsigned int>(h.key_count)) && out.Write(static_cast<unsigned int>(h.rec_count)) &&
         out.Write(static_cast<int>(h.free_node_head)) && out.Write(static_cast<int>(h.free_rec_head)) &&
         flush_extra_header(out);
    if (!ok || !viaMemory)
        return ok;
    const unsigned long n = static_cast<unsigned long>(mem.GetSize());
    return s.Seek(static_cast<long>(m_nPosition), Stream::eSeekStart) && s.Write(mem.GetBuffer(), n) == n;
}

// Writes changed nodes and then the header. Without shadow writes the nodes go back to their own
// places. With them, the file's old tree stays whole until the new header is written, so nodes
// before header is the order that has to be kept.
template <class K, unsigned N> bool dbtable<K, N>::flush()
{
    if (!m_pRoot || !m_pDatabase || m_pDatabase->is_read_only())
        return false;
    Stream& s = _stream();
    if (m_bShadow) {
        if (!_flush_shadow(m_pRoot, m_Header.root, nullptr) || !_flush_header(s))
            return false;
        // The pages the old tree leaves are free once the new header is in the file, not while
        // it may still be held back in the stream's buffer.
        if (m_pDatabase->get_kind() == database_type::eFile) {
            BinFile* file = dynamic_cast<BinFile*>(&s);
            if (!file || !file->Flush())
                return false;
        }
        // From here the fresh pages belong to the file's tree, so m_Fresh is emptied and the next
        // change to such a node moves it again. The pages the old tree used become spare.
        m_Committed = m_Header;
        m_Fresh.clear();
        for (std::size_t i = 0; i < m_Pending.size(); ++i)
            if (!DbKeep(m_Spare, m_Pending[i]))
                break; // a page that finds no room is only lost to reuse
        m_Pending.clear();
        return true;
    }
    if (!m_pRoot->flush(m_Header.root, s, m_Header.unique_key, false))
        return false;
    // The cluster object keeps the current free head while records are added and removed; the
    // header gets it just before being written.
    if (m_Header.cluster_size && m_Cluster.IsOpen())
        m_Header.cluster_free_head = static_cast<_offset_type>(m_Cluster.GetFreeHead());
    return _flush_header(s);
}

// A fresh page was handed out since the last header write, so the tree in the file does not use it
// and it may be overwritten in place.
template <class K, unsigned N> bool dbtable<K, N>::_is_fresh(_offset_type pos) const
{
    for (std::size_t i = 0; i < m_Fresh.size(); ++i)
        if (m_Fresh[i] == pos)
            return true;
    return false;
}

// Gives a changed node a new page unless it already has a fresh one. If the file's tree has the
// node at 5000 and 9000 is free, at becomes 9000 and 5000 goes to m_Pending. A second write before
// the next flush finds 9000 fresh and stays there.
template <class K, unsigned N> bool dbtable<K, N>::_shadow_place(_offset_type& at, _node_type* parent)
{
    if (!m_bShadow || _is_fresh(at))
        return true;
    _offset_type pos = 0;
    if (!_get_free_node_offset(pos))
        return false;
    if (!DbKeep(m_Pending, at))
        return false; // the new page stays fresh, unused
    // at refers to the parent's slot or to the header's root. The parent's contents have changed
    // with it, so the parent must be written too, and the move passes up to the root.
    at = pos;
    if (parent)
        parent->set_dirty(true);
    return true;
}

// Writes the loaded part of a subtree, children first. Placing a child can change its position and
// mark this node dirty, so testing the node before its children would miss that. Nodes already
// evicted were written by free_node().
template <class K, unsigned N>
bool dbtable<K, N>::_flush_shadow(_node_type* node, _offset_type& at, _node_type* parent)
{
    if (!node->is_leaf())
        for (uint32 i = 0; i <= node->count() && i <= N; ++i)
            if (_node_type* c = node->children[i].node)
                if (!_flush_shadow(c, node->children[i].pos, node))
                    return false;
    if (!node->is_dirty())
        return true;
    return _shadow_place(at, parent) && node->flush(at, _stream(), m_Header.unique_key, true);
}

// Gives up the page of a node that left the tree. Without shadow writes its first bytes are
// overwritten with the free list's link right away.
template <class K, unsigned N> bool dbtable<K, N>::_release_node_page(_offset_type pos)
{
    if (!m_bShadow)
        return _push_free(m_Header.free_node_head, pos);
    // A page taken since the header was written is free at once; one of the file's tree only
    // once the next header is written.
    for (std::size_t i = 0; i < m_Fresh.size(); ++i)
        if (m_Fresh[i] == pos) {
            // The order of m_Fresh has no meaning, so the last entry can fill the gap.
            m_Fresh[i] = m_Fresh.back();
            m_Fresh.pop_back();
            return DbKeep(m_Spare, pos);
        }
    return DbKeep(m_Pending, pos);
}

// Moves the spare pages, known only in memory, to the free list in the file so that a later
// session can use them. close() calls it after a successful flush; the links are written before
// the header that makes them reachable.
template <class K, unsigned N> bool dbtable<K, N>::_link_spare_pages()
{
    if (m_Spare.empty())
        return true;
    Stream& s = _stream();
    // The pages are no tree's: a cut here leaves them out of the list, and nothing else.
    while (!m_Spare.empty()) {
        if (!_push_free(m_Header.free_node_head, m_Spare.back()))
            return false;
        m_Spare.pop_back();
    }
    if (!_flush_header(s))
        return false;
    m_Committed = m_Header;
    return true;
}

// Drops the changes held in memory and opens the table again from the file. When opening fails,
// the spare pages set aside here are lost to reuse.
template <class K, unsigned N> bool dbtable<K, N>::revert()
{
    database_type* db = m_pDatabase;
    if (!db || !m_pRoot)
        return false;
    // The name has to be copied first, because detach() takes the table off the database's list,
    // where the name is kept.
    wchar name[DB_TABLE_NAME_LEN + 1] = {};
    for (std::size_t i = 0; i < db->table_count(); ++i)
        if (db->table_at(i)._table == this)
            std::memcpy(name, db->table_at(i).name, sizeof(name));
    const bool raw = m_Committed.version == 0, packed = m_bPacked;
    // The spare pages are free in the file's tree whichever header it holds; the pages taken
    // or left by the failed update are not reused, as that header may be either one.
    vector<_offset_type> spare;
    // Both detach() and open(), through close(), empty m_Spare, so the pages wait in a local list
    // until the table is open again.
    spare.swap(m_Spare);
    detach();
    if (!open(*db, name, m_nCacheBytes, raw, packed))
        return false;
    m_Spare.swap(spare);
    return true;
}

// Lets go of everything without writing, so unsaved changes are lost; close() flushes first.
// Clearing m_pRoot also tells iterators that still exist not to touch their node, which went with
// the cache.
template <class K, unsigned N> void dbtable<K, N>::detach()
{
    if (m_pRoot) {
        m_Cache.release();
        m_pRoot = nullptr;
    }
    _reset_header();
    m_Cluster.Close();
    m_FreeRecSizes.clear();
    m_Fresh.clear();
    m_Pending.clear();
    m_Spare.clear();
    // A negative value means there is no answer yet, so _has_room() asks the volume at the next
    // insert.
    m_nSpaceFree = -1;
    m_bNearFull = false;
    m_bShrinks = false;
    // The window keeps a pointer to the stream and bytes read from it, and both must go before
    // another stream is used.
    m_Window.reset();
    if (m_pDatabase) {
        m_pDatabase->_remove_table(this);
        m_pDatabase = nullptr;
    }
}

template <class K, unsigned N> void dbtable<K, N>::close()
{
    if (m_pRoot && m_pDatabase && !m_pDatabase->is_read_only() && flush() && m_bShadow)
        _link_spare_pages();
    detach();
}

template <class K, unsigned N> unsigned long dbtable<K, N>::mem_size(unsigned long* count) const
{
    if (count)
        *count = static_cast<unsigned long>(m_Cache.size());
    return static_cast<unsigned long>(m_Cache.size() * _nodes_cache_type::node_bytes());
}

// Adapts the table to the stream the database has now. The remembered size belonged to the earlier
// stream and is forgotten, while the cluster free list goes on from the head held in memory.
template <class K, unsigned N> bool dbtable<K, N>::convert_file()
{
    m_nKnownSize = 0;
    if (m_Header.cluster_size && m_Cluster.IsOpen() && m_pDatabase)
        m_Cluster.Open(m_pDatabase->get_stream(), m_Header.cluster_size, m_Cluster.GetFreeHead(), false);
    return true;
}

// Finds a page for a node: first a spare one under shadow writes, then the file's free list, then
// the end of the stream or the current block of pages. Under shadow writes each page handed out is
// noted in m_Fresh; without that, _shadow_place() would move the node again.
template <class K, unsigned N> bool dbtable<K, N>::_get_free_node_offset(_offset_type& pos)
{
    if (m_bShadow && !m_Spare.empty()) {
        pos = m_Spare.back();
        m_Spare.pop_back();
        return DbKeep(m_Fresh, pos);
    }
    Stream& s = _stream();
    _table_header_type& h = m_Header;
    const long size = s.GetSize();
    if (h.free_node_head != 0) {
        int next = 0;
        // A whole node will be written there.
        if (!_is_free_area(h.free_node_head, kNodeDiskSize, m_pRoot) ||
            !s.Seek(static_cast<long>(h.free_node_head), Stream::eSeekStart) || !s.Read(next) ||
            (next != 0 && !DbInBounds(next, 4, size)) || next == h.free_node_head)
            return false;
        // Under shadow writes the header in the file stops listing the page before a node is
        // written there: a cut update would otherwise leave the list running through that node.
        if (m_bShadow) {
            _table_header_type listed = m_Committed;
            listed.free_node_head = next;
            if (!_write_header(s, listed))
                return false;
            m_Committed.free_node_head = next;
        }
        pos = h.free_node_head;
        h.free_node_head = next;
        return !m_bShadow || DbKeep(m_Fresh, pos);
    }
    if (h.page_nodes == 0) {
        if (!db_seek_end(s))
            return false;
        const long p = s.Tell();
        // Positions are stored in the file as 32-bit ints, so a page has to end below INT_MAX.
        if (p <= 0 || p > INT_MAX - static_cast<long>(kNodeDiskSize) || !db_reserve(s, kNodeDiskSize))
            return false;
        pos = static_cast<_offset_type>(p);
        return !m_bShadow || DbKeep(m_Fresh, pos);
    }
    if (h.page_nodes_left == 0) {
        if (!db_seek_end(s))
            return false;
        const long p = s.Tell();
        const long long bytes = static_cast<long long>(h.page_nodes) * kNodeDiskSize;
        if (p <= 0 || p + bytes > INT_MAX || !db_reserve(s, static_cast<long>(bytes)))
            return false;
        // With 4 pages per block the whole block is reserved at once; the lines below hand out its
        // first page and leave 3, so the next three calls need no reservation.
        h.next_page_node = static_cast<_offset_type>(p);
        h.page_nodes_left = h.page_nodes;
    }
    pos = h.next_page_node;
    h.next_page_node += static_cast<_offset_type>(kNodeDiskSize);
    --h.page_nodes_left;
    return !m_bShadow || DbKeep(m_Fresh, pos);
}

// Makes an empty dirty leaf with a page of its own. The caller still has to enter it in the
// parent's child slots and clear the leaf flag for an inner node.
template <class K, unsigned N>
typename dbtable<K, N>::_node_type* dbtable<K, N>::_create_new_node(_node_type* parent, _offset_type& pos)
{
    // Taking a cache node may evict any unpinned node without loaded children, and the parent
    // could be one.
    if (parent)
        parent->pin();
    _node_type* n = m_Cache.take();
    if (parent)
        parent->unpin();
    if (!n)
        return nullptr;
    n->clear();
    n->set_leaf(true);
    if (!_get_free_node_offset(pos)) {
        // No page was found, so the unused cache node goes back as the first choice for the next
        // eviction.
        m_Cache.mark_lru(n);
        return nullptr;
    }
    n->set_dirty(true);
    n->parent = parent;
    m_Cache.mark_used(n);
    return n;
}

// Returns child i, where i runs from 0 to the key count, reading it from the file if needed; null
// means damage, a failed read or a full cache. The child comes back unpinned, so a later load may
// evict it unless the caller pins it.
template <class K, unsigned N>
typename dbtable<K, N>::_node_type* dbtable<K, N>::_load_child(_node_type* node, uint32 i)
{
    if (!node || node->is_leaf() || i > node->count())
        return nullptr;
    _node_type* c = node->children[i].node;
    if (!c) {
        // The child's keys must lie strictly between the nearest separators on its whole path,
        // not only its parent's: then every walk meets keys in ascending order, so a file whose
        // nodes share children (or link back up the tree) cannot make a walk revisit a node, and
        // no walk outgrows the file. The path itself is bounded too.
        const _offset_type cpos = node->children[i].pos;
        if (cpos < _data_start())
            return nullptr;
        bool hasLo = false, hasHi = false;
        int lo = 0, hi = 0, depth = 0;
        uint32 at = i;
        // If the root has keys 10 and 50, its child 1 has 20 and 30, and that node's child 0 is
        // wanted, the first round finds 20 as the upper limit and the root gives 10 as the lower
        // one. A child position equal to that of a node on the path would be a cycle and is
        // refused.
        for (const _node_type* p = node; p; at = p->index(), p = p->parent) {
            if (++depth > kDbMaxDepth || _node_pos(p) == cpos)
                return nullptr;
            if (!hasLo && at > 0) {
                hasLo = true;
                lo = p->keys[at - 1].key;
            }
            if (!hasHi && at < p->count()) {
                hasHi = true;
                hi = p->keys[at].key;
            }
        }
        node->pin();
        c = m_Cache.take();
        node->unpin();
        if (!c)
            return nullptr;
        c->clear();
        c->set_leaf(true);
        bool ok = c->load(cpos, _stream(), m_pDatabase->offs_cache(), m_Header.unique_key, m_bPacked);
        // An empty child or keys out of range are a damaged file (load checked their order).
        if (ok && c->count() == 0)
            ok = false;
        if (ok && hasLo && !(lo < c->keys[0].key))
            ok = false;
        if (ok && hasHi && !(c->keys[c->count() - 1].key < hi))
            ok = false;
        if (!ok) {
            c->clear();
            m_Cache.mark_lru(c);
            return nullptr;
        }
        // Linked in only after the checks, so a damaged node does not become part of the tree.
        node->children[i].node = c;
    }
    c->parent = node;
    c->set_index(i);
    m_Cache.mark_used(c);
    return c;
}

// Walks down from the given node and returns the node and slot of the key, or a null node. A child
// that cannot be loaded gives the same result as an absent key.
template <class K, unsigned N>
typename dbtable<K, N>::_search_result dbtable<K, N>::_search(_node_type* node, const K& key, bool exact, int pos)
{
    (void)exact;
    (void)pos;
    while (node) {
        m_Cache.mark_used(node);
        int st = 0;
        // find() sets st to 1 for a hit and to 0 when the walk ends here. With 2 the key belongs
        // in the child at i, and with any other value in the child after i.
        uint32 i = node->find(key, st);
        if (st == 1)
            return {node, i};
        if (st == 0)
            break;
        node = _load_child(node, st == 2 ? i : i + 1);
    }
    return {nullptr, 0};
}

// Splits the full child y at slot i of x, which must have room for one more key. Of y's 15 keys, 0
// to 6 stay, 7 moves up into x, and 8 to 14 go to the new right neighbour z. Nothing in the tree
// has changed yet if z cannot be made.
template <class K, unsigned N> bool dbtable<K, N>::_split(_node_type* x, uint32 i, _node_type* y)
{
    // y must outlast the allocation of z, which may evict nodes; _create_new_node() pins x itself.
    y->pin();
    _offset_type zpos = 0;
    _node_type* z = _create_new_node(x, zpos);
    y->unpin();
    if (!z)
        return false;
    const uint32 t = kDbMinDegreeKeys; // 7 keys each side, key 7 goes up
    z->set_leaf(y->is_leaf());
    for (uint32 j = 0; j < t; ++j) {
        z->keys[j] = y->keys[j + t + 1];
        DbVacate(y->keys[j + t + 1]);
    }
    z->set_count(t);
    if (!y->is_leaf()) {
        // Children 8 to 15 become 0 to 7 of z. The old slots are emptied so that a child is linked
        // from one parent only, which evictable() and written_at() depend on.
        for (uint32 j = 0; j <= t; ++j) {
            z->children[j] = y->children[j + t + 1];
            y->children[j + t + 1].node = nullptr;
            y->children[j + t + 1].pos = 0;
            if (_node_type* c = z->children[j].node) {
                c->set_index(j);
                c->parent = z;
                m_Cache.mark_used(c);
            }
        }
    }
    y->set_count(t);
    const uint32 xn = x->count();
    // Runs from the top down so that no slot is overwritten before it has been copied.
    for (uint32 j = xn + 1; j > i + 1; --j) {
        x->children[j] = x->children[j - 1];
        if (_node_type* c = x->children[j].node) {
            c->set_index(j);
            m_Cache.mark_used(c);
        }
    }
    x->children[i + 1].pos = zpos;
    x->children[i + 1].node = z;
    z->set_index(i + 1);
    z->parent = x;
    for (uint32 j = xn; j > i; --j)
        x->keys[j] = x->keys[j - 1];
    x->keys[i] = y->keys[t];
    DbVacate(y->keys[t]);
    x->set_count(xn + 1);
    y->set_dirty(true);
    x->set_dirty(true);
    return true;
}

// Puts a new key into the leaf where it belongs; x must not be full. A full child is split before
// it is entered, so there is room for the key that a later split sends up.
template <class K, unsigned N>
typename dbtable<K, N>::_search_result dbtable<K, N>::_insert_non_full(_node_type* x, const K& key)
{
    while (x) {
        uint32 i = 0, n = x->count();
        while (i < n && x->keys[i].key < key.key)
            ++i;
        if (x->is_leaf()) {
            for (uint32 j = n; j > i; --j)
                x->keys[j] = x->keys[j - 1];
            x->keys[i] = key;
            x->keys[i].rec_allocator = &m_pDatabase->offs_cache();
            x->set_count(n + 1);
            x->set_dirty(true);
            return {x, i};
        }
        _node_type* c = _load_child(x, i);
        if (!c)
            break;
        if (c->count() >= N) {
            if (!_split(x, i, c))
                break;
            // The split put a new separator at slot i. If the new key is greater, it belongs in
            // the right half.
            if (x->keys[i].key < key.key)
                ++i;
        }
        x = _load_child(x, i);
    }
    return {nullptr, 0};
}

// Adds a record under a key, creating the key if needed. False is returned when the volume would
// get too full, when a unique key exists already, or when reading or writing fails. The record
// goes to a freed place of the same length if the newest one fits, and otherwise to new space.
template <class K, unsigned N> bool dbtable<K, N>::insert(const int& key, const dbrecord& rec, uint32 min_free, const void* extra)
{
    // Packed nodes would be overwritten by larger normal ones: a packed table is read only.
    if (!m_pRoot || !m_pDatabase || m_pDatabase->is_read_only() || m_bPacked)
        return false;
    if (m_pDatabase->get_kind() == database_type::eFile && min_free != 0 && !_has_room(min_free))
        return false;
    Stream& s = _stream();
    _table_header_type& h = m_Header;
    // A freed record is taken only for a record of its own size, and the list head moves only
    // once the record is stored.
    _offset_type reusePos = 0, reuseNext = 0;
    // m_FreeRecSizes is a stack that runs parallel to the front of the file's free record list. It
    // covers just the records freed since the table was opened; when it is empty, the rest of the
    // list is left alone.
    if (h.reuse_records && !h.no_record_body && h.cluster_size == 0 && h.free_rec_head != 0 && !m_FreeRecSizes.empty() &&
        m_FreeRecSizes.back() != kDbUnknownSize) {
        BinMem probe(256);
        if (!rec.write(probe, extra))
            return false;
        // The record is written to memory first to learn its length. A 40-byte record takes a
        // freed place of 40 bytes, but not one of 44.
        if (static_cast<uint32>(probe.GetSize()) == m_FreeRecSizes.back()) {
            int next = 0;
            const long size = s.GetSize();
            const long width = probe.GetSize() + (h.unique_key ? 0 : 4);
            if (!_is_free_area(h.free_rec_head, width, m_pRoot) ||
                !s.Seek(static_cast<long>(h.free_rec_head), Stream::eSeekStart) || !s.Read(next) ||
                (next != 0 && !DbInBounds(next, 4, size)))
                return false;
            reusePos = h.free_rec_head;
            reuseNext = next;
        }
    }
    K k;
    k.reset();
    k.key = key;
    _search_result at = _search(m_pRoot, k, true, 2);
    bool newKey = false;
    if (!at.node) {
        m_Cache.mark_used(m_pRoot);
        if (m_pRoot->count() >= N) {
            _offset_type pos = 0;
            _node_type* r = _create_new_node(nullptr, pos);
            if (!r)
                return false;
            _node_type* old = m_pRoot;
            // The full root becomes child 0 of a new, empty root and is then split. This is how
            // the tree gains a level, and it keeps the leaves at equal depth.
            r->set_leaf(false);
            r->children[0].pos = h.root;
            r->children[0].node = old;
            old->set_index(0);
            old->parent = r;
            // The header and m_pRoot change before the cache calls, because mark_used() ignores
            // whatever node m_pRoot names and would skip the old root.
            h.root = pos;
            m_pRoot = r;
            m_Cache.place_root(r);
            m_Cache.mark_used(old);
            if (!_split(r, 0, old))
                return false;
        }
        at = _insert_non_full(m_pRoot, k);
        if (!at.node)
            return false;
        ++h.key_count;
        newKey = true;
    } else if (h.unique_key) {
        return false;
    } else {
        // The links of the key's records are rewritten at the next flush: positions read from
        // the file must be records of this table before anything is written.
        K& found = at.node->keys[at.index];
        if (!found.read_recs(s) || !_check_chain(found, at.node))
            return false;
    }
    // Near the limit each record goes to the file as it did with a seek before every append: the
    // next insert's query then finds the volume as it always did.
    const bool placed = !m_bNearFull || reusePos != 0 || h.no_record_body || m_Cluster.IsOpen() || s.SeekEnd();
    if (!placed || !at.node->insert(at.index, rec, extra, s, m_Cluster, reusePos, m_pDatabase->offs_cache(),
                                    h.unique_key, h.no_record_body)) {
        if (newKey) {
            // The key went into a leaf that had room; taking it out again keeps the tree valid.
            _node_type* leaf = at.node;
            leaf->keys[at.index].discard_recs(true);
            for (uint32 j = at.index; j + 1 < leaf->count(); ++j)
                leaf->keys[j] = leaf->keys[j + 1];
            DbVacate(leaf->keys[leaf->count() - 1]);
            leaf->set_count(leaf->count() - 1);
            leaf->set_dirty(true);
            --h.key_count;
        }
        return false;
    }
    // A failed insert has already returned, so the freed place stays listed until it holds a
    // record. The list head and the size stack move together, or sizes would be matched to the
    // wrong places.
    if (reusePos != 0) {
        h.free_rec_head = reuseNext;
        m_FreeRecSizes.pop_back();
    }
    ++h.rec_count;
    return true;
}

// Tells whether the volume has min_free bytes left, reusing the last answer where that is sound.
// With 10,000,000 bytes free at stream size 5,000,000 and the stream now at 6,000,000, 9,000,000
// remain; for a min_free of 1,000,000 the limit is 2,048,576, so the volume is not asked.
template <class K, unsigned N> bool dbtable<K, N>::_has_room(uint32 min_free)
{
    const long size = _stream().GetSize();
    const int64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    const StringW& path = m_pDatabase->m_Path;
    // The stream's growth is what this database took of the volume since it was asked; the slack
    // covers whole blocks and the file system's own records. Other writers on the volume get a
    // short time only.
    if (!m_bNearFull && m_nSpaceFree >= 0 && size >= m_nSpaceAtSize && now - m_nSpaceAskedUs < kDbSpaceAnswerUs &&
        pz::wcscmp(m_SpacePath.GetString(), path.GetString()) == 0 &&
        m_nSpaceFree - (size - m_nSpaceAtSize) >= static_cast<int64>(min_free) + kDbSpaceSlack)
        return true;
    const int64 free = System::FreeSpace(path.GetString());
    // If the path cannot be stored, the answer cannot be tied to a volume. It is dropped, and the
    // near-full flag makes the next insert ask again.
    if (pz::wcscmp(m_SpacePath.GetString(), path.GetString()) != 0 && !m_SpacePath.SetString(path.GetString())) {
        m_nSpaceFree = -1;
        m_bNearFull = true;
    } else {
        m_nSpaceFree = free;
        m_nSpaceAtSize = size;
        m_nSpaceAskedUs = now;
        m_bNearFull = free < static_cast<int64>(min_free) + kDbSpaceSlack;
    }
    // The slack decides when to ask again, not whether the insert may go ahead.
    return free >= static_cast<int64>(min_free);
}

// Reads one record by its position: from clusters, through the read-ahead window, or straight from
// the stream. Tables without record bodies return the position itself as the value.
template <class K, unsigned N> bool dbtable<K, N>::_load_rec(const _offset_type& pos, dbrecord& rec, const void* extra)
{
    if (m_Header.no_record_body) {
        rec.set_value(static_cast<long>(pos));
        return true;
    }
    Stream& s = _stream();
    // In a table with repeated keys a record starts with a 4-byte link to the next one, which has
    // to be skipped.
    const long link = m_Header.unique_key ? 0 : 4;
    // A damaged position must not steer the seek: past the end of a growing memory stream the
    // seek itself would grow it to that size.
    const bool clusters = m_Header.cluster_size && m_Cluster.IsOpen();
    if (clusters ? !_rec_readable(static_cast<long>(pos) - 4, 4) : !_rec_readable(static_cast<long>(pos), link)) {
        PZ_SET_LAST_ERROR_AT(Exception::eWrongVersion, 0, 121, kDbTableImplFile, nullptr);
        return false;
    }
    if (clusters) {
        return s.Seek(static_cast<long>(pos) - 4, Stream::eSeekStart) &&
               m_Cluster.PrepareRead(static_cast<unsigned long>(link)) && rec.read(m_Cluster, extra);
    }
    // Nothing writes a file opened read-only through this database: its bytes may be kept.
    if (m_pDatabase->is_read_only() && m_pDatabase->get_kind() == database_type::eFile)
        return m_Window.start(s, static_cast<long>(pos) + link) && rec.read(m_Window, extra);
    return s.Seek(static_cast<long>(pos) + link, Stream::eSeekStart) && rec.read(s, extra);
}

// Checks a position against the table's start and the stream's size. The size is asked for only
// when the remembered one does not cover the position, so reading many records costs few queries.
// open() and convert_file() set it to 0, which makes the next read ask.
template <class K, unsigned N> bool dbtable<K, N>::_rec_readable(long pos, long width)
{
    if (pos < _data_start())
        return false;
    if (pos <= m_nKnownSize - width)
        return true;
    m_nKnownSize = _stream().GetSize();
    return DbInBounds(pos, width, m_nKnownSize);
}

// ---- deletion ----

template <class K, unsigned N> bool dbtable<K, N>::_push_free(_offset_type& head, _offset_type pos)
{
    Stream& s = _stream();
    if (!s.Seek(static_cast<long>(pos), Stream::eSeekStart) || !s.Write(static_cast<int>(head)))
        return false;
    // The head moves only after the link is in the file, so a failed write leaves the list as it
    // was.
    head = pos;
    return true;
}

// Frees the records of one key. The whole chain is checked before the first write, so a bad
// position is refused while counters and lists are still unchanged.
template <class K, unsigned N> bool dbtable<K, N>::_release_recs(K& k, const _node_type* node)
{
    Stream& s = _stream();
    if (!k.rec_allocator)
        k.rec_allocator = &m_pDatabase->offs_cache();
    if (!k.read_recs(s))
        return false;
    // Each freed record gets the free list's link written over its first bytes.
    if (m_Header.reuse_records && !m_Header.no_record_body)
        for (_record_list_type* pos = k._rec_list; pos; pos = pos->m_Next)
            if (pos->m_Data && !_is_free_area(static_cast<long>(pos->m_Data), 4, node))
                return false;
    const uint32 n = k.count();
    // The header's count comes from the file and may be too low; stopping at 0 keeps it from
    // wrapping round.
    m_Header.rec_count = m_Header.rec_count >= n ? m_Header.rec_count - n : 0;
    if (m_Header.reuse_records && !m_Header.no_record_body) {
        const long link = m_Header.unique_key ? 0 : 4;
        dbrecord* buf = get_record();
        for (_record_list_type* pos = k._rec_list; pos; pos = pos->m_Next) {
            if (!pos->m_Data) {
                System::Assert(false, "pos->_data", PZ_FUNC_NAME, __FILE__, __LINE__);
                continue;
            }
            // Remember the freed size so that only a record of that size takes the place.
            uint32 size = kDbUnknownSize;
            const long start = static_cast<long>(pos->m_Data) + link;
            // The length is found by reading the record and looking where the stream stands
            // afterwards. This has to come before _push_free(), which writes over the record's
            // first bytes.
            if (buf && s.Seek(start, Stream::eSeekStart) && buf->read(s, nullptr) && s.Tell() >= start)
                size = static_cast<uint32>(s.Tell() - start);
            if (!_push_free(m_Header.free_rec_head, pos->m_Data))
                return false;
            // Pushed after the list head has moved, so the top of the stack describes the head of
            // the list.
            m_FreeRecSizes.push_back(size);
        }
    } else if (m_Header.cluster_size && m_Cluster.IsOpen()) {
        for (_record_list_type* pos = k._rec_list; pos; pos = pos->m_Next)
            if (!s.Seek(static_cast<long>(pos->m_Data) - 4, Stream::eSeekStart) || !m_Cluster.FreeClusters())
                return false;
    }
    k.discard_recs(true);
    return true;
}

// Joins children i and i + 1 of x with the key between them and returns the joined node. Both
// children hold 7 keys at this point, so the result has 7 + 1 + 7 = 15 and is exactly full.
template <class K, unsigned N>
typename dbtable<K, N>::_node_type* dbtable<K, N>::_merge(_node_type* x, uint32 i)
{
    _node_type* c1 = _load_child(x, i);
    if (!c1)
        return nullptr;
    // Loading the right child may evict nodes, and the left one is not otherwise protected.
    c1->pin();
    _node_type* c2 = _load_child(x, i + 1);
    c1->unpin();
    if (!c2)
        return nullptr;
    const uint32 nobjs = kDbMinDegreeKeys;
    PZ_ASSERT(BTN_GET_KEYS_COUNT( c1 ) == nobjs && BTN_GET_KEYS_COUNT( c2 ) == nobjs);
    _node_type* y = c1;
    _node_type* z = c2;
    const uint32 yn = y->count(), zn = z->count();
    if (yn + 1 + zn > N)
        return nullptr;
    for (uint32 j = 0; j < zn; ++j) {
        // The right node's keys go to slots 8 to 14, leaving slot 7 for the separator that comes
        // down from x.
        y->keys[yn + 1 + j] = z->keys[j];
        DbVacate(z->keys[j]);
    }
    if (!z->is_leaf())
        for (uint32 j = 0; j <= zn; ++j) {
            y->children[yn + 1 + j] = z->children[j];
            z->children[j].node = nullptr;
            if (_node_type* c = y->children[yn + 1 + j].node) {
                c->set_index(yn + 1 + j);
                c->parent = y;
                m_Cache.mark_used(c);
            }
        }
    // Saved now because shifting x's children overwrites this slot, and the page still has to be
    // released.
    const _offset_type zpos = x->children[i + 1].pos;
    x->children[i + 1].node = nullptr;
    z->clear();
    m_Cache.mark_lru(z);
    y->keys[yn] = x->keys[i];
    DbVacate(x->keys[i]);
    y->set_count(yn + 1 + zn);
    const uint32 xn = x->count();
    for (uint32 j = i; j + 1 < xn; ++j)
        x->keys[j] = x->keys[j + 1];
    DbVacate(x->keys[xn - 1]);
    for (uint32 j = i + 1; j < xn; ++j) {
        x->children[j] = x->children[j + 1];
        if (_node_type* c = x->children[j].node)
            c->set_index(j);
    }
    x->children[xn].node = nullptr;
    x->children[xn].pos = 0;
    x->set_count(xn - 1);
    y->set_dirty(true);
    x->set_dirty(true);
    if (!_release_node_page(zpos))
        return nullptr;
    return y;
}

// Takes off a root that has no keys and a single child, as a merge of the root's last two children
// leaves it. The child becomes the root and the tree loses a level.
template <class K, unsigned N> bool dbtable<K, N>::_shrink()
{
    if (!m_pRoot || m_pRoot->count() != 0 || m_pRoot->is_leaf())
        return true;
    _node_type* c = _load_child(m_pRoot, 0);
    if (!c)
        return false;
    _node_type* old = m_pRoot;
    const _offset_type oldPos = m_Header.root;
    m_Header.root = old->children[0].pos;
    m_pRoot = c;
    m_Cache.place_root(c);
    // Without a parent, _node_pos() takes the position from the header, which was set from the old
    // root's slot above.
    c->parent = nullptr;
    c->set_index(0);
    old->children[0].node = nullptr;
    old->clear();
    m_Cache.mark_lru(old);
    return _release_node_page(oldPos);
}

// Removes a key from the subtree at x. Before a child is entered it is given more than 7 keys, so
// losing one cannot leave it too small. target is the key whose records are to be freed; it
// differs from key while a neighbour that replaces the target is being taken out of its leaf.
template <class K, unsigned N> bool dbtable<K, N>::_delete(_node_type* x, const K& key, const int& target)
{
    if (!x || m_bPacked)
        return false;
    // Later writes of a node may now be shorter than earlier ones, which write_ahead() relies on
    // not happening, so writing ahead stops.
    m_bShrinks = true;
    // Rebalancing happens on the way down: an absent key must not reshape the tree first.
    if (x == m_pRoot && !_search(m_pRoot, key, true, 2).node)
        return false;
    m_Cache.mark_used(x);
    int st = 0;
    uint32 i = x->find(key, st);
    if (st == 0)
        return false;
    if (st == 1) {
        // A key that is merely moving to another node must keep its records, hence the comparison
        // with target.
        if (x->keys[i].key == target && !_release_recs(x->keys[i], x))
            return false;
        if (x->is_leaf()) {
            const uint32 nobjects = x->count(), nobj = i;
            PZ_ASSERT(nobjects > nobj);
            for (uint32 j = i; j + 1 < nobjects; ++j)
                x->keys[j] = x->keys[j + 1];
            DbVacate(x->keys[nobjects - 1]);
            x->set_count(nobjects - 1);
            x->set_dirty(true);
            return true;
        }
        x->pin();
        _node_type* y = _load_child(x, i);
        _node_type* z = nullptr;
        bool ok = false;
        if (y && y->count() > kDbMinDegreeKeys) {
            // The key sits in an inner node, so the greatest key of the left subtree replaces it.
            // When 50 is deleted and 47 is the greatest key on its left, 47 is removed from its
            // leaf and written over 50.
            _node_type* leaf = y;
            while (leaf && !leaf->is_leaf())
                leaf = _load_child(leaf, leaf->count());
            if (leaf) {
                m_Cache.mark_used(leaf);
                K moved;
                // The records are handed to the local key before its slot is removed, so they
                // survive the removal and move up with it.
                leaf->keys[leaf->count() - 1].move_to(moved);
                ok = _delete(y, moved, target);
                x->keys[i] = moved;
                x->set_dirty(true);
            }
        } else if (y && (y->pin(), z = _load_child(x, i + 1), y->unpin(), z) && z->count() > kDbMinDegreeKeys) {
            // The mirror case: the left child has no key to spare, so the smallest key of the
            // right subtree moves up.
            _node_type* leaf = z;
            while (leaf && !leaf->is_leaf())
                leaf = _load_child(leaf, 0);
            if (leaf) {
                m_Cache.mark_used(leaf);
                K moved;
                leaf->keys[0].move_to(moved);
                ok = _delete(z, moved, target);
                x->keys[i] = moved;
                x->set_dirty(true);
            }
        } else if (y && z) {
            // Neither child can give a key, so both are joined around the deleted one, which is
            // then removed from the joined node one level down.
            _node_type* m = _merge(x, i);
            ok = m && _delete(m, key, target);
        }
        x->unpin();
        return ok;
    }
    const uint32 n = x->count();
    const uint32 ci = st == 2 ? i : n;
    _node_type* c = _load_child(x, ci);
    if (!c)
        return false;
    if (c->count() > kDbMinDegreeKeys || n == 0)
        return _delete(c, key, target);
    // x, c and both neighbours have to be in the cache together, and each load could evict one of
    // the others. Nothing is loaded from the file between the unpins and the moves below.
    x->pin();
    c->pin();
    _node_type* l = nullptr;
    _node_type* r = nullptr;
    bool loaded = true;
    if (ci > 0) {
        l = _load_child(x, ci - 1);
        loaded = l != nullptr;
    }
    if (loaded && ci < n) {
        if (l)
            l->pin();
        r = _load_child(x, ci + 1);
        if (l)
            l->unpin();
        loaded = r != nullptr;
    }
    c->unpin();
    x->unpin();
    if (!loaded)
        return false;
    if (l && l->count() > kDbMinDegreeKeys) {
        // Borrow from the left: c gains a first key through x.
        const uint32 cn = c->count(), ln = l->count();
        for (uint32 j = cn; j > 0; --j)
            c->keys[j] = c->keys[j - 1];
        if (!c->is_leaf())
            for (uint32 j = cn + 1; j > 0; --j) {
                c->children[j] = c->children[j - 1];
                if (_node_type* g = c->children[j].node) {
                    g->set_index(j);
                    m_Cache.mark_used(g);
                }
            }
        // Keys rotate through the parent to stay in order. With 30 last on the left, 40 between
        // the nodes and 45 first in c, 40 moves to the front of c and 30 takes its place in x.
        c->keys[0] = x->keys[ci - 1];
        x->keys[ci - 1] = l->keys[ln - 1];
        DbVacate(l->keys[ln - 1]);
        if (!c->is_leaf()) {
            // The left neighbour's last subtree lies between the two rotated keys, so it has to go
            // along as c's first child.
            c->children[0] = l->children[ln];
            l->children[ln].node = nullptr;
            l->children[ln].pos = 0;
            if (_node_type* g = c->children[0].node) {
                g->set_index(0);
                g->parent = c;
                m_Cache.mark_used(g);
            }
        }
        c->set_count(cn + 1);
        l->set_count(ln - 1);
        l->set_dirty(true);
        c->set_dirty(true);
        x->set_dirty(true);
    } else if (r && r->count() > kDbMinDegreeKeys) {
        // Borrow from the right: c gains a last key through x.
        const uint32 cn = c->count(), rn = r->count();
        c->keys[cn] = x->keys[ci];
        x->keys[ci] = r->keys[0];
        for (uint32 j = 0; j + 1 < rn; ++j)
            r->keys[j] = r->keys[j + 1];
        DbVacate(r->keys[rn - 1]);
        if (!c->is_leaf()) {
            c->children[cn + 1] = r->children[0];
            if (_node_type* g = c->children[cn + 1].node) {
                g->set_index(cn + 1);
                g->parent = c;
                m_Cache.mark_used(g);
            }
            for (uint32 j = 0; j < rn; ++j) {
                r->children[j] = r->children[j + 1];
                if (_node_type* g = r->children[j].node)
                    g->set_index(j);
            }
            r->children[rn].node = nullptr;
            r->children[rn].pos = 0;
        }
        c->set_count(cn + 1);
        r->set_count(rn - 1);
        r->set_dirty(true);
        c->set_dirty(true);
        x->set_dirty(true);
    } else {
        // Neither neighbour can spare a key, so c is joined with the right one, or with the left
        // one when c is the last child. In both cases the joined node covers the range of the key
        // being deleted.
        c = _merge(x, r ? ci : ci - 1);
        if (!c)
            return false;
    }
    return _delete(c, key, target);
}

// ---- iteration ----

template <class K, unsigned N> dbtable<K, N>::iterator::iterator(iterator&& o) noexcept
    : table(o.table), node(o.node), index(o.index), current(o.current)
{
    // An iterator holds one pin on its node. Clearing the source passes that pin on, so it is not
    // given back twice.
    o.table = nullptr;
    o.node = nullptr;
    o.current = nullptr;
}

template <class K, unsigned N> typename dbtable<K, N>::iterator& dbtable<K, N>::iterator::operator=(iterator&& o) noexcept
{
    if (this != &o) {
        // Once the table is closed its cache is released and the node pointer is dead, so
        // is_open() is asked before the node is touched.
        if (table && table->is_open() && node)
            node->unpin();
        table = o.table;
        node = o.node;
        index = o.index;
        current = o.current;
        o.table = nullptr;
        o.node = nullptr;
        o.current = nullptr;
    }
    return *this;
}

template <class K, unsigned N> dbtable<K, N>::iterator::~iterator()
{
    if (table && table->is_open() && node)
        node->unpin();
}

// Ends the iteration because of an error. The table pointer is cleared as well, whereas reaching
// the end normally leaves it set, so the two outcomes can be told apart.
template <class K, unsigned N> void dbtable<K, N>::iterator::fail()
{
    if (table && table->is_open() && node)
        node->unpin();
    table = nullptr;
    node = nullptr;
    current = nullptr;
    index = 0;
}

// Places the iterator on the first record of key i and pins the node. A key whose records cannot
// be read, or that has none, ends the iteration as an error.
template <class K, unsigned N> bool dbtable<K, N>::iterator::stand(_node_type* n, uint32 i)
{
    node = n;
    index = i;
    n->pin();
    K& k = n->keys[i];
    if (!k.read_recs(table->_stream()) || !k._rec_list) {
        fail();
        return false;
    }
    current = k._rec_list;
    return true;
}

template <class K, unsigned N> bool dbtable<K, N>::iterator::operator()(dbrecord& rec, const void* extra)
{
    if (!table || !node || !current)
        return false;
    table->m_Cache.mark_used(node);
    return table->_load_rec(current->m_Data, rec, extra);
}

template <class K, unsigned N> typename dbtable<K, N>::iterator& dbtable<K, N>::iterator::operator++()
{
    if (!table || !node || !current)
        return *this;
    K& k = node->keys[index];
    if (!(k._rec_list != NULL && current != NULL && DBK_IS_CACHED(k._rec_data)))
        System::Assert(false, "base_type::_rec_list != NULL && rec != NULL && DBK_IS_CACHED( base_type::_rec_data )",
                       PZ_FUNC_NAME, __FILE__, __LINE__);
    if (_record_list_type* nx = k.next(current)) {
        current = nx;
        table->m_Cache.mark_used(node);
        return *this;
    }
    current = nullptr;
    // The pin is given back before moving on. Climbing still works because the ancestors of a
    // loaded node are not evicted, and _load_child() pins the node it starts from.
    node->unpin();
    table->m_Cache.mark_used(node);
    _node_type* n = node;
    uint32 i = index;
    if (!n->is_leaf()) {
        // After a key in an inner node comes the smallest key of the subtree to its right.
        n = table->_load_child(n, i + 1);
        while (n && !n->is_leaf())
            n = table->_load_child(n, 0);
        if (!n) {
            // The pin was already given back, so the node is cleared first to keep fail() from
            // releasing it again.
            node = nullptr;
            fail();
            return *this;
        }
        i = 0;
    } else if (i + 1 < n->count()) {
        ++i;
    } else {
        for (;;) {
            // At the end of a leaf the walk climbs until it leaves a child that has a key after
            // it. Coming up from child 2 of a node with 5 keys, the next key is number 2 of that
            // node; coming up from child 5, it climbs further.
            i = n->index();
            n = n->parent;
            if (!n) {
                node = nullptr;
                return *this;
            }
            table->m_Cache.mark_used(n);
            if (i < n->count())
                break;
        }
    }
    stand(n, i);
    return *this;
}

template <class K, unsigned N> typename dbtable<K, N>::_node_type* dbtable<K, N>::_first_leaf(_node_type* from)
{
    while (from && !from->is_leaf())
        from = _load_child(from, 0);
    return from;
}

template <class K, unsigned N> typename dbtable<K, N>::iterator dbtable<K, N>::begin()
{
    iterator it;
    if (!m_pRoot)
        return it;
    it.table = this;
    // An empty table gives an iterator with its table set but no node, the same state as after the
    // last key.
    if (m_pRoot->count() == 0)
        return it;
    _node_type* leaf = _first_leaf(m_pRoot);
    if (!leaf) {
        it.table = nullptr;
        return it;
    }
    it.stand(leaf, 0);
    return it;
}

// ---- compacting copy ----

template <class K, unsigned N>
bool dbtable<K, N>::_pack_node(_node_type* node, Stream& dst, dbrecord& buf, _offset_type& pos)
{
    // Copies a subtree to dst and returns the node's new place in pos. Children go first and write
    // their new positions into this node's slots, so the node is stored with positions valid in
    // the copy. The tree in memory thus stops describing the source.
    Stream& src = _stream();
    node->pin();
    bool ok = true;
    if (!node->is_leaf())
        for (uint32 j = 0; ok && j <= node->count(); ++j) {
            _node_type* c = _load_child(node, j);
            ok = c && _pack_node(c, dst, buf, node->children[j].pos);
        }
    for (uint32 j = 0; ok && j < node->count(); ++j)
        ok = node->keys[j].read_recs(src);
    long p = -1;
    if (ok && dst.SeekEnd()) {
        // The node's place is taken before its records are copied, so they are written after it.
        p = dst.Tell();
        ok = p > 0 && p <= INT_MAX - static_cast<long>(kNodeDiskSize) && dst.Reserve(kNodeDiskSize);
    } else {
        ok = false;
    }
    if (ok && !m_Header.no_record_body)
        for (uint32 j = 0; ok && j < node->count(); ++j)
            ok = node->keys[j].move_recs(src, dst, buf, m_Header.unique_key, nullptr, nullptr);
    ok = ok && node->flush(static_cast<_offset_type>(p), dst, m_Header.unique_key, true);
    node->unpin();
    if (!ok)
        return false;
    for (uint32 j = 0; j < node->count(); ++j)
        node->keys[j].discard_recs(false);
    pos = static_cast<_offset_type>(p);
    return true;
}

template <class K, unsigned N> bool dbtable<K, N>::_pack(Stream& dst)
{
    // Records in clusters cannot be copied as plain records: the copy would not be readable.
    if (!m_pRoot || m_Header.cluster_size != 0 || !dst.SeekEnd())
        return false;
    // The header belongs here at t, but it is written last, because the root's position is known
    // only after the nodes have been copied.
    const long t = dst.Tell();
    dbrecord* buf = get_record();
    if (t < 0 || t > INT_MAX || !buf)
        return false;
    // Room for a version-2 header, whatever version the table was read in.
    if (!dst.Reserve(46 + extra_header_size()))
        return false;
    _offset_type root = 0;
    if (!_pack_node(m_pRoot, dst, *buf, root))
        return false;
    m_Header.root = root;
    m_nPosition = static_cast<_offset_type>(t);
    // The free lists and the rest of the page block refer to places in the source, which mean
    // nothing in the copy.
    m_Header.next_page_node = 0;
    m_Header.page_nodes_left = 0;
    m_Header.free_node_head = 0;
    m_Header.free_rec_head = 0;
    m_Header.need_pack = false;
    m_FreeRecSizes.clear();
    return _flush_header(dst);
}

// ---- structure check ----

template <class K, unsigned N>
bool dbtable<K, N>::_check_node(_node_type* node, bool hasLo, int lo, bool hasHi, int hi, int depth, int& leafDepth,
                                uint32& keys, uint32& recs)
{
    Stream& s = _stream();
    const long size = s.GetSize();
    const uint32 n = node->count();
    // A node other than the root must hold at least 7 keys, and an inner root at least one.
    if (n > N || (node != m_pRoot && n < kDbMinDegreeKeys) || (node == m_pRoot && !node->is_leaf() && n == 0))
        return false;
    for (uint32 j = 0; j < n; ++j) {
        // Keys must rise strictly within the node and stay strictly between the separators above
        // it, which also rules out duplicates across nodes.
        const int v = node->keys[j].key;
        if ((j > 0 && !(node->keys[j - 1].key < v)) || (hasLo && !(lo < v)) || (hasHi && !(v < hi)))
            return false;
        K& k = node->keys[j];
        if (!k.read_recs(s) || k.count() == 0)
            return false;
        // A position equal to the stream's size is accepted: with 500 bytes, 500 passes and 501
        // does not.
        if (!m_Header.no_record_body)
            for (_record_list_type* r = k._rec_list; r; r = r->m_Next)
                if (!DbInBounds(r->m_Data, 1, size + 1))
                    return false;
        ++keys;
        recs += k.count();
    }
    if (node->is_leaf()) {
        // The first leaf reached sets the depth, and the others must match it, since the tree
        // grows and shrinks at the root alone.
        if (leafDepth < 0)
            leafDepth = depth;
        return leafDepth == depth;
    }
    node->pin();
    bool ok = true;
    for (uint32 j = 0; ok && j <= n; ++j) {
        _node_type* c = _load_child(node, j);
        ok = c && _check_node(c, j > 0 || hasLo, j > 0 ? node->keys[j - 1].key : lo, j < n || hasHi,
                              j < n ? node->keys[j].key : hi, depth + 1, leafDepth, keys, recs);
    }
    node->unpin();
    return ok;
}

// Walks the whole tree and both free lists and compares what it counted with the header. It moves
// the stream's position and may evict cached nodes.
template <class K, unsigned N> bool dbtable<K, N>::check_structure()
{
    if (!m_pRoot)
        return false;
    int leafDepth = -1;
    uint32 keys = 0, recs = 0;
    if (!_check_node(m_pRoot, false, 0, false, 0, 0, leafDepth, keys, recs))
        return false;
    if (keys != m_Header.key_count || recs != m_Header.rec_count)
        return false;
    // Both free lists end within a bounded walk over positions inside the stream.
    Stream& s = _stream();
    const long size = s.GetSize();
    const _offset_type heads[2] = {m_Header.free_node_head, m_Header.free_rec_head};
    for (int h = 0; h < 2; ++h) {
        // Brent's cycle test: a list that comes back on itself would hand out a place twice.
        long at = heads[h], mark = -1;
        unsigned long power = 1, lam = 0;
        while (at != 0) {
            int next = 0;
            if (!DbInBounds(at, 4, size) || !s.Seek(at, Stream::eSeekStart) || !s.Read(next) || next == mark)
                return false;
            // The marked position is renewed after 1, 2, 4 and so on steps. In a list A, B, C that
            // returns to B, the first step marks B and the third finds B as the next place, so the
            // list is refused.
            if (++lam == power) {
                mark = next;
                power <<= 1;
                lam = 0;
            }
            at = next;
        }
    }
    return true;
}

// The method bodies are visible only here, so this line is what makes them available to other
// sources. A table with another key type needs its own line, and another node size also needs a
// matching kDbMinDegreeKeys.
template class dbtable<dbkey<int, int>, 15>;

} // namespace pz
