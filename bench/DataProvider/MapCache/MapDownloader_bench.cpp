// A map tile reply of 10 MB in 2 KiB tile parts, every other one an LZMA chunk, served by a
// loopback server and streamed by the map tile downloader into the storage client's tile disk
// cache (every part started, written in whole units and committed), against curl(1) saving the
// same body to a file. MB/s of the reply's bytes; curl's runs include starting its process.
//
// Measured on a busy 15-core machine: curl 19 ms, the downloader 431 ms, ratio about 23; without
// the storage 304 ms; with every chunk plain 120 ms, and 10 ms of it without the storage. So:
// - LZMA decoding of half the chunks, about 290 ms (two thirds): the protocol's, and curl keeps
//   the compressed bytes. These records are letters at random, mostly literals, LZMA's slowest
//   case; each chunk is a stream of its own with its own decoder set-up.
// - The tile disk cache, about 110 ms for some 5,100 parts (20 us a part): each part is started,
//   written in whole units and committed with two flushes, its zone table read and written back
//   from byte 0 through its slot, and one notification pass posted. Of that, zero-filling the
//   reservation costs about 14 ms, the table copy (up to 20 KiB here) about 3 ms, the passes
//   about 1 ms; the rest is the system calls of the per-part protocol. That is the storage's
//   write protocol as designed, none of it the downloader's.
// - The downloader's own parsing and the loopback transfer: about 10 ms, no slower than curl.
#include "support/BenchMain.h"
#include "support/LastingFixture.h"

#include <DBReader/MapDBReader.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/WorldMapWriter.h>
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

// Takes every write and keeps nothing: what is left of a run is the downloader's own cost (the
// loopback transfer, the chunk pipeline, LZMA, the headers).
class TNoStorage : public qortest::FakeDBStorage {
public:
    TNoStorage() : FakeDBStorage(std::make_shared<FakeDBStorage::TCounts>(), true) {}
    int32 NewTileStart(uint32, uint32 size, bool) override
    {
        const int32 at = m_nNext;
        m_nNext = m_nNext + int32(size % 0x10000000u) > 0x40000000 ? 4096 : m_nNext + int32(size);
        return at;
    }
    bool NewTileData(uint32, uint32, uint8*, uint32&, bool, int32) override { return true; }

private:
    int32 m_nNext = 4096;
};

// The storage tree with its reader (the process-wide one), the map service on loopback and the
// data provider controller that names its address; made once and never destroyed (the platform
// goes before statics do), its folder removed at exit.
struct TFixture {
    qortest::StorageMapTree tree;
    pz::shared_ptr<DBReader::CDBReader> reader;
    qortest::WorldMapFolder worldMap;
    pz::shared_ptr<DBReader::CDBReader> noStorageReader; // the same map over TNoStorage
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
        DBReader::IDBStorage::SetCreateCallback(
            [](DBReader::IDBStorageListener*) { return static_cast<DBReader::IDBStorage*>(new TNoStorage()); });
        noStorageReader = pz::make_shared<DBReader::CDBReader>(nullptr);
        const std::u16string path = worldMap.Write(
            "WM_1.map", mapwriter::CWorldMapWriter().Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues())).Bytes());
        const bool created = noStorageReader && noStorageReader->Create(path.c_str(), nullptr);
        DBReader::IDBStorage::RemoveCreateCallback();
        if (!created)
            return;
        DBReader::RegisterDBReaderSingleton(reader);
        uint32 seed = 108;
        // Level-11 tiles (indices 4096 on of a level-6 zone): a level-12 batch would also wait for
        // buildings parts that these records do not have.
        for (uint32 i = 0; body.size() < kReplyBytes && i < 1000000; ++i) {
            const uint32 tile = zones.GetTileId(zones.BuildID(i % 10, (i / 10) % 10, 6), 4096 + (i / 100) * 37 % 1024);
            if ((tile & 0x80000000u) || !tiles.insert(tile).second)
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

void Download(benchmark::State& state, bool storage)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    DBReader::RegisterDBReaderSingleton(storage ? f.reader : f.noStorageReader);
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
    DBReader::RegisterDBReaderSingleton(f.reader);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.body.size()));
}

void Ours(benchmark::State& state) { Download(state, true); }
void WithoutStorage(benchmark::State& state) { Download(state, false); }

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
    // No pair: the share of the storage in the run above.
    benchmark::RegisterBenchmark("MapTileReply/downloader-without-storage/10MB", WithoutStorage)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "curl", "downloader", RegisterAll, true);
}
