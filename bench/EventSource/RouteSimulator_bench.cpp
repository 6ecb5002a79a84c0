// The route demo's GetData (one committed move of 0.2 m, 16 ms at 12.5 m/s, and the four
// look-ahead moves of the smoothing, -4, -1, +6 and +12.5 m) on a 200-link route of 5 to 50 points
// per link, beside GeographicLib's GeodesicLine::Position for the same five moves along the same
// polyline on the ellipsoid (its lines and lengths made before the runs), ns per call.
#include "support/BenchMain.h"

#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/RouteSimulator/RouteSimulator.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kLinks = 200;
constexpr double kSpeed = 12.5;
constexpr int64 kStepMs = 16;

struct Polyline {
    std::vector<std::vector<std::pair<double, double>>> links; // (longitude, latitude) per link
};

// A winding road: points 5 to 30 m apart, the course drifting by up to 20 degrees a point.
const Polyline& Road()
{
    static const Polyline road = [] {
        Polyline p;
        std::mt19937 gen(467);
        std::uniform_int_distribution<int> count(5, 50);
        std::uniform_real_distribution<double> step(5, 30), turn(-20, 20);
        const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
        double lat = 48.0, lon = 11.0, course = 30;
        for (int l = 0; l < kLinks; ++l) {
            std::vector<std::pair<double, double>> link{{lon, lat}};
            const int n = count(gen);
            for (int i = 1; i < n; ++i) {
                course += turn(gen);
                g.Direct(lat, lon, course, step(gen), lat, lon);
                link.push_back({lon, lat});
            }
            p.links.push_back(link);
        }
        return p;
    }();
    return road;
}

pz::shared_ptr<esm::datatypes::RouteObjectImpl> RouteOf(const Polyline& road)
{
    pz::shared_ptr<esm::datatypes::RouteObjectImpl> route =
        pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1);
    for (const auto& points : road.links) {
        esm::datatypes::AbstractRouteLink* link = route->AddEmptyRouteLink();
        double length = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            link->AddPointToGeometry(points[i].second, points[i].first);
            if (i > 0) {
                double s;
                GeographicLib::Geodesic::WGS84().Inverse(points[i - 1].second, points[i - 1].first, points[i].second,
                                                         points[i].first, s);
                length += s;
            }
        }
        link->SetLinkLengthM(length);
        link->SetLinkSpeedLimit(kSpeed);
    }
    return route;
}

int64 g_clock = 1700000000000;
int64 BenchClock() { return g_clock; }

// Calls before the vehicle reaches the end of the road, where both sides start over.
std::size_t CallsPerDrive(double roadLength) { return std::size_t(roadLength / (kSpeed * kStepMs / 1000)) - 100; }

// The peer: the road as geodesic segments, a place on it as (segment, offset).
struct GeodesicRoad {
    std::vector<GeographicLib::GeodesicLine> lines;
    std::vector<double> lengths;
    double total = 0;

    explicit GeodesicRoad(const Polyline& road)
    {
        const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
        for (const auto& link : road.links)
            for (std::size_t i = 1; i < link.size(); ++i) {
                lines.push_back(g.InverseLine(link[i - 1].second, link[i - 1].first, link[i].second, link[i].first));
                lengths.push_back(lines.back().Distance());
                total += lengths.back();
            }
    }

    // (segment, offset) moved by d metres, kept on the road.
    void Walk(std::size_t& segment, double& offset, double d) const
    {
        offset += d;
        while (offset > lengths[segment] && segment + 1 < lengths.size()) {
            offset -= lengths[segment];
            ++segment;
        }
        while (offset < 0 && segment > 0) {
            --segment;
            offset += lengths[segment];
        }
        offset = std::min(std::max(offset, 0.0), lengths[segment]);
    }
};

void Ours(benchmark::State& state)
{
    const Polyline& road = Road();
    pz::shared_ptr<esm::datatypes::RouteObjectImpl> route = RouteOf(road);
    sim::RouteSimulator::SetClock(BenchClock);
    sim::RouteSimulator simulator;
    simulator.StartRouteDemo(route);
    const std::size_t calls = CallsPerDrive(GeodesicRoad(road).total);
    std::size_t n = 0;
    int64 t = g_clock;
    for (auto _ : state) {
        g_clock += kStepMs;
        benchmark::DoNotOptimize(simulator.GetData(esm::datatypes::DT_Position, t += kStepMs));
        if (++n == calls) {
            n = 0;
            simulator.StartRouteDemo(route);
            t = g_clock;
        }
    }
    sim::RouteSimulator::SetClock(nullptr);
    state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State& state)
{
    const GeodesicRoad road(Road());
    const std::size_t calls = CallsPerDrive(road.total);
    const double ahead[4] = {-4.0, -1.0, 6.0, 12.5};
    std::size_t n = 0, segment = 0;
    double offset = 0;
    for (auto _ : state) {
        road.Walk(segment, offset, kSpeed * kStepMs / 1000);
        double lat, lon, sumLat = 0, sumLon = 0;
        road.lines[segment].Position(offset, lat, lon);
        sumLat += lat;
        sumLon += lon;
        for (double d : ahead) {
            std::size_t s = segment;
            double o = offset;
            road.Walk(s, o, d);
            road.lines[s].Position(o, lat, lon);
            sumLat += lat;
            sumLon += lon;
        }
        benchmark::DoNotOptimize(sumLat / 5);
        benchmark::DoNotOptimize(sumLon / 5);
        if (++n == calls) {
            n = 0;
            segment = 0;
            offset = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geographiclib", "qor", [] {
        benchmark::RegisterBenchmark("route_demo_get_data/geographiclib/200links", Peer);
        benchmark::RegisterBenchmark("route_demo_get_data/qor/200links", Ours);
    }, true);
}
