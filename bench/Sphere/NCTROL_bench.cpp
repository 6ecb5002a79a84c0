// The occupancy mask at 1920 x 1080 beside mapnik's quad-tree label collision detector on the same
// boxes: the clear of a used mask, 10^4 test-then-add placements of 40 x 16 boxes, a thick run of
// 100 points (mapnik: the bounding boxes of its segments), and 10^4 segment tests (mapnik: the
// segment's bounding box) against a screen of placed boxes. Times are per operation.
#include "support/BenchMain.h"

#include <Sphere/Labels/NCTROL.h>

#include <mapnik/label_collision_detector.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// kOps is both the number of boxes and the number of segments, and the item count that turns an
// iteration's time into a time per operation.
constexpr int kW = 1920, kH = 1080, kOps = 10000;

struct TBox {
    int x, y;
};
// A start point, a unit direction and a length: the end lies at x + dx * length, y + dy * length.
struct TSeg {
    float x, y, dx, dy, length;
};

// One generator with a fixed seed feeds the boxes, then the run, then the segments. Changing the
// number of draws in one part changes the data of the parts after it.
struct TData {
    std::vector<TBox> boxes;
    std::vector<pz::Vec2<int>> run;
    std::vector<TSeg> segs;
    TData()
    {
        std::mt19937 rng(11);
        // The largest corner, 1879 and 1063, plus the box size of 40 x 16 ends at 1919 and 1079,
        // still inside the screen.
        std::uniform_int_distribution<int> xs(0, kW - 41), ys(0, kH - 17);
        for (int i = 0; i < kOps; ++i)
            boxes.push_back({xs(rng), ys(rng)});
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        int x = kW / 2, y = kH / 2;
        // A random walk from the centre, with the point stored before the step is taken. The first
        // point is (960, 540), and an angle of 0 leads to (990, 540). Steps are cut to whole
        // pixels and held inside the screen.
        for (int i = 0; i < 100; ++i) {
            run.push_back(pz::Vec2<int>(x, y));
            const float a = angle(rng);
            x = std::min(std::max(x + int(30 * std::cos(a)), 0), kW - 1);
            y = std::min(std::max(y + int(30 * std::sin(a)), 0), kH - 1);
        }
        // A margin of 50 is more than the segment length of 40, so no segment leaves the screen
        // whatever its direction.
        std::uniform_real_distribution<float> fx(50.0f, kW - 50.0f), fy(50.0f, kH - 50.0f);
        for (int i = 0; i < kOps; ++i) {
            const float a = angle(rng);
            segs.push_back({fx(rng), fy(rng), std::cos(a), std::sin(a), 40.0f});
        }
    }
};

const TData& Data()
{
    // Built on the first call and shared by both sides afterwards.
    static const TData data;
    return data;
}

mapnik::box2d<double> Box(const TBox& b) { return mapnik::box2d<double>(b.x, b.y, b.x + 40, b.y + 16); }
pz::Envelope<int> Env(const TBox& b) { return pz::Envelope<int>(b.x, b.y, b.x + 40, b.y + 16, false); }

mapnik::box2d<double> Screen() { return mapnik::box2d<double>(0, 0, kW, kH); }

// Ends with a reset, so a benchmark begins with a cleared mask of the full screen size.
void MakeMask(NCTROL& mask)
{
    mask.Create(pz::Envelope<int>(0, 0, kW, kH, false));
    mask.DPIUpdate(96);
    mask.Reset();
}

// The same boxes are placed: a box is added only when its test finds room.
void Place(NCTROL& mask, size_t& placed)
{
    // First come, first served: a box that overlaps one placed earlier is dropped and blocks
    // nothing later. The count is added to, not restarted, so callers that loop divide it by their
    // iterations.
    for (const TBox& b : Data().boxes)
        if (!mask.Intersects(Env(b))) {
            mask.Add(Env(b));
            ++placed;
        }
}
void Place(mapnik::label_collision_detector4& det, size_t& placed)
{
    for (const TBox& b : Data().boxes)
        if (det.has_placement(Box(b))) {
            det.insert(Box(b));
            ++placed;
        }
}

void ResetOurs(benchmark::State& state)
{
    NCTROL mask;
    MakeMask(mask);
    for (auto _ : state) {
        // One small box makes the mask dirty, so every reset has something to clear. Its cost is
        // included in the time.
        mask.Add(pz::Envelope<int>(0, 0, 1, 1, false));
        mask.Reset();
    }
    benchmark::DoNotOptimize(mask.GetImage());
}
void ResetMapnik(benchmark::State& state)
{
    mapnik::label_collision_detector4 det(Screen());
    for (auto _ : state) {
        det.insert(mapnik::box2d<double>(0, 0, 1, 1));
        det.clear();
    }
}

void PlaceOurs(benchmark::State& state)
{
    NCTROL mask;
    MakeMask(mask);
    size_t placed = 0;
    for (auto _ : state) {
        mask.Add(pz::Envelope<int>(0, 0, 1, 1, false));
        mask.Reset();
        Place(mask, placed);
    }
    // Each iteration starts from an empty mask with the same boxes and adds the same number, so
    // the average is the count of one iteration.
    state.counters["placed"] = double(placed) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kOps);
}
void PlaceMapnik(benchmark::State& state)
{
    size_t placed = 0;
    for (auto _ : state) {
        // A new detector for each iteration takes the place of the reset, so making and destroying
        // it is timed too.
        mapnik::label_collision_detector4 det(Screen());
        Place(det, placed);
    }
    state.counters["placed"] = double(placed) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kOps);
}

void LineOurs(benchmark::State& state)
{
    NCTROL mask;
    MakeMask(mask);
    const std::vector<pz::Vec2<int>>& run = Data().run;
    // The mask is not cleared between iterations: from the second one on, the run is drawn over
    // its own pixels.
    for (auto _ : state)
        mask.Add(run.data(), int(run.size()), 8.0f);
    benchmark::DoNotOptimize(mask.GetImage());
}
void LineMapnik(benchmark::State& state)
{
    mapnik::label_collision_detector4 det(Screen());
    const std::vector<pz::Vec2<int>>& run = Data().run;
    for (auto _ : state) {
        // Starts at the second point, as each box spans a point and the one before it: 100 points
        // give 99 boxes.
        for (size_t k = 1; k < run.size(); ++k) {
            const pz::Vec2<int>& a = run[k - 1];
            const pz::Vec2<int>& b = run[k];
            det.insert(mapnik::box2d<double>(a.x - 4, a.y - 4, b.x + 4, b.y + 4));
        }
        // Emptied outside the timing. Without this the tree would grow by 99 boxes with every
        // iteration.
        state.PauseTiming();
        det.clear();
        state.ResumeTiming();
    }
}

void SegmentsOurs(benchmark::State& state)
{
    NCTROL mask;
    MakeMask(mask);
    size_t placed = 0, hits = 0;
    // The obstacles are placed once, before the timing. The loop only asks questions of the mask,
    // so each iteration finds the same hits.
    Place(mask, placed);
    std::vector<NTSeg> segs;
    for (const TSeg& s : Data().segs)
        segs.push_back({s.x, s.y, s.dx, s.dy, s.length});
    for (auto _ : state)
        for (const NTSeg& s : segs)
            hits += mask.Intersects(&s, 1);
    state.counters["hit"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kOps);
}
void SegmentsMapnik(benchmark::State& state)
{
    mapnik::label_collision_detector4 det(Screen());
    size_t placed = 0, hits = 0;
    Place(det, placed);
    std::vector<mapnik::box2d<double>> boxes;
    for (const TSeg& s : Data().segs)
        boxes.emplace_back(s.x, s.y, s.x + s.dx * s.length, s.y + s.dy * s.length);
    // has_placement says that the room is free, so a hit is its negation. A diagonal segment of
    // length 40 has a bounding box of about 28 x 28, which can touch boxes that the segment itself
    // misses, so the two hit counts may differ.
    for (auto _ : state)
        for (const mapnik::box2d<double>& b : boxes)
            hits += !det.has_placement(b);
    state.counters["hit"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kOps);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        // Makes the shared data now, so that its construction does not fall into the first
        // benchmark.
        Data();
        benchmark::RegisterBenchmark("ResetDirty/mapnik/1920x1080", ResetMapnik);
        benchmark::RegisterBenchmark("ResetDirty/ours/1920x1080", ResetOurs);
        benchmark::RegisterBenchmark("PlaceRects10k/mapnik/1920x1080", PlaceMapnik)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("PlaceRects10k/ours/1920x1080", PlaceOurs)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ThickLine100/mapnik/1920x1080", LineMapnik)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ThickLine100/ours/1920x1080", LineOurs)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Segments10k/mapnik/1920x1080", SegmentsMapnik)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Segments10k/ours/1920x1080", SegmentsOurs)->Unit(benchmark::kMicrosecond);
    }, true);
}
