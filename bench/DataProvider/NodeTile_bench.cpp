// The node tile beside its peers. Names: the first and the cached GetName(native, full) and
// GetDualName over 10^4 nodes of three name parts read by the real map reader, against building the
// same texts with std::u16string from the same reads and keeping them in a std::unordered_map.
// Fill: 10^4 nodes handed over as the map reader does (Resize, GetNextNode, Finished) against a
// std::vector of heap-allocated node records, each with its six name strings.
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <DataProvider/NodeDataProvider.h>
#include <MapWriter/NodeWriter.h>

#include "support/NodeReaderTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using CNodeTile = dp::CNodeDataProvider::CNodeTile;
using CNodeData = CNodeTile::CNodeData;

constexpr uint32 kNodes = 10000;
// Far fewer names than nodes: node i takes names i, i + 1 and i + 2 modulo this count, so the same
// three-part text comes back every 100 nodes.
constexpr uint32 kNames = 100;
const uint32 kTile = qttools::TTileIdOps::BuildID(100, 200, 12);

// One synthetic tile that the name benchmarks read through the real reader. The constructor
// encodes the nodes and registers the reader process-wide; Load() then makes a fresh tile from the
// kept header and section bytes as often as needed.
struct NodeBenchMap {
    NodeBenchMap()
    {
        // HeapNames takes offset 0 as "no name", so a throwaway entry goes in ahead of the names
        // that nodes refer to.
        map.AddName(kTile, u"unused");
        // The two letters keep the names distinct: i = 0 gives "Place Aa", i = 26 gives "Place Ab"
        // and i = 99 gives "Place Vd".
        for (uint32 i = 0; i < kNames; ++i)
            offsets.push_back(map.AddName(kTile, u"Place " + std::u16string(1, char16_t(u'A' + i % 26)) +
                                                     std::u16string(1, char16_t(u'a' + i / 26))));
        mapwriter::TNodesSectionDesc section;
        for (uint32 i = 0; i < kNodes; ++i) {
            mapwriter::TNodeRecordDesc d;
            d.type = 3;
            // Positions start at 1 and differ for each node: i = 2345 lands at x = 346, y = 3.
            d.x = 1 + i % 1000;
            d.y = 1 + i / 1000;
            // The modulo wraps at the end of the name table: node 99 takes names 99, 0 and 1.
            d.names = mapwriter::NameFields({offsets[i % kNames], offsets[(i + 1) % kNames], offsets[(i + 2) % kNames]});
            section.groups[0].push_back(d);
        }
        map.SetNodes(kTile, mapwriter::EncodeNodesSection(section));
        // Header and section bytes are fetched after SetNodes, so that they describe the tile with
        // its nodes.
        header = map.Tile(kTile);
        nodes = map.Nodes(kTile);
        DBReader::RegisterDBReaderSingleton(map.Reader().shared_from_this());
    }
    // Puts an empty pointer in place of the registered reader while the map member is still alive,
    // as members go after this body has run.
    ~NodeBenchMap() { DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>()); }
    // A tile loaded by the reader, its names not yet read.
    std::unique_ptr<CNodeTile> Load()
    {
        std::unique_ptr<CNodeTile> tile(new CNodeTile(0x80));
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, tile.get(), nullptr};
        map.Reader().LoadTileNodes(header, nodes.data(), custom, *tile);
        return tile;
    }

    qortest::NodeTileReader map;
    std::vector<uint32> offsets;
    DBReader::TTileData header;
    std::vector<uint8_t> nodes;
};

// Made once the platform runs, gone before it stops.
std::unique_ptr<NodeBenchMap> g_map;
// Valid from the start of RegisterAll until the teardown in main; there is no check for null.
NodeBenchMap& Map() { return *g_map; }

// The peer's texts: the same reads, joined in std::u16string, cached by (node, form).
class HeapNames {
public:
    // Returns a reference into the cache, which stays good when later nodes are added because
    // std::unordered_map doesn't move its elements on a rehash.
    const std::u16string& Full(const DBReader::TDrawNode& node, uint32 index)
    {
        // Six keys are set aside per node, so forms can't collide: node 7 has its full name at 44
        // and its dual name at 46. An empty string stands for "not built yet".
        std::u16string& text = m_Cache[uint64_t(index) * 6 + 2];
        if (!text.empty())
            return text;
        DBReader::CDBReader& reader = Map().map.Reader();
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        static const char16_t* const kSeparators[3] = {u"", u" ", u"\r"};
        for (uint32 i = 0; i < node.GetOffsetCount(); ++i) {
            const uint32 offset = node.GetOffset(i);
            if (!offset)
                continue;
            // The separator goes by the part's position, and a part with offset 0 is skipped along
            // with its separator. Node 0 becomes "Place Aa Place Ba", a carriage return, then
            // "Place Ca"; parts past the third would be joined with nothing between.
            text += kSeparators[i < 3 ? i : 0];
            text += reader.ReadString(offset, node.m_uiTileID, true, custom, 2, DBReader::eMapDataStrings);
        }
        return text;
    }
    // Uses the first name part alone, read in two languages and joined by a backspace character. A
    // node without that part gets the empty string and no read.
    const std::u16string& Dual(const DBReader::TDrawNode& node, uint32 index)
    {
        std::u16string& text = m_Cache[uint64_t(index) * 6 + 4];
        if (!text.empty() || !node.GetOffset(0))
            return text;
        DBReader::CDBReader& reader = Map().map.Reader();
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
        const pz::TLanguageCode languages[2] = {pz::TLanguageCode("qaa", pz::TLanguageCode::eNormalizeDefault),
                                                reader.GetLanguageUtils()->GetInterfaceLanguage()};
        text = reader.ReadString_2Langs(node.GetOffset(0), node.m_uiTileID, true, languages, u"%s\b%s", custom);
        return text;
    }

private:
    std::unordered_map<uint64_t, std::u16string> m_Cache;
};

template <bool kDual> void NamesFirstOurs(benchmark::State& state)
{
    size_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new tile for each pass, loaded with the clock stopped: names kept by the previous
        // pass's tile would turn this into the cached case.
        std::unique_ptr<CNodeTile> tile = Map().Load();
        state.ResumeTiming();
        for (uint32 i = 0; i < kNodes; ++i) {
            CNodeData& node = tile->GetNodeAt(int(i));
            units += (kDual ? node.GetDualName(true) : node.GetName(true, true)).GetLength();
        }
        state.PauseTiming();
        tile.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(units);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

template <bool kDual> void NamesFirstPeer(benchmark::State& state)
{
    // One tile serves all passes, because the peer takes just the node records from it; what has
    // to be new each time is the HeapNames cache.
    std::unique_ptr<CNodeTile> tile = Map().Load();
    size_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<HeapNames> names(new HeapNames());
        state.ResumeTiming();
        for (uint32 i = 0; i < kNodes; ++i) {
            const DBReader::TDrawNode& node = tile->GetNodeAt(int(i)).m_drawNode;
            units += (kDual ? names->Dual(node, i) : names->Full(node, i)).size();
        }
        state.PauseTiming();
        names.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(units);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

template <bool kDual> void NamesCachedOurs(benchmark::State& state)
{
    std::unique_ptr<CNodeTile> tile = Map().Load();
    size_t units = 0;
    // The first pass builds the names and later ones find them kept. Reading the first character
    // makes each lookup touch the text itself, within the expression that obtained it.
    for (auto _ : state)
        for (uint32 i = 0; i < kNodes; ++i)
            units += *(kDual ? tile->GetNodeAt(int(i)).GetDualName(true) : tile->GetNodeAt(int(i)).GetName(true, true))
                          .GetPtr();
    benchmark::DoNotOptimize(units);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

template <bool kDual> void NamesCachedPeer(benchmark::State& state)
{
    std::unique_ptr<CNodeTile> tile = Map().Load();
    HeapNames names;
    size_t units = 0;
    for (auto _ : state)
        for (uint32 i = 0; i < kNodes; ++i) {
            const DBReader::TDrawNode& node = tile->GetNodeAt(int(i)).m_drawNode;
            units += (kDual ? names.Dual(node, i) : names.Full(node, i))[0];
        }
    benchmark::DoNotOptimize(units);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

// Times the whole life of a tile, construction and destruction included, as FillHeap does with its
// containers.
void FillArena(benchmark::State& state)
{
    for (auto _ : state) {
        CNodeTile tile(0x80);
        tile.Resize(kNodes);
        for (uint32 i = 0; i < kNodes; ++i) {
            // Each node is filled in between GetNextNode and Finished; a null pointer ends the
            // fill early.
            DBReader::TDrawNode* node = tile.GetNextNode();
            if (!node)
                break;
            node->m_uiType = uint16(i % 8);
            node->m_Pos = pz::Vec2<int>(int(i), int(i));
            tile.Finished(node);
        }
        benchmark::DoNotOptimize(tile.GetNodes().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

// The names stay empty in the fill, so they cost their construction, destruction and room in the
// record, but no text is copied.
struct HeapNode {
    DBReader::TDrawNode record;
    std::u16string names[6];
};

void FillHeap(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<HeapNode>> nodes;
        // Reserved up front, as Resize does for the tile, so the vector doesn't regrow; the eight
        // per-type index lists, 1,250 entries each, grow as they fill.
        nodes.reserve(kNodes);
        std::unordered_map<int, std::vector<uint32>> byType;
        for (uint32 i = 0; i < kNodes; ++i) {
            std::unique_ptr<HeapNode> node(new HeapNode());
            node->record.m_uiType = uint16(i % 8);
            node->record.m_Pos = pz::Vec2<int>(int(i), int(i));
            byType[node->record.m_uiType].push_back(i);
            nodes.push_back(std::move(node));
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

void RegisterAll()
{
    // Must come before any benchmark runs, since the name benchmarks reach the map through Map().
    g_map.reset(new NodeBenchMap());
    benchmark::RegisterBenchmark("NameFirst/peer/nodes", NamesFirstPeer<false>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NameFirst/ours/nodes", NamesFirstOurs<false>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NameCached/peer/nodes", NamesCachedPeer<false>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NameCached/ours/nodes", NamesCachedOurs<false>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DualFirst/peer/nodes", NamesFirstPeer<true>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DualFirst/ours/nodes", NamesFirstOurs<true>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DualCached/peer/nodes", NamesCachedPeer<true>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DualCached/ours/nodes", NamesCachedOurs<true>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Fill/peer/nodes", FillHeap)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Fill/ours/nodes", FillArena)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The teardown destroys the map explicitly, which also unregisters its reader; left to static
    // destruction, the global would outlive main.
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, [] { g_map.reset(); });
}
