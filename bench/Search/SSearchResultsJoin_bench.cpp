// The record join and the near-duplicate removal beside Boost.Geometry's R-tree (libboost-dev,
// headers) grouping the same grown envelopes.
//
// join_rank8: JoinSimilarRecords by contour contact at rank 8 over 10^4 street segments of a grid
// town (50 streets east-west and 50 north-south, 100 segments each, every segment covering two
// cells of the cover grid and touching its neighbours; crossing streets share cells but not
// names), with the sort of the two tile lists; beside bgi::rtree (packed) of the segments' cell
// boxes, one bgi::intersects query per segment and a union-find over the hits of equal base.
// similar_pois: RemoveSimilarRecords over 10^4 points of interest (20 categories, 500 names, 10%
// special ones of rank 90, in a 20 km square) beside bgi::rtree of their envelopes grown by 500 m,
// one query per point and the same pair tests on the hits. The records are restored outside the
// timing. Both sides find the same 100 groups and drop the same 523 points.
// The head's figures, median [range] of three repetitions: join 18.35 ms [18.25-19.07] beside
// 6.64 ms [6.63-6.68] (2.76 [2.73-2.88]): the join also merges the texts, folds the fields and
// copies every group record. Near duplicates 961 ms [958-965] beside 18.2 ms [17.7-18.4]
// (52.95 [52.05-54.52]): the removal compares every pair in each of its three passes, the peer
// only the pairs its tree offers.
#include "support/BenchMain.h"
#include "support/SilentLog.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using TBox = bg::model::box<TPoint>;
using TCover = CSSearchResults::TileCover;

constexpr int kStreets = 50;   // each way
constexpr int kSegments = 100; // per street
constexpr int kPois = 10000;
constexpr int kUnitsPerMetre = 29; // at the equator, rounded up: a 500 m box is never too small

struct TRun {
    TLocationSearchInfo info;
    std::unique_ptr<CSSearchEngine> engine;
    std::unique_ptr<CSSearchResults> results;
    std::unique_ptr<pz::deque<TLocationData>> records;
    std::vector<TLocationData> original;
    std::vector<TBox> boxes;      // per record: its cells (join) or its grown envelope (POIs)
    std::vector<TCover> covers;   // per record's cells, in record order
};
TRun* g_pRun = nullptr;

void MakeRun()
{
    g_pRun = new TRun;
    TRun& r = *g_pRun;
    r.engine.reset(new CSSearchEngine(nullptr, &r.info, nullptr, nullptr));
    r.engine->m_searchKind = 1;
    r.results.reset(new CSSearchResults(r.engine.get()));
    r.engine->m_pSearchResults = r.results.get();
    r.records.reset(new pz::deque<TLocationData>);
}

void Restore()
{
    TRun& r = *g_pRun;
    r.results->m_resultRefs.clear();
    r.records->clear();
    for (const TLocationData& d : r.original)
        r.records->push_back(d);
    for (auto it = r.records->begin(); it != r.records->end(); ++it)
        r.results->m_resultRefs.push_back(it);
}

std::u16string Digits(int v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// Street k runs east-west on cell row 2k or north-south on cell column 2k + 1; segment s covers
// cells s and s + 1 along it.
void MakeTown()
{
    TRun& r = *g_pRun;
    r.original.clear();
    r.boxes.clear();
    r.covers.clear();
    for (int way = 0; way < 2; ++way)
        for (int k = 0; k < kStreets; ++k)
            for (int s = 0; s < kSegments; ++s) {
                TLocationData d;
                const std::u16string name =
                    (way ? u"Avenue " : u"Street ") + Digits(k) + u" [Mitte;Stadt;;Land;Deutschland;DEU]";
                d.m_Name.SetString(name.c_str());
                sresult::Rank(d) = 8;
                sresult::Type(d) = 12;
                sresult::Category(d) = 228;
                const int c0 = way ? 2 * k + 1 : s, r0 = way ? s : 2 * k;
                const int c1 = way ? c0 : c0 + 1, r1 = way ? r0 + 1 : r0;
                d.m_Pos = pz::Vec2<int>(c0 * 1000, r0 * 1000);
                d.m_distance = d.m_Pos.x + d.m_Pos.y;
                const uint32 ref = uint32(r.original.size());
                r.original.push_back(d);
                r.boxes.push_back(TBox(TPoint(c0, r0), TPoint(c1, r1)));
                for (int c = c0; c <= c1; ++c)
                    for (int w = r0; w <= r1; ++w)
                        r.covers.push_back(TCover{c, w, ref});
            }
}

size_t Groups(const std::vector<uint32>& parent)
{
    size_t n = 0;
    for (size_t i = 0; i < parent.size(); ++i)
        n += parent[i] == i;
    return n;
}

void JoinOurs(benchmark::State& state)
{
    MakeTown();
    const uint32 n = uint32(g_pRun->original.size());
    pz::vector<TCover> cells, refTiles;
    size_t groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Restore();
        cells.clear();
        refTiles.clear();
        state.ResumeTiming();
        cells.reserve(uint32(g_pRun->covers.size()));
        refTiles.reserve(uint32(g_pRun->covers.size()));
        for (const TCover& c : g_pRun->covers) {
            cells.push_back(c);
            refTiles.push_back(c);
        }
        std::sort(cells.begin(), cells.end(), [](const TCover& a, const TCover& b) {
            return a.m_column != b.m_column ? a.m_column < b.m_column : a.m_row < b.m_row;
        });
        std::sort(refTiles.begin(), refTiles.end(), [](const TCover& a, const TCover& b) { return a.m_ref < b.m_ref; });
        const bool done = g_pRun->results->JoinSimilarRecords(*g_pRun->records, 0, n, 8, true, true, cells, refTiles);
        benchmark::DoNotOptimize(done);
        groups = g_pRun->results->m_resultRefs.size() - n;
    }
    state.counters["groups"] = double(groups);
}

using TTree = bgi::rtree<std::pair<TBox, uint32>, bgi::quadratic<16>>;

// The tree of n boxes, packed at construction; box(i) gives the i-th.
template <class F> TTree PackedTree(size_t n, F box)
{
    std::vector<std::pair<TBox, uint32>> values;
    values.reserve(n);
    for (size_t i = 0; i < n; ++i)
        values.push_back({box(i), uint32(i)});
    return TTree(values.begin(), values.end());
}

uint32 Find(std::vector<uint32>& parent, uint32 i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// The base of a composed text: everything before its first "[".
std::u16string Base(const TLocationData& d)
{
    const std::u16string s = d.m_Name.GetString();
    return s.substr(0, s.find(u'['));
}

void JoinRtree(benchmark::State& state)
{
    MakeTown();
    const size_t n = g_pRun->original.size();
    std::vector<std::u16string> bases;
    for (const TLocationData& d : g_pRun->original)
        bases.push_back(Base(d));
    std::vector<uint32> parent(n);
    std::vector<std::pair<TBox, uint32>> hits;
    for (auto _ : state) {
        const TTree tree = PackedTree(n, [](size_t i) { return g_pRun->boxes[i]; });
        std::iota(parent.begin(), parent.end(), 0u);
        for (size_t i = 0; i < n; ++i) {
            hits.clear();
            tree.query(bgi::intersects(g_pRun->boxes[i]), std::back_inserter(hits));
            for (const auto& h : hits)
                if (h.second != i && bases[h.second] == bases[i]) {
                    const uint32 a = Find(parent, uint32(i)), b = Find(parent, h.second);
                    if (a != b)
                        parent[std::max(a, b)] = std::min(a, b);
                }
        }
        benchmark::DoNotOptimize(parent.data());
    }
    state.counters["groups"] = double(Groups(parent));
}

bool IsSpecial(const TLocationData& d) { return sresult::Rank(const_cast<TLocationData&>(d)) == 90; }

void MakePois()
{
    TRun& r = *g_pRun;
    r.original.clear();
    r.boxes.clear();
    std::mt19937 random(7);
    const int side = 20000 * kUnitsPerMetre;
    const int grow = 500 * kUnitsPerMetre;
    for (int i = 0; i < kPois; ++i) {
        TLocationData d;
        const bool special = i % 10 == 0;
        const std::u16string name = u"Cafe " + Digits(int(random() % 500)) + u" [Mitte;Stadt;;Land;Deutschland;DEU]";
        d.m_Name.SetString(name.c_str());
        sresult::Rank(d) = special ? 90 : 6;
        sresult::Type(d) = 12;
        sresult::Category(d) = special ? 116 : uint16(random() % 20);
        sresult::SubCategory(d) = 1;
        d.m_Pos = pz::Vec2<int>(int(random() % side), int(random() % side));
        d.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84({0, 0}, d.m_Pos));
        r.original.push_back(d);
        r.boxes.push_back(TBox(TPoint(d.m_Pos.x - grow, d.m_Pos.y - grow), TPoint(d.m_Pos.x + grow, d.m_Pos.y + grow)));
    }
}

size_t Dropped()
{
    size_t n = 0;
    for (TLocationData& d : *g_pRun->records)
        n += sresult::Rank(d) == 120;
    return n;
}

void SimilarOurs(benchmark::State& state)
{
    MakePois();
    size_t dropped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_pRun->results->RemoveSimilarRecords());
        state.PauseTiming();
        dropped = Dropped();
        state.ResumeTiming();
    }
    state.counters["dropped"] = double(dropped);
}

void SimilarRtree(benchmark::State& state)
{
    MakePois();
    std::vector<TLocationData>& pois = g_pRun->original;
    const size_t n = pois.size();
    std::vector<std::u16string> cut;
    for (const TLocationData& d : pois) {
        const std::u16string s = d.m_Name.GetString();
        cut.push_back(s.substr(0, s.find(u']')));
    }
    std::vector<char> gone(n);
    std::vector<std::pair<TBox, uint32>> hits;
    for (auto _ : state) {
        const TTree tree = PackedTree(n, [&pois](size_t i) {
            const TPoint p(pois[i].m_Pos.x, pois[i].m_Pos.y);
            return TBox(p, p);
        });
        std::fill(gone.begin(), gone.end(), 0);
        for (size_t i = 0; i < n; ++i) {
            if (gone[i])
                continue;
            hits.clear();
            tree.query(bgi::intersects(g_pRun->boxes[i]), std::back_inserter(hits));
            TLocationData& q = pois[i];
            for (const auto& h : hits) {
                const uint32 j = h.second;
                if (j <= i || gone[j])
                    continue;
                TLocationData& r = pois[j];
                const int64 gap = std::abs(int64(q.m_distance) - r.m_distance);
                if (gap > 500 || CWGS84Utils::GetGlobalDistMWGS84(q.m_Pos, r.m_Pos) > 500)
                    continue;
                const bool special = IsSpecial(q) && IsSpecial(r);
                const bool single = !IsSpecial(q) && !IsSpecial(r) && sresult::Category(q) == sresult::Category(r) &&
                                    cut[i] == cut[j];
                if (!special && !single)
                    continue;
                if (single && q.m_distance > r.m_distance) {
                    gone[i] = 1;
                    break;
                }
                gone[j] = 1;
            }
        }
        benchmark::DoNotOptimize(gone.data());
    }
    state.counters["dropped"] = double(std::count(gone.begin(), gone.end(), 1));
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeRun();
    benchmark::RegisterBenchmark("join_rank8/rtree/10000", JoinRtree)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("join_rank8/search/10000", JoinOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("similar_pois/rtree/10000", SimilarRtree)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("similar_pois/search/10000", SimilarOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    if (g_pRun) {
        g_pRun->results->m_resultRefs.clear();
        g_pRun->records.reset();
        g_pRun->original.clear();
    }
    delete g_pRun;
    g_pRun = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rtree", "search", RegisterAll, true, TearDown);
}
