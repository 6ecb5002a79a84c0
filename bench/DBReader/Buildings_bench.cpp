// Buildings and link elevations, each beside its peer:
//  - a detailed tile's buildings section (1,000 buildings of eight corners with a fan of six
//    triangles, the plain encoding with its computed edge lists) decoded by LoadTileBuildings into
//    a vector provider with a bump allocator, against libosmium reading the building ways (closed,
//    tagged building=yes) and their nodes of an equivalent PBF that the set-up writes;
//  - InterpolateLinkElevation at every inner point of 200 polylines of 20 points, against
//    GeographicLib's Geodesic::Inverse summing the same segments up to the point, then the same
//    interpolation between the samples. Per point.
// The ratio printed is ours / peer in real time: above 1 we are slower. libosmium decodes on its
// pool threads, so the buildings runs count the CPU time of the whole process; the per-thread
// default would leave the peer's decoding out and no CPU figure would compare.
// Where the buildings time goes (about nine tenths of it by a profile): every points or indexes
// symbol is a walk of the code tree one bit at a time, and each bit costs a call of the
// out-of-line pz::BitStream::ReadBit (a test for the next byte, a mask and a shift) and a
// dependent load of the tree's next link: here 344 bits a building (36 symbols of 9 or 10 bits),
// some 3 to 5 ns a bit. The tables are plain prefix codes, so a lookup of several bits at once
// would do; that is a change of CHuffman and BitStream, not of the format.
#include "support/BenchMain.h"
#include "support/OsmPbf.h"

#include <DBReader/BuildingsProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/BuildingsWriter.h>

#include "support/BuildingsTestSupport.h"
#include "support/LinkRouteTestSupport.h"

#include "BumpAllocator.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/visitor.hpp>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBuildings = 1000, kCorners = 8;
constexpr size_t kArenaBytes = size_t(kBuildings) * (kCorners + 1) * 8 * 2 + kBuildings * 64 + 65536;

struct TBuildingsData {
    std::vector<uint8_t> section;
    std::string pbf;
};

const TBuildingsData& Buildings()
{
    static TBuildingsData d;
    if (!d.section.empty())
        return d;
    std::mt19937 gen(116);
    qortest::BuildingsMap map;
    mapwriter::TBuildingsSectionDesc desc;
    desc.count = kBuildings;
    osmium::memory::Buffer buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
    std::vector<std::vector<std::pair<int32_t, int32_t>>> outlines;
    for (uint32_t i = 0; i < kBuildings; ++i) {
        mapwriter::TBuildingDesc b;
        b.x = uint16_t(gen() % 500);
        b.y = uint16_t(gen() % 500);
        b.vertexSymbol = kCorners;
        std::vector<std::pair<int32_t, int32_t>> corners = {{b.x, b.y}};
        for (uint32_t c = 1; c < kCorners; ++c) {
            b.deltas.push_back({int32_t(gen() % 121) - 60, int32_t(gen() % 121) - 60});
            corners.push_back({corners.back().first + b.deltas.back().first, corners.back().second + b.deltas.back().second});
        }
        for (uint16_t t = 1; uint32_t(t) + 1 < kCorners; ++t)
            b.indices.insert(b.indices.end(), {0, t, uint16_t(t + 1)});
        desc.buildings.push_back(b);
        outlines.push_back(corners);
    }
    bool ok = false;
    d.section = map.Encode(desc, &ok);
    if (!ok)
        d.section.clear();

    // The same buildings as OSM: the corners as nodes, each outline a closed way tagged building.
    int64_t nodeId = 1;
    for (const auto& corners : outlines)
        for (const auto& p : corners) {
            osmium::builder::NodeBuilder node(buffer);
            node.set_id(nodeId++).set_location(osmium::Location(p.first * 1e-5, p.second * 1e-5));
            buffer.commit();
        }
    nodeId = 1;
    for (uint32_t i = 0; i < kBuildings; ++i) {
        {
            osmium::builder::WayBuilder way(buffer);
            way.set_id(int64_t(i) + 1);
            const int64_t first = nodeId;
            {
                osmium::builder::WayNodeListBuilder nodes(way);
                for (uint32_t c = 0; c < kCorners; ++c)
                    nodes.add_node_ref(nodeId++);
                nodes.add_node_ref(first);
            }
            osmium::builder::TagListBuilder tags(way);
            tags.add_tag("building", "yes");
        }
        buffer.commit();
    }
    d.pbf = qorbench::OsmPbfBytes(std::move(buffer), "qor_buildings");
    return d;
}

struct TBuildingHandler : osmium::handler::Handler {
    uint64_t buildings = 0, refs = 0;
    int64_t sum = 0;
    void node(const osmium::Node& n) { sum += n.location().x() ^ n.location().y(); }
    void way(const osmium::Way& w)
    {
        if (w.tags().has_key("building") && w.is_closed()) {
            ++buildings;
            refs += w.nodes().size();
        }
    }
};

void BuildingsPeer(benchmark::State& state)
{
    const TBuildingsData& d = Buildings();
    uint64_t total = 0;
    for (auto _ : state) {
        osmium::io::File file(d.pbf.data(), d.pbf.size(), "pbf");
        osmium::io::Reader reader(file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way, osmium::io::read_meta::no);
        TBuildingHandler handler;
        osmium::apply(reader, handler);
        reader.close();
        benchmark::DoNotOptimize(handler.sum);
        total += handler.buildings;
    }
    if (total != uint64_t(state.iterations()) * kBuildings)
        state.SkipWithError("buildings missing");
    state.counters["tiles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BuildingsOurs(benchmark::State& state)
{
    const TBuildingsData& d = Buildings();
    qortest::BuildingsMap map;
    if (!map.IsValid() || d.section.empty()) {
        state.SkipWithError("no map");
        return;
    }
    const DBReader::TTileData tile = qortest::BuildingsMap::Tile(uint32(d.section.size()));
    qorbench::BumpAllocator arena(kArenaBytes);
    DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    qortest::VectorBuildingsProvider provider;
    for (auto _ : state) {
        arena.Reset();
        provider.m_Calls.clear();
        if (!map.Reader().LoadTileBuildings(tile, d.section.data(), custom, provider)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(provider.m_Buildings.back().m_pVertices[kCorners]);
    }
    state.counters["tiles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- Elevation along polylines ----

constexpr uint32_t kLines = 200, kLinePoints = 20;

struct TLine {
    std::vector<pz::Vec2<int>> points;
    uint32_t length;
    std::vector<float> samples;
};

const std::vector<TLine>& Lines()
{
    static std::vector<TLine> lines;
    if (!lines.empty())
        return lines;
    std::mt19937 gen(115);
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    for (uint32_t i = 0; i < kLines; ++i) {
        TLine line;
        int x = int(7.5 * 3200000) + int(gen() % 100000), y = int(46.5 * 3200000) + int(gen() % 100000);
        double total = 0;
        for (uint32_t p = 0; p < kLinePoints; ++p) {
            if (p > 0) {
                const pz::Vec2<int>& a = line.points.back();
                x += 400 + int(gen() % 800);
                y += int(gen() % 801) - 400;
                double s12 = 0;
                g.Inverse(a.y / 3200000.0, a.x / 3200000.0, y / 3200000.0, x / 3200000.0, s12);
                total += s12;
            }
            line.points.push_back(pz::Vec2<int>(x, y));
        }
        line.length = uint32_t(std::lround(total));
        for (uint32_t s = 0; s * 100 < line.length; ++s)
            line.samples.push_back(400.0f + float(gen() % 200) / 2);
        line.samples.push_back(400.0f + float(gen() % 200) / 2);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The peer's interpolation: the geodesic distance to the point along the line (the point is a
// vertex here), then the samples as InterpolateLinkElevation spaces them.
float GeodesicElevation(const TLine& line, uint32_t at, double step)
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double m = 0;
    for (uint32_t i = 0; i < at; ++i) {
        const pz::Vec2<int>& a = line.points[i];
        const pz::Vec2<int>& b = line.points[i + 1];
        double s12 = 0;
        g.Inverse(a.y / 3200000.0, a.x / 3200000.0, b.y / 3200000.0, b.x / 3200000.0, s12);
        m += s12;
    }
    const std::vector<float>& s = line.samples;
    const size_t n = s.size();
    for (size_t i = 1; i + 1 < n; ++i)
        if (m <= i * step)
            return float(s[i - 1] + (1.0 - (i * step - m) / step) * (s[i] - s[i - 1]));
    const double tail = n >= 3 ? (n - 2) * step : 0.0;
    return float(s[n - 2] + (s[n - 1] - s[n - 2]) * (1.0 - (line.length - std::round(m)) / (line.length - tail)));
}

void ElevationPeer(benchmark::State& state)
{
    const std::vector<TLine>& lines = Lines();
    uint64_t points = 0;
    for (auto _ : state) {
        float sum = 0;
        for (const TLine& line : lines)
            for (uint32_t p = 1; p + 1 < kLinePoints; ++p)
                sum += GeodesicElevation(line, p, 100.0);
        benchmark::DoNotOptimize(sum);
        points += kLines * (kLinePoints - 2);
    }
    state.SetItemsProcessed(int64_t(points));
}

void ElevationOurs(benchmark::State& state)
{
    qortest::TRouteMapOptions o;
    o.speedsAndExtraInfo = true;
    qortest::LinkRouteMap map(o);
    if (!map.IsValid()) {
        state.SkipWithError("no map");
        return;
    }
    const std::vector<TLine>& lines = Lines();
    // Before the runs: how far the two answers lie apart.
    float worst = 0;
    for (const TLine& line : lines)
        for (uint32_t p = 1; p + 1 < kLinePoints; ++p) {
            const float ours = map.Reader().InterpolateLinkElevation(line.points[p], line.points.data(), kLinePoints, line.length,
                                                                     line.samples.data(), uint16(line.samples.size()));
            worst = std::max(worst, std::fabs(ours - GeodesicElevation(line, p, 100.0)));
        }
    state.counters["max |diff| m"] = worst;
    uint64_t points = 0;
    for (auto _ : state) {
        float sum = 0;
        for (const TLine& line : lines)
            for (uint32_t p = 1; p + 1 < kLinePoints; ++p)
                sum += map.Reader().InterpolateLinkElevation(line.points[p], line.points.data(), kLinePoints, line.length,
                                                             line.samples.data(), uint16(line.samples.size()));
        benchmark::DoNotOptimize(sum);
        points += kLines * (kLinePoints - 2);
    }
    state.SetItemsProcessed(int64_t(points));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("BuildingsVsOsmium/peer/tile", BuildingsPeer)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BuildingsVsOsmium/dbreader/tile", BuildingsOurs)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("ElevationVsGeodesic/peer/3600points", ElevationPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ElevationVsGeodesic/dbreader/3600points", ElevationOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
