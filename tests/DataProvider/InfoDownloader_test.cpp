/*
 * Checks the downloader of provider info from the request bytes it writes to what its listener
 * hears. Some tests send real requests to a local test server and wait until the recording
 * listener has been called; others call the receive and completion functions by hand to reach
 * memory and size limits. The listener is shared with the test and guarded by a mutex, because the
 * test polls it while a transfer may still run. A request needs both a service URL in the locator
 * and its request type registered. When one starts, the test lets go of the downloader; when it is
 * refused, the downloader stays with its creator.
 */
#include "../../Src/DataProvider/Src/InfoDownloader.h"

#include <DataProvider/Cache/ProviderInfo.h>
#include <PayloadWriter/InfoRequestWriter.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include "support/Eventually.h"
#include "support/OnlineDownloaderFixture.h"
#include "support/SpacedHex.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace InfoDownloader_test {

using dp::online::CDownloader;
using dp::online::CInfoDownloader;
using Calls = std::vector<std::string>;

// An empty string may give a null pointer, from which a std::string must not be built.
std::string Text(const pz::StringA& s) { return s.GetPtr() ? s.GetPtr() : ""; }

// Bodies are compared as hex text so that a mismatch in binary data can be read in the failure
// message.
std::string Hex(const std::string& s) { return qortest::SpacedHex(s); }

// Each call as "info <time> <validity> <hash> <hex of the record from its position>" or
// "failed <error>".
class RecordingListener : public CInfoDownloader::IListener {
public:
    void OnInfoDownloaded(dp::TDatasetTimestamp datasetTime, uint32 validSeconds, const pz::BinMem& info,
                          bool hashValidation) override
    {
        // StreamRest takes the bytes from the stream's current position, so the rows that expect a
        // whole record also prove that the stream arrives positioned at the record's first byte.
        Add("info " + std::to_string(datasetTime) + " " + std::to_string(validSeconds) + " " +
            (hashValidation ? "hash " : "nohash ") + Hex(qortest::StreamRest(info)));
    }
    void OnInfoDownloadFailed(int error) override { Add("failed " + std::to_string(error)); }
    Calls Heard() const
    {
        // Returns a copy made under the lock, so the caller can compare it while further calls
        // come in.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard;
    }

private:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.push_back(call);
    }
    // Mutable because Heard is const and still has to lock.
    mutable std::mutex m_Mutex;
    Calls m_Heard;
};

class InfoDownloaderTest : public qortest::OnlineDownloaderTest {
protected:
    // Made on the running platform, whose heap they take.
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pListener = pz::make_shared<RecordingListener>();
        m_pTransfer = pz::make_shared<qortest::CountingTransfer>();
    }
    void TearDown() override
    {
        // Requests end before the listener and the transfer they report to are dropped, and both
        // go before the base takes down the platform whose heap they came from.
        EndRequests();
        m_pListener.reset();
        m_pTransfer.reset();
        OnlineDownloaderTest::TearDown();
    }
    pz::shared_ptr<RecordingListener> m_pListener;
    pz::shared_ptr<qortest::CountingTransfer> m_pTransfer;
    // Returns a raw pointer because ownership depends on Request: callers that expect it to start
    // do not keep the pointer, while those that expect a refusal or call the downloader by hand
    // wrap it in a unique_ptr.
    CInfoDownloader* New(uint32 type, uint32 param, pz::shared_ptr<CInfoDownloader::IListener> listener)
    {
        return new CInfoDownloader(type, param, m_pTransfer, std::move(listener));
    }
    CInfoDownloader* New(uint32 type, uint32 param) { return New(type, param, m_pListener); }
    // An overlay provider (type 6) served by the locator's generic tiles service on the server.
    void ServeOverlays(uint32 param)
    {
        Locator().m_Urls[11] = m_Server.Url("/svc");
        // The last argument picks the kind of request: 0 is the info request, 1 the tile request,
        // as the refusal test below shows.
        Register(CDownloader::GetRequestType(6, param, 0));
    }
    // Waits for at least n calls and gives false if they do not come. Tests then compare the whole
    // list, so a surplus call already heard also fails them.
    bool HeardCount(size_t n) const
    {
        return qortest::Eventually([&] { return m_pListener->Heard().size() >= n; });
    }
};

// The request body, typed from the protocol's example (field 3 is written even for no dataset)
// and for a wider one: the payload writer and the downloader's encoder each make exactly these.
TEST_F(InfoDownloaderTest, GoldenRequestBodiesBothWays)
{
    // The byte strings carry explicit lengths, 8 and 13, because the first one contains zero bytes
    // that would otherwise end it early.
    const struct {
        const char* what;
        uint32 type, param, datasetTime;
        // The type as the request body carries it, which can differ from the provider type: 2 goes
        // out as 4, while 6 stays 6.
        uint8_t generic;
        std::string bytes;
    } rows[] = {
        {"elevation, no dataset yet", 2, 0, 0, 4, std::string("\x03\x08\x04\x10\x00\x18\x00\x04", 8)},
        {"an overlay of a wide parameter with a dataset", 6, 300, 1700000000, 6,
         std::string("\x03\x08\x06\x10\xAC\x02\x18\x80\xE2\xCF\xAA\x06\x04", 13)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Hex(payloadwriter::WriteInfoRequest(r.generic, r.param, r.datasetTime)), Hex(r.bytes));
        // This downloader only encodes and is never started, so the test frees it.
        std::unique_ptr<CInfoDownloader> d(New(r.type, r.param));
        auto out = pz::make_shared<pz::BinMem>();
        ASSERT_TRUE(d->EncodeRequest(r.datasetTime, out));
        EXPECT_EQ(Hex(qortest::StreamBytes(out)), Hex(r.bytes));
    }
}

TEST_F(InfoDownloaderTest, RequestDetailsAndPath)
{
    // The details are the type's name, an underscore and the parameter, then " info". The rows
    // with parameter 0 have no suffix, and type 11 has no name, which leaves the leading space.
    const struct {
        uint32 type, param;
        const char* details;
    } rows[] = {{6, 3, "overlays_3 info"}, {2, 0, "elevation info"}, {12, 7, "fdw_7 info"}, {11, 0, " info"}};
    for (const auto& r : rows) {
        std::unique_ptr<CInfoDownloader> d(New(r.type, r.param));
        EXPECT_EQ(Text(d->GetRequestDetails()), r.details);
        EXPECT_EQ(Text(d->RelativeUrl()), "/overlays/info");
    }

    // An empty reply is enough, since this part looks only at the request that was sent.
    m_Server.Reply("/svc/overlays/info", 200, "");
    ServeOverlays(3);
    ASSERT_TRUE(New(6, 3)->Request(1700000000));
    // The request runs on its own, so the server's last request is read only after the listener
    // has heard the outcome.
    ASSERT_TRUE(HeardCount(1));
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/svc/overlays/info");
    EXPECT_EQ(Hex(seen.body), Hex(payloadwriter::WriteInfoRequest(6, 3, 1700000000)));
    EXPECT_EQ(m_pTransfer->Details(), std::vector<std::string>{"overlays_3 info"});
}

// What the listener hears of each reply: a whole record byte for byte with its values, an
// empty body -11, bytes that are no record -15, a failed transfer the pool's code.
TEST_F(InfoDownloaderTest, RepliesAgainstTheService)
{
    payloadwriter::InfoRecordFields all;
    all.hasTime = all.hasValidity = all.hasCustom = all.hasHash = all.hashValidation = true;
    // The record holds milliseconds and the listener hears seconds, cut and not rounded:
    // 1700000000999 becomes 1700000000.
    all.datasetTimeMs = 1700000000999ull;
    all.validitySec = 3600;
    all.custom = payloadwriter::WriteStorageCustomBlock(1000, 16);
    // Adds a field the reader does not know; the record must still be accepted and passed on with
    // that field in place.
    all.withUnknown = true;
    const std::string whole = payloadwriter::WriteInfoRecord(all);
    payloadwriter::InfoRecordFields bare;
    // Validity is the only field set, so the dataset time is heard as 0 and the hash flag as
    // false.
    bare.hasValidity = true;
    bare.validitySec = 60;
    // A record must fill the body exactly: one byte cut off or one byte added gives -15. The HTTP
    // status plays no part, so a record sent with 500 is delivered and an empty 404 gives the same
    // -11 as an empty 200.
    const struct {
        const char* what;
        int status;
        std::string body;
        std::string heard;
    } rows[] = {
        {"a whole record", 200, whole, "info 1700000000 3600 hash " + Hex(whole)},
        {"a record of validity alone", 200, payloadwriter::WriteInfoRecord(bare),
         "info 0 60 nohash " + Hex(payloadwriter::WriteInfoRecord(bare))},
        {"an empty body", 200, "", "failed -11"},
        {"three bytes that are no record", 200, "abc", "failed -15"},
        {"a record cut short", 200, whole.substr(0, whole.size() - 1), "failed -15"},
        {"a record with bytes behind it", 200, whole + "x", "failed -15"},
        {"the status is not examined: a record", 500, whole, "info 1700000000 3600 hash " + Hex(whole)},
        {"the status is not examined: no body", 404, "", "failed -11"},
    };
    ServeOverlays(3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new listener for each row keeps earlier calls out of the comparison; New takes
        // whichever one the member holds at that moment.
        m_pListener = pz::make_shared<RecordingListener>();
        m_Server.Reply("/svc/overlays/info", r.status, r.body, {}, "application/octet-stream");
        ASSERT_TRUE(New(6, 3)->Request(0));
        ASSERT_TRUE(HeardCount(1));
        EXPECT_EQ(m_pListener->Heard(), Calls{r.heard});
    }

    SCOPED_TRACE("a transport error: the pool's code");
    m_pListener = pz::make_shared<RecordingListener>();
    // Nothing listens on this port, so the connection itself fails and no reply comes.
    Locator().m_Urls[11] = "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort());
    ASSERT_TRUE(New(6, 3)->Request(0));
    ASSERT_TRUE(HeardCount(1));
    EXPECT_EQ(m_pListener->Heard(), Calls{"failed " + std::to_string(pz::eHttpNoConnection)});
}

TEST_F(InfoDownloaderTest, RefusedRequestStaysTheCreators)
{
    // The same downloader is refused three times, and each step removes only the obstacle before
    // it: first no URL, then a URL without a registered type, then the wrong type registered.
    std::unique_ptr<CInfoDownloader> d(New(6, 3));
    EXPECT_FALSE(d->Request(0)) << "no service URL";
    Locator().m_Urls[11] = m_Server.Url("/svc");
    EXPECT_FALSE(d->Request(0)) << "the info request type is not registered";
    Register(CDownloader::GetRequestType(6, 3, 1));
    EXPECT_FALSE(d->Request(0)) << "only the tile request type is registered";
    // Destroyed before the checks, so they also cover the destructor: neither the server nor the
    // listener may have heard anything.
    d.reset();
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_TRUE(m_pListener->Heard().empty());
}

// Without a listener the reply is dropped; a reply that cannot be kept ends the transfer.
TEST_F(InfoDownloaderTest, NoListenerAndNoMemory)
{
    const std::string whole = payloadwriter::WriteInfoRecord(payloadwriter::InfoRecordFields());
    // Both a completed and a failed transfer must end quietly with nobody to tell; received bytes
    // are still accepted with 0.
    for (int32 error : {0, -6}) {
        std::unique_ptr<CInfoDownloader> d(New(6, 3, pz::shared_ptr<CInfoDownloader::IListener>()));
        EXPECT_EQ(d->_HttpDataReceived(reinterpret_cast<const signed char*>(whole.data()), uint32(whole.size())), 0);
        d->_HttpRequestCompleted(error);
    }

    std::unique_ptr<CInfoDownloader> d(New(6, 3));
    const std::string block(4096, 'x');
    {
        // Only requests of 2048 bytes or more are refused, so storing the 4096-byte block fails
        // while small allocations still work. The scope ends before the completion call, which
        // therefore has a working heap.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(2048));
        EXPECT_EQ(d->HttpDataReceived(reinterpret_cast<const signed char*>(block.data()), uint32(block.size())),
                  pz::eHttpNoMemory);
        // Proves that the result came from a refused allocation and not from some other failure.
        EXPECT_GT(faults.Refused(), 0u);
    }
    d->HttpRequestCompleted(pz::eHttpNoMemory);
    EXPECT_EQ(m_pListener->Heard(), Calls{"failed -14"});
}

// A reply is kept up to the largest size and refused, before anything of the block is stored,
// once a block would pass it; the transfer then ends with that -14.
TEST_F(InfoDownloaderTest, ReplySizeBound)
{
    // One byte longer than the bound, so a single buffer serves all rows; each block is read from
    // its start.
    const std::string block(CInfoDownloader::kMaxReplySize + 1, 'x');
    const auto* bytes = reinterpret_cast<const signed char*>(block.data());
    // 1 plus kMaxReplySize - 1 is exactly the bound and is kept; the x's are then judged as a
    // record and give -15, which shows that they got past the size check. Going over the bound
    // gives -14 instead.
    const struct {
        const char* what;
        std::vector<uint32> blocks;
        std::vector<int32> results;
        const char* heard;
    } rows[] = {
        {"the largest size kept, in two blocks", {1, CInfoDownloader::kMaxReplySize - 1}, {0, 0}, "failed -15"},
        {"one byte more", {CInfoDownloader::kMaxReplySize, 1}, {0, pz::eHttpNoMemory}, "failed -14"},
        {"one block over it", {CInfoDownloader::kMaxReplySize + 1}, {pz::eHttpNoMemory}, "failed -14"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pListener = pz::make_shared<RecordingListener>();
        std::unique_ptr<CInfoDownloader> d(New(6, 3));
        std::vector<int32> results;
        for (uint32 n : r.blocks)
            results.push_back(d->HttpDataReceived(bytes, n));
        EXPECT_EQ(results, r.results);
        // Completes with the result of the last block, the way a transfer stopped by that block
        // would end.
        d->HttpRequestCompleted(results.back());
        EXPECT_EQ(m_pListener->Heard(), Calls{r.heard});
    }
}

} // namespace InfoDownloader_test
} // namespace
