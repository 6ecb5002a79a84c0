#pragma once
// The unified routing tiles: the headers of every unified tile of every installed region, in two
// tables sorted by tile id (one per selector), and the detailed link id at an offset below a
// unified tile. A unified tile may be held by several regions: its entries form a run that
// the cursor queries walk.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace DBReader {

class CDBReader;
class CInstalledMapsList;
class CMapBaseValues;

// Where a unified tile's routing records lie (16 bytes, as stored).
struct TUFHeaderRec {
    uint32 m_TileId;
    // Of the tile's records in the unified routing data of the selector.
    uint32 m_RecordOffset;
    // Added to each record's leading value.
    uint32 m_BaseNumber;
    uint32 m_Word3;
};

class TUFHeaderMgr : public pzAlloc {
public:
    static constexpr uint32 kTables = 2;

    struct THeaderElem {
        TUFHeaderRec m_Rec;
        uint32 m_RegionIndex; // position of the region in the installed maps list
        uint32 m_CompSize;    // 0 as loaded
    };
    using TGroups = pz::deque<THeaderElem>[kTables];

    TUFHeaderMgr();

    // Section 3 of every installed region, in list order, under the reader's storage lock. A
    // region that cannot be read or has no groups (or more than two, logged) adds nothing; a short
    // group or a failed allocation fails the whole load and keeps nothing.
    bool Load(CDBReader* reader, CInstalledMapsList& maps);
    // One region's section 3 (the whole stream) into the groups' tables; true when it adds
    // nothing. False for a short group or no memory.
    static bool LoadRegion(pz::BinMem& section, uint32 regionIndex, TGroups& groups);
    // u32 N, then N records tagged with the region; false at a short read (N checked first).
    static bool AddCmapUfHeader(pz::BinMem& stream, uint32 regionIndex, pz::deque<THeaderElem>& table);

    // The queries keep their cache and cursor per calling thread, so that threads walking the runs
    // of different tiles do not move each other. A table index of 2 or more answers not found.
    bool SearchElem(uint32 table, uint32 tileId, TUFHeaderRec& out) const;
    bool SearchCmap(uint32 table, uint32 tileId, uint32& regionIndex) const;
    // The next entry of the tile's run; false (the cursor kept) at the end of the run.
    bool SearchNextElem(uint32 table, uint32 tileId, TUFHeaderRec& out) const;
    // Back to the first entry of the run at the cursor: its region index (0xFFFFFFFF when the
    // cursor is at the end).
    uint32 SearchFirstElem(uint32 table) const;
    bool HasManyElems(uint32 table, uint32 tileId) const;

    uint32 Count(uint32 table) const { return table < kTables ? uint32(m_Tables[table].size()) : 0; }
    // Null at or past the count.
    const THeaderElem* At(uint32 table, uint32 position) const
    {
        return position < Count(table) ? &m_Tables[table][position] : nullptr;
    }

    pz::vector<THeaderElem> m_Tables[kTables];

private:
    struct TThreadState;
    TThreadState& State() const;
    // Finds the run of tileId (lower bound into the cursor) unless the cache holds it.
    const THeaderElem* Find(uint32 table, uint32 tileId, TThreadState& state) const;

    // Tells this manager's per-thread states from those of one that lived at the same address.
    uint64 m_Generation;
};

// The id of the detailed link at the offsets (dx, dy) below the unified tile: its high word the
// detailed tile, the low word kept. Always true.
bool ComputeDetIdFromUnifId(CMapBaseValues* values, int64& linkId, uint32 unifiedTileId, uint32 dx, uint32 dy);

} // namespace DBReader
