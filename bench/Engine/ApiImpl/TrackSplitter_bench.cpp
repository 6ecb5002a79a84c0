// Both track splitters on wandering tracks of 10^4 to 10^6 points (10 m steps whose heading
// drifts, so that the track crosses itself now and then). The loop search beside the same
// near-box search in a Boost.Geometry rtree, every segment's box queried against all; the split by
// length beside GeographicLib's geodesic running distance over the same points, cut by the same
// rule.
#include "support/BenchMain.h"
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/TrackSplitter.h>
#include <Platform/Math/Geometry2D.h>
#include <Routing/RoutingParams.h>

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
// GCC 12 sees the rtree's sorted element buffers as maybe uninitialised (they are filled before use).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoxPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Value = std::pair<Box, unsigned>;

// Kept in std:: storage: the cache outlives the platform's heap.
struct Track {
    std::vector<pz::Vec2<int>> points;
    pz::Envelope<int> bounds;
};

// A seeded wandering walk near 48 degrees north: steps of 8 to 12 m, heading drifting up to 10
// degrees a step.
const Track& TrackOf(std::size_t n)
{
    static std::vector<std::pair<std::size_t, Track>> made;
    for (auto& entry : made)
        if (entry.first == n)
            return entry.second;
    std::mt19937 gen{unsigned(n)};
    std::uniform_real_distribution<double> turn(-10, 10), step(8, 12);
    Track t;
    double lat = 48.0, lon = 11.0, heading = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const pz::Vec2<int> p(int(std::lround(lon * 3200000)), int(std::lround(lat * 3200000)));
        t.points.push_back(p);
        t.bounds.Compute(p);
        heading += turn(gen) * M_PI / 180;
        const double metres = step(gen);
        lat += metres * std::cos(heading) / 111229.0;
        lon += metres * std::sin(heading) / (111229.0 * std::cos(lat * M_PI / 180));
    }
    made.emplace_back(n, std::move(t));
    return made.back().second;
}

using TSplit = bool (*)(pz::vector<pz::Vec2<int>>&, const pz::Envelope<int>&, pz::vector<uint32>&,
                       pz::vector<float>*);

// Either of ours on a fresh copy of the points, which the loop search thins.
void Ours(benchmark::State& state, std::size_t n, TSplit split)
{
    const Track& track = TrackOf(n);
    for (auto _ : state) {
        pz::vector<pz::Vec2<int>> points;
        points.assign(track.points.begin(), track.points.end());
        pz::vector<uint32> cuts;
        split(points, track.bounds, cuts, nullptr);
        benchmark::DoNotOptimize(cuts.size());
    }
}

// The same plane, the same near boxes (the leg's box grown by half the step) and the same rule:
// the last later segment more than a loop's length along whose box meets this one's.
void LoopsRtree(benchmark::State& state, std::size_t n)
{
    const Track& track = TrackOf(n);
    const IRoutingParameters::TTrackParams params = CRoutingParams::Instance()->GetTrackParams();
    const int h = int(2 * (params.m_splitGeometryA / 2));
    for (auto _ : state) {
        CWGS84Utils plane;
        plane.Init(int((int64(track.bounds.top) + track.bounds.bottom) / 2), 0.0);
        std::vector<pz::Vec2<int>> local(n);
        std::vector<uint32> distance(n);
        uint32 running = 0;
        for (std::size_t i = 0; i < n; ++i) {
            local[i] = plane.TransformWGS84ToPixel(track.points[i]);
            if (i) {
                const double square = double(pz::Geometry2D<int>::SquareDistance(local[i - 1], local[i]));
                running += uint32(std::sqrt(square) * 0.5 + 0.5);
            }
            distance[i] = running;
        }
        std::vector<Value> boxes;
        boxes.reserve(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const pz::Vec2<int>& a = local[i];
            const pz::Vec2<int>& b = local[i + 1];
            boxes.emplace_back(Box(BoxPoint(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h),
                                   BoxPoint(std::max(a.x, b.x) + h, std::max(a.y, b.y) + h)),
                               unsigned(i));
        }
        bgi::rtree<Value, bgi::rstar<16>> tree(boxes.begin(), boxes.end());
        std::vector<Value> hits;
        uint64 middles = 0;
        for (const Value& s : boxes) {
            hits.clear();
            tree.query(bgi::intersects(s.first), std::back_inserter(hits));
            unsigned last = 0;
            for (const Value& u : hits)
                if (u.second > last && distance[u.second] - distance[s.second] > params.m_splitGeometryB)
                    last = u.second;
            if (last)
                middles += (distance[s.second] + distance[last]) >> 1;
        }
        benchmark::DoNotOptimize(middles);
    }
}

void LengthGeographicLib(benchmark::State& state, std::size_t n)
{
    const Track& track = TrackOf(n);
    const IRoutingParameters::TTrackParams params = CRoutingParams::Instance()->GetTrackParams();
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    for (auto _ : state) {
        std::vector<double> running(n);
        for (std::size_t i = 1; i < n; ++i) {
            double s12;
            geodesic.Inverse(track.points[i - 1].y / 3200000.0, track.points[i - 1].x / 3200000.0,
                             track.points[i].y / 3200000.0, track.points[i].x / 3200000.0, s12);
            running[i] = running[i - 1] + s12;
        }
        const double piece = std::max(running.back() / params.m_splitLengthA, double(params.m_splitLengthB));
        std::vector<uint32> cuts{0};
        double lastCut = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (running[i] - lastCut > piece) {
                cuts.push_back(uint32(i));
                lastCut = running[i];
            }
        cuts.push_back(uint32(n - 1));
        benchmark::DoNotOptimize(cuts.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    using Splitter = TrackTools::CTrackSplitter;
    return qorbench::RunWithPlatform(argc, argv, "rtree,geographiclib", "qor", [] {
        for (std::size_t n : {10000u, 100000u, 1000000u}) {
            const std::string size = "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("loops/rtree" + size).c_str(), LoopsRtree, n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("loops/qor" + size).c_str(), Ours, n, &Splitter::SplitOverGeometry)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("length/geographiclib" + size).c_str(), LengthGeographicLib, n)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("length/qor" + size).c_str(), Ours, n, &Splitter::SplitOverLength)
                ->Unit(benchmark::kMillisecond);
        }
    }, true);
}
