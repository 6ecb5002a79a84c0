// A batch tiles reply of 10^4 tile records of 1 KiB, every other one an LZMA chunk, after its
// status record: served by a loopback server and taken by the tiles downloader into a listener
// that counts the reports, against libprotobuf's coded streams reading the same status and tile
// records (id read, hash and payload skipped) from memory. Tiles per second.
//
// The sides are not alike: ours pays the request (a 10^4-tile body), the loopback transfer, the
// chunk framing and LZMA decoding of half the records; the peer only walks plain bytes. The
// unpaired run feeds the same reply, every chunk plain, from memory through the downloader's
// receive pipeline, which is the part the peer stands for.
//
// Measured on a busy 15-core machine: the peer 0.34 ms, the downloader 246 ms (ratio about 730),
// the pipeline alone 1.9 ms (5.5 ms before chunks were read in place and the tile decoder kept
// its field table); served all plain, the downloader takes 24 ms. So:
// - LZMA decoding of half the records, about 220 ms: the protocol's; each chunk is a stream of
//   its own with its own decoder set-up, and these payloads are letters at random, LZMA's slowest
//   case.
// - The loopback transfer of 8.4 MB and the 80 KB request, about 20 ms.
// - The pipeline, about 0.19 us a tile against the peer's 0.034: the MIRTA framing, the struct
//   decoder's field dispatch, the 32 hash bytes copied out, and the pending set's erase per tile.
#include "support/BenchMain.h"

#include <DataProvider/DataProviderController.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>

#include "../../../Src/DataProvider/Src/TilesDownloader/TilesDownloader.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpTestServer.h"
#include "support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using dp::online::CDownloader;
using dp::online::CTilesDownloader;
using google::protobuf::io::CodedInputStream;

constexpr int kTiles = 10000;
constexpr size_t kPayloadBytes = 1024 - 48;

class CountingListener : public CTilesDownloader::IListener {
public:
    void OnTileDownloaded(dp::TTileId, dp::TDatasetTimestamp, const pz::BinMem& data) override
    {
        Count(data.GetSize() == 0);
    }
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override { Count(true); }
    void OnTileDownloadFailed(dp::TTileId, int) override { Count(true); }
    bool CanRetryTileDownload() const override { return true; }
    void Reset(int tiles)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nTarget = tiles;
        m_nHeard = 0;
        m_bFailed = false;
    }
    // False when a tile was not downloaded or the tiles did not all come within a minute.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cv.wait_for(lock, std::chrono::minutes(1), [&] { return m_nHeard >= m_nTarget || m_bFailed; }) &&
               !m_bFailed;
    }

private:
    // Counted without a lock; the waiting thread is woken only once, at the end or a failure.
    void Count(bool failed)
    {
        const int heard = m_nHeard.fetch_add(1) + 1;
        if (failed || heard == m_nTarget) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bFailed = m_bFailed || failed;
            m_Cv.notify_all();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::atomic<int> m_nHeard{0};
    std::atomic<int> m_nTarget{0};
    bool m_bFailed = false;
};

struct TFixture {
    qortest::ScopedFakeMapCache mapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    std::unique_ptr<qorbench::LoopbackHttpServer> server;
    dp::online::TReqTiles tiles;
    std::string status;
    std::vector<std::string> records;
    std::string body;      // half LZMA, as served
    std::string plainBody; // every chunk plain
    bool ok = false;

    TFixture()
    {
        payloadwriter::TilesStatusFields f;
        f.datasetTimeMs = 1700000000000ull;
        status = payloadwriter::WriteTilesStatus(f);
        body = plainBody = qortest::MirtaChunk(status);
        uint32 seed = 111;
        for (int i = 0; i < kTiles; ++i) {
            const dp::TTileId id = 0x100000000ull + uint64(i) * 7;
            tiles.insert(dp::online::TReqTile(id));
            std::string payload(kPayloadBytes, '\0');
            for (char& c : payload) {
                seed = seed * 1103515245u + 12345u;
                c = char('a' + (seed >> 16) % 24);
            }
            records.push_back(payloadwriter::WriteTileRecord(id, std::string(32, '\x5A'), payload));
            body += i % 2 ? qortest::MirtaLzmaChunk(records.back()) : qortest::MirtaChunk(records.back());
            plainBody += qortest::MirtaChunk(records.back());
        }
        locator = std::make_unique<qortest::ScopedFakeLocator>();
        controller = dp::CDataProviderController::Produce();
        if (!controller)
            return;
        server = std::make_unique<qorbench::LoopbackHttpServer>("/overlays/data", body,
                                                                httplib::Headers{{"X-Q47-ENCODING", "Chunked"}});
        locator->Locator().m_Urls[11] = server->Base();
        pz::HTTPConnectionPool::Instance()->RegisterRequestType(CDownloader::GetRequestType(6, 3, 1));
        ok = true;
    }
};

// Made once and never destroyed: the platform goes before statics do.
TFixture& Fixture()
{
    static TFixture* fixture = new TFixture();
    return *fixture;
}

void Ours(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>();
    for (auto _ : state) {
        listener->Reset(kTiles);
        CTilesDownloader* d = new CTilesDownloader(6, 3, {}, listener);
        if (!d->Request(f.tiles)) {
            delete d;
            state.SkipWithError("request refused");
            break;
        }
        if (!listener->Wait()) {
            state.SkipWithError("tiles failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

// The receive pipeline alone: the plain reply fed from memory in 16 KiB blocks, as a transfer
// hands it.
void PipelineOnly(benchmark::State& state)
{
    TFixture& f = Fixture();
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>();
    const pz::HttpEngineHeader header(pz::StringA("HTTP/1.1 200 OK\r\nX-Q47-ENCODING: Chunked\r\n\r\n"), false);
    for (auto _ : state) {
        listener->Reset(kTiles);
        CTilesDownloader d(6, 3, {}, listener);
        d._HttpHeaderReceived(header);
        int32 result = 0;
        for (size_t at = 0; at < f.plainBody.size() && result == 0; at += 16384) {
            const size_t n = std::min<size_t>(16384, f.plainBody.size() - at);
            result = d._HttpDataReceived(reinterpret_cast<const signed char*>(f.plainBody.data() + at), uint32(n));
        }
        d._HttpRequestCompleted(result);
        if (result != 0 || !listener->Wait()) {
            state.SkipWithError("tiles failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

// One group record: field 1 read, every other field skipped, up to the end key.
bool PeerRead(const std::string& record, uint64_t& id)
{
    CodedInputStream in(reinterpret_cast<const uint8_t*>(record.data()), int(record.size()));
    if (in.ReadTag() != 3)
        return false;
    for (;;) {
        const uint32_t tag = in.ReadTag();
        if (tag == 4)
            return true;
        if (tag == 0)
            return false;
        if (tag == 0x08) {
            if (!in.ReadVarint64(&id))
                return false;
        } else if ((tag & 7) == 2) {
            uint32_t length = 0;
            if (!in.ReadVarint32(&length) || !in.Skip(int(length)))
                return false;
        } else if ((tag & 7) == 0) {
            uint64_t skipped = 0;
            if (!in.ReadVarint64(&skipped))
                return false;
        } else {
            return false;
        }
    }
}

void Peer(benchmark::State& state)
{
    TFixture& f = Fixture();
    for (auto _ : state) {
        uint64_t id = 0, sum = 0;
        if (!PeerRead(f.status, id)) {
            state.SkipWithError("status");
            break;
        }
        for (const std::string& r : f.records) {
            if (!PeerRead(r, id)) {
                state.SkipWithError("record");
                return;
            }
            sum += id;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("TilesReply/protobuf/10k", Peer)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TilesReply/downloader/10k", Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
    // No pair: the share of the receive pipeline in the run above.
    benchmark::RegisterBenchmark("TilesReply/downloader-pipeline-only/10k", PipelineOnly)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "downloader", RegisterAll, true);
}
