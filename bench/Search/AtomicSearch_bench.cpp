// One free-text request end to end over two datasets of 100 results each: the search object is
// made and set up, the request builds its record and starts the run (both datasets answer inside
// their start), and one step of the object's timer, called by hand so that no timer wait is
// timed, merges the results by class and distance, copies 40 of them into landmarks and reports
// completion. Beside it the same request built by hand and answered through a QFutureWatcher over
// QtConcurrent::run: the two result sets merged on a pool thread, the finished signal delivered
// by the event loop, 40 landmarks filled.
#include "support/BenchMain.h"
#include "support/FakeAtomicSearch.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSearchDatasets.h"
#include "support/SearchBenchParts.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPerDataset = 100;
// Well below the 200 merged results, so the limit cuts the list on both sides. Each dataset has 20
// results of every class, so the 40 kept are exactly those of class 0.
constexpr int kMaxMatches = 40;
using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

// Made by arithmetic from the seed, so both benchmarks get the same sets: seed 1 starts with class
// 1 at distance 11, then class 3 at 48. The set is sorted by class and then distance because the
// peer's merge walks both sets in step. Distances do not repeat within a set, so the order is
// unambiguous.
std::vector<qortest::FakeSearchDataset::TResult> Results(int seed)
{
    std::vector<qortest::FakeSearchDataset::TResult> out;
    for (int i = 0; i < kPerDataset; ++i)
        out.push_back({uint8((i * 7 + seed) % 5), uint32((i * 37 + seed * 11) % 1000)});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.resultClass != b.resultClass ? a.resultClass < b.resultClass : a.distance < b.distance;
    });
    return out;
}

void Ours(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    qorImpl::CSearchPreferences prefs;
    prefs.SetSearchAddresses(false);
    prefs.SetMaxMatches(kMaxMatches);
    prefs.SetReferencePoint(qorImpl::CCoordinates(48.0, 11.0, 0));
    qortest::FakeSearchDataset first("a", nullptr, qortest::FakeSearchDataset::eInsideStart);
    qortest::FakeSearchDataset second("b", nullptr, qortest::FakeSearchDataset::eInsideStart);
    first.m_results = Results(1);
    second.m_results = Results(2);
    first.m_number = 1;
    second.m_number = 2;
    const qorImpl::CString text("bakery", -1);
    qorbench::CountingListener listener;
    for (auto _ : state) {
        // The list and the search object are made inside the loop because their setup belongs to
        // the timed request.
        TLandmarkList* list = new TLandmarkList();
        bool deleted = false;
        // Nothing here deletes the object: it goes away by itself at the end of the request and
        // reports that through the flag, which therefore has to outlive it.
        auto* search = new qortest::FakeAtomicSearch(&deleted);
        search->m_maps = {&first, &second};
        search->InitSearch();
        // The listener, preferences and result list must be in place before Search, since the
        // datasets answer while it is still running.
        search->SetListener(IAtomicSearchObj::TListener(&listener));
        search->SetClientPreferences(&prefs, nullptr);
        search->ProvideAddressListForResults(*list);
        search->Search(text);
        // The flag is checked before each step because the object must not be touched once it is
        // set.
        while (!deleted)
            search->TimerEvent();
        // The list is still held here after the search object has gone, until the Release below.
        benchmark::DoNotOptimize(list->GetCount());
        list->Release();
        // The datasets serve all passes, so what they gathered is emptied to keep one pass from
        // burdening the next.
        first.m_fills.clear();
        second.m_fills.clear();
    }
    // The listener counts over all passes. Without this check a request that failed early would
    // show up as a fast one.
    if (listener.m_last != 0 || listener.m_completions != int(state.iterations()))
        state.SkipWithError("a request did not complete with 0");
}

// Holds plain values, so the pool thread can hand over the merged vector without pointing back
// into the two sets.
struct TPeerResult {
    uint8 resultClass;
    uint32 distance;
    pz::Vec2<int> position;
};

void Peer(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk; // the landmark list makes its items through the SDK
    // The pool task reads both sets by reference; they outlive it because each pass waits for the
    // finished signal.
    const auto a = Results(1), b = Results(2);
    qorImpl::CSearchPreferences prefs;
    prefs.SetSearchAddresses(false);
    prefs.SetMaxMatches(kMaxMatches);
    prefs.SetReferencePoint(qorImpl::CCoordinates(48.0, 11.0, 0));
    const qorImpl::CString text("bakery", -1);
    int count = 0;
    for (auto _ : state) {
        TLandmarkList* list = new TLandmarkList();
        auto input = std::make_shared<TSearchInput>();
        input->m_type = 0;
        input->m_filter = prefs.SearchMapPOIs() ? 0x2 : 0;
        input->m_text.SetString(text.GetData(), uint32(text.GetLength()));
        input->m_allowFuzzy = prefs.GetAllowFuzzyResults();
        input->m_routeCorridor = input->m_searchRadius = prefs.GetThresholdDistance();
        input->m_maxMatches = uint16(prefs.MaxMatches());
        // Degrees times 3200000 with the longitude in x: 11 and 48 give 35200000 and 153600000,
        // which fit an int. It is the same place as the reference point in the preferences.
        input->m_refPosition = pz::Vec2<int>(int(11.0 * 3200000.0), int(48.0 * 3200000.0));
        QFutureWatcher<std::vector<TPeerResult>> watcher;
        bool finished = false;
        // Connected before setFuture so that a quickly finished task cannot go unnoticed. The
        // watcher lives on this thread and emits from its event loop, so the landmark list is
        // filled here and not on the pool thread.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] {
            const std::vector<TPeerResult> merged = watcher.result();
            const int n = std::min(int(merged.size()), prefs.MaxMatches());
            for (int i = 0; i < n; ++i) {
                auto* landmark = static_cast<qorImpl::CLandmark*>(list->AppendItem());
                if (!landmark)
                    break;
                landmark->SetResultTag(merged[i].resultClass);
                landmark->SetPosition(merged[i].position);
            }
            finished = true;
        });
        // The copied pointer keeps the request record alive for as long as the task exists.
        watcher.setFuture(QtConcurrent::run([input, &a, &b] {
            std::vector<TPeerResult> merged;
            merged.reserve(a.size() + b.size());
            std::size_t i = 0, j = 0;
            while (i < a.size() || j < b.size()) {
                // When b is used up, the loop condition guarantees that a still has a result.
                // Otherwise the lower class wins, then the shorter distance, and a tie goes to a.
                // The merge starts in class 0 with 10 from a, 20 from b and 45 from a.
                const bool fromA = j == b.size() ||
                                   (i < a.size() && (a[i].resultClass != b[j].resultClass
                                                         ? a[i].resultClass < b[j].resultClass
                                                         : a[i].distance <= b[j].distance));
                if (fromA) {
                    // The x value tells the source: from 1000 for a, from 2000 for b.
                    merged.push_back({a[i].resultClass, a[i].distance, pz::Vec2<int>(1000 + int(i), 7)});
                    ++i;
                } else {
                    merged.push_back({b[j].resultClass, b[j].distance, pz::Vec2<int>(2000 + int(j), 7)});
                    ++j;
                }
            }
            return merged;
        }));
        // Sleeps until an event arrives, and loops because it may be another one. The flag is set
        // only while events are processed on this thread, so it cannot change between the check
        // and the wait.
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        count = list->GetCount();
        benchmark::DoNotOptimize(count);
        list->Release();
    }
    // Looks at the last pass; a list that could not append an item ends up short and is caught
    // here.
    if (count != kMaxMatches)
        state.SkipWithError("the peer copied a wrong count");
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("FreeTextRequest/qtconcurrent/2x100", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FreeTextRequest/search/2x100", Ours)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    qorbench::BenchFlags flags(argc, argv, true);
    // Qt keeps references to the argument count and array, so flags is declared first and outlives
    // app. The application object must exist before the peer runs, whose finished signal needs the
    // event loop.
    QCoreApplication app(flags.Count(), flags.Args());
    return qorbench::RunWithPlatform(flags, "qtconcurrent", "search", RegisterAll);
}
