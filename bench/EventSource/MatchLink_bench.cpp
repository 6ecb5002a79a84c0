// The matching link's geometry. DistToPoint over a million (position, link of 2 to 50 points)
// pairs, in 100 regions of 3 km visited one after another as along a drive, beside
// Boost.Geometry's distance from a point to a linestring in a local metric frame (the same
// nearest-segment search; the peer's linestrings are converted once beforehand, the position per
// call). Then a stretch of a link as path elements beside the whole link (the floor:
// no cutting), and the ordering of a 4-way node's connections beside fetching their shapes alone
// (the floor: no courses, no sort).
#include <EventSource/MapMatching/Link.h>

#include "support/BenchMain.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using esm::mm::TLatLon;
using esm::mm::TLink;
using esm::mm::TPathElement;

namespace bg = boost::geometry;
using TXY = bg::model::d2::point_xy<double>;
using TLine = bg::model::linestring<TXY>;

constexpr std::size_t kPairs = 1000000;
constexpr std::size_t kLinks = 10000;
constexpr std::size_t kRegions = 100;
constexpr std::size_t kLinksPerRegion = kLinks / kRegions;
constexpr double kR = 6371010.0;
constexpr double kDeg = 0.017453292519943295;

struct TCase {
    TLatLon pos; // radians
    unsigned link;
};

// The same links twice: ours in degrees, the peer's in metres around the link's first point.
struct TData {
    std::vector<TLink> links;
    std::vector<TLine> lines;
    std::vector<double> cosLat;
    std::vector<TCase> cases;
};

TData* g_data = nullptr;

// Local metres of a point (radians) around a link's first point (degrees).
TXY Local(const TLatLon& rad, const TLatLon& originDeg, double cosLat)
{
    return TXY((rad.m_lon - originDeg.m_lon * kDeg) * kR * cosLat, (rad.m_lat - originDeg.m_lat * kDeg) * kR);
}

const TData& Data()
{
    if (g_data)
        return *g_data;
    g_data = new TData;
    TData& d = *g_data;
    std::mt19937_64 gen(447);
    std::uniform_real_distribution<double> lat(-60, 60), lon(-179, 179), turn(-0.6, 0.6), step(5, 80),
        offset(-150, 150), unit(0, 1);
    std::uniform_int_distribution<int> points(2, 50);
    d.links.resize(kLinks);
    d.lines.resize(kLinks);
    d.cosLat.resize(kLinks);
    // As along a drive, the pairs visit one region after another (the latitude cosine cached for
    // each stays valid within it).
    double regionLat = 0, regionLon = 0;
    for (std::size_t i = 0; i < kLinks; ++i) {
        TLink& l = d.links[i];
        l.m_linkId = i;
        if (i % kLinksPerRegion == 0) {
            regionLat = lat(gen);
            regionLon = lon(gen);
        }
        double la = regionLat + offset(gen) * 10 / kR / kDeg;
        double lo = regionLon + offset(gen) * 10 / (kR * std::cos(regionLat * kDeg)) / kDeg;
        double heading = unit(gen) * 6.283;
        const double c = std::cos(la * kDeg);
        const int n = points(gen);
        for (int k = 0; k < n; ++k) {
            l.m_points.push_back(TLatLon(la, lo));
            heading += turn(gen);
            const double s = step(gen);
            la += s * std::cos(heading) / kR / kDeg;
            lo += s * std::sin(heading) / (kR * c) / kDeg;
        }
        d.cosLat[i] = TLatLon::CosLatitude(l.m_points[0].m_lat * kDeg);
        for (const TLatLon& p : l.m_points)
            d.lines[i].push_back(Local(p.toRad(), l.m_points[0], d.cosLat[i]));
    }
    d.cases.resize(kPairs);
    std::uniform_int_distribution<unsigned> pick(0, kLinksPerRegion - 1);
    for (std::size_t k = 0; k < kPairs; ++k) {
        TCase& c = d.cases[k];
        c.link = unsigned(k / (kPairs / kRegions) * kLinksPerRegion + pick(gen));
        const TLink& l = d.links[c.link];
        const TLatLon& near = l.m_points[std::size_t(unit(gen) * (l.m_points.size() - 1))];
        c.pos = TLatLon(near.m_lat + offset(gen) / kR / kDeg, near.m_lon + offset(gen) / (kR * d.cosLat[c.link]) / kDeg)
                    .toRad();
    }
    return d;
}

template <class F> void Run(benchmark::State& state, F f)
{
    const TData& d = Data();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(d, d.cases[i]));
        if (++i == kPairs)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

float Ours(const TData& d, const TCase& c) { return d.links[c.link].DistToPoint(c.pos); }

double Peer(const TData& d, const TCase& c)
{
    const TLatLon& origin = d.links[c.link].m_points[0];
    return bg::distance(Local(c.pos, origin, d.cosLat[c.link]), d.lines[c.link]);
}

// How far the two answers lie apart (metres), printed before the runs.
void PrintAgreement()
{
    const TData& d = Data();
    double worst = 0, sum = 0;
    for (const TCase& c : d.cases) {
        const double e = std::fabs(Ours(d, c) - Peer(d, c));
        worst = std::max(worst, e);
        sum += e;
    }
    std::printf("DistToPoint against Boost.Geometry on %zu pairs within 150 m: mean %.4f m, max %.4f m\n", kPairs,
                sum / kPairs, worst);
    std::fflush(stdout);
}

// A 100-point link with connections at both ends; stretches from 20 % to 80 % either way.
TLink StretchLink()
{
    TLink l;
    l.m_linkId = 1;
    for (int k = 0; k < 100; ++k)
        l.m_points.push_back(TLatLon(48.0 + k * 1e-4, 11.0 + (k % 7) * 1e-5));
    l.m_startLinks.push_back(2);
    l.m_endLinks.push_back(3);
    return l;
}

void Stretch(benchmark::State& state)
{
    const TLink l = StretchLink();
    pz::vector<TPathElement> out;
    bool forward = true;
    for (auto _ : state) {
        out.clear();
        l.ComputeGeometry(forward ? 20.0f : 80.0f, forward ? 80.0f : 20.0f, out);
        benchmark::DoNotOptimize(out.data());
        forward = !forward;
    }
}

void Whole(benchmark::State& state)
{
    const TLink l = StretchLink();
    pz::vector<TPathElement> out;
    bool forward = true;
    for (auto _ : state) {
        out.clear();
        l.ComputeGeometry(forward, out);
        benchmark::DoNotOptimize(out.data());
        forward = !forward;
    }
}

// A north-running link whose end node joins three more roads (left, straight, right) and whose
// start node joins three as well: a 4-way crossing at each end.
struct TNode {
    TLink link;
    std::vector<std::vector<TLatLon>> shapes;
};

TNode FourWay()
{
    TNode n;
    n.link.m_linkId = 1;
    n.link.m_points.push_back(TLatLon(48.0, 11.0));
    n.link.m_points.push_back(TLatLon(48.001, 11.0));
    n.shapes.resize(7);
    const double ends[][2] = {{48.001, 10.999}, {48.002, 11.0}, {48.001, 11.001},
                              {48.0, 11.001},   {47.999, 11.0}, {48.0, 10.999}};
    for (int k = 0; k < 6; ++k) {
        const TLatLon node = k < 3 ? n.link.m_points[1] : n.link.m_points[0];
        // Every other road is stored towards the node.
        n.shapes[k + 1] = k % 2 ? std::vector<TLatLon>{TLatLon(ends[k][0], ends[k][1]), node}
                                : std::vector<TLatLon>{node, TLatLon(ends[k][0], ends[k][1])};
        (k < 3 ? n.link.m_endLinks : n.link.m_startLinks).push_back(k + 1);
    }
    return n;
}

TLink::TGeometryGetter Getter(const TNode& n)
{
    return [&n](unsigned long id, pz::vector<TLatLon>& points) {
        for (const TLatLon& p : n.shapes[id])
            points.push_back(p);
    };
}

void Arrange(benchmark::State& state)
{
    const TNode n = FourWay();
    const TLink::TGeometryGetter getter = Getter(n);
    for (auto _ : state) {
        TLink l = n.link;
        benchmark::DoNotOptimize(l.ArrangeDBConnectedLinks(getter));
    }
}

void Fetch(benchmark::State& state)
{
    const TNode n = FourWay();
    const TLink::TGeometryGetter getter = Getter(n);
    for (auto _ : state) {
        TLink l = n.link;
        pz::vector<TLatLon> shape;
        for (const pz::vector<uint64>* list : {&l.m_startLinks, &l.m_endLinks})
            for (uint64 id : *list) {
                shape.clear();
                getter(id, shape);
                benchmark::DoNotOptimize(shape.data());
            }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "boost,floor:whole,floor:fetch", "pz", [] {
        PrintAgreement();
        benchmark::RegisterBenchmark("DistToPoint/boost", [](benchmark::State& s) { Run(s, Peer); });
        benchmark::RegisterBenchmark("DistToPoint/pz", [](benchmark::State& s) { Run(s, Ours); });
        benchmark::RegisterBenchmark("ComputeGeometryStretch/whole", Whole)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ComputeGeometryStretch/pz", Stretch)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ArrangeDBConnectedLinks4Way/fetch", Fetch)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ArrangeDBConnectedLinks4Way/pz", Arrange)->Unit(benchmark::kMicrosecond);
    });
}
