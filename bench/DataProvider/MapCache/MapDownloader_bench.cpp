// A map tile reply of 10 MB in 2 KiB tile parts, every other one an LZMA chunk, served by a
// loopback server and streamed by the map tile downloader into the storage client's tile disk
// cache (every part started, written in whole units and committed), against curl(1) saving the
// same body to a file. MB/s of the reply's bytes; curl's runs include starting its process.
#include "support/BenchMain.h"
#include "support/LastingFixture.h"

#include <DBReader/MapDBReader.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/TileRecordWriter.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include "../../../Src/DataProvider/Src/MapCache/MapDownloader.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpTestServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/StorageClientTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

using dp::cache::CMapDownloader;

constexpr size_t kReplyBytes = 10u << 20;
constexpr uint32 kPartBytes = 2048;

// A cache-form record of kPartBytes bytes whose sections compress about as map data does.
std::string Record(uint32 tile, uint32& seed)
{
    mapwriter::TTileRecordDesc desc;
    desc.id = tile;
    desc.sectionFlags = 0x09;
    auto fill = [&seed](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t('a' + (seed >> 16) % 24);
        }
        return bytes;
    };
    desc.sections[0] = fill(1200);
    desc.sections[3] = fill(kPartBytes - 1200 - 8);
    const std::vector<uint8_t> bytes = mapwriter::EncodeTileRecord(desc, true);
    return std::string(bytes.begin(), bytes.end());
}

class CountingListener : public CMapDownloader::IListener {
public:
    void OnTileDownloaded(uint32, int result) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nHeard;
        m_bFailed = m_bFailed || result != 0;
        m_Cv.notify_all();
    }
    // False when a part failed or the parts did not all come within a minute.
    bool Wait(int parts)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cv.wait_for(lock, std::chrono::minutes(1), [&] { return m_nHeard >= parts; }) && !m_bFailed;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    int m_nHeard = 0;
    bool m_bFailed = false;
};

// The storage tree with its reader (the process-wide one), the map service on loopback and the
// data provider controller that names its address; made once and never destroyed (the platform
// goes before statics do), its folder removed at exit.
struct TFixture {
    qortest::StorageMapTree tree;
    pz::shared_ptr<DBReader::CDBReader> reader;
    qortest::ScopedFakeMapCache mapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    std::unique_ptr<qorbench::LoopbackHttpServer> server;
    pz::set<uint32> tiles;
    std::string body;
    std::string file;
    bool ok = false;

    TFixture()
    {
        const DBReader::CQTreeZones zones = qortest::StorageZones();
        if (!tree.Install() || !tree.Open(nullptr))
            return;
        // Not owned: the tree keeps the reader.
        reader = pz::shared_ptr<DBReader::CDBReader>(&tree.Reader(), [](DBReader::CDBReader*) {});
        DBReader::RegisterDBReaderSingleton(reader);
        uint32 seed = 108;
        for (uint32 i = 0; body.size() < kReplyBytes; ++i) {
            const uint32 tile = zones.GetTileId(zones.BuildID(i % 10, (i / 10) % 10, 6), (i / 100) * 37 % 4096);
            if (!tiles.insert(tile).second)
                continue;
            const std::string record = Record(tile, seed);
            body += i % 2 ? qortest::MirtaLzmaChunk(record) : qortest::MirtaChunk(record);
        }
        locator = std::make_unique<qortest::ScopedFakeLocator>();
        controller = dp::CDataProviderController::Produce();
        if (!controller)
            return;
        server = std::make_unique<qorbench::LoopbackHttpServer>("/tilemap_maps7", body,
                                                                httplib::Headers{{"X-Q47-ENCODING", "Chunked"}});
        locator->Locator().m_Urls[1] = server->Base();
        pz::HTTPConnectionPool::Instance()->RegisterRequestType(CMapDownloader::kRequestType);
        file = tree.Root().ZonePath("../curl.out");
        ok = true;
    }
};

TFixture& Fixture()
{
    return qorbench::LastingFixture<TFixture>([](const TFixture& f) { return f.tree.Root().ZonePath("../.."); });
}

void Ours(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state) {
        pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>();
        pz::AtomicIntOps<pz::AtomicInt32> parts(0);
        CMapDownloader* d = new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener);
        if (!d->Request(f.tiles, &parts)) {
            delete d;
            state.SkipWithError("request refused");
            break;
        }
        if (!listener->Wait(parts.Get())) {
            state.SkipWithError("parts failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.body.size()));
}

void Peer(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const std::string command = "curl -s -o '" + f.file + "' '" + f.server->Url() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.body.size()));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("MapTileReply/curl/10MB", Peer)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapTileReply/downloader/10MB", Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "curl", "downloader", RegisterAll, true);
}
