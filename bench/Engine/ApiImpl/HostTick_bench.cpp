// One host tick of a started SDK with 1,000 engine timers registered (none due) and 10^4 posted
// zero-delay shots, against QCoreApplication delivering 10^4 posted events in one processEvents.
#include "support/BenchMain.h"
#include "support/SdkDataTree.h"
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kTimers = 1000;
constexpr int kShots = 10000;

// Fills the timer list without doing work: TimerEvent is empty, and the long interval given at
// registration keeps it from coming due.
class IdleTimer : public pz::EmulTimer {
public:
    explicit IdleTimer(pz::MultiTimer* timer) : pz::EmulTimer(timer) {}
    void TimerEvent() override {}
};

void TickOurs(benchmark::State& state)
{
    // Declared first and so destroyed last: the data folder outlives the SDK that is given its
    // path.
    qortest::FileScratch dir;
    qortest::MakeSdkDataTree(dir.path());
    qortest::ScopedMapListStorage mapStorage;
    qortest::RecordingHostTimer host;
    qortest::SdkArgs args;
    args.phone = dir.path();
    args.mmc = dir.path();
    args.timer = &host;
    // Creation must also have left a listener in the host timer, since the loop drives the SDK
    // through it.
    if (args.Create().second != 0 || !host.m_pListener) {
        state.SkipWithError("SDK creation failed");
        return;
    }
    pz::MultiTimer* main = pz::Platform::GetMainTimer(false);
    std::vector<std::unique_ptr<IdleTimer>> timers;
    for (int i = 0; i < kTimers; ++i) {
        timers.push_back(std::make_unique<IdleTimer>(main));
        main->RegisterTimer(timers.back().get(), 3600000);
    }
    int fired = 0;
    {
        // On the platform's heap: freed before the SDK takes the platform down.
        pz::procedure<void> shot([&fired] { ++fired; });
        for (auto _ : state) {
            // Posting is kept out of the measured time; only the delivery of the 10000 shots by
            // one onTimer call counts.
            state.PauseTiming();
            for (int i = 0; i < kShots; ++i)
                pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, &fired), main, __FILE__, __LINE__);
            state.ResumeTiming();
            host.m_pListener->onTimer();
        }
    }
    // The timers were registered by raw pointer, so they are unregistered before they are freed,
    // and both happen before the SDK is released.
    for (auto& t : timers)
        main->UnregisterTimer(t.get());
    timers.clear();
    static_cast<qorImpl::CSdk*>(qor::SDKPtr)->Release();
    benchmark::DoNotOptimize(fired);
}

class Counter : public QObject {
public:
    // Counts the event and reports it handled without passing it to QObject, which keeps the
    // receiver's work to one increment.
    bool event(QEvent*) override
    {
        ++m_Count;
        return true;
    }
    int m_Count = 0;
};

void TickQt(benchmark::State& state)
{
    Counter target;
    for (auto _ : state) {
        state.PauseTiming();
        // postEvent takes ownership of the heap-allocated event, and Qt deletes it after delivery.
        for (int i = 0; i < kShots; ++i)
            QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(target.m_Count);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before TickQt posts and processes events, and lives until the whole run is
    // over.
    QCoreApplication app(argc, argv);
    return qorbench::RunWithPlatform(argc, argv, "QCoreApplication", "SDK", [] {
        benchmark::RegisterBenchmark("tick/QCoreApplication/10000-events", &TickQt)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("tick/SDK/10000-events", &TickOurs)->Unit(benchmark::kMicrosecond);
    });
}
