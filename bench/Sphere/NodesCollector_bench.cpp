// Node labels beside their peers. Collect: CullAndCollectLabels over a node tile of 2,000 nodes
// (two style groups), the first frame (every label made) and a steady frame (every label reused),
// against making one heap label per node with its globe point every frame. Visual: GetVisualString
// of 10^4 mixed Hebrew and Latin names against ICU's ubidi_writeReordered (and the same Arabic
// shaping) on the same names.
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <DataProvider/NodeDataProvider.h>
#include <MapWriter/NodeWriter.h>
#include <Platform/Alloc/MemMgr.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NodesCollector.h>
#include <Sphere/Labels/VisualStringHandling.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerNodes.h>
#include <Sphere/SphereViewState.h>

#include "support/BidiParserPool.h"
#include "support/LabelAtlasDoubles.h"
#include "support/NodeReaderTestSupport.h"
#include "support/StyleTreeSupport.h"
#include "support/TenPixelFonts.h"

#include <benchmark/benchmark.h>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using CNodeTile = dp::CNodeDataProvider::CNodeTile;

constexpr uint32 kNodes = 2000;
constexpr uint32 kNames = 10000;
// The nodes are written, and then read back, under this one id.
const uint32 kTile = qttools::TTileIdOps::BuildID(100, 200, 12);

// One node tile taken the whole way from encoded section to loaded tile, with the globe, styles,
// layer and component that the collector needs. It is made once. The benchmarks differ only in
// whether they bring a new labeller or keep one.
struct CollectBench {
    CollectBench()
    {
        // All nodes carry this same name, so their labels differ in position and style group only.
        const uint32 name = map.AddName(kTile, u"Place");
        mapwriter::TNodesSectionDesc section;
        for (uint32 i = 0; i < kNodes; ++i) {
            mapwriter::TNodeRecordDesc d;
            // Types alternate, 1,000 nodes each, and match the two style groups made below.
            d.type = uint8_t(i % 2 ? 5 : 3);
            // A lattice of 100 columns and 20 rows counted from 1: node 0 is at (1, 1) and node
            // 1999 at (100, 20), with no two nodes on one point.
            d.x = 1 + i % 100;
            d.y = 1 + i / 100;
            d.names = mapwriter::NameFields({name});
            section.groups[0].push_back(d);
        }
        map.SetNodes(kTile, mapwriter::EncodeNodesSection(section));
        // Registered for the whole process, so the destructor has to take it out again.
        DBReader::RegisterDBReaderSingleton(map.Reader().shared_from_this());
        const DBReader::TTileData header = map.Tile(kTile);
        const std::vector<uint8_t> bytes = map.Nodes(kTile);
        pz::shared_ptr<CNodeTile> nodes = pz::make_shared<CNodeTile>(dp::TTileId(0x80));
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nodes.get(), nullptr};
        map.Reader().LoadTileNodes(header, bytes.data(), custom, *nodes);
        tile = nodes;
        globe.reset(new CSphere(0));
        globe->Init();
        state.reset(new CSphereDataCameraSpecific(nullptr, globe.get(), nullptr));
        state->SetMapZoomRange(10);
        for (unsigned type : {3u, 5u}) {
            // The styles list keeps pointers to these nodes. A deque does not move its elements
            // when it grows at the end, while a vector could leave the first pointer dangling.
            groups.emplace_back();
            groups.back().UInt32(54, type).UInt32(1, 1);
            groups.back().Child(20);
            styles.push_back(&groups.back());
        }
        collector = CLayerNodes::ProduceNodesLabelsCollector();
        // The layer gets bare addresses of the globe, renderer, state and styles, all members of
        // this object, which therefore has to outlive it.
        layer.reset(new CLayerNodes(globe.get(), &gl, state.get(), nullptr, nullptr, &styles, collector));
        layer->CreateEmptyComponent(component, 0x80);
        // The layer makes the component empty, and the loaded tile is attached by hand.
        component->m_tile = tile;
    }
    ~CollectBench()
    {
        // The component goes before the layer that made it. The registered reader belongs to map,
        // so an empty one takes its place before the members are destroyed.
        component = pz::shared_ptr<IGraphicComponent>();
        layer.reset();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    }
    // The labeller is given the addresses of this object's renderer and fonts, so it must be gone
    // before the object is.
    std::unique_ptr<NCLabeller> NewLabeller()
    {
        std::unique_ptr<NCLabeller> labeller(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        labeller->Init(&gl, &fonts, rect, 96, 1);
        return labeller;
    }
    // One frame. The labeller carries the labels from call to call: a new one has every label
    // made, and one that was used before gets them reused. Returns the number of visible labels.
    size_t Collect(NCLabeller& labeller)
    {
        labeller.PrepareUpdate();
        collector->CullAndCollectLabels(component, nullptr, &labeller, tile, layer.get(), true);
        return labeller.GetVisibleLabels().size();
    }

    // Members are destroyed in reverse order, so what is declared up here outlives the collector,
    // layer and tile below.
    qortest::NodeTileReader map;
    qortest::AtlasRenderer gl;
    qortest::TenPixelFonts fonts;
    std::unique_ptr<CSphere> globe;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    std::deque<qortest::StyleNode> groups;
    pz::vector<IStyleContainer*> styles;
    pz::shared_ptr<ILabelCollector> collector;
    std::unique_ptr<CLayerNodes> layer;
    pz::shared_ptr<dp::ITile> tile;
    pz::shared_ptr<IGraphicComponent> component;
};

std::unique_ptr<CollectBench> g_collect;
std::unique_ptr<qortest::ScopedBidiParserPool> g_pool;
std::vector<std::u16string> g_names;

// The peer: a label of its own made for every node each frame, with its globe point.
struct PlainLabel {
    pz::Vec2<int> position;
    pz::Vec3<double> point;
};

// Keeps nothing from one iteration to the next, so it serves as the peer of both the first and the
// steady frame. The labels are freed at the end of each iteration, inside the measured time.
void CollectPeer(benchmark::State& state)
{
    // The constructor made the tile as a CNodeTile, so the downcast holds.
    CNodeTile& nodes = static_cast<CNodeTile&>(*g_collect->tile);
    for (auto _ : state) {
        std::vector<std::unique_ptr<PlainLabel>> labels;
        for (uint32 i = 0; i < nodes.GetNodes().size(); ++i) {
            std::unique_ptr<PlainLabel> label(new PlainLabel);
            label->position = nodes.GetNodeAt(int(i)).GetPosition();
            label->point = g_collect->globe->TransformShiftedToCartesian(label->position);
            labels.push_back(std::move(label));
        }
        benchmark::DoNotOptimize(labels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

void CollectFirst(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A labeller without labels for every iteration. Making it and destroying it, with all it
        // holds, happens while the timer is paused.
        std::unique_ptr<NCLabeller> labeller = g_collect->NewLabeller();
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_collect->Collect(*labeller));
        state.PauseTiming();
        labeller.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

void CollectSteady(benchmark::State& state)
{
    std::unique_ptr<NCLabeller> labeller = g_collect->NewLabeller();
    // This untimed frame makes the labels that the timed ones reuse.
    g_collect->Collect(*labeller);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_collect->Collect(*labeller));
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}

// The parser shapes Arabic letters as well as reordering and mirroring: the peer does the same
// work, reordering with ubidi_writeReordered and then shaping the visual text with the parser's
// options, into buffers it reuses (ours returns a new array per name).
constexpr uint32_t kParserShaping = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                                    U_SHAPE_LENGTH_FIXED_SPACES_NEAR;

void VisualPeer(benchmark::State& state)
{
    UBiDi* bidi = ubidi_open();
    // Room enough: the longest name has 18 UTF-16 units, 7 of them in the longest Hebrew part.
    std::vector<UChar> reordered(64), out(64);
    for (auto _ : state) {
        for (const std::u16string& name : g_names) {
            // Set anew for each name, because ICU functions return at once when they are handed a
            // failed status. One failure would otherwise skip all the names after it.
            UErrorCode status = U_ZERO_ERROR;
            // The first strong letter decides the paragraph's direction. Each name starts with a
            // Latin word, so the base is left to right with a Hebrew run inside. The bidi object
            // refers to the text without copying it, and g_names keeps it alive.
            ubidi_setPara(bidi, reinterpret_cast<const UChar*>(name.c_str()), int32_t(name.size()), UBIDI_DEFAULT_LTR,
                          nullptr, &status);
            // The returned length is what the shaping step reads, as the buffer still holds the
            // tail of longer names.
            const int32_t n = ubidi_writeReordered(bidi, reordered.data(), int32_t(reordered.size()),
                                                   UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
            benchmark::DoNotOptimize(
                u_shapeArabic(reordered.data(), n, out.data(), int32_t(out.size()), kParserShaping, &status));
        }
    }
    ubidi_close(bidi);
    state.SetItemsProcessed(int64_t(state.iterations()) * kNames);
}

void VisualOurs(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::u16string& name : g_names) {
            char16_t* visual = CVisualStringHandling::GetVisualString(name.c_str());
            benchmark::DoNotOptimize(visual);
            // The string belongs to the caller and goes back to the platform's heap. Freeing it is
            // part of the measured time.
            if (visual)
                pz::HeapFree(visual);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNames);
}

void RegisterAll()
{
    // The benchmarks use these globals without a check, so they are filled before anything is
    // registered.
    g_collect.reset(new CollectBench());
    g_pool.reset(new qortest::ScopedBidiParserPool());
    const std::u16string hebrew[] = {u"\u05E9\u05DC\u05D5\u05DD", u"\u05EA\u05DC \u05D0\u05D1\u05D9\u05D1",
                                     u"\u05D7\u05D9\u05E4\u05D4"};
    // Name 27, for example, takes the letter B, the first Hebrew word and the digit 7. The three
    // cycles of 26, 3 and 10 meet again after 390 names, so the list holds 390 different names,
    // repeated.
    for (uint32 i = 0; i < kNames; ++i)
        g_names.push_back(u"Street " + std::u16string(1, char16_t(u'A' + i % 26)) + u" " + hebrew[i % 3] + u" " +
                          std::u16string(1, char16_t(u'0' + i % 10)));
    benchmark::RegisterBenchmark("CollectFirst/peer/2000nodes", CollectPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CollectFirst/ours/2000nodes", CollectFirst)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CollectSteady/peer/2000nodes", CollectPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CollectSteady/ours/2000nodes", CollectSteady)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Visual/peer/10000names", VisualPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Visual/ours/10000names", VisualOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", RegisterAll, true, [] {
        // Dropped by hand, since globals would otherwise be destroyed only after main has
        // returned, when the platform they were made under has stopped.
        g_pool.reset();
        g_collect.reset();
        g_names.clear();
    });
}
