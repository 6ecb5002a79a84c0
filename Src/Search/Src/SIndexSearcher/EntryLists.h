#pragma once
// Readers of the main index's entry lists, bounded by the list's bytes: the reader of the
// foundation trusts its caller for them, and a list is outside input.
#include <DBTools/TokenRange.h>
#include <Platform/Types.h>
#include <Platform/Utils/ByteUtils.h>

namespace sindex {

// The bytes of a key range's entry list; a range whose end lies before its start holds none.
inline uint64 Span(const CDBTools::TTokenRange& r) { return r.m_End > r.m_Start ? r.m_End - r.m_Start : 0; }
// The range fields by what they mean to the index searchers: the main-index section, entries
// without position bytes or extra values, a weight, and whether full matches are marked.
inline uint32 RangeType(const CDBTools::TTokenRange& r) { return r.m_Table; }
inline bool RangePlain(const CDBTools::TTokenRange& r) { return r.m_InternalKey != 0; }
inline bool RangeWeighted(const CDBTools::TTokenRange& r) { return r.m_GramHits != 0xFFFFFFFFu; }
inline bool RangeMarks(const CDBTools::TTokenRange& r) { return r.m_WholeKey == 1; }

// A cursor over one list of size bytes.
struct TListCursor {
    const uint8* m_data;
    uint64 m_size;
    uint64 m_used = 0;

    TListCursor(const uint8* data, uint64 size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_used >= m_size; }
    // One LEB128 number; false when the list ends inside it (nothing is read past the end).
    bool Number(uint64& value)
    {
        if (m_used >= m_size)
            return false;
        // Most deltas are one byte.
        if (m_data[m_used] < 0x80) {
            value = m_data[m_used++];
            return true;
        }
        const uint64 left = m_size - m_used;
        const uint32 len = left > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(left);
        const int n = pz::ReadMemByteArr(m_data + m_used, len, value);
        if (n <= 0)
            return false;
        m_used += uint64(n);
        return true;
    }
    // One raw byte; false at the end.
    bool Byte(uint8& value)
    {
        if (m_used >= m_size)
            return false;
        value = m_data[m_used++];
        return true;
    }
};

// The highest position a 64-bit position word can record: bit g + 31 marks a run's end at g.
constexpr uint32 kMaxCJPosition = 32;

} // namespace sindex
