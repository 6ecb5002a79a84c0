/*
 * Drives CFdwTilesDownloader and compares, byte for byte, what it posts and what its listener
 * hears. A test puts query texts into a provider, registers the request type and calls Request;
 * the pool carries the batch to the test server, and the reply ends up as strings in the recording
 * listener. The downloader shares that listener, so its use count tells when a downloader is gone.
 * Some tests skip the server and call the receiving methods by hand, as a refused request leaves
 * its tiles with the downloader.
 */
#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../../Src/DataProvider/Src/TilesDownloader/FdwTilesDownloader.h"

#include <DataProvider/ForeignDatabaseProvider.h>
#include <PayloadWriter/FdwTilesWriter.h>
#include <Platform/Internet/HttpEngineHeader.h>

#include "support/Eventually.h"
#include "support/HttpPoolProbe.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/SpacedHex.h"
#include "support/TilesListenerRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FdwTilesDownloader_test {

using dp::online::CDownloader;
using dp::online::CFdwTilesDownloader;
using dp::online::TReqTile;
using dp::online::TReqTiles;
using Calls = std::vector<std::string>;

// Ids above 0x7F need two bytes on the wire (0x82 goes as 82 01), so the compared bodies also
// cover a number longer than one byte.
constexpr dp::TTileId kA = 0x81, kB = 0x82, kC = 0x83;
// The stamp expected in the download reports, 2^31 - 1: a reply here is written from id, hash and
// payload, with no time among them.
const std::string kStamp = "2147483647";
const std::string kPath = "/fdw/externaldb_connector/federated_server/query&response_format=";

std::string Hex(const std::string& s) { return qortest::SpacedHex(s); }
std::string Text(const pz::StringA& s) { return s.GetPtr() ? s.GetPtr() : ""; }
// Takes ints because a braced list of signed char would reject constants such as 0x80 as
// narrowing; char(b) keeps the low eight bits.
std::string Bytes(std::initializer_list<int> v)
{
    std::string out;
    for (int b : v)
        out.push_back(char(b));
    return out;
}
TReqTiles Tiles(std::initializer_list<dp::TTileId> ids)
{
    TReqTiles out;
    for (dp::TTileId id : ids)
        out.insert(TReqTile(id));
    return out;
}

class FdwTilesDownloaderTest : public qortest::OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        // The providers run without a cache: a cache registers the request types, and the
        // requests that tests feed by hand would go out as well.
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(); });
        m_pListener = pz::make_shared<qortest::RecordingTilesListener>();
        dp::CDataLocation::SetForeignDatabaseAddress(pz::StringA(m_Server.Url("/fdw").c_str()));
    }
    void TearDown() override
    {
        // Requests are ended while the listener and the providers still exist. The callback that
        // hands out null caches stays until the test has let go of its providers.
        EndRequests();
        m_pListener.reset();
        m_Providers.clear();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        OnlineDownloaderTest::TearDown();
    }
    // Returns a raw pointer because ownership depends on Request: once it returns true the
    // downloader deletes itself after its reply, and after false the caller still has to delete
    // it.
    CFdwTilesDownloader* New(uint32 type = 12)
    {
        return new CFdwTilesDownloader(type, 1, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), m_pListener);
    }
    // Returns void because ASSERT_NE leaves the function with a plain return. The texts go
    // straight into the members of the provider with the downloader's type and parameter, so this
    // has to come before Request.
    void SetTexts(uint32 type, const std::array<std::string, 4>& texts)
    {
        // The controller holds its providers weakly: the test keeps them.
        m_Providers.push_back(m_pController->GetDataProvider(type, 1));
        auto* p = dynamic_cast<dp::CForeignDatabaseProvider*>(m_Providers.back().get());
        ASSERT_NE(p, nullptr);
        p->m_queryText1 = texts[0].c_str();
        p->m_queryText2 = texts[1].c_str();
        p->m_queryText3 = texts[2].c_str();
        p->m_queryText4 = texts[3].c_str();
    }
    // Waits for two things: enough reports, and a use count of 1, which means the fixture holds
    // the last reference and the downloaders sharing the listener are destroyed. After that the
    // list of reports can no longer grow, so tests may compare it whole.
    bool Done(size_t reports)
    {
        return qortest::Eventually([&] { return m_pListener->Count() >= reports && m_pListener.use_count() == 1; });
    }

    pz::shared_ptr<qortest::RecordingTilesListener> m_pListener;
    std::vector<pz::shared_ptr<dp::CDataProvider>> m_Providers;
};

// The request body typed from the protocol's example: the payload writer and the downloader's
// encoder each make exactly these bytes.
TEST_F(FdwTilesDownloaderTest, GoldenRequestBodiesBothWays)
{
    const std::string hash = Bytes({1, 2, 3, 4, 5, 6, 7, 8}) + std::string(24, '\x09');
    const struct {
        const char* what;
        std::vector<payloadwriter::TilesRequestTile> tiles; // greatest id first
        std::array<std::string, 4> texts;
        std::string bytes;
    } rows[] = {
        {"texts 1 and 3", {{0x80, 0xFFFFFFFFu, ""}}, {"a", "", "c", ""},
         Bytes({0x03, 0x0A, 0x03, 0x08, 0x80, 0x01, 0x12, 0x01, 0x61, 0x22, 0x01, 0x63, 0x04})},
        {"two tiles, a hint and a hash, texts 2 and 4", {{0x81, 0xFFFFFFFFu, hash}, {0x80, 4, ""}}, {"", "b", "", "dd"},
         Bytes({0x03, 0x0A, 0x2F, 0x08, 0x81, 0x01, 0x12, 0x20}) + hash +
             Bytes({0x20, 0x81, 0x84, 0x8C, 0xA0, 0xD0, 0xC0, 0xC1, 0x83, 0x08, 0x0A, 0x05, 0x08, 0x80, 0x01, 0x18,
                    0x04, 0x1A, 0x01, 0x62, 0x2A, 0x02, 0x64, 0x64, 0x04})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Hex(payloadwriter::WriteFdwTilesRequest(r.tiles, r.texts)), Hex(r.bytes));
        // The writer got its tiles as an ordered list, the downloader gets them as a set, so equal
        // bytes also prove that the set is walked greatest id first. A tile without a hash passes
        // a null pointer.
        TReqTiles tiles;
        for (const auto& t : r.tiles)
            tiles.insert(TReqTile(t.id, t.levelHint, t.hash.empty() ? nullptr : reinterpret_cast<const uint8*>(t.hash.data())));
        const pz::StringA texts[4] = {r.texts[0].c_str(), r.texts[1].c_str(), r.texts[2].c_str(), r.texts[3].c_str()};
        auto out = pz::make_shared<pz::BinMem>();
        ASSERT_TRUE(CFdwTilesDownloader::EncodeFdwRequest(tiles, texts, out));
        EXPECT_EQ(Hex(qortest::StreamBytes(out)), Hex(r.bytes));
    }
}

// The POST goes to the connector's query path of the type and its third text, with the content
// type line, the application's token and the provider's texts.
TEST_F(FdwTilesDownloaderTest, RequestPostsToTheQueryPathOfItsType)
{
    Host().m_Authorization = "Authorization: Bearer app-token";
    // For type 12 the third text decides the format: with "c" it is binary_hex_agg, without it
    // binary, though the first, second and fourth are set. Type 13 gets binary_clusters even with
    // a third text, so there the type comes first.
    const struct {
        uint32 type;
        std::array<std::string, 4> texts;
        const char* format;
    } rows[] = {
        {12, {"a", "", "c", ""}, "binary_hex_agg"},
        {12, {"a", "b", "", "d"}, "binary"},
        {13, {"", "", "c", ""}, "binary_clusters"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        m_pListener = pz::make_shared<qortest::RecordingTilesListener>();
        SetTexts(r.type, r.texts);
        Register(CDownloader::GetRequestType(r.type, 1, 1));
        m_Server.Reply(kPath + r.format, 200, payloadwriter::WriteFdwReply({{kA, "", "P"}}), {}, "application/octet-stream");
        CFdwTilesDownloader* d = New(r.type);
        // Read before Request, since an accepted downloader may finish and be deleted on another
        // thread at any moment.
        EXPECT_EQ(Text(d->RelativeUrl()), "/externaldb_connector/federated_server");
        ASSERT_TRUE(d->Request(Tiles({kA})));
        ASSERT_TRUE(Done(1));
        const qortest::SeenRequest seen = m_Server.Last();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.path, kPath + r.format);
        EXPECT_EQ(seen.Header("Content-Type"), "me");
        EXPECT_EQ(seen.Header("Authorization"), "Bearer app-token");
        // The payload writer can serve as the expected value because the golden test ties it to
        // typed bytes.
        EXPECT_EQ(Hex(seen.body), Hex(payloadwriter::WriteFdwTilesRequest({{kA, 0xFFFFFFFFu, ""}}, r.texts)));
        EXPECT_EQ(m_pListener->Heard(), Calls{"down 81 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(kA, "", "P"))});
    }
}

// The pool's arguments, read from a parked request: the downloader itself as a plain listener
// that the pool does not delete, the tile kind's type, its tag, the time-out of 60.
TEST_F(FdwTilesDownloaderTest, ParkedRequestCarriesThePoolsArguments)
{
    SetTexts(12, {"a", "", "", ""});
    const uint32 type = CDownloader::GetRequestType(12, 1, 1);
    Register(type);
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    // One connection per request type: with the first request holding it, the second has to wait
    // in the pool's list, where its arguments can be read. The pool is shared between tests, so
    // the old limits are put back at the end.
    pool->SetMaxConnections(engines, 1, 10);
    m_Server.Silent(kPath + "binary");
    ASSERT_TRUE(New()->Request(Tiles({kA})));
    // The first request must have reached the silent server before the second is made; otherwise
    // it would not be certain which of them waits.
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    CFdwTilesDownloader* d = New();
    ASSERT_TRUE(d->Request(Tiles({kB})));
    ASSERT_EQ(pz::HTTPConnectionPoolProbe::Waiting(*pool), 1u);
    {
        const pz::HTTPConnectionPool::TCachedRequest parked = pz::HTTPConnectionPoolProbe::LastWaiting(*pool);
        EXPECT_EQ(Text(parked.m_Url), m_Server.Url(kPath + "binary"));
        EXPECT_EQ(parked.m_Observer.GetPlain(), d) << "a plain listener";
        EXPECT_FALSE(parked.m_bOwnObserver) << "the downloader deletes itself";
        EXPECT_EQ(parked.m_nRequestType, type);
        EXPECT_EQ(parked.m_nRequestTag, reinterpret_cast<size_t>(d));
        EXPECT_EQ(parked.m_nOperationTimeout, 60u);
        EXPECT_FALSE(parked.m_bStrictTimeout);
    }
    // Cancels by type with tag 0, which reaches both the running request and the parked one: each
    // reports its tile and is destroyed, as Done(2) then sees.
    pool->Cancel(type, false, 0, true, true);
    ASSERT_TRUE(Done(2));
    // Cancelled without a body: the status rule's -11.
    EXPECT_EQ(m_pListener->HeardSorted(), (Calls{"fail 81 -11", "fail 82 -11"}));
    pool->SetMaxConnections(engines, perType, waiting);
}

// What the listener hears of each reply: the status rule, the records in received order, and
// every tile of the batch reported (left out: empty; an undecodable good reply: -15).
TEST_F(FdwTilesDownloaderTest, RepliesAgainstTheConnector)
{
    const std::string hash(32, '\x11');
    // The reply record of tile B, typed: 03 | 08 82 01 | 12 20 hash | 1A 02 "PB" | 04.
    const std::string typedB = Bytes({0x03, 0x08, 0x82, 0x01, 0x12, 0x20}) + hash + Bytes({0x1A, 0x02, 'P', 'B', 0x04});
    ASSERT_EQ(Hex(payloadwriter::WriteFdwReply({{kB, hash, "PB"}})), Hex(typedB));
    const std::string recC = payloadwriter::WriteTileRecord(kC, "", "PC");
    const std::string good = typedB + payloadwriter::WriteFdwReply({{kC, std::string(32, '\0'), "PC"}});
    // The first row asks for 81, 82 and 83 and receives 82, then 83: those two are reported in
    // that order, then 81 with a stamp and no bytes. Left-out and failed tiles come greatest id
    // first. A cut reply fails the whole batch: tile B's record is complete there, yet it gets
    // -15, so nothing is reported before the whole body has been decoded.
    const struct {
        const char* what;
        // The status is judged before the body: the same two good records give -11 under 404 and
        // -1 under 500, while -15 is for a 200 whose body does not decode.
        int status;
        std::string body; // "-" for status and headers only
        Calls heard;
    } rows[] = {
        {"two records for three tiles: in their order, the third empty", 200, good,
         {"down 82 " + kStamp + " " + Hex(typedB), "down 83 " + kStamp + " " + Hex(recC), "down 81 " + kStamp}},
        {"an empty payload is reported empty", 200, payloadwriter::WriteFdwReply({{kA, hash, ""}}),
         {"down 81 " + kStamp, "down 83 " + kStamp, "down 82 " + kStamp}},
        {"a hash whose first eight bytes are zero is left out", 200,
         payloadwriter::WriteFdwReply({{kA, std::string(8, '\0') + std::string(24, '\x11'), "PA"}}),
         {"down 81 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(kA, "", "PA")), "down 83 " + kStamp,
          "down 82 " + kStamp}},
        {"a hash longer than 32 bytes keeps its first 32", 200,
         payloadwriter::WriteFdwReply({{kA, std::string(32, '\x22') + "\x33", "PA"}}),
         {"down 81 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(kA, std::string(32, '\x22'), "PA")),
          "down 83 " + kStamp, "down 82 " + kStamp}},
        {"a tile not asked for is reported all the same", 200, payloadwriter::WriteFdwReply({{0x99, "", "Q"}}),
         {"down 99 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(0x99, "", "Q")), "down 83 " + kStamp,
          "down 82 " + kStamp, "down 81 " + kStamp}},
        {"an empty good reply", 200, "", {"fail 83 -11", "fail 82 -11", "fail 81 -11"}},
        {"no body at all", 200, "-", {"fail 83 -11", "fail 82 -11", "fail 81 -11"}},
        {"404 with a body", 404, good, {"fail 83 -11", "fail 82 -11", "fail 81 -11"}},
        {"another status with a body", 500, good, {"fail 83 -1", "fail 82 -1", "fail 81 -1"}},
        {"a good status whose body is no reply", 200, "garbage", {"fail 83 -15", "fail 82 -15", "fail 81 -15"}},
        {"a reply cut inside a record", 200, good.substr(0, good.size() - 3),
         {"fail 83 -15", "fail 82 -15", "fail 81 -15"}},
    };
    SetTexts(12, {"a", "", "", ""});
    Register(CDownloader::GetRequestType(12, 1, 1));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pListener = pz::make_shared<qortest::RecordingTilesListener>();
        if (r.body == "-")
            m_Server.HeaderOnly(kPath + "binary", r.status);
        else
            m_Server.Reply(kPath + "binary", r.status, r.body, {}, "application/octet-stream");
        ASSERT_TRUE(New()->Request(Tiles({kA, kB, kC})));
        ASSERT_TRUE(Done(r.heard.size()));
        EXPECT_EQ(m_pListener->Heard(), r.heard);
    }

    SCOPED_TRACE("a transport error without a body: -11 for every tile");
    m_pListener = pz::make_shared<qortest::RecordingTilesListener>();
    dp::CDataLocation::SetForeignDatabaseAddress(
        pz::StringA(("http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort())).c_str()));
    ASSERT_TRUE(New()->Request(Tiles({kA, kB})));
    ASSERT_TRUE(Done(2));
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 82 -11", "fail 81 -11"}));
}

// A request restarted on another host: the reply read is the last response's alone.
TEST_F(FdwTilesDownloaderTest, RestartedReplyKeepsOnlyItsOwnBody)
{
    const pz::HttpEngineHeader ok(pz::StringA("HTTP/1.1 200 OK\r\n\r\n"), false);
    const std::string first = payloadwriter::WriteFdwReply({{kB, "", "OLD"}});
    const std::string second = payloadwriter::WriteFdwReply({{kA, "", "NEW"}});
    CFdwTilesDownloader* d = New();
    // The result is not checked: the request type is not registered, so nothing goes out, but the
    // tiles stay with the downloader and the callbacks can be fed by hand.
    d->Request(Tiles({kA}));
    for (const std::string& body : {first, second}) {
        // The second header starts a new response and drops the bytes gathered so far. Without
        // that the reply would hold both records, and tile 82 would be reported with OLD.
        d->_HttpHeaderReceived(ok);
        ASSERT_EQ(d->_HttpDataReceived(reinterpret_cast<const signed char*>(body.data()), uint32(body.size())), 0);
    }
    // The downloader deletes itself in this call, so d must not be touched afterwards; the use
    // count shows that it is gone.
    d->_HttpRequestCompleted(0);
    EXPECT_EQ(m_pListener.use_count(), 1) << "deleted after the reply";
    EXPECT_EQ(m_pListener->Heard(), Calls{"down 81 " + kStamp + " " + Hex(payloadwriter::WriteTileRecord(kA, "", "NEW"))});
}

// A refused request leaves the batch with its caller: deleting the downloader fails it with -21.
// A body that cannot be kept fails the transfer.
TEST_F(FdwTilesDownloaderTest, RefusedRequestStaysTheCallers)
{
    SetTexts(12, {"a", "", "", ""});
    std::unique_ptr<CFdwTilesDownloader> d(New());
    EXPECT_FALSE(d->Request(Tiles({kA, kB}))) << "the request type is not registered";
    EXPECT_EQ(d->Pending().size(), 2u);
    // A body the downloader cannot keep ends the transfer with -14.
    const std::string big(65536, 'x');
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(32768));
        EXPECT_EQ(d->HttpDataReceived(reinterpret_cast<const signed char*>(big.data()), uint32(big.size())),
                  pz::eHttpNoMemory);
    }
    // The failed transfer reported nothing by itself; the destructor reports what is still
    // pending.
    d.reset();
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 82 -21", "fail 81 -21"}));
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

} // namespace FdwTilesDownloader_test
} // namespace
