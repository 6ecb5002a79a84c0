// The scene-object base: the neutral answers of an object without a feature, and the globe
// answering its centre and radius through the base the scene and the camera views hold.
#include <Sphere/CSphere.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace IGraphicObject_test {

class IGraphicObjectTest : public qortest::PlatformTest {};

TEST_F(IGraphicObjectTest, PlainObjectAnswersNeutrally)
{
    IGraphicObject object(-3);
    EXPECT_EQ(object.GetObjectId(), -3);
    EXPECT_EQ(object.GetSceneNotifier(), nullptr);
    // The scene goes on to the next object only while Update answers true.
    EXPECT_TRUE(object.Update(nullptr, nullptr, nullptr));
    EXPECT_TRUE(object.UploadDataToGPU(nullptr, nullptr));
    EXPECT_TRUE(object.EraseOldVisibleObjects(nullptr, nullptr));
    EXPECT_FALSE(object.RenderLateSubObjects(nullptr, nullptr, nullptr));
    EXPECT_EQ(object.GetCollisionOffset(nullptr, nullptr, nullptr), 2147483647);
    EXPECT_EQ(object.GetCurrentZoomLevel(nullptr), -1);
    EXPECT_EQ(object.GetAltitudeForZoomLevel(3.0f, true), -1.0);
    EXPECT_EQ(object.GetZoomLevelForAltitude(1000.0, true), -1.0f);
    EXPECT_EQ(object.GetCustomElementsMap(nullptr), nullptr);
    float lo = 7, hi = 9;
    object.GetZoomLevelBoundaries(lo, hi, true);
    EXPECT_EQ(lo, 7.0f);
    EXPECT_EQ(hi, 9.0f);
    float w2s = 2, s2w = 3;
    EXPECT_FALSE(object.GetWorldToScreenAndScreenToWorldFactors(w2s, s2w, nullptr));
    EXPECT_EQ(w2s, 2.0f);
}

TEST_F(IGraphicObjectTest, GlobeAnswersThroughTheBase)
{
    pz::Vec3<double> centre(0.25, -1, 2);
    CSphere globe(4, nullptr, centre, 1.5);
    IGraphicObject* object = &globe;
    EXPECT_EQ(object->GetObjectId(), 4);
    EXPECT_EQ(object->GetCenter(), centre);
    EXPECT_EQ(object->GetRadius(), 1.5);
    pz::Vec3<double> moved(3, 4, 5);
    object->SetCenter(moved);
    EXPECT_EQ(globe.GetPosition(), moved) << "the centre is the scene-node position";
    INotifyCameraViewErased* erased = &globe;
    erased->NotifyCameraViewErased(nullptr);
}

TEST_F(IGraphicObjectTest, SceneCoreHitsNothingUntilTheSceneAnswers)
{
    ISceneCore core;
    pz::Vec3<double> hit(1, 2, 3);
    CSphere globe(0);
    IGraphicObject* object = &globe;
    EXPECT_FALSE(core.CalcIntersection(pz::Vec3<double>(0, 0, 3), pz::Vec3<double>(0, 0, 0), hit, object, nullptr));
    EXPECT_EQ(hit, pz::Vec3<double>(1, 2, 3));
    EXPECT_EQ(object, &globe);
    EXPECT_EQ(core.GetNearestSceneObject(pz::Vec3<double>(0, 0, 2)), nullptr);
    EXPECT_EQ(core.GetCurrentZoomLevel(true), -1);
}

// What objects and scenes without an own answer inherit: no zoom level, no labels, no surface
// point and no depth test, the outputs left as they were.
TEST_F(IGraphicObjectTest, SceneDefaultsAnswerNothingAndLeaveOutputsAlone)
{
    IFocusedObject focused;
    EXPECT_EQ(focused.GetCurrentZoomLevel(false), -1);
    ISceneCore core;
    core.UpdateLabels(nullptr, nullptr, nullptr);
    EXPECT_EQ(core.GetCurrentZoomLevel(false), -1);

    class Notifier : public ISceneUpdateNotifier {
    } notifier;
    pz::Vec3<double> out(1.5, -2, 3);
    EXPECT_FALSE(notifier.ProjectLongLatToObjectSurface(nullptr, pz::Vec2<double>(10, 20), out, -1));
    EXPECT_EQ(out, pz::Vec3<double>(1.5, -2, 3));
    EXPECT_FALSE(notifier.GetDepthTest(nullptr, out, 0));
    EXPECT_EQ(out, pz::Vec3<double>(1.5, -2, 3));
}

} // namespace IGraphicObject_test
} // namespace
