// A detailed tile decoded for drawing: 500 bit-coded master links of 20 points each, read by
// LoadTileDetailedLinks into a vector provider with a bump allocator; against libosmium reading
// the ways and nodes of an equivalent PBF (500 ways of 20 nodes with their locations) that the
// set-up writes with libosmium. Per tile: microseconds, and links (ways) per second.
#include "support/BenchMain.h"
#include "support/OsmPbf.h"

#include <DBReader/DrawLink.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/DetailedLinkWriter.h>

#include "support/DetailedLinksTestSupport.h"

#include "BumpAllocator.h"

#include <benchmark/benchmark.h>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/handler.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/visitor.hpp>

#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both sides are built from these two counts, and the index kPoints - 1 used on the decoded links
// holds only while each link has kPoints points.
constexpr uint32_t kLinks = 500, kPoints = 20;

// Room for every point of a tile twice over.
constexpr size_t kArenaBytes = size_t(kLinks) * kPoints * 8 * 2 + 65536;

// The two encodings of one network: section is what our reader decodes, pbf what libosmium reads,
// and both are made from shapes, so the runs handle the same points.
struct TData {
    std::vector<std::vector<std::pair<int32_t, int32_t>>> shapes;
    std::vector<uint8_t> section;
    std::string pbf;
};

const TData& Data()
{
    // Filled on the first call and then returned as it stands, with a non-empty section as the
    // sign that it is ready. The fixed seed gives the same random numbers in each run of the
    // program.
    static TData d;
    if (!d.section.empty())
        return d;
    std::mt19937 gen(102);
    std::vector<std::vector<uint8_t>> records;
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    for (uint32_t i = 0; i < kLinks; ++i) {
        std::vector<std::pair<int32_t, int32_t>> shape;
        int32_t x = int32_t(gen() % 2000), y = int32_t(gen() % 2000);
        for (uint32_t p = 0; p < kPoints; ++p) {
            shape.push_back({x, y});
            // A step lies between -20 and 20 on each axis, and the clamp below keeps coordinates
            // from going negative. A line starting at 1999 can reach at most 1999 + 19 * 20 = 2379
            // at its last point.
            x += int32_t(gen() % 41) - 20;
            y += int32_t(gen() % 41) - 20;
            x = x < 0 ? 0 : x;
            y = y < 0 ? 0 : y;
        }
        mapwriter::TDetailedLinkDesc link;
        link.route = qortest::PlainRoute();
        link.route.kind = 2;
        link.route.classByte = uint8_t(gen() % 32);
        link.route.attrByte = 0x20;
        link.points = shape;
        // Fifty different even values shared by the links: link 73 gets (73 % 50) << 1 = 46.
        link.nameField = (i % 50) << 1;
        link.countryField = 0;
        records.push_back(mapwriter::EncodeDetailedLink(link, &params));
        d.shapes.push_back(shape);
    }
    d.section = qortest::DetailedLinksSection({{kLinks, false}}, records);

    // The same network as OSM: nodes with locations, ways naming them.
    osmium::memory::Buffer buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
    // Ids are given in the order link, then point, so point p of link i is node i * 20 + p + 1:
    // point 5 of link 3 is node 66. The way loop starts again from 1 and counts in the same order,
    // which is all that ties a way to its nodes.
    int64_t nodeId = 1;
    for (uint32_t i = 0; i < kLinks; ++i)
        for (const auto& p : d.shapes[i]) {
            osmium::builder::NodeBuilder node(buffer);
            // Location takes longitude, then latitude, in degrees. A unit becomes 1e-5 degrees,
            // which is 100 of libosmium's 1e-7 steps, so different points stay different: 1234 is
            // stored as 123400.
            node.set_id(nodeId++).set_location(osmium::Location(p.first * 1e-5, p.second * 1e-5));
            buffer.commit();
        }
    nodeId = 1;
    for (uint32_t i = 0; i < kLinks; ++i) {
        {
            // The braces end the node list and then the way before the commit below, so the nested
            // list is closed when the way becomes part of the buffer.
            osmium::builder::WayBuilder way(buffer);
            way.set_id(int64_t(i) + 1);
            osmium::builder::WayNodeListBuilder nodes(way);
            for (uint32_t p = 0; p < kPoints; ++p)
                nodes.add_node_ref(nodeId++);
        }
        buffer.commit();
    }
    d.pbf = qorbench::OsmPbfBytes(std::move(buffer), "qor_detailed_links");
    return d;
}

struct TCountHandler : osmium::handler::Handler {
    uint64_t ways = 0, refs = 0;
    int64_t sum = 0;
    // The sum means nothing in itself; it makes the result depend on the location of every node,
    // so the decoded coordinates are really read.
    void node(const osmium::Node& n) { sum += n.location().x() ^ n.location().y(); }
    void way(const osmium::Way& w)
    {
        ++ways;
        refs += w.nodes().size();
    }
};

void Peer(benchmark::State& state)
{
    const TData& d = Data();
    uint64_t ways = 0;
    for (auto _ : state) {
        // A Reader goes through its input once, so each iteration opens a new one and its set-up
        // is part of the measured time. The bytes stay in the static TData, which outlives the
        // File that refers to them.
        osmium::io::File file(d.pbf.data(), d.pbf.size(), "pbf");
        osmium::io::Reader reader(file, osmium::osm_entity_bits::node | osmium::osm_entity_bits::way,
                                  osmium::io::read_meta::no);
        TCountHandler handler;
        osmium::apply(reader, handler);
        // An explicit close lets an error from reading come out as an exception, which the
        // destructor would hide.
        reader.close();
        benchmark::DoNotOptimize(handler.sum);
        ways += handler.ways;
    }
    // A decode that loses ways would look fast, so the total is checked once after the loop: three
    // iterations must give 1500 ways.
    if (ways != uint64_t(state.iterations()) * kLinks)
        state.SkipWithError("ways missing");
    state.counters["links/s"] = benchmark::Counter(double(ways), benchmark::Counter::kIsRate);
}

void Ours(benchmark::State& state)
{
    const TData& d = Data();
    qortest::LinkRouteMap map(qortest::TRouteMapOptions{});
    qortest::DetailedLinksTile tile(map);
    if (!map.IsValid() || !tile.Put(d.section, {0x03})) {
        state.SkipWithError("no tile");
        return;
    }
    map.Storage().m_bKeepReads = false;
    qorbench::BumpAllocator arena(kArenaBytes);
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    qortest::VectorLinksProvider links;
    uint64_t total = 0;
    for (auto _ : state) {
        // Hands the whole block out again from its start, so points of the previous tile are
        // overwritten. Alloc returns null once the block is full, so without this repeated loads
        // could run out of room.
        arena.Reset();
        if (!map.Reader().LoadTileDetailedLinks(tile.Data(), d.section.data(), custom, links)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(links.m_Links.back().m_pPoints[kPoints - 1]);
        total += links.m_Links.size();
    }
    state.counters["links/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("DetailedLinksVsOsmium/peer/tile", Peer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DetailedLinksVsOsmium/dbreader/tile", Ours)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
