#pragma once
// pz::dbtable<TKey, NKeys>: one named table of a paged table file, a B-tree of signed keys of
// minimum degree 8 (7 to 15 keys a node but the root) kept node by node in the database stream.
// Only the nodes in use are in memory, in a cache ordered by use; a changed node is written when
// it leaves the cache and when the table is flushed or closed. A concrete table derives from it
// and supplies get_record() and, if it wants one, an extra header; it calls close() in its own
// destructor, because the base one can no longer reach the derived extra header.
//
// Header at T (version 2; the bracketed fields depend on version and cluster storage):
//   "ASBT2\0" | root | flags (1 unique, 2 no body, 4 reuse, 8 needs pack) | [cluster size]
//   [cluster free head] | [page nodes | next page node | page nodes left] | keys | records
//   free node head | free record head | extra header
// Only dbtable<dbkey<int, int>, 15> is instantiated.
#include <Platform/Containers/Database/dbdatabase.h>
#include <Platform/Containers/Database/dbnode.h>
#include <Platform/Containers/Database/dbreadwindow.h>
#include <Platform/Containers/Database/dbrecord.h>
#include <Platform/Containers/mru_lru_list.h>
#include <Platform/IO/ClusterStream.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

template <class TKey, unsigned NKeys> class dbtable : public dbtable_base {
public:
    typedef dbdatabase<int> database_type;
    typedef _dbnode<TKey, NKeys> _node_type;
    typedef typename TKey::offset_type _offset_type;
    typedef typename TKey::_record_list_type _record_list_type;
    static const uint32 kNodeDiskSize = _node_type::kDiskSize;

    struct _table_header_type {
        int32 version;
        _offset_type root;
        bool unique_key, no_record_body, reuse_records, need_pack;
        uint32 cluster_size;
        _offset_type cluster_free_head;
        _offset_type next_page_node;
        uint32 page_nodes_left;
        uint32 page_nodes;
        uint32 key_count;
        uint32 rec_count;
        _offset_type free_node_head;
        _offset_type free_rec_head;
    };

    struct _search_result {
        _node_type* node;
        uint32 index;
    };

    // Owns every node object of the table, in the ring of an mru_lru_list ordered by use:
    //   anchor (most recently used) -> root -> candidate (least recently used) -> ... -> anchor
    // The root always sits right after the anchor, the one place the list never offers for reuse.
    class _nodes_cache_type : public mru_lru_list<_node_type> {
    public:
        typedef mru_lru_list<_node_type> base_type;
        typedef typename base_type::_lru_node_type _lru_node_type;
        explicit _nodes_cache_type(dbtable* table) : m_pTable(table) {}
        ~_nodes_cache_type() override { base_type::resize(0, true); }
        // Whether node may be reused; writes it back first when its parent still refers to it.
        bool free_node(_node_type* node) override;
        // Drops a node without writing it.
        void clear_node(_node_type* node) override { node->clear(); }
        // Growth when ten candidates in a row refuse.
        std::size_t inc_size() override { return 9; }

        // Holds count nodes (never fewer); false without memory.
        bool grow(std::size_t count) { return count == 0 || base_type::resize(count - 1, true); }
        // Drops every node and releases them.
        void release() { base_type::resize(0, true); }
        // A reusable node, growing when ten candidates refuse; null when growing fails. The root
        // keeps its place.
        _node_type* take();
        void mark_used(_node_type* node);
        void mark_lru(_node_type* node) { base_type::set_lru(node); }
        // Puts node in the root's place (right after the anchor).
        void place_root(_node_type* node);
        std::size_t size() const { return base_type::node_count(); }
        static std::size_t node_bytes() { return sizeof(_lru_node_type); }

    private:
        // Whether node can leave the cache, and where it is written first when dirty (null: not
        // written).
        bool evictable(_node_type* node) const;
        _offset_type* written_at(_node_type* node) const;
        // When the next node to go is written on its way out, the few dirty ones that follow it
        // are written with it (and stay, clean).
        void write_ahead();
        static void unlink(_lru_node_type* n);
        static void link_after(_lru_node_type* at, _lru_node_type* n);
        dbtable* m_pTable;
    };

    // Walks the records in key order, a key's records in the order they were added. Valid only
    // while the table is not changed.
    class iterator {
    public:
        iterator() = default;
        iterator(iterator&& other) noexcept;
        iterator& operator=(iterator&& other) noexcept;
        iterator(const iterator&) = delete;
        iterator& operator=(const iterator&) = delete;
        ~iterator();
        bool ended() const { return current == nullptr; }
        // Reads the current record.
        bool operator()(dbrecord& rec, const void* extra);
        iterator& operator++();
        int key() const { return node ? node->keys[index].key : 0; }

        dbtable* table = nullptr;
        _node_type* node = nullptr;
        uint32 index = 0;
        _record_list_type* current = nullptr;

    private:
        friend class dbtable;
        bool stand(_node_type* n, uint32 i);
        void fail();
    };

    dbtable();
    ~dbtable() override;

    bool open(const database_type& db, const wchar* name, uint32 cache_bytes, bool raw, bool packed);
    bool create(const database_type& db, const wchar* name, uint32 cache_bytes, bool unique, bool reuse,
                uint32 cluster_size, uint32 page_bytes, bool no_record_body);
    bool flush() override;
    bool _flush_header(Stream& s);
    void close() override;
    void detach() override;
    long extra_header_size() const override { return 0; }
    bool _pack(Stream& dst) override;
    bool _need_pack() const override { return m_Header.need_pack; }
    bool convert_file() override;
    unsigned long mem_size(unsigned long* count) const override;

    // Adds rec under key; min_free bytes must be free on a file database's volume (0: no test).
    // On failure no new key is left without its record. A table opened packed refuses.
    bool insert(const int& key, const dbrecord& rec, uint32 min_free, const void* extra);
    _search_result _search(_node_type* node, const TKey& key, bool exact, int pos);
    _node_type* _load_child(_node_type* node, uint32 i);
    void _mark_node_as_used(_node_type* node) { m_Cache.mark_used(node); }
    bool _get_free_node_offset(_offset_type& pos);
    _node_type* _create_new_node(_node_type* parent, _offset_type& pos);
    bool _split(_node_type* x, uint32 i, _node_type* y);
    _search_result _insert_non_full(_node_type* x, const TKey& key);
    bool _load_rec(const _offset_type& pos, dbrecord& rec, const void* extra);
    // Whether the volume of a file database has min_free bytes free, asking it only where the
    // answer could differ from the last one.
    bool _has_room(uint32 min_free);
    // A record position from the file lies in the table's data and its first bytes in the stream.
    bool _rec_readable(long pos, long width);

    // Removes key from the subtree (callers pass the root, then call _shrink); target's records
    // are released. An absent key changes nothing. The key count is the owner's to lower.
    bool _delete(_node_type* node, const TKey& key, const int& target);
    bool _shrink();
    _node_type* _merge(_node_type* x, uint32 i);

    // Stands on the first record (ended for an empty table; table null after a failed load).
    iterator begin();
    // Walks the whole tree and both free lists: bounds, key order, separators, equal leaf depth,
    // fill, counts and record chains. False at the first fault.
    bool check_structure();

    // Shadow writes: an update never writes over a node that the header in the file reaches. A
    // changed node moves to a page of its own (when it leaves the cache, or at flush); flush()
    // writes the changed nodes, children before their parents, and then the header, whose one
    // write turns the file from the old tree to the new one. A page the old tree leaves is reused
    // only once that header is in the file, and goes on the free-node list at close(); a page
    // taken from that list leaves it in the file's header before it is written. For tables with
    // unique keys, without cluster storage and without reuse of deleted records (both of which
    // write into records in place). Set before the table is opened or created.
    void set_shadow_writes(bool on) { m_bShadow = on; }
    // Drops an update that failed part way under shadow writes and reads the tree again as the
    // file's header has it. False when it cannot be read again (the table is then closed).
    bool revert();

    bool is_open() const { return m_pRoot != nullptr; }
    const _table_header_type& header() const { return m_Header; }
    _offset_type position() const { return m_nPosition; }
    _node_type* root() const { return m_pRoot; }
    long header_size() const;
    database_type* database() const { return m_pDatabase; }

protected:
    database_type* m_pDatabase;
    _table_header_type m_Header;
    _offset_type m_nPosition;
    _node_type* m_pRoot;
    _nodes_cache_type m_Cache;
    ClusterStream m_Cluster;
    bool m_bPacked;
    // Sizes of the freed records at the top of the free-record list, as far as this session
    // knows them (kUnknownSize below): a freed record is only reused for one of the same size.
    vector<uint32> m_FreeRecSizes;
    // The stream's size when last asked: positions below it need no size query (a system call on
    // a file) before a record is read. Tables only grow the stream; open and a rebind forget it.
    long m_nKnownSize = 0;
    // Shadow writes: the header as the file has it; pages taken since it was written (no tree in
    // the file reaches them); pages its tree reaches that the tree in memory has left; and pages
    // free in both that the file's free-node list does not hold yet.
    bool m_bShadow = false;
    _table_header_type m_Committed;
    vector<_offset_type> m_Fresh;
    vector<_offset_type> m_Pending;
    vector<_offset_type> m_Spare;
    // What open() was given, for revert().
    uint32 m_nCacheBytes = 0;
    // The volume's free bytes when last asked (-1: not asked), the stream's size then, when, and
    // for which path. An insert far from the limit needs no query of its own (four system calls):
    // the stream has grown by less than the room left over. Near the limit every insert asks.
    int64 m_nSpaceFree = -1;
    long m_nSpaceAtSize = 0;
    int64 m_nSpaceAskedUs = 0;
    StringW m_SpacePath;
    bool m_bNearFull = false;
    // Set by a delete: nodes may lose keys from then on (no early writes, see write_ahead).
    bool m_bShrinks = false;
    // Records of a file opened read-only are read through it.
    dbreadwindow m_Window;

private:
    friend class _nodes_cache_type;
    friend class iterator;
    void _reset_header();
    Stream& _stream() const { return *m_pDatabase->get_stream(); }
    // The first byte after the table's header: every node and record of the table lies beyond.
    long _data_start() const { return static_cast<long>(m_nPosition) + header_size(); }
    // The stream position of a loaded node.
    _offset_type _node_pos(const _node_type* n) const;
    // Whether width bytes at pos may be written as a record (or a freed node): past the table's
    // header, inside the stream, and on none of the places known to hold something else: the
    // directory entries and table headers, and the nodes on node's path with their children.
    bool _is_free_area(long pos, long width, const _node_type* node) const;
    // The records of a key read from the file, checked before their links are rewritten.
    bool _check_chain(const TKey& k, const _node_type* node) const;
    bool _push_free(_offset_type& head, _offset_type pos);
    bool _write_header(Stream& s, const _table_header_type& h);
    // Shadow writes: whether pos was taken since the header was written.
    bool _is_fresh(_offset_type pos) const;
    // Before a changed node is written at at (its entry in parent, or the root's): under shadow
    // writes a page the file's tree reaches is swapped for a fresh one, and the parent changes.
    bool _shadow_place(_offset_type& at, _node_type* parent);
    // Writes the changed nodes below node and then node, each in its shadow place.
    bool _flush_shadow(_node_type* node, _offset_type& at, _node_type* parent);
    // A node page that the tree no longer uses.
    bool _release_node_page(_offset_type pos);
    // Links the spare pages into the free-node list and writes the header.
    bool _link_spare_pages();
    bool _release_recs(TKey& k, const _node_type* node);
    bool _store_new_record(_node_type* node, uint32 index, const dbrecord& rec, const void* extra);
    _node_type* _first_leaf(_node_type* from);
    bool _pack_node(_node_type* node, Stream& dst, dbrecord& buf, _offset_type& pos);
    bool _check_node(_node_type* node, bool hasLo, int lo, bool hasHi, int hi, int depth, int& leafDepth,
                     uint32& keys, uint32& recs);
    void _drop_subtree(_node_type* node);
};

} // namespace pz
