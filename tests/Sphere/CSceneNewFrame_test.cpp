// The scene's frame steps over its object list: Update stopping at the first false, graphics
// initialised once per view until the list changes (also when the set cannot record the view),
// late objects drawn only inside the projection push and pop of the late pass, the steps whose
// answers are fixed, the view's removal and the frame time.
#include <Sphere/CSceneNew.h>
#include <Sphere/Labels/NCLabeller.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/SceneStepObjects.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace CSceneNewFrame_test {

using qortest::StepObject;
using Log = std::vector<std::string>;

C3DCameraView* View(uintptr_t n) { return reinterpret_cast<C3DCameraView*>(n * 64); }

// The scene with its frame-time source and its list open to the test.
class FrameScene : public qortest::OpenScene {
public:
    void SetFrameTimeInfo(FrameTimeInfo* source) { m_pFrameTimeInfo = source; }
    TObjectList& Objects() { return m_vObjects; }
};

class SceneFrameTest : public qortest::SceneOfTest<FrameScene> {
protected:
    // A new object named name, inserted; it writes into the renderer's log.
    StepObject* Add(const std::string& name, bool late = false)
    {
        pz::shared_ptr<StepObject> object = pz::make_shared<StepObject>(long(scene->GetSceneObjectCount()), &log(), name);
        object->SetRenderLate(late);
        pz::shared_ptr<IGraphicObject> entry(object);
        scene->InsertSceneElement(entry);
        return object.get();
    }
    Log& log() { return renderer.log; }
    bool Initialised(C3DCameraView* view) { return scene->InitializedViews().find(view) != scene->InitializedViews().end(); }
    Log Take()
    {
        Log out;
        out.swap(renderer.log);
        return out;
    }

    qortest::GlobeRenderRecorder renderer;
};

TEST_F(SceneFrameTest, UpdateStopsAtTheFirstObjectAnsweringFalse)
{
    EXPECT_TRUE(scene->Update(View(1), nullptr, nullptr)); // empty scene
    Add("a");
    StepObject* b = Add("b");
    Add("c");
    EXPECT_TRUE(scene->Update(View(1), nullptr, nullptr));
    EXPECT_EQ(Take(), Log({"a.Update", "b.Update", "c.Update"}));

    b->updateAnswer = false;
    EXPECT_FALSE(scene->Update(View(1), nullptr, nullptr));
    EXPECT_EQ(Take(), Log({"a.Update", "b.Update"}));
}

TEST_F(SceneFrameTest, EveryStepHoldsTheObjectAndWalksTheListAsItStarted)
{
    // During its call an object is held by the list and by the step's own copy; the test holds
    // none, so the count seen through a third copy is 3.
    std::vector<int> held;
    StepObject* a = Add("a");
    a->probe = [&](const char*) { held.push_back(scene->GetSceneObjectWithId(0).use_count()); };
    NCLabeller labeller;
    scene->Update(View(1), nullptr, &labeller);
    scene->InitGraphics(&renderer, nullptr, View(1));
    scene->UploadDataToGPU(View(1), nullptr);
    scene->Render(&renderer, View(1), nullptr);
    scene->RenderLateObjects(&renderer, View(1), nullptr);
    scene->EraseOldVisibleObjects(View(1), nullptr);
    scene->InitStyle(View(1), nullptr);
    scene->RemoveCameraView(View(1));
    EXPECT_EQ(held, std::vector<int>(8, 3));

    // An object appended from inside a step (in spare capacity, so that nothing moves) lies past
    // the end the walk took at its start.
    scene->Objects().reserve(8);
    a->probe = [&](const char* step) {
        if (std::string(step) == "Update" && scene->GetSceneObjectCount() == 1)
            Add("late-comer");
    };
    Take();
    scene->Update(View(1), nullptr, nullptr);
    EXPECT_EQ(Take(), Log({"a.Update"}));
    a->probe = nullptr;
    scene->Update(View(1), nullptr, nullptr);
    EXPECT_EQ(Take(), Log({"a.Update", "late-comer.Update"}));
}

TEST_F(SceneFrameTest, GraphicsAreInitialisedOncePerViewUntilTheListChanges)
{
    Add("a");
    Add("b");
    scene->InitGraphics(&renderer, nullptr, View(1));
    scene->InitGraphics(&renderer, nullptr, View(1));
    EXPECT_EQ(Take(), Log({"a.InitGraphics", "b.InitGraphics"}));

    // Two views: each initialises every object; an insertion makes both do it again, old objects
    // included.
    scene->InitGraphics(&renderer, nullptr, View(2));
    EXPECT_EQ(Take(), Log({"a.InitGraphics", "b.InitGraphics"}));
    Add("c");
    for (int round = 0; round < 2; ++round) {
        scene->InitGraphics(&renderer, nullptr, View(1));
        scene->InitGraphics(&renderer, nullptr, View(2));
    }
    EXPECT_EQ(Take(), Log({"a.InitGraphics", "b.InitGraphics", "c.InitGraphics", "a.InitGraphics", "b.InitGraphics",
                           "c.InitGraphics"}));

    // A removal too; a removed view initialises again at its next call, the other stays done.
    scene->RemoveObject(2);
    scene->InitGraphics(&renderer, nullptr, View(1));
    scene->InitGraphics(&renderer, nullptr, View(2));
    Take();
    scene->RemoveCameraView(View(1));
    scene->InitGraphics(&renderer, nullptr, View(1));
    scene->InitGraphics(&renderer, nullptr, View(2));
    EXPECT_EQ(Take(), Log({"a.NotifyCameraViewErased", "b.NotifyCameraViewErased", "a.InitGraphics", "b.InitGraphics"}));
}

TEST_F(SceneFrameTest, AViewTheSetCannotRecordIsInitialisedNowAndAgainNextTime)
{
    Add("a");
    Add("b");
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        scene->InitGraphics(&renderer, nullptr, View(1));
        EXPECT_GE(faults.Refused(), 1u);
    }
    EXPECT_EQ(Take(), Log({"a.InitGraphics", "b.InitGraphics"}));
    EXPECT_TRUE(scene->InitializedViews().empty());
    EXPECT_TRUE(scene->InitializedViews().is_alloc_failed());
    scene->InitGraphics(&renderer, nullptr, View(1));
    scene->InitGraphics(&renderer, nullptr, View(1));
    EXPECT_EQ(Take(), Log({"a.InitGraphics", "b.InitGraphics"}));
}

TEST_F(SceneFrameTest, LateObjectsAreDrawnOnlyInsideTheLatePass)
{
    Add("globe");
    Add("marker", true);
    Add("model");
    EXPECT_TRUE(scene->Render(&renderer, View(1), nullptr));
    EXPECT_EQ(Take(), Log({"globe.Render", "model.Render"}));

    EXPECT_TRUE(scene->RenderLateObjects(&renderer, View(1), nullptr));
    EXPECT_EQ(Take(), Log({"PushMatrix(0)", "marker.Render", "globe.RenderLateSubObjects", "marker.RenderLateSubObjects",
                           "model.RenderLateSubObjects", "PopMatrix(0)"}));
    // The scene's own late sub-objects keep the interface's answer.
    EXPECT_FALSE(scene->RenderLateSubObjects(&renderer, View(1), nullptr));
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneFrameTest, AnEmptySceneAnswersTrueAndStillPushesTheProjection)
{
    EXPECT_TRUE(scene->Update(View(1), nullptr, nullptr));
    EXPECT_TRUE(scene->UploadDataToGPU(View(1), nullptr));
    EXPECT_TRUE(scene->Render(&renderer, View(1), nullptr));
    EXPECT_TRUE(scene->RenderLateObjects(&renderer, View(1), nullptr));
    EXPECT_TRUE(scene->EraseOldVisibleObjects(View(1), nullptr));
    EXPECT_EQ(Take(), Log({"PushMatrix(0)", "PopMatrix(0)"}));
}

TEST_F(SceneFrameTest, FixedAnswerStepsWalkTheListInOrder)
{
    Add("a");
    Add("b", true);
    EXPECT_TRUE(scene->UploadDataToGPU(View(1), nullptr));
    EXPECT_TRUE(scene->EraseOldVisibleObjects(View(1), nullptr));
    scene->InitStyle(View(1), nullptr);
    EXPECT_EQ(Take(), Log({"a.UploadDataToGPU", "b.UploadDataToGPU", "a.EraseOldVisibleObjects",
                           "b.EraseOldVisibleObjects", "a.InitStyle", "b.InitStyle"}));

    EXPECT_TRUE(scene->RenderPlanetSprites(&renderer));
    pz::vector<pz::shared_ptr<IGraphicObject>> visible;
    visible.push_back(scene->GetSceneObjectWithId(1));
    scene->FindVisibleObjects(visible, View(1));
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].get(), scene->GetSceneObjectAt(1));
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneFrameTest, WithoutACollectionRequestNoObjectCollectsLabels)
{
    // The library's labeller never asks for collection.
    Add("a");
    NCLabeller labeller;
    scene->UpdateLabels(View(1), nullptr, &labeller);
    scene->UpdateLabels(View(1), nullptr, nullptr);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneFrameTest, RemovingAViewTellsEveryObjectEvenIfItNeverInitialised)
{
    Add("a");
    StepObject* b = Add("b");
    scene->InitGraphics(&renderer, nullptr, View(2));
    Take();
    scene->RemoveCameraView(View(1));
    EXPECT_EQ(Take(), Log({"a.NotifyCameraViewErased", "b.NotifyCameraViewErased"}));
    EXPECT_EQ(scene->InitializedViews().size(), 1u);
    EXPECT_TRUE(Initialised(View(2)));

    // An initialised view is forgotten only after the last object has heard it is erased.
    std::vector<bool> stillKnown;
    b->probe = [&](const char* step) {
        if (std::string(step) == "NotifyCameraViewErased")
            stillKnown.push_back(Initialised(View(2)));
    };
    scene->RemoveCameraView(View(2));
    b->probe = nullptr;
    EXPECT_EQ(stillKnown, std::vector<bool>({true}));
    EXPECT_FALSE(Initialised(View(2)));
    Take();

    // An absent view with no objects: nothing else happens.
    scene->RemoveObject(0);
    scene->RemoveObject(1);
    scene->InitGraphics(&renderer, nullptr, View(2));
    scene->RemoveCameraView(View(3));
    EXPECT_TRUE(Initialised(View(2)));
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneFrameTest, FrameTimeComesFromTheSourceAsFloat)
{
    EXPECT_EQ(scene->GetLastFrameTime(), 0.0f);
    qortest::FixedFrameTime source(0.1);
    scene->SetFrameTimeInfo(&source);
    EXPECT_EQ(scene->GetLastFrameTime(), float(0.1));
    // Through the interface the objects use.
    ISceneUpdateNotifier* notifier = scene.get();
    source.seconds = 1.0 / 3.0;
    EXPECT_EQ(notifier->GetLastFrameTime(), float(1.0 / 3.0));
}

} // namespace CSceneNewFrame_test
} // namespace
