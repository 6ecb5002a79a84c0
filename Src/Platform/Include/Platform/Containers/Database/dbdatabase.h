#pragma once
// pz::dbdatabase<TStreamOffset>: several named paged tables in one stream.
//
//   B+0  "ASDB1"          B+5  u32 table count      B+9  extra header (E bytes)
//   B+9+E entry 0: 32 bytes UTF-16LE name, i32 next entry - B (0 in the last), table ...
//   further entries wherever the stream ended when their table was created.
//
// The owner opens the stream, attaches it (attach) and then loads (_open) or writes
// (_flush_header) the header. Positions inside tables are absolute; only the directory links are
// relative to B. Only dbdatabase<int> is instantiated.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/chain_cache.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>

#define DB_TABLE_NAME_LEN 16

namespace pz {

class dbrecord;

// What the database sees of a table.
class dbtable_base : public pzAlloc {
public:
    // The order of the virtual operations is part of the interface: keep it.
    virtual ~dbtable_base() {}
    virtual long extra_header_size() const { return 0; }
    virtual bool flush_extra_header(Stream&) { return true; }
    virtual bool load_extra_header(Stream&) { return true; }
    virtual bool validate() { return true; }
    virtual dbrecord* get_record() = 0;
    virtual bool flush() = 0;
    virtual void detach() = 0;
    virtual void close() = 0;
    virtual bool _pack(Stream& dst) = 0;
    virtual bool _need_pack() const = 0;
    virtual bool convert_file() = 0;
    virtual unsigned long mem_size(unsigned long* count) const = 0;
};

template <class TStreamOffset> class dbdatabase {
public:
    typedef TStreamOffset offset_type;
    enum PKind { eNoStream = 0, eFile = 1, eNeverFlushed = 2, eMapFile = 3 };

    struct _table_data {
        dbtable_base* _table;
        wchar name[DB_TABLE_NAME_LEN + 1];
        offset_type position; // of the entry; the table header is 36 bytes on
    };

    dbdatabase();
    // close(true).
    virtual ~dbdatabase();
    // For a derived database with a header of its own after the count.
    virtual bool load_extra_header(Stream&) { return true; }
    virtual bool flush_extra_header(Stream&) { return true; }

    // Takes ownership of an open stream while closed; path is the real file path (a working
    // copy is published there by _flush(.., true)). False, the stream not taken, when the path
    // cannot be kept: an empty one would make close() take the real file for a working copy.
    bool attach(Stream* s, int kind, bool readOnly, const wchar* path, offset_type base);

    bool _flush_header(Stream& s, uint32 count);
    bool _load_header(Stream& s, uint32& count);
    // Loads the header and the directory of the attached stream. A bad header releases the stream.
    bool _open(bool read_only, offset_type base);
    // Attaches table to the entry called name (or creates it); the table header's position or -1.
    offset_type _add_table(const wchar* name, dbtable_base* table, bool new_table);
    // Clears table from its entry.
    void _remove_table(const dbtable_base* table);
    bool _flush(bool close_tables, bool copy_back);
    void close(bool flush);

    bool is_open() const { return m_pStream && m_pStream->IsOpen(); }
    bool is_read_only() const { return _read_only; }
    Stream* get_stream() const { return m_pStream; }
    int get_kind() const { return m_nKind; }
    std::size_t table_count() const { return m_Tables.size(); }
    const _table_data& table_at(std::size_t i) const { return m_Tables[i]; }
    chain_cache<offset_type>& offs_cache() const { return _offs_cache; }

    Stream* m_pStream;
    mutable chain_cache<offset_type> _offs_cache;
    deque<_table_data> m_Tables;
    int m_nKind;
    bool m_bHeaderDirty;
    bool _read_only;
    StringW m_Path;
    offset_type m_nBase;
};

} // namespace pz
