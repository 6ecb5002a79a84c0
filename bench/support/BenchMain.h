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

// Google Benchmark's flags, read from a program's arguments before anything else exists: --help
// exits inside, before the platform, a display connection or the benchmarks' static state (a GL
// context, say) are made, whose destructors would run at exit. shortRuns puts
// "--benchmark_min_time=0.2" before the command line's own arguments, so that a value given there
// still wins. What the library did not take is left in Count() and Args() for a Qt application
// and the check for unrecognised arguments.
class BenchFlags {
public:
    BenchFlags(int argc, char** argv, bool shortRuns) : m_args(argv, argv + argc)
    {
        if (shortRuns && !m_args.empty())
            m_args.insert(m_args.begin() + 1, m_minTime);
        m_count = static_cast<int>(m_args.size());
        m_args.push_back(nullptr);
        benchmark::Initialize(&m_count, m_args.data());
    }
    BenchFlags(const BenchFlags&) = delete;
    BenchFlags& operator=(const BenchFlags&) = delete;
    int& Count() { return m_count; }
    char** Args() { return m_args.data(); }

private:
    char m_minTime[25] = "--benchmark_min_time=0.2";
    std::vector<char*> m_args;
    int m_count = 0;
};

// registerAll runs once the platform is up, tearDown after the runs, before it stops (for what
// must go while it runs).
template <class F, class G = void (*)()>
int RunWithPlatform(BenchFlags& flags, const char* peer, const char* ours, F registerAll, G tearDown = NoTearDown)
{
    if (!pz::Platform::Initialize(false)) {
        std::fprintf(stderr, "platform start-up failed\n");
        return 1;
    }
    registerAll();
    const bool badArguments = benchmark::ReportUnrecognizedArguments(flags.Count(), flags.Args());
    if (!badArguments) {
        RatioReporter reporter(peer, ours);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    tearDown();
    pz::Platform::Uninitialize(false);
    return badArguments ? 1 : 0;
}

// The same, reading the flags first (see BenchFlags).
template <class F, class G = void (*)()>
int RunWithPlatform(int argc, char** argv, const char* peer, const char* ours, F registerAll, bool shortRuns = false,
                    G tearDown = NoTearDown)
{
    BenchFlags flags(argc, argv, shortRuns);
    return RunWithPlatform(flags, peer, ours, registerAll, tearDown);
}

} // namespace qorbench
