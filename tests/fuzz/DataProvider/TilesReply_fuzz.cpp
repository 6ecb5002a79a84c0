// A batch tiles reply from outside bytes, through the downloader's receive pipeline into a
// listener that counts its reports. Input:
//
//   split (pieces of 1 + split % 64 bytes) | reply (bits 0-1 status and encoding, bit 2 a
//   transfer error at completion) | chunk ...      chunk: control (bit 0 compressed, bit 1 its
//   length declared as written even beyond the input's end) | u16 length | bytes
//
// Each chunk is framed as the chunked content frames it. Every run must end with nothing
// pending and with every tile of the batch reported at least once; a download carries a
// dataset stamp, and a body cut inside a chunk reports no tile downloaded empty.
#include "support/ChunkedReplyInput.h"
#include "support/FuzzPlatform.h"

#include "../../../Src/DataProvider/Src/TilesDownloader/TilesDownloader.h"

#include <map>
#include <memory>
#include <string>

namespace {

using dp::online::CTilesDownloader;

class CountingListener : public CTilesDownloader::IListener {
public:
    void OnTileDownloaded(dp::TTileId id, dp::TDatasetTimestamp stamp, const pz::BinMem& data) override
    {
        // The record is handed from its start.
        qorfuzz::Check(const_cast<pz::BinMem&>(data).Tell() == 0);
        qorfuzz::Check(stamp != 0);
        // An empty tile would be stored over the cached copy.
        qorfuzz::Check(!m_bCutBody || data.GetSize() != 0);
        ++m_Heard[id];
    }
    void OnTileUnchanged(dp::TTileId id, dp::TDatasetTimestamp stamp) override
    {
        qorfuzz::Check(stamp != 0);
        ++m_Heard[id];
    }
    void OnTileDownloadFailed(dp::TTileId id, int error) override
    {
        qorfuzz::Check(error != 0);
        ++m_Heard[id];
    }
    bool CanRetryTileDownload() const override { return false; }
    std::map<dp::TTileId, int> m_Heard;
    bool m_bCutBody = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (qorfuzz::StartPlatform(), true);
    if (!started || size < 2)
        return 0;
    const size_t split = 1 + data[0] % 64;
    const uint8_t reply = data[1] % 4;
    const bool transferError = (data[1] & 4) != 0;

    bool cut = false;
    const std::string body = qorfuzz::ChunkedBody(data, size, 2, [](uint8_t, const uint8_t*, size_t) {}, 2, &cut);

    auto listener = pz::make_shared<CountingListener>();
    std::unique_ptr<CTilesDownloader> d(
        new CTilesDownloader(6, 3, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener));
    if (!d || !listener)
        return 0;
    listener->m_bCutBody = cut;
    dp::online::TReqTiles tiles;
    for (dp::TTileId id : {0x81, 0x82, 0x83})
        tiles.insert(dp::online::TReqTile(id));
    // No service is configured: the request is refused and the batch stays pending.
    d->Request(tiles);
    qorfuzz::Check(d->Pending().size() == 3);

    qorfuzz::SendReplyHeader(*d, reply);
    // A reply without body never reaches the pipeline.
    int32 result = reply == 2 ? 0 : qorfuzz::FeedInPieces(*d, body, split);
    if (result == 0 && transferError)
        result = pz::eHttpTimeout;
    d->_HttpRequestCompleted(result);
    qorfuzz::Check(d->Pending().empty());
    d.reset();
    for (const dp::online::TReqTile& t : tiles)
        qorfuzz::Check(listener->m_Heard.count(t.m_tileId) == 1 && listener->m_Heard[t.m_tileId] >= 1);
    return 0;
}
