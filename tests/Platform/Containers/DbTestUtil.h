#pragma once
// Helpers of the paged table tests: small record classes, concrete tables and databases over a
// memory stream or a file, and readers of raw little-endian fields.
#include <Platform/Containers/Database/dbdatabase.h>
#include <Platform/Containers/Database/dbtable.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>

#include <climits>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace qortest {

// An int payload followed by a tail of `pad` bytes: sizes can differ between records.
class DbIntRecord : public pz::dbrecord {
public:
    explicit DbIntRecord(int v = 0, unsigned pad = 0) : value(v), pad(pad) {}
    bool read(pz::Stream& s) override
    {
        unsigned char p = 0;
        if (!s.Read(value) || !s.Read(p))
            return false;
        pad = p;
        for (unsigned i = 0; i < pad; ++i)
            if (!s.Read(p))
                return false;
        return true;
    }
    bool write(pz::Stream& s) const override
    {
        if (!s.Write(value) || !s.Write(static_cast<unsigned char>(pad)))
            return false;
        for (unsigned i = 0; i < pad; ++i)
            if (!s.Write(static_cast<unsigned char>(0xAB)))
                return false;
        return true;
    }
    void set_value(long v) override { value = static_cast<int>(v); }
    long get_value() const override { return value; }
    int value;
    unsigned pad;
};

typedef pz::dbtable<pz::dbkey<int, int>, 15> DbTableBase;

class DbTestTable : public DbTableBase {
public:
    explicit DbTestTable(long extra = 0) : m_nExtra(extra) {}
    ~DbTestTable() override { close(); }
    pz::dbrecord* get_record() override { return &m_Rec; }
    long extra_header_size() const override { return m_nExtra; }
    bool flush_extra_header(pz::Stream& s) override
    {
        for (long i = 0; i < m_nExtra; ++i)
            if (!s.Write(static_cast<unsigned char>(0xEE)))
                return false;
        return true;
    }
    bool load_extra_header(pz::Stream& s) override { return s.Skip(m_nExtra); }
    bool validate() override { return m_bValid; }
    bool m_bValid = true;

    // The records of key in chain order, -1 entries for unreadable ones; empty when absent.
    std::vector<int> Records(int key)
    {
        std::vector<int> out;
        pz::dbkey<int, int> k;
        k.reset();
        k.key = key;
        _search_result r = _search(root(), k, true, 2);
        if (!r.node)
            return out;
        pz::dbkey<int, int>& found = r.node->keys[r.index];
        if (!found.read_recs(*database()->get_stream()))
            return {-2};
        for (auto* n = found._rec_list; n; n = n->m_Next) {
            DbIntRecord rec;
            out.push_back(_load_rec(n->m_Data, rec, nullptr) ? rec.value : -1);
        }
        return out;
    }
    bool Delete(int key)
    {
        pz::dbkey<int, int> k;
        k.reset();
        k.key = key;
        if (!_delete(root(), k, key) || !_shrink())
            return false;
        // The owner lowers the key count (the delete itself leaves it).
        --m_Header.key_count;
        return true;
    }
    // Every record value in iteration order, with its key; {INT_MIN, -1} marks a failed read.
    std::vector<std::pair<int, int>> All()
    {
        std::vector<std::pair<int, int>> out;
        iterator it = begin();
        for (; it.table && !it.ended(); ++it) {
            DbIntRecord rec;
            out.emplace_back(it.key(), it(rec, nullptr) ? rec.value : -1);
        }
        if (!it.table)
            out.emplace_back(INT_MIN, -1);
        return out;
    }

private:
    long m_nExtra;
    DbIntRecord m_Rec;
};

// A database over an owned memory stream, header written.
inline void DbAttachMemory(pz::dbdatabase<int>& db, unsigned long room = 1 << 16)
{
    pz::BinMem* m = new pz::BinMem(room, 4096);
    db.attach(m, pz::dbdatabase<int>::eNeverFlushed, false, u"", 0);
    db._flush_header(*m, 0);
}

inline pz::BinMem& DbMem(pz::dbdatabase<int>& db) { return *static_cast<pz::BinMem*>(db.get_stream()); }

inline std::string DbBytes(pz::Stream& s)
{
    std::string out(static_cast<std::size_t>(s.GetSize()), '\0');
    s.Seek(0, pz::Stream::eSeekStart);
    s.Read(&out[0], static_cast<unsigned long>(out.size()));
    return out;
}

inline int DbI32(const std::string& b, std::size_t at)
{
    int v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

inline unsigned DbU32(const std::string& b, std::size_t at) { return static_cast<unsigned>(DbI32(b, at)); }

} // namespace qortest
