// Ten alarm services checking at the 100 ms period, with a listener, a matched fast position with
// a fix and the area ahead computed, but no candidates, as the API thread's CPU time over one
// second of wall time, against ten Qt QTimers of the same period with an empty slot. The time of
// an iteration is that CPU time: microseconds per second of wall time, the share times 10^6.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/DateTime/MultiTimer.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kServices = 10;
constexpr int kPeriodMs = 100;
constexpr int kWindowMs = 1000;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The engine's clock reads exact period boundaries while the loop sleeps to them in real time,
// so that a wake-up a little early cannot skip a period.
int64_t g_now = 0;
int64_t BoundaryClock() { return g_now; }

class MovingNavigation : public qortest::FakeNavigationSys {
public:
    bool IsGpsPosValid() const override { return true; }
    float GetCurrentSpeedKmh() const override { return 50.0f; }
    int GetCurrentNavigationMatchInfo(int& providerType) const override
    {
        providerType = 0;
        return 2;
    }
};

class BenchNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    MovingNavigation m_sys;
};

class Silent : public qor::IAlarmListener {};

// Counts its checks, so that the run shows every period was served.
class CountedService : public qorImpl::CAlarmService {
public:
    void TimerEvent() override
    {
        ++s_checks;
        CAlarmService::TimerEvent();
    }
    static inline int64_t s_checks = 0;
};

void ChecksOurs(benchmark::State& state)
{
    qortest::ScopedRegistry registry;
    qorImpl::CSdk sdk;
    qor::SDKPtr = &sdk;
    auto navigation = std::make_unique<BenchNavigationService>();
    navigation->m_sys.m_Gps = pz::Vec2<int>(27000000, 160000000);
    registry.Lend(registry.m_pNavigationService, navigation.get());
    g_now = 1000000000;
    pz::MultiTimer::SetNowFunc(&BoundaryClock);
    pz::MultiTimer* main = pz::Platform::GetMainTimer(true);
    Silent listener;
    std::vector<std::unique_ptr<CountedService>> services;
    for (int i = 0; i < kServices; ++i) {
        services.push_back(std::make_unique<CountedService>());
        services.back()->SetMonitorWithoutRoute(true);
        services.back()->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&listener));
        // The store's period may differ from the resource's: the workload is the 100 ms one.
        services.back()->Start(kPeriodMs, false, false);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        // The host wakes when the timers are due, as Qt's loop does for its timers.
        for (int tick = 1; tick <= kWindowMs / kPeriodMs; ++tick) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kPeriodMs * tick));
            g_now += kPeriodMs * 1000;
            main->TimerEvent();
        }
        state.SetIterationTime(ThreadCpuSeconds() - cpu);
    }
    state.counters["checks_per_s"] = double(CountedService::s_checks) / double(state.iterations());
    services.clear();
    pz::MultiTimer::SetNowFunc(nullptr);
    registry.Lend(registry.m_pNavigationService, static_cast<BenchNavigationService*>(nullptr));
    navigation.reset();
    qor::SDKPtr = nullptr;
}

void ChecksQt(benchmark::State& state)
{
    std::vector<std::unique_ptr<QTimer>> timers;
    int fired = 0;
    for (int i = 0; i < kServices; ++i) {
        timers.push_back(std::make_unique<QTimer>());
        timers.back()->setInterval(kPeriodMs);
        QObject::connect(timers.back().get(), &QTimer::timeout, [&fired] { ++fired; });
        timers.back()->start();
    }
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(kWindowMs, &loop, &QEventLoop::quit);
        const double cpu = ThreadCpuSeconds();
        loop.exec();
        state.SetIterationTime(ThreadCpuSeconds() - cpu);
    }
    state.counters["checks_per_s"] = double(fired) / double(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qorbench::RunWithPlatform(argc, argv, "QTimer", "AlarmService", [] {
        benchmark::RegisterBenchmark("alarm-checks/QTimer/10x100ms-cpu-per-1s", &ChecksQt)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("alarm-checks/AlarmService/10x100ms-cpu-per-1s", &ChecksOurs)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMicrosecond);
    });
}
