// The scene's object list against a std::vector<std::shared_ptr<T>> doing the same work: 1,000
// objects inserted, then removed by id in insertion order (each removal finds the first object of
// the id and closes the gap). The objects are made once, outside the runs. The scene's removal
// also asks every remaining object whether it focuses the removed one, so that none keeps a
// pointer to it once freed: one more read of each object per removal, which the peer skips.
#include "support/BenchMain.h"

#include <Sphere/CSceneNew.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 1000;

void InsertRemoveOurs(benchmark::State& state)
{
    std::vector<pz::shared_ptr<IGraphicObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(pz::make_shared<IGraphicObject>(long(i)));
    CSceneNew scene(1);
    for (auto _ : state) {
        for (auto& object : objects)
            scene.InsertSceneElement(object);
        for (int i = 0; i < kObjects; ++i)
            benchmark::DoNotOptimize(scene.RemoveObject((unsigned long)i));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void InsertRemovePeer(benchmark::State& state)
{
    std::vector<std::shared_ptr<IGraphicObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(std::make_shared<IGraphicObject>(long(i)));
    std::vector<std::shared_ptr<IGraphicObject>> list;
    for (auto _ : state) {
        for (auto& object : objects)
            list.push_back(object);
        for (int i = 0; i < kObjects; ++i) {
            auto found = std::find_if(list.begin(), list.end(),
                                      [i](const std::shared_ptr<IGraphicObject>& o) { return o->GetObjectId() == i; });
            if (found != list.end())
                list.erase(found);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "vector", "scene", [] {
        benchmark::RegisterBenchmark("SceneObjects/vector/insert 1000 then remove by id", InsertRemovePeer);
        benchmark::RegisterBenchmark("SceneObjects/scene/insert 1000 then remove by id", InsertRemoveOurs);
    });
}
