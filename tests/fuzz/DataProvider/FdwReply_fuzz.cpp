// A foreign-database reply from outside bytes, through the downloader's receive path into a
// listener that counts its reports. Input:
//
//   split (pieces of 1 + split % 64 bytes) | reply (bits 0-1: 200, 404, 500; bit 2 a transfer
//   error at completion) | body ...
//
// Every run must end with every tile of the batch reported once (a tile the reply names twice
// may be heard twice); a download is stamped and handed from its start.
#include "support/FuzzPlatform.h"

#include "../../../Src/DataProvider/Src/TilesDownloader/FdwTilesDownloader.h"

#include <Platform/Internet/HttpEngineHeader.h>

#include <map>
#include <string>

namespace {

using dp::online::CTilesDownloader;

class CountingListener : public CTilesDownloader::IListener {
public:
    void OnTileDownloaded(dp::TTileId id, dp::TDatasetTimestamp stamp, const pz::BinMem& data) override
    {
        qorfuzz::Check(const_cast<pz::BinMem&>(data).Tell() == 0);
        qorfuzz::Check(stamp == 0x7FFFFFFF);
        ++m_Heard[id];
    }
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override { qorfuzz::Check(false); }
    void OnTileDownloadFailed(dp::TTileId id, int error) override
    {
        qorfuzz::Check(error != 0);
        ++m_Heard[id];
    }
    bool CanRetryTileDownload() const override { return false; }
    std::map<dp::TTileId, int> m_Heard;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (qorfuzz::StartPlatform(), true);
    if (!started || size < 2)
        return 0;
    const size_t split = 1 + data[0] % 64;
    static const char* const kHeaders[3] = {
        "HTTP/1.1 200 OK\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\n\r\n",
        "HTTP/1.1 500 Error\r\n\r\n",
    };
    const char* header = kHeaders[(data[1] & 3) % 3];
    const bool transferError = (data[1] & 4) != 0;
    const std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);

    auto listener = pz::make_shared<CountingListener>();
    auto* d = new dp::online::CFdwTilesDownloader(12, 1, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener);
    dp::online::TReqTiles tiles;
    for (dp::TTileId id : {0x81, 0x82, 0x83})
        tiles.insert(dp::online::TReqTile(id));
    // No controller: the request is refused and the batch stays pending.
    qorfuzz::Check(!d->Request(tiles));
    qorfuzz::Check(d->Pending().size() == 3);

    d->_HttpHeaderReceived(pz::HttpEngineHeader(pz::StringA(header), false));
    int32 result = 0;
    for (size_t at = 0; at < body.size() && result == 0; at += split) {
        const size_t n = body.size() - at < split ? body.size() - at : split;
        result = d->_HttpDataReceived(reinterpret_cast<const signed char*>(body.data() + at), uint32(n));
    }
    if (result == 0 && transferError)
        result = pz::eHttpTimeout;
    // Reports the batch and deletes the downloader.
    d->_HttpRequestCompleted(result);
    qorfuzz::Check(listener.use_count() == 1);
    for (const dp::online::TReqTile& t : tiles)
        qorfuzz::Check(listener->m_Heard.count(t.m_tileId) == 1 && listener->m_Heard[t.m_tileId] >= 1);
    return 0;
}
