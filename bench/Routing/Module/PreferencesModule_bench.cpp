// The preferences module's publication of one request into the pipeline state, and the find-or-
// build of the shared built-in parameters:
// - transition/pz: DoTransition of a filled module without parameters of its own into a state,
//   with the built-in set alive (the usual request), one call per iteration;
// - transition/struct: copy-assigning a plain struct of the same fields, shared pointers and URL
//   string, the floor of any field-by-field publication;
// - lock_or_build/pz/8threads: CDefRoutingParams::Shared on 8 threads while the set is alive;
// - lock_or_build/call_once/8threads: a std::call_once lazy member handing out a std::shared_ptr
//   copy, the usual lazy singleton.
// Times are ns per call; the closing table gives the ratios (the lock's target is at most 2).
//
// Two runs on a shared, loaded machine: transition 31-38 ns struct, 47 ns ours (1.2-1.5);
// lock_or_build on 8 threads 26-37 ns call_once, 22-70 ns ours (0.85-1.9): the lock is held for
// one compare-and-swap, so the contention stays close to that of the shared count both pay.
#include "support/BenchMain.h"

#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteStateVector.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The record's fields in their kinds: 32-bit words, flags, the three profiles, nine shared
// vectors and streams, the parameters' owner and the URL.
struct PlainPreferences {
    uint32_t words[36];
    bool flags[22];
    double headingAccuracy;
    uint64_t requestedLink;
    qor::ElectricBikeProfile eBike;
    qor::TruckProfile truck;
    qor::CarProfile car;
    qor::EVProfile ev;
    std::shared_ptr<std::vector<int>> track, ctrlPts, elevs, favLinks, flagsList, ranges, header, headerStream, orig;
    std::shared_ptr<const void> parametersOwner;
    const void* parameters;
    std::string url;
};

struct TWorld {
    pz::shared_ptr<IRoutePreferencesModule> module;
    pz::shared_ptr<TRouteStateVector> state;
    // Keeps the built-in set alive, as a running request does.
    pz::shared_ptr<CDefRoutingParams> kept;
    PlainPreferences source, target;
    std::once_flag once;
    std::shared_ptr<const int> lazy;
};
TWorld* g_world = nullptr;

bool Build(TWorld& w)
{
    w.kept = CDefRoutingParams::Shared();
    w.module = IRoutePreferencesModule::Produce(nullptr);
    w.state = TRouteStateVector::Produce(
        CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::shared_ptr<DBReader::CDBReader>()), nullptr);
    if (!w.kept || !w.module || !w.state)
        return false;
    IRoutePreferencesModule& m = *w.module;
    m.SetTransportMode(qor::ERouteTransportMode_Car);
    m.SetRouteType(0);
    m.SetAvoidTollRoads(true);
    m.SetTrafficAvoidance(IRoutePreferencesModule::eTrafficDetour);
    m.SetNumberOfRequestedAlternativeRoutes(2);
    m.SetRouteFilter(60, 0, 0, 0, 0);
    m.SetChServerURL("https://routing.example/ch");
    pz::vector<unsigned int> ranges;
    ranges.push_back(600);
    m.SetRouteRanges(std::move(ranges), 50);
    pz::BinMem orig;
    orig.Write(int(1));
    m.SetOrigRouteLinks(orig);

    PlainPreferences& p = w.source;
    for (uint32_t& word : p.words)
        word = 1;
    for (bool& flag : p.flags)
        flag = true;
    p.headingAccuracy = 0;
    p.requestedLink = 0;
    p.ranges = std::make_shared<std::vector<int>>(1, 600);
    p.orig = std::make_shared<std::vector<int>>(1, 1);
    p.parametersOwner = std::make_shared<int>(0);
    p.parameters = p.parametersOwner.get();
    p.url = "https://routing.example/ch";
    return true;
}

void BenchTransitionPz(benchmark::State& state)
{
    TWorld& w = *g_world;
    for (auto _ : state) {
        bool ok = w.module->DoTransition(w.state);
        benchmark::DoNotOptimize(ok);
    }
}

void BenchTransitionStruct(benchmark::State& state)
{
    TWorld& w = *g_world;
    for (auto _ : state) {
        w.target = w.source;
        benchmark::DoNotOptimize(w.target.parameters);
        benchmark::ClobberMemory();
    }
}

void BenchLockOrBuildPz(benchmark::State& state)
{
    for (auto _ : state) {
        pz::shared_ptr<CDefRoutingParams> params = CDefRoutingParams::Shared();
        benchmark::DoNotOptimize(params.get());
    }
}

void BenchLockOrBuildCallOnce(benchmark::State& state)
{
    TWorld& w = *g_world;
    for (auto _ : state) {
        std::call_once(w.once, [&w] { w.lazy = std::make_shared<const int>(70); });
        std::shared_ptr<const int> params = w.lazy;
        benchmark::DoNotOptimize(params.get());
    }
}

} // namespace

int main(int argc, char** argv)
{
    TWorld world;
    g_world = &world;
    return qorbench::RunWithPlatform(
        argc, argv, "floor:struct,call_once", "pz",
        [&world] {
            if (!Build(world)) {
                std::fprintf(stderr, "the module or the state could not be made\n");
                std::exit(1);
            }
            benchmark::RegisterBenchmark("transition/struct", BenchTransitionStruct);
            benchmark::RegisterBenchmark("transition/pz", BenchTransitionPz);
            benchmark::RegisterBenchmark("lock_or_build/call_once", BenchLockOrBuildCallOnce)->Threads(8)->UseRealTime();
            benchmark::RegisterBenchmark("lock_or_build/pz", BenchLockOrBuildPz)->Threads(8)->UseRealTime();
        },
        false,
        [&world] {
            // The platform's heap holds them: they go before it stops.
            world.state.reset();
            world.module.reset();
            world.kept.reset();
            world.lazy.reset();
            world.source = PlainPreferences();
            world.target = PlainPreferences();
        });
}
