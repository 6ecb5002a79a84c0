#include "TilesDownloader.h"

#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Utils/System.h>

#include <memory>
#include <utility>

namespace dp {
namespace online {

namespace tilesdownloader_detail {

constexpr uint8 kSatelliteId = 3;

// The hash's first eight bytes, little-endian: sent beside the hash, and 0 means no copy.
uint64 HashPrefix(const TReqTile& tile)
{
    uint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | tile.m_hash[i];
    return v;
}

// Tiles a retry step hands to the next: failed -21 if that step never takes them.
struct TCarriedTiles {
    ~TCarriedTiles()
    {
        for (const TReqTile& tile : m_tiles)
            if (m_listener)
                m_listener->OnTileDownloadFailed(tile.m_tileId, pz::eHttpInternalAbort);
    }
    TReqTiles m_tiles;
    pz::shared_ptr<CTilesDownloader::IListener> m_listener;
};

} // namespace tilesdownloader_detail

using namespace tilesdownloader_detail;

bool CTilesDownloader::EncodeTile(pz::StructEncoder& parent, uint32 field, const TReqTile& tile)
{
    pz::StructEncoder sub{pz::shared_ptr<pz::Stream>()};
    sub.m_parent = &parent;
    sub.m_field = field;
    if (!sub.begin() || !sub.encode(1, static_cast<unsigned long>(tile.m_tileId)))
        return false;
    const uint64 prefix = HashPrefix(tile);
    if (prefix != 0) {
        pz::BinMem hash(const_cast<uint8*>(tile.m_hash), sizeof tile.m_hash, false);
        if (!sub.encode(2, hash))
            return false;
    }
    if (tile.m_levelHint != TReqTile::kNoLevel && !sub.encode(3, tile.m_levelHint))
        return false;
    if (prefix != 0 && !sub.encode(4, static_cast<unsigned long>(prefix)))
        return false;
    return sub.end();
}

CTilesDownloader::CTilesDownloader(uint32 type, uint32 param,
                                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                                   pz::shared_ptr<IListener> listener)
    : CDownloader(type, param, std::move(transfer)), m_listener(std::move(listener))
{
    PZ_ASSERT(m_listener);
}

CTilesDownloader::~CTilesDownloader()
{
    FailPending(pz::eHttpInternalAbort);
    m_tileDecoder.reset();
    m_tileRecord.reset();
    m_listener.reset();
}

pz::StringA CTilesDownloader::RelativeUrl() const { return pz::StringA(pz::OVERLAYS_TILES_URL); }

bool CTilesDownloader::EncodeRequest(const TReqTiles& tiles, const pz::shared_ptr<pz::BinMem>& out) const
{
    if (!out)
        return false;
    pz::StructEncoder encoder(out);
    const uint8 generic = GetGenericTileDataProviderId();
    const uint32 param = GetProviderParam();
    if (!encoder.begin() || !encoder.encode(1, generic) || !encoder.encode(2, param))
        return false;
    for (const TReqTile& tile : tiles)
        if (!EncodeTile(encoder, 3, tile))
            return false;
    if (generic == kSatelliteId && param == 1 && !encoder.encode(4, uint8(1)))
        return false;
    return encoder.end();
}

bool CTilesDownloader::Request(TReqTiles tiles)
{
    pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(1024);
    if (!body || !EncodeRequest(tiles, body)) {
        // Unsent, they stay the caller's batch as a refused request's would.
        std::swap(m_pending, tiles);
        return false;
    }
    std::swap(m_pending, tiles);
    // Once queued, the pool owns (and may already have deleted) this downloader.
    return MakeRequest(body, kTileKind, reinterpret_cast<size_t>(this));
}

const void* CTilesDownloader::RetryKey() { return reinterpret_cast<const void*>(&CTilesDownloader::RetryRequest); }

void CTilesDownloader::RetryRequest(pz::shared_ptr<pz::unique_ptr<CTilesDownloader>> self, TReqTiles tiles)
{
    if (!self || !*self)
        return;
    CTilesDownloader* downloader = self->get();
    if (tiles.empty()) {
        if (downloader->m_listener && downloader->m_listener->CanRetryTileDownload()) {
            // A copy short of memory comes out empty: sent, it would replace the batch. The batch
            // then waits for the next step.
            TReqTiles batch(downloader->m_pending);
            if (batch.size() == downloader->m_pending.size() && downloader->Request(std::move(batch))) {
                self->release();
                return;
            }
        }
    } else {
        // The tiles become the batch; the step comes back with what was pending before.
        std::swap(tiles, downloader->m_pending);
    }
    // A step that never runs (not scheduled, or cancelled) fails what it carries as the deleted
    // downloader fails its batch.
    pz::shared_ptr<TCarriedTiles> next = pz::make_shared<TCarriedTiles>();
    if (next) {
        next->m_listener = downloader->m_listener;
        std::swap(next->m_tiles, tiles);
    } else {
        downloader->FailTiles(tiles, pz::eHttpInternalAbort);
    }
    const pz::procedure<void> retry([self, next]() {
        TReqTiles again;
        if (next)
            std::swap(again, next->m_tiles);
        RetryRequest(self, std::move(again));
    });
    pz::EmulTimer::SingleShot(kRetryPeriod, pz::EmulTimer::TSingleShotProc(retry, RetryKey()), nullptr, __FILE__,
                              __LINE__);
}

void CTilesDownloader::HttpHeaderReceived(const pz::HttpEngineHeader&)
{
    // Only the form of the body decides; the status code is never examined. The pool restarts
    // this observer on another host: each reply must bring its own status.
    m_expectStatus = true;
    m_datasetStamp = 0;
    m_inChunk = false;
    m_chunkRead = false;
}

int32 CTilesDownloader::HttpDataReceived(const signed char*, uint32) { return pz::eHttpReadWriteError; }

void CTilesDownloader::BeginChunk(uint32 size)
{
    // The engine leaves a body cut inside a chunk's bytes to us: it then sees no EndChunk.
    m_inChunk = true;
    m_chunkRead = false;
    m_chunkSize = size;
}

int32 CTilesDownloader::DecodedDataChunk(const signed char* data, uint32* consumed)
{
    const uint32 offered = consumed ? *consumed : 0;
    if (consumed)
        *consumed = 0;
    if (!m_expectStatus && m_datasetStamp == 0)
        return pz::eHttpReadWriteError;
    // The whole chunk in one piece is decoded where the pool holds it. Any less is left to the
    // pool, which keeps the chunk whole for EndChunk.
    if (consumed && m_inChunk && !m_chunkRead && offered == m_chunkSize) {
        *consumed = offered;
        m_chunkRead = true;
        return ReadChunk(data, offered);
    }
    return 0;
}

int32 CTilesDownloader::EndChunk(const signed char* data, uint32 size)
{
    m_inChunk = false;
    if (m_chunkRead) {
        m_chunkRead = false;
        return 0;
    }
    return ReadChunk(data, size);
}

int32 CTilesDownloader::ReadChunk(const signed char* data, uint32 size)
{
    pz::BinMem chunk(const_cast<signed char*>(data), size, false);
    return m_expectStatus ? ReadStatus(chunk) : ReadTile(chunk);
}

int32 CTilesDownloader::ReadStatus(pz::BinMem& chunk)
{
    dec::TStatus status;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(status));
    if (!decoder || decoder->decode(chunk) != pz::eDone) {
        m_datasetStamp = 0;
        return pz::eHttpInvalidInput;
    }
    // Made once per reply and reset per chunk.
    pz::shared_ptr<dec::TData> record = pz::make_shared<dec::TData>();
    pz::unique_ptr<pz::StructDecoder> recordDecoder(record ? pz::StructDecoder::create(record) : nullptr);
    if (!recordDecoder) {
        m_datasetStamp = 0;
        return pz::eHttpNoMemory;
    }
    m_tileRecord = record;
    m_tileDecoder = std::move(recordDecoder);
    m_datasetStamp = status.m_stamp;
    for (unsigned long id : status.m_unchanged) {
        if (m_listener)
            m_listener->OnTileUnchanged(id, m_datasetStamp);
        Forget(id);
    }
    m_expectStatus = false;
    return 0;
}

int32 CTilesDownloader::ReadTile(pz::BinMem& chunk)
{
    if (!m_tileDecoder)
        return pz::eHttpReadWriteError;
    // A decoder that ended its record starts the next in place; a reset would free its field
    // table, to be built again for every record.
    const pz::StructDecoder::PState state = m_tileDecoder->state();
    if (state != pz::StructDecoder::Start && state != pz::StructDecoder::Finished)
        m_tileDecoder->reset();
    if (m_tileDecoder->decode(chunk) != pz::eDone)
        return pz::eHttpInvalidInput;
    const TTileId id = m_tileRecord->m_tileId;
    chunk.SeekStart();
    // A tile nobody asked for is reported all the same.
    if (m_listener)
        m_listener->OnTileDownloaded(id, m_datasetStamp, chunk);
    Forget(id);
    return 0;
}

int32 CTilesDownloader::EffectiveCode(int32 error) const
{
    // A reply that never gave a valid status (no body at all, such as an error status without
    // content) is no success: stored empty with stamp 0, its tiles would replace good copies.
    // Nor is a body cut inside a chunk: the cut tile and those after it would be stored empty.
    if (error == 0 && m_inChunk)
        return pz::eHttpInvalidInput;
    if (error == 0 && m_datasetStamp == 0)
        return pz::eHttpReadWriteError;
    return error;
}

void CTilesDownloader::HttpRequestCompleted(int32 error)
{
    error = EffectiveCode(error);
    if (error != 0) {
        FailPending(error);
        return;
    }
    const pz::BinMem empty;
    for (const TReqTile& tile : m_pending)
        if (m_listener)
            m_listener->OnTileDownloaded(tile.m_tileId, m_datasetStamp, empty);
    m_pending.clear();
}

void CTilesDownloader::FailPending(int error)
{
    FailTiles(m_pending, error);
    m_pending.clear();
}

void CTilesDownloader::FailTiles(const TReqTiles& tiles, int error) const
{
    for (const TReqTile& tile : tiles)
        if (m_listener)
            m_listener->OnTileDownloadFailed(tile.m_tileId, error);
}

void CTilesDownloader::Forget(TTileId id) { m_pending.erase(TReqTile(id)); }

} // namespace online
} // namespace dp
