#pragma once
// Fetches a batch of provider tiles in one POST and reports every tile of it to the online
// cache: downloaded (with the tile record as received), unchanged (only the stamp renewed) or
// failed. The request tells what the cache holds of each tile, so that the service can answer
// "unchanged" in place of a payload. Also owns the retry loop that re-sends a refused batch.
//
// Request body (tiles greatest id first):
//   03 | 08 generic provider id | 10 parameter | 1A len tile... | [20 01: satellite, parameter 1] | 04
//   tile: 08 id | [12 20 hash(32)] | [18 level hint] | [20 hash's first 8 bytes, little-endian]
// the hash fields only when those first eight bytes are not all zero, the hint unless 0xFFFFFFFF.
// Reply: a chunked body, the status record (TileRecords.h) first, then one tile record per chunk.
#include "../Downloader.h"
#include "TileRecords.h"

#include <DataProvider/DataProviderTypes.h>
#include <Platform/STL/stl_function.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/unique_ptr.h>

#include <cstring>

namespace pz {
// The path of the batch tile requests, behind the service URL.
constexpr const char* OVERLAYS_TILES_URL = "/overlays/data";
class StructDecoder;
class StructEncoder;
} // namespace pz

namespace dp {
namespace online {

// The result for a tile the server has no data for.
constexpr int32 kTileNoData = -11;

// One requested tile: what the cache knows of it.
struct TReqTile {
    TTileId m_tileId = 0;
    // The level of the deepest cached ancestor; kNoLevel for none.
    uint32 m_levelHint = 0xFFFFFFFFu;
    // Of the cached copy; all zero without one.
    uint8 m_hash[32] = {};

    static constexpr uint32 kNoLevel = 0xFFFFFFFFu;

    TReqTile() = default;
    explicit TReqTile(TTileId id, uint32 levelHint = kNoLevel, const uint8* hash = nullptr)
        : m_tileId(id), m_levelHint(levelHint)
    {
        if (hash)
            std::memcpy(m_hash, hash, sizeof m_hash);
    }
    // Ordered, and equal, by id alone.
    bool operator<(const TReqTile& other) const { return m_tileId < other.m_tileId; }
    bool operator>(const TReqTile& other) const { return m_tileId > other.m_tileId; }
};

using TReqTiles = pz::set<TReqTile, pz::greater<TReqTile>>;

class CTilesDownloader : public CDownloader {
public:
    // The online cache's side. Every call but CanRetryTileDownload comes on the transfer thread.
    class IListener : public pzAlloc {
    public:
        virtual ~IListener() = default;
        // data holds the whole tile record as received, positioned at its start; empty when the
        // service left the tile out of a good reply.
        virtual void OnTileDownloaded(TTileId tileId, TDatasetTimestamp stamp, const pz::BinMem& data) = 0;
        // The cached copy is current: only its stamp is renewed.
        virtual void OnTileUnchanged(TTileId tileId, TDatasetTimestamp stamp) = 0;
        // An API result code of the downloader's or the pool's.
        virtual void OnTileDownloadFailed(TTileId tileId, int error) = 0;
        // Asked every 100 ms on the API thread by a waiting retry: true sends its batch now.
        virtual bool CanRetryTileDownload() const = 0;
    };

    // The wait between two retry steps, in ms.
    static constexpr uint32 kRetryPeriod = 100;

    // A null listener is a caller error (asserted).
    CTilesDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                     pz::shared_ptr<IListener> listener);
    // Reports -21 for every tile still pending.
    ~CTilesDownloader() override;

    // Takes the tiles over as the pending set and posts their body. On true the pool owns this
    // downloader; on false the tiles stay pending and the caller still owns it.
    virtual bool Request(TReqTiles tiles);
    // The body for the tiles, written at out's position; false when it could not be written.
    bool EncodeRequest(const TReqTiles& tiles, const pz::shared_ptr<pz::BinMem>& out) const;

    // The retry step for the downloader in the holder: a non-empty set becomes its batch; then,
    // every 100 ms on the main timer, its batch is sent once the listener allows it, and the
    // holder lets go once the pool took it. Cancelled by RetryKey; dropping the last holder
    // deletes the downloader, failing its tiles with -21.
    static void RetryRequest(pz::shared_ptr<pz::unique_ptr<CTilesDownloader>> self, TReqTiles tiles);
    // The cancel key of the pending retry steps.
    static const void* RetryKey();

    const TReqTiles& Pending() const { return m_pending; }

    pz::StringA RelativeUrl() const override;
    // ---- HTTP callbacks (transfer thread) ----
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // A body that is not chunk-encoded carries no tile: -6.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    void HttpRequestCompleted(int32 error) override;
    void BeginChunk(uint32 size) override;
    // Decodes a chunk offered whole in place; takes nothing of a part, so that the whole chunk
    // reaches EndChunk. -6 for a tile chunk before a valid status.
    int32 DecodedDataChunk(const signed char* data, uint32* consumed) override;
    // The status or a tile record: -15 when it is not a whole, valid record.
    int32 EndChunk(const signed char* data, uint32 size) override;

protected:
    // For the downloaders that fetch their batch otherwise: the pending set they report from.
    TReqTiles& PendingTiles() { return m_pending; }
    IListener* GetListener() const { return m_listener.get(); }
    // One tile's sub-record as the given field of the parent record.
    static bool EncodeTile(pz::StructEncoder& parent, uint32 field, const TReqTile& tile);
    // The code a completion with error ends the batch with: a 0 that brought no valid status
    // (-15) or ended inside a chunk (-6) is a failure, its tiles were not stored.
    int32 EffectiveCode(int32 error) const;

private:
    int32 ReadChunk(const signed char* data, uint32 size);
    int32 ReadStatus(pz::BinMem& chunk);
    int32 ReadTile(pz::BinMem& chunk);
    void FailPending(int error);
    void FailTiles(const TReqTiles& tiles, int error) const;
    void Forget(TTileId id);

    bool m_expectStatus = false;
    // Between BeginChunk and EndChunk: a completion then means the body was cut.
    bool m_inChunk = false;
    // The current chunk was decoded whole in DecodedDataChunk: its EndChunk has nothing left.
    bool m_chunkRead = false;
    uint32 m_chunkSize = 0;
    TDatasetTimestamp m_datasetStamp = 0;
    TReqTiles m_pending;
    pz::shared_ptr<IListener> m_listener;
    pz::shared_ptr<dec::TData> m_tileRecord;
    pz::unique_ptr<pz::StructDecoder> m_tileDecoder;
};

} // namespace online
} // namespace dp
