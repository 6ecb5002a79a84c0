// The street label collector over a tile of 5,000 named road links for five components of one
// labeller, with a filter on every link: on one worker after another and on five at once, all
// contending on the labeller's lock (names decoded and filters run under it). Reports both and
// the speed-up; there is no peer for this part (the street label's placement has one in
// bench_street_label).
#include "support/BenchMain.h"

#include <support/BareComponent.h>
#include <support/StreetLabelsFixture.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kLinks = 5000, kWorkers = 5;

// A filter on every link that keeps it, recording nothing (the tests' layer copies each map).
class PassingLinks : public CLayerLinks {
public:
    using CLayerLinks::CLayerLinks;
    bool HasFilters() const override { return true; }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer*) override
    {
        return !attributes.empty();
    }
};

// What the tests' street fixture sets up, held for the whole run.
struct TStreets {
    TStreets()
    {
        mapwriter::TCountryDesc germany;
        germany.iso = "DEU";
        map.reset(new qortest::LinkProviderMap(false, {germany}));
        controller = dp::CDataProviderController::Produce();
        globe.reset(new CSphere(0));
        globe->Init();
        state.reset(new CSphereDataCameraSpecific(nullptr, globe.get(), nullptr));
        state->SetMapZoomRange(10);
        state->SetScreenToWorldFactor(float(1.0 / (0.5 * (96.0 / 25.4) * 32.0)));
        group.UInt32(54, 3).UInt32(52, 0).UInt32(1, 43).Child(20);
        styles.push_back(&group);
        collector = CLayerLinks::ProduceStreetsLabelsCollector();
        layer.reset(new PassingLinks(globe.get(), &gl, state.get(), nullptr, nullptr, &styles));
        labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        labeller->Init(&gl, &fonts, rect, 96, 1);
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        view->Init(1280, 720);

        const uint32 names[] = {map->AddName(qortest::kStreetGrid, u"1A68,Main St"),
                                map->AddName(qortest::kStreetGrid, u"Side St")};
        std::vector<qortest::HandLink> links;
        for (int i = 0; i < kLinks; ++i)
            links.emplace_back(std::vector<pz::Vec2<int>>{{0, 10 * i}, {40, 10 * i}}, uint8(3), uint32(i), names[i % 2],
                               qortest::kMasterLink);
        const uint64 tileId = qortest::ProviderTileId(qortest::kStreetGrid);
        pz::shared_ptr<qortest::HandLinkProvider> hand = pz::make_shared<qortest::HandLinkProvider>();
        hand->m_Tiles[tileId] = links;
        hand->m_StringTile = qortest::LinkProviderMap::StringTile(qortest::kStreetGrid);
        hand->Init(1, 1);
        provider = hand;
        {
            std::lock_guard<std::mutex> lock(cache.State().mutex);
            cache.State().tiles[tileId] = "x";
        }
        tile = provider->LoadTile(tileId, nullptr, nullptr).first;
        if (tile)
            tile->WaitForLoad();
        for (int i = 0; i < kWorkers; ++i) {
            components.push_back(pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>()));
            components.back()->m_tileId = tileId;
        }
    }
    ~TStreets()
    {
        labeller.reset();
        components.clear();
        layer.reset();
        collector = pz::shared_ptr<LinksLabelsCollector>();
        view.reset();
        camera = pz::shared_ptr<Camera>();
        state.reset();
        globe.reset();
        tile = pz::shared_ptr<dp::ITile>();
        styles = pz::vector<IStyleContainer*>();
        qortest::ClearMapSchemeStatics();
        provider.reset();
        controller.reset();
        map.reset();
    }
    void Collect(int component)
    {
        collector->CullAndCollectLabels(components[std::size_t(component)], view.get(), labeller.get(), tile,
                                        layer.get(), true);
    }
    // One pass of all five components on the given number of workers; the labels it hands over.
    std::size_t Pass(int workers)
    {
        labeller->PrepareUpdate();
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([this, w, workers] {
                for (int c = w; c < kWorkers; c += workers)
                    Collect(c);
            });
        for (std::thread& t : threads)
            t.join();
        return labeller->GetVisibleLabels().size();
    }

    qortest::ScopedLinkMapCache cache;
    std::unique_ptr<qortest::LinkProviderMap> map;
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::CDataProvider> provider;
    qortest::ViewportRenderer gl;
    qortest::TenPixelFonts fonts;
    std::unique_ptr<CSphere> globe;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    qortest::StyleNode group;
    pz::vector<IStyleContainer*> styles;
    pz::shared_ptr<LinksLabelsCollector> collector;
    std::unique_ptr<PassingLinks> layer;
    std::unique_ptr<NCLabeller> labeller;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    pz::shared_ptr<dp::ITile> tile;
    std::vector<pz::shared_ptr<IGraphicComponent>> components;
};

std::unique_ptr<TStreets> g_streets;

void CollectOn(benchmark::State& state, int workers)
{
    std::size_t handed = g_streets->Pass(workers); // labels made; later passes reuse them
    for (auto _ : state)
        handed = g_streets->Pass(workers);
    state.counters["labels"] = double(handed);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "floor:workers:1", "workers:5",
        [] {
            g_streets.reset(new TStreets);
            for (int workers : {1, kWorkers})
                benchmark::RegisterBenchmark(workers == 1 ? "Collect5000x5/workers:1/pass" : "Collect5000x5/workers:5/pass",
                                             CollectOn, workers)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
        },
        true, [] { g_streets.reset(); });
}
