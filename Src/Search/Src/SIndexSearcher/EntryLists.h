#pragma once
// Readers of the main index's entry lists, bounded by the list's bytes: the reader of the
// foundation trusts its caller for them, and a list is outside input.
#include <DBTools/TokenRange.h>
#include <Platform/Types.h>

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
    // Groups past the 64th bit wrap as the foundation's reader does. Inline and without taking
    // an address, so that a decoding loop keeps the cursor and the number in registers.
    bool Number(uint64& value)
    {
        const uint8* p = m_data + m_used;
        if (!Decode(p, m_data + m_size, value))
            return false;
        m_used = uint64(p - m_data);
        return true;
    }
    // The number at p, moved past it; false (p and value undefined) when end cuts it.
    __attribute__((always_inline)) static bool Decode(const uint8*& p, const uint8* end, uint64& value)
    {
        if (p >= end)
            return false;
        // Most deltas are one byte.
        if (*p < 0x80) {
            value = *p++;
            return true;
        }
        uint64 v = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (p == end)
                return false;
            const uint8 b = *p++;
            v |= uint64(b & 0x7F) << (shift & 63);
            if (!(b & 0x80))
                break;
        }
        value = v;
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
