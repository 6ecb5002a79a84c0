// The result list's two clean-ups over 10,000 records in which every tenth repeats the one before
// it (same name and position) and every tenth, another one, is of the dropped rank class 120:
// RemoveDuplicates and RemovePoorResults beside std::unique with the same neighbour rule and
// std::remove_if, each followed by erase, over a std::deque of the same records (libstdc++). The
// list is made afresh before every run, outside the timing. Microseconds; the target is a ratio
// of at most 2. The head's figures, median of 10 (ratio range): duplicates 500 us beside 515 us,
// 0.97 (0.92-1.13); poor results 419 us beside 391 us, 1.07 (1.00-1.16). Erasing the duplicates
// one at a time from the highest index down, which leaves the same list, took 76 ms (140x).
#include "support/BenchMain.h"
#include "support/SilentLog.h"

#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 10000;

std::vector<TLocationData>* g_pRecords = nullptr;

void MakeRecords()
{
    g_pRecords = new std::vector<TLocationData>();
    g_pRecords->reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        const int place = i % 10 == 9 ? i - 1 : i; // every tenth repeats its predecessor
        TLocationData d;
        const std::string name = "Place " + std::to_string(place) + " [District " + std::to_string(place / 100) + "]";
        d.m_Name = pz::StringW(pz::StringA(name.c_str()));
        d.m_Pos = pz::Vec2<int>(1000 * place, -500 * place);
        d.m_kind = 3;
        d.m_rankLevel = i % 10 == 4 ? 120 : 1;
        d.m_distance = i;
        d.m_contourIds.push_back(uint64(i));
        g_pRecords->push_back(d);
    }
}

// The neighbour rule of RemoveDuplicates for records that the bracketed-name rule leaves alone.
bool SamePlace(const TLocationData& a, const TLocationData& b)
{
    return pz::wcscmp(a.m_Name.GetPtr(), b.m_Name.GetPtr()) == 0 &&
           (a.m_kind == 255 || (a.m_Pos.x == b.m_Pos.x && a.m_Pos.y == b.m_Pos.y));
}

bool Poor(const TLocationData& d) { return d.m_rankLevel >= 120; }

template <class Op> void RunOurs(benchmark::State& state, Op op)
{
    CSearchResults list;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.Clear();
        for (const TLocationData& d : *g_pRecords)
            list.m_locations.push_back(d);
        state.ResumeTiming();
        op(list);
        kept = list.m_locations.size();
    }
    benchmark::DoNotOptimize(kept);
}

template <class Op> void RunStd(benchmark::State& state, Op op)
{
    std::deque<TLocationData> list;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.assign(g_pRecords->begin(), g_pRecords->end());
        state.ResumeTiming();
        op(list);
        kept = list.size();
    }
    benchmark::DoNotOptimize(kept);
}

void DuplicatesOurs(benchmark::State& state)
{
    CWGS84Utils wgs84;
    RunOurs(state, [&](CSearchResults& list) { list.RemoveDuplicates(wgs84); });
}

void DuplicatesStd(benchmark::State& state)
{
    RunStd(state, [](std::deque<TLocationData>& list) {
        list.erase(std::unique(list.begin(), list.end(), SamePlace), list.end());
    });
}

void PoorOurs(benchmark::State& state)
{
    RunOurs(state, [](CSearchResults& list) { list.RemovePoorResults(120); });
}

void PoorStd(benchmark::State& state)
{
    RunStd(state, [](std::deque<TLocationData>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), Poor), list.end());
    });
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeRecords();
    const std::string n = "/" + std::to_string(kRecords);
    benchmark::RegisterBenchmark(("remove_duplicates/std" + n).c_str(), DuplicatesStd)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("remove_duplicates/search" + n).c_str(), DuplicatesOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("remove_poor_results/std" + n).c_str(), PoorStd)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("remove_poor_results/search" + n).c_str(), PoorOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    delete g_pRecords;
    g_pRecords = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "search", RegisterAll, true, TearDown);
}
