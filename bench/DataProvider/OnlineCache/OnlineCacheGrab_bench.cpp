// The online grab for offline use: 10^4 satellite tiles (source 3) fetched by GrabTiles from a
// loopback server, in batches of 400 (about 25 requests) stored through the tests' in-memory
// cache, against MapProxy's seeder (python3 -m mapproxy.seed.script, the mapproxy-seed program)
// fetching the same tile bytes per tile from the same server into its file cache, two requests
// at a time as our pool runs them. Tiles per second; one whole grab or seeding run an iteration.
//
// Each tile is the same 4 KiB PNG (a 1x1 grey image padded by a text chunk); the server answers
// a grab's batch with the status record and one tile record per asked id, MapProxy's GETs with the
// PNG.
//
// Measured on a busy 15-core machine: MapProxy 3.5 to 3.9 s (2,500 to 2,900 tiles/s, its
// interpreter's start included), the grab 68 to 117 ms (85,000 to 146,000 tiles/s): ratio 0.02.
// The grab sends 25 requests of 400 tiles and keeps the tiles in memory; MapProxy makes one
// request and one file per tile.
#include "support/AsyncOpWait.h"
#include "support/BenchMain.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <PayloadWriter/TilesBatchWriter.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpTestServer.h"
#include "support/OnlineCacheTestSupport.h"
#include "support/PostedRecordFields.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32 kStamp = 1700000000;
constexpr int kSide = 100; // a square of 100 x 100 tiles of level 7
constexpr int kTiles = kSide * kSide;
constexpr int kLevel = 7;
constexpr int kFirstColumn = 10;
constexpr uint64 kFirstId = 0x700000000ull;

// One PNG chunk: length, type, data, CRC of type and data.
std::string PngChunk(const char* type, const std::string& data)
{
    std::string chunk;
    const uint32_t n = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((n >> shift) & 0xFF);
    const std::string body = std::string(type, 4) + data;
    chunk += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((crc >> shift) & 0xFF);
    return chunk;
}

// A valid 1x1 8-bit grey PNG of about the given size.
std::string PaddedPng(size_t size)
{
    const std::string ihdr("\0\0\0\1\0\0\0\1\x08\0\0\0\0", 13);
    const std::string raw("\0\x80", 2); // filter 0, one grey pixel
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1A\n", 8);
    png += PngChunk("IHDR", ihdr);
    png += PngChunk("tEXt", std::string("Comment\0", 8) + std::string(size > 100 ? size - 100 : 1, 'q'));
    png += PngChunk("IDAT", packed);
    png += PngChunk("IEND", "");
    return png;
}

// The ids of a posted batch: field 1 of every field-3 sub-record.
std::vector<uint64> AskedIds(const std::string& body)
{
    std::vector<uint64> ids;
    qortest::ForEachPostedField(body, [&](uint64_t field, const std::string& tile) {
        size_t at = 1;
        uint64_t id = 0;
        if (field == 3 && !tile.empty() && uint8_t(tile[0]) == 0x08 && qortest::ReadPostedVarint(tile, at, id))
            ids.push_back(id);
    });
    return ids;
}

struct TFixture {
    // The controller's map cache is a fake: the world map is none of this benchmark's business.
    qortest::ScopedFakeMapCache mapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    httplib::Server server;
    std::thread serving;
    int port = 0;
    std::string png;
    std::string status;
    pz::vector<dp::TTileId> ids;
    std::string folder;
    bool ok = false;

    TFixture()
    {
        png = PaddedPng(4096);
        payloadwriter::TilesStatusFields f;
        f.datasetTimeMs = uint64_t(kStamp) * 1000;
        status = qortest::MirtaChunk(payloadwriter::WriteTilesStatus(f));
        for (int i = 0; i < kTiles; ++i)
            ids.push_back(kFirstId + uint64(i));
        const std::string hash(32, '\x5A');
        server.set_keep_alive_max_count(1000000);
        server.set_tcp_nodelay(true);
        server.Post("/svc/overlays/data", [this, hash](const httplib::Request& req, httplib::Response& res) {
            std::string reply = status;
            for (uint64 id : AskedIds(req.body))
                reply += qortest::MirtaChunk(payloadwriter::WriteTileRecord(id, hash, png));
            res.set_header("X-Q47-ENCODING", "Chunked");
            res.set_content(reply, "application/octet-stream");
        });
        server.Get(R"(/tiles/\d+/\d+/\d+\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return;
        serving = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
        locator = std::make_unique<qortest::ScopedFakeLocator>();
        controller = dp::CDataProviderController::Produce();
        if (!controller)
            return;
        const int service = int(dp::CDataLocation::ServiceIdOf(3));
        locator->Locator().m_Available.insert(service);
        locator->Locator().m_Urls[service] = "http://127.0.0.1:" + std::to_string(port) + "/svc";
        folder = "/tmp/qor_grab_bench_" + std::to_string(getpid());
        ok = WritePeerConfig();
    }

    // MapProxy's configuration: a tile source on the server, a file cache of the same format in
    // the scratch folder, no meta tiles; the seed covers the square's tiles of the level.
    bool WritePeerConfig()
    {
        if (std::system(("mkdir -p " + folder).c_str()) != 0)
            return false;
        const double half = 20037508.342789244;
        const double tile = 2 * half / double(1 << kLevel);
        const double margin = tile / 4;
        const double minx = -half + kFirstColumn * tile + margin;
        const double maxx = -half + (kFirstColumn + kSide) * tile - margin;
        const double maxy = half - kFirstColumn * tile - margin;
        const double miny = half - (kFirstColumn + kSide) * tile + margin;
        std::ofstream conf(folder + "/mapproxy.yaml");
        conf << "services:\n  tms:\n"
                "layers:\n  - name: sat\n    title: sat\n    sources: [sat_cache]\n"
                "caches:\n  sat_cache:\n    grids: [webmercator]\n    sources: [sat_tiles]\n"
                "    format: image/png\n    meta_size: [1, 1]\n    meta_buffer: 0\n"
                "    cache:\n      type: file\n      directory: "
             << folder << "/cache\n"
             << "sources:\n  sat_tiles:\n    type: tile\n    grid: webmercator\n    url: http://127.0.0.1:" << port
             << "/tiles/%(z)s/%(x)s/%(y)s.png\n"
                "grids:\n  webmercator:\n    base: GLOBAL_WEBMERCATOR\n    origin: nw\n";
        std::ofstream seed(folder + "/seed.yaml");
        seed.precision(17);
        seed << "seeds:\n  square:\n    caches: [sat_cache]\n    levels: [" << kLevel
             << "]\n    coverages: [square]\n"
                "coverages:\n  square:\n    srs: 'EPSG:3857'\n    bbox: ["
             << minx << ", " << miny << ", " << maxx << ", " << maxy << "]\n";
        return bool(conf) && bool(seed);
    }
    size_t PeerTilesStored() const
    {
        const std::string count = folder + "/count";
        if (std::system(("find " + folder + "/cache -name '*.png' | wc -l > " + count).c_str()) != 0)
            return 0;
        std::ifstream in(count);
        size_t n = 0;
        in >> n;
        return n;
    }
};

// Made once and never destroyed: the platform goes before statics do.
TFixture& Fixture()
{
    static TFixture* fixture = new TFixture();
    return *fixture;
}

// The provider's side of the cache: every tile stored as received (the default repack).
class StoringListener : public dp::cache::ICache::IListener {
public:
    void OnDatasetReady(bool) override {}
    void OnTileUpdated(dp::TTileId) override {}
    void OutOfStorageSpace() override {}
};


void Grab(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    const pz::shared_ptr<StoringListener> listener = pz::make_shared<StoringListener>();
    for (auto _ : state) {
        state.PauseTiming();
        pz::shared_ptr<qortest::MemoryOnlineCache> cache = pz::make_shared<qortest::MemoryOnlineCache>(3);
        pz::Time now;
        now.SetUniversalTime();
        cache->SetStoredInfo(kStamp, now.GetTime() + 3600ll * 1000000, false);
        cache->Init();
        cache->AddListener(listener, 0);
        qorbench::AsyncOpWait wait;
        state.ResumeTiming();
        cache->GrabTiles(f.ids, wait.Callback(), pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>());
        int result = -1;
        if (!wait.Wait(timer, result) || result != 0) {
            state.SkipWithError(("grab failed: " + std::to_string(result)).c_str());
            break;
        }
        state.PauseTiming();
        qortest::MemoryOnlineCache::TStoredTile stored;
        if (!cache->Stored(kFirstId + kTiles - 1, stored) || stored.bytes.empty()) {
            state.SkipWithError("not stored");
            break;
        }
        // The grab gives its cache back through a shot of the main timer once its last downloader
        // has gone. A cache going away cancels every tile request of its type: it must be gone
        // before the next grab starts.
        const pz::weak_ptr<qortest::MemoryOnlineCache> gone(cache);
        cache.reset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!gone.expired() && std::chrono::steady_clock::now() < deadline) {
            if (timer)
                timer->TimerEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!gone.expired()) {
            state.SkipWithError("cache kept");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void Seed(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const std::string command = "cd " + f.folder + " && /usr/bin/python3 -m mapproxy.seed.script -q -c 2 -f mapproxy.yaml -s seed.yaml" +
                                " >" + f.folder + "/seed.log 2>&1";
    for (auto _ : state) {
        state.PauseTiming();
        if (std::system(("rm -rf " + f.folder + "/cache").c_str()) != 0) {
            state.SkipWithError("clean");
            break;
        }
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("mapproxy-seed failed (see seed.log)");
            break;
        }
        state.PauseTiming();
        const size_t stored = f.PeerTilesStored();
        state.ResumeTiming();
        if (stored != size_t(kTiles)) {
            state.SkipWithError(("seeded " + std::to_string(stored) + " tiles").c_str());
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("Grab10k/mapproxy-seed/level7", Seed)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Grab10k/grab/level7", Grab)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void TearDown()
{
    TFixture& f = Fixture();
    f.server.stop();
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, 0, true, true);
    if (!f.folder.empty() && !std::getenv("QOR_BENCH_KEEP"))
        (void)std::system(("rm -rf " + f.folder).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapproxy-seed", "grab", RegisterAll, false, TearDown);
}
