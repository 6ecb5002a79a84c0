// Road shields beside mapnik's shields. Ours: 2,000 German road links of a link tile through the
// shields collector and each handed shield's frame preparation (country shield, code rewrite,
// symbol placement against the occupancy mask) on a 1920 x 1080 view; the first frame (every label
// made, every code rewritten) and a steady frame (labels and their texts reused). The peer: mapnik's
// agg renderer drawing a shield_symbolizer (the same plate as a PNG, the same numbers) at the same
// screen points, which places and rasterises every shield each frame. Microseconds per shield.
#include "support/BenchMain.h"

#include <DBReader/DrawLink.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryData.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/RoadShieldsCollector.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/SphereViewState.h>

#include "support/BareComponent.h"
#include "support/CountriesResource.h"
#include "support/LabelScreen.h"
#include "support/LinkProviderTestSupport.h"
#include "support/StyleTreeSupport.h"
#include "support/TenPixelFonts.h"

#include <Platform/IO/FileTestUtil.h>

#include <QImage>
#include <benchmark/benchmark.h>
#include <mapnik/agg_renderer.hpp>
#include <mapnik/expression.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/feature_factory.hpp>
#include <mapnik/feature_type_style.hpp>
#include <mapnik/font_engine_freetype.hpp>
#include <mapnik/geometry.hpp>
#include <mapnik/image.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/map.hpp>
#include <mapnik/memory_datasource.hpp>
#include <mapnik/parse_path.hpp>
#include <mapnik/rule.hpp>
#include <mapnik/symbolizer.hpp>
#include <mapnik/text/formatting/text.hpp>
#include <mapnik/text/placements/dummy.hpp>
#include <mapnik/unicode.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both fixtures are built once, outside the timed loops: RegisterAll makes ShieldsBench first,
// because MapnikShields reads its scratch directory, screen points and numbers to draw at the same
// places. The benchmark functions reach the two through globals. FirstOurs gives every frame a new
// labeller and SteadyOurs keeps one for all its frames, while FramePeer serves both cases, as
// MapnikShields::Frame makes its image and renderer anew each time. The peer has to be dropped and
// rebuilt along with our fixture's data if the grid changes.
constexpr uint32 kShields = 2000;
constexpr int kW = 1920, kH = 1080;
// The names are added under this id, and the string tile id, the provider tile id and the
// component's m_tileId derive from it, so the parts of the fixture keep agreeing when it changes.
const uint32 kGrid = qttools::TTileIdOps::BuildID(101, 202, 12);

// The labeller is left out of the members and passed to Frame instead, so the caller decides
// whether labels survive from one frame to the next.
struct ShieldsBench {
    ShieldsBench()
    {
        // The file has to be on disk before CreateInstance is given its path.
        qortest::WriteCountriesFile(scratch / "Countries.proto", qortest::GermanRoadShield(0x2060C0));
        countries = CCountryDataResource::CreateInstance(pz::StringW((scratch / "Countries.proto").c_str()),
                                                         pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource),
                                                         false);
        mapwriter::TCountryDesc germany;
        germany.iso = "DEU";
        map.reset(new qortest::LinkProviderMap(false, {germany}));
        globe.reset(new CSphere(0));
        globe->Init();
        state.reset(new CSphereDataCameraSpecific(nullptr, globe.get(), nullptr));
        state->SetMapZoomRange(10);
        // 96 / 25.4 is about 3.78 pixels per millimetre; times 32 and 0.5 that gives about 60.5,
        // so the factor is about 0.0165.
        state->SetScreenToWorldFactor(float(1.0 / (0.5 * (96.0 / 25.4) * 32.0))); // s = 0.5
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        view->Init(kW, kH);
        const pz::Vec2<int> centre(1 << 20, 1 << 20);
        qortest::LookDownAt(*camera, *view, globe->TransformShiftedToCartesian(centre));

        // A 50 x 40 grid of anchors that spans most of the view: the spacing halved until the
        // grid's corner falls on the screen.
        int step = 1 << 20;
        // The comparisons are strict: x lies between 40 and 1880 and y between 30 and 1050, which
        // keeps the anchors clear of the view's edges.
        auto onScreen = [&](const pz::Vec2<int>& p) {
            const pz::Vec2<double> s = view->TransformToScreen(globe->TransformShiftedToCartesian(p), nullptr);
            return s.x > 40 && s.x < kW - 40 && s.y > 30 && s.y < kH - 30;
        };
        // The far corner tested, at +25 and +20 steps, is one step beyond the last anchor at +24
        // and +19. The step starts at 2^20, so at most 20 halvings bring it to 1, where the loop
        // ends whatever the projection says.
        while (step > 1 && !(onScreen(pz::Vec2<int>(centre.x - 25 * step, centre.y - 20 * step)) &&
                             onScreen(pz::Vec2<int>(centre.x + 25 * step, centre.y + 20 * step))))
            step /= 2;
        std::vector<qortest::HandLink> links;
        for (uint32 i = 0; i < kShields; ++i) {
            // The numbers run from 1 to 999 and start again: i = 999 and i = 1998 both give 1 once
            // more, so codes repeat among the 2,000 links.
            const std::string digits = std::to_string(1 + i % 999);
            const std::u16string code = u"A" + std::u16string(digits.begin(), digits.end());
            // For i = 27 the name is "Street B,1A28": 27 % 26 picks the letter B and 1 + 27 the
            // number.
            const uint32 name = map->AddName(kGrid, u"Street " + std::u16string(1, char16_t(u'A' + i % 26)) + u",1" + code);
            // The casts to int come before the subtraction because i is unsigned, and 0 - 25 would
            // wrap. i = 0 lands at (-25, -20) steps and i = 1999 at (24, 19).
            const int x = centre.x + (int(i % 50) - 25) * step, y = centre.y + (int(i / 50) - 20) * step;
            links.emplace_back(std::vector<pz::Vec2<int>>{{x - 40, y}, {x, y}, {x + 40, y}}, 3, 1, name,
                               DBReader::eDrawLinkMaster);
            // points and numbers grow in link order, so entry i of each belongs to link i;
            // MapnikShields relies on that.
            const pz::Vec2<double> s = view->TransformToScreen(globe->TransformShiftedToCartesian(pz::Vec2<int>(x, y)), nullptr);
            points.push_back(s);
            numbers.push_back(std::to_string(1 + i % 999));
        }
        pz::shared_ptr<dp::CLinkDataProvider::CLinkTile> links_tile =
            pz::make_shared<dp::CLinkDataProvider::CLinkTile>(dp::TTileId(qortest::ProviderTileId(kGrid)));
        links_tile->SetStringTileId(qortest::LinkProviderMap::StringTile(kGrid));
        qortest::FillByHand(*links_tile, links);
        // Done after FillByHand, which puts the links into the tile.
        for (auto& link : links_tile->GetLinks())
            const_cast<dp::CLinkDataProvider::CLinkTile::CLinkData&>(link).m_drawLink.m_ucCountryId = 1;
        tile = links_tile;

        group.UInt32(54, 3).UInt32(1, 7).Child(20);
        styles.push_back(&group);
        collector = CLayerLinks::ProduceShieldsLabelsCollector();
        // The layer gets plain pointers to the globe, the renderer, the view state and the style
        // list, all owned by this fixture, so it must not be used once they are gone.
        layer.reset(new CLayerLinks(globe.get(), &gl, state.get(), nullptr, nullptr, &styles));
        // The properties are keyed by the same group pointer that sits in styles. The list is
        // resized before entry 10 is touched, and 10 is also the number given to SetMapZoomRange.
        IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[&group];
        levels.resize(IRenderLayer::kLevelCount);
        levels[10].first = true;
        levels[10].second.m_iconSize = 20;
        levels[10].second.m_textSize = 10;
        component = pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>());
        component->m_tileId = qortest::ProviderTileId(kGrid);
    }
    ~ShieldsBench()
    {
        // The component, layer and tile are released while the map and the country data still
        // exist. The other members follow in reverse order of declaration, which leaves the
        // scratch directory until last.
        component = pz::shared_ptr<IGraphicComponent>();
        layer.reset();
        tile = pz::shared_ptr<dp::ITile>();
        map.reset();
        countries.reset();
    }
    // The labeller is handed pointers to gl and fonts, so it has to be dropped before the fixture.
    std::unique_ptr<NCLabeller> NewLabeller()
    {
        std::unique_ptr<NCLabeller> labeller(new NCLabeller);
        pz::Envelope<int> rect(0, 0, kW, kH, false);
        labeller->Init(&gl, &fonts, rect, 96, 1);
        return labeller;
    }
    // One frame: collection, then a placement pass over the handed shields on a clear mask.
    size_t Frame(NCLabeller& labeller)
    {
        labeller.PrepareUpdate();
        collector->CullAndCollectLabels(component, view.get(), &labeller, tile, layer.get(), true);
        labeller.TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false));
        labeller.PrepareRenderBatch(view.get(), camera.get()); // clears the mask and the placed texts
        // Emptied in each frame, so a reused labeller does not carry earlier commands into the
        // placement pass.
        labeller.GetCommands().clear();
        // Counts the shields whose PrepareForRender returned true. It can stay below kShields,
        // while the item rate still divides by all 2,000 offered.
        size_t placed = 0;
        for (const NCLabeller::TLabelPair& pair : labeller.GetVisibleLabels())
            placed += pair.first->PrepareForRender(view.get(), camera.get(), &labeller, layer.get()) ? 1 : 0;
        return placed;
    }

    qortest::FileScratch scratch;
    pz::shared_ptr<CCountryDataResource> countries;
    std::unique_ptr<qortest::LinkProviderMap> map;
    qortest::ViewportRenderer gl;
    qortest::TenPixelFonts fonts;
    std::unique_ptr<CSphere> globe;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    pz::shared_ptr<dp::ITile> tile;
    qortest::StyleNode group;
    pz::vector<IStyleContainer*> styles;
    pz::shared_ptr<RoadShieldsCollector> collector;
    std::unique_ptr<CLayerLinks> layer;
    pz::shared_ptr<IGraphicComponent> component;
    std::vector<pz::Vec2<double>> points; // the anchors on the screen
    std::vector<std::string> numbers;
};

std::unique_ptr<ShieldsBench> g_bench;

void FirstOurs(benchmark::State& state)
{
    size_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NCLabeller> labeller = g_bench->NewLabeller();
        state.ResumeTiming();
        placed = g_bench->Frame(*labeller);
        state.PauseTiming();
        // Reset by hand while the clock is stopped; left to the end of the loop body, the
        // destructor would run after ResumeTiming and be measured.
        labeller.reset();
        state.ResumeTiming();
    }
    state.counters["placed"] = double(placed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kShields);
}

void SteadyOurs(benchmark::State& state)
{
    std::unique_ptr<NCLabeller> labeller = g_bench->NewLabeller();
    // An untimed frame makes the labels and texts, so the loop below starts in the steady state.
    g_bench->Frame(*labeller);
    size_t placed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(placed = g_bench->Frame(*labeller));
    state.counters["placed"] = double(placed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kShields);
}

// mapnik's map of the same shields: one memory layer of points in screen units, a shield
// symbolizer with the plate as a PNG and the number in DejaVu Sans.
struct MapnikShields {
    MapnikShields()
    {
        mapnik::freetype_engine::register_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        const std::string plate = g_bench->scratch / "plate.png";
        // The pixel value is opaque alpha followed by 2060C0, the colour given to
        // GermanRoadShield.
        QImage image(32, 24, QImage::Format_ARGB32);
        image.fill(0xFF2060C0u);
        image.save(QString::fromStdString(plate), "PNG");

        mapnik::shield_symbolizer sym;
        mapnik::text_placements_ptr placements = std::make_shared<mapnik::text_placements_dummy>();
        // mapnik finds a font by its registered face name and not by its path, so this must match
        // the font file registered above.
        placements->defaults.format_defaults.face_name = "DejaVu Sans Book";
        placements->defaults.format_defaults.text_size = 10.0;
        placements->defaults.format_defaults.fill = mapnik::color(255, 255, 255);
        placements->defaults.set_format_tree(
            std::make_shared<mapnik::formatting::text_node>(mapnik::parse_expression("[ref]")));
        mapnik::put<mapnik::text_placements_ptr>(sym, mapnik::keys::text_placements_, placements);
        mapnik::put(sym, mapnik::keys::file, mapnik::parse_path(plate));
        mapnik::rule rule;
        rule.append(std::move(sym));
        mapnik::feature_type_style style;
        style.add_rule(std::move(rule));
        map.insert_style("shields", std::move(style));

        mapnik::parameters params;
        params["type"] = "memory";
        auto source = std::make_shared<mapnik::memory_datasource>(params);
        auto context = std::make_shared<mapnik::context_type>();
        // The context has to know "ref" before a feature can put a value under it; the
        // symbolizer's [ref] expression reads it back.
        context->push("ref");
        mapnik::transcoder utf8("utf-8");
        for (uint32 i = 0; i < kShields; ++i) {
            mapnik::feature_ptr feature(mapnik::feature_factory::create(context, i + 1));
            feature->put("ref", utf8.transcode(g_bench->numbers[i].c_str()));
            // mapnik's y axis points north: the screen's rows upside down.
            feature->set_geometry(mapnik::geometry::point<double>(g_bench->points[i].x, kH - g_bench->points[i].y));
            source->push(feature);
        }
        mapnik::layer layer("shields");
        layer.set_datasource(source);
        // The layer finds its style by name, so this must equal the name given to insert_style.
        layer.add_style("shields");
        map.add_layer(layer);
        // The box has the size of the image, so one map unit is one pixel: a shield at screen row
        // 30 is stored at y = 1050 and drawn at row 30 again.
        map.zoom_to_box(mapnik::box2d<double>(0, 0, kW, kH));
    }
    // Only the map outlives a call, so each frame also pays for allocating the image. The size is
    // returned to give DoNotOptimize a value.
    size_t Frame()
    {
        mapnik::image_rgba8 image(kW, kH);
        mapnik::agg_renderer<mapnik::image_rgba8> renderer(map, image);
        renderer.apply();
        return image.size();
    }

    mapnik::Map map{kW, kH};
};

std::unique_ptr<MapnikShields> g_mapnik;

void FramePeer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_mapnik->Frame());
    state.SetItemsProcessed(int64_t(state.iterations()) * kShields);
}

void RegisterAll()
{
    // The order matters: the MapnikShields constructor dereferences g_bench.
    g_bench.reset(new ShieldsBench());
    g_mapnik.reset(new MapnikShields());
    // FramePeer is registered under both names to give each of our cases a counterpart. The 2000
    // in the names is plain text and has to follow kShields by hand.
    benchmark::RegisterBenchmark("ShieldsFirst/mapnik/2000shields", FramePeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ShieldsFirst/ours/2000shields", FirstOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ShieldsSteady/mapnik/2000shields", FramePeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ShieldsSteady/ours/2000shields", SteadyOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // The last callback drops the fixtures explicitly instead of leaving them to static
    // destruction after main.
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", RegisterAll, true, [] {
        g_mapnik.reset();
        g_bench.reset();
    });
}
