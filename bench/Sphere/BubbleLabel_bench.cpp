// Laying out, placing and queuing 100 bubbles of two lines with an inline icon: with every body
// texture in the layer's cache (hit), and with the cache emptied before each pass (miss: each
// of the 100 sizes drawn from its three artwork pieces, tinted and handed to the renderer). No
// outside code lays out these bubbles: the miss stands beside the hit as the table's floor row,
// the ratio what the cache saves.
#include "support/BenchMain.h"

#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/BubbleLabel.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/SphereViewState.h>

#include "support/IconDbSamples.h"
#include "support/LabelAtlasDoubles.h"
#include "support/LabelScreen.h"
#include "support/StyleTreeSupport.h"
#include "support/SymbolLayerSupport.h"
#include "support/SymbolTileDoubles.h"
#include "support/TenPixelFonts.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBubbles = 100;
// All 100 bubbles sit at this one point, and the camera looks down at it.
const pz::Vec2<int> kCentre(1000, 2000);

// Hands out a new texture id for every upload.
class TextureIds : public qortest::AtlasRenderer {
public:
    using AtlasRenderer::LoadTexture;
    // The pixels are ignored and nothing is uploaded. Ids start at 1 and count up, so textures
    // made again after a cache reset get new ids too.
    uint32 LoadTexture(const TTextureParam&, const pz::Offscreen*) override { return ++m_last; }
    uint32 m_last = 0;
};

// One scene shared by both benchmarks. The layer and the labeller take raw pointers to members
// such as gl, fonts, state and styles, so those are declared before them and outlive them on
// destruction.
struct BubbleBench {
    BubbleBench()
    {
        // The process id keeps runs started side by side out of each other's directory.
        dir = fs::temp_directory_path() / ("qor-bubblebench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::vector<icondbwriter::IconRecord> icons;
        for (int32_t k = 44001; k <= 44007; ++k)
            icons.push_back(qortest::CvgRecord(k));
        std::string error;
        const fs::path path = dir / "ro.db";
        icondbwriter::WriteIconDb(path.string(), icons, error);
        service = std::make_unique<icon::Service>();
        // Open returns 0 on success. Both benchmarks test ok first and report an error rather than
        // time bubbles without artwork.
        ok = service->Open(path.u16string().c_str(), false, true) == 0;
        globe.reset(new CSphere(0));
        globe->Init();
        state.reset(new CSphereDataCameraSpecific(nullptr, globe.get(), nullptr));
        state->SetMapZoomRange(12);
        style.UInt32(1, 1).Child(20);
        // The container holds the address of the style member, and the same address is the key of
        // the label properties below, so the style must not move.
        styles.push_back(&style);
        collector = CLayerBubble::ProduceLabelsCollector();
        layer.reset(new CLayerBubble(globe.get(), &gl, state.get(), nullptr, nullptr, customization, collector,
                                     &styles, false));
        IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[&style];
        levels.resize(IRenderLayer::kLevelCount);
        // Every zoom level is switched on with the same sizes, so the result does not hang on
        // which level the view falls into.
        for (auto& level : levels) {
            level.first = true;
            level.second.m_iconSize = 16;
            level.second.m_textSize = 12;
        }
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        view->Init(1280, 720);
        qortest::LookDownAt(*camera, *view, globe->TransformShiftedToCartesian(kCentre));
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        labeller->Init(&gl, &fonts, rect, 96, 1);
        // 100 texts of as many widths: as many body sizes.
        for (int i = 0; i < kBubbles; ++i) {
            // The pair i % 50 and i / 50 makes each text different: i = 73 gives 24 letters a on
            // the first line and 2 letters b on the second. The %%0%% stands ahead of the first
            // line, and each symbol gets one icon, at index 0.
            std::u16string text = u"%%0%%" + std::u16string(size_t(1 + i % 50), u'a') + u"\n" +
                                  std::u16string(size_t(1 + i / 50), u'b');
            pz::shared_ptr<qortest::TestSymbol> symbol = pz::make_shared<qortest::TestSymbol>(kCentre, text);
            symbol->m_policy = 2; // placed wherever the others are
            symbol->m_icons.push_back(pz::shared_ptr<qor::IIcon>(pz::make_shared<icon::IconImpl>(44001)));
            symbols.push_back(symbol);
            labels.emplace_back(new CBubbleLabel(symbol, {}, 1));
            // Preprocessing happens once here, after the camera, layer and view are ready, so it
            // is not part of either timing.
            labels.back()->Preprocess(layer.get(), camera.get(), view.get(), 12);
        }
    }
    ~BubbleBench()
    {
        // Labels go first, while the labeller, layer and view they were used with still exist. The
        // service goes before the directory that holds the database it opened.
        labels.clear();
        labeller.reset();
        layer.reset();
        view.reset();
        service.reset();
        fs::remove_all(dir);
    }
    // One frame's work for all labels. The command queue is emptied first, or it would grow from
    // pass to pass and later iterations would not do the same work. Returns how many labels were
    // placed.
    size_t Pass()
    {
        labeller->GetTopCommands().clear();
        size_t placed = 0;
        for (const std::unique_ptr<CBubbleLabel>& label : labels)
            placed += label->PrepareForRender(view.get(), camera.get(), labeller.get(), layer.get()) ? 1 : 0;
        return placed;
    }

    fs::path dir;
    std::unique_ptr<icon::Service> service;
    bool ok = false;
    TextureIds gl;
    qortest::TenPixelFonts fonts;
    std::unique_ptr<CSphere> globe;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    qortest::StyleNode style;
    pz::vector<IStyleContainer*> styles;
    qortest::ProviderCustomization customization;
    pz::shared_ptr<ILabelCollector> collector;
    std::unique_ptr<CLayerBubble> layer;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    std::unique_ptr<NCLabeller> labeller;
    std::vector<pz::shared_ptr<qortest::TestSymbol>> symbols;
    std::vector<std::unique_ptr<CBubbleLabel>> labels;
};

std::unique_ptr<BubbleBench> g_bench;


// The first pass runs outside the timing loop and fills the cache, so the timed passes find the
// textures there.
void BubblesHit(benchmark::State& state)
{
    if (!g_bench->ok) {
        state.SkipWithError("artwork");
        return;
    }
    g_bench->Pass(); // every texture cached
    // Keeps the count of the last pass only. Comparing it between the two rows shows whether both
    // placed the same number of bubbles.
    size_t placed = 0;
    for (auto _ : state) {
        placed = g_bench->Pass();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

void BubblesMiss(benchmark::State& state)
{
    if (!g_bench->ok) {
        state.SkipWithError("artwork");
        return;
    }
    size_t placed = 0;
    for (auto _ : state) {
        // The reset is inside the loop because each pass fills the cache again. Its own cost is
        // therefore part of the miss time.
        g_bench->layer->ContextReset();
        placed = g_bench->Pass();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "floor:miss", "hit",
        [] {
            // The scene must exist before either benchmark runs, since both use g_bench without a
            // null check. It is freed in the last callback rather than at static destruction.
            g_bench.reset(new BubbleBench);
            benchmark::RegisterBenchmark("Bubbles100/miss/1280x720", BubblesMiss)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Bubbles100/hit/1280x720", BubblesHit)->Unit(benchmark::kMillisecond);
        },
        true, [] { g_bench.reset(); });
}
