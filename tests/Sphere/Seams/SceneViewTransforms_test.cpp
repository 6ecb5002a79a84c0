// The scene view's coordinate transforms, surface queries and collision answers over a real
// camera and camera view and a scene of scripted objects (and a real globe where its geometry
// matters): the pixel ratio on the way in and out, which object is asked, and how its answers are
// converted.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/NCFrustumClip.h>
#include <Sphere/SceneView.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLabeller.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/RecordingGestureHandler.h>
#include <support/SceneQueryObjects.h>
#include <support/SceneViewInputProbe.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SceneViewTransforms_test {

using Log = std::vector<std::string>;
using V2 = pz::Vec2<double>;
using V3 = pz::Vec3<double>;
// The globe has radius 1, so lengths are converted to metres with this factor: a hit at distance 2
// from the centre of an object of radius 1 has altitude (2 - 1) * 6371000 m.
constexpr double kEarthM = 6371000.0;

// A globe whose collision offset is scripted and logged.
struct CollisionGlobe : CSphere {
    explicit CollisionGlobe(std::shared_ptr<Log> l) : CSphere(0), log(std::move(l)) {}
    // Answers 77 for a real position and -1 for null, so a test that reads 77 also knows its
    // position pointer was handed on. The view and the axes are ignored.
    int GetCollisionOffset(C3DCameraView*, const V3* position, const V3*) override
    {
        log->push_back("globe collision");
        return position ? 77 : -1;
    }
    std::shared_ptr<Log> log;
};

// The log is shared with the scripted objects, so calls to different objects land in one sequence
// and their order can be compared.
class SceneViewTransforms : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        clock.reset(new qortest::ScopedFakeCameraClock());
        scene.reset(new CSceneNew(0));
    }
    // The objects are released by hand because members would otherwise be destroyed after the base
    // TearDown has already run.
    void TearDown() override
    {
        // The view was given a raw pointer to the scene, so it must go before the scene does.
        view.reset();
        camera = pz::shared_ptr<Camera>();
        scene.reset();
        clock.reset();
        renderer.shaders.Forget(); // the globe's programs keep their listener sets on the platform heap
        qortest::PlatformTest::TearDown();
    }
    qortest::QueryObject* Add(long id, const V3& centre = V3(0, 0, 0))
    {
        return qortest::AddQueryObject(*scene, id, centre, log);
    }
    // A 1280 x 720 device-pixel view at the pixel ratio; its camera 1000 km over (0, 0) looking
    // straight down at the unit globe, which it focuses when the scene has one.
    void MakeView(double ratio, CSphere* focus = nullptr)
    {
        camera = pz::make_shared<Camera>();
        camera->SetFocusObject(focus);
        V3 p = CameraUtils::LonLatDegToXYZUnitVec(V2(0, 0));
        // The length is in globe radii from the centre: 1 + 1000000 / 6371000 is about 1.157.
        p.SetLength(1 + 1000000.0 / kEarthM);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
        view.reset(new SceneView(1, 0, 0, 1280, 720, scene.get(), &renderer, nullptr, 160, ratio, nullptr, false));
        view->Init(&renderer, nullptr, camera, 160);
        // The tests compare the view's answers with what its camera view computes directly, so the
        // matrices have to be current before either is asked.
        ASSERT_TRUE(CameraView().ComputeCamera());
        // Calls logged during the setup are dropped, as several tests compare the whole log.
        log->clear();
    }
    // Valid only after MakeView, since it dereferences the view; the reference dies when the view
    // is reset or replaced.
    C3DCameraView& CameraView() { return *view->GetCameraView(); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    qortest::ScopedFakeLabeller labeller;
    qortest::RecordingGL gl;
    // The view keeps using the address of this recorder, which outlives it because TearDown resets
    // the view first.
    qortest::GlobeRenderRecorder renderer;
    std::unique_ptr<qortest::ScopedFakeCameraClock> clock;
    std::unique_ptr<CSceneNew> scene;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<SceneView> view;
};

// The scripted object keeps the ray it was asked about. Logical point (101, 57) at ratio 1.5 is
// device point (151.5, 85.5); rounding to whole pixels would give another ray and fail the exact
// comparison.
TEST_F(SceneViewTransforms, ScreenPointTimesThePixelRatioIsTheRayAskedOfTheScene)
{
    qortest::QueryObject* object = Add(0);
    // A fractional device pixel stays fractional.
    MakeView(1.5);
    view->TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int>(101, 57));
    V3 start, end;
    CameraView().GetRay(pz::Vec2<float>(151.5f, 85.5f), start, end);
    EXPECT_EQ(object->start, start);
    EXPECT_EQ(object->end, end);
}

// Both objects must appear in the log: a miss on the first does not end the search, and the zero
// vector is the answer after the last one.
TEST_F(SceneViewTransforms, ScreenPointOfARayThatMissesEveryObjectIsZero)
{
    Add(0);
    Add(1);
    MakeView(1.0);
    EXPECT_EQ(view->TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int>(640, 360)), V3(0, 0, 0));
    EXPECT_EQ(*log, (Log{"hit 0", "hit 1"}));
}

TEST_F(SceneViewTransforms, ScreenPointHitIsLongitudeLatitudeAndAltitudeAboutTheHitObject)
{
    // Centre and hit are kept apart so that a row shows the conversion working relative to the
    // object and not to the origin.
    struct Row {
        V3 centre;
        double radius;
        V3 relative; // the hit relative to the centre
        V3 expected; // longitude, latitude, altitude in metres
    };
    // 190 degrees east has to come back as -170, which pins the longitude range for this query.
    // The last row gives 180, not -180, and its altitude is (sqrt(4.5) - 2) radii, about 773 km;
    // the third lies inside its object and so has a negative altitude.
    const double c = std::cos(190 * M_PI / 180), s = std::sin(190 * M_PI / 180);
    const Row rows[] = {
        {V3(0, 0, 0), 1.0, V3(c, s, 0), V3(-170, 0, 0)},
        {V3(0, 0, 0), 1.0, V3(0, 2, 0) * 1.0, V3(90, 0, kEarthM)},
        {V3(5, -1, 2), 0.5, V3(0, 0, -0.25), V3(0, -90, -0.25 * kEarthM)},
        {V3(1, 1, 1), 2.0, V3(-1.5, 0, 1.5), V3(180, 45, kEarthM * (std::sqrt(4.5) - 2))},
    };
    // Never set to hit, this object makes the query pass over a miss before it can use the object
    // that answers.
    qortest::QueryObject* skipped = Add(3);
    qortest::QueryObject* object = Add(0);
    MakeView(1.0);
    for (const Row& row : rows) {
        object->SetCentre(row.centre);
        object->radius = row.radius;
        object->hits = true;
        object->hitPoint = row.centre + row.relative;
        const V3 got = view->TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int>(640, 360));
        EXPECT_NEAR(got.x, row.expected.x, 1e-9);
        EXPECT_NEAR(got.y, row.expected.y, 1e-9);
        // Altitude is allowed a wider error than the angles because the multiplication by 6371000
        // enlarges the rounding of the unit-sphere length.
        EXPECT_NEAR(got.z, row.expected.z, 1e-6);
    }
    (void)skipped;
}

TEST_F(SceneViewTransforms, GeographicPointGoesThroughObjectZerosSurfaceToTheScreenOverThePixelRatio)
{
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The view of the last round borrows the scene: it goes first.
        view.reset();
        scene.reset(new CSceneNew(0));
        // A decoy: if object 1 were asked instead of object 0, both the screen point and the log
        // would differ.
        Add(1)->surfacePoint = V3(5, 5, 5);
        qortest::QueryObject* zero = Add(0);
        zero->surfacePoint = V3(1, 0.01, -0.02);
        MakeView(ratio);
        // The expected point is in device pixels, straight from the camera view; at ratio 2 the
        // scene view must return half of it in each coordinate.
        const pz::Vec2<double> device = CameraView().TransformToScreen(zero->surfacePoint, nullptr);
        const pz::Vec2<double> a = view->TransformLongLatRadToScreenCoordinates(V3(12, 34, 5000));
        const pz::Vec2<double> b = view->TransformLongLatRadToScreenCoordinates(V3(12, 34, 0));
        // One call has altitude 5000 and the other 0, so equality shows that the altitude passed
        // in has no effect on the result.
        EXPECT_EQ(a, b);
        EXPECT_EQ(a, pz::Vec2<double>(device.x / ratio, device.y / ratio));
        EXPECT_EQ(*log, (Log{"project (12,34) mode 0 0", "project (12,34) mode 0 0"}));
    }
}

TEST_F(SceneViewTransforms, RealGlobeRoundTripsScreenAndGeographicPoints)
{
    scene->Init();
    // The cast is unchecked and relies on Init having made object 0 a globe. At ratio 2 the 1280 x
    // 720 device pixels are 640 x 360 logical ones.
    MakeView(2.0, static_cast<CSphere*>(scene->GetSceneObject(0)));
    for (const V2 lonLat : {V2(0, 0), V2(3.5, -2.25), V2(-6, 4)}) {
        const pz::Vec2<double> screen = view->TransformLongLatRadToScreenCoordinates(V3(lonLat.x, lonLat.y, 0));
        // Screen points go back in as whole pixels, so rounding loses up to half a pixel. That is
        // about 1.5 km, or 0.0135 degrees at 111 km to the degree, which fits in the tolerance of
        // 0.03.
        const V3 back =
            view->TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int>(int(std::lround(screen.x)),
                                                                                  int(std::lround(screen.y))));
        // Half a logical pixel is about 1.5 km on the ground from 1000 km up.
        EXPECT_NEAR(back.x, lonLat.x, 0.03) << lonLat.x;
        EXPECT_NEAR(back.y, lonLat.y, 0.03) << lonLat.y;
        EXPECT_NEAR(back.z, 0, 1.0);
    }
}

TEST_F(SceneViewTransforms, ProjectionAndVisibilityNeedTheNamedObject)
{
    qortest::QueryObject* two = Add(2);
    MakeView(1.0);
    // The nines are a marker: they must survive a call that finds no object, and also one whose
    // object does not project.
    V3 out(9, 9, 9);
    EXPECT_FALSE(view->ProjectLongLatToObjectSurface(V2(1, 2), out, 0));
    EXPECT_EQ(out, V3(9, 9, 9));
    EXPECT_FALSE(view->IsPointLongLatDegVisibileOnScreen(V2(1, 2), 0));
    EXPECT_TRUE(log->empty());

    // The return value tells only whether the named object exists. With projects off the call
    // still returns true, yet leaves the output as it was.
    two->projects = false;
    EXPECT_TRUE(view->ProjectLongLatToObjectSurface(V2(1, 2), out, 2));
    EXPECT_EQ(out, V3(9, 9, 9));
    two->projects = true;
    two->surfacePoint = V3(1, 0, 0); // straight below the camera
    EXPECT_TRUE(view->ProjectLongLatToObjectSurface(V2(1, 2), out, 2));
    EXPECT_EQ(out, V3(1, 0, 0));
    EXPECT_TRUE(view->IsPointLongLatDegVisibileOnScreen(V2(1, 2), 2));
    two->surfacePoint = V3(1, 5, 0); // far outside the field of view
    // Confirms with the camera view itself that the point is out of sight, so the false below
    // comes from visibility and not from a missing object.
    EXPECT_FALSE(CameraView().IsPointVisible(V3(1, 5, 0)));
    EXPECT_FALSE(view->IsPointLongLatDegVisibileOnScreen(V2(1, 2), 2));
    EXPECT_EQ(log->back(), "project (1,2) mode 0 2");
}

TEST_F(SceneViewTransforms, MetresPerPixelAreTheFrustumHeightAtTheAltitudeOverTheViewHeight)
{
    Add(0);
    MakeView(1.0);
    const double* tangents = CameraView().GetFrustum()->GetTangents();
    // Starts at a value no conversion here gives, so the zero for altitude 0 must really have been
    // written.
    float out = -5;
    ASSERT_TRUE(view->GetCurrentPixeltoMetersConversion(out, 0.0f));
    EXPECT_EQ(out, 0.0f);
    ASSERT_TRUE(view->GetCurrentPixeltoMetersConversion(out, 2500.0f));
    // The two tangents add up to the frustum's height at distance 1; times 2500 m and over 720
    // pixels that is the size of one pixel.
    EXPECT_FLOAT_EQ(out, float((tangents[0] + tangents[1]) * 2500.0) / 720.0f);
    // -1 takes the camera's altitude above its focused surface: 1000 km here.
    ASSERT_TRUE(view->GetCurrentPixeltoMetersConversion(out, -1.0f));
    float atCamera = 0;
    ASSERT_TRUE(view->GetCurrentPixeltoMetersConversion(
        atCamera, float(camera->GetAltitudeMetersToFocusedSphereSurface())));
    EXPECT_EQ(out, atCamera);
    EXPECT_NEAR(out, (tangents[0] + tangents[1]) * 1000000.0 / 720.0, 1.0);
}

TEST_F(SceneViewTransforms, LatitudeAndLongitudeOfTheLastPickComeLatitudeFirst)
{
    MakeView(1.0);
    auto* handler = new qortest::RecordingGestureHandler();
    SceneViewInputProbe::SetHandler(*view, handler);
    // The factor 1.2 lifts the point off the sphere, which must not change its latitude or
    // longitude.
    handler->m_selectedPoint = CameraUtils::LonLatDegToXYZUnitVec(V2(-170, 30)) * 1.2;
    handler->m_lastPickHit = true;
    pz::Vec2<float> out(0, 0);
    EXPECT_TRUE(view->GetLatLongAtScreenLocation(out));
    EXPECT_NEAR(out.x, 30.0f, 1e-4);
    // The pick was made at longitude -170, and -170 + 360 is 190; the transform test above expects
    // the signed form instead.
    EXPECT_NEAR(out.y, 190.0f, 1e-4); // in [0, 360)
    handler->m_lastPickHit = false;
    EXPECT_FALSE(view->GetLatLongAtScreenLocation(out));

    SceneViewInputProbe::SetHandler(*view, nullptr);
    // Without a handler the call fails and must leave the caller's values alone.
    out = pz::Vec2<float>(7, 8);
    EXPECT_FALSE(view->GetLatLongAtScreenLocation(out));
    EXPECT_EQ(out, pz::Vec2<float>(7, 8));
}

TEST_F(SceneViewTransforms, CollisionOffsetIsTheCamerasGlobesAndZeroWithoutOne)
{
    pz::shared_ptr<CollisionGlobe> globe = pz::make_shared<CollisionGlobe>(log);
    ASSERT_TRUE(globe->Init());
    MakeView(1.0);
    const V3 position(2, 0, 0), axes[3];
    EXPECT_EQ(view->GetCollisionOffset(&position, axes), 0); // the camera focuses nothing
    camera->SetFocusObject(globe.get());
    EXPECT_EQ(view->GetCollisionOffset(&position, axes), 77);
    // A single entry proves that the call made without a focus never reached the globe.
    EXPECT_EQ(*log, (Log{"globe collision"}));
    // As the camera sees it.
    ICollisionCheck* check = camera->GetCollisionCheck();
    // The view has made itself the camera's collision check, so a camera that asks gets the same
    // answer as a direct caller.
    ASSERT_EQ(check, static_cast<ICollisionCheck*>(view.get()));
    EXPECT_EQ(check->GetCollisionOffset(&position, axes), 77);
    // The globe is local to this test while the camera lives on until TearDown, so the raw focus
    // pointer is cleared first.
    camera->SetFocusObject(nullptr);
}

TEST_F(SceneViewTransforms, CollisionOffsetToTheNearestObjectAsksThatObject)
{
    MakeView(1.0);
    const V3 position(0, 0, 3), axes[3];
    EXPECT_EQ(view->GetCollisionOffsetToNearestObject(&position, axes), 0); // no object
    // The position (0, 0, 3) is 4 from this centre and 1 from the next. The nearer object is added
    // second, so picking the first one in the scene would give 11 instead of 22.
    qortest::QueryObject* far = Add(0, V3(0, 0, -1));
    qortest::QueryObject* near = Add(1, V3(0, 0, 2));
    far->collisionOffset = 11;
    near->collisionOffset = 22;
    log->clear();
    // A null position gives 0 before any object is asked, as the empty log shows.
    EXPECT_EQ(view->GetCollisionOffsetToNearestObject(nullptr, axes), 0);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(view->GetCollisionOffsetToNearestObject(&position, axes), 22);
    EXPECT_EQ(*log, (Log{"collision (0,0,3) axes 1"}));
}

TEST_F(SceneViewTransforms, ElevationAndItsPresenceComeFromObjectZero)
{
    MakeView(1.0);
    EXPECT_EQ(view->GetElevationOnPoint(V2(1, 2), eElevationOnPointBilinear, true), 0);
    EXPECT_FALSE(view->Has3dElevation());
    // Object 1 holds a different altitude, so an answer of 5 would show that the wrong object was
    // asked.
    Add(1)->altitude = 5;
    qortest::QueryObject* zero = Add(0);
    zero->altitude = 96;
    zero->elevation = true;
    log->clear();
    EXPECT_EQ(view->GetElevationOnPoint(V2(1, 2), eElevationOnPointBilinear, true), 96);
    EXPECT_EQ(view->GetElevationOnPoint(V2(3, 4), eElevationOnPointPlanarTriangle, false), 96);
    EXPECT_EQ(view->GetElevationOnPoint(V2(5, 6), eElevationOnPointNearestVertexRaised, true), 96);
    EXPECT_TRUE(view->Has3dElevation());
    // The numbers after the point are whether the mode is bilinear, the caller's flag and the
    // object's id. The two other modes both arrive as 0, so the object cannot tell them apart.
    EXPECT_EQ(*log, (Log{"altitude (1,2) 1 1 0", "altitude (3,4) 0 0 0", "altitude (5,6) 0 1 0", "elevation 0"}));
}

} // namespace SceneViewTransforms_test
} // namespace
