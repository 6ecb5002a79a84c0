// Two costs of the overlay provider's combo tiles and downloads, each beside its peer:
//   - outline pieces of 10^4 polygons cut at the tile's left border (the ring A, B, C, D, A with
//     A and D on the border), against GEOS's GEOSIntersection of each ring's boundary with the
//     tile's interior (the lines built beforehand);
//   - the wake-up of a thread blocked in WaitDownloadTiles when the download completes, against
//     a bare std::condition_variable with a flag; both hand the next round over the same way.
#include "support/BenchMain.h"

#include "../../Src/DataProvider/Src/OutlinePieces.h"
#include "../../Src/DataProvider/Src/OverlayTilesDownloader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPolygons = 10000;
constexpr int kSide = 4096;

pz::Envelope<int> Tile()
{
    pz::Envelope<int> tile;
    tile.left = 0;
    tile.top = 0;
    tile.right = kSide;
    tile.bottom = kSide;
    return tile;
}

// Ring i: on the left border at its own height, reaching into the tile.
std::vector<std::vector<dp::TOutlinePoint>> Rings()
{
    std::vector<std::vector<dp::TOutlinePoint>> rings(kPolygons);
    for (int i = 0; i < kPolygons; ++i) {
        const int y0 = 300 + i % 3000, y1 = y0 + 500, x1 = 400 + (i * 7) % 3000;
        const int xy[5][2] = {{0, y0}, {x1, y0}, {x1, y1}, {0, y1}, {0, y0}};
        for (const auto& v : xy) {
            dp::TOutlinePoint p;
            p.pos = pz::Vec2<int>(v[0], v[1]);
            rings[size_t(i)].push_back(p);
        }
    }
    return rings;
}

void Ours(benchmark::State& state)
{
    const auto rings = Rings();
    const pz::Envelope<int> tile = Tile();
    const dp::TOutlineRules rules{256, false};
    pz::vector<dp::TOutlinePiece> pieces;
    size_t made = 0;
    for (auto _ : state) {
        for (const auto& ring : rings) {
            dp::FindOutlinePieces(&ring[0], uint32(ring.size()), tile, rules, pieces);
            made += pieces.size();
        }
    }
    benchmark::DoNotOptimize(made);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

void Geos(benchmark::State& state)
{
    const auto rings = Rings();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const auto& ring : rings) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(ring.size()), 2);
        for (size_t v = 0; v < ring.size(); ++v)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(v), ring[v].pos.x, ring[v].pos.y);
        lines.push_back(GEOSGeom_createLineString_r(h, seq));
    }
    // The interior: the border itself is not in it.
    GEOSCoordSequence* shell = GEOSCoordSeq_create_r(h, 5, 2);
    const double in[5][2] = {{1, 1}, {kSide - 1, 1}, {kSide - 1, kSide - 1}, {1, kSide - 1}, {1, 1}};
    for (unsigned v = 0; v < 5; ++v)
        GEOSCoordSeq_setXY_r(h, shell, v, in[v][0], in[v][1]);
    GEOSGeometry* interior = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, shell), nullptr, 0);
    size_t made = 0;
    for (auto _ : state) {
        for (GEOSGeometry* line : lines) {
            GEOSGeometry* cut = GEOSIntersection_r(h, line, interior);
            made += size_t(GEOSGetNumGeometries_r(h, cut));
            GEOSGeom_destroy_r(h, cut);
        }
    }
    benchmark::DoNotOptimize(made);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
    GEOSGeom_destroy_r(h, interior);
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
}

// The next round's handle to the waiting thread and its return back: the same for both sides.
template <class Round>
struct THandOver {
    std::mutex mutex;
    std::condition_variable changed;
    Round round{};
    bool posted = false, done = false, stop = false;

    void Post(const Round& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        round = r;
        posted = true;
        done = false;
    }
    // The waiter's side: the next round, false to stop.
    bool Take(Round& r)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return posted || stop; });
        if (stop)
            return false;
        r = round;
        posted = false;
        return true;
    }
    void Done()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    }
    void AwaitDone()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done; });
    }
    void Notify() { changed.notify_all(); }
    void Stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
};

class NoListener : public dp::online::CTilesDownloader::IListener {
public:
    void OnTileDownloaded(dp::TTileId, dp::TDatasetTimestamp, const pz::BinMem&) override {}
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override {}
    void OnTileDownloadFailed(dp::TTileId, int) override {}
    bool CanRetryTileDownload() const override { return false; }
};

void OursWake(benchmark::State& state)
{
    pz::shared_ptr<dp::COverlayDataProvider> provider = pz::make_shared<dp::COverlayDataProvider>();
    pz::shared_ptr<dp::online::CTilesDownloader::IListener> listener = pz::make_shared<NoListener>();
    THandOver<pz::shared_ptr<dp::COverlayDataProvider::TDldState>> hand;
    std::thread waiter([&] {
        pz::shared_ptr<dp::COverlayDataProvider::TDldState> s;
        while (hand.Take(s)) {
            provider->WaitDownloadTiles(pz::shared_ptr<void>(s, s.get()), pz::function<bool>());
            hand.Done();
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto s = pz::make_shared<dp::COverlayDataProvider::TDldState>();
        dp::COverlayTilesDownloader downloader(6, 1, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener, s);
        s->Update([&](dp::TDldProcessState& v) {
            v.inProgress = true;
            v.downloader = &downloader;
        });
        hand.Post(s);
        hand.Notify();
        // Time a wake-up, not a handover: the waiter must be blocked first.
        while (s->GetWaitersCount() == 0)
            std::this_thread::yield();
        state.ResumeTiming();
        downloader.HttpRequestCompleted(0);
        hand.AwaitDone();
    }
    hand.Stop();
    waiter.join();
}

void BareWake(benchmark::State& state)
{
    struct TFlag {
        std::mutex mutex;
        std::condition_variable cond;
        bool set = false;
        // Set under the mutex just before the wait, which releases it only once blocked.
        std::atomic<bool> waiting{false};
    };
    THandOver<std::shared_ptr<TFlag>> hand;
    std::thread waiter([&] {
        std::shared_ptr<TFlag> f;
        while (hand.Take(f)) {
            std::unique_lock<std::mutex> lock(f->mutex);
            f->waiting = true;
            f->cond.wait(lock, [&] { return f->set; });
            lock.unlock();
            hand.Done();
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_shared<TFlag>();
        hand.Post(f);
        hand.Notify();
        while (!f->waiting)
            std::this_thread::yield();
        state.ResumeTiming();
        {
            std::lock_guard<std::mutex> lock(f->mutex);
            f->set = true;
        }
        f->cond.notify_all();
        hand.AwaitDone();
    }
    hand.Stop();
    waiter.join();
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("OutlinePieces/geos/10k", Geos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OutlinePieces/dataprovider/10k", Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WaitWakeUp/condvar/completion", BareWake)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("WaitWakeUp/dataprovider/completion", OursWake)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos,condvar", "dataprovider", RegisterAll, true);
}
