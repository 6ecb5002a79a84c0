#include "../../../Src/DataProvider/Src/TilesDownloader/WmtsTilesDownloader.h"

#include "support/Eventually.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/TilesListenerRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace WmtsTilesDownloaderThreads_test {

using dp::online::CDownloader;
using dp::online::CWmtsTilesDownloader;
using dp::online::TReqTile;
using dp::online::TReqTiles;

using WmtsTilesDownloaderThreadsTest = qortest::OnlineDownloaderTest;

// Completions of several batches race on the pool's transfer threads; the last of each batch
// deletes its downloader, sessions included, from inside the session's own callback. Every tile
// is reported exactly once and every downloader goes.
TEST_F(WmtsTilesDownloaderThreadsTest, LastCompletionDeletesTheDownloaderAndItsSessions)
{
    constexpr int kBatches = 4, kTiles = 40;
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    pool->SetMaxConnections(4, 4, 1000);
    RegisterExternal(11, 1, m_Server.Url("/wmts/{Z}/{Y}/{X}"));
    Register(CDownloader::GetRequestType(11, 1, 1));
    // Level 3, row 1: columns 0 to 47; odd columns answer 404 (empty), even ones an image.
    for (uint32 column = 0; column < 48; ++column)
        m_Server.Reply("/wmts/3/1/" + std::to_string(column), column % 2 ? 404 : 200, "IMG", {}, "image/png");
    std::vector<pz::shared_ptr<qortest::RecordingTilesListener>> listeners;
    for (int b = 0; b < kBatches; ++b) {
        auto listener = pz::make_shared<qortest::RecordingTilesListener>();
        listeners.push_back(listener);
        TReqTiles tiles;
        for (uint32 column = 0; column < kTiles; ++column)
            tiles.insert(TReqTile(0x2000u | 1u << 7 | column));
        ASSERT_TRUE((new CWmtsTilesDownloader(11, 1, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener))
                        ->Request(tiles));
    }
    for (int b = 0; b < kBatches; ++b) {
        SCOPED_TRACE(b);
        const auto& listener = listeners[size_t(b)];
        ASSERT_TRUE(qortest::Eventually([&] { return listener->Count() >= size_t(kTiles) && listener.use_count() == 1; }, 20000));
        const std::vector<std::string> heard = listener->Heard();
        std::set<std::string> ids;
        for (const std::string& line : heard)
            ids.insert(line.substr(5, line.find(' ', 5) - 5));
        EXPECT_EQ(heard.size(), size_t(kTiles));
        EXPECT_EQ(ids.size(), size_t(kTiles)) << "a tile reported twice";
    }
    EndRequests();
    pool->SetMaxConnections(engines, perType, waiting);
}

} // namespace WmtsTilesDownloaderThreads_test
} // namespace
