// 10,000 preference set and get pairs (details quality, touch gesture states, camera focus) on a
// valid map view and on one whose host makes it wait for the render thread, so that every setter
// queues its repetition, against a std::unordered_map<int, double> write and read of the same
// values: the floor of storing a value and reading it back. ns per pair.
#include "support/BenchMain.h"
#include "support/RecordingGLHost.h"
#include "support/MapViewBench.h"

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>

namespace {

constexpr int kPairs = 10000;

class View : public qorImpl::CMapView {
public:
    void Release() override {}
    // No style file to load: the view stays without one.
    int SetMapStyleByPath(const qorImpl::CString&, bool) override { return 0; }
};

struct Workload {
    qorbench::SdkRegistry registry;
    qortest::RecordingGLHost host{false};
    qortest::RecordingGLHost waitingHost{true};
    std::unique_ptr<qorImpl::CScreen> screen, waitingScreen;
    pz::shared_ptr<MainController> core;
    pz::shared_ptr<IScene> scene;
    std::shared_ptr<qorImpl::CCamera> camera;
    View valid, postponed;
    // A deferred attach goes through the view's handle.
    std::shared_ptr<qor::MapView> postponedHandle;
    bool ready = false;

    Workload()
    {
        renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
        qorbench::ScreensDrawOnAtlasRecorder();
        screen.reset(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
        waitingScreen.reset(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&waitingHost)).first);
        core = qorImpl::SDK::GetSphereRender(true).first;
        scene = core ? core->CreateScene(false).first : nullptr;
        pz::shared_ptr<::ICamera> sphere =
            scene ? scene->CreateCamera(qorImpl::CCamera::GetDefCameraPosition(), pz::Quat<float>(0, 0, 0, 1), u"c").first
                  : nullptr;
        camera = std::make_shared<qorImpl::CCamera>(sphere);
        const bool made = screen && waitingScreen && sphere && valid.Init() && postponed.Init();
        const int a = made ? valid.AttachRenderingArea(*screen, *camera, {0.f, 0.f, 1.f, 1.f}) : 1;
        postponedHandle = std::make_shared<qor::MapView>(&postponed, qor::AdoptTag{});
        postponed.SetApiHandle(postponedHandle);
        const int b = made ? postponed.AttachRenderingArea(*waitingScreen, *camera, {0.f, 0.f, 1.f, 1.f}) : 1;
        ready = a == 0 && b == 0 && valid.IsValid() && !postponed.IsValid();
    }
    ~Workload()
    {
        valid.DetachRenderingArea();
        postponed.DetachRenderingArea();
        qorImpl::CScreen::SetRendererMaker(nullptr);
        renderer::CFontRenderer::RemoveInitCallback();
    }
};

Workload* g_Workload = nullptr;

// One pair of each preference in turn; the sum keeps the reads alive.
double Pairs(qorImpl::CMapView& view)
{
    double sum = 0;
    for (int i = 0; i < kPairs; ++i) {
        switch (i % 3) {
        case 0:
            view.SetMapDetailsQualityLevel(i % 3);
            sum += view.GetMapDetailsQualityLevel();
            break;
        case 1:
            view.SetTouchGesturesStates(i);
            sum += view.IsTouchGestureEnabled(1) ? 1 : 0;
            break;
        default:
            view.SetCameraFocus({float(i % 100) / 100.f, 0.75f});
            sum += view.GetCameraFocus().x;
        }
    }
    return sum;
}

void Ours(benchmark::State& state, bool postponed)
{
    if (!g_Workload->ready) {
        state.SkipWithError("no map view");
        return;
    }
    View& view = postponed ? g_Workload->postponed : g_Workload->valid;
    for (auto _ : state)
        benchmark::DoNotOptimize(Pairs(view));
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void Floor(benchmark::State& state)
{
    std::unordered_map<int, double> values;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kPairs; ++i) {
            const int key = i % 3;
            values[key] = key == 0 ? i % 3 : key == 1 ? i : float(i % 100) / 100.f;
            sum += values[key];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "unordered_map", "map view",
        [] {
            g_Workload = new Workload;
            benchmark::RegisterBenchmark("preferences/unordered_map/10k pairs", Floor);
            benchmark::RegisterBenchmark("preferences/map view/10k pairs", [](benchmark::State& s) { Ours(s, false); });
            // Every set queues a repetition that stays until the view draws: a bounded number of rounds.
            benchmark::RegisterBenchmark("preferences postponed/unordered_map/10k pairs", Floor)->Iterations(30);
            benchmark::RegisterBenchmark("preferences postponed/map view/10k pairs",
                                         [](benchmark::State& s) { Ours(s, true); })
                ->Iterations(30);
        },
        true, [] {
            delete g_Workload;
            g_Workload = nullptr;
        });
}
