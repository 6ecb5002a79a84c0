// The route description's link draw data along a city route, as the junction model builder reads
// it: a tile of 900 links (a 300-link route, two side streets at each of its junctions), of 6 to
// 12 points each, in the tests' in-memory storage. At every junction of the route the builder
// reads the incoming route link, its two side streets, the outgoing link, the incoming link once
// more for its points only and the outgoing one again; every 40th junction it looks back 60
// links, past what the cache holds. 50 links are kept:
// - LoadDD/routing: CLinkDD (pz::data_cache, pool point arrays, one point buffer);
// - LoadDD/std: std::unordered_map of keys to a std::list LRU of records with their points in a
//   std::vector, the same reads and copies into a current record and a point buffer.
// Times are per load (the per_load counter); hit_rate is the share of loads answered without the
// map; the closing table gives routing / std (target: at most 1.5).
//
// Medians over 5 repetitions on a shared machine: std 3.13 ms, routing 1.37 ms per route (0.76 us
// per load, hit rate 0.50), ratio 0.44. The peer pays for its 50 list nodes of a whole decoded
// record each, made and freed with every description; the loader's cache chunks come in one
// block and the misses' point arrays from its pool.
#include "support/BenchMain.h"

#include <DBReader/LinkAllData.h>
#include <DBTools/DBTools.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <Routing/Description/LinkDD.h>

#include "support/LinkDrawTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <list>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kRouteLinks = 300, kLinks = 3 * kRouteLinks;
constexpr unsigned kCacheSize = 50;

struct TLoad {
    size_t link;
    bool pointsOnly;
};

struct TCity {
    std::unique_ptr<qortest::LinkRouteMap> map;
    std::unique_ptr<qortest::LinkDrawTile> tile;
    pz::shared_ptr<CDBTools> tools;
    std::vector<TLoad> loads;
    uint32 maxPoints = 0;
};

TCity& City()
{
    static TCity c;
    if (c.map)
        return c;
    qortest::TRouteMapOptions options{false};
    c.maxPoints = options.linkMaxShapePoints;
    c.map.reset(new qortest::LinkRouteMap(options));
    c.map->Storage().m_bKeepReads = false;
    c.tile.reset(new qortest::LinkDrawTile(*c.map));
    std::mt19937 gen(29);
    std::vector<mapwriter::TDetailedLinkDesc> links;
    for (size_t i = 0; i < kLinks; ++i) {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.route.classByte = uint8_t(gen() % 12);
        d.countryField = 0xFFFFFFFEu;
        int32_t x = int32_t(100 + gen() % 2000), y = int32_t(100 + gen() % 2000);
        for (uint32_t p = 0, n = 6 + gen() % 7; p < n; ++p) {
            d.points.emplace_back(x, y);
            x += int32_t(gen() % 41) - 20;
            y += int32_t(gen() % 41) - 20;
        }
        links.push_back(d);
    }
    if (!c.tile->Put(links))
        return c;
    // Route link r is link r; its side streets are kRouteLinks + 2r and kRouteLinks + 2r + 1.
    for (size_t r = 1; r + 1 < kRouteLinks; ++r) {
        c.loads.push_back({r - 1, false});
        c.loads.push_back({kRouteLinks + 2 * r, false});
        c.loads.push_back({kRouteLinks + 2 * r + 1, false});
        c.loads.push_back({r, false});
        c.loads.push_back({r - 1, true});
        c.loads.push_back({r, false});
        if (r % 40 == 0 && r >= 60)
            c.loads.push_back({r - 60, false});
    }
    c.tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, &c.map->Reader());
    return c;
}

// The peer: the same loads with the standard library's map, list and vectors.
class StdLinkDD {
public:
    StdLinkDD(CDBTools& tools, size_t capacity, uint32 maxPoints)
        : m_tools(tools), m_capacity(capacity), m_buffer(maxPoints), m_current(new DBReader::TLinkAllData)
    {
        m_current->m_pPoints = m_buffer.data();
        m_index.reserve(capacity * 2);
    }
    bool LoadDD(uint32 offset, uint32 tileId, bool pointsOnly)
    {
        const uint64_t key = uint64_t(tileId) << 32 | offset;
        const auto found = m_index.find(key);
        if (found != m_index.end()) {
            m_lru.splice(m_lru.begin(), m_lru, found->second);
            const TEntry& e = *found->second;
            if (!pointsOnly) {
                *m_current = e.record;
                m_current->m_pPoints = m_buffer.data();
            }
            m_current->m_nNumPoints = int32(e.points.size());
            std::memcpy(m_buffer.data(), e.points.data(), e.points.size() * sizeof(pz::Vec2<int>));
            return true;
        }
        ++m_misses;
        if (m_lru.size() == m_capacity) {
            m_index.erase(m_lru.back().key);
            m_lru.splice(m_lru.begin(), m_lru, std::prev(m_lru.end()));
        } else {
            m_lru.emplace_front();
        }
        TEntry& e = m_lru.front();
        e.key = key;
        DBReader::TLinkAllData* target = pointsOnly ? &e.record : m_current.get();
        target->m_pPoints = m_buffer.data();
        if (!m_tools.GetLinkDrawData(offset, target, tileId, 0x147F)) {
            m_lru.pop_front();
            return false;
        }
        if (pointsOnly)
            m_current->m_nNumPoints = e.record.m_nNumPoints;
        else
            e.record = *m_current;
        e.points.assign(m_buffer.begin(), m_buffer.begin() + e.record.m_nNumPoints);
        e.record.m_pPoints = nullptr;
        m_index.emplace(key, m_lru.begin());
        return true;
    }
    size_t m_misses = 0;

private:
    struct TEntry {
        uint64_t key = 0;
        DBReader::TLinkAllData record;
        std::vector<pz::Vec2<int>> points;
    };
    CDBTools& m_tools;
    size_t m_capacity;
    std::vector<pz::Vec2<int>> m_buffer;
    std::unique_ptr<DBReader::TLinkAllData> m_current;
    std::list<TEntry> m_lru;
    std::unordered_map<uint64_t, std::list<TEntry>::iterator> m_index;
};

void Counters(benchmark::State& state, size_t loads, size_t misses)
{
    state.counters["per_load"] = benchmark::Counter(double(loads), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
    state.counters["hit_rate"] = loads ? 1.0 - double(misses) / double(loads) : 0.0;
}

void Ours(benchmark::State& state)
{
    TCity& c = City();
    if (!c.tools || c.loads.empty()) {
        state.SkipWithError("no city");
        return;
    }
    for (auto _ : state) {
        // One loader per route description, as the description's builder makes it.
        CLinkDD loader(*c.tools, kCacheSize);
        for (const TLoad& l : c.loads)
            if (!loader.LoadDD(c.tile->Offset(l.link), qortest::DetailedLinksTile::Tile(), l.pointsOnly))
                state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loader.m_current.m_nNumPoints);
    }
    StdLinkDD counting(*c.tools, kCacheSize, c.maxPoints);
    for (const TLoad& l : c.loads)
        counting.LoadDD(c.tile->Offset(l.link), qortest::DetailedLinksTile::Tile(), l.pointsOnly);
    Counters(state, c.loads.size(), counting.m_misses);
}

void Peer(benchmark::State& state)
{
    TCity& c = City();
    if (!c.tools || c.loads.empty()) {
        state.SkipWithError("no city");
        return;
    }
    size_t misses = 0;
    for (auto _ : state) {
        StdLinkDD loader(*c.tools, kCacheSize, c.maxPoints);
        for (const TLoad& l : c.loads)
            if (!loader.LoadDD(c.tile->Offset(l.link), qortest::DetailedLinksTile::Tile(), l.pointsOnly))
                state.SkipWithError("load failed");
        misses = loader.m_misses;
    }
    Counters(state, c.loads.size(), misses);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "routing", [] {
        benchmark::RegisterBenchmark("LoadDD/std", &Peer)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("LoadDD/routing", &Ours)->Unit(benchmark::kMicrosecond);
    }, false, [] {
        // The toolbox and the map go before the platform does.
        TCity& c = City();
        c.tools.reset();
        c.tile.reset();
        c.map.reset();
    });
}
