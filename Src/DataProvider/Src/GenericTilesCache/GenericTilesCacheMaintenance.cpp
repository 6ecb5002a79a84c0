// Maintenance of a generic tiles cache: dropping it, the consistency check, an abrupt close, its
// memory use and the out-of-space hook.
#include "GenericTilesCacheGate.h"
#include "GenericTilesCacheLog.h"
#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/IO/BinFileWriteFail.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <vector>

namespace dp {
namespace cache {

using gtc_detail::GateRead;
using gtc_detail::GateWrite;
using gtc_detail::kMB;

namespace {

// The stages of the consistency check, reported as the last error's system code.
enum EIntegrityStage : int {
    eRowUnreadable = 1,
    eBlobBroken = 2,
    eTileOutsideZone = 3,
    eTileUnreadable = 4,
    eSizeDiffers = 5,
    ePagesDiffer = 6,
    ePageUnreadable = 7,
};

void SetStage(int stage) { PZ_SET_LAST_ERROR(pz::Exception::eResultCode, stage, __FILE__, nullptr); }

int LastStage()
{
    const pz::Exception* e = pz::Platform::GetLastErrorData();
    return e ? e->m_SysErr : 0;
}

struct TKeptTile {
    pz::BinMem m_data;
    uint64 m_tileId;
    uint32 m_stamp;
};

struct TZoneRow {
    unsigned long m_zoneId = 0;
    unsigned long m_accessed = 0;
    uint32 m_storagePages = 0;
    pz::BinMem m_tiles;
};

} // namespace

bool CGenericTilesCacheImpl::DropCache()
{
    // The tiles that the cache cannot work without: the info tile, then the 18 level-0 tiles.
    pz::deque<TKeptTile> kept;
    pz::vector<uint64> ids;
    ids.push_back(1);
    for (uint64 row = 0; row < 3; ++row)
        for (uint64 column = 0; column < 6; ++column)
            ids.push_back(0x80 | (row << 4) | column);
    for (uint64 id : ids) {
        TKeptTile tile;
        tile.m_tileId = id;
        tile.m_stamp = 0;
        if (GetCachedTile(id, tile.m_data, tile.m_stamp))
            kept.push_back(std::move(tile));
    }
    const TCacheParams params = m_params;
    const pz::StringW folder = m_folder;
    const pz::StringW name = m_name;
    bool ok = false;
    {
        // Exclusively: other threads' operations pin zones that the reopening destroys.
        Stop();
        GateWrite gate(m_gate);
        DeleteCacheDbLocked();
        ok = OpenLocked(folder, name, params, true);
    }
    // Written back through the gate like any other tile; an operation in between sees a cache
    // without them for a moment, as after a first start.
    for (TKeptTile& tile : kept) {
        if (!ok)
            break;
        // A tile written since the reopening is newer than the kept copy.
        uint32 size = 0;
        uint32 stamp = 0;
        if (IsTileCached(tile.m_tileId, size, stamp))
            continue;
        ok = AddCachedTile(tile.m_tileId, tile.m_data, static_cast<uint32>(tile.m_data.GetSize()), tile.m_stamp);
    }
    return ok;
}

bool CGenericTilesCacheImpl::IntegrityCheck()
{
    int stage = 0;
    SetStage(0);
    // The rows must show the zones as they live in memory, which is what the tile reads see.
    CommitCacheToStorage(true);
    pz::deque<TZoneRow> rows;
    bool ok = false;
    // A drop on another thread rewrites these under the exclusive gate.
    uint32 pageSize = 0;
    CQTreeZones zonesDef;
    pz::StringW name;
    {
        GateRead gate(m_gate);
        if (!m_db)
            return false;
        pageSize = m_params.m_pageSize;
        zonesDef = m_zonesDef;
        name = m_name;
        // The rows are read first and checked afterwards: the checks read tiles, which takes the
        // zones and entry locks and may flush zones into the table being read.
        pz::shared_ptr<pz::SQLStatement> query = m_db->CreateStatement("SELECT * FROM Zones");
        auto readRow = [&](pz::SQLStatement& st) {
            TZoneRow row;
            pz::SQLStatement::TRow<unsigned long&, unsigned long&, uint32&, pz::BinMem&> columns(
                row.m_zoneId, row.m_accessed, row.m_storagePages, row.m_tiles);
            if (!columns.Bind(st)) {
                stage = eRowUnreadable;
                return false;
            }
            rows.push_back(std::move(row));
            return true;
        };
        ok = query && query->Execute(pz::SQLStatement::TRowCallback(readRow));
        if (!ok)
            GTC_LOG(eError, "<%s><%s> could not run \"select all zones\" query ( sql %s ) for data %s.",
                    m_db->GetLastErrorStr(), name);
    }
    uint64 dataBytes = 0;
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        TZoneTilesAccess entries;
        if (!DecodeTilesBlob(it->m_tiles, entries)) {
            stage = eBlobBroken;
            break;
        }
        uint32 pages = 0;
        for (const TTileAccess& entry : entries) {
            const bool belongs = it->m_zoneId == 1 ? entry.m_tileId == 1
                                                   : zonesDef.ZoneOf(entry.m_tileId) == it->m_zoneId;
            if (!belongs) {
                stage = eTileOutsideZone;
                break;
            }
            pz::BinMem data;
            uint32 stamp = 0;
            if (!GetCachedTile(entry.m_tileId, data, stamp)) {
                stage = eTileUnreadable;
                break;
            }
            if (static_cast<uint32>(data.GetSize()) != entry.m_size) {
                stage = eSizeDiffers;
                break;
            }
            pages += GetTilePagesCount(entry.m_size, pageSize);
        }
        if (!stage && pages != it->m_storagePages)
            stage = ePagesDiffer;
        if (stage)
            break;
        dataBytes += static_cast<uint64>(it->m_storagePages) * pageSize;
    }
    // A row that cannot be read failed the query, which is logged already.
    if (stage && stage != eRowUnreadable) {
        ok = false;
        GateRead gate(m_gate);
        GTC_LOG(eError, "<%s><%s> could not run \"select all zones\" query ( sql %s ) for data %s.",
                m_db ? m_db->GetLastErrorStr() : "", name);
    }
    if (!ok) {
        SetStage(stage);
    } else {
        GateRead gate(m_gate);
        long fileSize = 0;
        {
            pz::ThreadSyncLock lock(m_storageSync);
            fileSize = m_storage->GetSize();
        }
        std::size_t freeCount = 0;
        {
            pz::ThreadSyncLock lock(m_freePagesSync);
            freeCount = m_freePages.size();
        }
        const double fill = fileSize > 0 ? static_cast<double>(dataBytes) / static_cast<double>(fileSize) : 0.0;
        GTC_LOG(eInfo, "<%s><%s> Cache fill factor = %.2f", fill);
        if (fill < 0.9)
            GTC_LOG(eInfo, "<%s><%s> Low fill factor: data: %.2f, stream: %.2f, free pages: %.2f",
                    static_cast<double>(dataBytes) / kMB, static_cast<double>(fileSize) / kMB,
                    static_cast<double>(freeCount) * pageSize / kMB);
        // Every page must be readable; the storage lock is held per page so that the tile
        // operations, which take it last, run on meanwhile.
        std::vector<unsigned char> page(pageSize);
        for (int64 offset = static_cast<int64>(m_storageEnd.load()) - pageSize; offset > static_cast<int64>(pageSize);
             offset -= pageSize) {
            // A trim may cut the end meanwhile: what lies past it is no page any more.
            if (static_cast<uint64>(offset) >= m_storageEnd.load())
                continue;
            if (!ReadPage(offset, pageSize, page.data())) {
                SetStage(ePageUnreadable);
                ok = false;
                break;
            }
        }
    }
    if (!ok)
        GTC_LOG(eError, "<%s><%s> Consistency check failed at: %u", static_cast<unsigned>(LastStage()));
    return ok;
}

bool CGenericTilesCacheImpl::ReadPage(int64 offset, uint32 pageSize, unsigned char* page)
{
    pz::ThreadSyncLock lock(m_storageSync);
    pz::BinFile& file = *m_storage;
    return file.Seek(static_cast<long>(offset), pz::Stream::eSeekStart) && file.Read(page, pageSize) == pageSize;
}

void CGenericTilesCacheImpl::SuddenDeath()
{
    GTC_LOG(eInfo, "<%s><%s> Sudden death close");
    CloseCache(false);
}

unsigned long CGenericTilesCacheImpl::GetMemAlloc()
{
    GateRead gate(m_gate);
    std::size_t bytes = 0;
    {
        pz::ThreadSyncLock lock(m_zonesSync);
        if (m_zonesCache)
            bytes += m_zonesCache->mem_size();
    }
    pz::ThreadSyncLock lock(m_freePagesSync);
    if (m_freePages._map) {
        constexpr std::size_t kNodeSlots = 64;
        const std::size_t nodes = static_cast<std::size_t>(m_freePages._finish.node - m_freePages._start.node) + 1;
        const std::size_t mapSlots = static_cast<std::size_t>(m_freePages._map_end - m_freePages._map);
        bytes += (nodes * kNodeSlots + mapSlots) * 8;
    }
    return static_cast<unsigned long>(bytes);
}

void CGenericTilesCacheImpl::RandomOutOfSpace(uint32 ratio)
{
    // Exclusively: an operation may use the stream without the storage lock, and the old one is
    // destroyed here. The timer's commit takes the gate shared, so it waits as well.
    GateWrite gate(m_gate);
    pz::ThreadSyncLock lock(m_storageSync);
    const pz::StringW path(m_storage->GetPath());
    const bool open = m_storage->IsOpen();
    m_storage->Close();
    CloseReadDescriptor();
    m_pageFileSuspended.store(false);
    pz::unique_ptr<pz::BinFile> stream(ratio ? new pz_test::BinFile_WriteFail(ratio) : NewPageFile());
    if (open && stream->Open(path.GetString(), pz::BinFile::eReadWrite))
        OpenReadDescriptor(path);
    m_storage = std::move(stream);
}

// Trim and delete run on their own reference, like the tile operations: a reopen on another
// thread may swap or clear the working object meanwhile. Without one there is nothing to do.
pz::pair<bool, unsigned long> CGenericTilesCache::TrimStorage(double fraction, uint32 budgetMs, bool drop, bool limit)
{
    const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl();
    return impl ? impl->TrimStorage(fraction, budgetMs, drop, limit) : pz::pair<bool, unsigned long>(true, 0);
}
bool CGenericTilesCache::IntegrityCheck() { return m_impl->IntegrityCheck(); }
void CGenericTilesCache::DeleteStoredCache()
{
    if (const pz::shared_ptr<CGenericTilesCacheImpl> impl = GetImpl())
        impl->DeleteCacheDb();
}
void CGenericTilesCache::SuddenDeath() { m_impl->SuddenDeath(); }
unsigned long CGenericTilesCache::GetMemAlloc() const { return m_impl->GetMemAlloc(); }
void CGenericTilesCache::RandomOutOfSpace(uint32 ratio) { m_impl->RandomOutOfSpace(ratio); }

} // namespace cache
} // namespace dp
