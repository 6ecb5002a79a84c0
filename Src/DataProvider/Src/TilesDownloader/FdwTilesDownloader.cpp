#include "FdwTilesDownloader.h"

#include <DataProvider/DataProviderController.h>
#include <DataProvider/ForeignDatabaseProvider.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <cstring>
#include <memory>
#include <utility>

namespace dp {
namespace online {

namespace fdwdownloader_detail {

constexpr uint32 kFeaturesType = 12;
constexpr uint32 kClustersType = 13;

bool HashPresent(const uint8* hash)
{
    for (int i = 0; i < 8; ++i)
        if (hash[i] != 0)
            return true;
    return false;
}

// The cache's tile record of a returned tile; false when it could not be written whole.
bool EncodeEntry(TTilesDataEntry& entry, const pz::shared_ptr<pz::BinMem>& out)
{
    if (!out)
        return false;
    pz::StructEncoder encoder(out);
    if (!encoder.begin() || !encoder.encode(1, entry.m_tileId))
        return false;
    if (HashPresent(entry.m_hash)) {
        pz::BinMem hash(entry.m_hash, TTilesDataEntry::kHashSize, false);
        if (!encoder.encode(2, hash))
            return false;
    }
    entry.m_payload.SeekStart();
    if (!encoder.encode(3, entry.m_payload) || !encoder.end())
        return false;
    out->SeekStart();
    return true;
}

} // namespace fdwdownloader_detail

using namespace fdwdownloader_detail;

// ---- Reply decoding ----

bool TTilesDataEntry::begin(bool& skip)
{
    skip = false;
    m_tileId = 0;
    std::memset(m_hash, 0, sizeof m_hash);
    m_payload.Close();
    m_hashField.Close();
    return true;
}

bool TTilesDataEntry::map(pz::StructDecoder& decoder)
{
    return decoder.add(1, m_tileId) && decoder.add(2, m_hashField) && decoder.add(3, m_payload);
}

bool TTilesDataEntry::end()
{
    // The service sends 32 bytes. A longer hash is cut rather than failing the whole reply (and
    // with it every tile of the batch); the cache keeps 32 bytes of it in any case.
    const long size = m_hashField.GetSize();
    if (size > 0)
        std::memcpy(m_hash, m_hashField.GetBuffer(), size < long(kHashSize) ? size_t(size) : size_t(kHashSize));
    m_hashField.Close();
    return true;
}

bool TTilesData::Decode(pz::BinMem& body)
{
    m_entries.clear();
    TTilesDataEntry entry;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(entry));
    if (!decoder)
        return false;
    while (body.Tell() < body.GetSize()) {
        // The decoder starts the next record in place once it finished one.
        const long before = body.Tell();
        if (decoder->decode(body) != pz::eDone || body.Tell() <= before)
            return false;
        m_entries.push_back(std::move(entry));
    }
    return !m_entries.empty();
}

// ---- CFdwTilesDownloader ----

CFdwTilesDownloader::CFdwTilesDownloader(uint32 type, uint32 param,
                                         pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                                         pz::shared_ptr<IListener> listener)
    : CTilesDownloader(type, param, std::move(transfer), std::move(listener)), m_body(1024)
{
}

CFdwTilesDownloader::~CFdwTilesDownloader() = default;

pz::StringA CFdwTilesDownloader::RelativeUrl() const { return pz::StringA(pz::EXTERNAL_DB_CONNECTOR_FDW_URL); }

pz::StringA CFdwTilesDownloader::PostContentType() const { return pz::StringA("Content-Type: me"); }

const char* CFdwTilesDownloader::QueryTail(uint32 type, const pz::StringA& thirdText)
{
    if ((type & 0xFFu) == kClustersType)
        return "/query&response_format=binary_clusters";
    return thirdText.IsEmpty() ? "/query&response_format=binary" : "/query&response_format=binary_hex_agg";
}

bool CFdwTilesDownloader::EncodeFdwRequest(const TReqTiles& tiles, const pz::StringA* texts,
                                           const pz::shared_ptr<pz::BinMem>& out)
{
    if (!out)
        return false;
    pz::StructEncoder encoder(out);
    if (!encoder.begin())
        return false;
    for (const TReqTile& tile : tiles)
        if (!EncodeTile(encoder, 1, tile))
            return false;
    // The encoder leaves empty texts out, key and all.
    for (uint32 i = 0; i < 4; ++i)
        if (!encoder.encode(2 + i, texts[i]))
            return false;
    return encoder.end();
}

bool CFdwTilesDownloader::Request(TReqTiles tiles)
{
    pz::StringA texts[4];
    {
        CDataProviderController* controller = CDataProviderController::GetInstance();
        const pz::shared_ptr<CDataProvider> provider =
            controller ? controller->GetDataProvider(GetProviderType(), GetProviderParam()) : pz::shared_ptr<CDataProvider>();
        const auto* fdw = dynamic_cast<const CForeignDatabaseProvider*>(provider.get());
        // The request needs the provider's texts: without it nothing is sent.
        if (!fdw) {
            std::swap(PendingTiles(), tiles);
            return false;
        }
        texts[0] = fdw->m_queryText1;
        texts[1] = fdw->m_queryText2;
        texts[2] = fdw->m_queryText3;
        texts[3] = fdw->m_queryText4;
    }
    pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(1024);
    const bool encoded = body && EncodeFdwRequest(tiles, texts, body);
    std::swap(PendingTiles(), tiles);
    if (!encoded)
        return false;
    // Once queued, this downloader may already be gone.
    return MakeRequest(body, kTileKind, reinterpret_cast<size_t>(this), QueryTail(GetProviderType(), texts[2]), false,
                       kTimeout);
}

void CFdwTilesDownloader::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    m_statusCode = header.GetStatusCode();
    // The pool may restart the request on another host: the body is that of this response only.
    m_body.Close();
}

int32 CFdwTilesDownloader::HttpDataReceived(const signed char* data, uint32 count)
{
    if (count == 0)
        return 0;
    return m_body.Write(data, count) == count ? 0 : pz::eHttpNoMemory;
}

void CFdwTilesDownloader::HttpRequestCompleted(int32 error)
{
    m_body.SeekStart();
    if (m_body.GetSize() == 0) {
        m_statusCode = 404;
        error = kTileNoData;
    } else if (m_statusCode != 200) {
        error = m_statusCode == 404 ? kTileNoData : pz::eHttpGeneralError;
    }
    RequestCompleted(m_body, error);
}

bool CFdwTilesDownloader::ReportReply(pz::BinMem& body)
{
    TTilesData data;
    if (!data.Decode(body))
        return false;
    IListener* listener = GetListener();
    const pz::BinMem empty;
    for (TTilesDataEntry& entry : data.m_entries) {
        const TTileId id = entry.m_tileId;
        if (entry.m_payload.GetSize() == 0) {
            if (listener)
                listener->OnTileDownloaded(id, kStamp, empty);
        } else {
            pz::shared_ptr<pz::BinMem> record = pz::make_shared<pz::BinMem>(1024);
            if (record && !EncodeEntry(entry, record))
                record->Close();
            if (listener)
                listener->OnTileDownloaded(id, kStamp, record ? *record : empty);
        }
        PendingTiles().erase(TReqTile(id));
    }
    // Tiles the reply left out have no data: reported so, as the batch tiles downloader does,
    // they would otherwise stay in the cache's in-flight set for good.
    for (const TReqTile& tile : PendingTiles())
        if (listener)
            listener->OnTileDownloaded(tile.m_tileId, kStamp, empty);
    PendingTiles().clear();
    return true;
}

void CFdwTilesDownloader::RequestCompleted(pz::BinMem& body, int error)
{
    IListener* listener = GetListener();
    // A good status whose body is no reply fails the batch rather than leaving it unreported.
    if (error == 0 && !ReportReply(body))
        error = pz::eHttpInvalidInput;
    if (error != 0) {
        for (const TReqTile& tile : PendingTiles())
            if (listener)
                listener->OnTileDownloadFailed(tile.m_tileId, error);
    }
    PendingTiles().clear();
    // The pool holds this downloader by plain reference and calls nothing after its completion.
    delete this;
}

} // namespace online
} // namespace dp
