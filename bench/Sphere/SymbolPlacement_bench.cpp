// The symbol renderer placing 5,000 labels (an icon and a two-line name each) on an empty and on a
// half-full 1920 x 1080 mask, beside mapnik's point placement (text_placements_simple over the
// same eight directions around an icon, its quad-tree collision detector) placing the same icon
// and text boxes, an icon alone where its text finds no place;
// and the line split of 10^5 names beside mapnik's enumeration of the same candidates. The text is
// measured by a fixed advance on both sides, so that only placement is timed.
#include "support/BenchMain.h"

#include <Icon/IconImpl.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <support/TenPixelFonts.h>

#include <mapnik/feature.hpp>
#include <mapnik/label_collision_detector.hpp>
#include <mapnik/text/placements/simple.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080, kLabels = 5000, kNames = 100000;
constexpr float kAdvance = qortest::TenPixelFonts::kAdvance, kLineHeight = qortest::TenPixelFonts::kLineHeight;
constexpr float kIconSize = 20.0f;

class Item : public ILabelItem {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
};

const char16_t* const kNamesPool[] = {u"Kurfuerstendamm Mitte", u"Alexanderplatz Bahnhof", u"Rosenthaler Platz Nord",
                                      u"Hackescher Markt Ost", u"Friedrichstrasse Sued"};

struct TData {
    std::vector<pz::Vec2<int>> anchors;
    std::vector<pz::Envelope<int>> fill; // covers about half of the screen
    TData()
    {
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> xs(20, kW - 20), ys(20, kH - 20);
        for (int i = 0; i < kLabels; ++i)
            anchors.push_back(pz::Vec2<int>(xs(rng), ys(rng)));
        // The left half of the screen taken.
        fill.push_back(pz::Envelope<int>(0, 0, kW / 2, kH, false));
    }
};

const TData& Data()
{
    static const TData data;
    return data;
}

struct TOurs {
    TOurs()
    {
        pz::Envelope<int> rect(0, 0, kW, kH, false);
        labeller.reset(new NCLabeller);
        labeller->Init(nullptr, &fonts, rect, 96, 1);
        items.resize(kLabels);
        for (int i = 0; i < kLabels; ++i) {
            items[std::size_t(i)].reset(new Item);
            items[std::size_t(i)]->m_text = pz::StringW(kNamesPool[i % 5]);
        }
    }
    ~TOurs()
    {
        items.clear();
        labeller.reset();
    }
    qortest::TenPixelFonts fonts;
    std::unique_ptr<NCLabeller> labeller;
    std::vector<std::unique_ptr<Item>> items;
    icon::IconImpl pin{6000};
};

void PlaceOurs(benchmark::State& state)
{
    const bool half = state.range(0) != 0;
    TOurs ours;
    CSymbolRenderer* symbols = ours.labeller->GetSymbolRenderer();
    TSymbolProperties base;
    base.m_iconSize = kIconSize;
    base.m_textSize = 14;
    base.m_checkSameText = false;
    base.m_icon = &ours.pin;
    size_t placed = 0;
    for (auto _ : state) {
        NCTROL* mask = ours.labeller->GetTrol();
        mask->Reset();
        if (half)
            for (const pz::Envelope<int>& r : Data().fill)
                mask->Add(r);
        for (int i = 0; i < kLabels; ++i) {
            TSymbolProperties props = base;
            props.m_position = pz::Vec2<double>(Data().anchors[std::size_t(i)].x, Data().anchors[std::size_t(i)].y);
            Item& item = *ours.items[std::size_t(i)];
            item.m_lastTextPosition = 0;
            placed += symbols->PrepareRenderSymbol(props, &item, ours.labeller.get(), nullptr, nullptr, nullptr, false,
                                                   false, pz::Envelope<float>());
        }
        ours.labeller->GetCommands().clear();
        mask->Add(pz::Envelope<int>(0, 0, 1, 1, false)); // dirty, so that the next Reset clears
    }
    state.counters["us/label"] = benchmark::Counter(double(kLabels) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["placed"] = double(placed) / double(state.iterations());
}

// The same boxes through mapnik: the icon box, then the candidate text boxes in the order its
// simple placement gives the directions, each tested and inserted in its detector.
void PlaceMapnik(benchmark::State& state)
{
    const bool half = state.range(0) != 0;
    mapnik::text_placements_simple placements(std::string("S,N,E,W,SE,NW,SW,NE"));
    mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
    mapnik::feature_impl feature(context, 1);
    mapnik::attributes vars;
    // Two lines of at most 15 characters, as the split makes of these names; the margins of new
    // labels at 96 dpi (p = 4): 15 around the icon, 30 around the text.
    const double E = 15 * kAdvance, T = 2 * (kLineHeight + 1), s = kIconSize / 2, h = kAdvance / 2;
    size_t placed = 0;
    for (auto _ : state) {
        mapnik::label_collision_detector4 detector(mapnik::box2d<double>(0, 0, kW, kH));
        if (half)
            for (const pz::Envelope<int>& r : Data().fill)
                detector.insert(mapnik::box2d<double>(r.left, r.top, r.right, r.bottom));
        for (int i = 0; i < kLabels; ++i) {
            const double x = Data().anchors[std::size_t(i)].x, y = Data().anchors[std::size_t(i)].y;
            const mapnik::box2d<double> icon(x - s - 15, y - s - 15, x + s + 15, y + s + 15);
            if (!detector.has_placement(icon))
                continue;
            mapnik::text_placement_info_ptr info = placements.get_placement_info(1.0, feature, vars);
            bool textPlaced = false;
            while (!textPlaced && info->next()) {
                double l = x - E / 2, t = y - T / 2;
                switch (info->properties.layout_defaults.dir) {
                case mapnik::SOUTH: t = y + s; break;
                case mapnik::NORTH: t = y - s - T; break;
                case mapnik::EAST: l = x + s + h; break;
                case mapnik::WEST: l = x - s - h - E; break;
                case mapnik::SOUTHEAST: l = x + s, t = y + s; break;
                case mapnik::NORTHWEST: l = x - s - E, t = y - s - T; break;
                case mapnik::SOUTHWEST: l = x - s - E, t = y + s; break;
                case mapnik::NORTHEAST: l = x + s, t = y - s - T; break;
                default: break;
                }
                const mapnik::box2d<double> text(l - 30, t - 30, l + E + 30, t + T + 30);
                if (detector.has_placement(text)) {
                    detector.insert(mapnik::box2d<double>(l, t, l + E, t + T + 6));
                    textPlaced = true;
                }
            }
            // As ours, an icon whose text finds no place still shows alone.
            detector.insert(mapnik::box2d<double>(x - s, y - s, x + s, y + s));
            ++placed;
        }
    }
    state.counters["us/label"] = benchmark::Counter(double(kLabels) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["placed"] = double(placed) / double(state.iterations());
}

void SplitOurs(benchmark::State& state)
{
    TOurs ours;
    CSymbolRenderer* symbols = ours.labeller->GetSymbolRenderer();
    Item item;
    TSymbolProperties props;
    props.m_textPosition = 9;
    int lines = 0;
    for (auto _ : state) {
        for (int i = 0; i < kNames; ++i) {
            TTextSplit split;
            pz::Envelope<float> rect;
            symbols->GetTextRectangleByPosition(rect, kNamesPool[i % 5], props, nullptr, split, &item, 0,
                                                pz::Size<float>(1, 1));
            lines += split.m_lineCount;
        }
    }
    item.m_text = pz::StringW();
    benchmark::DoNotOptimize(lines);
    state.counters["us/label"] = benchmark::Counter(double(kNames) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// mapnik's side of the same per-name work: its placement info and the walk over its candidates.
void SplitMapnik(benchmark::State& state)
{
    mapnik::text_placements_simple placements(std::string("S,N,E,W,SE,NW,SW,NE"));
    mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
    mapnik::feature_impl feature(context, 1);
    mapnik::attributes vars;
    int tries = 0;
    for (auto _ : state) {
        for (int i = 0; i < kNames; ++i) {
            mapnik::text_placement_info_ptr info = placements.get_placement_info(1.0, feature, vars);
            while (info->next())
                ++tries;
        }
    }
    benchmark::DoNotOptimize(tries);
    state.counters["us/label"] = benchmark::Counter(double(kNames) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        Data();
        benchmark::RegisterBenchmark("Place5000/mapnik/empty", PlaceMapnik)->Arg(0)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Place5000/ours/empty", PlaceOurs)->Arg(0)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Place5000/mapnik/halffull", PlaceMapnik)->Arg(1)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Place5000/ours/halffull", PlaceOurs)->Arg(1)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Split100k/mapnik", SplitMapnik)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Split100k/ours", SplitOurs)->Unit(benchmark::kMicrosecond);
    }, true);
}
