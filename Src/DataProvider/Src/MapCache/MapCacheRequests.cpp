// The map cache's requests: missing tiles (with their zone and resource tiles) are gathered in a
// queue and sent in one batch by a 5 ms single shot on the API thread.
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <QTreeTools/QTreeIdOps.h>

#include "MapDownloader.h"

namespace dp {
namespace cache {

namespace mapcacherequests_detail {

// A resource tile is an ancestor: a walk longer than the levels 0..12 has met a cycle in the
// map's level table.
constexpr uint32 kMaxResourceSteps = 13;

} // namespace mapcacherequests_detail

bool CMapCache::HasData(const DBReader::TTileData& header, uint32 paramId, uint32& size)
{
    uint32 offset = 0, own = 0;
    GetOffsetAndSize(header, paramId, offset, own);
    // A buildings flag with size 0 stands for a buildings part not fetched yet.
    if (offset == 0xFFFFFFFFu || (paramId == 4 && own == 0))
        return false;
    size = own;
    return true;
}

TTileId CMapCache::GetBestLoadableTileId(TTileId cacheId, uint32 paramId, uint32& size, int flags)
{
    const uint32 tileId = uint32(cacheId);
    TTileHeader header;
    CopyTileHeader(tileId, DBReader::eDBAccessShared, header);
    if (HasData(header, paramId, size))
        return tileId;
    if (header.IsValid() && (flags & 0x2))
        return 0;
    if ((flags & 0x4) == 0 && IsMapServiceOnline())
        AddTileToRequest(header, DBReader::eDBAccessShared, 0);
    uint32 level = 0;
    return GetBestParentId(tileId, paramId, level, size);
}

uint32 CMapCache::GetBestParentId(uint32 tileId, uint32 paramId, uint32& level, uint32& size) const
{
    for (uint32 l = GetLevel(tileId); l-- > 0;) {
        const uint32 parent = qttools::TTileIdOps::BuildParentId(tileId, l);
        TTileHeader header;
        CopyTileHeader(parent, DBReader::eDBAccessShared, header);
        if (HasData(header, paramId, size)) {
            level = l;
            return parent;
        }
    }
    level = 0xFFFFFFFFu;
    return 0;
}

bool CMapCache::RequestTiles(const pz::vector<uint32>& tiles, DBReader::TDBAccessSlot slot)
{
    if (!IsMapServiceOnline())
        return false;
    for (uint32 tileId : tiles) {
        TTileHeader header;
        CopyTileHeader(tileId, slot, header);
        if (!header.IsValid())
            AddTileToRequest(header, slot, 0);
    }
    return true;
}

bool CMapCache::AddTileToRequest(const TTileHeader& header, DBReader::TDBAccessSlot slot, TParamId paramId)
{
    const uint32 tileId = header.m_uiID;
    bool requested = false;
    if (const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader()) {
        const uint32 zone = reader->GetZoneId(tileId, nullptr);
        if (zone != 0 && zone != tileId && !IsHeaderValid(zone, slot)) {
            RequestTile(zone);
            requested = true;
        }
        uint32 resource = reader->GetResourceTileId(tileId, DBReader::eMapDataWholeTile);
        for (uint32 step = 0; resource != tileId && step < mapcacherequests_detail::kMaxResourceSteps; ++step) {
            if (!IsHeaderValid(resource, slot)) {
                RequestTile(resource);
                requested = true;
            }
            const uint32 next = reader->GetResourceTileId(resource, DBReader::eMapDataWholeTile);
            if (next == resource)
                break;
            resource = next;
        }
    }
    // A valid header whose buildings have size 0 names a buildings part not fetched yet.
    const bool buildingsMissing =
        paramId == 4 && header.HasSection(DBReader::eTileSectionBuildings) && header.m_SectionSize[DBReader::eTileSectionBuildings] == 0;
    if (!header.IsValid() || buildingsMissing) {
        RequestTile(tileId);
        requested = true;
    }
    return requested;
}

void CMapCache::RequestTile(uint32 tileId)
{
    {
        pz::ThreadSyncLock lock(m_requestSync);
        // A pending tile is queued or in flight already.
        if (!m_pendingTiles.insert(tileId).second)
            return;
        m_queuedTiles.insert(tileId);
    }
    ScheduleTilesRequest();
}

void CMapCache::ScheduleTilesRequest()
{
    // One armed send whichever thread asks.
    if (m_requestScheduled.exchange(true))
        return;
    const pz::procedure<void> send([this]() { SendRequest(); });
    if (!pz::EmulTimer::SingleShot(kBatchDelay, pz::EmulTimer::TSingleShotProc(send, static_cast<const void*>(this)),
                                   nullptr, __FILE__, __LINE__))
        m_requestScheduled.store(false);
}

void CMapCache::TakeBatch(pz::set<uint32>& queue, int maximum, pz::set<uint32>& batch)
{
    int64 moved = 0;
    while (!queue.empty()) {
        const uint32 tileId = *queue.begin();
        queue.erase(queue.begin());
        batch.insert(tileId);
        if (++moved > int64(maximum))
            break;
    }
}

void CMapCache::SendRequest()
{
    m_requestScheduled.store(false);
    CDataProviderController* controller = CDataProviderController::GetInstance();
    CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr;
    const int maximum = location ? location->GetMaximumDownload() : 0x7FFFFFFF;
    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer =
        location ? location->GetTransferStats(1) : pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>();
    pz::set<uint32> batch;
    {
        pz::ThreadSyncLock lock(m_requestSync);
        TakeBatch(m_queuedTiles, maximum, batch);
    }
    // A flush, or an earlier send that took this shot's tiles, leaves nothing: no request, and no
    // shot armed again (without an address it would repeat every 5 ms for ever).
    if (batch.empty())
        return;
    pz::unique_ptr<CMapDownloader> downloader(new CMapDownloader(transfer, pz::shared_ptr<CMapDownloader::IListener>()));
    if (downloader && downloader->Request(batch, nullptr)) {
        // The pool owns the downloader now and deletes it when the request has ended.
        downloader.release();
        bool more;
        {
            pz::ThreadSyncLock lock(m_requestSync);
            more = !m_queuedTiles.empty();
        }
        if (more)
            ScheduleTilesRequest();
        return;
    }
    {
        pz::ThreadSyncLock lock(m_requestSync);
        for (uint32 tileId : batch)
            m_queuedTiles.insert(tileId);
    }
    ScheduleTilesRequest();
}

} // namespace cache
} // namespace dp
