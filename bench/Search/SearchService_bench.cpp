// Request-to-completion latency of an offline text search through the API's search service: the
// call makes the offline search object, its run goes to the shared search worker, the object's
// 5 ms timer (the host ticks the main timer in a loop) merges the dataset, fills the caller's
// landmarks and reports completion; 10^3 requests, p50 and p95 in milliseconds. The location
// engine over the maps is a stand-in that answers from a town of 1,200 names by word prefix (the
// engine's result reading is not part of this path's cost), so the figure is the service's own.
// Beside it the same 10^3 queries as SQLite FTS5 prefix MATCHes over the town's names ordered by
// bm25(), 40 names read each ("fts5"). Each run reports one percentile as its time.
//
// The "town_words" pair runs the real offline engine: the town's names written by the map
// writer's search index writer as places of a map opened as the SDK's map database, each request
// one of the names' first words, so that the keyword pass, the index search and the reading of
// 30 places are in the figure ("service"); beside it the same words as whole-word FTS5 MATCHes
// ("fts5").
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/SearchBenchParts.h"
#include "support/SearchTownMap.h"
#include "support/SilentLog.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRequests = 1000;
constexpr int kMaxMatches = 40;
using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using TClock = std::chrono::steady_clock;

struct TPlace {
    std::string name;
    int distance;
};

// The town: 40 first words by 30 kinds ("mill street", "minster square", ...), distances spread.
const std::vector<TPlace>& Town()
{
    static const std::vector<TPlace> town = [] {
        const char* first[] = {"mill", "minster", "market", "church", "castle", "bridge", "river", "garden",
                               "station", "school", "forest", "meadow", "harbour", "tower", "abbey", "orchard",
                               "brook", "chapel", "cross", "dale", "elm", "fern", "glen", "heath",
                               "hill", "lake", "lime", "manor", "moor", "oak", "park", "pine",
                               "pond", "quarry", "rose", "spring", "stone", "vale", "well", "willow"};
        const char* kind[] = {"street", "road", "lane", "square", "way", "close", "court", "gardens",
                              "place", "row", "walk", "yard", "bakery", "cafe", "inn", "pharmacy",
                              "library", "museum", "theatre", "cinema", "hotel", "garage", "bank", "office",
                              "hall", "market", "pool", "green", "terrace", "mews"};
        std::vector<TPlace> out;
        int d = 17;
        for (const char* f : first)
            for (const char* k : kind) {
                d = (d * 7919 + 13) % 5000;
                out.push_back({std::string(f) + " " + k, d});
            }
        return out;
    }();
    return town;
}

// The query of request i: a word prefix of one of the town's first words.
std::string Query(int i)
{
    const std::vector<TPlace>& town = Town();
    const std::string& name = town[std::size_t(i * 37) % town.size()].name;
    return name.substr(0, 2 + i % 3);
}

// The query of request i in the written town: one of the town's first words, whole.
std::string Word(int i)
{
    const std::string& name = Town()[std::size_t(i * 37) % Town().size()].name;
    return name.substr(0, name.find(' '));
}

bool WordPrefix(const std::string& name, const std::string& prefix)
{
    for (std::size_t at = 0; at < name.size(); at = name.find(' ', at) + 1) {
        if (name.compare(at, prefix.size(), prefix) == 0)
            return true;
        if (name.find(' ', at) == std::string::npos)
            break;
    }
    return false;
}

// The location engine's stand-in: a start posts the prefix scan of the town to the shared worker
// and ends the progress as the engine does.
class TownEngine : public qorbench::MaplessEngine {
public:
    static CLocationEngine* Make() { return new TownEngine(); }
    bool StartLocationsSearching(const TSearchInput& input, IProgress* progress, bool) override
    {
        m_pSearchInfo->Reset();
        m_pSearchResults->Clear();
        m_pSearchInfo->m_input = input;
        m_pTask = m_pController->Execute(pz::procedure<void>([this, progress] {
            progress->Begin();
            progress->m_max = 100;
            progress->m_step = 1;
            const pz::StringA text(m_pSearchInfo->m_input.m_text);
            const std::string prefix(text.GetPtr(), text.GetLength());
            for (const TPlace& p : Town())
                if (WordPrefix(p.name, prefix)) {
                    TLocationData r;
                    r.m_Name = pz::StringW(p.name.c_str());
                    r.m_distance = p.distance;
                    r.m_Pos = pz::Vec2<int>(32000000 + p.distance, 154880000);
                    m_pSearchResults->m_locations.push_back(r);
                }
            progress->SetPos(100);
            progress->End();
        }));
        return m_pTask != nullptr;
    }
};

double Percentile(std::vector<double> ms, double p)
{
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size())))];
}

void Report(benchmark::State& state, const std::vector<double>& ms, double p)
{
    state.SetIterationTime(Percentile(ms, p) / 1000.0);
    state.counters["p50_ms"] = Percentile(ms, 0.5);
    state.counters["p95_ms"] = Percentile(ms, 0.95);
    state.SetLabel("10^3 requests");
}

void Service(benchmark::State& state, double p, bool written)
{
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    registry.UseOnlineServices(); // every service offline: the offline object
    std::unique_ptr<qortest::LocationRecordsMap> map;
    if (written) {
        map = std::make_unique<qortest::LocationRecordsMap>(qortest::ELocRecordForm::eCompactArea, 0, false, true);
        std::vector<qortest::TTownPlace> places;
        for (const TPlace& place : Town())
            places.push_back({pz::StringW(place.name.c_str()).GetPtr(), 3});
        pz::shared_ptr<CWorldMapDB> world = pz::make_shared<CWorldMapDB>();
        if (!map->IsValid() || qortest::WriteSearchTown(*map, places).empty() || !map->Publish() ||
            !world->DBReader::CDBReader::Create(map->WorldMapPath().c_str(), nullptr) ||
            !world->DBReader::CDBReader::Open(map->ZoneFolder().c_str())) {
            state.SkipWithError("the written town");
            return;
        }
        registry.m_pWorldMap = world;
    } else {
        CLocationEngine::SetCreateCallback(&TownEngine::Make);
    }
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    qorImpl::CSearchService* service = qorImpl::SDK::GetSearchService();
    qorImpl::CSearchPreferences prefs;
    prefs.SetSearchAddresses(false);
    prefs.SetMaxMatches(kMaxMatches);
    if (written) {
        prefs.SetSearchOnlyOnboard(true);
        const pz::Envelope<int> tile = map->NodeEnvelope();
        prefs.SetReferencePoint(qorImpl::CCoordinates(tile.bottom / 3200000.0, tile.left / 3200000.0, 0));
    } else {
        prefs.SetReferencePoint(qorImpl::CCoordinates(48.4, 10.0, 0));
    }
    qorbench::CountingListener listener;
    std::vector<double> ms;
    int filled = 0;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kRequests; ++i) {
            TLandmarkList* list = new TLandmarkList();
            const std::string q = written ? Word(i) : Query(i);
            const int before = listener.m_completions;
            const TClock::time_point start = TClock::now();
            const int started = service->Search(*list, qor::Listener<qor::IProgressListener>(&listener),
                                                qorImpl::CString(q.c_str(), -1), nullptr, prefs);
            while (started == 0 && listener.m_completions == before)
                timer->TimerEvent();
            ms.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
            const int count = list->GetCount();
            filled += count;
            list->Release();
            if (started != 0 || listener.m_last != 0 || (written && count == 0)) {
                state.SkipWithError("a request did not complete with 0");
                break;
            }
        }
        Report(state, ms, p);
    }
    benchmark::DoNotOptimize(filled);
    IAtomicSearchObj::ReleaseStaticData();
    if (!written)
        CLocationEngine::RemoveCreateCallback();
    CLocationEngine::CExecutionController::Release();
    registry.m_pWorldMap.reset();
}

void Fts5(benchmark::State& state, double p, bool words)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(name, distance UNINDEXED); BEGIN", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        state.SkipWithError("fts5 table");
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, distance) VALUES (?, ?)", -1, &insert, nullptr);
    for (const TPlace& place : Town()) {
        sqlite3_bind_text(insert, 1, place.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, place.distance);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::vector<double> ms;
    int64_t rows = 0;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kRequests; ++i) {
            const std::string match = words ? "name:" + Word(i) : "name:" + Query(i) + "*";
            const TClock::time_point start = TClock::now();
            sqlite3_stmt* query = nullptr;
            sqlite3_prepare_v2(db, "SELECT name, distance FROM t WHERE t MATCH ? ORDER BY bm25(t) LIMIT 40", -1,
                               &query, nullptr);
            sqlite3_bind_text(query, 1, match.c_str(), -1, SQLITE_STATIC);
            std::vector<std::string> names;
            while (sqlite3_step(query) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
            sqlite3_finalize(query);
            ms.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
            rows += int64_t(names.size());
        }
        Report(state, ms, p);
    }
    benchmark::DoNotOptimize(rows);
    sqlite3_close(db);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    for (const auto& percentile : {std::make_pair("p50", 0.5), std::make_pair("p95", 0.95)}) {
        const double p = percentile.second;
        const std::string family = std::string("text_search_") + percentile.first;
        for (const bool written : {false, true}) {
            const std::string at = family + (written ? "_town_words" : "");
            benchmark::RegisterBenchmark((at + "/fts5").c_str(),
                                         [p, written](benchmark::State& s) { Fts5(s, p, written); })
                ->Iterations(1)
                ->Repetitions(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((at + "/service").c_str(),
                                         [p, written](benchmark::State& s) { Service(s, p, written); })
                ->Iterations(1)
                ->Repetitions(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void TearDown() { pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "fts5", "service", RegisterAll, false, TearDown);
}
