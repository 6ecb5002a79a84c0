/*
 * Unpacks a section of three pattern lists into one storage block, with a pointer table per list
 * for lookup by id. The lists are read in a fixed order, sharing a read cursor and a write
 * position, so each loader starts where the one before it stopped. Terminators between patterns
 * are dropped, and a pattern's length is the distance to the next table entry.
 */
#include <DBReader/LanePatterns.h>

#include <Platform/IO/Log.h>

#include "ReaderLog.h"

#include <cstdint>
#include <initializer_list>
#include <cstring>

namespace DBReader {

namespace {

void* Alloc(uint64 bytes)
{
    pz::MemMgr* mem = pz::MemMgr::Instance();
    return mem && bytes > 0 ? mem->Malloc((unsigned long)bytes) : nullptr;
}

// Reads a u32 at cursor when four bytes are left before end.
bool ReadCount(uint8*& cursor, const uint8* end, uint32& count)
{
    if (end - cursor < 4)
        return false;
    std::memcpy(&count, cursor, 4);
    cursor += 4;
    return true;
}

// Moves an odd address up by one and leaves an even one as it is: 0x1001 becomes 0x1002.
uint8* AlignEven(uint8* at)
{
    return at + (reinterpret_cast<std::uintptr_t>(at) & 1);
}

// Ids start at 1, and each table has count + 1 entries, so the last id can also read its end from
// table[id]. The result counts elements of T, not bytes. For an unknown id or an absent table it
// is 0 and out is left unchanged.
template <class T> uint16 Pattern(T** table, uint32 count, uint32 id, T*& out)
{
    if (id == 0 || id > count || !table)
        return 0;
    out = table[id - 1];
    return uint16(table[id] - table[id - 1]);
}

} // namespace

// Leaves m_bAllocFailed alone, so after a failed Load it still tells a lack of memory from bad
// data.
void CLanePatterns::Reset()
{
    for (void* block : {static_cast<void*>(m_Storage), static_cast<void*>(m_LanePatterns),
                        static_cast<void*>(m_FigurePatterns), static_cast<void*>(m_ConnectPatterns)})
        if (block)
            pz::HeapFree(block);
    m_Storage = nullptr;
    m_LanePatterns = nullptr;
    m_FigurePatterns = nullptr;
    m_ConnectPatterns = nullptr;
    m_nStorageSize = 0;
    m_nLaneCount = m_nFigureCount = m_nConnectCount = 0;
}

// The old patterns are dropped before the new data is checked, so a failed load leaves nothing to
// look up.
bool CLanePatterns::Load(uint8* data, uint32 length)
{
    Reset();
    m_bAllocFailed = false;
    if (length == 0 || length == 10)
        return true;
    // Three counts take 12 bytes; every pattern's terminator gives back more than the closing
    // entries and alignment need, so the contents fit in length - 10 bytes.
    if (!data || length < 12) {
        LogReaderError(PZ_FUNC_NAME, "Lane patterns parsing error");
        return false;
    }
    m_nStorageSize = length - 10;
    m_Storage = static_cast<uint8*>(Alloc(m_nStorageSize));
    if (!m_Storage) {
        m_bAllocFailed = true;
        return false;
    }
    // Bounds the loaders' reads as m_nStorageSize bounds their writes; both must be set before the
    // first loader runs.
    m_pSectionEnd = data + length;
    uint8* cursor = data;
    uint8* out = m_Storage;
    if (!LoadLinkPatterns(cursor, out)) {
        LogReaderError(PZ_FUNC_NAME, "Lane patterns parsing error");
        Reset();
        return false;
    }
    if (!LoadFigurePatterns(cursor, out)) {
        LogReaderError(PZ_FUNC_NAME, "Direction patterns parsing error");
        Reset();
        return false;
    }
    if (!LoadConnectPatterns(cursor, out)) {
        LogReaderError(PZ_FUNC_NAME, "Connection patterns parsing error");
        Reset();
        return false;
    }
    if (cursor != data + length) {
        LogReaderError(PZ_FUNC_NAME, "Corrupt lane patterns section");
        Reset();
        return false;
    }
    return true;
}

// The table stays local, and is freed on each failure, until the whole list has been read. For two
// patterns "AB" and "C" the storage holds A B C 0 and the entries point at offsets 0, 2 and 3, so
// id 2 has length 3 - 2 = 1.
bool CLanePatterns::LoadLinkPatterns(uint8*& cursor, uint8*& out)
{
    const uint8* end = m_pSectionEnd;
    const uint8* storageEnd = m_Storage + m_nStorageSize;
    uint32 count = 0;
    if (!cursor || !ReadCount(cursor, end, count))
        return false;
    // With no patterns the table stays null and nothing is written, not even a closing entry.
    if (count == 0)
        return true;
    // Each pattern takes at least its terminator: a count the section cannot hold is refused
    // before its table is allocated.
    if (count > uint64(end - cursor))
        return false;
    uint8** table = static_cast<uint8**>(Alloc((uint64(count) + 1) * sizeof(uint8*)));
    if (!table) {
        m_bAllocFailed = true;
        return false;
    }
    for (uint32 k = 0; k < count; ++k) {
        const uint8* stop = static_cast<const uint8*>(std::memchr(cursor, 0, size_t(end - cursor)));
        if (!stop || stop - cursor > storageEnd - out) {
            pz::HeapFree(table);
            return false;
        }
        const size_t n = size_t(stop - cursor);
        table[k] = out;
        std::memcpy(out, cursor, n);
        out += n;
        // Steps over the terminator, which is not copied.
        cursor += n + 1;
    }
    if (out >= storageEnd) {
        pz::HeapFree(table);
        return false;
    }
    table[count] = out;
    *out++ = 0;
    m_LanePatterns = table;
    m_nLaneCount = count;
    return true;
}

bool CLanePatterns::LoadValueTable(uint8*& cursor, uint8*& out, uint16**& table, uint32& count, uint16 subtract)
{
    const uint8* end = m_pSectionEnd;
    const uint8* storageEnd = m_Storage + m_nStorageSize;
    uint32 n = 0;
    if (!cursor || !ReadCount(cursor, end, n))
        return false;
    if (n == 0)
        return true;
    if (n > uint64(end - cursor) / 2)
        return false;
    uint16** made = static_cast<uint16**>(Alloc((uint64(n) + 1) * sizeof(uint16*)));
    if (!made) {
        m_bAllocFailed = true;
        return false;
    }
    // The lane bytes can end on an odd address, while this table hands out uint16 pointers.
    out = AlignEven(out);
    for (uint32 k = 0; k < n; ++k) {
        made[k] = reinterpret_cast<uint16*>(out);
        for (;;) {
            if (end - cursor < 2) {
                pz::HeapFree(made);
                return false;
            }
            uint16 value;
            std::memcpy(&value, cursor, 2);
            cursor += 2;
            if (value == 0)
                break;
            if (storageEnd - out < 2) {
                pz::HeapFree(made);
                return false;
            }
            // Subtracted only after the test for the terminator: with subtract 1 a stored 1
            // becomes the value 0 without ending the pattern.
            value = uint16(value - subtract);
            std::memcpy(out, &value, 2);
            out += 2;
        }
    }
    // Alignment can leave out one byte past storageEnd; the signed difference is then -1 and is
    // refused here too.
    if (storageEnd - out < 2) {
        pz::HeapFree(made);
        return false;
    }
    made[n] = reinterpret_cast<uint16*>(out);
    std::memset(out, 0, 2);
    out += 2;
    table = made;
    count = n;
    return true;
}

bool CLanePatterns::LoadFigurePatterns(uint8*& cursor, uint8*& out)
{
    return LoadValueTable(cursor, out, m_FigurePatterns, m_nFigureCount, 1);
}

bool CLanePatterns::LoadConnectPatterns(uint8*& cursor, uint8*& out)
{
    return LoadValueTable(cursor, out, m_ConnectPatterns, m_nConnectCount, 0);
}

// The pointer leads into m_Storage and holds until the next Reset or Load. The next pattern
// follows without a separator, so only the returned length marks the end.
uint16 CLanePatterns::GetLanePattern(uint32 id, char*& bytes) const
{
    uint8* at = reinterpret_cast<uint8*>(bytes);
    const uint16 length = Pattern(m_LanePatterns, m_nLaneCount, id, at);
    bytes = reinterpret_cast<char*>(at);
    return length;
}

uint16 CLanePatterns::GetLaneFigPattern(uint32 id, uint16*& values) const
{
    return Pattern(m_FigurePatterns, m_nFigureCount, id, values);
}

uint16 CLanePatterns::GetLaneConPattern(uint32 id, uint16*& values) const
{
    return Pattern(m_ConnectPatterns, m_nConnectCount, id, values);
}

} // namespace DBReader
