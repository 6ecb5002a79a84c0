// The map view's debug polygon drawing of a 100,000-point text of latitude, longitude pairs
// (1,000 closed rings of 100 points, a one-word line between them) beside GEOS's WKT reader
// reading the same rings as one multipolygon. Ours also makes the paths and shows them in the
// view's path collection; the peer only builds its geometry.
//
// Ours takes about 0.8 times as long: lines and tokens are read in place and from_chars turns
// the clean numbers (strtod only where it gives up); reading each line into strings of its own
// and every number through strtod took 1.5 times as long.
#include "support/BenchMain.h"
#include "support/MarkerTestSupport.h"
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRings = 1000;
constexpr int kRingPoints = 100;

// Rings around points of a grid over central Europe, each closed on its first point.
std::vector<std::vector<std::pair<double, double>>> Rings()
{
    std::vector<std::vector<std::pair<double, double>>> rings;
    for (int r = 0; r < kRings; ++r) {
        const double lat = 45.0 + (r / 40) * 0.3, lon = 5.0 + (r % 40) * 0.3;
        std::vector<std::pair<double, double>> ring;
        for (int i = 0; i + 1 < kRingPoints; ++i) {
            const double a = 2 * M_PI * i / (kRingPoints - 1);
            ring.emplace_back(lat + 0.1 * std::sin(a), lon + 0.1 * std::cos(a));
        }
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    return rings;
}

const std::string& DebugText()
{
    static const std::string text = [] {
        std::string out;
        char line[64];
        for (const auto& ring : Rings()) {
            for (const auto& p : ring) {
                std::snprintf(line, sizeof line, "%.6f,%.6f\n", p.first, p.second);
                out += line;
            }
            out += "ring\n";
        }
        return out;
    }();
    return text;
}

const std::string& Wkt()
{
    static const std::string text = [] {
        std::string out = "MULTIPOLYGON (";
        char point[64];
        bool firstRing = true;
        for (const auto& ring : Rings()) {
            out += firstRing ? "((" : ", ((";
            firstRing = false;
            for (size_t i = 0; i < ring.size(); ++i) {
                std::snprintf(point, sizeof point, "%s%.6f %.6f", i ? ", " : "", ring[i].second, ring[i].first);
                out += point;
            }
            out += "))";
        }
        return out + ")";
    }();
    return text;
}

void ReadWithGeos(benchmark::State& state)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    const std::string& text = Wkt();
    int points = 0;
    for (auto _ : state) {
        GEOSGeometry* geometry = GEOSWKTReader_read_r(geos, reader, text.c_str());
        if (!geometry) {
            state.SkipWithError("WKT not read");
            break;
        }
        points = GEOSGetNumCoordinates_r(geos, geometry);
        GEOSGeom_destroy_r(geos, geometry);
    }
    state.counters["points"] = points;
    GEOSWKTReader_destroy_r(geos, reader);
    GEOS_finish_r(geos);
}

class BenchView : public qorImpl::CMapView {
public:
    BenchView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

void LoadAndDisplayPolygons(benchmark::State& state)
{
    qortest::ScopedMatchSdk sdk;
    {
        BenchView view;
        qorImpl::CDataBuffer buffer;
        buffer.SetData(DebugText().data(), int(DebugText().size()));
        int paths = 0;
        for (auto _ : state) {
            if (!view.LoadAndDisplayPolygons(buffer, true, qor::IMapDebugDetails::ePolyLatLon)) {
                state.SkipWithError("polygons not read");
                break;
            }
            paths = view.PathCollection()->GetCount();
        }
        state.counters["paths"] = paths;
        view.RemoveDisplayPolygons();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geos", "pz", [] {
        benchmark::RegisterBenchmark("polygons/geos/100000points", &ReadWithGeos)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("polygons/pz/100000points", &LoadAndDisplayPolygons)->Unit(benchmark::kMillisecond);
    }, true);
}
