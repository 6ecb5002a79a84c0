// The unified routing tiles manager: loading section 3 of the installed regions, the table
// queries with their per-thread cache and cursor, the reader's lazily built manager and the
// detailed id of a unified tile's descendant.
#include <DBReader/UnifiedTiles.h>

#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeIdOps.h>

#include "StreamReads.h"

#include <algorithm>
#include <atomic>

namespace DBReader {

namespace {

// As a return value of SearchFirstElem this means that there is no region.
constexpr uint32 kNoTile = 0xFFFFFFFFu;
// Size in the file of one entry, the four words that AddCmapUfHeader reads.
constexpr uint32 kRecordBytes = 16;

// Starts at 1 because generation 0 marks a thread state that belongs to no manager yet. Numbers
// are not reused, unlike addresses, so a manager allocated where a freed one stood cannot pick up
// the old one's cached positions.
std::atomic<uint64> g_NextGeneration{1};

} // namespace

// What one thread last found in one manager. A thread that uses several managers at once (two
// readers) keeps a few of these; the oldest is given to a new manager.
struct TUFHeaderMgr::TThreadState {
    uint64 generation = 0;
    // The entry last found per table (any tile id is possible: validity is kept apart) and the
    // lower bound of the last search.
    bool cached[kTables] = {false, false};
    uint32 cacheTile[kTables] = {kNoTile, kNoTile};
    size_t cachePos[kTables] = {};
    size_t cursor[kTables] = {};
};

namespace {
constexpr unsigned kThreadStates = 4;
} // namespace

TUFHeaderMgr::TUFHeaderMgr() : m_Generation(g_NextGeneration.fetch_add(1)) {}

// Finds this thread's state for this manager, or takes over a slot in rotation. When a thread uses
// a fifth manager, the slot claimed first is cleared and its manager starts again without cache or
// cursor.
TUFHeaderMgr::TThreadState& TUFHeaderMgr::State() const
{
    thread_local TThreadState states[kThreadStates];
    thread_local unsigned next = 0;
    for (TThreadState& s : states)
        if (s.generation == m_Generation)
            return s;
    TThreadState& s = states[next];
    next = (next + 1) % kThreadStates;
    s = TThreadState();
    s.generation = m_Generation;
    return s;
}

// Appends one group to the table: a count, then that many entries. False means truncated data or a
// table that could not grow; entries appended before that stay in it.
bool TUFHeaderMgr::AddCmapUfHeader(pz::BinMem& stream, uint32 regionIndex, pz::deque<THeaderElem>& table)
{
    uint32 count = 0;
    // The product is taken in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits
    // and pass the check.
    if (!stream.Read(count) || uint64(count) * kRecordBytes > BytesLeft(stream))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        THeaderElem elem;
        if (!stream.Read(elem.m_Rec.m_TileId) || !stream.Read(elem.m_Rec.m_RecordOffset) ||
            !stream.Read(elem.m_Rec.m_BaseNumber) || !stream.Read(elem.m_Rec.m_Word3))
            return false;
        elem.m_RegionIndex = regionIndex;
        elem.m_CompSize = 0;
        const size_t before = table.size();
        table.push_back(elem);
        if (table.size() == before)
            return false;
    }
    return true;
}

// The section is a count byte, a 12-byte size triple per group, then the group bodies. An empty
// section or an excess of groups skips the region with true; false makes the whole load fail.
bool TUFHeaderMgr::LoadRegion(pz::BinMem& section, uint32 regionIndex, TGroups& groups)
{
    uint8 groupCount = 0;
    if (!section.SeekStart() || !section.Read(groupCount) || groupCount == 0)
        return true;
    if (groupCount > kTables) {
        // Only two tables exist: a region with more groups would write past them.
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Region %u has %u unified header groups, at most 2 are read: ignored", "DBReader",
                  PZ_FUNC_NAME, regionIndex, uint32(groupCount));
        return true;
    }
    // Bodies follow the triples, each as long as the sum of its triple. With two groups the first
    // starts at 1 + 24 = 25; if its triple is 100, 20, 5, the second starts at 150.
    uint64 start = 1 + 12u * uint64(groupCount);
    uint64 starts[kTables] = {};
    for (uint32 j = 0; j < groupCount; ++j) {
        uint32 a = 0, b = 0, c = 0;
        if (!section.Read(a) || !section.Read(b) || !section.Read(c))
            return false;
        starts[j] = start;
        start += uint64(a) + b + c;
    }
    for (uint32 j = 0; j < groupCount; ++j) {
        if (starts[j] > uint64(section.GetSize()) || !section.Seek(long(starts[j]), pz::Stream::eSeekStart))
            return false;
        // With two groups the first is table 1.
        if (!AddCmapUfHeader(section, regionIndex, groups[groupCount - 1 - j]))
            return false;
    }
    return true;
}

// Gathers the entries of all regions first, then copies them into the sorted vectors that the
// queries search. It appends to m_Tables, so it must run once, on a new manager. A region that
// cannot be reached or read is skipped, while a malformed section gives up the load.
bool TUFHeaderMgr::Load(CDBReader* reader, CInstalledMapsList& maps)
{
    // Over the whole list: a reload frees the regions being read.
    CStorageSync sync(reader);
    TGroups groups;
    for (uint32 index = 0; index < maps.GetRegionCount(); ++index) {
        CInstalledMapsList::TRegion* region = maps.GetRegion(index);
        if (!region || region->m_UFSize == 0)
            continue;
        pz::BinMem section;
        const long fileSize = region->m_File.GetSize();
        if (fileSize <= long(region->m_UFOffset) || !region->m_File.Seek(long(region->m_UFOffset), pz::Stream::eSeekStart))
            continue;
        // The section size comes from the file: only what the file holds is read.
        const uint64 held = uint64(fileSize) - region->m_UFOffset;
        // A section of 300 bytes at offset 900 of a 1000-byte file is read as 100 bytes.
        const unsigned long want = (unsigned long)(held < region->m_UFSize ? held : region->m_UFSize);
        if (!section.Open(want, false))
            return false;
        const unsigned long got = region->m_File.Read(section.GetBuffer(), want);
        if (got == 0)
            continue;
        // LoadRegion checks its offsets against the section's size, so a short read has to shrink
        // it to the bytes that really arrived.
        section.SetSize(long(got));
        if (!LoadRegion(section, index, groups))
            return false;
    }
    for (uint32 t = 0; t < kTables; ++t) {
        pz::vector<THeaderElem>& table = m_Tables[t];
        table.reserve(groups[t].size());
        if (table.capacity() < groups[t].size())
            return false;
        for (const THeaderElem& e : groups[t])
            table.push_back(e);
        // Stable: the entries of one tile stay in region order.
        std::stable_sort(table.begin(), table.end(),
                         [](const THeaderElem& l, const THeaderElem& r) { return l.m_Rec.m_TileId < r.m_Rec.m_TileId; });
    }
    return true;
}

// Gives the first entry of the tile on a fresh search, but on a cache hit the entry last reached,
// which SearchNextElem may have moved on. This is what lets repeated calls walk the entries of one
// tile.
const TUFHeaderMgr::THeaderElem* TUFHeaderMgr::Find(uint32 table, uint32 tileId, TThreadState& state) const
{
    if (table >= kTables)
        return nullptr;
    const pz::vector<THeaderElem>& entries = m_Tables[table];
    if (state.cached[table] && state.cacheTile[table] == tileId) {
        state.cursor[table] = state.cachePos[table];
        return &entries[state.cachePos[table]];
    }
    const THeaderElem* at = std::lower_bound(entries.begin(), entries.end(), tileId,
                                             [](const THeaderElem& e, uint32 id) { return e.m_Rec.m_TileId < id; });
    // Set on a miss too: SearchFirstElem then works from the next higher tile id, or answers
    // kNoTile past the end. The cached tile stays as it was.
    state.cursor[table] = size_t(at - entries.begin());
    if (at == entries.end() || at->m_Rec.m_TileId != tileId)
        return nullptr;
    state.cached[table] = true;
    state.cacheTile[table] = tileId;
    state.cachePos[table] = state.cursor[table];
    return at;
}

bool TUFHeaderMgr::SearchElem(uint32 table, uint32 tileId, TUFHeaderRec& out) const
{
    const THeaderElem* found = Find(table, tileId, State());
    if (found)
        out = found->m_Rec;
    return found != nullptr;
}

// Shares cache and cursor with SearchElem, so after a step of SearchNextElem it gives the region
// of the entry just stepped to.
bool TUFHeaderMgr::SearchCmap(uint32 table, uint32 tileId, uint32& regionIndex) const
{
    const THeaderElem* found = Find(table, tileId, State());
    if (found)
        regionIndex = found->m_RegionIndex;
    return found != nullptr;
}

// Steps to the following entry of the same tile. With a tile at positions 4, 5 and 6, a search
// finds 4, two calls give 5 and 6, and the third returns false and stays at 6.
bool TUFHeaderMgr::SearchNextElem(uint32 table, uint32 tileId, TUFHeaderRec& out) const
{
    TThreadState& state = State();
    if (!Find(table, tileId, state))
        return false;
    const pz::vector<THeaderElem>& entries = m_Tables[table];
    const size_t next = state.cursor[table] + 1;
    if (next >= entries.size() || entries[next].m_Rec.m_TileId != tileId)
        return false;
    // Both must move: the next Find hits the cache and sets the cursor back from cachePos.
    state.cursor[table] = next;
    state.cachePos[table] = next;
    out = entries[next].m_Rec;
    return true;
}

// Takes no tile id: it rewinds from wherever this thread's cursor stands to the first entry of
// that tile, and returns its region index. In a fresh state the cursor is 0, the lowest tile id.
uint32 TUFHeaderMgr::SearchFirstElem(uint32 table) const
{
    if (table >= kTables)
        return kNoTile;
    TThreadState& state = State();
    const pz::vector<THeaderElem>& entries = m_Tables[table];
    size_t at = state.cursor[table];
    if (at >= entries.size())
        return kNoTile;
    const uint32 tileId = entries[at].m_Rec.m_TileId;
    while (at > 0 && entries[at - 1].m_Rec.m_TileId == tileId)
        --at;
    state.cursor[table] = at;
    state.cached[table] = true;
    state.cacheTile[table] = tileId;
    state.cachePos[table] = at;
    return entries[at].m_RegionIndex;
}

// Looks only ahead of the current entry, so it turns false once SearchNextElem has reached the
// tile's last one.
bool TUFHeaderMgr::HasManyElems(uint32 table, uint32 tileId) const
{
    TThreadState& state = State();
    if (!Find(table, tileId, state))
        return false;
    const pz::vector<THeaderElem>& entries = m_Tables[table];
    const size_t next = state.cursor[table] + 1;
    return next < entries.size() && entries[next].m_Rec.m_TileId == tileId;
}

// Puts the detailed tile id into the upper 32 bits of linkId and keeps the lower 32. With a shift
// of 3, column 5 and dx 2 give column 42; a dx or dy of 8 or more would land in a neighbouring
// tile.
bool ComputeDetIdFromUnifId(CMapBaseValues* values, int64& linkId, uint32 unifiedTileId, uint32 dx, uint32 dy)
{
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps::UnbuildID(unifiedTileId, column, row, level);
    const uint32 shift = values->UF_LEVEL_SHIFT;
    const uint32 detailed =
        qttools::TTileIdOps::BuildID((column << shift) + dx, (row << shift) + dy, values->MAP_DETAILED_LEVEL);
    linkId = int64((uint64(detailed) << 32) | (uint64(linkId) & 0xFFFFFFFFu));
    return true;
}

// The reader's manager.

pz::shared_ptr<TUFHeaderMgr> CDBReader::UFMgrSnapshot()
{
    // The copy made under the lock keeps the manager alive for the caller even if another thread
    // swaps it out meanwhile.
    m_UFMgrSync.StartSync();
    pz::shared_ptr<TUFHeaderMgr> mgr = m_pUFHeaderMgr;
    m_UFMgrSync.StopSync();
    return mgr;
}

void CDBReader::SwapUFMgr(pz::shared_ptr<TUFHeaderMgr>& mgr)
{
    m_UFMgrSync.StartSync();
    mgr.swap(m_pUFHeaderMgr);
    m_UFMgrSync.StopSync();
}

pz::shared_ptr<TUFHeaderMgr> CDBReader::UFMgr()
{
    pz::shared_ptr<TUFHeaderMgr> mgr = UFMgrSnapshot();
    if (mgr)
        return mgr;
    // The storage lock before the manager's, as an Open under the storage lock takes them. Builds
    // hold it, so two first queries racing build one manager.
    CStorageSync sync(this);
    // Another thread may have built the manager while this one waited for the storage lock.
    mgr = UFMgrSnapshot();
    if (!mgr) {
        InitUFMgr();
        mgr = UFMgrSnapshot();
    }
    return mgr;
}

bool CDBReader::InitUFMgr()
{
    // Taken again while UFMgr already holds it, and once more in Load, so this lock has to be
    // re-entrant.
    CStorageSync sync(this);
    DropUFMgr();
    pz::shared_ptr<TUFHeaderMgr> mgr = pz::make_shared<TUFHeaderMgr>();
    if (!mgr)
        return false;
    // Without installed maps there is nothing to load.
    CInstalledMapsList* maps = m_pStorage ? m_pStorage->GetMapList() : nullptr;
    const bool loaded = !maps || mgr->Load(this, *maps);
    if (!loaded) {
        // What a failed load gathered is not kept: every query answers not found.
        for (pz::vector<TUFHeaderMgr::THeaderElem>& table : mgr->m_Tables)
            table.clear();
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Error reading UF manager", "DBReader", PZ_FUNC_NAME);
    }
    // Installed even after a failed load, otherwise each later query through UFMgr would find no
    // manager and read all the regions again.
    SwapUFMgr(mgr);
    return loaded;
}

void CDBReader::DropUFMgr()
{
    // Freed here, after the lock, unless a query still holds it.
    pz::shared_ptr<TUFHeaderMgr> dropped;
    SwapUFMgr(dropped);
}

bool CDBReader::GetUnifiedTileOffset(uint32 selector, uint32 tileId, TUFHeaderRec& header)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgr();
    return mgr && mgr->SearchElem(selector, tileId, header);
}

bool CDBReader::GetUnifiedCmapInx(uint32 selector, uint32 tileId, uint32& regionIndex)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgr();
    return mgr && mgr->SearchCmap(selector, tileId, regionIndex);
}

uint32 CDBReader::GetUnifiedTileCount(uint32 selector)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgr();
    return mgr ? mgr->Count(selector) : 0;
}

// Continues a walk begun by GetUnifiedTileOffset, so it does not build a manager. The position is
// kept per thread: all calls of one walk must come from the same thread.
bool CDBReader::GetNextUnifiedTileOffset(uint32 selector, uint32 tileId, TUFHeaderRec& header)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgrSnapshot();
    return mgr && mgr->SearchNextElem(selector, tileId, header);
}

uint32 CDBReader::GetFirstUnifiedTileOffset(uint32 selector)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgrSnapshot();
    return mgr ? mgr->SearchFirstElem(selector) : 0xFFFFFFFFu;
}

bool CDBReader::HasManyUnifiedTiles(uint32 selector, uint32 tileId)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgrSnapshot();
    return mgr && mgr->HasManyElems(selector, tileId);
}

// The pointer is borrowed from the manager and keeps no reference to it, so it must not be used
// after the reader drops or rebuilds its manager.
const TUFHeaderRec* CDBReader::GetUnifiedTile(uint32 selector, uint32 position)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgr();
    const TUFHeaderMgr::THeaderElem* e = mgr ? mgr->At(selector, position) : nullptr;
    return e ? &e->m_Rec : nullptr;
}

uint32 CDBReader::GetUnifiedTileCompSize(uint32 selector, uint32 position)
{
    const pz::shared_ptr<TUFHeaderMgr> mgr = UFMgr();
    const TUFHeaderMgr::THeaderElem* e = mgr ? mgr->At(selector, position) : nullptr;
    return e ? e->m_CompSize : 0;
}

} // namespace DBReader
