// The engine's recursive lock against a bare recursive POSIX mutex (the floor: the same system
// calls with nothing around them): one lock/unlock pair, and three nested levels taken and given
// back, on one thread and on 8 threads sharing the one lock. ns per pair or per nesting.
//
// On a shared, loaded machine, medians of 5 (one-thread runs pinned to one core): one pair
// 10.7 ns against the bare mutex's 10.7 ns, ratio 0.96 to 1.00; three levels 14.3 ns against
// 14.1 ns, 1.02; on 8 threads 38.7 ns against 37.7 ns (1.03) and 50.4 ns against 50.5 ns (1.00).
// While the lock kept an owner and a depth of its own beside the mutex's: ratios 1.20 and 1.58
// on one thread, 1.45 and 1.73 on 8.
#include <Platform/Threads/ThreadSync.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <pthread.h>

namespace {

class RawRecursive {
public:
    RawRecursive()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RawRecursive() { pthread_mutex_destroy(&m_mutex); }
    void Lock() { pthread_mutex_lock(&m_mutex); }
    void Unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

class Ours {
public:
    void Lock() { m_sync.StartSync(true); }
    void Unlock() { m_sync.StopSync(); }

private:
    pz::ThreadSync m_sync;
};

// One lock for all the threads of a run: on 8 threads they contend for it.
template <class L> L& Shared()
{
    static L lock;
    return lock;
}

template <class L> void Pair(benchmark::State& state)
{
    L& lock = Shared<L>();
    for (auto _ : state) {
        lock.Lock();
        benchmark::ClobberMemory();
        lock.Unlock();
    }
}

template <class L> void Nested3(benchmark::State& state)
{
    L& lock = Shared<L>();
    for (auto _ : state) {
        lock.Lock();
        lock.Lock();
        lock.Lock();
        benchmark::ClobberMemory();
        lock.Unlock();
        lock.Unlock();
        lock.Unlock();
    }
}

void RegisterAll()
{
    qorbench::RegisterOnOneAnd8Threads("lock", "pair", "pthread", "pz", &Pair<RawRecursive>, &Pair<Ours>);
    qorbench::RegisterOnOneAnd8Threads("lock", "nested3", "pthread", "pz", &Nested3<RawRecursive>, &Nested3<Ours>);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "pthread", "pz", RegisterAll, true); }
