// The scene's frame steps over 1,000 objects that do nothing, beside OpenSceneGraph walking a group
// of 1,000 nodes with an osg::NodeVisitor. A frame is Update then Render through the drawing-free
// renderer: two walks of the list, so the peer makes two traversals. Beside it, the storm of 100
// insertions into a 1,000-object scene, each followed by the view's InitGraphics, which
// initialises every object again; the peer adds 100 children to a 1,000-node group, traversing it
// after each.
#include "support/BenchMain.h"

#include <Sphere/CSceneNew.h>
#include <support/FakeRenderer.h>

#include <benchmark/benchmark.h>
#include <osg/Group>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>

#include <cstdint>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kStorm = 100;

C3DCameraView* const kView = reinterpret_cast<C3DCameraView*>(uintptr_t(64));

// Counts the nodes it reaches, so that the traversal is not optimised away.
struct CountingVisitor : osg::NodeVisitor {
    CountingVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        ++count;
        traverse(node);
    }
    uint64_t count = 0;
};

void Fill(CSceneNew& scene, int n)
{
    for (int i = 0; i < n; ++i) {
        pz::shared_ptr<IGraphicObject> object = pz::make_shared<IGraphicObject>(long(i));
        scene.InsertSceneElement(object);
    }
}

osg::ref_ptr<osg::Group> Group(int n)
{
    osg::ref_ptr<osg::Group> group = new osg::Group;
    for (int i = 0; i < n; ++i)
        group->addChild(new osg::Node);
    return group;
}

void FrameOurs(benchmark::State& state)
{
    CSceneNew scene(1);
    Fill(scene, kObjects);
    qortest::FakeRenderer renderer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Update(kView, nullptr, nullptr));
        benchmark::DoNotOptimize(scene.Render(&renderer, kView, nullptr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void FramePeer(benchmark::State& state)
{
    osg::ref_ptr<osg::Group> group = Group(kObjects);
    CountingVisitor visitor;
    for (auto _ : state) {
        group->accept(visitor);
        group->accept(visitor);
        benchmark::DoNotOptimize(visitor.count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void StormOurs(benchmark::State& state)
{
    qortest::FakeRenderer renderer;
    std::vector<pz::shared_ptr<IGraphicObject>> extra;
    for (int i = 0; i < kStorm; ++i)
        extra.push_back(pz::make_shared<IGraphicObject>(long(kObjects + i)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            CSceneNew* scene = new CSceneNew(1);
            Fill(*scene, kObjects);
            scene->InitGraphics(&renderer, nullptr, kView);
            state.ResumeTiming();
            for (auto& object : extra) {
                scene->InsertSceneElement(object);
                scene->InitGraphics(&renderer, nullptr, kView);
            }
            state.PauseTiming();
            delete scene;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStorm);
}

void StormPeer(benchmark::State& state)
{
    std::vector<osg::ref_ptr<osg::Node>> extra;
    for (int i = 0; i < kStorm; ++i)
        extra.push_back(new osg::Node);
    CountingVisitor visitor;
    for (auto _ : state) {
        state.PauseTiming();
        {
            osg::ref_ptr<osg::Group> group = Group(kObjects);
            state.ResumeTiming();
            for (auto& node : extra) {
                group->addChild(node.get());
                group->accept(visitor);
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(visitor.count);
    state.SetItemsProcessed(int64_t(state.iterations()) * kStorm);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "osg", "scene", [] {
        benchmark::RegisterBenchmark("SceneFrame/osg/update and render 1000 objects", FramePeer);
        benchmark::RegisterBenchmark("SceneFrame/scene/update and render 1000 objects", FrameOurs);
        benchmark::RegisterBenchmark("SceneInitStorm/osg/100 insertions into 1000 objects", StormPeer);
        benchmark::RegisterBenchmark("SceneInitStorm/scene/100 insertions into 1000 objects", StormOurs);
    });
}
