// The scene's frame behind the fake label placer and layer factory: label collection only on the
// placer's request, which is cleared before the first object collects, and one whole frame of a
// scene with the globe and two objects (one drawn late), its calls in the frame's order.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Labels/NCLabeller.h>
#include <support/FakeLabeller.h>
#include <support/FakeLayerFactory.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/SceneStepObjects.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace CSceneNewFrameSeam_test {

using qortest::StepObject;
using Log = std::vector<std::string>;

// Writes its projection pushes and pops into the shared log too.
struct FrameRenderer : qortest::GlobeRenderRecorder {
    Log* shared = nullptr;
    bool PushMatrix(TMatrixType type) override
    {
        shared->push_back("PushMatrix(" + std::to_string(int(type)) + ")");
        return GlobeRenderRecorder::PushMatrix(type);
    }
    void PopMatrix(TMatrixType type) override
    {
        shared->push_back("PopMatrix(" + std::to_string(int(type)) + ")");
        GlobeRenderRecorder::PopMatrix(type);
    }
};

// A scene with the globe (behind the fake factory), one object drawn in the main pass and one
// drawn late, seen by a 600 x 800 camera view; every fake, object and projection call goes to one
// log, the fake factory's.
class SceneFrameSeam : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        labeller.log = &factory.calls;
        renderer.reset(new FrameRenderer());
        renderer->shared = &factory.calls;
        scene.reset(new CSceneNew(1));
        pz::Vec3<double> origin(0, 0, 0);
        pz::shared_ptr<CSphere> globe = pz::make_shared<CSphere>(0, scene.get(), origin, 1.0);
        ASSERT_TRUE(globe->Init());
        Insert(pz::shared_ptr<IGraphicObject>(globe));
        marker = Object(1, "marker", false);
        model = Object(2, "model", true);
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        ASSERT_TRUE(view->Init(600, 800));
        camera->SetFocusObject(globe.get());
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
        p.SetLength(1 + 12800.0 / 6371000.0);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(view->ComputeCamera());
    }
    void TearDown() override
    {
        scene.reset();
        view.reset();
        camera = pz::shared_ptr<Camera>();
        renderer.reset();
        qortest::PlatformTest::TearDown();
    }
    void Insert(pz::shared_ptr<IGraphicObject> object) { scene->InsertSceneElement(object); }
    StepObject* Object(long id, const char* name, bool late)
    {
        pz::shared_ptr<StepObject> object = pz::make_shared<StepObject>(id, &factory.calls, name);
        object->SetRenderLate(late);
        Insert(pz::shared_ptr<IGraphicObject>(object));
        return object.get();
    }
    Log Take()
    {
        Log out;
        out.swap(factory.calls);
        return out;
    }

    qortest::RecordingGL gl;
    qortest::ScopedFakeLayerFactory factory;
    qortest::ScopedFakeLabeller labeller;
    NCLabeller placer;
    std::unique_ptr<FrameRenderer> renderer;
    std::unique_ptr<CSceneNew> scene;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    StepObject* marker = nullptr;
    StepObject* model = nullptr;
};

TEST_F(SceneFrameSeam, LabelsAreCollectedOnlyOnRequestWhichIsClearedFirst)
{
    labeller.collectingNeeded = false;
    scene->UpdateLabels(view.get(), camera.get(), &placer);
    EXPECT_EQ(Take(), Log({"IsCollectingLabelsNeeded"}));
    EXPECT_FALSE(labeller.collectingNeeded);

    // Asked: the request is cleared before the first object runs, and a request an object raises
    // meanwhile stays for the next frame.
    labeller.collectingNeeded = true;
    marker->probe = [&](const char* step) {
        if (std::string(step) == "UpdateLabels") {
            EXPECT_FALSE(labeller.collectingNeeded);
            placer.SetCollectingLabelsState(true);
        }
    };
    scene->UpdateLabels(view.get(), camera.get(), &placer);
    EXPECT_EQ(Take(), Log({"IsCollectingLabelsNeeded", "SetCollectingLabelsState(0)", "marker.UpdateLabels",
                           "SetCollectingLabelsState(1)", "model.UpdateLabels"}));
    EXPECT_TRUE(labeller.collectingNeeded);
}

TEST_F(SceneFrameSeam, OneFrameRunsTheStepsInTheFramesOrder)
{
    // The view's initialisation on the scene, then one drawn frame with label collection; the
    // view's own label batches are written as markers where it draws them.
    scene->InitGraphics(renderer.get(), nullptr, view.get());
    EXPECT_EQ(Take(), Log({"marker.InitGraphics", "model.InitGraphics"}));

    labeller.collectingNeeded = true;
    Camera* cam = camera.get();
    C3DCameraView* v = view.get();
    EXPECT_TRUE(scene->Update(v, cam, &placer));
    scene->UpdateLabels(v, cam, &placer);
    scene->InitGraphics(renderer.get(), nullptr, v);
    EXPECT_TRUE(scene->UploadDataToGPU(v, cam));
    EXPECT_TRUE(scene->Render(renderer.get(), v, cam));
    factory.calls.push_back("-- first label batch");
    EXPECT_TRUE(scene->RenderLateObjects(renderer.get(), v, cam));
    factory.calls.push_back("-- second label batch");
    EXPECT_TRUE(scene->EraseOldVisibleObjects(v, cam));
    const Log golden = {
        // Update: the globe makes the view's state, with its factory, on first use, and handles
        // the first frame's zoom
        "CLayerFactory()", "Init", "GetVisibleLayers", "HandleElevationLayer", "Load", "marker.Update", "model.Update",
        // UpdateLabels
        "IsCollectingLabelsNeeded", "SetCollectingLabelsState(0)", "ComputeLevelFactor", "CollectLabels",
        "marker.UpdateLabels", "model.UpdateLabels",
        // InitGraphics: nothing, the view is initialised; UploadDataToGPU
        "RenderToTexture", "marker.UploadDataToGPU", "model.UploadDataToGPU",
        // Render: the late model waits
        "HasAtmosphereLayer", "Render(none)", "HasWireframeLayer", "marker.Render",
        "-- first label batch",
        // RenderLateObjects
        "PushMatrix(0)", "model.Render", "RenderLateObjects", "marker.RenderLateSubObjects",
        "model.RenderLateSubObjects", "PopMatrix(0)",
        "-- second label batch",
        // EraseOldVisibleObjects
        "ClearComponents", "marker.EraseOldVisibleObjects", "model.EraseOldVisibleObjects",
    };
    // The culler's queries of the factory inside the globe's Update, one per tile it weighs, are
    // the globe's own part.
    Log scenePart;
    for (const std::string& line : Take())
        if (line != "Is3DMap" && line.compare(0, 9, "GetAABox(") != 0)
            scenePart.push_back(line);
    EXPECT_EQ(scenePart, golden);

    // The view goes: every object drops its state for it, and its next initialisation runs again.
    scene->RemoveCameraView(v);
    scene->InitGraphics(renderer.get(), nullptr, v);
    Log gone = Take();
    EXPECT_EQ(gone, Log({"marker.NotifyCameraViewErased", "model.NotifyCameraViewErased", "marker.InitGraphics",
                         "model.InitGraphics"}));
}

} // namespace CSceneNewFrameSeam_test
} // namespace
