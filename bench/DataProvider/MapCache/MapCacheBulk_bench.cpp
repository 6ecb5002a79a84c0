// The map cache's bulk download: DownloadMissingTiles of 10^4 map tiles of level 12 from a
// loopback server, in batches of 400 (about 25 requests), each tile answered by a main part of
// about 60 bytes, stored by the storage client into fresh zone files. Tiles per second; one whole
// download an iteration, the map tree and the map cache made anew before each. The peer is the
// transfer alone: libcurl posting the same 25 batches of 400 ids (the ids field of the same body
// layout) to the same server on one connection and dropping the replies, the floor of any bulk
// download; the per-tile seeding peer is set beside the online grab (OnlineCacheGrab_bench.cpp).
//
// Measured on a busy 15-core machine: 560 to 670 ms (15,000 to 18,000 tiles/s), nearly all of
// it off the calling thread (17 to 100 ms of its CPU): the storage client's per-part write
// protocol, about 20 us a part as the map tile downloader's benchmark found, and 25 replies.
#include "support/AsyncOpWait.h"
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/TileRecordWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include "../../../Src/DataProvider/Src/MapCache/MapDownloader.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpTestServer.h"
#include "support/PostedRecordFields.h"
#include "support/StorageClientTestSupport.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kTiles = 10000;
constexpr size_t kBatch = 400;

std::string MainPart(uint32 tile)
{
    mapwriter::TTileRecordDesc record;
    record.id = tile;
    record.sectionFlags = 0x09;
    record.recordsOffset = 2;
    record.sections[0] = std::vector<uint8_t>(20, 'n');
    record.sections[3] = std::vector<uint8_t>(20, 'o');
    const std::vector<uint8_t> bytes = mapwriter::EncodeTileRecord(record, true);
    return std::string(bytes.begin(), bytes.end());
}

struct TFixture {
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    httplib::Server server;
    std::thread serving;
    pz::vector<uint64> ids;
    std::string url;
    bool ok = false;

    TFixture()
    {
        server.set_keep_alive_max_count(1000000);
        server.set_tcp_nodelay(true);
        server.Post("/tilemap_maps7", [](const httplib::Request& req, httplib::Response& res) {
            std::string reply;
            qortest::ForEachPostedField(req.body, [&](uint64_t field, const std::string& bytes) {
                if (field == 2)
                    for (uint64_t tile : qortest::PackedVarints(bytes))
                        reply += qortest::MirtaChunk(MainPart(uint32(tile)));
            });
            res.set_header("X-Q47-ENCODING", "Chunked");
            res.set_content(reply, "application/octet-stream");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return;
        serving = std::thread([this] { server.listen_after_bind(); });
        serving.detach();
        while (!server.is_running())
            std::this_thread::yield();
        locator = std::make_unique<qortest::ScopedFakeLocator>();
        locator->Locator().m_Available.insert(1);
        locator->Locator().m_Urls[1] = "http://127.0.0.1:" + std::to_string(port);
        url = locator->Locator().m_Urls[1] + "/tilemap_maps7";
        {
            // The controller's own map cache is a fake: the one measured is made for each run.
            qortest::ScopedFakeMapCache fake;
            controller = dp::CDataProviderController::Produce();
        }
        if (!controller)
            return;
        pz::HTTPConnectionPool::Instance()->RegisterRequestType(dp::cache::CMapDownloader::kRequestType);
        // Level-12 tiles of one square, as an area's envelope yields them.
        qortest::StorageMapTree tree;
        if (!tree.Install() || !tree.Open(nullptr))
            return;
        // About 107 x 107 tiles of level 12 (each 0.088 degrees wide), around 45 N 10 E.
        const int side = 30000000;
        const pz::Envelope<int> square(32000000, 144000000, 32000000 + side, 144000000 + side, true);
        tree.Reader().CollectTilesInEnvelope(square, pz::function<bool, uint32, uint32>([this](uint32 id, uint32) {
                                                 if (ids.size() < kTiles)
                                                     ids.push_back(id);
                                                 return true;
                                             }),
                                             12);
        ok = ids.size() == kTiles;
    }
};

TFixture& Fixture()
{
    static TFixture* fixture = new TFixture();
    return *fixture;
}


void Bulk(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<qortest::StorageMapTree>();
        if (!tree->Install() || !tree->Open(nullptr)) {
            state.SkipWithError("map tree");
            break;
        }
        DBReader::RegisterDBReaderSingleton(tree->SharedReader());
        pz::shared_ptr<dp::cache::CMapCache> cache = dp::cache::CMapCache::Produce();
        qorbench::AsyncOpWait wait;
        state.ResumeTiming();
        const bool started = cache && cache->DownloadMissingTiles(f.ids, wait.Callback(), {});
        int result = -1;
        if (!started || !wait.Wait(timer, result) || result != 0) {
            state.SkipWithError(("bulk download failed: " + std::to_string(result)).c_str());
            break;
        }
        state.PauseTiming();
        if (!tree->Reader().IsTileCached(uint32(f.ids.front())) || !tree->Reader().IsTileCached(uint32(f.ids.back()))) {
            state.SkipWithError("not stored");
            break;
        }
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        pz::EmulTimer::CancelSingleShot(dp::cache::CMapDownloader::RetryKey());
        cache.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        tree.reset();
        if (timer)
            timer->TimerEvent();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTiles));
}

// The group record (03, fields, 04) with the ids as packed var-ints in field 2.
std::string BatchBody(const pz::vector<uint64>& ids, size_t from, size_t to)
{
    auto varint = [](std::string& out, uint64_t v) {
        for (; v >= 0x80; v >>= 7)
            out += char(0x80 | (v & 0x7F));
        out += char(v);
    };
    std::string packed;
    for (size_t i = from; i < to; ++i)
        varint(packed, ids[i]);
    std::string body("\x03\x12");
    varint(body, packed.size());
    return body + packed + "\x04";
}

size_t CountReply(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void Curl(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    std::vector<std::string> bodies;
    for (size_t at = 0; at < kTiles; at += kBatch)
        bodies.push_back(BatchBody(f.ids, at, std::min(kTiles, at + kBatch)));
    CURL* easy = curl_easy_init();
    size_t received = 0;
    curl_easy_setopt(easy, CURLOPT_URL, f.url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CountReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    for (auto _ : state)
        for (const std::string& body : bodies) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("curl failed");
                break;
            }
        }
    curl_easy_cleanup(easy);
    // Each tile's reply is one chunk of its main part.
    if (state.iterations() && received < state.iterations() * kTiles * MainPart(1).size())
        state.SkipWithError("short replies");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kTiles));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("MissingTiles10k/curl/level12", Curl)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MissingTiles10k/bulk/level12", Bulk)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void TearDown() { Fixture().server.stop(); }

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    const int rc = qorbench::RunWithPlatform(argc, argv, "curl", "bulk", RegisterAll, false, TearDown);
    curl_global_cleanup();
    return rc;
}
