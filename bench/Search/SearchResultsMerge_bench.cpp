// Record merging over 10^4 records. Distant objects: 1,000 clusters of 10 records (members up to
// 850 m apart, clusters 5 km apart, ten clusters sharing a name) merged by MergeDistantObjects,
// beside a union-find over the pairs within 1,000 m that Boost.Geometry's R-tree finds among the
// records of one name. By id: 1,000 object ids of 10 records each merged by MergeRecordsById,
// beside grouping the records by id in a std::unordered_map and keeping the nearest of each group.
// Both sides start every iteration from the same unmerged records.
#include "support/BenchMain.h"

#include <DBTools/WGS84Utils.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Search/LocationEngine.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BPoint, uint32>;

// Divided by the cluster size this gives 1,000 clusters in one workload and 1,000 object ids in
// the other. The benchmark names in main spell out 10000 and do not follow a change here.
constexpr int kRecords = 10000;
constexpr int kCluster = 10;
constexpr int kClustersPerName = 10;
constexpr uint32 kRadius = 1000;
// About 29 units a metre northwards at 50 N and 45 eastwards: 1,100 m either way bounds the search.
constexpr int kNorthUnits = 29;
constexpr int kEastUnits = 45;
// The box reaches 49,500 units east and west and 31,900 north and south. It is larger than the
// radius so that the rounded units per metre lose no pair; the exact distance is tested
// afterwards.
constexpr int kSearchX = 1100 * kEastUnits, kSearchY = 1100 * kNorthUnits;

const pz::Vec2<int> kReference(32000000, 160000000);

// Steps the caller's state and returns its upper 24 bits, because the low bits of such a generator
// repeat after very few steps. Fixed seeds make the records the same for both sides.
uint32 Next(uint32& s)
{
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// The records of the distant-object workload: far from the reference position (link radius
// 1,000 m), each member within 300 m of its cluster's centre.
pz::deque<TLocationData> DistantRecords()
{
    pz::deque<TLocationData> out;
    uint32 s = 11;
    for (int i = 0; i < kRecords; ++i) {
        const int cluster = i / kCluster;
        // Clusters lie on a grid of 40 columns and 25 rows: cluster 41 is in column 1, row 1. The
        // fixed 600,000 units put the first row about 20 km north of the reference.
        const pz::Vec2<int> centre(kReference.x + (cluster % 40) * 5000 * kEastUnits,
                                   kReference.y + 600000 + (cluster / 40) * 5000 * kNorthUnits);
        out.emplace_back();
        TLocationData& r = out.back();
        // Offsets run from -300 to 300 m on each axis, so two members are at most about 850 m
        // apart and within the radius, while neighbouring clusters stay more than 4 km apart.
        r.m_Pos = pz::Vec2<int>(centre.x + (int(Next(s) % 601) - 300) * kEastUnits,
                                centre.y + (int(Next(s) % 601) - 300) * kNorthUnits);
        r.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(kReference, r.m_Pos));
        r.m_rankLevel = 30;
        r.m_kind = 12;
        r.m_objectType = 7;
        pz::StringW name;
        // Clusters 0 to 9 are "Mill 0", clusters 990 to 999 "Mill 99". Equal names in separate
        // clusters mean that the name alone cannot decide a merge.
        name.Format_(u"Mill %d [a;b;c;d;e;DEU]", cluster / kClustersPerName % 100);
        r.m_Name = name;
    }
    return out;
}

pz::deque<TLocationData> IdRecords()
{
    pz::deque<TLocationData> out;
    uint32 s = 5;
    for (int i = 0; i < kRecords; ++i) {
        out.emplace_back();
        TLocationData& r = out.back();
        // Ids run from 1 to 1,000, never 0. They are drawn at random, so a group has ten records
        // on average and its members are scattered over the list.
        r.m_engineRef = uint64(Next(s) % (kRecords / kCluster)) + 1;
        r.m_Pos = pz::Vec2<int>(kReference.x + int(Next(s) % 100000), kReference.y + int(Next(s) % 100000));
        r.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(kReference, r.m_Pos));
        r.m_rankLevel = 30;
        r.m_kind = 12;
        r.m_objectType = 7;
        pz::StringW name;
        // The number follows from the id, but the part in brackets and the tail are drawn per
        // record, so records of one id can differ in name.
        name.Format_(u"Tower %u [q%u;Mitte;Berlin;BE;DE;DEU]%s", uint32(r.m_engineRef % 7), Next(s) % 3,
                     Next(s) % 2 ? u" tail" : u"");
        r.m_Name = name;
    }
    return out;
}

// One engine run's result side over a copy of the records.
struct TRun {
    // The engine holds the address of this record and the results hold the engine, so the order of
    // the members matters: they are destroyed from the last to the first.
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSSearchResults> results;
    pz::deque<TLocationData> records;

    TRun()
    {
        engine.reset(new CSSearchEngine(nullptr, &info, nullptr, nullptr));
        engine->m_position = kReference;
        engine->m_searchKind = 1;
        results.reset(new CSSearchResults(engine.get()));
    }
    void Load(const pz::deque<TLocationData>& from)
    {
        records = from;
        // The references are iterators into the records, so they have to be rebuilt each time the
        // records are replaced.
        results->m_resultRefs.clear();
        for (auto it = records.begin(); it != records.end(); ++it)
            results->m_resultRefs.push_back(it);
    }
};

template <class F> void RunOurs(benchmark::State& state, const pz::deque<TLocationData>& source, F merge)
{
    TRun run;
    size_t dropped = 0;
    for (auto _ : state) {
        // The merge marks records in place, so each pass needs a fresh copy; copying and counting
        // stay outside the timing.
        state.PauseTiming();
        run.Load(source);
        state.ResumeTiming();
        if (!merge(*run.results, run.records))
            state.SkipWithError("merge failed");
        state.PauseTiming();
        dropped = 0;
        // A rank level of 120 marks a record merged into another; all start at 30. The count
        // restarts in each pass, so the last one is reported.
        for (TLocationData& r : run.records)
            dropped += r.m_rankLevel == 120;
        state.ResumeTiming();
    }
    state.counters["kept"] = double(source.size() - dropped);
}

// Made on first use, dropped before the platform stops.
std::unique_ptr<pz::deque<TLocationData>> g_pDistant, g_pById;

// The benchmarks call this before their timed loop, so creating the records is not measured.
const pz::deque<TLocationData>& Distant()
{
    if (!g_pDistant)
        g_pDistant.reset(new pz::deque<TLocationData>(DistantRecords()));
    return *g_pDistant;
}

const pz::deque<TLocationData>& ById()
{
    if (!g_pById)
        g_pById.reset(new pz::deque<TLocationData>(IdRecords()));
    return *g_pById;
}

void DistantOurs(benchmark::State& state)
{
    RunOurs(state, Distant(), [](CSSearchResults& r, pz::deque<TLocationData>& d) { return r.MergeDistantObjects(d); });
}

// Follows the parents to the root, which is its own parent, and shortens the path on the way. With
// 3 to 2 to 1 to 0, looking up 3 links 3 to 1 and returns 0.
uint32 Find(std::vector<uint32>& parent, uint32 x)
{
    while (parent[x] != x)
        x = parent[x] = parent[parent[x]];
    return x;
}

void DistantBoost(benchmark::State& state)
{
    const pz::deque<TLocationData>& source = Distant();
    size_t kept = 0;
    for (auto _ : state) {
        // The records of one name form one tree, as one run of the merge.
        std::unordered_map<std::u16string, std::vector<BValue>> byName;
        // The index travels with the point, so a hit in the tree leads back to its source record
        // and its entry in the parent list.
        for (uint32 i = 0; i < source.size(); ++i)
            byName[std::u16string(source[i].m_Name.GetString())].emplace_back(
                BPoint(source[i].m_Pos.x, source[i].m_Pos.y), i);
        std::vector<uint32> parent(source.size());
        std::iota(parent.begin(), parent.end(), 0u);
        std::vector<BValue> near;
        for (auto& group : byName) {
            // Grouping and tree building are part of the timed work, as this side also starts from
            // unprepared records.
            bgi::rtree<BValue, bgi::quadratic<16>> tree(group.second.begin(), group.second.end());
            for (const BValue& v : group.second) {
                const int x = bg::get<0>(v.first), y = bg::get<1>(v.first);
                near.clear();
                tree.query(bgi::intersects(BBox(BPoint(x - kSearchX, y - kSearchY), BPoint(x + kSearchX, y + kSearchY))),
                           std::back_inserter(near));
                // Taking only higher indices handles each pair once and leaves out the record
                // itself. The distance test is still needed: a corner of the box is over 1,500 m
                // away.
                for (const BValue& w : near)
                    if (w.second > v.second &&
                        CWGS84Utils::GetGlobalDistMWGS84(source[v.second].m_Pos, source[w.second].m_Pos) <= kRadius)
                        parent[Find(parent, w.second)] = Find(parent, v.second);
            }
        }
        // Each root stands for one merged group, so the number of roots is the number of records
        // kept.
        kept = 0;
        for (uint32 i = 0; i < parent.size(); ++i)
            kept += Find(parent, i) == i;
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = double(kept);
}

void ByIdOurs(benchmark::State& state)
{
    RunOurs(state, ById(), [](CSSearchResults& r, pz::deque<TLocationData>& d) { return r.MergeRecordsById(d); });
}

void ByIdMap(benchmark::State& state)
{
    const pz::deque<TLocationData>& source = ById();
    size_t kept = 0;
    for (auto _ : state) {
        std::unordered_map<uint64, uint32> nearest;
        std::vector<uint8> dropped(source.size(), 0);
        for (uint32 i = 0; i < source.size(); ++i) {
            // emplace leaves an existing entry alone and returns it, so a first record becomes the
            // head of its id and later ones are compared with that head.
            auto it = nearest.emplace(source[i].m_engineRef, i);
            if (it.second)
                continue;
            uint32& head = it.first->second;
            // With equal distances the earlier record stays: for 500, 300, 300 the second replaces
            // the first and the third is dropped.
            if (source[i].m_distance < source[head].m_distance) {
                dropped[head] = 1;
                head = i;
            } else {
                dropped[i] = 1;
            }
        }
        // Exactly one head remains per id, so the size of the map is the number kept.
        kept = nearest.size();
        benchmark::DoNotOptimize(dropped.data());
    }
    state.counters["kept"] = double(kept);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "pz", [] {
        benchmark::RegisterBenchmark("distant/peer/10000", &DistantBoost)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("distant/pz/10000", &DistantOurs)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("byid/peer/10000", &ByIdMap)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("byid/pz/10000", &ByIdOurs)->Unit(benchmark::kMicrosecond);
    }, false, [] {
        g_pDistant.reset();
        g_pById.reset();
    });
}
