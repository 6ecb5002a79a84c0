// The polygon tilers beside the same coarse-to-fine work done with GEOS's rectangle clip
// (GEOSClipByRect), on the same rings and tiles:
// - Tile/<side>/level: a country-size ring (12,000 points, some 6 degrees across) to levels 10,
//   11 and 12: level 7 first, tiles wholly inside become their target-level ids, boundary pieces
//   are clipped again one level deeper.
// - Merge/<side>/n: n neighbouring strips with shared wobbly borders, tiled at level 10 beforehand;
//   timed is the merge into one owner per tile (ours: MergeResults; the peer: the same rule over
//   std::map and std::set, piece areas from GEOSArea).
// - Server/<side>/n: the server tiler on the n strips, levels 7 to 12.
// Before the runs, the peak resident-set growth of one run of each workload is measured in a
// child process of its own and printed with its ratio.
#include "support/BenchMain.h"
#include "support/PeakRss.h"
#include "support/QTreePolygons.h"
#include <QTreeTools/QTPolygonTiler.h>
#include <QTreeTools/QTServerPolygonTiler.h>

#include <Platform/Math/Geometry2D.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qttools;
using qortest::TRing;
using Pt = pz::Vec2<int>;

// The strips are tiled to this level and GeosMerge must be given the same one: it looks whole
// tiles up by an id built from the level, so another level would find none of them.
constexpr uint32 kMergeLevel = 10;

using TPoints = std::vector<Pt>;
using TRings = std::vector<TRing>;

// The rings live on the C++ heap for the whole program; each run copies them to the platform's
// heap before it is timed, so that nothing of the platform's outlives it.
const TPoints& CountryPoints()
{
    // Built on the first call and never deleted, so the returned reference holds until the process
    // ends.
    static const TPoints* points = [] {
        const TRing ring = qortest::CountryRing(qortest::TilePoint(7, 400.3, 300.6), 9.6e6, 12000);
        return new TPoints(ring.begin(), ring.end());
    }();
    return *points;
}

TRing ToRing(const TPoints& points)
{
    TRing ring;
    ring.assign(points.begin(), points.end());
    return ring;
}

// n neighbouring strips of 2,000,000 x 6,000,000 map units (4,002 points each).
const std::vector<TPoints>& StripPoints(int n)
{
    // References handed out for one n stay valid when another n is added, because std::map does
    // not move its elements.
    static std::map<int, std::vector<TPoints>>* made = new std::map<int, std::vector<TPoints>>();
    std::vector<TPoints>& strips = (*made)[n];
    // An empty vector means that this n has not been made yet; later calls only look it up.
    if (strips.empty())
        strips = qortest::StripPoints(qortest::TilePoint(7, 400.3, 300.6), n, 2.0e6, 6.0e6, 0.3e6, 2000);
    return strips;
}

// The order matters: a strip's index becomes its polygon id on both sides, so the owners of the
// two merges can be compared.
TRings Strips(int n)
{
    TRings rings;
    for (const TPoints& points : StripPoints(n))
        rings.push_back(ToRing(points));
    return rings;
}

// Area in square map units. It is the yardstick both for calling a clipped piece whole and for the
// half-tile rule of the merge.
double TileArea(uint32 level)
{
    const double side = CQTOps::m_QTDefs.GetTileSide(level);
    return side * side;
}

// ---- The peer: GEOS ----

struct Geos {
    // One GEOS context per object. Every geometry made through it has to be destroyed before it is
    // finished, so declare the Geos ahead of whatever holds pieces. Pass it by reference: a copy
    // would finish the same handle a second time.
    Geos() : h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h); }

    // The caller owns the polygon. GEOS accepts a linear ring only if its last point repeats the
    // first, so the ring must come in closed.
    GEOSGeometry* Polygon(const TRing& ring) const
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(ring.size()), 2);
        for (unsigned i = 0; i < ring.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, i, ring[i].x, ring[i].y);
        // Ownership passes inward: the linear ring takes the sequence and the polygon takes the
        // ring, so destroying the polygon frees all three. There are no holes.
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
    }

    // The tile range of the level under the geometry's envelope.
    pz::Envelope<int> Grid(const GEOSGeometry* g, uint32 level) const
    {
        // A clipped piece can have fractional corners where an edge crosses a tile border.
        // Rounding the minimum down and the maximum up keeps the integer envelope around it: x
        // from 10.4 to 20.2 becomes 10 to 21. A tile that comes in only through this rounding is
        // dropped later, when Clip finds nothing in it.
        double x0, y0, x1, y1;
        GEOSGeom_getXMin_r(h, g, &x0);
        GEOSGeom_getYMin_r(h, g, &y0);
        GEOSGeom_getXMax_r(h, g, &x1);
        GEOSGeom_getYMax_r(h, g, &y1);
        pz::Envelope<int> grid;
        CQTOps::m_QTDefs.GetGridEnvelope(pz::Envelope<int>(int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)),
                                                           int(std::ceil(y1)), false),
                                         level, grid);
        return grid;
    }

    // Clips g to the tile: null when nothing is left; *whole tells whether the piece is the tile.
    GEOSGeometry* Clip(const GEOSGeometry* g, uint32 column, uint32 row, uint32 level, bool* whole) const
    {
        // Top goes in as the minimum y and bottom as the maximum, since y grows from top to bottom
        // in these envelopes.
        pz::Envelope<int> t;
        CQTOps::m_QTDefs.GetTileEnvelope(column, row, level, t);
        GEOSGeometry* piece = GEOSClipByRect_r(h, g, t.left, t.top, t.right, t.bottom);
        // GEOS returns null on an error; the caller then sees the same as for a tile that g does
        // not reach, and *whole stays untouched.
        if (!piece)
            return nullptr;
        // An empty result is still an allocated geometry and has to be destroyed.
        if (GEOSisEmpty_r(h, piece)) {
            GEOSGeom_destroy_r(h, piece);
            return nullptr;
        }
        // A piece cannot be larger than its tile, so an area equal to the tile's means full cover.
        // The slack of one part in 10^12 absorbs rounding in the computed area; without it a
        // covered tile could pass for a boundary tile and be clipped again at each level.
        double area = 0;
        GEOSArea_r(h, piece, &area);
        *whole = area >= TileArea(level) * (1 - 1e-12);
        return piece;
    }

    // fn(column, row, piece, whole) for every tile of the level that g reaches; fn owns the piece.
    template <class F> void ForEachPiece(const GEOSGeometry* g, uint32 level, F fn) const
    {
        const pz::Envelope<int> grid = Grid(g, level);
        // The grid is half-open: right and bottom are one past the last column and row.
        for (int r = grid.top; r < grid.bottom; ++r)
            for (int c = grid.left; c < grid.right; ++c) {
                bool whole = false;
                if (GEOSGeometry* piece = Clip(g, uint32(c), uint32(r), level, &whole))
                    fn(c, r, piece, whole);
            }
    }

    GEOSContextHandle_t h;
};

// Owns the pieces in boundary but has no destructor, so Release must be called while the Geos is
// alive. A row exists only once a piece is put in it, and GeosMerge relies on that when it reads a
// row's first and last column.
struct GeosTiling {
    std::set<uint32> whole;
    std::map<int, std::map<int, GEOSGeometry*>> boundary; // row -> column -> piece
};

// Sorts each tile into one of three cases: whole, boundary at the target, or clipped again one
// level deeper. The recursion clips the piece and not the full ring, so the geometry shrinks on
// the way down. g stays the caller's, and level must not start above target, or the recursion
// would miss its end.
void GeosTile(const Geos& geos, const GEOSGeometry* g, uint32 level, uint32 target, GeosTiling& out)
{
    geos.ForEachPiece(g, level, [&](int c, int r, GEOSGeometry* piece, bool whole) {
        if (whole) {
            // A whole tile stands for 2^k by 2^k tiles of the target level. From level 7 to 10, k
            // is 3: column 400 becomes 3200 to 3207, row 300 becomes 2400 to 2407, 64 ids in all.
            // At the target itself k is 0 and the tile's own id goes in.
            const uint32 k = target - level;
            for (uint32 rr = uint32(r) << k; rr < (uint32(r + 1) << k); ++rr)
                for (uint32 cc = uint32(c) << k; cc < (uint32(c + 1) << k); ++cc)
                    out.whole.insert(TTileIdOps::BuildID(cc, rr, target));
            GEOSGeom_destroy_r(geos.h, piece);
        } else if (level == target) {
            // The tiling takes the piece over, so this is the one branch that does not destroy it.
            out.boundary[r][c] = piece;
        } else {
            // The piece is the input of the deeper clips and can be freed only after they return.
            GeosTile(geos, piece, level + 1, target, out);
            GEOSGeom_destroy_r(geos.h, piece);
        }
    });
}

void Release(const Geos& geos, GeosTiling& t)
{
    for (auto& row : t.boundary)
        for (auto& tile : row.second)
            GEOSGeom_destroy_r(geos.h, tile.second);
    t.boundary.clear();
    t.whole.clear();
}

// The merge rule of MergeResults over the peer's tilings.
std::map<int, std::deque<std::pair<uint32, int>>> GeosMerge(const Geos& geos, const std::vector<GeosTiling>& tilings,
                                                           uint32 level)
{
    // The column range starts inverted, so the first piece sets both ends.
    struct Row {
        int minX = INT32_MAX, maxX = INT32_MIN;
        std::vector<size_t> results;
    };
    // Rows are gathered from boundary pieces alone: a tiling joins a row's list only if it has a
    // piece there. The outer loop goes up by index, so each list is ascending and free of
    // duplicates.
    std::map<int, Row> rows;
    for (size_t i = 0; i < tilings.size(); ++i)
        for (const auto& line : tilings[i].boundary) {
            Row& row = rows[line.first];
            row.results.push_back(i);
            // The columns are the sorted keys of a std::map, so its first and last entries give
            // the extent without a scan.
            row.minX = std::min(row.minX, line.second.begin()->first);
            row.maxX = std::max(row.maxX, line.second.rbegin()->first);
        }
    const double tileArea = TileArea(level);
    std::map<int, std::deque<std::pair<uint32, int>>> owners;
    for (const auto& entry : rows) {
        const int y = entry.first;
        std::deque<std::pair<uint32, int>>& out = owners[y];
        // With a single tiling in the row there is nothing to decide: it owns each of its boundary
        // tiles, and no area is computed. Its whole tiles are not listed here.
        if (entry.second.results.size() == 1) {
            const size_t only = entry.second.results[0];
            for (const auto& tile : tilings[only].boundary.at(y))
                out.push_back(std::make_pair(uint32(only), tile.first));
            continue;
        }
        for (int x = entry.second.minX; x <= entry.second.maxX; ++x) {
            // bestArea starts just above zero, so a piece without area never becomes best, though
            // it still counts as first. An index of -1 means none found.
            double bestArea = 2.2250738585072014e-308;
            int best = -1, first = -1, full = -1;
            for (size_t i : entry.second.results) {
                // at() finds the row, since a tiling is listed only for rows where it has pieces.
                const auto& line = tilings[i].boundary.at(y);
                const auto piece = line.find(x);
                if (piece != line.end()) {
                    double area = 0;
                    GEOSArea_r(geos.h, piece->second, &area);
                    if (first < 0)
                        first = int(i);
                    // The comparison is strict, so of two equal areas the lower index keeps the
                    // tile.
                    if (area > bestArea)
                        bestArea = area, best = int(i);
                } else if (tilings[i].whole.count(TTileIdOps::BuildID(uint32(x), uint32(y), level))) {
                    if (first < 0)
                        first = int(i);
                    // Among several full covers the highest index wins, the opposite of the tie
                    // rule for pieces.
                    if (full < 0 || i > size_t(full))
                        full = int(i);
                }
            }
            // No listed tiling reaches this column: a gap inside the row's range, left without an
            // owner.
            if (first < 0)
                continue;
            // A full cover wins unless some piece takes at least half the tile. On a tile of area
            // 100 with a full cover, a largest piece of 30 loses to it and one of 50 or 60 wins.
            // Without a full cover the largest piece owns the tile, and first decides only when
            // all pieces have zero area.
            const int owner = full >= 0 && bestArea / tileArea < 0.5 ? full : best >= 0 ? best : first;
            out.push_back(std::make_pair(uint32(owner), x));
        }
    }
    return owners;
}

// The server tiler's passes with GEOS pieces (null: a whole cover).
struct GeosServer {
    using Pieces = std::vector<std::pair<uint32, GEOSGeometry*>>;

    // Adds the pieces of one polygon to pending, where those of other polygons may already wait
    // under the same tile id. g is only read and stays the caller's.
    void Process(const GEOSGeometry* g, uint32 id, uint32 level)
    {
        geos.ForEachPiece(g, level, [&](int c, int r, GEOSGeometry* piece, bool whole) {
            if (whole) {
                GEOSGeom_destroy_r(geos.h, piece);
                piece = nullptr;
            }
            pending[TTileIdOps::BuildID(uint32(c), uint32(r), level)].push_back(std::make_pair(id, piece));
        });
    }
    // Works level by level. Call it after every polygon has gone through Process at one common
    // start level: a tile seen with a single polygon is settled for good, so a later one would be
    // missed.
    void Run(uint32 stop)
    {
        while (!pending.empty()) {
            // The swap leaves pending empty to collect the next level while this one is walked, so
            // the map being iterated is never changed.
            std::map<uint32, Pieces> work;
            work.swap(pending);
            for (auto& tile : work) {
                bool whole = false;
                for (const auto& p : tile.second)
                    whole |= p.second == nullptr;
                // A tile is settled when one polygon is left in it, when some polygon covers it
                // whole, or at the stop level. Two strips that share a level 7 tile are split on
                // to level 8, and so on down to 12 at most.
                if (tile.second.size() == 1 || whole || TTileIdOps::GetLevel(tile.first) == stop) {
                    // The pieces move along with the list, and the destructor frees them from
                    // here.
                    result[tile.first] = std::move(tile.second);
                    continue;
                }
                // No entry is null at this point, because a whole cover would have settled the
                // tile above.
                for (const auto& p : tile.second) {
                    Process(p.second, p.first, TTileIdOps::GetLevel(tile.first) + 1);
                    GEOSGeom_destroy_r(geos.h, p.second);
                }
            }
        }
    }
    // Frees the pieces in result only, as Run ends with pending empty. The referenced Geos must
    // outlive this object.
    ~GeosServer()
    {
        for (auto& tile : result)
            for (const auto& p : tile.second)
                if (p.second)
                    GEOSGeom_destroy_r(geos.h, p.second);
    }

    const Geos& geos;
    std::map<uint32, Pieces> pending, result;
};

// ---- The workloads, once each ----

size_t OursTile(const TRing& country, uint32 level, size_t* whole)
{
    // A new tiler for each run, so its set-up is timed and nothing carries over from the run
    // before.
    CQTPolygonTiler tiler;
    tiler.SetTargetTileLevel(level);
    const auto result = tiler.TilePolygon(country);
    size_t boundary = 0;
    for (auto line = result->GetLines().begin(); line != result->GetLines().end(); ++line)
        boundary += line->second.GetTiles().size();
    *whole = tiler.GetFullyClippedTiles().size();
    return boundary;
}

// Building the polygon and freeing all pieces are part of the timed work. Returns the number of
// boundary tiles; the whole ones go to *whole, as in OursTile.
size_t GeosTileOnce(const Geos& geos, const TRing& country, uint32 level, size_t* whole)
{
    GEOSGeometry* g = geos.Polygon(country);
    GeosTiling t;
    GeosTile(geos, g, 7, level, t);
    size_t boundary = 0;
    for (const auto& row : t.boundary)
        boundary += row.second.size();
    *whole = t.whole.size();
    Release(geos, t);
    GEOSGeom_destroy_r(geos.h, g);
    return boundary;
}

pz::vector<pz::shared_ptr<CQTPolygonTilerResult>> OursStripResults(const TRings& strips)
{
    pz::vector<pz::shared_ptr<CQTPolygonTilerResult>> results;
    CQTPolygonTiler tiler;
    tiler.SetTargetTileLevel(kMergeLevel);
    for (const TRing& ring : strips) {
        results.push_back(tiler.TilePolygon(ring));
        // The id is the index in the vector, the same number GeosMerge reports as owner.
        results.back()->m_id = uint32(results.size() - 1);
    }
    return results;
}

// The caller must Release each tiling before geos goes.
std::vector<GeosTiling> GeosStripTilings(const Geos& geos, const TRings& strips)
{
    std::vector<GeosTiling> tilings(strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
        GEOSGeometry* g = geos.Polygon(strips[i]);
        GeosTile(geos, g, 7, kMergeLevel, tilings[i]);
        GEOSGeom_destroy_r(geos.h, g);
    }
    return tilings;
}

size_t OursServer(const TRings& strips)
{
    CQTServerPolygonTiler tiler;
    tiler.SetStartTileLevel(7);
    tiler.SetStopTileLevel(12);
    for (size_t i = 0; i < strips.size(); ++i)
        tiler.AddPolygon(strips[i], uint32(i));
    tiler.Run();
    return tiler.GetResult().size();
}

size_t GeosServerOnce(const Geos& geos, const TRings& strips)
{
    // The server is destroyed on return, after its size is read and while the caller's geos is
    // still alive.
    GeosServer server{geos, {}, {}};
    for (size_t i = 0; i < strips.size(); ++i) {
        GEOSGeometry* g = geos.Polygon(strips[i]);
        server.Process(g, uint32(i), 7);
        // The polygon can go at once: pending holds clipped pieces, which are geometries of their
        // own.
        GEOSGeom_destroy_r(geos.h, g);
    }
    server.Run(12);
    return server.result.size();
}

// ---- Timed runs ----

void TileGeos(benchmark::State& state)
{
    Geos geos;
    // Copied before the loop, so the copy is not timed. The two counters show whether both sides
    // arrive at the same tiles.
    const TRing country = ToRing(CountryPoints());
    size_t whole = 0, boundary = 0;
    for (auto _ : state)
        boundary = GeosTileOnce(geos, country, uint32(state.range(0)), &whole);
    state.counters["boundary"] = double(boundary);
    state.counters["whole"] = double(whole);
}

void TileOurs(benchmark::State& state)
{
    const TRing country = ToRing(CountryPoints());
    size_t whole = 0, boundary = 0;
    for (auto _ : state)
        boundary = OursTile(country, uint32(state.range(0)), &whole);
    state.counters["boundary"] = double(boundary);
    state.counters["whole"] = double(whole);
}

void MergeGeos(benchmark::State& state)
{
    Geos geos;
    std::vector<GeosTiling> tilings = GeosStripTilings(geos, Strips(int(state.range(0))));
    size_t owners = 0;
    for (auto _ : state) {
        const auto merged = GeosMerge(geos, tilings, kMergeLevel);
        // Reset in each iteration, so the counter gives the owners of one merge and not a running
        // sum.
        owners = 0;
        for (const auto& row : merged)
            owners += row.second.size();
    }
    state.counters["owners"] = double(owners);
    // The pieces need the context to be freed, so this has to come before geos leaves scope.
    for (GeosTiling& t : tilings)
        Release(geos, t);
}

void MergeOurs(benchmark::State& state)
{
    const auto results = OursStripResults(Strips(int(state.range(0))));
    CQTPolygonTiler tiler;
    size_t owners = 0;
    for (auto _ : state) {
        const auto merged = tiler.MergeResults(results);
        owners = 0;
        for (auto row = merged.begin(); row != merged.end(); ++row)
            owners += row->second.m_tileOwners.size();
    }
    state.counters["owners"] = double(owners);
}

void ServerGeos(benchmark::State& state)
{
    Geos geos;
    const TRings strips = Strips(int(state.range(0)));
    size_t tiles = 0;
    for (auto _ : state)
        tiles = GeosServerOnce(geos, strips);
    state.counters["tiles"] = double(tiles);
}

void ServerOurs(benchmark::State& state)
{
    const TRings strips = Strips(int(state.range(0)));
    size_t tiles = 0;
    for (auto _ : state)
        tiles = OursServer(strips);
    state.counters["tiles"] = double(tiles);
}

// ---- Peak resident-set growth of one run, each in a child of its own ----

using qorbench::PeakGrowthMB;

void PrintPeaks()
{
    std::printf("%-28s %12s %12s %8s\n", "peak RSS growth (MB)", "geos", "qttools", "ratio");
    const auto row = [](const std::string& what, const std::function<void()>& peer, const std::function<void()>& ours) {
        // The ratio is ours over the peer's, so below 1 means that we grow less. With no measured
        // growth on the peer's side it prints 0 instead of dividing by zero.
        const double p = PeakGrowthMB(peer), o = PeakGrowthMB(ours);
        std::printf("%-28s %12.1f %12.1f %8.2f\n", what.c_str(), p, o, p > 0 ? o / p : 0.0);
    };
    // Each child copies its rings first: the copy counts the same on both sides.
    size_t whole = 0;
    for (uint32 level : {10u, 11u, 12u})
        row("Tile/level:" + std::to_string(level), [level, &whole] {
            Geos geos;
            GeosTileOnce(geos, ToRing(CountryPoints()), level, &whole);
        }, [level, &whole] { OursTile(ToRing(CountryPoints()), level, &whole); });
    for (int n : {2, 10})
        row("Server/n:" + std::to_string(n), [n] {
            Geos geos;
            GeosServerOnce(geos, Strips(n));
        }, [n] { OursServer(Strips(n)); });
    std::printf("\n");
    // Puts the table out ahead of the benchmark output even when stdout is buffered into a file or
    // pipe.
    std::fflush(stdout);
}

void RegisterAll()
{
    // The rings are made before any child is forked, so that no child counts them.
    CountryPoints();
    // Has to list every n used below and in PrintPeaks; one left out would be made inside a child
    // and counted as its growth.
    for (int n : {2, 4, 6, 8, 10})
        StripPoints(n);
    PrintPeaks();
    // Each pair shares its argument, and the names differ only in the side, geos or qttools, the
    // two words main passes on.
    for (int level : {10, 11, 12}) {
        benchmark::RegisterBenchmark("Tile/geos/level", TileGeos)->Arg(level)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Tile/qttools/level", TileOurs)->Arg(level)->Unit(benchmark::kMillisecond);
    }
    for (int n : {2, 4, 6, 8, 10}) {
        benchmark::RegisterBenchmark("Merge/geos/n", MergeGeos)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Merge/qttools/n", MergeOurs)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    for (int n : {2, 4, 6, 8, 10}) {
        benchmark::RegisterBenchmark("Server/geos/n", ServerGeos)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Server/qttools/n", ServerOurs)->Arg(n)->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "qttools", RegisterAll, true);
}
