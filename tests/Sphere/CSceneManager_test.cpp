// The scene manager: new empty scenes, each recorded in creation order (and answered even when
// the list cannot record it), the manager's two states, and the scenes it keeps alive.
#include <Sphere/CSceneManager.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace CSceneManager_test {

class SceneManagerTest : public qortest::PlatformTest {};

TEST_F(SceneManagerTest, CreatesEmptyScenesAndKeepsThem)
{
    pz::weak_ptr<CSceneNew> kept;
    {
        CSceneManager manager;
        EXPECT_FALSE(manager.IsInitialized());
        manager.Init();
        EXPECT_TRUE(manager.IsInitialized());
        manager.Update();
        pz::shared_ptr<CSceneNew> a = manager.CreateScene(4);
        pz::shared_ptr<CSceneNew> b = manager.CreateScene(4);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a.get(), b.get());
        // No Init from the manager: no globe, no camera.
        EXPECT_EQ(a->GetSceneObjectCount(), 0);
        EXPECT_EQ(a->GetCamera().second, -1);
        ASSERT_EQ(manager.GetScenes().size(), 2u);
        EXPECT_EQ(manager.GetScenes()[0].get(), a.get());
        EXPECT_EQ(manager.GetScenes()[1].get(), b.get());
        kept = a;
        a.reset();
        EXPECT_FALSE(kept.expired());
    }
    EXPECT_TRUE(kept.expired());
}

TEST_F(SceneManagerTest, SceneIsAnsweredWhenTheListCannotGrow)
{
    CSceneManager manager;
    // Up to a full list whose next growth asks for at least 4 KiB.
    while (manager.GetScenes().size() < 300 || manager.GetScenes().size() != manager.GetScenes().capacity())
        ASSERT_TRUE(manager.CreateScene(1));
    const size_t count = manager.GetScenes().size();
    pz::shared_ptr<CSceneNew> scene;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
        scene = manager.CreateScene(2);
        EXPECT_GT(faults.Refused(), 0u);
    }
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene.use_count(), 1);
    EXPECT_EQ(manager.GetScenes().size(), count);
    EXPECT_TRUE(manager.GetScenes().is_alloc_failed());
}

} // namespace CSceneManager_test
} // namespace
