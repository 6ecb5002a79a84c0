// The map cache's bulk download: DownloadMissingTiles of 10^4 map tiles of level 12 from a
// loopback server, in batches of 400 (about 25 requests), each tile answered by a main part of
// about 60 bytes, stored by the storage client into fresh zone files. Tiles per second; one whole
// download an iteration, the map tree and the map cache made anew before each. Unpaired: the
// per-tile seeding peer is set beside the online grab (OnlineCacheGrab_bench.cpp).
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
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kTiles = 10000;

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

void RegisterAll()
{
    benchmark::RegisterBenchmark("MissingTiles10k/bulk/level12", Bulk)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void TearDown() { Fixture().server.stop(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "unpaired", "bulk", RegisterAll, false, TearDown);
}
