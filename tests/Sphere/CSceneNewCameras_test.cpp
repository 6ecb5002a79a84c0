// The scene's cameras: ids given and picked (from 0 and from 1), a taken id, the focus on the
// first object and when it is set, look-ups by lowest id and by id, the listing copy, and deletion
// refused while another holder has the camera.
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace CSceneNewCameras_test {

using qortest::OpenScene;

const pz::Vec3<double> kPosition(0.5, -1.0, 2.0);
const pz::Quat<float> kOrientation(0.0f, 0.0f, 0.6f, 0.8f);

class SceneCamerasTest : public qortest::SceneTest {
protected:
    IScene::TCameraResult Create(unsigned int id) { return scene->CreateCamera(id, kPosition, kOrientation, u"c"); }
    IScene::TCameraResult Pick() { return scene->CreateCamera(kPosition, kOrientation, u"picked"); }
    pz::shared_ptr<IGraphicObject> InsertGlobe()
    {
        pz::Vec3<double> origin(0, 0, 0);
        pz::shared_ptr<IGraphicObject> globe(pz::make_shared<CSphere>(0, scene.get(), origin, 1.0));
        scene->InsertSceneElement(globe);
        return globe;
    }
};

TEST_F(SceneCamerasTest, PickedIdsStartAtZeroOrOneAndFollowTheLargest)
{
    struct Case {
        const char* name;
        bool idForm;
        unsigned int expected;
    };
    for (const Case& c : {Case{"id form", true, 0}, Case{"picking form", false, 1}}) {
        SCOPED_TRACE(c.name);
        scene.reset(new OpenScene());
        IScene::TCameraResult made = c.idForm ? Create(0xFFFFFFFFu) : Pick();
        ASSERT_TRUE(made.first);
        EXPECT_EQ(made.second, c.idForm ? 0 : int(c.expected));
        EXPECT_EQ(made.first->GetCameraID(), c.expected);
        EXPECT_EQ(scene->GetCameraAt(c.expected).get(), made.first.get());
    }
    for (bool idForm : {true, false}) {
        SCOPED_TRACE(idForm ? "id form after 0 and 7" : "picking form after 0 and 7");
        scene.reset(new OpenScene());
        Create(0);
        Create(7);
        IScene::TCameraResult made = idForm ? Create(0xFFFFFFFFu) : Pick();
        EXPECT_EQ(made.second, idForm ? 0 : 8);
        ASSERT_TRUE(made.first);
        EXPECT_EQ(made.first->GetCameraID(), 8u);
        EXPECT_EQ(scene->GetCamerasList().size(), 3u);
    }
}

// After the last id a camera can have (0xFFFFFFFF is the picking value, and no wider id can
// be asked for again) there is nothing left to pick: no camera is made, and the picking form's
// status cannot read as another camera's id or as -1.
TEST_F(SceneCamerasTest, NoIdLeftToPickMakesNoCamera)
{
    for (bool idForm : {true, false}) {
        SCOPED_TRACE(idForm ? "id form" : "picking form");
        scene.reset(new OpenScene());
        ASSERT_EQ(Create(0xFFFFFFFEu).second, 0);
        IScene::TCameraResult made = idForm ? Create(0xFFFFFFFFu) : Pick();
        EXPECT_FALSE(made.first);
        EXPECT_EQ(made.second, -5);
        EXPECT_EQ(scene->GetCamerasList().size(), 1u);
        EXPECT_EQ(scene->GetCamera(0xFFFFFFFFu).second, -1);
    }
}

TEST_F(SceneCamerasTest, CreatedCameraIsPlacedNamedAndTiedToTheScene)
{
    IScene::TCameraResult made = Create(4);
    ASSERT_EQ(made.second, 0);
    pz::shared_ptr<Camera> camera = scene->GetCameraAt(4);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->GetPosition(), kPosition);
    EXPECT_EQ(camera->GetScene(), static_cast<IScene*>(scene.get()));
    EXPECT_EQ(std::u16string(camera->GetCameraName().GetPtr()), u"c");
    EXPECT_EQ(camera->GetFocusObject(), nullptr); // no objects, no focus
    // The scene, the result and our copy.
    EXPECT_EQ(camera.use_count(), 3);
}

TEST_F(SceneCamerasTest, TakenIdIsRefusedAndTheCameraKept)
{
    pz::shared_ptr<ICamera> seven = Create(7).first;
    IScene::TCameraResult again = Create(7);
    EXPECT_EQ(again.second, -4);
    EXPECT_FALSE(again.first);
    EXPECT_EQ(scene->GetCamera(7).first.get(), seven.get());
    EXPECT_EQ(scene->GetCamerasList().size(), 1u);
}

// The id form focuses the camera before initialising it, the picking form after: the globe sees
// the camera asking for its focus chain with or without its scene.
TEST_F(SceneCamerasTest, FocusOnTheFirstObjectBeforeOrAfterInit)
{
    auto log = std::make_shared<qortest::SceneLog>();
    auto first = pz::make_shared<qortest::LoggingObject>(0, log);
    pz::shared_ptr<IGraphicObject> object(first);
    scene->InsertSceneElement(object);
    struct Case {
        const char* name;
        bool idForm;
        unsigned int id;
        bool initialisedWhenFocused;
    };
    for (const Case& c : {Case{"id form", true, 5, false}, Case{"picking form", false, 6, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<bool> seen;
        first->probe = [&] {
            pz::shared_ptr<Camera> camera = scene->GetCameraAt(c.id);
            if (camera)
                seen.push_back(camera->GetScene() != nullptr);
        };
        IScene::TCameraResult made = c.idForm ? Create(c.id) : Pick();
        first->probe = nullptr;
        ASSERT_TRUE(made.first);
        EXPECT_EQ(made.first->GetFocusObject(), object.get());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.initialisedWhenFocused);
    }
}

TEST_F(SceneCamerasTest, CameraFocusesTheGlobe)
{
    auto globe = InsertGlobe();
    EXPECT_EQ(Create(1).first->GetSphere(), globe.get());
    EXPECT_EQ(Pick().first->GetSphere(), globe.get());
}

TEST_F(SceneCamerasTest, LookUps)
{
    EXPECT_EQ(scene->GetCamera().second, -1);
    EXPECT_FALSE(scene->GetCamera().first);
    EXPECT_FALSE(scene->GetCameraById(0));
    Create(5);
    Create(3);
    IScene::TCameraResult lowest = scene->GetCamera();
    EXPECT_EQ(lowest.second, 0);
    ASSERT_TRUE(lowest.first);
    EXPECT_EQ(lowest.first->GetCameraID(), 3u);
    EXPECT_EQ(scene->GetCamera(5).second, 0);
    EXPECT_EQ(scene->GetCamera(4).second, -1);
    EXPECT_FALSE(scene->GetCamera(4).first);
    EXPECT_FALSE(scene->GetCameraAt(4));
    EXPECT_EQ(scene->GetCamerasList().size(), 2u); // the look-up made no entry
    EXPECT_EQ(scene->GetCameraById(5).get(), scene->GetCamera(5).first.get());
}

// A subclass's look-up is what GetCameraById answers.
TEST_F(SceneCamerasTest, GetCameraByIdGoesThroughTheVirtualLookUp)
{
    struct Redirecting : OpenScene {
        TCameraResult GetCamera(unsigned int) const override { return CSceneNew::GetCamera(9); }
        using CSceneNew::GetCamera;
    } redirecting;
    redirecting.CreateCamera(9, kPosition, kOrientation, u"nine");
    const ISceneUpdateNotifier& notifier = redirecting;
    pz::shared_ptr<ICamera> found = notifier.GetCameraById(1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetCameraID(), 9u);
}

TEST_F(SceneCamerasTest, DeleteByIdWaitsForOtherHolders)
{
    qortest::ScopedCaptureLog logged; // refusals are results only
    EXPECT_EQ(scene->DeleteCamera(3u), -1); // no camera at all
    Create(3);
    pz::shared_ptr<Camera> heldByView = scene->GetCameraAt(3);
    EXPECT_EQ(scene->DeleteCamera(3u), -2);
    EXPECT_EQ(scene->GetCamera(3).second, 0);
    heldByView.reset();
    EXPECT_EQ(scene->DeleteCamera(4u), -1);
    EXPECT_EQ(scene->DeleteCamera(3u), 0);
    EXPECT_EQ(scene->GetCamera(3).second, -1);
    EXPECT_TRUE(logged.lines().empty());
}

TEST_F(SceneCamerasTest, ListingCopyHoldsEveryCamera)
{
    Create(2);
    Create(0);
    Create(9);
    {
        IScene::TCamerasList list = scene->GetCamerasList();
        std::vector<unsigned long> ids;
        for (auto& entry : list)
            ids.push_back(entry.first);
        EXPECT_EQ(ids, std::vector<unsigned long>({0, 2, 9}));
        for (unsigned int id : {0u, 2u, 9u})
            EXPECT_EQ(scene->DeleteCamera(id), -2) << id;
        Create(4);
        EXPECT_EQ(list.size(), 3u); // later changes leave the copy alone
    }
    for (unsigned int id : {0u, 2u, 4u, 9u})
        EXPECT_EQ(scene->DeleteCamera(id), 0) << id;
    EXPECT_TRUE(scene->GetCamerasList().empty());
}

TEST_F(SceneCamerasTest, DeleteByHandleDiscountsTheCallersHandle)
{
    OpenScene other;
    pz::shared_ptr<ICamera> foreign = other.CreateCamera(1, kPosition, kOrientation, u"f").first;
    Create(1);
    EXPECT_EQ(scene->DeleteCamera(foreign), -1);
    pz::shared_ptr<ICamera> none;
    EXPECT_EQ(scene->DeleteCamera(none), -1);

    pz::shared_ptr<ICamera> mine = scene->GetCamera(1).first;
    pz::shared_ptr<Camera> heldByView = scene->GetCameraAt(1);
    EXPECT_EQ(scene->DeleteCamera(mine), -2);
    heldByView.reset();
    EXPECT_EQ(scene->DeleteCamera(mine), 0);
    EXPECT_EQ(scene->GetCamera(1).second, -1);
    EXPECT_EQ(mine.use_count(), 1); // the caller's handle still holds it
    EXPECT_EQ(other.GetCamera(1).second, 0);
}

// The caller's handle outlives the deletion; the scene no longer clears that camera's focus when
// the globe goes, so the camera must not take a pointer to the globe with it.
TEST_F(SceneCamerasTest, CameraDeletedByHandleKeepsNoFocusOnTheScene)
{
    pz::shared_ptr<IGraphicObject> globe = InsertGlobe();
    pz::shared_ptr<ICamera> mine = Create(1).first;
    ASSERT_EQ(mine->GetSphere(), globe.get());
    EXPECT_EQ(scene->DeleteCamera(mine), 0);
    globe.reset();
    EXPECT_EQ(scene->RemoveObject(0), 0); // frees the globe
    EXPECT_EQ(mine->GetFocusObject(), nullptr);
    EXPECT_EQ(mine->GetSphere(), nullptr);
}

TEST_F(SceneCamerasTest, CameraThatCannotBeStoredIsNotAnswered)
{
    Create(1);
    IScene::TCameraResult made;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        made = Create(2);
    }
    EXPECT_EQ(made.second, -5);
    EXPECT_FALSE(made.first);
    EXPECT_EQ(scene->GetCamerasList().size(), 1u);
    EXPECT_EQ(scene->GetCamera(2).second, -1);
}

} // namespace CSceneNewCameras_test
} // namespace
