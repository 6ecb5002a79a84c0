// The offline data grabber of the provider base: which tiles of an area to fetch ahead of need.
#include <DataProvider/DataProvider.h>

#include <DBReader/MapDBReader.h>

#include <algorithm>

namespace dp {

// Tries levels from m_grabberMaxLevel downwards and hands the cache the offline tiles of the first
// one where their number stays within m_grabberMaxTiles. Without a limit the top level is taken
// uncounted.
bool CDataProvider::GrabOfflineData(const pz::Envelope<int>& envelope, TProgress progress, TTransfer transfer)
{
    if (!m_cache || m_grabberMaxLevel == 0)
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return false;
    // Only tiles where offline map data is are grabbed.
    DBReader::CDBReader* db = reader.get();
    auto isOffline = [db](uint32 tile) { return db->GetTileLocation(tile) == DBReader::eLocationRegionMap; };

    uint32 level = m_grabberMaxLevel;
    uint32 counted = 0;
    const bool limited = m_grabberMaxTiles != 0xFFFFFFFFu;
    if (limited) {
        const uint32 maxTiles = m_grabberMaxTiles;
        bool fits = false;
        // The test comes before the decrement, so the unsigned n reaches 0 without wrapping: a
        // maximum of 2 tries 2, 1, 0.
        for (uint32 n = m_grabberMaxLevel + 1; n-- > 0;) {
            counted = 0;
            fits = db->CollectTilesInEnvelope(
                envelope,
                [&](uint32 tile, uint32) {
                    if (isOffline(tile))
                        ++counted;
                    // With a limit of 100 the 100th offline tile still passes and the 101st
                    // answers false.
                    return counted <= maxTiles;
                },
                n);
            if (fits) {
                level = n;
                break;
            }
        }
        // Level 0 is never grabbed.
        if (!fits || level == 0)
            return false;
    }

    pz::vector<TTileId> ids;
    // The count restarts at each level, so here it is that of the level that fitted.
    if (limited)
        ids.reserve(counted);
    db->CollectTilesInEnvelope(
        envelope,
        [&](uint32 tile, uint32 total) {
            // Still without room when there is no limit, or when the limited count found no
            // offline tile.
            if (ids.capacity() == 0)
                ids.reserve(total);
            if (isOffline(tile))
                ids.push_back(TTileId(tile));
            return true;
        },
        level);
    return m_cache->GrabTiles(ids, progress, transfer);
}

bool CDataProvider::GrabOfflineData(pz::vector<TTileId> tiles, TProgress progress, TTransfer transfer)
{
    if (!m_cache)
        return false;
    // std::unique drops only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7.
    std::sort(tiles.begin(), tiles.end());
    tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    return m_cache->GrabTiles(tiles, progress, transfer);
}

} // namespace dp
