// The tunnel handler's position queries on a laid-out path through a 1 km tunnel of 200 points
// (tools/MapWriter), beside GeographicLib's GeodesicLine::Position advancing the same distances
// along the same polyline on WGS84:
// - DeadReckon/tunnel: GetPosition without a satellite position, 0.1 s at 10 m/s (1.05 m) per
//   query along the path; DeadReckon/geographiclib: the same walk, one line per segment, Position
//   at the offset within it;
// - Snap/tunnel: GetPosition with a satellite position 5 m beside the path, 1.05 m further on,
//   course along the path: the whole remaining path is in the snap (runs of it out of reach
//   passed over on their boxes) and it is cut at the winning segment;
//   Snap/geographiclib: the same advance as above;
// - Entry/tunnel: ForceTunnelEntry over a chain of tunnel links longer than 25 km (links cached);
// - Detect/airplane: DoDetection 300 m beside a road (the 100 m search finds nothing, the 500 m one
//   the road), its elevation profile read.
// The path is laid out afresh (untimed) whenever it runs short. Times in ns per query for the
// first two (the closing table gives ours over the peer's, target at most 1), in us for the rest.
//
// Two runs each of the snap before and after its boxes, back to back on a shared machine (load 13
// to 18; medians of 5 repetitions, spread under 8 %): snapping 107 ns against 107 ns and 142 ns
// against 143 ns, ratios 1.00 and 0.99 (before: 586 ns against 106 ns and 629 ns against 137 ns,
// ratios 5.5 and 4.6). The snap measures only the segments within reach of the position, two or
// three here, in the path's order; the rest is passed over on boxes around runs of the laid-out
// path. About half of what remains is the foot points and their distances, then the winner's
// course. With the matcher's point equality, null test, distance and foot point inline, six runs
// at load 14: 0.88 to 0.99 (99 to 130 ns against 107 to 148 ns). Dead reckoning 52.7 ns against
// 107 ns, ratio 0.49; entry over the chain 1.56 us (the boxing of the path included); the
// aeroplane check 14.6 us.
#include "support/BenchMain.h"

#include <EventSource/MapMatching/AirplaneModeHandler.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/TunnelHandler.h>

#include "EventSource/MapMatching/TunnelLayoutFixture.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using esm::mm::AirplaneModeHandler;
using esm::mm::MapDataHandler;
using esm::mm::RawState;
using esm::mm::TLatLon;
using esm::mm::TunnelHandler;
using qortest::road::L;

constexpr float kSpeed = 10.0f;
constexpr double kStep = 0.1;
constexpr float kAdvance = float(kStep) * 1.0499999523162842f * kSpeed;

struct TMap {
    explicit TMap(const std::vector<L>& links)
    {
        if (!map.OpenJson(qortest::MapDataHandlerJson(qortest::road::Links(links),
                                                      R"({"name": "x", "points": [[0, 0], [100, 0]]})", true)) ||
            !toolbox.Open(map.Reader())) {
            std::fprintf(stderr, "map: %s\n", map.Error().c_str());
            return;
        }
        handler = MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
    }
    ~TMap()
    {
        handler.reset();
        toolbox.Close();
    }
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::shared_ptr<MapDataHandler> handler;
};

// A 1 km tunnel southwards in 199 segments, then 150 m of open road with a flat profile at 200 m.
std::vector<L> Tunnel()
{
    L t{"t", 3, {}, {}, {"a"}, 0, false, qortest::road::kTunnel};
    for (int i = 0; i < 200; ++i)
        t.points.push_back({0.0, 700.0 - 1000.0 * i / 199.0});
    return {t, {"a", 3, {{0, -300}, {0, -375}, {0, -450}}, {"t"}, {}, 0, false, R"(, "elevation": [200, 200])"}};
}

std::unique_ptr<TMap> g_tunnel, g_chain;
// Made and dropped while the platform runs (its path lives on the platform's heap).
std::unique_ptr<TunnelHandler> g_laidOut;
// The laid-out path in degrees and the WGS84 line of each segment.
std::vector<GeographicLib::GeodesicLine> g_lines;
std::vector<double> g_lengths;
// Satellite positions 5 m beside the path, one per advance.
std::vector<TLatLon> g_beside;

void Prepare()
{
    g_tunnel.reset(new TMap(Tunnel()));
    g_chain.reset(new TMap(qortest::road::TunnelChain()));
    if (!g_tunnel->handler || !g_chain->handler)
        return;
    g_laidOut.reset(new TunnelHandler());
    g_laidOut->SetMapDataHandler(g_tunnel->handler.get());
    g_laidOut->ForceTunnelEntry(1.0, g_tunnel->map.Id("t"), true, kSpeed, nullptr);
    const GeographicLib::Geodesic& wgs = GeographicLib::Geodesic::WGS84();
    double total = 0;
    for (size_t i = 0; i + 1 < g_laidOut->m_path.size(); ++i) {
        const TLatLon a = TLatLon(g_laidOut->m_path[i].m_lat, g_laidOut->m_path[i].m_lon).toDeg();
        const TLatLon b = TLatLon(g_laidOut->m_path[i + 1].m_lat, g_laidOut->m_path[i + 1].m_lon).toDeg();
        g_lines.push_back(wgs.InverseLine(a.m_lat, a.m_lon, b.m_lat, b.m_lon));
        g_lengths.push_back(g_lines.back().Distance());
        total += g_lengths.back();
    }
    // Beside the path, east of it (the path runs south), at each advance.
    const TLatLon first(g_laidOut->m_path[0].m_lat, g_laidOut->m_path[0].m_lon);
    const double east = 5.0 / (TLatLon::kEarthRadius * std::cos(first.m_lat));
    for (double s = kAdvance; s < total - 200.0; s += kAdvance) {
        const TLatLon p(first.m_lat - s / TLatLon::kEarthRadius, first.m_lon + east);
        g_beside.push_back(p);
    }
    std::printf("path: %zu points, %.1f m on WGS84; %zu snap positions\n", g_laidOut->m_path.size(), total,
                g_beside.size());
}

void DeadReckonPeer(benchmark::State& state)
{
    size_t seg = 0;
    double offset = 0, lat = 0, lon = 0;
    for (auto _ : state) {
        offset += double(kAdvance);
        while (offset > g_lengths[seg]) {
            offset -= g_lengths[seg];
            if (++seg == g_lengths.size())
                seg = 0, offset = 0;
        }
        g_lines[seg].Position(offset, lat, lon);
        benchmark::DoNotOptimize(lat);
        benchmark::DoNotOptimize(lon);
    }
}

void SnapPeer(benchmark::State& state) { DeadReckonPeer(state); }

void DeadReckonOurs(benchmark::State& state)
{
    TunnelHandler th = *g_laidOut;
    double t = 1.0;
    for (auto _ : state) {
        t += kStep;
        const esm::mm::TTunnelPosition p = th.GetPosition(t, false, TLatLon(), 250.0f, -1.0f, -1.0f);
        benchmark::DoNotOptimize(p);
        if (th.m_path.size() < 8) {
            state.PauseTiming();
            th = *g_laidOut;
            t = 1.0;
            state.ResumeTiming();
        }
    }
}

void SnapOurs(benchmark::State& state)
{
    TunnelHandler th = *g_laidOut;
    double t = 1.0;
    size_t i = 0;
    for (auto _ : state) {
        t += kStep;
        const esm::mm::TTunnelPosition p = th.GetPosition(t, true, g_beside[i], 5.0f, kSpeed, 3.1415927f);
        benchmark::DoNotOptimize(p);
        // The satellite account would reset the handler after 3 s; the workload is the snap.
        th.m_gpsTime = 0.0f;
        if (++i == g_beside.size()) {
            state.PauseTiming();
            th = *g_laidOut;
            t = 1.0;
            i = 0;
            state.ResumeTiming();
        }
    }
}

void EntryOurs(benchmark::State& state)
{
    TunnelHandler th;
    th.SetMapDataHandler(g_chain->handler.get());
    const uint64 first = g_chain->map.Id("c0");
    for (auto _ : state) {
        th.ResetAll();
        th.ForceTunnelEntry(1.0, first, true, 30.0f, nullptr);
        benchmark::DoNotOptimize(th.m_path.size());
    }
}

void DetectOurs(benchmark::State& state)
{
    AirplaneModeHandler air;
    air.SetMapDataHandler(g_tunnel->handler.get());
    air.m_altitude = 800;
    air.m_speed = 60;
    RawState raw;
    const TLatLon a = g_tunnel->handler->GetLink(g_tunnel->map.Id("a"), true)->m_points[1].toRad();
    raw.m_pos = TLatLon(a.m_lat, a.m_lon + 300.0 / (TLatLon::kEarthRadius * std::cos(a.m_lat)));
    bool flying = false;
    if (!air.DoDetection(raw, flying) || !flying)
        state.SkipWithError("no verdict");
    for (auto _ : state) {
        benchmark::DoNotOptimize(air.DoDetection(raw, flying));
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "geographiclib", "tunnel",
        [] {
            Prepare();
            if (g_lines.empty() || g_beside.empty()) {
                std::fprintf(stderr, "no path laid out\n");
                return;
            }
            benchmark::RegisterBenchmark("DeadReckon/geographiclib", DeadReckonPeer);
            benchmark::RegisterBenchmark("DeadReckon/tunnel", DeadReckonOurs);
            benchmark::RegisterBenchmark("Snap/geographiclib", SnapPeer);
            benchmark::RegisterBenchmark("Snap/tunnel", SnapOurs);
            benchmark::RegisterBenchmark("Entry/tunnel", EntryOurs)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Detect/airplane", DetectOurs)->Unit(benchmark::kMicrosecond);
        },
        false, [] {
            g_laidOut.reset();
            g_tunnel.reset();
            g_chain.reset();
        });
}
