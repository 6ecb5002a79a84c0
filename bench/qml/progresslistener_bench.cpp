// Progress reports from a worker thread delivered as signals on the listener's thread: the
// ProgressListener's notifyProgress (a posted function event), against QMetaObject::invokeMethod
// with a queued connection on the same listener, emitting the same signal, as a functor and by
// the signal's name. One iteration is 10,000 reports: a worker makes them through a weak listener
// handle, as the engine does, while this thread delivers them; it ends when the last one has been
// received. Time per report is the iteration's time / 10,000 (ns_per_call).
#include <support/RatioReporter.h>

#include <progresslistener.h>

#include <API/Listener.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kReports = 10000;

using Post = std::function<void(Qorvane::ProgressListener&, int)>;

void Deliver(benchmark::State& state, const Post& post)
{
    const auto listener = Qorvane::makeSharedListener<Qorvane::ProgressListener>();
    int received = 0;
    QObject::connect(listener.get(), &Qorvane::ProgressListener::progress, [&received](int) { ++received; });
    const qor::Listener<qor::IProgressListener> handle(listener, false);
    for (auto _ : state) {
        received = 0;
        std::thread worker([&handle, &post] {
            for (int i = 0; i < kReports; ++i) {
                std::shared_ptr<qor::IProgressListener> hold;
                if (auto* l = handle.getLockedPointer(hold))
                    post(static_cast<Qorvane::ProgressListener&>(*l), i % 101);
            }
        });
        while (received < kReports)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        worker.join();
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * kReports, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state)
{
    Deliver(state, [](Qorvane::ProgressListener& l, int percent) { l.notifyProgress(percent); });
}

void InvokeFunctor(benchmark::State& state)
{
    Deliver(state, [](Qorvane::ProgressListener& l, int percent) {
        QMetaObject::invokeMethod(&l, [&l, percent] { emit l.progress(percent); }, Qt::QueuedConnection);
    });
}

void InvokeByName(benchmark::State& state)
{
    Deliver(state, [](Qorvane::ProgressListener& l, int percent) {
        QMetaObject::invokeMethod(&l, "progress", Qt::QueuedConnection, Q_ARG(int, percent));
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (auto run : {std::make_pair("deliveries/invokeMethod/10000", &InvokeFunctor),
                     std::make_pair("deliveries/invokeMethodByName/10000", &InvokeByName),
                     std::make_pair("deliveries/ours/10000", &Ours)})
        benchmark::RegisterBenchmark(run.first, run.second)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
    qorbench::RatioReporter reporter("invokeMethod,invokeMethodByName", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
