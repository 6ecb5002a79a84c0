/*
 * Keeps the directory of named tables that share one stream: a signature, a count and an extra
 * header at m_nBase, then a chain of entries, each a fixed-size name and a link to the next entry.
 * attach has to hand over the stream before _open can read the chain into m_Tables. _add_table
 * binds a table object to a known name or reserves an entry for a new one, whose contents reach
 * the stream in _flush when m_bHeaderDirty is set. close flushes or drops the changes, closes the
 * tables and deletes the stream.
 */
#include <Platform/Containers/Database/dbdatabase.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/BinMapFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>

#include <cstring>

namespace pz {

namespace {
const char kDbDatabaseErrFile[] = "Src/Platform/Include/Platform/Containers/Database/db_database";
const char kDbSignature[5] = {'A', 'S', 'D', 'B', '1'};
const unsigned kDbEntryNameBytes = DB_TABLE_NAME_LEN * 2;
const unsigned kDbEntrySize = kDbEntryNameBytes + 4;

void DbDatabaseError(unsigned line)
{
    PZ_SET_LAST_ERROR_AT(Exception::eFileAccess, 0, line, kDbDatabaseErrFile, nullptr);
}

BinFile* DbFileStream(Stream* s) { return dynamic_cast<BinFile*>(s); }
} // namespace

template <class O> dbdatabase<O>::dbdatabase()
    : m_pStream(nullptr), _offs_cache(128), m_nKind(eNoStream), m_bHeaderDirty(false), _read_only(false), m_nBase(0)
{
}

template <class O> dbdatabase<O>::~dbdatabase() { close(true); }

template <class O> bool dbdatabase<O>::attach(Stream* s, int kind, bool readOnly, const wchar* path, O base)
{
    PZ_ASSERT(m_pStream == nullptr);
    if (!m_Path.SetString(path ? path : u"")) {
        m_Path.Empty();
        return false;
    }
    // The stream is taken over only once the path has been stored; after a failed attach it still
    // belongs to the caller, and after a good one close deletes it.
    m_pStream = s;
    m_nKind = s ? kind : eNoStream;
    _read_only = readOnly;
    m_nBase = base;
    return true;
}

template <class O> bool dbdatabase<O>::_flush_header(Stream& s, uint32 count)
{
    if (!s.Seek(static_cast<long>(m_nBase), Stream::eSeekStart))
        return false;
    if (s.Write(kDbSignature, 5) != 5 || !s.Write(static_cast<unsigned int>(count)))
        return false;
    // The extra header must take up exactly the bytes that load_extra_header reads back, because
    // _open looks for the first entry where loading stops.
    return flush_extra_header(s);
}

template <class O> bool dbdatabase<O>::_load_header(Stream& s, uint32& count)
{
    char sig[5];
    if (!s.Seek(static_cast<long>(m_nBase), Stream::eSeekStart) || s.Read(sig, 5) != 5 ||
        std::memcmp(sig, kDbSignature, 5) != 0)
        return false;
    unsigned int c = 0;
    if (!s.Read(c))
        return false;
    count = c;
    return load_extra_header(s);
}

template <class O> bool dbdatabase<O>::_open(bool read_only, O base)
{
    _read_only = read_only;
    m_nBase = base;
    uint32 count = 0;
    if (!m_pStream || !_load_header(*m_pStream, count)) {
        // A stream without a valid header is dropped here, whereas a failure further down keeps
        // the stream and the entries read so far until close.
        delete m_pStream;
        m_pStream = nullptr;
        m_nKind = eNoStream;
        return false;
    }
    Stream& s = *m_pStream;
    const long size = s.GetSize();
    long prev = -1;
    for (uint32 i = 0; i < count; ++i) {
        long pos = s.Tell();
        // The first entry lies directly behind the header. For later ones the stream stands just
        // after the previous name, where the link is kept as an offset from m_nBase.
        if (i > 0) {
            int link = 0;
            if (!s.Read(link))
                return false;
            // Entries are appended, so each lies past the one before: a link that goes back or
            // leaves the stream is damaged, and the walk is bounded by the stream's size.
            long target = static_cast<long>(link) + static_cast<long>(m_nBase);
            if (link <= 0 || target < prev + static_cast<long>(kDbEntrySize) ||
                target + static_cast<long>(kDbEntrySize) > size || !s.Seek(target, Stream::eSeekStart))
                return false;
            pos = target;
        }
        prev = pos;
        if (pos < 0)
            return false;
        unsigned char raw[kDbEntryNameBytes];
        if (s.Read(raw, kDbEntryNameBytes) != kDbEntryNameBytes)
            return false;
        _table_data td;
        td._table = nullptr;
        // Names are stored low byte first, and one that fills the whole field has no terminator,
        // so one is set after the loop.
        for (unsigned k = 0; k < DB_TABLE_NAME_LEN; ++k)
            td.name[k] = static_cast<wchar>(raw[2 * k] | (raw[2 * k + 1] << 8));
        td.name[DB_TABLE_NAME_LEN] = 0;
        td.position = static_cast<O>(pos);
        m_Tables.push_back(td);
        if (m_Tables.is_alloc_failed()) {
            m_Tables.get_allocator().set_alloc_failed(false);
            return false;
        }
    }
    return true;
}

template <class O> O dbdatabase<O>::_add_table(const wchar* name, dbtable_base* table, bool new_table)
{
    PZ_ASSERT(!new_table || !_read_only);
    if (!name)
        return -1;
    PZ_ASSERT(wcslen( name ) <= DB_TABLE_NAME_LEN);
    for (std::size_t i = 0; i < m_Tables.size(); ++i) {
        _table_data* it = &m_Tables[i];
        if (pz::wcscmp(it->name, name) != 0)
            continue;
        // A new table must not reuse a name, while an existing one is bound to its entry and gets
        // the offset just past it, where the table's own data starts.
        if (new_table)
            return -1;
        PZ_ASSERT(it->_table == NULL);
        it->_table = table;
        return it->position + static_cast<O>(kDbEntrySize);
    }
    if (!new_table || !m_pStream)
        return -1;
    _table_data td;
    td._table = table;
    std::memset(td.name, 0, sizeof(td.name));
    for (unsigned k = 0; k < DB_TABLE_NAME_LEN && name[k]; ++k)
        td.name[k] = name[k];
    Stream& s = *m_pStream;
    if (!s.SeekEnd())
        return -1;
    long p = s.Tell();
    // Only space is reserved here; _flush fills in the name and link. The limit keeps the returned
    // sum of position and kDbEntrySize within a 32-bit signed offset.
    if (p < 0 || p > 0x7fffffffL - static_cast<long>(kDbEntrySize) || !s.Reserve(kDbEntrySize))
        return -1;
    td.position = static_cast<O>(p);
    m_Tables.push_back(td);
    if (m_Tables.is_alloc_failed()) {
        m_Tables.get_allocator().set_alloc_failed(false);
        return -1;
    }
    m_bHeaderDirty = true;
    return td.position + static_cast<O>(kDbEntrySize);
}

template <class O> void dbdatabase<O>::_remove_table(const dbtable_base* table)
{
    // Only the pointer is dropped: the entry stays in the directory, and _flush no longer calls
    // the table.
    for (std::size_t i = 0; i < m_Tables.size(); ++i)
        if (m_Tables[i]._table == table)
            m_Tables[i]._table = nullptr;
}

template <class O> bool dbdatabase<O>::_flush(bool close_tables, bool copy_back)
{
    unsigned failLine = 0;
    if (!is_open() && m_Tables.empty())
        failLine = 943;
    else if (m_bHeaderDirty && (!m_pStream || !_flush_header(*m_pStream, static_cast<uint32>(m_Tables.size()))))
        failLine = 948;
    for (std::size_t i = 0; failLine == 0 && i < m_Tables.size(); ++i) {
        _table_data& td = m_Tables[i];
        if (td._table) {
            // When closing, the loop moves on without checking a result; a failed flush returns at
            // once and leaves m_bHeaderDirty as it was, so a later call still writes the
            // directory.
            if (close_tables)
                td._table->close();
            else if (!td._table->flush()) {
                DbDatabaseError(957);
                return false;
            }
        }
        if (!m_bHeaderDirty)
            continue;
        Stream& s = *m_pStream;
        unsigned char raw[kDbEntryNameBytes];
        for (unsigned k = 0; k < DB_TABLE_NAME_LEN; ++k) {
            raw[2 * k] = static_cast<unsigned char>(td.name[k] & 0xff);
            raw[2 * k + 1] = static_cast<unsigned char>(td.name[k] >> 8);
        }
        // The link follows the name without another seek. With a base of 100 and the next entry at
        // 500 it is 400, and _open adds the 100 again. The last entry gets no link, as the count
        // ends the walk.
        if (!s.Seek(static_cast<long>(td.position), Stream::eSeekStart))
            failLine = 969;
        else if (s.Write(raw, kDbEntryNameBytes) != kDbEntryNameBytes)
            failLine = 973;
        else if (i + 1 < m_Tables.size() && !s.Write(static_cast<int>(m_Tables[i + 1].position - m_nBase)))
            failLine = 979;
    }
    if (failLine == 0 && !_read_only && (m_nKind == eFile || m_nKind == eMapFile)) {
        bool ok = true;
        if (m_nKind == eFile) {
            BinFile* f = DbFileStream(m_pStream);
            ok = f && f->Flush();
        } else {
            BinMapFile* f = dynamic_cast<BinMapFile*>(m_pStream);
            ok = f && f->Flush();
        }
        if (!ok)
            failLine = 988;
    }
    if (failLine != 0) {
        DbDatabaseError(failLine);
        // The loop above stops at the first failure, so tables it did not reach are closed here.
        if (close_tables)
            for (std::size_t i = 0; i < m_Tables.size(); ++i)
                if (m_Tables[i]._table)
                    m_Tables[i]._table->close();
        return false;
    }
    m_bHeaderDirty = false;
    // A stream on a path other than m_Path is a working copy, and it is copied over the real file
    // only after all the writes above have succeeded.
    if (m_nKind == eFile && copy_back) {
        BinFile* f = DbFileStream(m_pStream);
        if (f && pz::wcscmp(f->GetPath(), m_Path.GetString()) != 0)
            return Files::CopyFile(f->GetPath(), m_Path.GetString(), true);
    }
    return true;
}

template <class O> void dbdatabase<O>::close(bool flush)
{
    const bool open = is_open();
    if (open || !m_Tables.empty()) {
        if (open && flush)
            _flush(true, true);
        else {
            // With the flag cleared, _flush still closes the tables but writes neither header nor
            // entries.
            m_bHeaderDirty = false;
            _flush(true, false);
        }
        // Every table has given its record lists back by now.
        if (_offs_cache.m_Total != _offs_cache.m_FreeCount)
            System::Assert(false, "_offs_cache.size() == _offs_cache.free_size()", PZ_FUNC_NAME, __FILE__, __LINE__);
        // The free list head points at nodes of this deque, so it and the counters are reset along
        // with it, and only after the tables have been closed.
        _offs_cache.m_Nodes = deque<typename chain_cache<O>::_node_type>();
        _offs_cache.m_FreeHead = nullptr;
        _offs_cache.m_FreeCount = 0;
        _offs_cache.m_Total = 0;
        if (m_pStream) {
            BinFile* f = m_nKind == eFile ? DbFileStream(m_pStream) : nullptr;
            StringW working;
            // Without the real path (its copy may have been refused) the stream cannot be told
            // from the real file, which is never deleted.
            if (f && m_Path.GetLength() > 0 && pz::wcscmp(f->GetPath(), m_Path.GetString()) != 0)
                working = f->GetPath();
            m_pStream->Close();
            // An unflushed working copy is discarded.
            if (working.GetLength() > 0)
                Files::DeleteFile(working.GetString());
        }
    }
    delete m_pStream;
    m_pStream = nullptr;
    m_Tables.clear();
    m_bHeaderDirty = false;
    m_nKind = eNoStream;
}

template class dbdatabase<int>;

} // namespace pz
