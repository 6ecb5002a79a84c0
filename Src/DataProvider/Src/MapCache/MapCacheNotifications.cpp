// The map cache as the listener of the reader's tile storage: stored and cancelled tile parts,
// lack of space, zone clean-up and tiles found corrupt.
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/IO/Log.h>

namespace dp {
namespace cache {

void CMapCache::NewTileFinished(uint32 tileId, bool buildingsPart, uint32 size)
{
    DropTileHeader(tileId);
    TTileHeader header;
    CopyTileHeader(tileId, DBReader::eDBAccessShared, header);
    if (size != 0)
        for (const auto& entry : m_listeners)
            for (const pz::weak_ptr<IListener>& weak : entry.second) {
                const pz::shared_ptr<IListener> listener = weak.lock();
                uint32 offset = 0, sectionSize = 0;
                if (listener)
                    GetOffsetAndSize(header, entry.first, offset, sectionSize);
                if (listener && sectionSize != 0)
                    listener->OnTileUpdated(tileId);
            }
    // The main part of a level-12 tile comes before its buildings part, which is still expected.
    if (!buildingsPart && GetLevel(tileId) == 12)
        return;
    pz::ThreadSyncLock lock(m_requestSync);
    m_pendingTiles.erase(tileId);
}

void CMapCache::NewTileCancelled(uint32 tileId, bool)
{
    pz::ThreadSyncLock lock(m_requestSync);
    m_pendingTiles.erase(tileId);
}

void CMapCache::OutOfSpace()
{
    for (const auto& entry : m_listeners)
        for (const pz::weak_ptr<IListener>& weak : entry.second)
            if (const pz::shared_ptr<IListener> listener = weak.lock())
                listener->OutOfStorageSpace();
}

bool CMapCache::CanDeleteZone(uint32 zoneId)
{
    const pz::shared_ptr<CDataProviderController> controller = CDataProviderController::HoldInstance();
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    if (!controller)
        return true;
    bool deletable = true;
    // The provider is found under the registry's read lock and held while its tiles are asked.
    controller->WithDataProvider([](const CDataProvider& provider) { return provider.GetSourceId() == 1; },
                                 [&](CDataProvider& provider) {
                                     if (reader)
                                         deletable = reader->CollectZoneTiles(zoneId, pz::function<bool, uint32>([&](uint32 tileId) {
                                                                                  return provider.IsTileExpired(TTileId(tileId));
                                                                              }));
                                 });
    return deletable;
}

void CMapCache::ZoneDeleted(uint32 zoneId)
{
    if (const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader())
        reader->CollectZoneTiles(zoneId, pz::function<bool, uint32>([this](uint32 tileId) {
                                     DropTileHeader(tileId);
                                     return true;
                                 }));
}

void CMapCache::TileDiscarded(uint32 tileId)
{
    const pz::procedure<void> discard([this, tileId]() { DiscardTileHeader(tileId); });
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(discard, static_cast<const void*>(this)), nullptr,
                              __FILE__, __LINE__);
}

void CMapCache::DiscardTileHeader(uint32 tileId)
{
    DropTileHeader(tileId);
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
        .LogA("<%s><%s> Tile %u discarded from online cache ( data corrupted )", "DataProvider", PZ_FUNC_NAME, tileId);
}

} // namespace cache
} // namespace dp
