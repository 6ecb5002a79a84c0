// One part grown point by point (CMarker::AddCoordinate at the end) to 10^3 .. 10^6 points, beside
// an std::vector of points appended with push_back while a bounding box grows over them. Ours also
// keeps the ring's closing copy and the marker's area.
#include "support/BenchMain.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Point = pz::Vec2<int>;

// Both benchmarks grow a list from the same precomputed coordinates, one through CMarker and the
// other through a vector and a hand-kept box. PointOf makes the positions, CoordinatesOf wraps
// them before timing starts, and each iteration begins with an empty container, so growth and
// destruction are part of the time.
Point PointOf(unsigned k)
{
    // The unsigned product wraps, which scatters neighbouring indices without a random generator.
    // Both coordinates stay between 0 and 4194303; index 1 gives (3635633, 1980281).
    const unsigned h = k * 2654435761u;
    return Point(int(h % (1u << 22)), int((h >> 8) % (1u << 22)));
}

std::vector<qorImpl::CCoordinates> CoordinatesOf(unsigned n)
{
    std::vector<qorImpl::CCoordinates> points;
    for (unsigned k = 0; k < n; ++k)
        points.emplace_back(PointOf(k), 0.0);
    return points;
}

void Ours(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    const std::vector<qorImpl::CCoordinates> points = CoordinatesOf(n);
    for (auto _ : state) {
        qorImpl::CMarker marker;
        // Position -1 appends, and 0 is the part that grows.
        for (const qorImpl::CCoordinates& c : points)
            marker.AddCoordinate(c, -1, 0);
        benchmark::DoNotOptimize(marker.GetCore()->m_area);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void Peer(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    const std::vector<qorImpl::CCoordinates> points = CoordinatesOf(n);
    for (auto _ : state) {
        std::vector<Point> part;
        pz::Envelope<int> box;
        for (const qorImpl::CCoordinates& c : points) {
            // The conversion to marker units happens inside the timed loop, and the vector
            // reserves nothing, so its reallocations count too.
            const Point p = qorImpl::MarkerUnitsOf(c);
            part.push_back(p);
            // The first point sets all four sides; otherwise the box would also cover whatever the
            // default envelope holds.
            if (part.size() == 1)
                box = pz::Envelope<int>(p.x, p.y, p.x, p.y, false);
            box.left = std::min(box.left, p.x);
            box.right = std::max(box.right, p.x);
            box.top = std::min(box.top, p.y);
            box.bottom = std::max(box.bottom, p.y);
        }
        benchmark::DoNotOptimize(part.data());
        benchmark::DoNotOptimize(box);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "stdvector", "qor",
        [] {
            // Steps of ten show whether the cost per point stays level as the part grows.
            for (long n : {1000L, 10000L, 100000L, 1000000L}) {
                const std::string size = std::to_string(n);
                benchmark::RegisterBenchmark(("append/stdvector/" + size).c_str(), Peer)->Arg(n);
                benchmark::RegisterBenchmark(("append/qor/" + size).c_str(), Ours)->Arg(n);
            }
        },
        true);
}
