// A tile's nodes loaded through the provider form (2,000 places, each with one to three names, a
// wiki string and two extra-information pairs) against libosmium reading 2,000 tagged nodes of an
// equivalent PBF (a name, a wiki tag and two further tags a node) written at set-up. Both sides
// read from memory: ours the nodes section, libosmium the PBF's bytes on one decoding thread.
#include "support/BenchMain.h"
#include "support/OsmPbf.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/NodesProvider.h>
#include <MapWriter/NodeWriter.h>

#include "support/NodeReaderTestSupport.h"

#include <benchmark/benchmark.h>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/thread/pool.hpp>

#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times the loading of one tile's nodes from an encoded section against libosmium reading nodes at
// the same places from a PBF. Make draws both forms from one seeded generator into g_pData, the
// two timed functions read from it, and Drop frees it, so a run calls Make first and Drop last.
// Each timed loop adds part of what it read to a sum that DoNotOptimize keeps, so the reads cannot
// be dropped as unused.
constexpr uint32 kNodes = 2000;
const uint32 kTile = qttools::TTileIdOps::BuildID(100, 200, 12);

// The consumer's pool: one block, handed out front to back and reset per load.
class BumpArena final : public DBReader::IAllocator {
public:
    // A request that does not fit in the 1 MB block gives null and leaves m_uiUsed as it was, so a
    // smaller one may still succeed.
    void* Alloc(uint32 byteCount) override
    {
        if (m_uiUsed + byteCount > sizeof m_Block)
            return nullptr;
        void* at = m_Block + m_uiUsed;
        m_uiUsed += byteCount;
        return at;
    }
    // Only the offset goes back to zero; the next allocations overwrite whatever was handed out
    // before.
    void Reset() { m_uiUsed = 0; }

private:
    uint8 m_Block[1 << 20];
    uint32 m_uiUsed = 0;
};

struct TData {
    std::unique_ptr<qortest::NodeTileReader> map;
    DBReader::TTileData tile;
    std::vector<uint8_t> section;
    std::string pbf;
};
TData* g_pData = nullptr;

// Replaces g_pData without freeing what it held, so a Drop must come between two calls. The seed
// is fixed, so each call gives the same nodes; a draw added in the middle shifts the values after
// it.
void Make()
{
    g_pData = new TData;
    TData& d = *g_pData;
    d.map.reset(new qortest::NodeTileReader(qortest::eNodesSearchExtra));
    std::mt19937 gen(67);
    mapwriter::TNodesSectionDesc s;
    s.hasFifth = true;
    osmium::memory::Buffer buffer(1 << 20, osmium::memory::Buffer::auto_grow::yes);
    for (uint32 i = 0; i < kNodes; ++i) {
        mapwriter::TNodeRecordDesc r;
        r.type = uint8(gen() % 7);
        r.x = gen() % 46880;
        r.y = gen() % 46880;
        r.hasModifier = true;
        r.modifier = gen() % 11;
        std::vector<uint32> names;
        const uint32 count = 1 + gen() % 3;
        for (uint32 k = 0; k < count; ++k)
            names.push_back(uint32(gen() % 60000));
        r.names = mapwriter::NameFields(names);
        r.admin = gen() % 5000;
        r.hasWiki = r.hasExtra = r.hasImportance = r.hasContour = true;
        r.wiki = 1 + gen() % 60000;
        r.extra = {{gen() % 40, gen() % 60000}, {gen() % 40, gen() % 60000}};
        r.importance = gen() % 100000;
        s.groups[0].push_back(r);

        // The tag builder is destroyed before the node builder, in reverse order of declaration,
        // which closes the tag list inside its node.
        osmium::builder::NodeBuilder node(buffer);
        // Tile units become degrees at 1e-4 each: the largest possible, 46879, gives 4.6879, a
        // valid longitude and latitude.
        node.set_id(osmium::object_id_type(i + 1)).set_location(osmium::Location(double(r.x) * 1e-4, double(r.y) * 1e-4));
        osmium::builder::TagListBuilder tags(node);
        tags.add_tag("name", "Name " + std::to_string(names[0]));
        tags.add_tag("wikidata", "Q" + std::to_string(r.wiki));
        tags.add_tag("k" + std::to_string(r.extra[0].first), std::to_string(r.extra[0].second));
        tags.add_tag("k" + std::to_string(r.extra[1].first), std::to_string(r.extra[1].second));
    }
    // One commit covers all the nodes. It must follow the loop, once no builder is open, because
    // uncommitted nodes are not among those the buffer yields.
    buffer.commit();
    d.section = mapwriter::EncodeNodesSection(s);
    d.map->SetNodes(kTile, d.section);
    d.tile = d.map->Tile(kTile);

    d.pbf = qorbench::OsmPbfBytes(std::move(buffer), "qor_bench_nodes");
}

// Made before each timed loop and dropped after it, so that the reader goes before the platform.
void Drop()
{
    delete g_pData;
    g_pData = nullptr;
}

void Ours(benchmark::State& state)
{
    Make();
    TData& d = *g_pData;
    // The arena holds its block inline, so as a local variable it would take 1 MB of stack.
    BumpArena* arena = new BumpArena;
    qortest::NodeVectorProvider provider;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, arena, nullptr};
    uint64_t sum = 0;
    for (auto _ : state) {
        // Without this the loads would go on filling the same block until Alloc returned null.
        arena->Reset();
        if (!d.map->Reader().LoadTileNodes(d.tile, d.section.data(), custom, provider))
            state.SkipWithError("load failed");
        sum += provider.m_Nodes[kNodes - 1].GetOffset(0) + provider.m_Nodes[0].m_ExtraInfo.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kNodes));
    delete arena;
    Drop();
}

void Peer(benchmark::State& state)
{
    Make();
    TData& d = *g_pData;
    // Made outside the loop, so starting the decoding thread is not timed.
    osmium::thread::Pool pool(1);
    uint64_t sum = 0;
    for (auto _ : state) {
        // A reader passes over its input once, so each iteration opens a new one on the same
        // bytes.
        osmium::io::File file(d.pbf.data(), d.pbf.size(), "pbf");
        osmium::io::Reader reader(file, pool, osmium::osm_entity_bits::node, osmium::io::read_meta::no);
        // An invalid buffer marks the end of the data and converts to false, which ends the loop.
        while (osmium::memory::Buffer buffer = reader.read())
            for (const osmium::Node& node : buffer.select<osmium::Node>())
                sum += node.tags().size() + uint64_t(node.location().x());
        reader.close();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations() * kNodes));
    Drop();
}

void RegisterAll()
{
    // Real time is used because libosmium decodes on another thread, whose work the main thread's
    // CPU time would leave out.
    benchmark::RegisterBenchmark("LoadTileNodes/peer", Peer)->UseRealTime();
    benchmark::RegisterBenchmark("LoadTileNodes/dbreader", Ours)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "dbreader", RegisterAll, true);
}
