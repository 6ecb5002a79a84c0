// The layer factory's Load and CollectLabels for 200 visible level-12 tiles and 20 layers of
// scripted components, microseconds per frame, at rest (every component loaded and built: a
// loaded-check and a component look-up per tile and layer) and moving in a flight (every tile
// keys on its parent, its own data not loaded: a loaded-check, a cache look-up, the parent's component and an empty borrower per tile and
// layer). CollectLabels posts the 4,000 components' label tasks to the worker pool and waits for
// them. The peer does the same std::map look-ups per tile and layer, and runs each label task
// through std::async, waiting for all of them.
#include "support/BenchMain.h"

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TileRender.h>
#include <benchmark/benchmark.h>
#include <support/GlobeRenderRecorder.h>
#include <support/LayerFactoryFakes.h>
#include <support/RecordingGL.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kTiles = 200;
constexpr int kLayers = 20;
constexpr uint32 kLevel = 12;

// A view whose answers about motion come from a flag, so a frame can be called moving without
// moving the camera.
class MotionView : public C3DCameraView {
public:
    using C3DCameraView::C3DCameraView;
    // Answers yes for an interval of 150 and no other; a caller that asks with a different one is
    // told that nothing moves.
    bool IsMotionActive(int ms) const override { return moving && ms == 150; }
    bool IsContinuousMotion() const override { return moving; }
    bool moving = false;
};

uint64 TileId(int k) { return qttools::TTileIdOps64::BuildID64(2000 + k % 20, 1500 + k / 20, kLevel); }
// One level up in the quadtree, where two by two tiles share a parent. The 20 x 10 block has 50
// parents, so borrowing tiles meet on the same parent component.
uint64 ParentId(uint64 id) { return qttools::TTileIdOps64::BuildParentId64(id, kLevel - 1); }

struct Scene {
    qortest::RecordingGL gl;
    qortest::GlobeRenderRecorder renderer;
    CSphere globe{0};
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<MotionView> view;
    std::unique_ptr<NCLabeller> labeller{new NCLabeller()};
    std::vector<pz::shared_ptr<IStyleContainer>> styles;
    // Each layer keeps the address of its element, so the outer vector is sized once in the
    // constructor and must not grow later. The pointers inside are bare; styles owns the
    // containers.
    std::vector<pz::vector<IStyleContainer*>> styleLists;

    Scene()
    {
        globe.Init();
        view.reset(new MotionView(camera));
        view->Init(1280, 720);
        globe.InitGraphics(&renderer, nullptr, view.get());
        State()->SetMapZoomRange(int(kLevel));
        CLayerFactory& factory = *State()->GetLayerFactory();
        styleLists.resize(kLayers);
        for (int l = 0; l < kLayers; ++l) {
            pz::shared_ptr<qortest::ScriptLayer> layer = pz::make_shared<qortest::ScriptLayer>();
            pz::shared_ptr<qortest::ScriptStash> stash = pz::make_shared<qortest::ScriptStash>();
            stash->record = false;
            stash->provider = qortest::IdProvider::Make(2, dp::TParamId(l + 1));
            for (int k = 0; k < kTiles; ++k) {
                const uint64 id = TileId(k);
                // Both the tile and its parent are their own best answer, so borrowing finds the
                // parent directly. Parents are entered repeatedly with the same value. Just the
                // tiles' own ids go into the loaded set.
                stash->best[id] = id;
                stash->best[ParentId(id)] = ParentId(id);
                stash->loaded.insert(id);
            }
            layer->m_pStash = stash;
            layer->m_pCameraSpecific = State();
            layer->m_pLabelCollector = pz::make_shared<qortest::NoLabels>();
            styles.push_back(pz::make_shared<CStyleContainer>());
            styleLists[l].push_back(styles.back().get());
            layer->m_pStyles = &styleLists[l];
            // The slot differs per layer, 0 to 19, which keeps the layers' components apart within
            // a tile.
            layer->m_componentSlot = uint32(l);
            factory.GetVisibleLayers()->push_back(layer);
        }
        // Has to match the number of layers pushed above.
        CLayerFactoryProbe::SetLayerCount(factory, kLayers);
        pz::vector<pz::shared_ptr<CTileRender>>& tiles = State()->GetCuller()->GetVisTiles();
        for (int k = 0; k < kTiles; ++k) {
            pz::shared_ptr<CTileRender> tile = pz::make_shared<CTileRender>(&globe, &renderer, State(), nullptr);
            tile->SetId(TileId(k));
            // Simple strips side by side, not the geographic envelope of the id: tile 3 covers
            // 3000 to 4000.
            pz::Envelope<int> e(k * 1000, 0, k * 1000 + 1000, 1000, false);
            tile->Init(e);
            tiles.push_back(tile);
        }
        // First frames: the components are made and built, the meshes made.
        Frame(false);
        // The moving frame makes the borrowers, so their creation falls outside the timings too.
        // The last frame puts the scene back at rest.
        Frame(true);
        Frame(false);
    }
    // Waits first, because posted work may still be using the tiles and components. Then tiles,
    // layers and labeller go while the globe and the view still exist.
    ~Scene()
    {
        WaitAll();
        State()->GetCuller()->GetVisTiles().clear();
        State()->GetLayerFactory()->GetVisibleLayers()->clear();
        labeller.reset();
    }
    CSphereDataCameraSpecific* State() { return globe.GetSphereDataCameraSpecific(view.get()); }
    // Moving, the tiles' own data is not there yet: they borrow their parents'.
    void Load(bool moving)
    {
        // The flag and the stashes' noneLoaded must change together: the first makes the view
        // report motion, the second makes the tiles' own data look absent.
        view->moving = moving;
        // The cast relies on the list holding nothing but ScriptLayer objects, which is what the
        // constructor put there.
        for (auto& layer : *State()->GetLayerFactory()->GetVisibleLayers())
            static_cast<qortest::ScriptLayer&>(*layer).Stash().noneLoaded = moving;
        State()->GetLayerFactory()->Load(camera.get(), view.get(), labeller.get());
    }
    // Ends when the label tasks have run, so its time covers posting them, running them and
    // waiting.
    void Collect()
    {
        // Emptied first, as otherwise components gathered by earlier calls would be waited for
        // again.
        labeller->GetCollectedComponents().clear();
        State()->GetLayerFactory()->CollectLabels(view.get(), camera.get(), labeller.get());
        for (auto& w : labeller->GetCollectedComponents()) {
            // Each entry is turned into a shared pointer for the duration of the wait, and skipped
            // if that comes out empty.
            pz::shared_ptr<IGraphicComponent> c(w);
            if (c)
                c->WaitSessionCollectLabels();
        }
    }
    // Waits for each tile's mesh and then for its components; slots without a component are
    // skipped.
    void WaitAll()
    {
        for (auto& tile : State()->GetCuller()->GetVisTiles()) {
            tile->WaitMeshSession();
            for (auto& c : tile->GetGraphicComponents())
                if (c) {
                    c->WaitSessionGPU();
                    // A borrower shows its parent's content, so the parent's GPU work has to be
                    // finished as well.
                    if (c->m_parent)
                        c->m_parent->WaitSessionGPU();
                }
        }
    }
    // The wait between the two steps lets label collection start from components that are built.
    void Frame(bool moving)
    {
        Load(moving);
        WaitAll();
        Collect();
    }
};

std::unique_ptr<Scene> g_scene;

// The peer's components: one std::map per layer, as the stash keeps them.
struct PeerComponent {
    uint64 id = 0;
    bool built = true;
    std::shared_ptr<PeerComponent> parent;
    // Incremented from the tasks' threads, hence atomic.
    std::atomic<int> collects{0};
};
using PeerMap = std::map<uint64, std::shared_ptr<PeerComponent>>;

struct Peer {
    // The braces give kLayers empty maps, one per layer: an int can't turn into a map, so it is
    // taken as the size.
    std::vector<PeerMap> components{kLayers}, empties{kLayers};
    std::vector<std::map<uint64, uint64>> best{kLayers};
    std::vector<std::set<uint64>> loaded{kLayers};
    std::vector<std::vector<std::shared_ptr<PeerComponent>>> lists{kTiles};
    Peer()
    {
        for (int l = 0; l < kLayers; ++l)
            for (int k = 0; k < kTiles; ++k) {
                const uint64 id = TileId(k);
                best[l][id] = id;
                best[l][ParentId(id)] = ParentId(id);
                loaded[l].insert(id);
                // Tiles with the same parent write its key in turn and the last component stays.
                // Nothing refers to the replaced ones yet, as the lists are filled later.
                for (uint64 key : {id, ParentId(id)}) {
                    auto c = std::make_shared<PeerComponent>();
                    c->id = key;
                    components[l][key] = c;
                }
                // The borrower is stored under the tile's own id, apart from the real components,
                // so both can exist for one tile.
                auto e = std::make_shared<PeerComponent>();
                e->id = id;
                empties[l][id] = e;
            }
    }
    void Load(bool moving)
    {
        for (auto& list : lists) {
            // Clearing and resizing leaves 20 null pointers per tile. The storage is kept from the
            // previous call, so later frames don't allocate here.
            list.clear();
            list.resize(kLayers);
        }
        for (int l = 0; l < kLayers; ++l)
            for (int k = 0; k < kTiles; ++k) {
                const uint64 id = TileId(k);
                // Moving, the tile's own data is not there yet.
                const bool isLoaded = loaded[l].count(id) != 0 && !moving;
                if (isLoaded) {
                    // The result is used without comparing it to end(), since the constructor
                    // entered every tile in every layer. At rest this and the set look-up are the
                    // whole cost of a pair.
                    auto found = components[l].find(id);
                    lists[k][l] = found->second;
                    continue;
                }
                // The borrowing path makes three more look-ups after the loaded check: the best id
                // for the parent, the component under it, and the tile's empty borrower.
                const uint64 key = ParentId(id);
                const uint64 cacheId = best[l].find(key)->second;
                std::shared_ptr<PeerComponent> p = components[l].find(cacheId)->second;
                std::shared_ptr<PeerComponent> e = empties[l].find(id)->second;
                // Just the borrowers get a parent; real components keep a null one, which is how
                // Collect tells them apart. The link stays after a moving frame, but a frame at
                // rest doesn't list borrowers.
                e->parent = p;
                lists[k][l] = e;
            }
    }
    void Collect()
    {
        // Keyed by address so that a parent shown by several tiles gets one task. At rest this
        // leaves 200 * 20 = 4,000 tasks, in motion 50 * 20 = 1,000.
        std::map<PeerComponent*, std::shared_ptr<PeerComponent>> collect;
        for (auto& list : lists)
            for (auto& c : list) {
                std::shared_ptr<PeerComponent> shown = c->parent ? c->parent : c;
                collect[shown.get()] = shown;
            }
        std::vector<std::future<void>> tasks;
        tasks.reserve(collect.size());
        for (auto& item : collect) {
            std::shared_ptr<PeerComponent> c = item.second;
            // The async policy starts the task at once; a deferred one would run inside wait() on
            // this thread. The lambda copies the pointer and so keeps the component alive.
            tasks.push_back(std::async(std::launch::async, [c] { ++c->collects; }));
        }
        for (auto& t : tasks)
            t.wait();
    }
};

std::unique_ptr<Peer> g_peer;

// The flag is passed on by the registration in main, so one function serves both cases.
void OursLoad(benchmark::State& state, bool moving)
{
    for (auto _ : state) {
        g_scene->Load(moving);
        // Load may leave mesh and GPU work running. Waiting for it with the clock stopped keeps it
        // out of the figure and lets the next Load start from finished components.
        state.PauseTiming();
        g_scene->WaitAll();
        state.ResumeTiming();
    }
}

// No pause is needed here, as the peer's Load starts no background work.
void PeerLoad(benchmark::State& state, bool moving)
{
    for (auto _ : state)
        g_peer->Load(moving);
}

void OursCollect(benchmark::State& state, bool moving)
{
    // Loaded once before the timing, so each iteration collects from the same set of components.
    g_scene->Load(moving);
    g_scene->WaitAll();
    for (auto _ : state)
        g_scene->Collect();
}

void PeerCollect(benchmark::State& state, bool moving)
{
    // Fills the lists that Collect reads; without it they would be empty and no task would run.
    g_peer->Load(moving);
    for (auto _ : state)
        g_peer->Collect();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "std", "factory",
        [] {
            g_scene.reset(new Scene());
            g_peer.reset(new Peer());
            // Registers four benchmarks for each state, the peer before the factory in each pair.
            for (bool moving : {false, true}) {
                const std::string how = moving ? "moving" : "at rest";
                benchmark::RegisterBenchmark(("LayerFactory/std/Load 200x20 " + how).c_str(), PeerLoad, moving)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("LayerFactory/factory/Load 200x20 " + how).c_str(), OursLoad, moving)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("LayerFactory/std/CollectLabels 200x20 " + how).c_str(), PeerCollect,
                                             moving)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("LayerFactory/factory/CollectLabels 200x20 " + how).c_str(),
                                             OursCollect, moving)
                    ->Unit(benchmark::kMicrosecond);
            }
        },
        true,
        [] {
            // Releasing the scene here, and not at static destruction, lets its destructor wait
            // for outstanding work before main returns.
            g_scene.reset();
            g_peer.reset();
        });
}
