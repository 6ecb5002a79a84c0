#pragma once
// The provider of terrain heights (source 2, parameter 3): downloaded tiles are decoded once, when
// the cache stores them, into 16-bit samples; a load resamples them into a 65 x 65 grid of heights
// in 1/32 m. Two synchronous queries answer the best tile for a position and a tile's height range,
// falling back to coarser ancestors and at last to a synchronous load of the level-0 tile.
//
// Process and RepackTileData touch no provider state; m_sync guards the two small caches that the
// queries of several layers share.
#include <DataProvider/DataProvider.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadSync.h>

namespace dp {

// The height range of one tile, in 1/32 m.
struct TTileBox {
    int32 m_min = 0;
    int32 m_max = 0;
};

class CElevationDataProvider : public CDataProvider {
public:
    class CElevationTile : public ITile {
    public:
        explicit CElevationTile(TTileId id) : ITile(id) {}
        int32 GetMinElevation() const { return m_minElevation; }
        int32 GetMaxElevation() const { return m_maxElevation; }
        int32 GetDataResolution() const { return m_dataResolution; }
        int32 GetDataPrecision() const { return m_dataPrecision; }
        int32 GetGridDivision() const { return m_gridDivision; }
        pz::shared_ptr<short[]> GetElevationData() const { return m_elevationData; }
        pz::shared_ptr<int[]> GetElevationGrid() const { return m_elevationGrid; }

        int32 m_minElevation = -1;
        int32 m_maxElevation = -1;
        pz::shared_ptr<short[]> m_elevationData;
        pz::shared_ptr<int[]> m_elevationGrid;
        int32 m_dataResolution = 0;
        int32 m_dataPrecision = 0;
        int32 m_gridDivision = 0;
    };
    using TElevationTilePtr = pz::shared_ptr<CElevationTile>;

    // The side of the largest sample grid a tile may carry: a cap against memory exhaustion.
    static constexpr int64 kMaxResolution = 4096;

    CElevationDataProvider();

    // (repacked record, true); (empty, false) with the thread's last error of type 33 and code 1
    // (undecodable), 2 (no memory) or 3 (bit stream too short); (empty, true) for empty input.
    // A block (field 2) of any length but 32 bytes is dropped like an absent one; the tile is kept.
    pz::pair<pz::BinMem, bool> RepackTileData(const pz::BinMem& data) const override;
    // Fills a CElevationTile from a stored payload; a header outside 1..4096 leaves it as created.
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
    TTilePtr CreateTile(TTileId id) override;
    uint32 GetCacheStoragePageSize() const override { return 32784; }
    uint32 GetCacheVersion() const override { return 2; }
    uint32 GetFullDataCoverageMinLevel() const override { return 8; }

    // Loaded on the calling thread; empty when the load failed. Level-0 tiles are kept.
    TElevationTilePtr CreateAndSyncLoadTile(TTileId id);
    // The table's tile nearest to id among id and its ancestors down to minLevel (1 for -1, which
    // then falls back to the level-0 tile's synchronous load); empty when none.
    TElevationTilePtr GetBestCachedParent(TTileId id, int minLevel);
    // The tile GetBestCachedParent answers, handed to read(held, tile) in place of a copy of the
    // pointer: a table tile under the table's read hold (read must not call the provider then),
    // the level-0 fallback held by the call. False, read not called, when none answers. Heights
    // read on many threads at once this way write no shared line.
    template <class F> bool ReadBestCachedParent(TTileId id, int minLevel, F&& read)
    {
        {
            CTableReader table(*this);
            CElevationTile* tile = nullptr;
            if (const TTilePtr* held = FindBestLoaded(table, id, minLevel, tile)) {
                read(*held, *tile);
                return true;
            }
        }
        if (minLevel != -1)
            return false;
        const TElevationTilePtr zero = LoadLevelZeroOf(id);
        if (!zero)
            return false;
        read(TTilePtr(zero), *zero);
        return true;
    }
    // A tile whose minimum and maximum bound the heights of id's area; empty for a level-0 id or
    // without a cache.
    TElevationTilePtr GetBestCachedParentAABox(TTileId id);

private:
    // The table walk of GetBestCachedParent: the entry of the tile found and the tile in tile,
    // or null.
    const TTilePtr* FindBestLoaded(const CTableReader& table, TTileId id, int minLevel, CElevationTile*& tile) const;
    // The last resort of the best-tile queries: the level-0 tile holding id, loaded on the caller.
    TElevationTilePtr LoadLevelZeroOf(TTileId id);

    pz::ThreadSync m_sync;
    pz::data_cache<TTileBox, 1, TTileId> m_boxes;
    pz::data_cache<TElevationTilePtr, 1, TTileId> m_levelZeroTiles;
};

} // namespace dp
