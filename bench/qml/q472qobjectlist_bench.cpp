// The QObject list's reset of 1,000 QML points alternately to 1,000 and to 500 API values, against
// rebuilding the list from new QObjects at every reset (the old ones deleted). The items are the
// module's own point object (Qorvane::Coordinates), children of one owner; both sides let go of
// objects through deleteLater, and every iteration ends with those deferred deletions carried out,
// so their cost is in each side's time. One iteration is one reset.
//
// The API values are the engine's own point and list objects, made directly (no SDK runs here).
#include <support/RatioReporter.h>

#include <coordinates.h>
#include <q472qobjectlist.h>

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/Utils/Platform.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVector>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using PointList = qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>;

qor::List<qor::Coordinates> Points(int count, double offset)
{
    qor::List<qor::Coordinates> list(new PointList(), qor::AdoptTag{});
    for (int i = 0; i < count; ++i)
        list.push_back(qor::Coordinates(new qorImpl::CCoordinates(offset + i * 1e-3, 2.0 + i * 1e-3, 100.0),
                                        qor::AdoptTag{}));
    return list;
}

// Outside a running event loop only a call for this one event type carries them out; that call
// leaves the delivered entries in the thread's queue, which the second call (all types) empties.
void RunDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

void Ours(benchmark::State& state)
{
    const qor::List<qor::Coordinates> lists[2] = {Points(1000, 10.0), Points(500, 20.0)};
    QObject owner;
    Qorvane::Q472QObjectList<Qorvane::Coordinates, qor::Coordinates> list(&owner);
    list.reset(lists[0]);
    int next = 1;
    for (auto _ : state) {
        list.reset(lists[next]);
        RunDeferredDeletions();
        next ^= 1;
    }
    benchmark::DoNotOptimize(list.count());
}

// What a list without reuse does: every reset deletes the old objects and makes new ones.
void Rebuild(benchmark::State& state)
{
    const qor::List<qor::Coordinates> lists[2] = {Points(1000, 10.0), Points(500, 20.0)};
    QObject owner;
    QVector<Qorvane::Coordinates*> items;
    auto rebuild = [&](const qor::List<qor::Coordinates>& source) {
        for (Qorvane::Coordinates* item : items)
            item->deleteLater();
        items.clear();
        const auto& elements = source->ToStd();
        items.reserve(int(elements.size()));
        for (const qor::Coordinates& element : elements) {
            auto* item = new Qorvane::Coordinates(&owner);
            *item = element;
            items.append(item);
        }
    };
    rebuild(lists[0]);
    int next = 1;
    for (auto _ : state) {
        rebuild(lists[next]);
        RunDeferredDeletions();
        next ^= 1;
    }
    benchmark::DoNotOptimize(items.size());
}

} // namespace

int main(int argc, char** argv)
{
    pz::Platform::Initialize(false);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // An even number of iterations keeps both sides' halves of 1,000 and 500 balanced.
    benchmark::RegisterBenchmark("reset/1000-500/rebuild/alternating", Rebuild)
        ->Iterations(2000)
        ->Repetitions(5)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("reset/1000-500/ours/alternating", Ours)
        ->Iterations(2000)
        ->Repetitions(5)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    qorbench::RatioReporter reporter("rebuild", "ours");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
