// The search-around candidate loop over two tiles of 10^2, 10^3 and 10^4 candidates each, with
// maxima 10 and 1000: every candidate's name matched against a query word, half of them streets
// of a few names each (decorated and merged into earlier results, the whole list scanned for each
// street), the list kept unbounded, then sorted and bounded; beside a Boost.Geometry rtree's
// k-nearest query over the same positions (the floor: no names, no merging). Nanoseconds per
// candidate ("per_cand").
#include "support/BenchMain.h"

#include <Search/SSearchAround.h>
#include <Search/SSearchAround_Controller.h>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<int, 2, bg::cs::cartesian>;

// Tile ids run from 1 to kTiles while the vectors are indexed from 0, so the controller and the
// provider below both subtract 1.
constexpr unsigned kTiles = 2;

struct TCandidate {
    pz::Vec2<int> position; // x is the distance
    std::u16string name;
    uint8 kind;
    uint16 objectType;
};

// The seed depends on perTile alone, so Ours and Rtree, which each call this for themselves, work
// on the same positions. Tile t has x from t * 1000000 up to, but not including, (t + 1) *
// 1000000, which is what CheckTile relies on.
std::vector<std::vector<TCandidate>> Candidates(unsigned perTile)
{
    std::mt19937 random(411 + perTile);
    std::vector<std::vector<TCandidate>> tiles(kTiles);
    for (unsigned t = 0; t < kTiles; ++t) {
        for (unsigned i = 0; i < perTile; ++i) {
            TCandidate c;
            c.position = pz::Vec2<int>(int(t * 1000000 + random() % 1000000), int(random() % 1000000));
            const bool street = i % 2 == 1;
            // Street numbers leave out the tile, so both tiles draw from the same few names: with
            // 100 per tile, 50 streets in each share at most 100 / 20 + 1 = 6 names. Cafe numbers
            // are unique over both tiles, for example 1 * 100 + 4 = 104.
            const std::string name = street ? "Main Street " + std::to_string(random() % (perTile / 20 + 1))
                                            : "Main Cafe " + std::to_string(t * perTile + i);
            c.name.assign(name.begin(), name.end());
            c.kind = street ? 255 : 11;
            c.objectType = street ? 0 : 1;
            tiles[t].push_back(c);
        }
    }
    return tiles;
}

// Tiles in order, reaching from t x 10^6 on; the distance is the position's x.
class BenchController : public ISearchController {
public:
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int, unsigned int maxDistance,
                                    unsigned short*, unsigned int, unsigned int& distance, ePRLocStreetSide& side) override
    {
        // The cast is sound because generated x values are never negative. The outputs are written
        // on acceptance only.
        if (unsigned(position.x) > maxDistance)
            return false;
        distance = unsigned(position.x);
        side = DBReader::ePRLocStreetSide0;
        return true;
    }
    // Tile 1 starts at distance 0 and passes for every radius; tile 2 needs a radius of at least
    // 1000000. An id of 0 would wrap round in the unsigned subtraction.
    bool CheckTile(unsigned int tile, unsigned int radius) const override { return (tile - 1) * 1000000u <= radius; }
    unsigned int GetProgressPos(unsigned int scale) const override
    {
        // Widened to 64 bits before the multiplication so that a large scale can't overflow. The
        // tile list must not be empty, as its size is the divisor.
        return unsigned(uint64(m_cursor) * scale / m_tileList.size());
    }
};

// Keeps a reference to the tiles, which must outlive it. ReadLocations has to come first, then
// GetNextLocationPos, and GetLocation describes the candidate that the last successful step
// reached.
class BenchProvider : public ILocationProvider {
public:
    explicit BenchProvider(const std::vector<std::vector<TCandidate>>& tiles) : m_tiles(tiles) {}
    bool ReadLocations(unsigned int tile) override
    {
        m_tile = &m_tiles[tile - 1];
        // Rewinding here lets one provider serve every iteration of the benchmark.
        m_next = 0;
        return true;
    }
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override
    {
        if (m_next >= m_tile->size())
            return false;
        m_current = &(*m_tile)[m_next++];
        position = m_current->position;
        headings[0] = headings[1] = 0xFFFF;
        locationLimit = 0xFFFFFFFF;
        return true;
    }
    bool GetLocation(TLocationData& record) override
    {
        record.m_Name.SetString(m_current->name.c_str());
        record.m_kind = m_current->kind;
        record.m_objectType = m_current->objectType;
        record.m_boundingBox = pz::Envelope<int>(m_current->position.x, m_current->position.y, m_current->position.x + 10,
                                                 m_current->position.y + 10, false);
        return true;
    }
    bool AllowUnnamedResults() const override { return false; }

private:
    const std::vector<std::vector<TCandidate>>& m_tiles;
    const std::vector<TCandidate>* m_tile = nullptr;
    const TCandidate* m_current = nullptr;
    size_t m_next = 0;
};

void PerCandidate(benchmark::State& state, unsigned perTile)
{
    // The inverted rate gives time per candidate: with 100 per tile, an iteration of 20 us over
    // 200 candidates shows as 100 ns.
    state.counters["per_cand"] =
        benchmark::Counter(double(perTile) * kTiles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state, unsigned perTile, unsigned maximum)
{
    const std::vector<std::vector<TCandidate>> tiles = Candidates(perTile);
    TLocationSearchInfo* info = new TLocationSearchInfo();
    info->m_input.m_type = TSearchInput::eAround;
    // The maximum is narrowed to 16 bits, so a registered value above 65535 would be cut.
    info->m_input.m_maxMatches = uint16(maximum);
    CSearchResults* results = new CSearchResults();
    TLocationSearchToken* token = new TLocationSearchToken();
    token->m_text.SetString(u"main");
    {
        // The inner block ends the driver's life before the objects it was given pointers to are
        // deleted.
        CSSearchAround driver(nullptr, info, results, nullptr, token, 1);
        BenchController controller;
        for (unsigned t = 1; t <= kTiles; ++t)
            controller.m_tileList.push_back(t);
        BenchProvider provider(tiles);
        size_t kept = 0;
        for (auto _ : state) {
            // Emptied inside the timed loop, so each run starts without the previous run's results
            // and the clearing counts towards the time.
            results->Clear();
            // The limit lies above every generated distance, the largest possible being 1999999.
            if (!driver.SearchLocations(&controller, &provider, 0xFFFFFFFF)) {
                state.SkipWithError("the run failed");
                break;
            }
            kept += results->GetCount();
        }
        benchmark::DoNotOptimize(kept);
        results->Clear();
    }
    delete token;
    delete results;
    delete info;
    PerCandidate(state, perTile);
}

void Rtree(benchmark::State& state, unsigned perTile, unsigned maximum)
{
    const std::vector<std::vector<TCandidate>> tiles = Candidates(perTile);
    std::vector<TPoint> points;
    for (const auto& tile : tiles)
        for (const TCandidate& c : tile)
            points.push_back(TPoint(c.position.x, c.position.y));
    // Built before the loop, so only the query is timed.
    const bgi::rtree<TPoint, bgi::quadratic<16>> tree(points.begin(), points.end());
    std::vector<TPoint> out;
    size_t kept = 0;
    for (auto _ : state) {
        out.clear();
        // Nearness here is measured over both coordinates from the origin, while BenchController
        // takes x alone, so the two sides need not pick the same candidates. With 100 per tile and
        // a maximum of 1000, all 200 points come back.
        tree.query(bgi::nearest(TPoint(0, 0), maximum), std::back_inserter(out));
        kept += out.size();
    }
    benchmark::DoNotOptimize(kept);
    // Divides by all candidates, not by the points returned, to keep the figure comparable with
    // the search's.
    PerCandidate(state, perTile);
}

void RegisterAll()
{
    // Registers both sides for each size and maximum, twelve benchmarks in all. The lambdas
    // capture by value because they run after these loop variables are gone.
    for (unsigned perTile : {100u, 1000u, 10000u}) {
        for (unsigned maximum : {10u, 1000u}) {
            const std::string detail = std::to_string(perTile) + "_per_tile/max" + std::to_string(maximum);
            benchmark::RegisterBenchmark(("search_around/rtree/" + detail).c_str(),
                                         [perTile, maximum](benchmark::State& s) { Rtree(s, perTile, maximum); })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("search_around/search/" + detail).c_str(),
                                         [perTile, maximum](benchmark::State& s) { Ours(s, perTile, maximum); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace

// The two words are the middle parts of the names given in RegisterAll, such as
// search_around/rtree/100_per_tile/max10.
int main(int argc, char** argv) { return qorbench::RunWithPlatform(argc, argv, "rtree", "search", RegisterAll, true); }
