/*
 * Checks the shared handles that wrap scenes and position trackers by counting live fake objects
 * around each step. A test takes a baseline count, produces or drops handles, and compares with
 * the baseline. The fake SDK's script sets what a tracker request answers and records what was
 * asked. The SDK's default scene is shared state: it outlives the handles given out for it, and a
 * tracker asked for without a scene lands in it when there is one.
 */
#include "support/FakeSdkFixture.h"
#include <API/MapSceneObject.h>

#include <gtest/gtest.h>
#include <memory>

namespace {
namespace SceneHandles_test {

namespace {

using qor::MapScene;
using qor::MapSceneObject;
using qortest::FakeScene;
using qortest::FakeSceneObject;

class SceneHandlesTest : public qortest::FakeSdkTest {
protected:
    // The count covers the fake scenes alive at the moment, with or without a handle, so tests
    // compare differences from a baseline and not absolute numbers.
    int Scenes() const { return FakeScene::Live(); }
};

TEST_F(SceneHandlesTest, TheDefaultSceneIsOneHandle)
{
    const int scenes = Scenes();
    std::shared_ptr<MapScene> first = MapScene::produce(true);
    std::shared_ptr<MapScene> second = MapScene::produce(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "two pointers to the same handle";
    EXPECT_EQ(Scenes(), scenes + 1);
    EXPECT_EQ(first->get()->GetApiHandle(), first) << "the scene knows its handle";

    {
        std::shared_ptr<MapScene> own = MapScene::produce(false);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, first);
        EXPECT_EQ(Scenes(), scenes + 2);
    }
    EXPECT_EQ(Scenes(), scenes + 1) << "the last handle released its scene";

    first.reset();
    second.reset();
    EXPECT_EQ(Scenes(), scenes + 1) << "the SDK keeps its default scene";
    EXPECT_NE(MapScene::produce(true), nullptr);
    EXPECT_EQ(Scenes(), scenes + 1);
}

TEST_F(SceneHandlesTest, NoSceneGivesAnEmptyPointer)
{
    const int scenes = Scenes();
    Sdk().m_bFail = true;
    Sdk().m_Result = -14;
    // Even with exceptions on, a failed produce must come back as an empty pointer with -14
    // recorded. The flag is global, so it is switched off before the test goes on.
    qor::TypedApiError<int>::useExceptions = true;
    EXPECT_EQ(MapScene::produce(false), nullptr);
    EXPECT_EQ(MapScene::produce(true), nullptr);
    qor::TypedApiError<int>::useExceptions = false;
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -14) << "recorded, not thrown";
    Sdk().m_bFail = false;

    // The pointer is kept aside because the fake SDK has to be in place again after the two checks
    // made without one.
    qor::ISdk* sdk = qor::SDKPtr;
    qor::SDKPtr = nullptr;
    EXPECT_EQ(MapScene::produce(true), nullptr);
    EXPECT_EQ(MapSceneObject::producePositionTracker(qortest::OpaqueDataSource(), nullptr).second, -14);
    qor::SDKPtr = sdk;
    EXPECT_EQ(Scenes(), scenes);
}

TEST_F(SceneHandlesTest, PositionTrackerInItsScene)
{
    qortest::SceneScript& script = Sdk().m_Scenes;
    const auto source = qortest::OpaqueDataSource();
    const int scenes = Scenes();
    const int objects = FakeSceneObject::Live();

    // No source: refused before any scene is looked at or made.
    std::shared_ptr<MapScene> given = MapScene::produce(false);
    auto refused = MapSceneObject::producePositionTracker(nullptr, given);
    EXPECT_EQ(refused.first, nullptr);
    EXPECT_EQ(refused.second, -15);
    EXPECT_EQ(MapSceneObject::producePositionTracker(nullptr, nullptr).second, -15);
    EXPECT_EQ(script.trackersAsked, 0);
    EXPECT_EQ(Sdk().m_DefSceneAsked, 0);
    EXPECT_EQ(Scenes(), scenes + 1);

    // In the given scene, with the default look; the scene's result comes along.
    script.trackerResult = -5;
    auto tracked = MapSceneObject::producePositionTracker(source, given);
    ASSERT_NE(tracked.first, nullptr);
    EXPECT_EQ(tracked.second, -5);
    EXPECT_EQ(script.lastSource, source);
    EXPECT_EQ(tracked.first->get()->GetApiHandle(), tracked.first);
    script.trackerResult = 0;

    // The tracker keeps its scene.
    given.reset();
    EXPECT_EQ(Scenes(), scenes + 1);
    // The tracker held the last reference to its scene, so dropping it must bring the scene count
    // from scenes + 1 back to scenes and the object count back to its baseline.
    tracked.first.reset();
    EXPECT_EQ(Scenes(), scenes);
    EXPECT_EQ(FakeSceneObject::Live(), objects);

    // No scene and no default one: a new scene, not made the default.
    auto inNew = MapSceneObject::producePositionTracker(source, nullptr);
    ASSERT_NE(inNew.first, nullptr);
    EXPECT_EQ(Scenes(), scenes + 1);
    EXPECT_EQ(Sdk().m_pDefScene, nullptr);
    inNew.first.reset();
    EXPECT_EQ(Scenes(), scenes);

    // With a default scene: that one.
    std::shared_ptr<MapScene> def = MapScene::produce(true);
    auto inDefault = MapSceneObject::producePositionTracker(source, nullptr);
    ASSERT_NE(inDefault.first, nullptr);
    EXPECT_EQ(Scenes(), scenes + 1);

    // A scene that makes no tracker: its result, no handle.
    script.makeTracker = false;
    script.trackerResult = -14;
    auto none = MapSceneObject::producePositionTracker(source, def);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.second, -14);
}

TEST_F(SceneHandlesTest, DefaultTrackerIsItsOwnHandle)
{
    qortest::SceneScript& script = Sdk().m_Scenes;
    auto none = MapSceneObject::getDefPositionTracker();
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.second, -11);
    EXPECT_NE(Sdk().m_pDefScene, nullptr) << "the default scene is made to ask it";

    auto made = MapSceneObject::producePositionTracker(qortest::OpaqueDataSource(), nullptr);
    ASSERT_NE(made.first, nullptr);
    // The script keeps a raw pointer, so made has to stay alive while the lookup below uses it.
    script.defaultTracker = made.first->get();
    auto found = MapSceneObject::getDefPositionTracker();
    EXPECT_EQ(found.first, made.first);
    EXPECT_EQ(found.second, 0);

    // A tracker whose handle is gone.
    FakeSceneObject orphan;
    script.defaultTracker = &orphan;
    EXPECT_THROW(MapSceneObject::getDefPositionTracker(), std::bad_weak_ptr);
    // orphan dies at the end of the test, so its address must not stay in the script.
    script.defaultTracker = nullptr;
}

} // namespace

} // namespace SceneHandles_test
} // namespace
