// Turn arrow points of 10^4 turns along one route of 100 m zig-zag links: ours cuts the 30 m
// tail and head of each instruction from the route's legacy containers; the peer, GEOS linear
// referencing, projects the turn onto the line of the two links around it and interpolates the
// points 30 m before and after, gathering the shape points between.
#include "support/BenchMain.h"
#include "support/LegacyRouteBuilder.h"
#include <Engine/Navigation/TurnArrowsDataProvider.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <vector>

namespace {

constexpr int kTurns = 10000;
constexpr int kUnitsPerMetre = 100;
constexpr int32 kMetres = 100;

struct TRoute {
    pz::shared_ptr<qortest::FakeRouteSys> route;
    std::vector<qortest::LegacyRouteBuilder::TLinkSpec> links;
};
std::unique_ptr<TRoute> g_route;

// kTurns + 2 links in driving order, each a shallow zig-zag of two segments; instruction i turns
// onto link i + 1.
void MakeRoute()
{
    g_route.reset(new TRoute());
    g_route->route = qortest::FakeRouteSys::New();
    const int step = kMetres * kUnitsPerMetre;
    for (int i = 0; i < kTurns + 2; ++i) {
        qortest::LegacyRouteBuilder::TLinkSpec spec;
        const int x = i * step;
        spec.shape = {pz::Vec2<int>(x, 0), pz::Vec2<int>(x + step / 2, (i % 2 ? 300 : -300)), pz::Vec2<int>(x + step, 0)};
        spec.metres = kMetres;
        spec.type = uint8(3 + i % 3);
        g_route->links.push_back(spec);
    }
    qortest::LegacyRouteBuilder builder(*g_route->route);
    builder.Links(g_route->links);
    for (int i = 0; i < kTurns; ++i)
        builder.Instruction(i + 1);
}

void DropRoute() { g_route.reset(); }

void TurnPointsOurs(benchmark::State& state)
{
    CTurnArrowsDataProvider::CTurnPoints builder(g_route->route);
    pz::vector<pz::Vec2<int>> points;
    int64_t made = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTurns; ++i) {
            uint32 type = 0;
            builder.GetTurnArrowPoints(i, points, type);
            made += int64_t(points.size());
        }
        benchmark::DoNotOptimize(made);
    }
    state.SetItemsProcessed(made);
    state.counters["points/turn"] = double(made) / double(state.iterations()) / kTurns;
}

void TurnPointsGeos(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    int64_t made = 0;
    std::vector<double> out;
    for (auto _ : state) {
        for (int i = 0; i < kTurns; ++i) {
            const auto& before = g_route->links[size_t(i)].shape;
            const auto& after = g_route->links[size_t(i + 1)].shape;
            // The two links as one line; the turn is the shared point.
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 5, 2);
            const pz::Vec2<int> pts[5] = {before[0], before[1], before[2], after[1], after[2]};
            for (unsigned k = 0; k < 5; ++k)
                GEOSCoordSeq_setXY_r(h, seq, k, pts[k].x, pts[k].y);
            GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);
            GEOSGeometry* turn = GEOSGeom_createPointFromXY_r(h, before[2].x, before[2].y);
            const double at = GEOSProject_r(h, line, turn);
            // 30 m of each link, measured along it as the route's metres stand to its units.
            double beforeLength = 0, afterLength = 0;
            for (unsigned k = 0; k < 2; ++k) {
                beforeLength += before[k].Distance(before[k + 1]);
                afterLength += after[k].Distance(after[k + 1]);
            }
            const double from = at - beforeLength * 30.0 / kMetres, to = at + afterLength * 30.0 / kMetres;
            out.clear();
            GEOSGeometry* tail = GEOSInterpolate_r(h, line, from);
            GEOSGeometry* head = GEOSInterpolate_r(h, line, to);
            double x = 0, y = 0;
            GEOSGeomGetX_r(h, tail, &x);
            GEOSGeomGetY_r(h, tail, &y);
            out.push_back(x), out.push_back(y);
            double along = 0;
            for (unsigned k = 0; k < 5; ++k) {
                if (k > 0)
                    along += pts[k - 1].Distance(pts[k]);
                if (along > from && along < to)
                    out.push_back(pts[k].x), out.push_back(pts[k].y);
            }
            GEOSGeomGetX_r(h, head, &x);
            GEOSGeomGetY_r(h, head, &y);
            out.push_back(x), out.push_back(y);
            made += int64_t(out.size() / 2);
            GEOSGeom_destroy_r(h, head);
            GEOSGeom_destroy_r(h, tail);
            GEOSGeom_destroy_r(h, turn);
            GEOSGeom_destroy_r(h, line);
        }
        benchmark::DoNotOptimize(made);
    }
    state.SetItemsProcessed(made);
    state.counters["points/turn"] = double(made) / double(state.iterations()) / kTurns;
    GEOS_finish_r(h);
}

void RegisterAll()
{
    MakeRoute();
    benchmark::RegisterBenchmark("TurnPoints/peer/10000turns", TurnPointsGeos)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TurnPoints/ours/10000turns", TurnPointsOurs)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, DropRoute);
}
