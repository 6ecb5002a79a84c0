// The symbol stash's answers to an overlay search, per call over 10^4 calls at levels 0 to 17:
// the style icon (a new icon object over the style's PNG bytes each call) and the label
// expression (half the levels computed in the layer's records, half computed afresh), against
// QImage decoding the same PNG bytes, which is what drawing such an icon costs at least.
#include "support/BenchMain.h"

#include <Icon/IconImpl.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/SphereViewState.h>
#include <support/FakeRenderer.h>
#include <support/SymbolLayerSupport.h>

#include <QImage>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCalls = 10000;
constexpr unsigned int kIconId = 7;

// One symbol layer over a style with a 24 x 24 PNG icon and a text, in its view.
struct Scene {
    Scene()
    {
        bytes = qortest::PngIconBytes(24, 24, 0xFF3366CCu);
        icons = pz::make_shared<qortest::BlobStyleNode>();
        static_cast<qortest::BlobStyleNode&>(icons->Child(kIconId)).Binary(59, bytes);
        view.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        view->GetIconDataContainer() = pz::make_shared<IconData>(icons.get());
        style = pz::make_shared<qortest::StyleNode>();
        qortest::FillSymbolStyle(*style, u"{name}", kIconId);
        styles.push_back(style.get());
        layer.reset(new CLayerSymbol(nullptr, &renderer, view.get(), nullptr, nullptr, customization, collector, &styles));
        auto& levels = layer->GetLabelProperties()[style.get()];
        for (size_t i = 0; i < levels.size(); i += 2) {
            levels[i].first = true;
            levels[i].second.m_defaultText = pz::StringW(u"{name}");
        }
    }
    ~Scene()
    {
        layer.reset();
        view.reset();
    }
    CStashSymbol& Stash() { return static_cast<CStashSymbol&>(*layer->m_pStash); }

    std::string bytes;
    qortest::FakeRenderer renderer;
    qortest::ProviderCustomization customization;
    pz::shared_ptr<ILabelCollector> collector;
    pz::shared_ptr<qortest::BlobStyleNode> icons;
    pz::shared_ptr<qortest::StyleNode> style;
    pz::vector<IStyleContainer*> styles;
    std::unique_ptr<CSphereDataCameraSpecific> view;
    std::unique_ptr<CLayerSymbol> layer;
};

std::unique_ptr<Scene> g_scene;

void IconPz(benchmark::State& state)
{
    CStashSymbol& stash = g_scene->Stash();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            pz::shared_ptr<icon::CProtofileIcon> icon = stash.GetItemStyleIcon(uint32(i % 18));
            benchmark::DoNotOptimize(icon.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void ExpressionPz(benchmark::State& state)
{
    CStashSymbol& stash = g_scene->Stash();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            pz::StringW text = stash.GetItemStringExpresion(uint32(i % 18));
            benchmark::DoNotOptimize(text.GetPtr());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The PNG without the kind byte, decoded.
void DecodeQt(benchmark::State& state)
{
    const std::string& bytes = g_scene->bytes;
    const uchar* png = reinterpret_cast<const uchar*>(bytes.data()) + 1;
    const int size = int(bytes.size()) - 1;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            QImage image;
            image.loadFromData(png, size, "PNG");
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "qt", "pz",
        [] {
            g_scene.reset(new Scene());
            benchmark::RegisterBenchmark("icon/qt/10k_calls", DecodeQt);
            benchmark::RegisterBenchmark("icon/pz/10k_calls", IconPz);
            benchmark::RegisterBenchmark("expression/qt/10k_calls", DecodeQt);
            benchmark::RegisterBenchmark("expression/pz/10k_calls", ExpressionPz);
        },
        true, [] { g_scene.reset(); });
}
