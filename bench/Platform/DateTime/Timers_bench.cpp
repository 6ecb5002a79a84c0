// The multi-timer against a hand-written std:: peer (a mutex-guarded vector of periods and
// std::function callbacks, same due rule): one base tick over 10, 100 and 1000 timers with all
// of them due and with none due, and 10^4 single shots posted from 4 threads while this thread
// ticks until every one has run. A fake clock makes "due" exact; the summary gives the ratios.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <atomic>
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

constexpr uint32 kBasePeriodMs = 5;
constexpr uint32 kTickPeriodMs = 10;
constexpr int kShotThreads = 4;
constexpr int kShotsPerRun = 10000;

// The clock both sides read, in microseconds; only the benchmark thread moves it.
std::atomic<int64> g_TimersBenchNowUs{1000000000};
int64 TimersBenchNow() { return g_TimersBenchNowUs.load(std::memory_order_relaxed); }

// Installs the fake clock for one run and puts the wall clock back after it.
class TimersBenchClock {
public:
    TimersBenchClock() { pz::MultiTimer::SetNowFunc(&TimersBenchNow); }
    ~TimersBenchClock() { pz::MultiTimer::SetNowFunc(nullptr); }
    TimersBenchClock(const TimersBenchClock&) = delete;
    TimersBenchClock& operator=(const TimersBenchClock&) = delete;
};

// What a multi-timer is without the platform: lock, walk, read the clock per timer, fire the
// due ones with the lock released, as the real one does.
class StdMultiTimer {
public:
    using NowFunc = int64 (*)();

    explicit StdMultiTimer(NowFunc now) : m_Now(now) {}
    void Register(uint32 periodMs, std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Slots.push_back(Slot{m_Now(), periodMs, std::move(fn)});
    }
    void Post(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Shots.push_back(std::move(fn));
    }
    void Tick()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (std::size_t i = 0; i < m_Slots.size(); ++i) {
            int64 now = m_Now();
            Slot& s = m_Slots[i];
            if ((now - s.lastUs) / 1000 >= static_cast<int64>(s.periodMs) || s.lastUs > now) {
                std::function<void()> fn = s.fn;
                lock.unlock();
                fn();
                lock.lock();
                m_Slots[i].lastUs = now;
            }
        }
        // Single shots are all due at once (delay 0): take the batch, run it unlocked.
        std::deque<std::function<void()>> shots;
        shots.swap(m_Shots);
        lock.unlock();
        for (auto& fn : shots)
            fn();
    }

private:
    struct Slot {
        int64 lastUs;
        uint32 periodMs;
        std::function<void()> fn;
    };
    NowFunc m_Now;
    std::mutex m_Mutex;
    std::vector<Slot> m_Slots;
    std::deque<std::function<void()>> m_Shots;
};

struct StdSide {
    static constexpr const char* kName = "std";
};
struct PzSide {
    static constexpr const char* kName = "pz";
};

// ---- one tick ----

template <class Side> class TickRig;

template <> class TickRig<StdSide> {
public:
    TickRig(int count, uint64& fired) : m_Timer(&TimersBenchNow)
    {
        for (int i = 0; i < count; ++i)
            m_Timer.Register(kTickPeriodMs, [&fired] { ++fired; });
    }
    bool IsValid() const { return true; }
    void Tick() { m_Timer.Tick(); }

private:
    StdMultiTimer m_Timer;
};

template <> class TickRig<PzSide> {
public:
    TickRig(int count, uint64& fired) : m_Timer(nullptr)
    {
        m_bValid = m_Timer.Start(kBasePeriodMs, false);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<pz::EmulTimer> t(new pz::EmulTimer(&m_Timer));
            t->RegisterCallback([&fired] { ++fired; });
            m_bValid = m_bValid && t->Start(kTickPeriodMs, false, false);
            m_Timers.push_back(std::move(t));
        }
    }
    // The emulated timers unregister from the multi-timer, which must outlive them.
    ~TickRig() { m_Timers.clear(); }
    bool IsValid() const { return m_bValid; }
    // Started on a SysTimer, which ticks nothing by itself: the base tick is this call.
    void Tick() { m_Timer.TimerEvent(); }

private:
    pz::MultiTimer m_Timer;
    std::vector<std::unique_ptr<pz::EmulTimer>> m_Timers;
    bool m_bValid = true;
};

// range(0) timers of one period; range(1): the clock steps a full period before each tick (all
// due) or stands still (none due).
template <class Side> void Tick(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool allDue = state.range(1) != 0;
    TimersBenchClock clock;
    uint64 fired = 0;
    {
        TickRig<Side> rig(count, fired);
        if (!rig.IsValid()) {
            state.SkipWithError("timer registration refused");
            return;
        }
        for (auto _ : state) {
            if (allDue)
                g_TimersBenchNowUs.fetch_add(int64(kTickPeriodMs) * 1000, std::memory_order_relaxed);
            rig.Tick();
        }
    }
    const uint64 expected = allDue ? static_cast<uint64>(state.iterations()) * static_cast<uint64>(count) : 0;
    if (fired != expected)
        state.SkipWithError("wrong number of firings");
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- single shots from worker threads ----

// kShotThreads threads that run one job per round and go back to waiting.
class ShotPosters {
public:
    using Job = std::function<void(int worker)>;

    ShotPosters()
    {
        for (int w = 0; w < kShotThreads; ++w)
            m_Threads.emplace_back([this, w] { Loop(w); });
    }
    ~ShotPosters()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bQuit = true;
        }
        m_Wake.notify_all();
        for (auto& t : m_Threads)
            t.join();
    }
    ShotPosters(const ShotPosters&) = delete;
    ShotPosters& operator=(const ShotPosters&) = delete;

    void StartRound(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Job = std::move(job);
            m_nDone = 0;
            ++m_nRound;
        }
        m_Wake.notify_all();
    }
    // The job must stay put until every worker has left it.
    void WaitRound()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Finished.wait(lock, [this] { return m_nDone == kShotThreads; });
    }

private:
    void Loop(int w)
    {
        uint64 seen = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_bQuit || m_nRound != seen; });
                if (m_bQuit)
                    return;
                seen = m_nRound;
                job = m_Job;
            }
            job(w);
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (++m_nDone == kShotThreads)
                m_Finished.notify_one();
        }
    }

    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Finished;
    Job m_Job;
    uint64 m_nRound = 0;
    int m_nDone = 0;
    bool m_bQuit = false;
};

template <class Side> class ShotRig;

template <> class ShotRig<StdSide> {
public:
    ShotRig() : m_Timer(&TimersBenchNow) {}
    bool IsValid() const { return true; }
    bool Post(int* ran)
    {
        m_Timer.Post([ran] { ++*ran; });
        return true;
    }
    void Tick() { m_Timer.Tick(); }
    bool IsIdle() const { return true; }

private:
    StdMultiTimer m_Timer;
};

template <> class ShotRig<PzSide> {
public:
    ShotRig() : m_Timer(nullptr) { m_bValid = m_Timer.Start(kBasePeriodMs, false); }
    // A multi-timer that is not started takes no single shot.
    bool IsValid() const { return m_bValid; }
    bool Post(int* ran)
    {
        return pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc([ran] { ++*ran; }, nullptr), &m_Timer,
                                         __FILE__, __LINE__);
    }
    void Tick() { m_Timer.TimerEvent(); }
    bool IsIdle() { return m_Timer.IsIdle(); }

private:
    pz::MultiTimer m_Timer;
    bool m_bValid = false;
};

// Each iteration: 4 threads post kShotsPerRun single shots of delay 0 between them; this thread
// ticks until all have run (or a post was refused).
template <class Side> void SingleShots(benchmark::State& state)
{
    ShotRig<Side> rig;
    if (!rig.IsValid()) {
        state.SkipWithError("multi-timer did not start");
        return;
    }
    ShotPosters posters;
    std::atomic<int> refused{0};
    bool idle = true;
    for (auto _ : state) {
        int ran = 0; // written only by the procedures, which run on this thread
        refused.store(0);
        posters.StartRound([&](int) {
            for (int k = 0; k < kShotsPerRun / kShotThreads; ++k)
                if (!rig.Post(&ran))
                    refused.fetch_add(1);
        });
        while (ran + refused.load(std::memory_order_relaxed) < kShotsPerRun)
            rig.Tick();
        posters.WaitRound();
        idle = idle && rig.IsIdle();
        if (refused.load() != 0) {
            state.SkipWithError("single shot refused");
            break;
        }
    }
    if (!idle)
        state.SkipWithError("single shots left after running");
    state.SetItemsProcessed(state.iterations() * kShotsPerRun);
}

template <class Side> void RegisterSide()
{
    benchmark::RegisterBenchmark((std::string("tick/") + Side::kName).c_str(), &Tick<Side>)
        ->ArgNames({"timers", "due"})
        ->ArgsProduct({{10, 100, 1000}, {1, 0}});
    benchmark::RegisterBenchmark((std::string("shots/") + Side::kName + "/threads:4").c_str(), &SingleShots<Side>)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, StdSide::kName, PzSide::kName, [] {
        RegisterSide<StdSide>();
        RegisterSide<PzSide>();
    }, true);
}
