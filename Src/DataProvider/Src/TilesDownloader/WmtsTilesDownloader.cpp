#include "WmtsTilesDownloader.h"

#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/Crc.h>
#include <QTreeTools/QTreeDef.h>

#include <utility>

namespace dp {
namespace online {

namespace wmtsdownloader_detail {

// The blank image's tag, learned from any server and sent to every one.
pz::TextA<64> kNoDataEtag;
pz::ThreadSync kNoDataEtagSync;
const pz::Envelope<double> kWorldWGSExtent(-180.0, -90.0, 180.0, 90.0, false);

constexpr double kUnitsPerDegree = 3200000.0;

void SetFirst(pz::StringA& url, const char* placeholder, const pz::StringA& value)
{
    // A plain text replacement: any "%" of the template stays as it is.
    url.Replace(placeholder, value.GetPtr(), 0);
}

bool IsServerFailure(int32 status)
{
    // A timeout, a rate limit or a server fault says nothing about the tile: stored empty with a
    // stamp that never goes stale, it would stay empty for good. So does no answer at all (a
    // transfer that failed or was cancelled before any status came).
    return status == 0 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}

} // namespace wmtsdownloader_detail

using namespace wmtsdownloader_detail;

// ---- HttpSession ----

CWmtsTilesDownloader::HttpSession::HttpSession(CWmtsTilesDownloader* owner, TTileId tileId, const pz::StringA& url)
    : m_tileId(tileId), m_body(1024), m_owner(owner), m_requestDetails(url)
{
}

void CWmtsTilesDownloader::HttpSession::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_statusCode = header.GetStatusCode();
    const pz::StringA etag = header.GetFieldValue(pz::StringA("ETAG"));
    const uint32 length = etag.GetLength();
    m_etag.SetString(etag.GetPtr(), length < 63 ? length : 63);
}

int32 CWmtsTilesDownloader::HttpSession::HttpDataReceived(const signed char* data, uint32 size)
{
    if (size == 0)
        return 0;
    return m_body.Write(data, size) == size ? 0 : pz::eHttpNoMemory;
}

void CWmtsTilesDownloader::HttpSession::HttpRequestCompleted(int32 error)
{
    m_body.SeekStart();
    int32 result = error;
    if (m_body.GetSize() == long(kNoDataSize) && pz::crc::CRC32(m_body.GetBuffer(), kNoDataSize, 0) == kNoDataCrc) {
        {
            pz::ThreadSyncLock lock(kNoDataEtagSync);
            kNoDataEtag.SetString(m_etag.GetPtr());
        }
        result = kTileNoData;
    } else if (m_statusCode == 200) {
        result = error;
    } else if (IsServerFailure(m_statusCode)) {
        result = error != 0 ? error : pz::eHttpGeneralError;
    } else {
        m_statusCode = kTileNoData;
        result = kTileNoData;
    }
    // The owner may delete itself, and with it its hold on this session; the pool's hold keeps
    // this object alive until the call returns, but nothing of the owner may be touched after.
    m_owner->RequestComplete(m_tileId, m_body, result);
}

uint32 CWmtsTilesDownloader::HttpSession::SentHeaderCount() const
{
    pz::ThreadSyncLock lock(kNoDataEtagSync);
    return kNoDataEtag.IsEmpty() ? 1 : 2;
}

pz::StringA CWmtsTilesDownloader::HttpSession::SentHeader(uint32 index) const
{
    if (index == 0) {
        pz::ThreadSyncLock lock(kNoDataEtagSync);
        if (!kNoDataEtag.IsEmpty())
            return pz::StringA::FormatString("If-None-Match: %s", kNoDataEtag.GetPtr());
    }
    return GetAgentHeader();
}

pz::StringA CWmtsTilesDownloader::HttpSession::Authorization() const { return pz::StringA(); }

bool CWmtsTilesDownloader::HttpSession::AllowRetry(const char*, int32) const { return false; }

pz::StringA CWmtsTilesDownloader::HttpSession::GetRequestDetails() const { return m_requestDetails; }

// ---- CWmtsTilesDownloader ----

CWmtsTilesDownloader::CWmtsTilesDownloader(uint32 type, uint32 param,
                                           pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                                           pz::shared_ptr<IListener> listener)
    : CTilesDownloader(type, param, std::move(transfer), std::move(listener))
{
}

CWmtsTilesDownloader::~CWmtsTilesDownloader() = default;

void CWmtsTilesDownloader::HttpHeaderReceived(const pz::HttpEngineHeader&) {}

pz::StringA CWmtsTilesDownloader::RelativeUrl() const { return pz::StringA(); }

pz::StringA CWmtsTilesDownloader::TileUrl(const pz::StringA& urlTemplate, TTileId tileId)
{
    pz::StringA url(urlTemplate);
    if (IsEnvelopeTile(tileId)) {
        pz::Envelope<int> units;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tileId & ~(uint64(1) << 63), units);
        pz::Envelope<double> degrees(units.left / kUnitsPerDegree, units.top / kUnitsPerDegree,
                                     units.right / kUnitsPerDegree, units.bottom / kUnitsPerDegree, false);
        degrees.SetIntersection(kWorldWGSExtent);
        SetFirst(url, "{L}", pz::StringA::FormatString("%f", degrees.left));
        SetFirst(url, "{T}", pz::StringA::FormatString("%f", degrees.top));
        SetFirst(url, "{R}", pz::StringA::FormatString("%f", degrees.right));
        SetFirst(url, "{B}", pz::StringA::FormatString("%f", degrees.bottom));
        return url;
    }
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(tileId, column, row, level);
    SetFirst(url, "{Z}", pz::StringA::FormatString("%u", level));
    SetFirst(url, "{X}", pz::StringA::FormatString("%u", column));
    SetFirst(url, "{Y}", pz::StringA::FormatString("%u", row));
    return url;
}

bool CWmtsTilesDownloader::EncodeTileRecord(TTileId tileId, const pz::BinMem& image,
                                            const pz::shared_ptr<pz::BinMem>& out)
{
    if (!out)
        return false;
    pz::StructEncoder encoder(out);
    if (!encoder.begin() || !encoder.encode(1, static_cast<unsigned long>(tileId)))
        return false;
    // The encoder leaves an empty blob out, field 3 with it.
    if (!encoder.encode(3, image) || !encoder.end())
        return false;
    out->SeekStart();
    return true;
}

bool CWmtsTilesDownloader::Request(TReqTiles tiles)
{
    // No tile, no completion to delete the downloader: it goes now.
    if (tiles.empty()) {
        delete this;
        return true;
    }
    {
        pz::ThreadSyncLock lock(m_pendingSync);
        PendingTiles() = tiles;
    }
    const uint32 requestType = GetRequestType(GetProviderType(), GetProviderParam(), kTileKind);
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    for (const TReqTile& tile : tiles) {
        const TTileId id = tile.m_tileId;
        const pz::StringA url = TileUrl(IsEnvelopeTile(id) ? GetUrlEx() : GetUrl(), id);
        pz::shared_ptr<HttpSession> session = pz::make_shared<HttpSession>(this, id, url);
        bool queued = false;
        if (session) {
            m_sessions.push_back(session);
            // Weakly held: a completion may delete this downloader with its sessions while the
            // pool still runs the call.
            queued = pool && pool->MakeRequest(url, pz::SafeHttpEngineObserver(pz::shared_ptr<pz::HttpEngineObserver>(session)),
                                               requestType, reinterpret_cast<size_t>(this), false,
                                               GetTransfer().get(), 0, 0, false);
        }
        if (queued)
            continue;
        if (IListener* listener = GetListener())
            listener->OnTileDownloadFailed(id, pz::eHttpNoMemory);
        if (Retire(id)) {
            delete this;
            return true;
        }
    }
    return true;
}

bool CWmtsTilesDownloader::Retire(TTileId tileId)
{
    pz::ThreadSyncLock lock(m_pendingSync);
    PendingTiles().erase(TReqTile(tileId));
    return PendingTiles().empty();
}

void CWmtsTilesDownloader::RequestComplete(TTileId tileId, pz::BinMem& body, int error)
{
    IListener* listener = GetListener();
    if (error == kTileNoData) {
        body.Close();
        if (listener)
            listener->OnTileDownloaded(tileId, kStamp, body);
    } else if (error != 0) {
        if (listener)
            listener->OnTileDownloadFailed(tileId, error);
    } else {
        pz::shared_ptr<pz::BinMem> record = pz::make_shared<pz::BinMem>(1024);
        if (record && !EncodeTileRecord(tileId, body, record))
            record->Close();
        const pz::BinMem empty;
        if (listener)
            listener->OnTileDownloaded(tileId, kStamp, record ? *record : empty);
    }
    // The lock is let go before the delete: the downloader owns it.
    if (Retire(tileId))
        delete this;
}

} // namespace online
} // namespace dp
