#include "../../../Src/DataProvider/Src/TilesDownloader/WmtsTilesDownloader.h"

#include <PayloadWriter/TilesBatchWriter.h>

#include "support/Eventually.h"
#include "support/HttpPoolProbe.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/SpacedHex.h"
#include "support/TilesListenerRecorder.h"
#include "support/WmtsBlankImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace WmtsTilesDownloader_test {

using dp::online::CDownloader;
using dp::online::CWmtsTilesDownloader;
using dp::online::TReqTile;
using dp::online::TReqTiles;
using Calls = std::vector<std::string>;

constexpr uint32 kParam = 4;
const std::string kStamp = "2147483647";
const char* const kAgent = "Mozilla/5.0 (Linux;) Chrome/91.0.4472.124";

std::string Text(const pz::StringA& s) { return s.GetPtr() ? s.GetPtr() : ""; }
std::string Hex(const std::string& s) { return qortest::SpacedHex(s); }
// The level-3 tile at the column, row 0: marker 0x2000, column in the low 7 bits.
constexpr dp::TTileId Level3(uint32 column) { return 0x2000u | column; }

TReqTiles Tiles(std::initializer_list<dp::TTileId> ids)
{
    TReqTiles out;
    for (dp::TTileId id : ids)
        out.insert(TReqTile(id));
    return out;
}

using WmtsTileUrl = qortest::PlatformTest;

TEST_F(WmtsTileUrl, TemplatesExpandToTheTilesValues)
{
    const struct {
        const char* what;
        const char* urlTemplate;
        dp::TTileId id;
        const char* url;
    } rows[] = {
        {"level, row and column", "http://h/t/{Z}/{Y}/{X}", 0x2000u | 2u << 7 | 5u, "http://h/t/3/2/5"},
        {"only the first of each", "/{X}/{X}/{Z}{Z}", 0x2000u | 2u << 7 | 5u, "/5/{X}/3{Z}"},
        {"percent signs are no format", "/%41/%s%n/{Z}/%u?a=%25{X}", 0x2000u | 2u << 7 | 5u, "/%41/%s%n/3/%u?a=%255"},
        {"no placeholder", "/static.png", 0x2000u | 2u << 7 | 5u, "/static.png"},
        // Level 14: the level-12 ancestor (5, 2) in the low word; the high word n = 2, column
        // bits 3 (46-59), row bits 1 (32-45): column 23, row 9.
        {"beyond level 12: the high word's bits", "/{Z}/{X}/{Y}", 0x2000C00180020005ull, "/14/23/9"},
        // Level 0, column 5, row 2: 120.032 to 180.0384 east, 30.0128 to 90.0192 north.
        {"an envelope past the world's edge is clipped", "/w?bbox={L},{T},{R},{B}", 0x80000000000000A5ull,
         "/w?bbox=120.032000,30.012800,180.000000,90.000000"},
        {"top is the smaller latitude", "/{B}/{T}/{L}/{R}", 0x8000000000000080ull,
         "/-29.993600/-90.000000/-180.000000/-119.993600"},
        {"an envelope template keeps its percent signs", "/%s{L}%f", 0x8000000000000080ull, "/%s-180.000000%f"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Text(CWmtsTilesDownloader::TileUrl(pz::StringA(r.urlTemplate), r.id)), r.url);
    }
}

class WmtsTilesDownloaderTest : public qortest::OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pListener = pz::make_shared<qortest::RecordingTilesListener>();
        m_pTransfer = pz::make_shared<qortest::CountingTransfer>();
        RegisterExternal(11, kParam, m_Server.Url("/wmts/{Z}/{Y}/{X}"), m_Server.Url("/env?bbox={L},{T},{R},{B}"));
    }
    void TearDown() override
    {
        m_Gate.Open();
        EndRequests();
        m_pListener.reset();
        m_pTransfer.reset();
        OnlineDownloaderTest::TearDown();
    }
    CWmtsTilesDownloader* New() { return new CWmtsTilesDownloader(11, kParam, m_pTransfer, m_pListener); }
    void RegisterType() { Register(CDownloader::GetRequestType(11, kParam, 1)); }
    // Every tile reported and the downloader gone (it held the listener's other reference).
    bool Done(size_t reports)
    {
        return qortest::Eventually([&] { return m_pListener->Count() >= reports && m_pListener.use_count() == 1; });
    }
    // Requests one tile and waits for it to be reported; the request the server saw.
    qortest::SeenRequest One(dp::TTileId id)
    {
        m_pListener = pz::make_shared<qortest::RecordingTilesListener>();
        const size_t before = m_Server.RequestCount();
        EXPECT_TRUE(New()->Request(Tiles({id})));
        EXPECT_TRUE(Done(1));
        EXPECT_EQ(m_Server.RequestCount(), before + 1);
        return m_Server.Last();
    }

    pz::shared_ptr<qortest::RecordingTilesListener> m_pListener;
    pz::shared_ptr<qortest::CountingTransfer> m_pTransfer;
    qortest::Gate m_Gate;
};

// One GET per tile to its own URL; what each status makes of the tile. A server's failure (a
// timeout, a rate limit, a 5xx) fails the tile rather than storing it empty for good.
TEST_F(WmtsTilesDownloaderTest, OneGetPerTileAndWhatEachStatusReports)
{
    Host().m_Authorization = "Authorization: Bearer app-token";
    RegisterType();
    const struct {
        uint32 column;
        int status;
        std::string body; // "-" for status and headers only
        std::string heard;
    } rows[] = {
        // 03 | 08 80 40 (id 0x2000) | 1A 03 "IMG" | 04
        {0, 200, "IMG", "down 2000 " + kStamp + " 03 08 80 40 1A 03 49 4D 47 04"},
        {1, 200, "-", "down 2001 " + kStamp + " 03 08 81 40 04"},
        {2, 304, "-", "down 2002 " + kStamp},
        {3, 404, "", "down 2003 " + kStamp},
        {4, 403, "denied", "down 2004 " + kStamp},
        {5, 503, "busy", "fail 2005 " + std::to_string(pz::eHttpNoConnection)},
        {6, 500, "", "fail 2006 -1"},
        {7, 408, "", "fail 2007 -1"},
        {8, 429, "slow down", "fail 2008 -1"},
        {9, 502, "-", "fail 2009 -1"},
    };
    TReqTiles tiles;
    Calls expected;
    for (const auto& r : rows) {
        const std::string path = "/wmts/3/0/" + std::to_string(r.column);
        if (r.body == "-")
            m_Server.HeaderOnly(path, r.status);
        else
            m_Server.Reply(path, r.status, r.body, {}, "image/png");
        tiles.insert(TReqTile(Level3(r.column)));
        expected.push_back(r.heard);
    }
    // The envelope tile goes to the second URL.
    m_Server.Reply("/env", 200, "E", {}, "image/png");
    tiles.insert(TReqTile(0x80000000000000A5ull));
    expected.push_back("down 80000000000000a5 " + kStamp + " 03 08 A5 81 80 80 80 80 80 80 80 01 1A 01 45 04");
    std::sort(expected.begin(), expected.end());

    ASSERT_TRUE(New()->Request(tiles));
    ASSERT_TRUE(Done(expected.size()));
    EXPECT_EQ(m_pListener->HeardSorted(), expected);
    EXPECT_EQ(m_pTransfer->m_nRequests.load(), int(expected.size()));

    const std::vector<qortest::SeenRequest> seen = m_Server.Requests();
    ASSERT_EQ(seen.size(), expected.size());
    std::vector<std::string> targets;
    for (const qortest::SeenRequest& s : seen) {
        SCOPED_TRACE(s.target);
        targets.push_back(s.target);
        EXPECT_EQ(s.method, "GET");
        EXPECT_FALSE(s.Has("Authorization")) << "no token to an outside server";
        EXPECT_FALSE(s.Has("If-None-Match")) << "no tag known yet";
        EXPECT_EQ(s.Header("User-Agent"), kAgent);
    }
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/env?bbox=120.032000,30.012800,180.000000,90.000000"),
              targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/wmts/3/0/9"), targets.end());
}

// The requests are the pool's under the tile kind's request type and the downloader's tag, and
// a failed one is never repeated at another address. A transfer that ends before any status
// fails its tile: it is no answer of the server's.
TEST_F(WmtsTilesDownloaderTest, RequestsCarryTheTypeAndTheOwnerTag)
{
    RegisterType();
    m_Server.Silent("/wmts/3/0/1");
    m_Server.Silent("/wmts/3/0/2");
    CWmtsTilesDownloader* d = New();
    ASSERT_TRUE(d->Request(Tiles({Level3(1), Level3(2)})));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 2; }));
    pz::HTTPConnectionPool::Instance()->Cancel(CDownloader::GetRequestType(11, kParam, 1), false,
                                               reinterpret_cast<size_t>(d), false, true);
    ASSERT_TRUE(Done(2));
    EXPECT_EQ(m_pListener->HeardSorted(), (Calls{"fail 2001 -3", "fail 2002 -3"}));

    CWmtsTilesDownloader::HttpSession session(nullptr, Level3(1), pz::StringA("http://h/x"));
    EXPECT_FALSE(session.AllowRetry("http://other", pz::eHttpNoConnection));
    EXPECT_EQ(Text(session.Authorization()), "");
    EXPECT_EQ(Text(session.GetRequestDetails()), "http://h/x");
    // A body the session cannot keep ends the transfer with -14.
    const std::string big(65536, 'x');
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(32768));
    EXPECT_EQ(session.HttpDataReceived(reinterpret_cast<const signed char*>(big.data()), uint32(big.size())),
              pz::eHttpNoMemory);
}

// The pool's arguments, read from a parked request: a GET of the tile's URL, the session as a
// weak listener that the pool does not delete, the downloader's type, tag and transfer hook, the
// pool's default time-out and no strict one.
TEST_F(WmtsTilesDownloaderTest, ParkedRequestCarriesThePoolsArguments)
{
    const uint32 type = CDownloader::GetRequestType(11, kParam, 1);
    Register(type);
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    pool->SetMaxConnections(engines, 1, 10);
    // The greatest id goes first and is held; the other one waits.
    m_Server.Silent("/wmts/3/0/2");
    CWmtsTilesDownloader* d = New();
    ASSERT_TRUE(d->Request(Tiles({Level3(1), Level3(2)})));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    ASSERT_EQ(pz::HTTPConnectionPoolProbe::Waiting(*pool), 1u);
    {
        const pz::HTTPConnectionPool::TCachedRequest parked = pz::HTTPConnectionPoolProbe::LastWaiting(*pool);
        EXPECT_EQ(Text(parked.m_Url), m_Server.Url("/wmts/3/0/1"));
        EXPECT_FALSE(parked.m_PostData) << "a GET";
        EXPECT_EQ(parked.m_Observer.GetPlain(), nullptr) << "no plain listener";
        const pz::shared_ptr<pz::HttpEngineObserver> session = parked.m_Observer.LockWeak();
        ASSERT_NE(session, nullptr) << "a weak listener, alive while its downloader is";
        EXPECT_EQ(Text(session->GetRequestDetails()), m_Server.Url("/wmts/3/0/1"));
        EXPECT_FALSE(parked.m_bOwnObserver) << "the downloader owns its sessions";
        EXPECT_EQ(parked.m_nRequestType, type);
        EXPECT_EQ(parked.m_nRequestTag, reinterpret_cast<size_t>(d));
        EXPECT_EQ(parked.m_pTransfer, m_pTransfer.get());
        EXPECT_EQ(parked.m_nOperationTimeout, 0u) << "the pool's default";
        EXPECT_EQ(parked.m_nRangeStart, 0);
        EXPECT_FALSE(parked.m_bStrictTimeout);
    }
    pool->Cancel(type, false, 0, true, true);
    ASSERT_TRUE(Done(2));
    EXPECT_EQ(m_pListener->HeardSorted(), (Calls{"fail 2001 -3", "fail 2002 -3"}));
    pool->SetMaxConnections(engines, perType, waiting);
}

// A batch that the pool refuses whole: every tile failed with -14 and the downloader gone
// before Request returns, which still answers true.
TEST_F(WmtsTilesDownloaderTest, BatchRefusedWholeDeletesTheDownloader)
{
    // The request type is not registered: the pool refuses every request.
    ASSERT_TRUE(New()->Request(Tiles({Level3(1), Level3(2), Level3(3)})));
    EXPECT_EQ(m_pListener.use_count(), 1) << "deleted inside Request";
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 2003 -14", "fail 2002 -14", "fail 2001 -14"}));
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// An empty batch has no completion to wait for: the downloader is gone before Request returns.
TEST_F(WmtsTilesDownloaderTest, EmptyBatchDeletesTheDownloader)
{
    RegisterType();
    ASSERT_TRUE(New()->Request(TReqTiles()));
    EXPECT_EQ(m_pListener.use_count(), 1) << "deleted inside Request";
    EXPECT_EQ(m_pListener->Count(), 0u);
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// A tile the pool refuses fails with -14 at once; the others go on, and the last of them to
// complete deletes the downloader.
TEST_F(WmtsTilesDownloaderTest, RefusedTileFailsAndTheOthersGoOn)
{
    RegisterType();
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    // One runs, one waits, the third is refused.
    pool->SetMaxConnections(engines, 1, 1);
    // The running one is held until Request has returned.
    m_Server.Handle("/wmts/3/0/3", [this](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.status = 200;
        res.set_content("C", "image/png");
    });
    m_Server.Reply("/wmts/3/0/2", 404, "", {}, "image/png");
    ASSERT_TRUE(New()->Request(Tiles({Level3(1), Level3(2), Level3(3)})));
    EXPECT_EQ(m_pListener->Heard(), Calls{"fail 2001 -14"}) << "refused while the others are queued";
    m_Gate.Open();
    ASSERT_TRUE(Done(3));
    pool->SetMaxConnections(engines, perType, waiting);
    EXPECT_EQ(m_pListener->HeardSorted(),
              (Calls{"down 2002 " + kStamp, "down 2003 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(Level3(3), "", "C")),
                     "fail 2001 -14"}));
    EXPECT_EQ(m_Server.RequestCount(), 2u);
}

// The blank image is known by size and CRC alone: its tag is kept and sent with every later
// request, which the server then answers 304. The tag is cut to 63 characters, and a blank
// image without a tag clears it.
TEST_F(WmtsTilesDownloaderTest, BlankImageTagIsSentFromThenOn)
{
    RegisterType();
    const std::string blank = qortest::WmtsBlankImage();
    ASSERT_EQ(blank.size(), 2521u);
    ASSERT_EQ(qortest::ZlibCrc(blank), 0xc0d6b6beu);
    std::string sameSize = blank;
    sameSize[2000] ^= 1;
    const std::string longTag = "\"" + std::string(80, 'e') + "\"";

    // Blank images answer "If-None-Match" with 304, others say nothing of their tag.
    const auto serve = [&](uint32 column, const std::string& body, const std::string& etag) {
        m_Server.Handle("/wmts/3/0/" + std::to_string(column), [=](const httplib::Request& req, httplib::Response& res) {
            if (!etag.empty() && req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            if (!etag.empty())
                res.set_header("ETag", etag);
            res.status = 200;
            res.set_content(body, "image/png");
        });
    };
    serve(1, blank, "\"nodata-1\"");
    serve(2, blank, "\"nodata-1\"");
    serve(3, sameSize, "");
    serve(4, blank, longTag);
    serve(5, blank, "");
    serve(6, "IMG", "");

    qortest::SeenRequest seen = One(Level3(1));
    EXPECT_FALSE(seen.Has("If-None-Match"));
    EXPECT_EQ(m_pListener->Heard(), Calls{"down 2001 " + kStamp}) << "the blank image is reported empty";

    seen = One(Level3(2));
    EXPECT_EQ(seen.Header("If-None-Match"), "\"nodata-1\"");
    EXPECT_EQ(seen.Header("User-Agent"), kAgent) << "the agent line follows the tag";
    EXPECT_EQ(m_pListener->Heard(), Calls{"down 2002 " + kStamp}) << "304 is reported empty";

    seen = One(Level3(3));
    EXPECT_EQ(seen.Header("If-None-Match"), "\"nodata-1\"");
    ASSERT_EQ(m_pListener->Count(), 1u);
    EXPECT_EQ(m_pListener->Heard()[0], "down 2003 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(Level3(3), "", sameSize)))
        << "the size alone is no blank image";

    One(Level3(4));
    seen = One(Level3(6));
    EXPECT_EQ(seen.Header("If-None-Match"), longTag.substr(0, 63));

    One(Level3(5));
    seen = One(Level3(6));
    EXPECT_FALSE(seen.Has("If-None-Match")) << "a blank image without a tag leaves none";
    EXPECT_EQ(seen.Header("User-Agent"), kAgent);
}

} // namespace WmtsTilesDownloader_test
} // namespace
