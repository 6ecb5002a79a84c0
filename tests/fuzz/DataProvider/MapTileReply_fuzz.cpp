// A map tile reply from outside bytes, through the downloader's receive pipeline into a storage
// that records every write. Input:
//
//   split (pieces of 1 + split % 64 bytes) | reply (status and encoding) | chunk ...
//   chunk: control (bit 0 compressed, bit 1 its tile is requested) | u16 length | bytes
//
// Each chunk is framed as the chunked content frames it. Every run must end with no part left
// open, with every requested part reported once and nothing else reported, and with every write
// at its part's next byte and within its size.
#include "support/ChunkedReplyInput.h"
#include "support/FuzzPlatform.h"
#include "support/MapDownloaderProbe.h"
#include "support/MapTileStorageTestSupport.h"

#include <map>
#include <memory>
#include <string>

namespace {

using dp::cache::CMapDownloader;

class CountingListener : public CMapDownloader::IListener {
public:
    void OnTileDownloaded(uint32 tileId, int) override { ++m_Heard[tileId]; }
    std::map<uint32, int> m_Heard;
};

qortest::RecordingMapReader& Reader()
{
    static qortest::RecordingMapReader* reader = [] {
        qorfuzz::StartPlatform();
        return new qortest::RecordingMapReader();
    }();
    return *reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qortest::RecordingMapReader& reader = Reader();
    if (!reader.IsValid() || size < 2)
        return 0;
    reader.Journal().Reset();
    const size_t split = 1 + data[0] % 64;
    const uint8_t reply = data[1] % 4;

    pz::set<uint32> tiles;
    tiles.insert(0x81);
    tiles.insert(0x80010002u);
    const auto requested = [&](uint8_t control, const uint8_t* bytes, size_t length) {
        if ((control & 2) && length >= 4)
            tiles.insert(uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24);
    };
    const std::string body = qorfuzz::ChunkedBody(data, size, 2, requested);

    auto listener = pz::make_shared<CountingListener>();
    std::unique_ptr<CMapDownloader> d(new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener));
    if (!d || !listener)
        return 0;
    dp::cache::CMapDownloaderProbe::Expect(*d, tiles);

    qorfuzz::SendReplyHeader(*d, reply);
    int32 result = qorfuzz::FeedInPieces(*d, body, split);
    if (result == 0 && reply == 2)
        result = d->TranslateStatusCodeToError(404);
    d->_HttpRequestCompleted(result);
    d.reset();

    qortest::RecordingTileStorage::TJournal& journal = reader.Journal();
    qorfuzz::Check(journal.OpenParts() == 0);
    qorfuzz::Check(journal.faults.empty());
    // Each requested part heard once, and nothing else.
    for (const auto& heard : listener->m_Heard)
        qorfuzz::Check(heard.second == (tiles.count(heard.first) ? ((heard.first & 0x80000000u) ? 2 : 1) : 0));
    for (uint32 t : tiles)
        qorfuzz::Check(listener->m_Heard.count(t) == 1);
    return 0;
}
