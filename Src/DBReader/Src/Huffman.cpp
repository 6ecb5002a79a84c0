/*
 * Loads a tree of 16-bit nodes: a 4-byte header gives the counts of inner nodes and leaves, then
 * come two links per inner node and one entry per leaf. The members take the new tree only after
 * every link has passed.
 */
#include <DBReader/Huffman.h>

#include <cstring>

namespace DBReader {

bool CHuffman::Load(const uint8* data, uint32 length)
{
    m_Table.set_alloc_failed(false);
    if (!data || length < 4)
        return false;
    uint16 inner = 0, leaves = 0;
    std::memcpy(&inner, data, 2);
    std::memcpy(&leaves, data + 2, 2);
    const uint32 count = 2 * uint32(inner) + leaves;
    if (leaves == 0 || count > (length - 4) / 2)
        return false;
    pz::vector<uint16> table;
    table.resize(count);
    if (table.size() != count) {
        m_Table.set_alloc_failed(true);
        return false;
    }
    std::memcpy(table.data(), data + 4, size_t(count) * 2);
    // Links lead forward, so every walk ends, and inside the table, so it ends on a leaf.
    for (uint32 n = 0; n < inner; ++n)
        for (uint32 b = 0; b < 2; ++b) {
            const uint32 link = table[2 * n + b];
            // A link counts nodes forward from its own: with inner 1 and leaves 2, node 0 may hold
            // 1 or 2.
            if (link == 0 || n + link >= uint32(inner) + leaves)
                return false;
        }
    m_Table.swap(table);
    m_uiInner = inner;
    m_uiLeaves = leaves;
    return true;
}

} // namespace DBReader
