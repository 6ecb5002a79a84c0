// The split location-index tables: a trie over UTF-16 code units, read window by window.
//
//   base table (kind 7):  varint N | N x varint level delta | level 0 | level 1 | ... | level N
//   node:                 varint A | varint C | C x (varint code delta, varint offset delta) | varint E
//
// A node's range in the entry data is [parent start + A, parent start + E); the root's ends at
// the entry data size. Its own key's entries come first: a node has them when it has no
// children or its first child's A is not 0.
#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>

#include <algorithm>

#include "LocationIndexTable.h"

using dbtools_loc::TLocTable;

namespace {

// Windows of a split base table: each read is cut at the table's end, and every varint must end
// inside the bytes read; a failure is logged once, as a read failure at the window's position.
class CSplitWindow {
public:
    CSplitWindow(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TLocTable& table,
                 const char* function)
        : m_Reader(reader), m_Custom(custom), m_Table(table), m_Buffer(&reader), m_Function(function)
    {
    }

    // Reads up to size bytes at pos of the base table and decodes from there.
    bool Read(uint64 pos, uint64 size)
    {
        m_Pos = pos;
        m_Used = 0;
        m_Count = 0;
        if (pos >= m_Table.baseSize)
            return Fail();
        const uint32 want = uint32(std::min<uint64>(size, m_Table.baseSize - pos));
        if (want > m_Room) {
            // A fresh buffer: growing in place would keep the old one when the pool is short.
            m_Buffer.Release();
            m_Room = 0;
            if (!m_Buffer.Allocate(want)) {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                    .LogA("<%s><%s> Failed allocating buffer of size %d", "DBTools", m_Function, int(want));
                return false;
            }
            m_Room = want;
        }
        DBReader::TOffset at = 0;
        const int32 read = dbtools_loc::ToReaderOffset(m_Table.baseOffset, pos, at)
                               ? m_Reader.ReadMapData(m_Table.mapIndex, at, m_Buffer.Get(), want, DBReader::TMapDataTypes(7),
                                                      m_Custom, nullptr)
                               : -1;
        if (read <= 0)
            return Fail();
        m_Count = uint32(read);
        return true;
    }
    template <class T> bool Next(T& value)
    {
        const uint32 used = dbtools_loc::ReadVarint(m_Buffer.Get() + m_Used, m_Count - m_Used, value);
        if (used == 0)
            return Fail();
        m_Used += used;
        return true;
    }
    // The base table position after what was decoded, and the bytes left in the table from there.
    uint64 Here() const { return m_Pos + m_Used; }
    uint64 LeftInTable() const { return Here() < m_Table.baseSize ? m_Table.baseSize - Here() : 0; }
    uint32 LeftInWindow() const { return m_Count - m_Used; }

    bool Fail() { return Fail(m_Pos); }
    // A failure of what was read at pos of the base table.
    bool Fail(uint64 pos)
    {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Failed reading base table record from map %d at offset %llu", "DBTools", m_Function,
                  int(m_Table.mapIndex), (unsigned long long)(uint64(m_Table.baseOffset) + pos));
        return false;
    }

private:
    DBReader::CDBReader& m_Reader;
    const DBReader::TReaderCustomization& m_Custom;
    const TLocTable& m_Table;
    DBReader::TBufferPtr m_Buffer;
    uint32 m_Room = 0;
    uint64 m_Pos = 0;
    uint32 m_Used = 0, m_Count = 0;
    const char* m_Function;
};

// A node's A and C; C is bounded by the table's bytes after it (a child takes two at least).
bool ReadNodeHead(CSplitWindow& w, uint64 pos, uint64& a, uint32& c)
{
    if (!w.Read(pos, 15) || !w.Next(a) || !w.Next(c))
        return false;
    return uint64(c) * 2 <= w.LeftInTable() || w.Fail();
}

// Whether a node's range [start + a, start + e) lies within its parent's [start, end) and holds
// something: A and E come from the map, and callers take the range as it is.
bool InParent(uint64 start, uint64 end, uint64 a, uint64 e)
{
    return a < e && e <= end - start;
}

// Skips count child pairs at the window's cursor.
bool SkipChildren(CSplitWindow& w, uint32 count)
{
    uint32 code = 0;
    uint64 offset = 0;
    for (uint32 k = 0; k < count; ++k)
        if (!w.Next(code) || !w.Next(offset))
            return false;
    return true;
}

} // namespace

bool CDBTools::SearchLocIndexTable_Split(int map, unsigned int const& table, pz::StringW const& token,
                                         pz::vector<TTokenRange>& ranges, bool exact)
{
    TLocTable t;
    if (!dbtools_loc::FindLocTable(m_pReader.get(), unsigned(map), table, t))
        return false;
    TTokenRange range;
    range.m_Start = 0;
    range.m_End = t.entrySize;
    if (range.m_End == 0)
        return true;

    CSplitWindow w(*m_pReader, m_Customization, t, PZ_FUNC_NAME);
    // Counts are bounded by the table's bytes, so its size must be the file's.
    if (!dbtools_loc::TableInRegionFile(*m_pReader, t))
        return w.Fail();
    uint32 levels = 0;
    if (!w.Read(0, 5) || !w.Next(levels))
        return false;
    // Each level delta takes a byte at least: a count the table cannot hold is refused before
    // anything is sized by it.
    if (levels > w.LeftInTable())
        return w.Fail();
    const uint64 deltasAt = w.Here();
    if (levels > 0 && !w.Read(deltasAt, uint64(levels) * 10))
        return false;
    if (levels > w.LeftInWindow())
        return w.Fail();
    // The level starts are reader scratch, like the windows.
    DBReader::TBufferPtr startsBuffer(m_pReader);
    if (!startsBuffer.Allocate((size_t(levels) + 1) * sizeof(uint64)))
        return false;
    uint64* starts = reinterpret_cast<uint64*>(startsBuffer.Get());
    starts[0] = 0;
    for (uint32 i = 0; i < levels; ++i) {
        uint64 delta = 0;
        if (!w.Next(delta))
            return false;
        starts[i + 1] = starts[i] + delta;
    }
    const uint64 headBytes = levels > 0 ? w.Here() : deltasAt;
    for (uint32 i = 0; i <= levels; ++i)
        starts[i] += headBytes;

    const char16_t* units = token.GetPtr();
    const uint32 length = token.GetLength();
    // [start, end) is the parent's range, also in exact mode, where only its start is handed on.
    uint64 start = 0, end = t.entrySize, node = 0;
    bool lastChild = true; // the root counts as a last child
    uint32 i = 0;
    for (; i < levels && i < length && units[i] != 0; ++i) {
        const uint64 nodeAt = starts[i] + node;
        uint64 a = 0;
        uint32 c = 0;
        if (!ReadNodeHead(w, nodeAt, a, c))
            return false;
        if (c == 0)
            return true;
        if (!w.Read(w.Here(), uint64(c) * 13))
            return false;
        uint32 code = 0, found = c;
        uint64 offset = 0;
        for (uint32 k = 0; k < c; ++k) {
            uint32 codeDelta = 0;
            uint64 offsetDelta = 0;
            if (!w.Next(codeDelta) || !w.Next(offsetDelta))
                return false;
            code = (code + codeDelta) & 0xFFFFu;
            offset += offsetDelta;
            if (code == units[i]) {
                found = k;
                break;
            }
            if (code > units[i])
                return true;
        }
        if (found == c)
            return true;
        // A last child ends with its parent; exact mode reads no E.
        uint64 e = end - start;
        if (!exact && !lastChild && (!SkipChildren(w, c - found - 1) || !w.Read(w.Here(), 10) || !w.Next(e)))
            return false;
        if (!InParent(start, end, a, e))
            return w.Fail(nodeAt);
        end = start + e;
        start += a;
        lastChild = found == c - 1;
        node = offset;
    }

    const uint64 nodeAt = starts[i] + node;
    uint64 a = 0;
    uint32 c = 0;
    if (!ReadNodeHead(w, nodeAt, a, c))
        return false;
    const uint64 childrenAt = w.Here();
    bool own = c == 0;
    if (!own) {
        uint32 code = 0;
        uint64 offset = 0, firstA = 0;
        if (!w.Read(childrenAt, 13) || !w.Next(code) || !w.Next(offset))
            return false;
        if (i + 1 > levels)
            return w.Fail(); // children below the deepest level
        if (!w.Read(starts[i + 1] + offset, 10) || !w.Next(firstA))
            return false;
        own = firstA != 0;
    }
    uint64 e = end - start;
    if (exact) {
        if (!own)
            return true;
        if (!InParent(start, end, a, e))
            return w.Fail(nodeAt);
        range.m_Start = start + a;
        range.m_End = range.m_Start;
        range.m_WholeKey = 1;
    } else {
        range.m_WholeKey = own ? 1 : 0;
        if (!lastChild && (!w.Read(childrenAt, uint64(c) * 13 + 10) || !SkipChildren(w, c) || !w.Next(e)))
            return false;
        if (!InParent(start, end, a, e))
            return w.Fail(nodeAt);
        range.m_End = start + e - 1;
        range.m_Start = start + a;
    }
    range.m_Table = table;
    range.m_GramHits = 0xFFFFFFFFu;
    range.m_Score = 100;
    range.m_InternalKey = length > 0 && units[0] == u'.' ? 1 : 0;
    ranges.push_back(range);
    std::sort(ranges.begin(), ranges.end(), TTokenRange::freqCompare);
    return true;
}

bool CDBTools::FillPlaceEntryInfo_Split(unsigned int placeId, unsigned int map, unsigned int const& table,
                                        unsigned long& start)
{
    pz::StringW key;
    key.Format_(u".x%u", placeId);
    pz::vector<TTokenRange> found;
    if (!SearchLocIndexTable_Split(int(map), table, key, found, true)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Failed finding place entry info for place ID: %u / %u in map %u", "DBTools", PZ_FUNC_NAME,
                  placeId, table, map);
        return false;
    }
    if (found.empty()) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Place entry info: %u / %u not found in map in map %u", "DBTools", PZ_FUNC_NAME, placeId,
                  table, map);
        return false;
    }
    start = found[0].m_Start;
    return true;
}
