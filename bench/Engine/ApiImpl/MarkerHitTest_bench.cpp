// One tap (a hit test over a small rectangle) on a point and on a polyline collection of n markers,
// beside a Boost.Geometry rtree of the same points or segments queried with the same rectangle and
// a nearest search. Ours walks the markers its index over their areas finds, built at the second
// tap of an unchanged collection (the first walks every marker).
#include "support/BenchMain.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>

#include <benchmark/benchmark.h>
// GCC 12 sees the rtree's sorted element buffers as maybe uninitialised (they are filled before use).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <iterator>
#include <string>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = pz::Vec2<int>;
using BoostPoint = bg::model::point<int, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostSegment = bg::model::segment<BoostPoint>;
using PointValue = std::pair<BoostPoint, unsigned>;
using SegmentValue = std::pair<BoostSegment, unsigned>;

constexpr int kPointsPerMarker = 4;
constexpr int kSpread = 1 << 22;
// About 30 m across: a finger's tap at a street zoom.
constexpr int kHalfTap = 500;
constexpr unsigned kTaps = 64;

Point PointOf(unsigned marker, int k)
{
    const unsigned h = marker * 2654435761u;
    return Point(int(h % kSpread) + k * 400, int((h >> 8) % kSpread) + k * 250);
}

// Taps on the markers' own points, so that each finds something.
Point TapOf(unsigned tap, unsigned n) { return PointOf((tap * 7919u) % n, 1) + Point(37, -21); }

pz::Envelope<int> TapArea(const Point& c)
{
    return pz::Envelope<int>(c.x - kHalfTap, c.y - kHalfTap, c.x + kHalfTap, c.y + kHalfTap, false);
}

void Ours(benchmark::State& state, qor::EMarkerType type)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    auto core = qorImpl::CMarkerCollectionCore::Create(type);
    {
        std::vector<qorImpl::CMarker> markers(n);
        for (unsigned i = 0; i < n; ++i) {
            for (int k = 0; k < kPointsPerMarker; ++k)
                markers[i].AddCoordinate(qorImpl::CCoordinates(PointOf(i, k), 0.0), -1, 0);
            core->AddMarker(markers[i]);
        }
    }
    unsigned tap = 0, found = 0;
    const qorImpl::TMatchCallback count = [&found](const qorImpl::CMarker&, const qorImpl::TMatchDetails&) { ++found; };
    for (auto _ : state) {
        core->HitTest(TapArea(TapOf(tap, n)), count, nullptr);
        tap = (tap + 1) % kTaps;
    }
    benchmark::DoNotOptimize(found);
    core->DeleteAllMarkers();
    state.SetItemsProcessed(state.iterations());
}

template <class Value> void Peer(benchmark::State& state, const std::vector<Value>& values)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    bgi::rtree<Value, bgi::rstar<16>> tree(values.begin(), values.end());
    std::vector<Value> hits;
    unsigned tap = 0;
    for (auto _ : state) {
        const Point c = TapOf(tap, n);
        hits.clear();
        tree.query(bgi::intersects(BoostBox(BoostPoint(c.x - kHalfTap, c.y - kHalfTap),
                                            BoostPoint(c.x + kHalfTap, c.y + kHalfTap))),
                   std::back_inserter(hits));
        tree.query(bgi::nearest(BoostPoint(c.x, c.y), 1), std::back_inserter(hits));
        benchmark::DoNotOptimize(hits.data());
        tap = (tap + 1) % kTaps;
    }
    state.SetItemsProcessed(state.iterations());
}

void PeerPoints(benchmark::State& state)
{
    std::vector<PointValue> values;
    for (unsigned i = 0; i < unsigned(state.range(0)); ++i)
        for (int k = 0; k < kPointsPerMarker; ++k)
            values.emplace_back(BoostPoint(PointOf(i, k).x, PointOf(i, k).y), i);
    Peer(state, values);
}

void PeerLines(benchmark::State& state)
{
    std::vector<SegmentValue> values;
    for (unsigned i = 0; i < unsigned(state.range(0)); ++i)
        for (int k = 1; k < kPointsPerMarker; ++k) {
            const Point a = PointOf(i, k - 1), b = PointOf(i, k);
            values.emplace_back(BoostSegment(BoostPoint(a.x, a.y), BoostPoint(b.x, b.y)), i);
        }
    Peer(state, values);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "qor",
        [] {
            for (long n : {1000L, 10000L, 100000L}) {
                const std::string size = std::to_string(n);
                benchmark::RegisterBenchmark(("points/rtree/" + size).c_str(), PeerPoints)->Arg(n);
                benchmark::RegisterBenchmark(("points/qor/" + size).c_str(), Ours, qor::MT_Point)->Arg(n);
                benchmark::RegisterBenchmark(("polylines/rtree/" + size).c_str(), PeerLines)->Arg(n);
                benchmark::RegisterBenchmark(("polylines/qor/" + size).c_str(), Ours, qor::MT_Polyline)->Arg(n);
            }
        },
        true);
}
