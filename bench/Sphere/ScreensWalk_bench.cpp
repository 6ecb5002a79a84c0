// The walk of the screens that the settings and storage threads make (every map view of every
// screen, as a language change or a store removal does): 8 screens of 4 views, walked 1,000 times,
// on one thread and on 8 at once, beside a std::map<id, std::shared_ptr> copied under a
// std::shared_mutex taken shared and walked the same way.
#include "support/BenchMain.h"

#include <Sphere/MainController.h>
#include <Sphere/SceneView.h>
#include <Sphere/ScreenController.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

constexpr unsigned int kScreens = 8;
constexpr unsigned int kViews = 4;
constexpr int kWalks = 1000;

struct PeerScreen {
    std::vector<int> views = std::vector<int>(kViews, 1);
};

struct Fixture {
    pz::shared_ptr<MainController> controller = pz::make_shared<MainController>();
    std::map<unsigned int, std::shared_ptr<PeerScreen>> peer;
    mutable std::shared_mutex peerLock;

    Fixture()
    {
        for (unsigned int s = 1; s <= kScreens; ++s) {
            auto screen = controller->CreateScreen(s, 800, 600, 96, 1.0f);
            auto& screenController = static_cast<ScreenController&>(*screen.first);
            for (unsigned int v = 1; v <= kViews; ++v) {
                pz::shared_ptr<SceneView> view =
                    pz::make_shared<SceneView>(v, 0, 0, 10, 10, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false);
                screenController.InsertSceneView(view);
            }
            peer.emplace(s, std::make_shared<PeerScreen>());
        }
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        for (int i = 0; i < kWalks; ++i) {
            size_t views = 0;
            for (const auto& entry : f.controller->GetScreens())
                views += entry.second->GetViews().size();
            benchmark::DoNotOptimize(views);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalks);
}

void Peer(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        for (int i = 0; i < kWalks; ++i) {
            std::map<unsigned int, std::shared_ptr<PeerScreen>> screens;
            {
                std::shared_lock<std::shared_mutex> lock(f.peerLock);
                screens = f.peer;
            }
            size_t views = 0;
            for (const auto& entry : screens)
                views += entry.second->views.size();
            benchmark::DoNotOptimize(views);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalks);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "shared_mutex", "controller",
        [] {
            Shared();
            qorbench::RegisterOnOneAnd8Threads("ScreensWalk", "1000 walks, 8x4 views", "shared_mutex", "controller", Peer,
                                               Ours);
        },
        true, [] { Shared().controller.reset(); });
}
