// FinishCollecting grouping 5,000 symbols of one tile on a 1920 x 1080 view (first frame: no
// groups yet; each symbol projected, then one mask lookup) beside the same projection and Boost
// Geometry's R-tree of the head squares, grouping by overlap queries. Both make the same number
// of groups; "groups" shows it.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/SymbolGroupMask.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/SphereViewState.h>

#include "support/LabelAtlasDoubles.h"
#include "support/LabelScreen.h"
#include "support/StyleTreeSupport.h"
#include "support/SymbolLayerSupport.h"
#include "support/SymbolTileDoubles.h"
#include "support/TenPixelFonts.h"

#include "support/RtreeGroups.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080, kSymbols = 5000, kDpi = 96;
// 24 pixels at 96 DPI; the margin there is 6.
constexpr double kIconMillimetres = 24 * 25.4 / 96;
constexpr int kIcon = 24, kMargin = 6;
// The camera looks straight down at this point and the symbols are scattered around it, in the
// coordinates that TransformShiftedToCartesian takes.
const pz::Vec2<int> kCentre(1000, 2000);

// Both overloads report the same 1920 x 1080 that the view and the labeller are set up with, so
// code asking the renderer for its viewport gets a matching size.
class FullView : public qortest::AtlasRenderer {
public:
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override { x = 0, y = 0, w = kW, h = kH; }
    void GetViewport(pz::Envelope<int32>& rect) const override { rect = pz::Envelope<int32>(0, 0, kW, kH, false); }
};

// One scene shared by both benchmarks, so that they group the same symbols through the same
// camera. The parts hold raw pointers to one another (the layer to the globe, renderer, state and
// styles), so the order of construction matters.
struct GroupBench {
    GroupBench()
    {
        globe.reset(new CSphere(0));
        globe->Init();
        state.reset(new CSphereDataCameraSpecific(nullptr, globe.get(), nullptr));
        state->SetMapZoomRange(12);
        style.UInt32(1, 1);
        // The icon size is given in millimetres: 24 * 25.4 / 96 = 6.35 mm, which at kDpi is the 24
        // pixels of kIcon that the R-tree side uses directly.
        style.Child(20).Child(59).Child(37).Child(0).Double(55, kIconMillimetres);
        styles.push_back(&style);
        customization.reset(new qortest::ProviderCustomization());
        // Kept here as well as handed to the layer, so that GroupOurs can call FinishCollecting on
        // it directly.
        collector = CLayerSymbolGroup::ProduceLabelsCollector();
        layer = pz::make_shared<CLayerSymbolGroup>(globe.get(), &gl, state.get(), nullptr, nullptr, *customization,
                                                   collector, &styles);
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        view->Init(kW, kH);
        qortest::LookDownAt(*camera, *view, globe->TransformShiftedToCartesian(kCentre));
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, kW, kH, false);
        labeller->Init(&gl, &fonts, rect, kDpi, 1);
        // Spread over about the view: 2^24 engine units are some 150 pixels here.
        pz::shared_ptr<qortest::TestSymbolTile> symbols = pz::make_shared<qortest::TestSymbolTile>();
        // The fixed seed repeats the same scatter in each run of a build. By the scale above, x
        // reaches 4 * 2^24 units, some 600 pixels either side of the centre, and y half of that,
        // some 300.
        std::mt19937 rng(13);
        std::uniform_int_distribution<int> xs(-(1 << 26), 1 << 26), ys(-(1 << 25), 1 << 25);
        for (int i = 0; i < kSymbols; ++i)
            symbols->m_items.push_back(pz::make_shared<qortest::TestSymbol>(
                pz::Vec2<int>(kCentre.x + xs(rng), kCentre.y + ys(rng)), u"Symbol"));
        tile = symbols;
        // The layer makes the component for the tile's id, and the tile with its symbols is then
        // attached by hand.
        layer->CreateEmptyComponent(component, tile->m_id);
        component->m_tile = tile;
    }
    // Members alone would go in reverse order of declaration, component and tile before the
    // labeller. The body drops the labeller first, then the component, layer and view, while the
    // globe, state, fonts and renderer still exist.
    ~GroupBench()
    {
        labeller.reset();
        component = pz::shared_ptr<IGraphicComponent>();
        layer = pz::shared_ptr<CLayerSymbolGroup>();
        view.reset();
    }

    FullView gl;
    qortest::TenPixelFonts fonts;
    std::unique_ptr<CSphere> globe;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    qortest::StyleNode style;
    pz::vector<IStyleContainer*> styles;
    std::unique_ptr<qortest::ProviderCustomization> customization;
    pz::shared_ptr<ILabelCollector> collector;
    pz::shared_ptr<CLayerSymbolGroup> layer;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    std::unique_ptr<NCLabeller> labeller;
    pz::shared_ptr<dp::ITile> tile;
    pz::shared_ptr<IGraphicComponent> component;
};

// Set in the setup callback and reset in the last callback given to RunWithPlatform, so nothing is
// left for static destruction after main.
std::unique_ptr<GroupBench> g_bench;

void GroupOurs(benchmark::State& state)
{
    GroupBench& b = *g_bench;
    size_t groups = 0;
    for (auto _ : state) {
        // Without this, groups of the previous iteration would still be in the labeller and the
        // run would no longer measure a first frame.
        b.labeller->RemoveGroups();
        // No collecting pass runs here, so the component is queued by hand before each
        // FinishCollecting.
        b.layer->m_collectedComponents.push_back(b.component);
        b.collector->FinishCollecting(b.layer.get(), b.labeller.get(), b.view.get(), b.camera.get());
        groups = b.labeller->GetGroups().size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = double(groups);
}

void GroupRtree(benchmark::State& state)
{
    GroupBench& b = *g_bench;
    // The cast holds because the constructor stores a TestSymbolTile in tile.
    const qortest::TestSymbolTile& symbols = static_cast<const qortest::TestSymbolTile&>(*b.tile);
    std::vector<pz::Envelope<int>> squares;
    std::vector<int> headOf;
    int groups = 0;
    for (auto _ : state) {
        // Clearing keeps the capacity, so iterations after the first do not pay for growing the
        // vector.
        squares.clear();
        for (const pz::shared_ptr<qortest::TestSymbol>& symbol : symbols.m_items) {
            const pz::Vec3<double> point = b.globe->TransformShiftedToCartesian(symbol->GetPos());
            // Skipped symbols leave no gap, so a position in squares is not a symbol's position in
            // m_items.
            if (!b.view->IsPointVisible(point))
                continue;
            const pz::Vec2<double> screen = b.view->TransformToScreen(point, nullptr);
            // The casts cut off the fraction: a symbol at 812.9 gets its square at 812.
            squares.push_back(symbolgroups::Square(pz::Vec2<int>(int(screen.x), int(screen.y)), kIcon));
        }
        groups = qorbench::GroupByRtree(squares, kMargin, headOf);
        benchmark::DoNotOptimize(headOf.data());
    }
    state.counters["groups"] = groups;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rtree", "ours",
        [] {
            // Built before the registrations, as both benchmarks dereference g_bench without a
            // check.
            g_bench.reset(new GroupBench);
            benchmark::RegisterBenchmark("FinishCollecting5000/rtree/1920x1080", GroupRtree)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("FinishCollecting5000/ours/1920x1080", GroupOurs)
                ->Unit(benchmark::kMillisecond);
        },
        true, [] { g_bench.reset(); });
}
