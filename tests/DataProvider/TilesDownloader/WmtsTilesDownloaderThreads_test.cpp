#include "../../../Src/DataProvider/Src/TilesDownloader/WmtsTilesDownloader.h"

#include "support/Eventually.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/TilesListenerRecorder.h"
#include "support/WmtsBlankImage.h"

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
// is reported exactly once and every downloader goes. Blank images teach the process-wide tag on
// one transfer thread while the others send it: each blank column has a tag of its own, so the
// tag keeps changing through the run and other columns' tags still fetch the image.
TEST_F(WmtsTilesDownloaderThreadsTest, LastCompletionDeletesTheDownloaderAndItsSessions)
{
    constexpr int kBatches = 4, kTiles = 40;
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    pool->SetMaxConnections(4, 4, 1000);
    RegisterExternal(11, 1, m_Server.Url("/wmts/{Z}/{Y}/{X}"));
    Register(CDownloader::GetRequestType(11, 1, 1));
    // Level 3, row 1: columns 0 to 47; odd columns answer 404 (empty), every fourth the blank
    // image (304 to its own tag), the others an image.
    const std::string blank = qortest::WmtsBlankImage();
    for (uint32 column = 0; column < 48; ++column) {
        const std::string path = "/wmts/3/1/" + std::to_string(column);
        if (column % 4 != 2) {
            m_Server.Reply(path, column % 2 ? 404 : 200, "IMG", {}, "image/png");
            continue;
        }
        const std::string etag = "\"nodata-" + std::to_string(column) + "\"";
        m_Server.Handle(path, [blank, etag](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_header("ETag", etag);
            res.status = 200;
            res.set_content(blank, "image/png");
        });
    }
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
        // Images carry their record; the 404 and blank columns are reported empty.
        size_t empty = 0;
        for (const std::string& line : heard)
            empty += line.rfind("down ", 0) == 0 && line.find(' ', line.find(' ', 5) + 1) == std::string::npos;
        EXPECT_EQ(empty, size_t(kTiles / 2 + kTiles / 4));
    }
    bool tagged = false;
    for (const qortest::SeenRequest& seen : m_Server.Requests())
        tagged = tagged || seen.Has("If-None-Match");
    EXPECT_TRUE(tagged) << "the tag went out with later requests";
    EndRequests();
    pool->SetMaxConnections(engines, perType, waiting);
}

} // namespace WmtsTilesDownloaderThreads_test
} // namespace
