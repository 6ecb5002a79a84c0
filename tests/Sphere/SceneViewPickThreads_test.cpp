// The scene view's object pick on one thread while another inserts and removes scene objects, both
// under one recursive lock as the API thread and the render thread share the SDK lock: the pick
// walks the scene's own list, so every answer is an object listed at that moment, the topmost,
// and the list's growth and shrinking never reach a pick (ThreadSanitizer runs this too).
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/SceneView.h>
#include <support/FakeLabeller.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/ScreenBoxObject.h>

#include <Platform/Threads/ThreadSync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace SceneViewPickThreads_test {

using qortest::MakeEnvelope;
using Box = qortest::ScreenBoxObject;

using SceneViewPickThreads = qortest::PlatformTest;

TEST_F(SceneViewPickThreads, PicksWhileAnotherThreadAddsAndRemovesSeeTheTopmostListedObject)
{
    qortest::RecordingGL gl;
    qortest::ScopedFakeLabeller labeller;
    qortest::GlobeRenderRecorder renderer;
    CSceneNew scene(1);
    pz::shared_ptr<ICamera> c = scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
    pz::shared_ptr<Camera> camera(c, dynamic_cast<Camera*>(c.get()));
    ASSERT_TRUE(camera);
    std::unique_ptr<SceneView> view(new SceneView(1, 0, 0, 1280, 720, &scene, &renderer, nullptr, 160, 1.0, nullptr, false));
    view->Init(&renderer, nullptr, camera, 160);

    // The base covers the whole view and stays; the cover, over it, comes and goes; the others
    // lie away from the pick point, make the list grow and shrink, and move the cover in it.
    pz::shared_ptr<IGraphicObject> base = pz::make_shared<Box>(1, MakeEnvelope(0, 0, 1280, 720));
    pz::shared_ptr<IGraphicObject> cover = pz::make_shared<Box>(2, MakeEnvelope(0, 0, 1280, 720));
    scene.InsertSceneElement(base);
    pz::ThreadSync sdkLock;
    constexpr int kRounds = 200;
    constexpr int kOthers = 40;
    std::atomic<bool> done{false};

    // Each change takes the lock on its own, so that the picks meet the list in every state.
    auto locked = [&sdkLock](auto change) {
        {
            pz::ThreadSyncLock hold(sdkLock);
            change();
        }
        std::this_thread::yield();
    };
    std::thread changes([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<pz::shared_ptr<IGraphicObject>> others;
            for (int i = 0; i < kOthers; ++i)
                others.push_back(pz::make_shared<Box>(100 + i, MakeEnvelope(2000, 2000, 2010, 2010)));
            for (size_t i = 0; i < others.size(); ++i) {
                locked([&] { scene.InsertSceneElement(others[i]); });
                if (i == others.size() / 2)
                    locked([&] { scene.InsertSceneElement(cover); });
            }
            // Off the top first or from under the others.
            if (round % 2 == 0)
                locked([&] { scene.RemoveSceneElement(cover); });
            for (pz::shared_ptr<IGraphicObject>& other : others)
                locked([&] { scene.RemoveSceneElement(other); });
            if (round % 2 != 0)
                locked([&] { scene.RemoveSceneElement(cover); });
        }
        done = true;
    });

    int picks = 0, wrong = 0;
    while (!done || picks == 0) {
        pz::shared_ptr<IGraphicObject> answer;
        bool coverListed = false;
        {
            pz::ThreadSyncLock hold(sdkLock);
            answer = view->GetSelectedObject(MakeEnvelope(600, 300, 610, 310));
            coverListed = scene.IsObjectInScene(cover.get());
        }
        ++picks;
        if (answer != (coverListed ? cover : base))
            ++wrong;
        std::this_thread::yield();
    }
    changes.join();
    EXPECT_EQ(wrong, 0) << "of " << picks << " picks";
    EXPECT_EQ(scene.GetSceneObjectCount(), 1);
    // Nothing the picks did holds the objects: the scene's and this test's references are all.
    EXPECT_EQ(base.use_count(), 2);
    EXPECT_EQ(cover.use_count(), 1);
    view.reset();
}

} // namespace SceneViewPickThreads_test
} // namespace
