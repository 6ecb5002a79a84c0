// The main controller's camera-view look-up over 8 screens of 8 views each, 10,000 look-ups of
// cameras drawn at random from the 64 shown, beside a std::map<ICamera*, C3DCameraView*> index
// built once. The controller scans the screens and their views in id order for the first view
// showing the camera (the answer must be the lowest screen, then view, and no index is kept that
// views or cameras would have to keep current); the peer is a balanced-tree search.
#include "support/BenchMain.h"

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

namespace {

constexpr unsigned int kScreens = 8;
constexpr unsigned int kViews = 8;
constexpr int kLookups = 10000;

// A scene view showing the camera it is given.
class ShowingView : public SceneView {
public:
    ShowingView(unsigned int id, pz::shared_ptr<Camera> camera)
        : SceneView(id, 0, 0, 10, 10, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false),
          m_shownView(pz::make_shared<C3DCameraView>(camera))
    {
        m_Camera = camera;
    }
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_shownView; }

private:
    pz::shared_ptr<C3DCameraView> m_shownView;
};

struct Fixture {
    pz::shared_ptr<MainController> controller = pz::make_shared<MainController>();
    std::vector<pz::shared_ptr<Camera>> cameras;
    std::vector<pz::shared_ptr<ICamera>> lookups;
    std::map<ICamera*, C3DCameraView*> index;

    Fixture()
    {
        for (unsigned int s = 1; s <= kScreens; ++s) {
            auto screen = controller->CreateScreen(s, 800, 600, 96, 1.0f);
            auto& screenController = static_cast<ScreenController&>(*screen.first);
            for (unsigned int v = 1; v <= kViews; ++v) {
                cameras.push_back(pz::make_shared<Camera>());
                pz::shared_ptr<SceneView> view = pz::make_shared<ShowingView>(v, cameras.back());
                screenController.InsertSceneView(view);
                index.emplace(view->GetCamera().get(), view->GetCameraView().get());
            }
        }
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> pick(0, cameras.size() - 1);
        for (int i = 0; i < kLookups; ++i)
            lookups.push_back(cameras[pick(random)]);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void LookUpOurs(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        for (auto const& camera : f.lookups)
            benchmark::DoNotOptimize(f.controller->GetAppropriateView(camera).get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

void LookUpPeer(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        for (auto const& camera : f.lookups) {
            auto found = f.index.find(camera.get());
            benchmark::DoNotOptimize(found == f.index.end() ? nullptr : found->second);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "std::map", "controller",
        [] {
            benchmark::RegisterBenchmark("AppropriateView/std::map/10000 look-ups, 8x8 views", LookUpPeer);
            benchmark::RegisterBenchmark("AppropriateView/controller/10000 look-ups, 8x8 views", LookUpOurs);
        },
        true, [] { Shared().controller.reset(); Shared().cameras.clear(); Shared().lookups.clear(); });
}
