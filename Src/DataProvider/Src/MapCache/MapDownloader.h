#pragma once
// Fetches one batch of map database tiles from the online map service and streams the reply,
// chunk by chunk, into the online storage of the process-wide map database reader. Handed to
// the HTTP request pool, which owns it while the request runs and deletes it when it has ended;
// a refused downloader stays its maker's.
//
// Request: a POST of one struct codec record to the map service address + "/tilemap_maps7":
//   03 | 08 map version | 12 len tile ids... | 1A len level-12 tile ids... | 04
// (packed varints, ascending; field 2 only for a non-empty batch, field 3 only when a tile has
// the top bit set). Reply: a chunked body, one tile part per chunk: a main part is a whole tile
// record in the cache form, stored whole; a buildings part is a header whose 0x10 section has a
// non-zero size, followed by exactly that many bytes, stored without the header.
#include <DBReader/MapDBReader.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Threads/AtomicInt.h>

namespace pz {
// The path of the map tile requests, behind the map service address.
constexpr const char* MAP_TILES_REQ_URL = "/tilemap_maps7";
} // namespace pz

namespace dp {
namespace cache {

class CMapDownloader : public pz::HttpEngineObserver {
public:
    // Hears once of every requested part: 0 stored (possibly empty), -1 storing failed, -3 the
    // downloader went first, any other negative value the failure of the whole request.
    class IListener : public pzAlloc {
    public:
        virtual ~IListener() = default;
        virtual void OnTileDownloaded(uint32 tileId, int result) = 0;
    };

    // The request type under which the map cache registers its downloads with the pool.
    static constexpr uint32 kRequestType = 0x1000002;
    // The wait before a refused retry asks the pool again, in ms.
    static constexpr uint32 kRetryPeriod = 500;

    // The listener may be empty.
    CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer, pz::shared_ptr<IListener> listener);
    // With a listener set, every part still outstanding is cancelled in the storage (so that the
    // map cache stops waiting for it) and reported -3.
    ~CMapDownloader() override;

    // Sends one request for the tiles; false when none was made (no map service address, no
    // process-wide reader, the pool refused). On true the pool owns this downloader. The part
    // counter grows by one per expected part: every tile, and once more per level-12 tile.
    bool Request(pz::set<uint32> tiles, pz::AtomicIntOps<pz::AtomicInt32>* partCounter);
    // Takes the tiles as outstanding parts before any request, counted as Request counts them: a
    // refusal then keeps them for RetryTilesRequest, and deleting the downloader reports them.
    void Hold(pz::set<uint32> tiles, pz::AtomicIntOps<pz::AtomicInt32>* partCounter);
    // Parts that will never come: cancelled in the storage and reported with result (when a
    // listener is given), tiles first, then the buildings parts.
    static void CancelParts(DBReader::CDBReader* reader, const pz::set<uint32>& tiles,
                            const pz::set<uint32>& buildings, IListener* listener, int32 result);
    // The level-12 tiles of a batch: those with a buildings part besides the main part.
    static pz::set<uint32> BuildingTiles(const pz::set<uint32>& tiles);
    // Asks again for the held downloader's tiles: while the map service is online, until the
    // pool takes it (then the holder lets go), every 500 ms on the main timer under the key
    // RetryTilesRequest; offline, the downloader is deleted.
    static void RetryTilesRequest(pz::shared_ptr<pz::unique_ptr<CMapDownloader>> holder);
    // The cancel key of the pending retries.
    static const void* RetryKey();

    // The posted body for a map version, the batch and its level-12 tiles.
    static bool EncodeRequest(uint32 mapVersion, const pz::set<uint32>& tiles, const pz::set<uint32>& buildings,
                              pz::BinMem& out);

    // ---- HTTP callbacks (transfer thread) ----
    // Starts a response afresh: an earlier attempt's open part is cancelled and stays outstanding.
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // A body that is not chunk-encoded carries no tile part: nothing is taken.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    void HttpRequestCompleted(int32 result) override;
    void BeginChunk(uint32 size) override;
    int32 DecodedDataChunk(const signed char* data, uint32* length) override;
    int32 EndChunk(const signed char* data, uint32 length) override;
    // 404 gives -24; every other status is left to the engine.
    int32 TranslateStatusCodeToError(int32 status) const override;
    // No application token for a map service address that an external registration gave.
    pz::StringA Authorization() const override;

private:
    friend class CMapDownloaderProbe; // tests set the outstanding parts without a request
    // Cancels the part left open, reporting result when it was outstanding.
    void AbandonOpenPart(DBReader::CDBReader* reader, int32 result);
    // The outstanding parts fail with result: cancelled in the storage and reported.
    void CancelOutstanding(DBReader::CDBReader* reader, int32 result);
    // The parts no chunk carried are stored empty and reported 0; a part the storage does not
    // take is cancelled and reported -1.
    void StoreMissingEmpty(DBReader::CDBReader* reader);
    void Report(uint32 tileId, int result) const;
    // The parts become the outstanding ones, the counter (when given) growing by their number.
    void TakeParts(pz::set<uint32> tiles, pz::set<uint32> buildings, pz::AtomicIntOps<pz::AtomicInt32>* partCounter);
    // Forgets what a response left: its status, its chunk and part, its failure marks.
    void ClearReplyState();
    // The response's status is outside 200-299.
    bool ErrorStatus() const;
    // Of offered bytes, those that still fit into the current part.
    uint32 PartRoom(uint32 offered) const;

    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> m_transfer;
    // Whether the address the last request went to may get the application's token.
    bool m_sendToken = false;
    bool m_chunkStart = false;
    bool m_buildingsPart = false;
    uint32 m_tileId = 0;
    uint32 m_writeOffset = 0;
    uint32 m_startOffset = 0;
    pz::set<uint32> m_tiles;
    pz::set<uint32> m_buildingTiles;
    pz::shared_ptr<IListener> m_listener;

    // What tells a reply that failed from one that carried no data for a tile.
    uint32 m_chunkSize = 0;  // of the current chunk: no part may be larger
    uint64 m_partEnd = 0;    // storage offset behind the current part: nothing is written there
    bool m_inChunk = false;  // between BeginChunk and EndChunk: a body ending here was cut
    bool m_cutChunk = false; // a chunk began before the last one ended
    bool m_partOpen = false; // the current part was started in the storage and not yet closed
    bool m_plainBody = false; // body bytes came that were not chunk-encoded (an error page)
    int32 m_status = 0;       // HTTP status of the response; 0 before its header, -1 unparsed
};

} // namespace cache
} // namespace dp
