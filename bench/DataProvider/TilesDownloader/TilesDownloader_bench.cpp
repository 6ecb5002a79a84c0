// A batch tiles reply of 10^4 tile records of 1 KiB after its status record. Paired: the
// downloader's receive pipeline (the reply, every chunk plain, fed from memory in 16 KiB blocks
// through the chunk framing and the record decoding into a counting listener) against
// libprotobuf's coded streams reading the same status and tile records (id read, hash and
// payload skipped) from memory. Tiles per second.
//
// Unpaired, the costs the peer has no part in: the whole download over a loopback server as the
// protocol serves it (the 80 KB request, the 8.4 MB transfer, every other chunk LZMA), the same
// with every chunk plain (no LZMA), and the LZMA decoding of the 5,000 compressed records alone.
//
// Measured on a busy 15-core machine: the peer 0.34 to 0.42 ms, the pipeline 1.9 ms (ratio 4.4
// to 5.6; 5.5 ms before chunks were read in place and the tile decoder kept its field table).
// The pipeline costs about 0.19 us a tile against the peer's 0.04: the MIRTA framing, the struct
// decoder's dispatch per field, the 32 hash bytes copied out and the pending set's erase per
// tile. Unpaired: the download 246 to 282 ms, all plain 11 ms, LZMA alone 235 ms: each chunk is
// a stream of its own with its own decoder set-up, and these payloads are letters at random,
// LZMA's slowest case; the loopback transfer and the request take about 9 ms.
#include "support/BenchMain.h"
#include "support/CountingTilesListener.h"

#include <DataProvider/DataProviderController.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/Compression/LZMAUtil.h>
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

using CountingListener = qorbench::CountingTilesListener;

struct TFixture {
    qortest::ScopedFakeMapCache mapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    std::unique_ptr<qorbench::LoopbackHttpServer> server;
    std::unique_ptr<qorbench::LoopbackHttpServer> plainServer;
    dp::online::TReqTiles tiles;
    std::string status;
    std::vector<std::string> records;
    std::string body;      // half LZMA, as served
    std::string plainBody; // every chunk plain
    std::vector<std::string> lzmaStreams; // the compressed records, as their chunks carry them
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
            if (i % 2) {
                pz::BinMem in(&records.back()[0], static_cast<unsigned long>(records.back().size()), false);
                pz::BinMem out;
                if (!pz::lzma_util::EncodeStream(in, out, pz::lzma_util::eLevel5, true))
                    return;
                lzmaStreams.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
                body += qortest::MirtaChunk(lzmaStreams.back(), 1);
            } else {
                body += qortest::MirtaChunk(records.back());
            }
            plainBody += qortest::MirtaChunk(records.back());
        }
        locator = std::make_unique<qortest::ScopedFakeLocator>();
        controller = dp::CDataProviderController::Produce();
        if (!controller)
            return;
        server = std::make_unique<qorbench::LoopbackHttpServer>("/overlays/data", body,
                                                                httplib::Headers{{"X-Q47-ENCODING", "Chunked"}});
        plainServer = std::make_unique<qorbench::LoopbackHttpServer>(
            "/overlays/data", plainBody, httplib::Headers{{"X-Q47-ENCODING", "Chunked"}});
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

// The whole download from the given server.
void OverLoopback(benchmark::State& state, bool allPlain)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    f.locator->Locator().m_Urls[11] = (allPlain ? f.plainServer : f.server)->Base();
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>(true);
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
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>(true);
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

// The compressed records' LZMA streams decoded from memory, nothing else.
void LzmaOnly(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state) {
        for (const std::string& stream : f.lzmaStreams) {
            pz::BinMem in(const_cast<char*>(stream.data()), static_cast<unsigned long>(stream.size()), false);
            pz::BinMem out;
            if (!pz::lzma_util::DecodeStream(in, out, true)) {
                state.SkipWithError("lzma");
                return;
            }
            benchmark::DoNotOptimize(out.GetSize());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.lzmaStreams.size()));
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
    benchmark::RegisterBenchmark("TilesReply/downloader-pipeline-only/10k", PipelineOnly)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // No pair: the costs the peer has no part in.
    benchmark::RegisterBenchmark("TilesReply/downloader-over-loopback/10k", OverLoopback, false)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TilesReply/downloader-over-loopback-all-plain/10k", OverLoopback, true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TilesReply/lzma-decode-only/5k", LzmaOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "downloader-pipeline-only", RegisterAll, true);
}
