#pragma once
// The lane patterns of the map (header section 5), shared by every link drawing record that names
// one by its 1-based id. The section holds three tables, little-endian:
//
//   u32 n, n byte strings each ended by 0              lane patterns
//   u32 f, f lists of u16 ended by 0 (values + 1)      lane figure patterns
//   u32 c, c lists of u16 ended by 0                   lane connection patterns
//
// All contents go into one buffer without their terminators; entry k of a table points at
// pattern k + 1 and one more entry points past the last, so a pattern's length is the distance
// to the next entry.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class CLanePatterns : public pzAlloc {
public:
    CLanePatterns() = default;
    ~CLanePatterns() { Reset(); }
    CLanePatterns(const CLanePatterns&) = delete;
    CLanePatterns& operator=(const CLanePatterns&) = delete;

    // The whole section; a length of 0 or 10 loads nothing. False (logged) when a table runs past
    // the section or bytes are left after the three tables.
    bool Load(uint8* data, uint32 length);
    // Each reads one table at cursor into the buffer at out, advancing both; false when the table
    // would run past the section or the buffer.
    bool LoadLinkPatterns(uint8*& cursor, uint8*& out);
    bool LoadFigurePatterns(uint8*& cursor, uint8*& out);
    bool LoadConnectPatterns(uint8*& cursor, uint8*& out);
    void Reset();
    // After a failed Load: whether memory was short (the section itself may be sound).
    bool IsAllocFailed() const { return m_bAllocFailed; }

    // Pattern id (1-based): its length in bytes or values, with the output at its first one. Id 0,
    // an id above the count and a table that was not made give 0 and leave the output unchanged.
    uint16 GetLanePattern(uint32 id, char*& bytes) const;
    uint16 GetLaneFigPattern(uint32 id, uint16*& values) const;
    uint16 GetLaneConPattern(uint32 id, uint16*& values) const;

private:
    // A table of u16 lists; subtract is taken off every stored value.
    bool LoadValueTable(uint8*& cursor, uint8*& out, uint16**& table, uint32& count, uint16 subtract);

    uint8* m_Storage = nullptr;
    uint32 m_nStorageSize = 0;
    uint8** m_LanePatterns = nullptr;
    uint16** m_FigurePatterns = nullptr;
    uint16** m_ConnectPatterns = nullptr;
    uint32 m_nLaneCount = 0;
    uint32 m_nFigureCount = 0;
    uint32 m_nConnectCount = 0;
    // The end of the section being loaded.
    const uint8* m_pSectionEnd = nullptr;
    bool m_bAllocFailed = false;
};

} // namespace DBReader
