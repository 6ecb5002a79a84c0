// The overlay search session's downloads over the loopback server: the provider's own
// downloader asks the pool for the tiles of the domain, the reply's tile records land in the
// cache, and the search and the data access read what came.
#include "support/HttpHostHooks.h"
#include "support/HttpTestServer.h"
#include "support/OverlaySearchTestSupport.h"

#include "../../../Src/DataProvider/Src/Downloader.h"

#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <gtest/gtest.h>

#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SphereOverlaySearchLoopback_test {

using namespace qortest::overlaysearch;

const char kDataPath[] = "/svc/overlays/data";

class SearchSessionLoopbackTest : public SearchSessionTest {
protected:
    void SetUp() override
    {
        SearchSessionTest::SetUp();
        m_pHost = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_Server.Start());
        m_pOnline->m_Urls[11] = m_Server.Url("/svc");
        pz::HTTPConnectionPool::Instance()->RegisterRequestType(dp::online::CDownloader::GetRequestType(6, 3, 1));
        m_pProvider->real = true;
        Online(true);
    }
    void TearDown() override
    {
        m_Server.Stop();
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_pHost.reset();
        SearchSessionTest::TearDown();
    }
    // The service's reply: a status record, then tile B holding a bakery.
    static std::string ReplyWithTileB()
    {
        payloadwriter::TilesStatusFields status;
        status.datasetTimeMs = 1700000000123ull;
        const std::string tile = TileBytes({{50, 60, {tName}, {tBakery}}});
        return qortest::MirtaChunk(payloadwriter::WriteTilesStatus(status)) +
               qortest::MirtaChunk(payloadwriter::WriteTileRecord(kTileB, std::string(32, '\x11'), tile));
    }
    // Answers after ms, in the chunked layout.
    void ServeDelayed(int ms)
    {
        const std::string body = ReplyWithTileB();
        m_Server.Handle(kDataPath, [this, ms, body](const httplib::Request&, httplib::Response& res) {
            m_Server.WaitStopping(ms);
            res.set_header("X-Q47-ENCODING", "Chunked");
            res.set_content(body, "application/octet-stream");
        });
    }

    std::unique_ptr<qortest::ScopedHttpHost> m_pHost;
    qortest::HttpTestServer m_Server;
};

TEST_F(SearchSessionLoopbackTest, OnlineTheSearchReadsTheTilesTheServiceSent)
{
    // A search text is the platform's memory: this listener goes before the platform stops.
    Listener listener;
    m_Server.Mirta(kDataPath, ReplyWithTileB());
    m_Style.expression = "name";
    listener.input.m_text = pz::StringW(u"Bakery");
    Session* session = Produce();
    session->AsyncSearchText(&listener);
    ASSERT_TRUE(WaitEnded(*session));
    ASSERT_EQ(m_Server.RequestCount(), 1u) << "only the uncached tile B is asked for";
    EXPECT_EQ(Names(*session), (std::vector<std::string>{"Bakery", "Bakery"}));
    std::lock_guard<std::mutex> lock(TestEngine::s_sync);
    EXPECT_EQ(TestEngine::Details(), (std::vector<std::string>{"name=Bakery,shop=bread", "shop=bread,power=5", "name=Bakery"}))
        << "tile A from the cache, then tile B as the service sent it";
    session->DoCleanup(&listener);
}

// The caller's function answers whether to give up: one that never does waits for a reply that
// takes longer than the provider's 100 ms wait step, and one that gives up ends the wait.
TEST_F(SearchSessionLoopbackTest, DataAccessWaitsUntilTheCallerCancels)
{
    struct Case {
        const char* what;
        bool cancel;
        bool downloaded;
    } const cases[] = {{"never cancelled", false, true}, {"cancelled", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pCache->grid.erase(kTileB);
        m_pCache->tiles.erase(m_pProvider->MakeCacheTileId(kTileB));
        m_pCache->records.clear();
        ServeDelayed(c.cancel ? 3000 : 400);
        std::unique_ptr<IOverlayDataAccessor> accessor = m_pManager->ProduceDataAccessor();
        ASSERT_TRUE(accessor);
        const bool cancel = c.cancel;
        const int code = accessor->PrepareDataAccess(pz::vector<unsigned>{kTileB}, [cancel] { return cancel; }, nullptr);
        EXPECT_EQ(code == 0, c.downloaded) << code;
        EXPECT_EQ(m_pCache->grid.count(kTileB) != 0, c.downloaded);
        unsigned read = 0;
        accessor->ReadLocations(kTileB, [&read](const TLocation&) { return ++read, true; });
        EXPECT_EQ(read, c.downloaded ? 1u : 0u);
    }
}

} // namespace SphereOverlaySearchLoopback_test
} // namespace
