// The walk over live map views (8 screens of 8 views each) and the refresh sent along it, beside
// iterating a boost::container::flat_map of the same 64 (screen, view) keys: the lower bound of
// such a walk.
#include "support/RatioReporter.h"
#include "support/MapViewFixture.h"

#include <boost/container/flat_map.hpp>
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Compares static calls on the engine's map view class with a loop over a flat map of equal size.
// The benchmark functions take no rig: WalkRegistry and RefreshRegistry reach the views through
// CMapView's static functions, so main must start the rig before the run and stop it only
// afterwards. WalkFlatMap builds its own keys and serves as the peer for both.
constexpr int kScreens = 8;
constexpr int kViews = 8;
// Walks per iteration: a reported 1 ms therefore means 10 ns for one walk over all 64 views.
constexpr int kWalks = 100000;

// The map view test rig, set up once for the whole run.
class Rig : public qortest::MapViewTest {
public:
    // Lets the test fixture be created as a plain object; Start and Stop call SetUp and TearDown
    // by hand.
    void TestBody() override {}
    bool Start()
    {
        SetUp();
        for (int s = 0; s < kScreens; ++s) {
            m_hosts.emplace_back(new qortest::RecordingGLHost());
            qorImpl::CScreen* screen = MakeScreen(*m_hosts.back());
            if (!screen)
                return false;
            for (int v = 0; v < kViews; ++v) {
                m_views.emplace_back(new qortest::StyledMapView());
                // Views tile their screen in equal columns: v = 3 starts at 0.375 and is 0.125
                // wide. All share the fixture's one camera.
                if (!m_views.back()->Init() ||
                    m_views.back()->AttachRenderingArea(*screen, *m_camera, {v / float(kViews), 0.f, 1.f / kViews, 1.f}) != 0)
                    return false;
            }
        }
        return true;
    }
    void Stop()
    {
        // The views go before the fixture is torn down, and the hosts last, since the screens were
        // made on them. This also works after a Start that stopped halfway.
        m_views.clear();
        TearDown();
        m_hosts.clear();
    }

private:
    // Held by pointer, so a host keeps its address when the vector grows.
    std::vector<std::unique_ptr<qortest::RecordingGLHost>> m_hosts;
    std::vector<std::unique_ptr<qortest::StyledMapView>> m_views;
};

void WalkRegistry(benchmark::State& state)
{
    for (auto _ : state) {
        int visited = 0;
        for (int i = 0; i < kWalks; ++i)
            qorImpl::CMapView::IterateMapViews(
                pz::function<bool, qorImpl::CMapView*>([&visited](qorImpl::CMapView*) { return ++visited, true; }));
        // Expects 100000 * 8 * 8 = 6,400,000 visits, so a walk that ends early or misses a view is
        // reported instead of looking fast.
        if (visited != kWalks * kScreens * kViews)
            state.SkipWithError("not every view was visited");
        benchmark::DoNotOptimize(visited);
    }
}

void RefreshRegistry(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kWalks; ++i)
            qorImpl::CMapView::RefreshAllActiveViews();
}

void WalkFlatMap(benchmark::State& state)
{
    boost::container::flat_map<std::pair<unsigned, unsigned>, void*> keys;
    // The mapped value is just some non-null pointer; the loop reads it but never follows it.
    for (unsigned s = 0; s < kScreens; ++s)
        for (unsigned v = 0; v < kViews; ++v)
            keys.emplace(std::make_pair(s, v), &keys);
    for (auto _ : state) {
        int visited = 0;
        for (int i = 0; i < kWalks; ++i)
            for (const auto& entry : keys) {
                // Forces a read of each entry, so the compiler cannot reduce the loop to a count.
                benchmark::DoNotOptimize(entry.second);
                ++visited;
            }
        benchmark::DoNotOptimize(visited);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Rig rig;
    if (!rig.Start()) {
        std::fprintf(stderr, "set-up of the screens and views failed\n");
        rig.Stop();
        return 1;
    }
    benchmark::RegisterBenchmark("walk/flat_map", WalkFlatMap)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("walk/registry", WalkRegistry)->Unit(benchmark::kMillisecond);
    // The same flat map walk again under a second name, giving the refresh a peer.
    benchmark::RegisterBenchmark("refresh/flat_map", WalkFlatMap)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("refresh/registry", RefreshRegistry)->Unit(benchmark::kMillisecond);
    qorbench::RatioReporter reporter("flat_map", "registry");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    rig.Stop();
    return 0;
}
