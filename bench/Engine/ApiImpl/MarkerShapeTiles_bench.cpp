// One area tile of a polygon marker collection: a wavy ring of 10^3 to 10^6 vertices that crosses
// the tile's left edge, clipped and filled from scratch, and the rebuild of a tile of that ring
// and 16 small ones after one vertex of a small ring moved. The peer clips the same rings to the
// tile with Clipper and fills them with GEOS's constrained Delaunay triangulation, all of them
// each time (neither keeps anything between builds). Above 65,536 clipped points our tile thins
// the ring to the screen first (a view at 1/64 of a pixel an engine unit), as it does on a map.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <QTreeTools/QTreeDef.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <clipper.hpp>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Point = pz::Vec2<int>;

dp::TTileId TileId() { return qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(1 << 22, 1 << 22), 12); }

pz::Envelope<int> TileEnvelope()
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TileId(), e);
    return e;
}

// n points on a wavy ellipse centred at (cx, cy) of the tile's size times (rx, ry).
std::vector<Point> Ring(unsigned n, double cx, double cy, double rx, double ry)
{
    const pz::Envelope<int> e = TileEnvelope();
    const double w = e.right - e.left, h = e.bottom - e.top;
    std::vector<Point> out;
    for (unsigned i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, wave = 1.0 + 0.05 * std::sin(a * 40);
        out.emplace_back(int(std::lround(e.left + w * (cx + rx * wave * std::cos(a)))),
                         int(std::lround(e.top + h * (cy + ry * wave * std::sin(a)))));
    }
    return out;
}

std::vector<std::vector<Point>> Rings(unsigned n, bool small)
{
    std::vector<std::vector<Point>> out{Ring(n, 0.2, 0.5, 0.45, 0.4)};
    if (small)
        for (int i = 0; i < 16; ++i)
            out.push_back(Ring(12, 0.55 + 0.1 * (i % 4), 0.2 + 0.2 * (i / 4), 0.04, 0.04));
    return out;
}

class ThinnedPolygons : public qorImpl::CDataProvider_Polygons {
public:
    using qorImpl::CDataProvider_Polygons::CDataProvider_Polygons;
    qorImpl::TScreenFactor WorldToScreen() const override { return factor; }
    qorImpl::TScreenFactor factor;
};

struct TOurs {
    explicit TOurs(const std::vector<std::vector<Point>>& rings)
    {
        core = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polygon);
        for (const auto& ring : rings) {
            markers.emplace_back();
            for (const Point& p : ring)
                markers.back().AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, 0);
            core->AddMarker(markers.back());
        }
        provider = pz::make_shared<ThinnedPolygons>(core);
        if (rings[0].size() > 65536)
            provider->factor = {1.f / 64, true};
    }
    ~TOurs()
    {
        provider.reset();
        core.reset();
    }
    size_t Triangles(const dp::TTilePtr& tile) const
    {
        size_t n = 0;
        for (const auto& p : static_cast<qorImpl::CDataProvider_Polygons::TTile&>(*tile).GetPolygons())
            n += p->indexes.size() / 3;
        return n;
    }
    qortest::ScopedRegistry registry;
    pz::shared_ptr<qorImpl::CMarkerCollectionCore> core;
    pz::shared_ptr<ThinnedPolygons> provider;
    std::list<qorImpl::CMarker> markers;
};

void OursFresh(benchmark::State& state)
{
    TOurs ours(Rings(unsigned(state.range(0)), false));
    size_t triangles = 0;
    for (auto _ : state) {
        dp::TTilePtr tile = ours.provider->CreateTile(TileId());
        ours.provider->Process(tile, pz::BinMem());
        triangles = ours.Triangles(tile);
    }
    state.counters["triangles"] = double(triangles);
}

void OursEdit(benchmark::State& state)
{
    TOurs ours(Rings(unsigned(state.range(0)), true));
    dp::TTilePtr tile = ours.provider->CreateTile(TileId());
    ours.provider->Process(tile, pz::BinMem());
    qorImpl::CMarker& edited = ours.markers.back();
    const std::vector<Point> ring = Ring(12, 0.85, 0.8, 0.04, 0.04);
    int step = 0;
    for (auto _ : state) {
        // Moves one vertex by one unit each way in turn: the marker's counter changes every time.
        const Point p(ring[0].x + (step++ & 1), ring[0].y);
        edited.UpdCoordinate(qorImpl::CCoordinates(p, 0.0), 0, 0);
        ours.provider->Process(tile, pz::BinMem());
    }
    state.counters["triangles"] = double(ours.Triangles(tile));
}

// Clipper's intersection with the tile, then GEOS's constrained triangulation of each result.
size_t PeerBuild(GEOSContextHandle_t geos, const std::vector<ClipperLib::Path>& subjects, const ClipperLib::Path& tile)
{
    size_t triangles = 0;
    for (const ClipperLib::Path& subject : subjects) {
        ClipperLib::Clipper clipper;
        clipper.AddPath(subject, ClipperLib::ptSubject, true);
        clipper.AddPath(tile, ClipperLib::ptClip, true);
        ClipperLib::Paths clipped;
        clipper.Execute(ClipperLib::ctIntersection, clipped);
        for (const ClipperLib::Path& piece : clipped) {
            if (piece.size() < 3)
                continue;
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(piece.size() + 1), 2);
            for (size_t i = 0; i <= piece.size(); ++i) {
                const ClipperLib::IntPoint& q = piece[i % piece.size()];
                GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), double(q.X), double(q.Y));
            }
            GEOSGeometry* polygon = GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, seq), nullptr, 0);
            GEOSGeometry* tin = GEOSConstrainedDelaunayTriangulation_r(geos, polygon);
            if (tin)
                triangles += size_t(GEOSGetNumGeometries_r(geos, tin));
            GEOSGeom_destroy_r(geos, tin);
            GEOSGeom_destroy_r(geos, polygon);
        }
    }
    return triangles;
}

void Peer(benchmark::State& state, bool small)
{
    const auto rings = Rings(unsigned(state.range(0)), small);
    std::vector<ClipperLib::Path> subjects;
    for (const auto& ring : rings) {
        subjects.emplace_back();
        for (const Point& p : ring)
            subjects.back().emplace_back(p.x, p.y);
    }
    const pz::Envelope<int> e = TileEnvelope();
    const ClipperLib::Path tile{{e.left, e.top}, {e.right, e.top}, {e.right, e.bottom}, {e.left, e.bottom}};
    GEOSContextHandle_t geos = GEOS_init_r();
    size_t triangles = 0;
    for (auto _ : state)
        triangles = PeerBuild(geos, subjects, tile);
    state.counters["triangles"] = double(triangles);
    GEOS_finish_r(geos);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "clipper_geos", "qor",
        [] {
            for (long n : {1000L, 10000L, 100000L, 1000000L}) {
                const std::string size = std::to_string(n);
                benchmark::RegisterBenchmark(("fill/clipper_geos/" + size).c_str(), Peer, false)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("fill/qor/" + size).c_str(), OursFresh)->Arg(n)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("edit/clipper_geos/" + size).c_str(), Peer, true)
                    ->Arg(n)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("edit/qor/" + size).c_str(), OursEdit)->Arg(n)->Unit(benchmark::kMillisecond);
            }
        },
        true);
}
