// The traffic events of a 50,000-link route in ms (they are evaluated inside an engine tick):
// every hundredth link starts a run of ten links slowed to 30 km/h (10 % of the links, 500 events
// of 80 s), evaluated with events, link delays and the roadblock flag; beside std::accumulate of
// the same per-link delays over a std::vector (the floor).
#include "support/BenchMain.h"
#include "support/BenchWorld.h"
#include "support/RouteTrafficEventsSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr size_t kLinks = 50000;
// 0.75 m a link on the ground: the whole route (37 km) stays inside the detailed traffic grid.
constexpr double kStepDegrees = 0.00001;
constexpr int64 kNow = 1700000000LL * 1000000;

struct World {
    World() : scope(kNow)
    {
        std::vector<qortest::TrafficLinkSpec> links(kLinks);
        for (size_t i = 0; i < kLinks; ++i) {
            links[i].metres = 100;
            if (i % 100 < 10) {
                links[i].speed = 30;
                links[i].eventId = uint32(i / 100 + 1);
                // 30 km/h on 100 m of 90 km/h: 256 (8 s).
                perLink.push_back(256);
            } else {
                perLink.push_back(0);
            }
        }
        std::vector<uint64> ids;
        std::string error;
        route = qortest::MakeTrafficEventsRoute(links, kStepDegrees, *scope.cache, kNow, ids, error);
        if (!error.empty())
            std::fprintf(stderr, "route not made: %s\n", error.c_str());
    }
    ~World() { route.reset(); }

    qortest::TrafficEventsScope scope;
    pz::shared_ptr<qortest::TrafficEventsRoute> route;
    std::vector<int32> perLink;
};

using TheWorld = qorbench::BenchWorld<World>;

void EventsOurs(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        CRouteSys::TTrafficEventList events;
        pz::deque<CRouteSys::TLinkDelay> delays;
        unsigned total = 0;
        bool roadblock = false;
        const int result = w.route->ComputeTrafficEvents(-1, &events, total, &delays, &roadblock);
        if (result != 0 || events.GetCount() != 500 || total != 500 * 80) {
            state.SkipWithError("unexpected evaluation");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
}

void EventsFloor(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        const int64 total = std::accumulate(w.perLink.begin(), w.perLink.end(), int64(0));
        benchmark::DoNotOptimize(total >> 5);
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("TrafficEvents/accumulate/50000_links", EventsFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TrafficEvents/ours/50000_links", EventsOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:accumulate", "ours", RegisterAll, true, &TheWorld::Release);
}
