// The worker pool against a plain std:: pool (mutex, condition variable, deque of std::function,
// a waitable session per task) with the same number of idle workers: the latency from Execute
// to the procedure's first instruction, and the throughput of many tiny sessions posted at once
// and then all waited for. The summary gives the ratios.
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using PoolBenchClock = std::chrono::steady_clock;

constexpr int kTinySessions = 1000;

int64 PoolBenchNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(PoolBenchClock::now().time_since_epoch()).count();
}

// The peer: what one writes with the standard library for the same contract.
class StdPool {
public:
    struct Session {
        explicit Session(std::function<void()> f) : fn(std::move(f)) {}
        std::function<void()> fn;
        std::mutex mutex;
        std::condition_variable doneCv;
        bool done = false;
    };
    using SessionPtr = std::shared_ptr<Session>;

    explicit StdPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Loop(); });
    }
    ~StdPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bQuit = true;
        }
        m_Wake.notify_all();
        for (auto& t : m_Threads)
            t.join();
    }
    StdPool(const StdPool&) = delete;
    StdPool& operator=(const StdPool&) = delete;

    SessionPtr Execute(std::function<void()> fn)
    {
        SessionPtr s = std::make_shared<Session>(std::move(fn));
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pending.push_back(s);
            // Busy workers come back for the queue by themselves: no futex call for them.
            wake = m_nIdle > 0;
        }
        if (wake)
            m_Wake.notify_one();
        return s;
    }
    static void Wait(const SessionPtr& s)
    {
        std::unique_lock<std::mutex> lock(s->mutex);
        s->doneCv.wait(lock, [&] { return s->done; });
    }

private:
    void Loop()
    {
        for (;;) {
            SessionPtr s;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                ++m_nIdle;
                m_Wake.wait(lock, [this] { return m_bQuit || !m_Pending.empty(); });
                --m_nIdle;
                if (m_bQuit)
                    return;
                s = std::move(m_Pending.front());
                m_Pending.pop_front();
            }
            s->fn();
            std::lock_guard<std::mutex> lock(s->mutex);
            s->done = true;
            s->doneCv.notify_all();
        }
    }

    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<SessionPtr> m_Pending;
    int m_nIdle = 0;
    bool m_bQuit = false;
};

struct StdSide {
    static constexpr const char* kName = "std";
    using Pool = StdPool;
    using Session = StdPool::SessionPtr;

    static std::unique_ptr<Pool> Make(int workers) { return std::unique_ptr<Pool>(new StdPool(workers)); }
    template <class F> static Session Execute(Pool& pool, F fn) { return pool.Execute(std::move(fn)); }
    static bool Wait(Pool&, const Session& s)
    {
        StdPool::Wait(s);
        return true;
    }
};

struct PzSide {
    static constexpr const char* kName = "pz";
    using Pool = pz::ThreadsPool;
    using Session = pz::shared_ptr<pz::ThreadsPool::TSession>;

    static std::unique_ptr<Pool> Make(int workers)
    {
        std::unique_ptr<Pool> pool(new pz::ThreadsPool());
        if (pool->Create(static_cast<uint32>(workers), pz::Thread::ePriorityNormal) != static_cast<uint32>(workers))
            pool.reset();
        return pool;
    }
    // An empty session means the pool refused the procedure.
    template <class F> static Session Execute(Pool& pool, F fn) { return pool.Execute(pz::procedure<void>(std::move(fn))); }
    static bool Wait(Pool& pool, const Session& s) { return s && pool.Wait(s, -1); }
};

// range(0) idle workers; each iteration posts one procedure and reports, as its time, how long
// it took from the call to Execute until the procedure started on a worker.
template <class Side> void Latency(benchmark::State& state)
{
    std::unique_ptr<typename Side::Pool> pool = Side::Make(static_cast<int>(state.range(0)));
    if (!pool) {
        state.SkipWithError("workers did not start");
        return;
    }
    std::atomic<int64> startedNs{0};
    double totalRoundTripNs = 0;
    for (auto _ : state) {
        const int64 postedNs = PoolBenchNowNs();
        typename Side::Session s = Side::Execute(*pool, [&startedNs] { startedNs.store(PoolBenchNowNs()); });
        if (!Side::Wait(*pool, s)) {
            state.SkipWithError("session refused");
            break;
        }
        const int64 doneNs = PoolBenchNowNs();
        state.SetIterationTime(static_cast<double>(startedNs.load() - postedNs) * 1e-9);
        totalRoundTripNs += static_cast<double>(doneNs - postedNs);
    }
    if (state.iterations() > 0)
        state.counters["round_trip_us"] = totalRoundTripNs / static_cast<double>(state.iterations()) * 1e-3;
}

// range(0) workers; each iteration posts kTinySessions procedures that each bump a counter, then
// waits for every session.
template <class Side> void Throughput(benchmark::State& state)
{
    std::unique_ptr<typename Side::Pool> pool = Side::Make(static_cast<int>(state.range(0)));
    if (!pool) {
        state.SkipWithError("workers did not start");
        return;
    }
    std::atomic<int64> ran{0};
    std::vector<typename Side::Session> sessions(kTinySessions);
    for (auto _ : state) {
        for (auto& s : sessions)
            s = Side::Execute(*pool, [&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
        bool ok = true;
        for (auto& s : sessions)
            ok = Side::Wait(*pool, s) && ok;
        if (!ok) {
            state.SkipWithError("session refused");
            break;
        }
    }
    sessions.clear();
    if (ran.load() != static_cast<int64>(state.iterations()) * kTinySessions)
        state.SkipWithError("wrong number of runs");
    state.SetItemsProcessed(state.iterations() * kTinySessions);
}

template <class Side> void RegisterSide()
{
    benchmark::RegisterBenchmark((std::string("latency/") + Side::kName).c_str(), &Latency<Side>)
        ->ArgName("workers")
        ->Arg(1)
        ->Arg(4)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("tiny_sessions/") + Side::kName).c_str(), &Throughput<Side>)
        ->ArgName("workers")
        ->Arg(1)
        ->Arg(4)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, StdSide::kName, PzSide::kName, [] {
        RegisterSide<StdSide>();
        RegisterSide<PzSide>();
    }, true);
}
