// The hit test of a map view's marker collections outside a view: 10^4 point markers in 10
// collections, one cursor position and the 64-unit square around it, in microseconds per call.
// Beside it a Boost.Geometry rtree over the same points queried with the same square.
#include "support/BenchMain.h"
#include "support/MarkerTestSupport.h"
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>

#include <benchmark/benchmark.h>
// GCC 12 sees the rtree's sorted element buffers as maybe uninitialised (they are filled before use).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = pz::Vec2<int>;
using BoostPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;

constexpr int kCollections = 10;
constexpr int kMarkers = 10000;
constexpr int kHalf = 32;
const Point kCursor(3200000, 6400000);

// Spread over 1000 units square around the cursor, so that some 40 fall in the square.
std::vector<Point> Points()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> d(-500, 500);
    std::vector<Point> points;
    for (int i = 0; i < kMarkers; ++i)
        points.emplace_back(kCursor.x + d(random), kCursor.y + d(random));
    return points;
}

struct Lists {
    std::vector<std::unique_ptr<qorImpl::CMarkerCollection>> collections;
    std::unique_ptr<qorImpl::CMapViewMarkerCollections> list;
};

Lists& Data()
{
    static Lists data;
    return data;
}

void Ours(benchmark::State& state)
{
    Lists& data = Data();
    if (!data.list) {
        data.list.reset(new qorImpl::CMapViewMarkerCollections(nullptr));
        const std::vector<Point> points = Points();
        for (int c = 0; c < kCollections; ++c) {
            data.collections.emplace_back(qorImpl::CMarkerCollection::Produce(qor::MT_Point, nullptr));
            for (int i = c; i < kMarkers; i += kCollections) {
                qorImpl::CMarker marker;
                qorImpl::CMarkerCore::TPart part;
                part.coordinates.push_back(points[size_t(i)]);
                qorImpl::ComputeMarkerPartEnvelope(part);
                marker.GetCore()->m_parts.push_back(part);
                qorImpl::ComputeMarkerArea(*marker.GetCore());
                data.collections.back()->AddMarker(marker, -1);
            }
            data.list->AddCollection(*data.collections.back(), qorImpl::CMapViewMarkerCollections::DefaultRenderSettings());
        }
    }
    const qorImpl::CRectangleGeographicArea area(
        pz::Envelope<int>(kCursor.x - kHalf, kCursor.y - kHalf, kCursor.x + kHalf, kCursor.y + kHalf, false));
    // The matches list copies each match through the SDK.
    qortest::ScopedMatchSdk lists;
    size_t found = 0;
    for (auto _ : state) {
        qorImpl::CObjListImpl<qor::IMarkerMatch, qorImpl::CMarkerMatch, qor::MarkerMatch> matches;
        data.list->HitTest(area, matches, nullptr);
        found = size_t(matches.GetCount());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

void Peer(benchmark::State& state)
{
    std::vector<BoostPoint> values;
    for (const Point& p : Points())
        values.emplace_back(p.x, p.y);
    const bgi::rtree<BoostPoint, bgi::rstar<16>> tree(values.begin(), values.end());
    // The engine's areas are half-open; the rtree's box is closed: one unit less on the far sides.
    const BoostBox box(BoostPoint(kCursor.x - kHalf, kCursor.y - kHalf),
                       BoostPoint(kCursor.x + kHalf - 1, kCursor.y + kHalf - 1));
    size_t found = 0;
    for (auto _ : state) {
        std::vector<BoostPoint> hits;
        tree.query(bgi::within(box), std::back_inserter(hits));
        found = hits.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "qor",
        [] {
            benchmark::RegisterBenchmark("hittest/rtree/10000", Peer)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("hittest/qor/10000", Ours)->Unit(benchmark::kMicrosecond);
        },
        true,
        [] {
            // The collections' memory goes while the platform's allocator still runs.
            Data().list.reset();
            Data().collections.clear();
        });
}
