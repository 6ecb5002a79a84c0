#pragma once
// One prefix-code tree of the map (the location table, the buildings points and indexes tables),
// stored with explicit relative links:
//
//   u16 inner | u16 leaves | (2 * inner + leaves) x u16 table
//   values 2n, 2n + 1: the links of inner node n for bit 0 and bit 1 (child = n + link);
//   value inner + m:   the symbol of leaf m (m = inner .. inner + leaves - 1).
//
// A loaded table is checked once so that every walk ends on a leaf inside it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace DBReader {

class CHuffman : public pzAlloc {
public:
    // Replaces the table with the one stored in the length bytes at data. False, the table left
    // as it was, when the counts need more bytes than length, a link does not lead forward to a
    // node of the table, there is no leaf, or the table's memory cannot be had (IsAllocFailed).
    bool Load(const uint8* data, uint32 length);
    bool IsAllocFailed() const { return m_Table.is_alloc_failed(); }

    // One symbol, walked one bit at a time from bits.ReadBit(unsigned char&) (non-zero: bit 1);
    // false when a bit cannot be read. A table without inner nodes reads no bit.
    template <class TBits> bool Decode(TBits& bits, uint16& symbol) const
    {
        if (m_Table.empty())
            return false;
        uint32 node = 0;
        while (node < m_uiInner) {
            unsigned char bit = 0;
            if (!bits.ReadBit(bit))
                return false;
            node += m_Table[2 * node + (bit != 0 ? 1 : 0)];
        }
        symbol = m_Table[m_uiInner + node];
        return true;
    }

    const pz::vector<uint16>& GetTable() const { return m_Table; }
    uint16 GetInner() const { return m_uiInner; }
    uint16 GetLeaves() const { return m_uiLeaves; }

private:
    pz::vector<uint16> m_Table;
    uint16 m_uiInner = 0;
    uint16 m_uiLeaves = 0;
};

} // namespace DBReader
