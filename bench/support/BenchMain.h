#pragma once
// The main of every benchmark program: the platform is up around the runs, and the summary pairs
// each run of the peer with the same run of ours.
#include "support/RatioReporter.h"
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace qorbench {

inline void NoTearDown() {}

// The peer's run and ours of one workload, each on 8 threads in real time as
// "<workload>/<peer>/8threads"; ours gets the setup and teardown that make and drop its object.
template <class P, class O>
void RegisterOn8Threads(const std::string& workload, const char* peer, const char* ours, P peerRun, O oursRun,
                        void (*setup)(const benchmark::State&), void (*teardown)(const benchmark::State&))
{
    benchmark::RegisterBenchmark((workload + "/" + peer + "/8threads").c_str(), peerRun)->Threads(8)->UseRealTime();
    benchmark::RegisterBenchmark((workload + "/" + ours + "/8threads").c_str(), oursRun)
        ->Threads(8)
        ->UseRealTime()
        ->Setup(setup)
        ->Teardown(teardown);
}

// The peer's run and ours of one workload in real time, on one thread as
// "<family>/<peer>/<detail>" and on 8 at once as the same with "/8threads".
template <class P, class O>
void RegisterOnOneAnd8Threads(const std::string& family, const std::string& detail, const char* peer, const char* ours,
                              P peerRun, O oursRun)
{
    for (int threads : {1, 8}) {
        const std::string suffix = "/" + detail + (threads == 1 ? std::string() : std::string("/8threads"));
        benchmark::RegisterBenchmark((family + "/" + peer + suffix).c_str(), peerRun)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark((family + "/" + ours + suffix).c_str(), oursRun)->Threads(threads)->UseRealTime();
    }
}

// registerAll runs once the platform is up, tearDown after the runs, before it stops (for what
// must go while it runs). shortRuns puts "--benchmark_min_time=0.2" before the command line's
// own arguments, so that a value given there still wins.
template <class F, class G = void (*)()>
int RunWithPlatform(int argc, char** argv, const char* peer, const char* ours, F registerAll, bool shortRuns = false,
                    G tearDown = NoTearDown)
{
    // Flags first: --help exits inside Initialize, which must happen before the platform and the
    // benchmarks' static state (a GL context, say) exist, or their destructors run at exit.
    std::vector<char*> args(argv, argv + argc);
    char minTime[] = "--benchmark_min_time=0.2";
    if (shortRuns && !args.empty())
        args.insert(args.begin() + 1, minTime);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!pz::Platform::Initialize(false)) {
        std::fprintf(stderr, "platform start-up failed\n");
        return 1;
    }
    registerAll();
    const bool badArguments = benchmark::ReportUnrecognizedArguments(count, args.data());
    if (!badArguments) {
        RatioReporter reporter(peer, ours);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    tearDown();
    pz::Platform::Uninitialize(false);
    return badArguments ? 1 : 0;
}

} // namespace qorbench
