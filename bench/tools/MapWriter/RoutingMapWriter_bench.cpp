// The routing map writer over perturbed street grids (tests/support/RoutingGrid.h) of 10^4,
// 3 x 10^4, 10^5 and 10^6 nodes (about 1.84 links a node, unified links along every row, two
// regions): the description's text to the map tree's files, against libosmium writing the same
// network (nodes, shape points and ways with their names) as .osm XML, the floor of writing a road
// network at all. Each size runs once a repetition (the 10^6-node grid takes half a minute and
// about 5.6 GB at its peak); the table at the end gives, per side, how the time grows from one
// size to the next beside n and n log n.
//
// On one shared machine (median of three): ours 0.27 s, 0.92 s, 3.4 s and 36 s, growing as
// n^1.03-1.13 from size to size (n log n gives 1.08 over the last step), about 10 times the floor
// (0.045, 0.075, 0.32 and 3.8 s). The writer once found each link by name with a scan over all
// links: 20 s and 138 s for the two smaller grids, n^1.76, and hours beyond; run an older build
// with --benchmark_filter='/(10000|30000)nodes' to see it.
#include "support/BenchMain.h"

#include <MapWriter/RoutingMapWriter.h>

#include "support/RoutingGrid.h"

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/io/xml_output.hpp>
#include <osmium/memory/buffer.hpp>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qor_map_writer_routing_" + std::to_string(::getpid()));
    return folder;
}

// Seconds per run, by side and node count.
std::map<std::string, std::map<uint64_t, std::vector<double>>>& Times()
{
    static std::map<std::string, std::map<uint64_t, std::vector<double>>> times;
    return times;
}

// The grid of the last size asked for: the larger ones take a while to make.
const qortest::RoutingGrid& Grid(uint32_t rows, uint32_t columns)
{
    static std::unique_ptr<qortest::RoutingGrid> grid;
    if (!grid || grid->Rows() != rows || grid->Columns() != columns) {
        grid.reset();
        grid.reset(new qortest::RoutingGrid(rows, columns));
    }
    return *grid;
}

// Locations in degrees (map units are 1/3,200,000 degree).
osmium::Location Location(const std::pair<int64_t, int64_t>& p)
{
    return osmium::Location(double(p.first) / 3.2e6, double(p.second) / 3.2e6);
}

// The network as OSM objects: grid nodes first (ids 1..), then the shape points, then the ways.
void WriteOsmXml(const qortest::RoutingGrid& grid, const std::string& path)
{
    osmium::memory::Buffer buffer(1 << 24, osmium::memory::Buffer::auto_grow::yes);
    const std::vector<std::pair<int64_t, int64_t>>& nodes = grid.Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        {
            osmium::builder::NodeBuilder node(buffer);
            node.set_id(int64_t(i) + 1).set_version(1).set_location(Location(nodes[i]));
        }
        buffer.commit();
    }
    int64_t viaId = int64_t(nodes.size());
    for (const qortest::TGridLink& l : grid.Links())
        for (const auto& p : l.via) {
            {
                osmium::builder::NodeBuilder node(buffer);
                node.set_id(++viaId).set_version(1).set_location(Location(p));
            }
            buffer.commit();
        }
    viaId = int64_t(nodes.size());
    int64_t wayId = 0;
    for (const qortest::TGridLink& l : grid.Links()) {
        {
            osmium::builder::WayBuilder way(buffer);
            way.set_id(++wayId).set_version(1);
            {
                osmium::builder::WayNodeListBuilder refs(way);
                refs.add_node_ref(int64_t(l.from) + 1);
                for (size_t k = 0; k < l.via.size(); ++k)
                    refs.add_node_ref(++viaId);
                refs.add_node_ref(int64_t(l.to) + 1);
            }
            osmium::builder::TagListBuilder tags(way);
            tags.add_tag("highway", l.level ? "secondary" : "residential");
            tags.add_tag("name", l.name);
            if (l.oneWay)
                tags.add_tag("oneway", l.oneWay == 1 ? "yes" : "-1");
        }
        buffer.commit();
    }
    osmium::io::Writer writer(osmium::io::File(path, "osm"), osmium::io::overwrite::allow);
    writer(std::move(buffer));
    writer.close();
}

void Record(const std::string& side, uint64_t n, std::chrono::steady_clock::time_point start)
{
    Times()[side][n].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void Ours(benchmark::State& state, uint32_t rows, uint32_t columns)
{
    const std::string json = Grid(rows, columns).Json();
    const std::string root = (Folder() / "ours").string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        mapwriter::TRoutingTree tree;
        std::string error;
        if (!mapwriter::WriteRoutingTree(json, root, tree, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Record("ours", uint64_t(rows) * columns, start);
    }
    state.counters["links"] = double(Grid(rows, columns).Links().size());
}

void Peer(benchmark::State& state, uint32_t rows, uint32_t columns)
{
    const qortest::RoutingGrid& grid = Grid(rows, columns);
    std::filesystem::create_directories(Folder());
    const std::string path = (Folder() / "grid.osm").string();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WriteOsmXml(grid, path);
        Record("osmium_xml", uint64_t(rows) * columns, start);
    }
    state.counters["links"] = double(grid.Links().size());
}

void RegisterAll()
{
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{100, 100}, {150, 200}, {250, 400}, {1000, 1000}};
    for (const auto& s : sizes) {
        const std::string n = std::to_string(uint64_t(s.rows) * s.columns) + "nodes";
        for (const auto& side : {std::make_pair("osmium_xml", Peer), std::make_pair("ours", Ours)})
            benchmark::RegisterBenchmark(("MapWriterRouting/" + std::string(side.first) + "/" + n).c_str(), side.second,
                                         s.rows, s.columns)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Per side, the median time of each size and its growth from the size before: the time's factor
// beside those of n and n log n, and the exponent k of t ~ n^k.
void PrintGrowth()
{
    for (const auto& side : Times()) {
        std::printf("\n%-12s %10s %12s %10s %10s %12s %8s\n", side.first.c_str(), "nodes", "median s", "x time",
                    "x n", "x n log n", "k");
        double lastN = 0, lastT = 0;
        for (const auto& size : side.second) {
            const double n = double(size.first), t = Median(size.second);
            if (lastN > 0)
                std::printf("%-12s %10.0f %12.3f %10.2f %10.2f %12.2f %8.2f\n", "", n, t, t / lastT, n / lastN,
                            n * std::log(n) / (lastN * std::log(lastN)), std::log(t / lastT) / std::log(n / lastN));
            else
                std::printf("%-12s %10.0f %12.3f\n", "", n, t);
            lastN = n;
            lastT = t;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "osmium_xml", "ours", RegisterAll, false, PrintGrowth);
}
