// The layer factory's SetStyle over a 60-entry style (no providers: the layers and their stashes
// are made, none is given data), and 10^4 MoveLayer / HideLayer calls over its layers, beside the
// same on a std::vector of plain layer records: the entries read from the same style tree, one
// record each, put in order with std::stable_sort, moved with std::rotate and hidden by a scan.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <benchmark/benchmark.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingGL.h>
#include <support/StyleTreeSupport.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 60;
constexpr int kCalls = 10000;

// Entry k takes type (k * 7) % 10. As 7 and 10 share no factor, ten entries in a row use all ten
// types.
const char16_t* const kTypes[] = {u"line", u"polygon", u"symbol", u"street", u"country", u"buildings",
                                  u"roadshield", u"areaname", u"linkarrows", u"polyline"};

// The globe is given plain pointers to the renderer and the view. The renderer is declared before
// it and so outlives it.
struct Scene {
    qortest::RecordingGL gl;
    qortest::GlobeRenderRecorder renderer;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;
    pz::shared_ptr<qortest::StyleNode> style = pz::make_shared<qortest::StyleNode>();

    Scene()
    {
        globe.Init();
        view.reset(new C3DCameraView(camera));
        view->Init(1280, 720);
        // The view must be initialised by now; the same pointer later finds the camera's data in
        // Factory().
        globe.InitGraphics(&renderer, nullptr, view.get());
        // PeerBuild walks the same path 5, 1, 8, so both sides read one list. The order values (k
        // * 37) % 61 are all different because 61 is prime: k = 1 gives 37, k = 2 gives 13. The
        // value 24 would need k = 60 and is therefore missing.
        qortest::StyleNode& list = style->Child(5).Child(1).Child(8);
        // Mergeable types alternate with others, so that most entries are layers of their own;
        // order values run against the list order.
        for (int k = 0; k < kEntries; ++k)
            list.Child(k).String(39, u"map").String(40, kTypes[(k * 7) % 10]).UInt32(1, unsigned((k * 37) % 61));
    }
    CLayerFactory& Factory() { return *globe.GetSphereDataCameraSpecific(view.get())->GetLayerFactory(); }
};

// Shared by all four benchmarks, so the factory keeps the state that the previous one left in it.
std::unique_ptr<Scene> g_scene;

// The id is the entry's place in the style list before sorting, and it stays with the record
// however the vector is reordered.
struct PeerLayer {
    std::u16string type;
    unsigned order = 0;
    long id = 0;
    bool hidden = false;
};

std::vector<std::shared_ptr<PeerLayer>> PeerBuild(IStyleContainer* style)
{
    std::vector<std::shared_ptr<PeerLayer>> layers;
    // No step of the path is checked, so the style must hold all three levels, as the scene's
    // does.
    IStyleContainer* list = style->GetStyleAtId(5)->GetStyleAtId(1)->GetStyleAtId(8);
    long id = 0;
    for (const auto& child : list->GetStyleContainers()) {
        auto layer = std::make_shared<PeerLayer>();
        pz::StringW type;
        child.second->GetStringValue(40, type);
        layer->type = type.GetPtr();
        child.second->GetUInt32Value(1, layer->order);
        layer->id = id++;
        layers.push_back(layer);
    }
    // Entries with equal order values would keep their list order. Here the entry with id 1 has
    // order 37 and lands at index 36, since 24 is missing among the values below it.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const std::shared_ptr<PeerLayer>& a, const std::shared_ptr<PeerLayer>& b) {
                         return a->order < b->order;
                     });
    return layers;
}

void PeerSetStyle(benchmark::State& state)
{
    // The vector is built and destroyed within the iteration, so freeing the records is timed as
    // well.
    for (auto _ : state) {
        std::vector<std::shared_ptr<PeerLayer>> layers = PeerBuild(g_scene->style.get());
        benchmark::DoNotOptimize(layers.data());
    }
}

void OursSetStyle(benchmark::State& state)
{
    CLayerFactory& factory = g_scene->Factory();
    for (auto _ : state) {
        // From the second iteration on, the style is set on a factory that already holds the
        // layers of the one before.
        factory.SetStyle(g_scene->style.get());
        benchmark::DoNotOptimize(factory.GetVisibleLayers()->data());
    }
}

// Call k moves layer k % n before layer (k * 7) % n, or hides by order value (every third call).
void PeerMoveHide(benchmark::State& state)
{
    // Built once, outside the loop: moves and hidden flags carry over from one iteration to the
    // next, while the number of records stays the same.
    std::vector<std::shared_ptr<PeerLayer>> layers = PeerBuild(g_scene->style.get());
    const long n = long(layers.size());
    // A scan by id that gives end() when there is no such record. The callers must compare with
    // end() before using the result.
    auto find = [&layers](long id) {
        return std::find_if(layers.begin(), layers.end(), [id](const std::shared_ptr<PeerLayer>& l) { return l->id == id; });
    };
    for (auto _ : state) {
        for (int k = 0; k < kCalls; ++k) {
            // Calls 2, 5, 8 and so on hide, which makes 3,333 of the 10,000; the other 6,667 move.
            if (k % 3 == 2) {
                const unsigned order = unsigned(k % 61);
                auto it = std::find_if(layers.begin(), layers.end(),
                                       [order](const std::shared_ptr<PeerLayer>& l) { return l->order == order; });
                // An order value that no layer has is tried as an id. This happens for 24, first
                // at k = 146.
                if (it == layers.end())
                    it = find(long(order));
                if (it != layers.end())
                    (*it)->hidden = !(*it)->hidden;
                continue;
            }
            auto item = find(k % n), position = find((k * 7) % n);
            if (item == layers.end() || position == layers.end())
                continue;
            // Both rotations leave the item directly before the position. In A B C D, moving B
            // before D gives A C B D, and moving D before B gives A D B C. When both are the same
            // layer, as at k = 0, the second rotation changes nothing.
            if (item < position)
                std::rotate(item, item + 1, position);
            else
                std::rotate(position, item, item + 1);
        }
        benchmark::DoNotOptimize(layers.data());
    }
}

void OursMoveHide(benchmark::State& state)
{
    CLayerFactory& factory = g_scene->Factory();
    factory.SetStyle(g_scene->style.get());
    // Taken from the factory and not from kEntries, because entries of mergeable types may share a
    // layer.
    const long n = long(factory.GetVisibleLayers()->size());
    for (auto _ : state) {
        for (int k = 0; k < kCalls; ++k) {
            if (k % 3 == 2) {
                const unsigned long order = unsigned(k % 61);
                // Each hide call asks for the current state and sets the opposite, so it costs two
                // calls into the factory, and layers don't all end up hidden.
                factory.HideLayer(!factory.IsLayerHidden(order), order);
                continue;
            }
            factory.MoveLayer(static_cast<unsigned long>(k % n), static_cast<unsigned long>((k * 7) % n));
        }
        benchmark::DoNotOptimize(factory.GetVisibleLayers()->data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "std", "factory",
        [] {
            // Made before the benchmarks are registered, as each of them uses g_scene without a
            // check.
            g_scene.reset(new Scene());
            benchmark::RegisterBenchmark("LayerFactoryStyle/std/SetStyle 60", PeerSetStyle)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LayerFactoryStyle/factory/SetStyle 60", OursSetStyle)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LayerFactoryStyle/std/Move and hide 10^4", PeerMoveHide)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("LayerFactoryStyle/factory/Move and hide 10^4", OursMoveHide)
                ->Unit(benchmark::kMicrosecond);
        },
        true, [] { g_scene.reset(); });
}
