/*
 * Tests CTilesDownloader from the encoded request to the reports its listener gets. Some tests
 * send batches through the pool to the test server, others call the receiving callbacks directly,
 * and the retry tests drive the main timer with a fake clock. A good reply is a chunked body that
 * starts with a status, holding the time and the unchanged tiles, and goes on with tile records.
 * After an accepted request the pool owns the downloader, otherwise its creator does, and deleting
 * one with tiles pending reports them as failed.
 */
#include "../../../Src/DataProvider/Src/TilesDownloader/TilesDownloader.h"

#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/Platform.h>

#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/SpacedHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace TilesDownloader_test {

using dp::online::CDownloader;
using dp::online::CTilesDownloader;
using dp::online::TReqTile;
using dp::online::TReqTiles;
using Calls = std::vector<std::string>;

constexpr dp::TTileId kA = 0x81, kB = 0x82, kC = 0x83;
constexpr uint64_t kTimeMs = 1700000000123ull;
// The status carries milliseconds and the reports whole seconds: 1700000000123 / 1000 gives
// 1700000000, and the remaining 123 is dropped.
const std::string kStamp = "1700000000";

std::string Hex(const std::string& s) { return qortest::SpacedHex(s); }
std::string Bytes(std::initializer_list<int> v)
{
    std::string out;
    for (int b : v)
        out.push_back(char(b));
    return out;
}
std::string Id(dp::TTileId id)
{
    char text[24];
    snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(id));
    return text;
}

// Each report as "down <id> <stamp> <hex of the data from its position>", "same <id> <stamp>"
// or "fail <id> <error>"; the retry question is answered from a flag.
class RecordingListener : public CTilesDownloader::IListener {
public:
    // A tile without data adds no hex and no trailing space, so "down 81 1700000000" stands for a
    // tile reported empty.
    void OnTileDownloaded(dp::TTileId id, dp::TDatasetTimestamp stamp, const pz::BinMem& data) override
    {
        Add("down " + Id(id) + " " + std::to_string(stamp) + (data.GetSize() ? " " + Hex(qortest::StreamRest(data)) : ""));
    }
    void OnTileUnchanged(dp::TTileId id, dp::TDatasetTimestamp stamp) override
    {
        Add("same " + Id(id) + " " + std::to_string(stamp));
    }
    void OnTileDownloadFailed(dp::TTileId id, int error) override
    {
        Add("fail " + Id(id) + " " + std::to_string(error));
    }
    bool CanRetryTileDownload() const override
    {
        ++m_nAsked;
        return m_bAllow.load();
    }
    Calls Heard() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard;
    }
    std::atomic<bool> m_bAllow{false};
    mutable std::atomic<int> m_nAsked{0};

private:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.push_back(call);
    }
    mutable std::mutex m_Mutex;
    Calls m_Heard;
};

// The ids may be listed in any order; the set hands them out greatest first, so {81, 83, 82} is
// sent as 83, 82, 81.
TReqTiles Tiles(std::initializer_list<dp::TTileId> ids)
{
    TReqTiles out;
    for (dp::TTileId id : ids)
        out.insert(TReqTile(id));
    return out;
}

// Field 2 is filled in each time although no report shows it, so reading a status includes passing
// over it. The time is a parameter for the row that goes below 1000 ms.
std::string Status(std::vector<uint64_t> unchanged, uint64_t timeMs = kTimeMs)
{
    payloadwriter::TilesStatusFields f;
    f.datasetTimeMs = timeMs;
    f.hasField2 = true;
    f.field2 = 7;
    f.unchanged = std::move(unchanged);
    return payloadwriter::WriteTilesStatus(f);
}
std::string Tile(dp::TTileId id, const std::string& payload = "PAYLOAD")
{
    return payloadwriter::WriteTileRecord(id, std::string(32, '\x11'), payload);
}

// The reply records typed byte by byte: the status (time 1700000000123 ms, field 2 = 7,
// unchanged 0x81) and the tile record of Tile(kB).
const std::string kStatusBytes =
    Bytes({0x03, 0x08, 0xFB, 0xD0, 0x95, 0xFF, 0xBC, 0x31, 0x10, 0x07, 0x18, 0x81, 0x01, 0x04});
const std::string kTileBBytes = Bytes({0x03, 0x08, 0x82, 0x01, 0x12, 0x20}) + std::string(32, '\x11') +
                                Bytes({0x1A, 0x07, 'P', 'A', 'Y', 'L', 'O', 'A', 'D', 0x04});

// No service is known after SetUp. A test that does not call ServeOverlays gets its request
// refused, and several tests use that to keep the batch in the downloader.
class TilesDownloaderTest : public qortest::OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pListener = pz::make_shared<RecordingListener>();
        m_pTransfer = pz::make_shared<qortest::CountingTransfer>();
    }
    void TearDown() override
    {
        // A waiting retry step holds a downloader, and through it the listener, and could still
        // send; so the shots go first, then the running requests, then the test's own references.
        pz::EmulTimer::CancelSingleShot(CTilesDownloader::RetryKey());
        EndRequests();
        m_pListener.reset();
        m_pTransfer.reset();
        OnlineDownloaderTest::TearDown();
    }
    // The raw pointer is the caller's until Request returns true; from then on the pool deletes
    // the downloader after its completion. A unique_ptr around it therefore fits only where the
    // request is refused or not made.
    CTilesDownloader* New(uint32 type, uint32 param) { return new CTilesDownloader(type, param, m_pTransfer, m_pListener); }
    // An overlay provider (type 6) served by the locator's generic tiles service on the server.
    void ServeOverlays(uint32 param)
    {
        Locator().m_Urls[11] = m_Server.Url("/svc");
        Register(CDownloader::GetRequestType(6, param, 1));
    }
    bool HeardCount(size_t n) const
    {
        return qortest::Eventually([&] { return m_pListener->Heard().size() >= n; });
    }

    // A static member, so its address can be given to SetNowFunc. The value counts microseconds,
    // so 101000 stands for 101 ms.
    static int64 Now() { return s_nNow.load(); }

    static inline std::atomic<int64> s_nNow{0};
    pz::shared_ptr<RecordingListener> m_pListener;
    pz::shared_ptr<qortest::CountingTransfer> m_pTransfer;
};

// The request body typed from the protocol's examples: the payload writer and the downloader's
// encoder each make exactly these bytes.
TEST_F(TilesDownloaderTest, GoldenRequestBodiesBothWays)
{
    std::string hash(32, '\xAA');
    hash.replace(0, 8, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    std::string laterOnly(32, '\0');
    // The one nonzero byte sits at index 8, just behind the first eight. The hash is thus not zero
    // as a whole, yet the last row expects the same bytes as a tile with no hash: the first eight
    // bytes alone decide.
    laterOnly[8] = '\x01';
    const struct {
        const char* what;
        uint32 type, param;
        uint8_t generic;
        uint32 hint;
        std::string hash;
        std::string bytes;
    } rows[] = {
        {"satellite, parameter 1: field 4", 3, 1, 3, TReqTile::kNoLevel, "",
         Bytes({0x03, 0x08, 0x03, 0x10, 0x01, 0x1A, 0x03, 0x08, 0x80, 0x01, 0x20, 0x01, 0x04})},
        {"satellite, parameter 2: no field 4", 3, 2, 3, TReqTile::kNoLevel, "",
         Bytes({0x03, 0x08, 0x03, 0x10, 0x02, 0x1A, 0x03, 0x08, 0x80, 0x01, 0x04})},
        {"a level hint", 3, 1, 3, 5, "",
         Bytes({0x03, 0x08, 0x03, 0x10, 0x01, 0x1A, 0x05, 0x08, 0x80, 0x01, 0x18, 0x05, 0x20, 0x01, 0x04})},
        {"a hash: field 2 after the id, field 4 last", 3, 1, 3, TReqTile::kNoLevel, hash,
         Bytes({0x03, 0x08, 0x03, 0x10, 0x01, 0x1A, 0x27, 0x08, 0x80, 0x01, 0x12, 0x20}) + hash +
             Bytes({0x20, 0x01, 0x20, 0x01, 0x04})},
        {"a hint and a hash: fields 1, 2, 3, 4", 3, 1, 3, 5, hash,
         Bytes({0x03, 0x08, 0x03, 0x10, 0x01, 0x1A, 0x29, 0x08, 0x80, 0x01, 0x12, 0x20}) + hash +
             Bytes({0x18, 0x05, 0x20, 0x01, 0x20, 0x01, 0x04})},
        {"a hash whose first eight bytes are zero", 3, 1, 3, TReqTile::kNoLevel, laterOnly,
         Bytes({0x03, 0x08, 0x03, 0x10, 0x01, 0x1A, 0x03, 0x08, 0x80, 0x01, 0x20, 0x01, 0x04})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        payloadwriter::TilesRequestTile t;
        t.id = 0x80;
        t.levelHint = r.hint;
        t.hash = r.hash;
        // The last argument asks the writer for the request's field 4, which the satellite rows
        // expect with parameter 1 and not with parameter 2.
        EXPECT_EQ(Hex(payloadwriter::WriteTilesRequest(r.generic, r.param, {t}, r.param == 1)), Hex(r.bytes));
        std::unique_ptr<CTilesDownloader> d(New(r.type, r.param));
        auto out = pz::make_shared<pz::BinMem>();
        TReqTiles tiles;
        tiles.insert(TReqTile(0x80, r.hint, r.hash.empty() ? nullptr : reinterpret_cast<const uint8*>(r.hash.data())));
        ASSERT_TRUE(d->EncodeRequest(tiles, out));
        EXPECT_EQ(Hex(qortest::StreamBytes(out)), Hex(r.bytes));
    }
}

// The batch goes greatest id first, to the service URL + "/overlays/data", as a tile request
// tagged with the downloader's address.
TEST_F(TilesDownloaderTest, RequestPostsTheBatchGreatestIdFirst)
{
    // A server that does not answer keeps the request open, so d is still alive when its address
    // serves as the tag for the cancel below.
    m_Server.Silent("/svc/overlays/data");
    ServeOverlays(3);
    CTilesDownloader* d = New(6, 3);
    EXPECT_EQ(std::string(d->RelativeUrl().GetPtr()), "/overlays/data");
    ASSERT_TRUE(d->Request(Tiles({kA, kC, kB})));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/svc/overlays/data");
    std::vector<payloadwriter::TilesRequestTile> order(3);
    order[0].id = kC;
    order[1].id = kB;
    order[2].id = kA;
    EXPECT_EQ(Hex(seen.body), Hex(payloadwriter::WriteTilesRequest(6, 3, order, false)));
    EXPECT_EQ(m_pTransfer->Details(), std::vector<std::string>{"overlays_3"});
    // Cancelled by its kind's request type and its tag alone.
    pz::HTTPConnectionPool::Instance()->Cancel(CDownloader::GetRequestType(6, 3, 1), false,
                                               reinterpret_cast<size_t>(d), false, true);
    ASSERT_TRUE(HeardCount(3));
    const Calls heard = m_pListener->Heard();
    EXPECT_EQ(heard.size(), 3u);
    // rfind with position 0 is a starts-with check: the order is pinned, the error number is left
    // open.
    EXPECT_EQ(heard[0].rfind("fail 83 ", 0), 0u) << heard[0];
}

// The payload writer makes exactly the typed reply records.
TEST(TilesReplyRecords, WriterMakesTheTypedBytes)
{
    EXPECT_EQ(Hex(Status({kA})), Hex(kStatusBytes));
    EXPECT_EQ(Hex(Tile(kB)), Hex(kTileBBytes));
}

// What the listener hears of each reply of the loopback service, in order.
TEST_F(TilesDownloaderTest, RepliesAgainstTheService)
{
    const std::string tileB = Tile(kB), tileC = Tile(kC, std::string(300, 'c'));
    // One byte short: the chunk itself is whole, but the record in it lacks its closing 04.
    const std::string cutC = tileC.substr(0, tileC.size() - 1);
    const std::string down = "down 82 " + kStamp + " " + Hex(tileB);
    const std::string downC = "down 83 " + kStamp + " " + Hex(tileC);
    // 999 ms would round down to a stamp of 0 seconds; the row expects the status to be rejected.
    const std::string badTime = Status({}, 999);
    // 03 | 08 83 01 | 1A 03 "ccc" | 04
    const std::string typedC = Bytes({0x03, 0x08, 0x83, 0x01, 0x1A, 0x03, 'c', 'c', 'c', 0x04});
    // Chunks whose length field promises more bytes than the body still holds.
    const std::string plainCutC = [&] {
        // The record of tile C is complete in this body; missing are the 50 padding bytes that the
        // chunk's length still counts. Tile C is expected to fail all the same, so a record is not
        // reported from a chunk that is not whole.
        const std::string whole = qortest::MirtaChunk(tileC + std::string(50, 'x'));
        return whole.substr(0, whole.size() - 50);
    }();
    const std::string lzmaC = qortest::MirtaLzmaChunk(tileC);
    const std::string lzmaCutC = lzmaC.substr(0, lzmaC.size() / 2);
    // Where the first chunk is not a valid status, the whole batch gets -15. After a valid one the
    // chunks are reported one by one and those reports stand: with 81 unchanged, 82 whole and 83
    // cut, 83 alone fails. When the reply ends properly, tiles it did not mention are reported as
    // downloaded empty, greatest id first: with 82 unchanged that gives 83, then 81.
    const struct {
        const char* what;
        int kind; // 0 chunked body, 1 plain body, 2 status and headers only
        // The status code plays no part: a chunked body under 500 is read as usual, while 200 with
        // a plain body and 200 or 404 without one give -6. What counts is the encoding header and
        // a body to go with it.
        int status;
        std::string body;
        Calls heard;
    } rows[] = {
        {"a body that is not chunked", 1, 200, Status({}), {"fail 83 -6", "fail 82 -6", "fail 81 -6"}},
        {"a status under 1000 ms", 0, 200, qortest::MirtaChunk(badTime),
         {"fail 83 -15", "fail 82 -15", "fail 81 -15"}},
        {"a status without field 1", 0, 200, qortest::MirtaChunk(Bytes({0x03, 0x18, 0x81, 0x01, 0x04})),
         {"fail 83 -15", "fail 82 -15", "fail 81 -15"}},
        {"a tile record where the status belongs", 0, 200, qortest::MirtaChunk(tileB),
         {"fail 83 -15", "fail 82 -15", "fail 81 -15"}},
        {"one unchanged, two chunks: once each, nothing at completion", 0, 200,
         qortest::MirtaChunk(Status({kA})) + qortest::MirtaChunk(tileB) + qortest::MirtaLzmaChunk(tileC),
         {"same 81 " + kStamp, down, downC}},
        {"the typed records: once each, nothing at completion", 0, 200,
         qortest::MirtaChunk(kStatusBytes) + qortest::MirtaChunk(kTileBBytes) + qortest::MirtaLzmaChunk(typedC),
         {"same 81 " + kStamp, "down 82 " + kStamp + " " + Hex(kTileBBytes), "down 83 " + kStamp + " " + Hex(typedC)}},
        {"a valid status alone: the rest downloaded empty", 0, 200, qortest::MirtaChunk(Status({kB})),
         {"same 82 " + kStamp, "down 83 " + kStamp, "down 81 " + kStamp}},
        {"an incomplete tile chunk keeps the reports made", 0, 200,
         qortest::MirtaChunk(Status({kA})) + qortest::MirtaChunk(tileB) + qortest::MirtaChunk(cutC),
         {"same 81 " + kStamp, down, "fail 83 -15"}},
        {"a body cut inside a plain tile chunk", 0, 200,
         qortest::MirtaChunk(Status({kA})) + qortest::MirtaChunk(tileB) + plainCutC,
         {"same 81 " + kStamp, down, "fail 83 -15"}},
        {"a body cut inside an LZMA tile chunk", 0, 200,
         qortest::MirtaChunk(Status({kA})) + qortest::MirtaChunk(tileB) + lzmaCutC,
         {"same 81 " + kStamp, down, "fail 83 -15"}},
        {"a tile record without payload is incomplete", 0, 200,
         qortest::MirtaChunk(Status({})) + qortest::MirtaChunk(payloadwriter::WriteTileRecord(kB, "", "")),
         {"fail 83 -15", "fail 82 -15", "fail 81 -15"}},
        {"a tile not asked for is reported all the same", 0, 200,
         qortest::MirtaChunk(Status({kA, kB, kC})) + qortest::MirtaChunk(Tile(0x99)),
         {"same 81 " + kStamp, "same 82 " + kStamp, "same 83 " + kStamp,
          "down 99 " + kStamp + " " + Hex(Tile(0x99))}},
        {"no body at all is no success", 2, 200, "", {"fail 83 -6", "fail 82 -6", "fail 81 -6"}},
        {"an error status without content is no success", 2, 404, "",
         {"fail 83 -6", "fail 82 -6", "fail 81 -6"}},
        {"the status code is not examined", 0, 500, qortest::MirtaChunk(Status({kA, kB, kC})),
         {"same 81 " + kStamp, "same 82 " + kStamp, "same 83 " + kStamp}},
    };
    ServeOverlays(3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pListener = pz::make_shared<RecordingListener>();
        if (r.kind == 0)
            m_Server.Reply("/svc/overlays/data", r.status, r.body, {{"X-Q47-ENCODING", "Chunked"}},
                           "application/octet-stream");
        else if (r.kind == 1)
            m_Server.Reply("/svc/overlays/data", r.status, r.body, {}, "application/octet-stream");
        else
            m_Server.HeaderOnly("/svc/overlays/data", r.status);
        ASSERT_TRUE(New(6, 3)->Request(Tiles({kA, kB, kC})));
        ASSERT_TRUE(HeardCount(r.heard.size()));
        // The pool deletes the downloader after its completion: nothing more can come.
        ASSERT_TRUE(qortest::Eventually([&] { return m_pListener.use_count() == 1; }));
        EXPECT_EQ(m_pListener->Heard(), r.heard);
    }

    SCOPED_TRACE("a transport error: the pool's code for every tile");
    m_pListener = pz::make_shared<RecordingListener>();
    // The type stays registered from the rows above, so the pool accepts the request and the
    // failure comes from the connection. Here the tiles get the pool's own code in place of -6.
    Locator().m_Urls[11] = "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort());
    ASSERT_TRUE(New(6, 3)->Request(Tiles({kA, kB})));
    ASSERT_TRUE(HeardCount(2));
    const std::string code = std::to_string(pz::eHttpNoConnection);
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 82 " + code, "fail 81 " + code}));
}

// Counts the downloads and those whose bytes do not lie in the body as it was handed over.
class InPlaceListener : public CTilesDownloader::IListener {
public:
    // Keeps bare pointers into the body, so the string must outlive the listener and must not
    // change once it has been passed in.
    explicit InPlaceListener(const std::string& body) : m_pFrom(body.data()), m_pTo(body.data() + body.size()) {}
    void OnTileDownloaded(dp::TTileId, dp::TDatasetTimestamp, const pz::BinMem& data) override
    {
        ++m_nDownloads;
        const char* at = reinterpret_cast<const char*>(data.GetBuffer());
        if (at < m_pFrom || at + data.GetSize() > m_pTo)
            ++m_nCopied;
    }
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override {}
    void OnTileDownloadFailed(dp::TTileId, int) override { ++m_nFailed; }
    bool CanRetryTileDownload() const override { return false; }
    const char* const m_pFrom;
    const char* const m_pTo;
    int m_nDownloads = 0, m_nCopied = 0, m_nFailed = 0;
};

// A reply handed over whole: each tile chunk is read where it lies, and the tile decoder keeps
// its field table from record to record, so the heap sees no request per tile.
TEST_F(TilesDownloaderTest, TileChunksAreReadInPlaceWithOneDecoder)
{
    // Without the encoding header the data would be refused as not chunked.
    const pz::HttpEngineHeader header(pz::StringA("HTTP/1.1 200 OK\r\nX-Q47-ENCODING: Chunked\r\n\r\n"), false);
    const auto feed = [&](int tiles, uint64* requests) {
        std::string body = qortest::MirtaChunk(Status({}));
        for (int i = 0; i < tiles; ++i)
            body += qortest::MirtaChunk(Tile(0x100 + dp::TTileId(i)));
        // Made when the body is finished, since a growing string can move its bytes and leave the
        // listener with old pointers.
        auto listener = pz::make_shared<InPlaceListener>(body);
        {
            // No Request is made, so the batch is empty. The tiles are reported because the reply
            // brings them, and completion has none left to report.
            std::unique_ptr<CTilesDownloader> d(new CTilesDownloader(6, 3, m_pTransfer, listener));
            d->_HttpHeaderReceived(header);
            // Counting starts after the header and the count is read before completion, so just
            // the handling of the body is measured.
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            const uint64 before = counting.Requests();
            EXPECT_EQ(d->_HttpDataReceived(reinterpret_cast<const signed char*>(body.data()), uint32(body.size())), 0);
            *requests = counting.Requests() - before;
            d->_HttpRequestCompleted(0);
        }
        EXPECT_EQ(listener->m_nDownloads, tiles);
        EXPECT_EQ(listener->m_nCopied, 0) << "chunks copied before decoding";
        EXPECT_EQ(listener->m_nFailed, 0);
    };
    uint64 few = 0, many = 0;
    feed(10, &few);
    feed(1000, &many);
    // One heap request per tile would add about 990 for the 990 extra tiles; the limit of 20
    // leaves room for growth that does not follow the tile count.
    EXPECT_LT(many, few + 20) << "heap requests for 1000 tiles against " << few << " for 10";
}

// Moves every request of one origin to another once, as the online services do on a failover.
class MovingMonitor : public pz::HTTPConnectionPool::IRequestMonitor {
public:
    MovingMonitor(std::string from, std::string to) : m_From(std::move(from)), m_To(std::move(to)) {}
    // An empty answer means no move. After the move the host is the second origin, which does not
    // match m_From, so the request is not sent on again.
    pz::StringA RequestComplete(const char* host, int32&, uint32, uint32, bool) override
    {
        return pz::StringA(m_From == host ? m_To.c_str() : "");
    }
    void RequestHeaderComplete(const char*, uint32, const pz::HttpEngineHeader&) override {}
    // The pool's own function gives the origin in the same form that the test uses for m_From and
    // m_To; in another form the comparison would fail.
    pz::StringA GetHostName(const char* url) override { return pz::HTTPConnectionPool::GetHostName(url, false, 0); }

private:
    const std::string m_From, m_To;
};

// The pool restarts the downloader on another host after a good status: the second reply, with
// no body, is no success, and the first reply's stamp does not make it one.
TEST_F(TilesDownloaderTest, RestartedReplyBringsItsOwnStatus)
{
    qortest::HttpTestServer second;
    ASSERT_TRUE(second.Start());
    second.HeaderOnly("/svc/overlays/data", 200);
    m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(Status({kA})));
    ServeOverlays(3);
    const auto origin = [](const qortest::HttpTestServer& s) {
        return std::string(pz::HTTPConnectionPool::GetHostName(s.Url("/").c_str(), false, 0).GetString());
    };
    MovingMonitor monitor(origin(m_Server), origin(second));
    // The pool gets the address of a local object, so the monitor has to be removed before the
    // test returns, and after the downloader is gone.
    pz::HTTPConnectionPool::Instance()->SetRequestMonitor(&monitor);
    ASSERT_TRUE(New(6, 3)->Request(Tiles({kA, kB, kC})));
    ASSERT_TRUE(HeardCount(3));
    ASSERT_TRUE(qortest::Eventually([&] { return m_pListener.use_count() == 1; }));
    pz::HTTPConnectionPool::Instance()->RemoveRequestMonitor(&monitor);
    EXPECT_EQ(second.RequestCount(), 1u);
    // 81 was settled by the first reply and stays reported once. The second reply has no body, so
    // 83 and 82 fail with -6; had the first status still counted, they would be reported as
    // downloaded empty.
    EXPECT_EQ(m_pListener->Heard(), (Calls{"same 81 " + kStamp, "fail 83 -6", "fail 82 -6"}));
    second.Stop();
}

// The callbacks in an order the pool does not use: a tile chunk before any status, and a
// refused downloader deleted by its creator.
TEST_F(TilesDownloaderTest, CallbacksOutOfOrderAndDeletion)
{
    const std::string tile = Tile(kA);
    const auto* bytes = reinterpret_cast<const signed char*>(tile.data());
    {
        std::unique_ptr<CTilesDownloader> d(New(6, 3));
        EXPECT_FALSE(d->Request(Tiles({kA, kB}))) << "no service URL";
        // consumed goes in as the number of bytes offered and comes back as 0: without a status
        // first, the tile record is refused and nothing of it is used.
        uint32 consumed = uint32(tile.size());
        EXPECT_EQ(d->DecodedDataChunk(bytes, &consumed), pz::eHttpReadWriteError);
        EXPECT_EQ(consumed, 0u);
        EXPECT_EQ(d->HttpDataReceived(bytes, uint32(tile.size())), pz::eHttpReadWriteError);
    }
    // Neither the refused request nor the failed callbacks reported a tile; both reports come from
    // the destructor with -21.
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 82 -21", "fail 81 -21"}));

    m_pListener = pz::make_shared<RecordingListener>();
    {
        std::unique_ptr<CTilesDownloader> d(New(6, 3));
        d->Request(Tiles({kA, kB}));
        // Completion reports the batch with the error it is given and empties it, so the deletion
        // that follows adds no -21.
        d->HttpRequestCompleted(-29);
        EXPECT_TRUE(d->Pending().empty());
    }
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 82 -29", "fail 81 -29"}));

    qortest::ScopedCaptureLog log;
    std::unique_ptr<CTilesDownloader> d(new CTilesDownloader(6, 3, m_pTransfer, nullptr));
    EXPECT_FALSE(log.Matching("m_listener").empty());
}

// The retry swaps in its tiles and polls every 100 ms on the main timer; nothing is sent while
// the listener says no; once the pool took the request the holder lets go.
TEST_F(TilesDownloaderTest, RetryPollsUntilAllowedAndAccepted)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(timer, nullptr);
    pz::MultiTimer::SetNowFunc(&Now);
    s_nNow = 1000000;
    m_Server.Mirta("/svc/overlays/data", qortest::MirtaChunk(Status({kA, kB})));
    // No service is known at first, which lets the test see the listener's refusal and the pool's
    // refusal separately before a request goes out.
    auto holder = pz::make_shared<pz::unique_ptr<CTilesDownloader>>(New(6, 3));
    CTilesDownloader::RetryRequest(holder, Tiles({kA, kB}));
    EXPECT_EQ((*holder)->Pending().size(), 2u);
    EXPECT_EQ(m_pListener->m_nAsked.load(), 0) << "the first step only takes the tiles";
    for (int i = 0; i < 3; ++i) {
        // In numbers: taken at 1000000, the first step is due at 1100000, so 1099000 asks nothing
        // and 1101000 asks once. The next wait counts from that step: nothing at 1200000, the
        // second question at 1202000.
        s_nNow += 99000;
        timer->TimerEvent();
        EXPECT_EQ(m_pListener->m_nAsked.load(), i) << "not before 100 ms";
        s_nNow += 2000;
        timer->TimerEvent();
        EXPECT_EQ(m_pListener->m_nAsked.load(), i + 1);
    }
    EXPECT_TRUE(*holder);
    EXPECT_EQ(m_Server.RequestCount(), 0u);

    // Allowed, but the pool refuses while no service is known: the holder keeps it, and polls.
    m_pListener->m_bAllow = true;
    for (int i = 0; i < 2; ++i) {
        s_nNow += 101000;
        timer->TimerEvent();
        // Three questions were asked before, so this loop sees 4 and 5: a refusal by the pool
        // leads to another step.
        EXPECT_EQ(m_pListener->m_nAsked.load(), 4 + i);
        ASSERT_TRUE(*holder) << "refused, yet let go";
        EXPECT_EQ((*holder)->Pending().size(), 2u);
    }
    EXPECT_TRUE(m_pListener->Heard().empty());

    ServeOverlays(3);
    s_nNow += 101000;
    timer->TimerEvent();
    EXPECT_FALSE(*holder) << "the pool owns it now";
    ASSERT_TRUE(HeardCount(2));
    EXPECT_EQ(m_pListener->Heard(), (Calls{"same 81 " + kStamp, "same 82 " + kStamp}));
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    pz::MultiTimer::SetNowFunc(nullptr);
}

// Cancelling the retry's shots drops the last holder: the downloader goes, its tiles fail -21.
TEST_F(TilesDownloaderTest, CancelledRetryDeletesTheDownloader)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(timer, nullptr);
    pz::MultiTimer::SetNowFunc(&Now);
    s_nNow = 1000000;
    {
        // The inner block ends the test's share of the holder; the pending step then keeps the
        // downloader alive alone, which is why nothing has been reported after the block.
        auto holder = pz::make_shared<pz::unique_ptr<CTilesDownloader>>(New(6, 3));
        CTilesDownloader::RetryRequest(holder, Tiles({kA, kB}));
        s_nNow += 101000;
        timer->TimerEvent();
        EXPECT_EQ(m_pListener->m_nAsked.load(), 1);
        EXPECT_GT(holder.use_count(), 1) << "a step is pending";
    }
    EXPECT_TRUE(m_pListener->Heard().empty());
    pz::EmulTimer::CancelSingleShot(CTilesDownloader::RetryKey());
    EXPECT_EQ(m_pListener->Heard(), (Calls{"fail 82 -21", "fail 81 -21"}));
    pz::MultiTimer::SetNowFunc(nullptr);
}

// A retry step refused memory anywhere loses no tile: whatever it was given or held is sent,
// or reported failed -21 once the step is given up or cancelled (here no service is known, so
// none is sent).
TEST_F(TilesDownloaderTest, RetryStepShortOfMemoryLosesNoTile)
{
    ASSERT_NE(pz::Platform::GetMainTimer(true), nullptr);
    const struct {
        const char* what;
        bool allow;
        std::initializer_list<dp::TTileId> given;
    } rows[] = {
        {"the waiting batch, copied to be sent", true, {}},
        {"tiles handed over while a batch waits: the batch is carried", false, {kC}},
    };
    for (const auto& r : rows) {
        // k picks which allocation is refused, starting with the first. The loop ends with the
        // first run in which nothing was refused, so by then each allocation the step makes has
        // had its turn.
        for (uint32 k = 1;; ++k) {
            SCOPED_TRACE(std::string(r.what) + ", k = " + std::to_string(k));
            m_pListener = pz::make_shared<RecordingListener>();
            m_pListener->m_bAllow = r.allow;
            auto holder = pz::make_shared<pz::unique_ptr<CTilesDownloader>>(New(6, 3));
            // The refused request is how tiles 81 and 82 come to wait in the downloader before the
            // step under test.
            ASSERT_FALSE((*holder)->Request(Tiles({kA, kB}))) << "no service URL";
            TReqTiles given = Tiles(r.given);
            uint64 refused = 0;
            {
                // The scope covers RetryRequest alone, and the given tiles are built before it, so
                // refusals hit the step itself.
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::KthAndItsRetry(k));
                CTilesDownloader::RetryRequest(holder, std::move(given));
                refused = faults.Refused();
            }
            // The downloader goes when both references are gone, the test's and that of a pending
            // step. What it still holds is reported at that point.
            holder.reset();
            pz::EmulTimer::CancelSingleShot(CTilesDownloader::RetryKey());
            Calls heard = m_pListener->Heard();
            std::sort(heard.begin(), heard.end());
            Calls expected{"fail 81 -21", "fail 82 -21"};
            if (r.given.size())
                expected.push_back("fail 83 -21");
            EXPECT_EQ(heard, expected);
            if (refused == 0)
                break;
        }
    }
}

} // namespace TilesDownloader_test
} // namespace
