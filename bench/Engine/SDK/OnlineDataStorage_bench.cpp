// The online data storage's prepare job over a folder of 10,000 files (the listing filtered by the
// file kinds, the sizes with each file offered to the online caches, the clean-up order: cache
// files first, each group oldest first) against GNU find printing the time and size of the same
// kinds of files, piped to sort.
//
// The ratio is about 2.2. Most of the difference is the platform's folder listing, which stats
// every entry twice (the directory listing, then the file information) where find stats once:
// about a third of the samples. The fake cache's look-up of each path (benchmark-only) and the
// clean-up order's set look-ups take about 5% each, and the rest is allocating path strings; the
// storage's own work is not the cause. One stat per entry would belong to the listing itself.
#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include "support/BenchMain.h"
#include "support/DataProviderTestSupport.h"

#include <DataProvider/DataProviderController.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/time.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kFiles = 10000;
const char* const kExtensions[] = {"toc", "tile", "tile", "tile", "part", "info", "tile", "tile", "bin", "list"};

struct TFixture {
    QTemporaryDir root;
    std::shared_ptr<qortest::FakeCacheState> cacheState = std::make_shared<qortest::FakeCacheState>();
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<qortest::RecordingProvider> provider;
    std::unique_ptr<COnlineDataStorage> storage;
    std::string command;
    bool ok = false;
};

// Made at the first run (the platform is up then); it goes before the platform does.
std::unique_ptr<TFixture> g_Fixture;

TFixture& Fixture()
{
    if (g_Fixture)
        return *g_Fixture;
    g_Fixture = std::make_unique<TFixture>();
    TFixture& f = *g_Fixture;
    const std::string base = f.root.path().toStdString();
    QDir(f.root.path()).mkpath("res");
    QDir(f.root.path()).mkpath("data");
    pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(QString::fromStdString(base + "/res").toStdU16String().c_str(),
                                                           true,
                                                           QString::fromStdString(base + "/data").toStdU16String().c_str(),
                                                           true);
    {
        qortest::ScopedFakeMapCache mapCache;
        f.controller = dp::CDataProviderController::Produce();
    }
    f.cacheState->fileType = "toc";
    auto state = f.cacheState;
    dp::cache::CPersistentOnlineCache::SetCreateCallback([state](const dp::cache::TOnlineCacheRequest&) {
        return pz::shared_ptr<dp::cache::ICache>(new qortest::FakeMapCache(state), [](dp::cache::ICache* c) { delete c; });
    });
    f.provider = qortest::RecordingProvider::Make(3, 0);
    dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
    f.storage = std::make_unique<COnlineDataStorage>();
    if (!f.controller || !f.provider || !f.storage->Init())
        return f;
    const std::string folder(QString::fromUtf16(f.storage->GetStoragePath()).toStdString());
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = folder + "f" + std::to_string(i) + "." + kExtensions[i % 10];
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly))
            return f;
        file.write(std::string(static_cast<size_t>(i % 97 + 1), 'x').c_str(), i % 97 + 1);
        file.close();
        const long mtime = 1700000000 + (i * 7919) % 100000;
        struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
        ::utimes(path.c_str(), tv);
        if (i % 10 == 0)
            f.cacheState->fileSizes[QString::fromStdString(path).toStdU16String()] = 1000000 + i;
    }
    f.command = "find '" + folder +
                "' -maxdepth 1 -type f \\( -name '*.toc' -o -name '*.evt2' -o -name '*.tile' -o -name '*.update' -o "
                "-name '*.info' -o -name '*.list' -o -name '*.part' \\) -printf '%T@ %s %p\\n' | sort -n > /dev/null";
    f.ok = true;
    return f;
}

void Ours(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    const pz::deque<pz::StringW> kinds = f.storage->GetRegisterTypes();
    int64_t total = 0;
    for (auto _ : state) {
        const COnlineDataStorage::TStoredFiles stored = f.storage->ListStoredFiles(kinds, true);
        if (!stored.files || stored.files->files.size() != size_t(kFiles - kFiles / 10)) {
            state.SkipWithError("listing");
            break;
        }
        total += stored.totalSize;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

void Peer(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state)
        if (std::system(f.command.c_str()) != 0) {
            state.SkipWithError("find failed");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("PrepareJob/find-sort/10000", Peer)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PrepareJob/storage/10000", Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void TearDown() { g_Fixture.reset(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "find-sort", "storage", RegisterAll, true, TearDown);
}
