// 1,000 WMTS tiles of 1 KiB from a loopback tile server. Paired: the WMTS tiles downloader (one
// GET per tile through the process-wide pool, which runs two requests of a type at once, each
// image wrapped into its tile record for a counting listener) against the curl tool fetching the
// same URLs with "--parallel --parallel-max 2" into /dev/null. Tiles per second.
//
// Measured on a busy 15-core machine: curl 44 ms (its process start included), the downloader
// 50 to 55 ms, ratio 1.14 to 1.26.
#include "support/BenchMain.h"
#include "support/CountingTilesListener.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include "../../../Src/DataProvider/Src/TilesDownloader/WmtsTilesDownloader.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace {

using dp::online::CDownloader;
using dp::online::CTilesDownloader;
using dp::online::CWmtsTilesDownloader;

constexpr int kTiles = 1000;
constexpr uint32 kParam = 7;

using CountingListener = qorbench::CountingTilesListener;

struct TFixture {
    qortest::ScopedFakeMapCache mapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    std::unique_ptr<qorbench::LoopbackHttpServer> server;
    dp::online::TReqTiles tiles;
    std::string curlConfig; // the peer's URL list
    bool ok = false;

    TFixture()
    {
        std::string image(1024, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = char(i * 37 + 11);
        server = std::make_unique<qorbench::LoopbackHttpServer>("/wmts/[0-9]+/[0-9]+/[0-9]+", image);
        locator = std::make_unique<qortest::ScopedFakeLocator>();
        controller = dp::CDataProviderController::Produce();
        if (!controller)
            return;
        const std::string base = server->Base();
        controller->GetDataLocation()->AddExternalServiceUrl(11, kParam, pz::StringW((base + "/wmts/{Z}/{Y}/{X}").c_str()),
                                                             pz::StringW(), dp::eForeignQtreeNone, true);
        // Level 8, row 0: marker 0x800000, the column in the low 12 bits.
        curlConfig = "/tmp/qor_wmts_bench_" + std::to_string(getpid()) + ".curl";
        std::ofstream config(curlConfig);
        for (uint32 column = 0; column < uint32(kTiles); ++column) {
            tiles.insert(dp::online::TReqTile(0x800000u | column));
            config << "url = \"" << base << "/wmts/8/0/" << column << "\"\noutput = \"/dev/null\"\n";
        }
        if (!config)
            return;
        pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
        pool->SetMaxConnections(4, 2, 2 * kTiles);
        pool->RegisterRequestType(CDownloader::GetRequestType(11, kParam, 1));
        ok = true;
    }
    ~TFixture() { std::remove(curlConfig.c_str()); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void Downloader(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>(false);
    for (auto _ : state) {
        listener->Reset(kTiles);
        (new CWmtsTilesDownloader(11, kParam, {}, listener))->Request(f.tiles);
        if (!listener->Wait()) {
            state.SkipWithError("tiles failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void Curl(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const std::string command = "curl --parallel --parallel-max 2 -s -f -K " + f.curlConfig + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTiles);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("WmtsTiles/curl-parallel-2/1k", Curl)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WmtsTiles/downloader/1k", Downloader)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// The pool's requests go before the platform does.
void TearDown()
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, 0, true, true);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "curl-parallel-2", "downloader", RegisterAll, true, TearDown);
}
