// The camera view's zooms over a globe drawn by a recording renderer and a fake scene core (the
// unit globe): relative and speed zooms and their limits, the hand-over to the auto-centring, the
// rotating zoom's turn, the level and speed zooms' acceptance, bounding boxes, the tracking
// distance and the callbacks of replaced and stopped zooms.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <support/CameraCallbackRecorder.h>
#include <support/FakeCameraClock.h>
#include <support/FakeSceneCore.h>
#include <support/FakeTrackedObject.h>
#include <support/GlobeViewFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace C3DCameraViewZoom_test {

using Vec3d = pz::Vec3<double>;
using Strings = std::vector<std::string>;
// Checks the view's zooms by reading the camera's own state after a start or a frame. The fixture
// puts the camera 5000 m above one spot, and a test starts a zoom through the view, steps the fake
// clock, calls Update and compares positions, flight status and what the callbacks were told.
// Positions are in earth radii from the globe's centre and are turned into metres for the
// comparisons. Time passes only when a test advances the clock, so frame counts and distances can
// be worked out by hand. The view subclass notes centrings and rotations but still runs them, so
// their effects show in the camera too.
const double kR = 6371000.0;
// Serves as refused input, and as a start value that fails any later comparison when nothing
// overwrites it.
const double kNaN = std::nan("");

// Using-declarations make the inherited animation state public here, so the tests can read targets
// and travelled lengths without changing Camera itself.
class ZoomCamera : public Camera {
public:
    using Camera::m_animProgress;
    using Camera::m_animTargetPosition;
    using Camera::m_zoomIn;
    using Camera::m_zoomPickOffset;
    using Camera::m_zoomRotating;
    using Camera::m_zoomScreenPoint;
    using Camera::m_zoomTravelled;
    // The tracking test installs the function before it calls SetTrackingMode, so the function is
    // in place when tracking starts.
    void SetTrackMethod(TTrackedTargetFunction f) { m_trackedTargetFunction = f; }
};

// Records the auto-centrings and the rotations the zooms ask for, then lets the view run them.
class RecordingView : public C3DCameraView {
public:
    // The vectors are held by value, so a record stays valid after the call that made it has
    // returned.
    struct Rotation {
        Vec3d axis, target, amounts;
        int durationMs;
        int easing;
        bool notify;
    };
    using C3DCameraView::C3DCameraView;
    void AutoCenterEarth(int durationMs, easingType easing, TCallback* callback) override
    {
        // Recorded before the base runs, at the same index as its callback in autoCentreCallbacks.
        // The easing becomes an int so that a plain pair can be compared.
        autoCentres.emplace_back(durationMs, int(easing));
        autoCentreCallbacks.push_back(callback);
        C3DCameraView::AutoCenterEarth(durationMs, easing, callback);
    }
    bool TargetRelativeRotationAboutAnyAxisAzimuthAltDist(const Vec3d& axis, const Vec3d& target, const Vec3d& amounts,
                                                          int durationMs, easingType easing, TCallback* callback,
                                                          bool notify) override
    {
        rotations.push_back(Rotation{axis, target, amounts, durationMs, int(easing), notify});
        // At this point the zoom step has moved the camera but the turn has not been applied, so
        // the hook sees the new place with the old orientation.
        if (onRotation)
            onRotation();
        return C3DCameraView::TargetRelativeRotationAboutAnyAxisAzimuthAltDist(axis, target, amounts, durationMs,
                                                                               easing, callback, notify);
    }
    // Pairs of duration in ms and easing. The list grows until a test clears it, so a test that
    // loops over cases must empty it for each one.
    std::vector<std::pair<int, int>> autoCentres;
    std::vector<TCallback*> autoCentreCallbacks;
    std::vector<Rotation> rotations;
    // Runs when a rotation is asked for, before the view runs it.
    std::function<void()> onRotation;
};

// The globe has radius 1, so a point of length 1 is at 0 m and one of length 2 is at 6371000 m.
double AltitudeM(const Vec3d& p) { return (p.Length() - 1.0) * kR; }

// A camera focused on the globe, one 600 x 800 view whose scene core is the bare unit globe (its
// hits name the globe), and a settable clock.
class ViewZoom : public qortest::GlobeViewTestOf<ZoomCamera, RecordingView> {
protected:
    void SetUp() override
    {
        // The base runs first because the lines below use its camera, globe and view.
        GlobeViewTestOf::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock());
        m_camera->SetFocusObject(m_globe.get());
        m_core.hitObject = m_globe.get();
        m_core.nearest = m_globe.get();
        // Gives the view something to cast rays at. A view without this refuses the zooms that aim
        // by a screen point.
        m_view->InitIntersection(&m_core);
        // The default start: 10 east, 20 north, 5000 m up with pitch 0. Tests that need another
        // height place the camera again.
        Place(10, 20, 5000, 0);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the fake clock stays in force until the base fixture has been torn
        // down.
        GlobeViewTestOf::TearDown();
        m_clock.reset();
    }
    void Place(double lon, double lat, double meters, double pitchDeg) { PlaceCamera(lon, lat, meters, pitchDeg); }
    // The surface point straight under the camera.
    Vec3d Below() const
    {
        Vec3d p = m_camera->GetPosition();
        // Scaling to length 1 drops the height and keeps the direction, which gives the point on
        // the unit globe.
        p.Normalize();
        return p;
    }
    double Altitude() const { return AltitudeM(m_camera->GetPosition()); }
    int Status() const { return m_camera->GetFlightStatus(); }
    // Frames stepMs apart until the animation ends (or maxFrames); the frames it took.
    int RunFrames(int stepMs, int maxFrames)
    {
        // The status is checked before each frame, so an idle camera takes 0 frames. A result
        // equal to maxFrames can mean that the animation was cut off.
        int frames = 0;
        while (Status() != ICameraView::eIdle && frames < maxFrames) {
            m_clock->Advance(stepMs);
            m_view->Update();
            ++frames;
        }
        return frames;
    }

    // Held by pointer so that the clock can be installed in SetUp and removed in TearDown, not
    // with the fixture object's own lifetime.
    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    qortest::FakeSceneCore m_core;
};

TEST_F(ViewZoom, ImmediateRelativeZoomMovesAlongTheLineToThePointByTheFactorsShare)
{
    // From 5000 m toward a point; the moved length is a share of the altitude h.
    struct Case {
        // Above 1 nears the point, below 1 leaves it. From 5000 m, 0.5 backs off by 5000 m, 1.5
        // nears by 2500 m and 3.0 by 3333 m. The share does not keep growing with the factor: 2.0
        // covers the whole altitude, 3.0 only two thirds.
        double factor;
        bool oblique;
        double shareOfAltitude; // negative: away from the point
    } cases[] = {
        {0.5, false, -1.0}, {1.5, false, 0.5}, {3.0, false, 2.0 / 3.0}, {0.5, true, -1.0}, {1.5, true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.factor << (c.oblique ? " oblique" : " below"));
        Place(10, 20, 5000, 0);
        const Vec3d start = m_camera->GetPosition();
        // The oblique point is farther away than the ground below, yet the expected length is
        // still a share of the 5000 m altitude, not of the distance to the point.
        const Vec3d point = c.oblique ? CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.05, 20.02)) : Below();
        qortest::RecordingMovementCallback callback;
        ASSERT_TRUE(m_view->ZoomDirectionVec(c.factor, point, 0, ICameraView::EasingLinear, &callback));
        EXPECT_EQ(Status(), ICameraView::eIdle);
        const Vec3d moved = m_camera->GetPosition() - start;
        Vec3d toPoint = point - start;
        toPoint.Normalize();
        // The move is split in two: its part along the line must match the share, and what remains
        // beside the line must vanish.
        EXPECT_NEAR(moved.DotProduct(toPoint) * kR, c.shareOfAltitude * 5000, 1e-6);
        EXPECT_NEAR((moved - toPoint * moved.DotProduct(toPoint)).Length() * kR, 0, 1e-6) << "off the line";
        // A callback still held by the camera would be told by this cancel, so the check after it
        // covers both the zoom and the cancel.
        m_view->FlyToCancel();
        EXPECT_TRUE(callback.told.empty()) << "neither told nor kept";
    }
}

TEST_F(ViewZoom, ZoomInByExactlyTwoHeadsForTheWholeAltitudeUntilTheFloor)
{
    // At factor 2 the quotient of the zoom-in length has no value; its limit on both sides is
    // the whole altitude, so the zoom heads for the point and the 25 m floor ends it.
    ASSERT_TRUE(m_view->ZoomDirectionVec(2.0, Below(), 1000, ICameraView::EasingLinear, nullptr));
    // The target is the surface point itself, which is below the floor. The limit acts frame by
    // frame and does not shorten the target.
    EXPECT_NEAR(AltitudeM(m_camera->m_animTargetPosition), 0, 1e-6);
    m_clock->Advance(500);
    m_view->Update();
    // Half of the 1000 ms with linear easing covers half of the 5000 m.
    EXPECT_NEAR(Altitude(), 2500, 1e-6);
    // A 10 ms frame moves 50 m, so the height falls from 2500 m to about 50 m. The next frame
    // would reach the surface and is not taken.
    RunFrames(10, 100);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_GT(Altitude(), 25.0);
    EXPECT_LE(Altitude(), 25.0 + 50.0 + 1e-6) << "one 10 ms frame of the way";
}

TEST_F(ViewZoom, LimitsEndTheZoomWhereTheNextFrameWouldBreakThem)
{
    // Each zoom is animated over 1000 ms in 10 ms frames, so a frame moves a hundredth of its way.
    struct Case {
        const char* name;
        double startMeters, terrainMeters, factor;
        // The floor is 25 m above the surface or the terrain: 300 m of terrain gives 325 m.
        // Outward, 8 radii from the centre is an altitude of 7 radii.
        double floorMeters; // the zoom ends above this (below it for the outward limit)
        bool outward;
    } cases[] = {
        {"surface", 1000, 0, 1.99, 25, false},
        {"terrain", 1000, 300, 1.69, 325, false},
        {"eight radii", 6 * kR, 0, 0.5, 7 * kR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives only for this case, so the camera must be given a null check again before the loop
        // body ends.
        qortest::FlatElevationCheck terrain;
        terrain.meters = int(c.terrainMeters);
        m_camera->SetCollisionCheck(&terrain);
        Place(10, 20, c.startMeters, 0);
        ASSERT_TRUE(m_view->ZoomDirectionVec(c.factor, Below(), 1000, ICameraView::EasingLinear, nullptr));
        // Read before the first frame, while the camera is still at the start, so it is the whole
        // way. A hundredth of it bounds how far from the limit the last taken frame can lie.
        const double way = (m_camera->m_animTargetPosition - m_camera->GetPosition()).Length() * kR;
        // 100 frames would fill the 1000 ms. Fewer mean that the limit ended the zoom and not the
        // clock.
        EXPECT_LT(RunFrames(10, 200), 100) << "ended before its time";
        if (c.outward) {
            EXPECT_LE(Altitude(), c.floorMeters + 1e-3);
            EXPECT_GE(Altitude(), c.floorMeters - way / 100 - 1e-3);
        } else {
            EXPECT_GT(Altitude(), c.floorMeters);
            EXPECT_LE(Altitude(), c.floorMeters + way / 100 + 1e-6);
        }
        m_camera->SetCollisionCheck(nullptr);
    }
}

TEST_F(ViewZoom, ImmediateZoomThatWouldBreakALimitLeavesTheCameraWhereItIs)
{
    Place(10, 20, 100, 0);
    const Vec3d start = m_camera->GetPosition();
    // The zoom returns true although the camera does not move, so the result means accepted, not
    // moved. Factor 1.9 would use up 90 of the 100 m.
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.9, Below(), 0, ICameraView::EasingLinear, nullptr));
    EXPECT_EQ(m_camera->GetPosition(), start) << "10 m above the surface is too low";
    // 7.5 radii up is 8.5 from the centre, already past the limit, so any step farther out is
    // refused.
    Place(10, 20, 7.5 * kR, 0);
    const Vec3d far = m_camera->GetPosition();
    ASSERT_TRUE(m_view->ZoomDirectionVec(0.5, Below(), 0, ICameraView::EasingLinear, nullptr));
    EXPECT_EQ(m_camera->GetPosition(), far) << "beyond 8 radii";
}

TEST_F(ViewZoom, SpeedZoomGrowsWithTimeFadesWithTheEasingAndStopsAtItsTarget)
{
    // Linear easing over 1000 ms: each frame adds h 1e-4 elapsed (1 - f) speed to the way.
    ASSERT_TRUE(m_view->ZoomSpeedDirectionVec(1.0, Below(), 1000, ICameraView::EasingLinear, nullptr));
    m_clock->Advance(100);
    m_view->Update();
    // 5000 * 1e-4 * 100 ms * (1 - 0.1) * speed 1 is 45 m. The travelled length is kept in earth
    // radii, hence the factor kR.
    EXPECT_NEAR(m_camera->m_zoomTravelled * kR, 5000 * 1e-4 * 100 * 0.9, 1e-6);
    EXPECT_NEAR(Altitude(), 5000 - 45, 1e-6);
    m_clock->Advance(800);
    m_view->Update();
    const Vec3d before = m_camera->GetPosition();
    // This frame brings the elapsed time to 1000 ms, where 1 - f is 0 and nothing is added to the
    // way.
    m_clock->Advance(100);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(m_camera->GetPosition(), before) << "at an eased fraction of 1 the way stops growing";

    // Fast: the way passes the target at the second frame, which is not taken.
    Place(10, 20, 5000, 0);
    ASSERT_TRUE(m_view->ZoomSpeedDirectionVec(100.0, Below(), 1000, ICameraView::EasingLinear, nullptr));
    m_clock->Advance(100);
    m_view->Update();
    // At speed 100 the first frame travels 4500 of the 5000 m.
    EXPECT_NEAR(Altitude(), 500, 1e-6);
    m_clock->Advance(100);
    m_view->Update();
    // The second frame adds 5000 * 1e-4 * 100 * 0.8 * 100 = 4000 m, which makes 8500 m. The
    // altitude in the sum is the one at the start: with the current 500 m the way would reach only
    // 4900 m and not pass the target.
    EXPECT_GT(std::fabs(m_camera->m_zoomTravelled) * kR, 5000);
    EXPECT_NEAR(Altitude(), 500, 1e-6);
    EXPECT_EQ(Status(), ICameraView::eIdle);
}

TEST_F(ViewZoom, ZoomOutBeyondTwoRadiiLookingPastTheGlobeHandsOverToTheAutoCentring)
{
    struct Case {
        double pitchDeg, factor;
        bool handsOver;
    } cases[] = {{60, 0.5, true}, {30, 0.5, false}, {60, 1.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitchDeg << " factor " << c.factor);
        // The view keeps its records from one case to the next, so without this the hand-over of
        // the first case would be counted again.
        m_view->autoCentres.clear();
        Place(10, 20, 2 * kR, c.pitchDeg);
        ASSERT_TRUE(m_view->ZoomDirectionVec(c.factor, Below(), 0, ICameraView::EasingLinear, nullptr));
        if (c.handsOver) {
            ASSERT_EQ(m_view->autoCentres.size(), 1u);
            EXPECT_EQ(m_view->autoCentres[0], std::make_pair(1500, int(ICameraView::EasingQuinticOut)));
            // The centring gets no callback of its own, so its end has nobody to tell.
            EXPECT_EQ(m_view->autoCentreCallbacks[0], nullptr);
        } else {
            EXPECT_TRUE(m_view->autoCentres.empty());
        }
    }
}

TEST_F(ViewZoom, AutoCentringThatTookOverFromAZoomStepTurnsTheCameraToTheCentre)
{
    Place(10, 20, 2 * kR, 60);
    qortest::RecordingMovementCallback zoom;
    ASSERT_TRUE(m_view->ZoomDirectionVec(0.5, Below(), 1000, ICameraView::EasingLinear, &zoom));
    // One frame covers the whole duration, so the zoom's last step is also the step that hands
    // over. This is the order in which a late clean-up of the zoom could wipe out the centring.
    m_clock->Advance(1000);
    m_view->Update();
    ASSERT_EQ(m_view->autoCentres.size(), 1u);
    EXPECT_EQ(Status(), ICameraView::eAutoCenter) << "the zoom's end does not idle its successor";
    EXPECT_EQ(zoom.told, Strings{"canceled"}) << "the zoom was replaced";
    const Vec3d there = m_camera->GetPosition();
    // 1500 ms in 10 ms frames, counted from the hand-over: the centring's time starts there and
    // not at the zoom's start.
    EXPECT_EQ(RunFrames(10, 200), 150);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(m_camera->GetPosition(), there) << "a turn on the spot";
    // Compares the view direction with the line from the camera to the globe's centre at the
    // origin.
    EXPECT_LT(CameraUtils::getAngleRadBetweenVectors(m_camera->GetForwardVector(), Vec3d(0, 0, 0) - there) * 180 / M_PI,
              1e-6);
    // Checked again after the centring has ended, since its end must not tell the replaced zoom's
    // callback a second time.
    EXPECT_EQ(zoom.told, Strings{"canceled"});
}

TEST_F(ViewZoom, FocusMovesToTheCentreWithTheAutoCentringThatTookOver)
{
    // An off-centre focus, so that a move to the middle at 0.5 can be seen.
    ASSERT_TRUE(m_view->Set2DScreenPos(pz::Vec2<double>(0.2, 0.2), false));
    Place(10, 20, 2 * kR, 60);
    ASSERT_TRUE(m_view->ZoomDirectionVec(0.5, Below(), 1000, ICameraView::EasingLinear, nullptr));
    auto focus = [&] {
        pz::Vec2<double> pos;
        pz::Vec2<int> size;
        m_view->Get2DScreenPos(pos, size);
        return pos;
    };
    // A single 10 ms step is enough: the camera is already 2 radii up and moving outward, so the
    // first frame hands over.
    m_clock->Advance(10);
    m_view->Update();
    ASSERT_EQ(m_view->autoCentres.size(), 1u);
    EXPECT_NEAR(focus().x, 0.2, 1e-9) << "not moved on the hand-over frame";
    EXPECT_NEAR(focus().y, 0.2, 1e-9);
    // Then it follows the auto-centring's own fraction over its 1500 ms.
    int frames = 0;
    while (Status() == ICameraView::eAutoCenter && frames < 200) {
        m_clock->Advance(10);
        m_view->Update();
        ++frames;
        // The frame that ends the centring is left out, since the comparison needs the progress of
        // a running animation.
        if (Status() == ICameraView::eAutoCenter) {
            // 0.3 is the way from 0.2 to the middle, so a progress of 0.5 puts the focus at 0.35.
            ASSERT_NEAR(focus().x, 0.2 + 0.3 * m_camera->m_animProgress, 1e-12) << frames;
        }
    }
    EXPECT_EQ(frames, 150);
    EXPECT_GT(focus().x, 0.45);
}

TEST_F(ViewZoom, RotatingZoomTurnsAboutTheGlobeToKeepThePickedPointUnderTheFinger)
{
    Place(10, 20, 2000000, 0);
    // Away from the middle (300, 400) of the view, so the point under the finger shifts as the
    // camera descends and a turn is needed.
    const pz::Vec2<int> finger(150, 200);
    ASSERT_TRUE(m_view->ZoomRotating(1.5, finger, 1000, ICameraView::EasingLinear, nullptr));
    ASSERT_TRUE(m_camera->m_zoomRotating);
    EXPECT_EQ(m_camera->m_zoomScreenPoint, finger);
    const Vec3d picked = m_camera->m_zoomPickOffset;
    EXPECT_NEAR(picked.Length(), 1, 1e-9) << "the hit on the unit globe";
    // Seen from the new place with the start orientation, the finger's ray hits another point of
    // the globe; the turn about its centre is the angle between the two.
    Vec3d hit(kNaN, kNaN, kNaN), seenFrom;
    // Works out the expected hit independently, with the same ray and core, at the one moment when
    // the camera has moved but not yet turned. If it never ran, hit would stay NaN and the angle
    // checks below would fail.
    m_view->onRotation = [&] {
        pz::Vec3<double> nearPoint, farPoint;
        m_view->GetRay(pz::Vec2<float>(150, 200), nearPoint, farPoint);
        IGraphicObject* object = nullptr;
        m_core.CalcIntersection(nearPoint, farPoint, hit, object, m_view.get());
        seenFrom = m_camera->GetPosition();
    };
    const Vec3d start = m_camera->GetPosition();
    m_clock->Advance(500);
    m_view->Update();
    ASSERT_EQ(m_view->rotations.size(), 1u);
    const RecordingView::Rotation& r = m_view->rotations[0];
    // Factor 1.5 takes 1000000 of the 2000000 m, and half the time takes half of that.
    EXPECT_NEAR(AltitudeM(seenFrom), 1500000, 1e-3) << "half of the half altitude down";
    // A zero cross product means that the move is parallel to the start position. The descent is
    // therefore radial, not toward the picked point, and the turn alone brings that point back.
    EXPECT_NEAR((seenFrom - start).CrossProduct(start).Length(), 0, 1e-12) << "toward the centre";
    const double angle = CameraUtils::getAngleRadBetweenVectors(picked, hit) * 180 / M_PI;
    EXPECT_GT(angle, 0.1);
    // The sign belongs to the axis picked x hit. Swapping the two vectors would flip the axis, so
    // the sign and the order can only change together.
    EXPECT_NEAR(r.amounts.x, -angle, 1e-9);
    EXPECT_EQ(r.amounts.y, 0.0);
    EXPECT_EQ(r.amounts.z, 0.0);
    EXPECT_EQ(r.target, Vec3d(0, 0, 0));
    Vec3d axis = picked.CrossProduct(hit);
    axis.Normalize();
    EXPECT_NEAR((r.axis - axis).Length(), 0, 1e-9);
    // No duration: the turn is applied at once within the zoom frame that asked for it.
    EXPECT_EQ(r.durationMs, 0);
    EXPECT_EQ(r.easing, int(ICameraView::EasingQuinticIn));
    EXPECT_TRUE(r.notify);

    // Nothing under the finger: the zoom goes on without rotating.
    m_view->FlyToCancel();
    // Every ray now misses, which takes away the picked point that the turn needs.
    m_core.miss = [](const Vec3d&, const Vec3d&) { return true; };
    ASSERT_TRUE(m_view->ZoomRotating(1.5, finger, 1000, ICameraView::EasingLinear, nullptr));
    EXPECT_FALSE(m_camera->m_zoomRotating);
}

TEST_F(ViewZoom, RefusedZoomsChangeNothing)
{
    struct Case {
        const char* name;
        double factor;
        Vec3d point;
        bool bySpeed;
    } cases[] = {
        {"NaN factor", kNaN, Vec3d(1, 0, 0), false},
        {"NaN point", 1.5, Vec3d(1, kNaN, 0), false},
        {"zero speed", 0.0, Vec3d(1, 0, 0), true},
    };
    qortest::RecordingMovementCallback running;
    // A running pause serves as a witness: a refused zoom that had already stopped the current
    // animation would show in the status and in this callback.
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &running));
    const Vec3d start = m_camera->GetPosition();
    for (const Case& c : cases) {
        EXPECT_FALSE(m_view->Zoom(c.factor, c.point, 0, false, c.bySpeed, false, ICameraView::EasingLinear, nullptr))
            << c.name;
        EXPECT_EQ(Status(), ICameraView::ePause) << c.name;
        EXPECT_EQ(m_camera->GetPosition(), start) << c.name;
    }
    EXPECT_TRUE(running.told.empty());
    // The view would tell the pause's callback as it goes, after this one.
    m_view->FlyToCancelReset();
    // Without the intersection scene the screen-point zooms cannot aim.
    C3DCameraView bare(pz::make_shared<Camera>());
    // The same size as the fixture's view, which makes (300, 400) the centre here too.
    bare.Init(600, 800);
    EXPECT_FALSE(bare.ZoomDirection(1.5, pz::Vec2<int>(300, 400), 0, ICameraView::EasingLinear, nullptr));
    EXPECT_FALSE(bare.PowerZoomLevelCenter(10, 0, ICameraView::EasingLinear, nullptr));
    // Zooming out by speed is accepted even when the ray hits nothing, so this refusal comes from
    // the absent scene and not from a miss.
    EXPECT_FALSE(bare.PowerSpeedZoomCenter(-1, 0, ICameraView::EasingLinear, nullptr));
}

TEST_F(ViewZoom, ReplacedZoomsCallbackHearsCanceledUnlessItIsTheSameOne)
{
    qortest::RecordingMovementCallback first, second;
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.5, Below(), 1000, ICameraView::EasingLinear, &first));
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.5, Below(), 1000, ICameraView::EasingLinear, &second));
    EXPECT_EQ(first.told, Strings{"canceled"});
    // Restarting with the callback already held tells it nothing. It simply goes on serving the
    // new zoom.
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.5, Below(), 1000, ICameraView::EasingLinear, &second));
    EXPECT_TRUE(second.told.empty());
    // An immediate zoom ends the running one, whose callback is then told once.
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.2, Below(), 0, ICameraView::EasingLinear, &first));
    EXPECT_EQ(second.told, Strings{"canceled"});
    EXPECT_EQ(first.told, Strings{"canceled"});
    // Nothing is held any more, so a further cancel must leave both lists as they were.
    m_view->FlyToCancel();
    EXPECT_EQ(second.told, Strings{"canceled"});

    // A stop takes the callback out before telling it: a zoom it starts from there stands.
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.5, Below(), 1000, ICameraView::EasingLinear, &first));
    // The hook runs while the callback is being told. If the stop cleared the held callback only
    // afterwards, it would drop the one that this new zoom has just set.
    first.hook = [&] { m_view->ZoomDirectionVec(1.5, Below(), 1000, ICameraView::EasingLinear, &first); };
    m_view->FlyToCancel();
    EXPECT_EQ(first.told, (Strings{"canceled", "canceled"}));
    EXPECT_TRUE(m_view->isZoomEasingInProgress());
    RunFrames(100, 20);
    EXPECT_EQ(first.told, (Strings{"canceled", "canceled", "complete"}));
}

TEST_F(ViewZoom, ImmediateZoomHandsTheHeldCallbackOverLikeAnyOtherStart)
{
    // It ends a running zoom of the same callback: that one is told, once.
    qortest::RecordingMovementCallback same;
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.5, Below(), 1000, ICameraView::EasingLinear, &same));
    // Unlike an animated restart with the same callback, an immediate zoom keeps no callback, so
    // the running zoom's one is told here.
    ASSERT_TRUE(m_view->ZoomDirectionVec(1.2, Below(), 0, ICameraView::EasingLinear, &same));
    EXPECT_EQ(same.told, Strings{"canceled"});
    m_view->FlyToCancel();
    EXPECT_EQ(same.told, Strings{"canceled"});

    // As a sequence's entry after a pause it replaces nothing: the sequence's callback hears
    // the closing onComplete.
    C3DCameraView::_FlightParameters zoom;
    zoom.type = ICameraView::eZoomPoint;
    zoom.zoomFactor = 1.5;
    zoom.point = Below();
    zoom.durationMs = 0;
    zoom.zoomEasing = ICameraView::EasingLinear;
    // Queued before the pause starts, so the end of the pause finds it as the next entry.
    m_view->AddFlight(zoom);
    qortest::RecordingMovementCallback sequence;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(100, &sequence));
    // Read and not assumed: the 1.2 zoom above has already brought the camera below 5000 m.
    const double before = Altitude();
    RunFrames(50, 10);
    // One entry only: a "canceled" in front of it would mean that the immediate zoom had treated
    // the sequence's callback as replaced.
    EXPECT_EQ(sequence.told, Strings{"complete"});
    EXPECT_NEAR(Altitude(), before / 2, 1e-6) << "the queued zoom ran";
}

TEST_F(ViewZoom, LevelZoomMovesAlongTheRayToTheLevelsAltitudeAtLeast25m)
{
    ASSERT_LT(m_camera->ZoomLevelToMeters(20), 25.0) << "the deepest level lies below the floor";
    const double level10 = m_camera->ZoomLevelToMeters(10);
    // The floor's 25 m is no target between 25 m and one earth radius away: it is taken only
    // to leave a too-close place or from beyond the earth's radius.
    struct Case {
        float level;
        // Level 20 lies below the floor, so its target becomes 25 m. From 10 m that is a move
        // outward, from 7000000 m a long way in, and from 1000 m it is refused.
        double fromMeters;
        bool accepted;
        double targetMeters;
    } cases[] = {
        {20, 10, true, 25.0}, {20, 7000000, true, 25.0}, {20, 1000, false, 0}, {10, 1000, true, level10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " from " << c.fromMeters);
        Place(10, 20, c.fromMeters, 0);
        ASSERT_EQ(m_view->PowerZoomLevelCenter(c.level, 1000, ICameraView::EasingLinear, nullptr), c.accepted);
        EXPECT_EQ(m_view->isZoomEasingInProgress(), c.accepted);
        if (c.accepted) {
            EXPECT_NEAR(AltitudeM(m_camera->m_animTargetPosition), c.targetMeters, 1e-3);
            EXPECT_FALSE(m_camera->m_zoomRotating);
            EXPECT_EQ(m_camera->m_zoomScreenPoint, pz::Vec2<int>(300, 400));
        }
        // Leaves the camera idle, so the next case's progress check reads its own zoom and not
        // this one.
        m_view->FlyToCancel();
    }
    // High above the globe the rotating form turns it, the plain one never.
    Place(10, 20, 1000000, 0);
    ASSERT_TRUE(m_view->RotatingPowerZoomLevelCenter(5, 1000, ICameraView::EasingLinear, nullptr));
    EXPECT_TRUE(m_camera->m_zoomRotating);
    // Replaces the rotating zoom while it runs, which shows that the plain form clears the flag
    // and does not inherit it.
    ASSERT_TRUE(m_view->PowerZoomLevelCenter(5, 1000, ICameraView::EasingLinear, nullptr));
    EXPECT_FALSE(m_camera->m_zoomRotating);
    m_core.miss = [](const Vec3d&, const Vec3d&) { return true; };
    EXPECT_FALSE(m_view->PowerZoomLevelCenter(5, 1000, ICameraView::EasingLinear, nullptr)) << "nothing hit";
}

TEST_F(ViewZoom, SpeedZoomIsAcceptedByTheDistanceToWhatItHits)
{
    struct Case {
        const char* name;
        double meters;
        bool miss;
        double speed;
        // Below 25 m only the way out is open. Beyond the outer limit the way in is open, since it
        // leads back into the range. A miss rules out zooming in but not out.
        bool accepted;
    } cases[] = {
        {"in toward the ground", 1000, false, 1, true},
        {"in when too close", 10, false, 1, false},
        {"out when too close", 10, false, -1, true},
        {"out with nothing hit", 1000, true, -1, true},
        {"in with nothing hit", 1000, true, 1, false},
        {"in from beyond eight radii", 9 * kR, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(10, 20, c.meters, 0);
        m_core.miss = [&c](const Vec3d&, const Vec3d&) { return c.miss; };
        EXPECT_EQ(m_view->PowerSpeedZoomCenter(c.speed, 1000, ICameraView::EasingLinear, nullptr), c.accepted);
        EXPECT_EQ(m_view->isZoomEasingInProgress(), c.accepted);
        if (c.accepted) {
            // Checked only after acceptance, as a refused zoom has no direction of its own to
            // show.
            EXPECT_EQ(m_camera->m_zoomIn, c.speed > 0);
        }
        m_view->FlyToCancel();
    }
}

TEST_F(ViewZoom, RelativePointOutsideTheNumbersIsRefusedAndOneFarOffIsHeldToThePixelRange)
{
    // A speed zoom out from a nearby camera is accepted whatever the point hits, so the pixel
    // it was given shows.
    Place(10, 20, 20, 0);
    // Both coordinates are tried with each bad value, since a check on x alone would let a bad y
    // through.
    for (double bad : {kNaN, double(INFINITY)}) {
        EXPECT_FALSE(m_view->PowerSpeedZoom(-1, pz::Vec2<double>(bad, 0.5), 1000, ICameraView::EasingLinear, nullptr));
        EXPECT_FALSE(m_view->PowerSpeedZoom(-1, pz::Vec2<double>(0.5, bad), 1000, ICameraView::EasingLinear, nullptr));
        EXPECT_FALSE(m_view->PowerZoomLevel(10, pz::Vec2<double>(bad, 0.5), 1000, ICameraView::EasingLinear, nullptr));
        EXPECT_EQ(Status(), ICameraView::eIdle);
    }
    struct Case {
        double x;
        // The relative point times the view size, so 0.25 * 600 is 150. A product beyond the int
        // range is held to its ends, because converting such a double to int is undefined in C++.
        int pixel;
    } cases[] = {{1e300, std::numeric_limits<int>::max()}, {-1e300, std::numeric_limits<int>::min()}, {0.25, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        m_view->FlyToCancel();
        ASSERT_TRUE(m_view->PowerSpeedZoom(-1, pz::Vec2<double>(c.x, 0.5), 1000, ICameraView::EasingLinear, nullptr));
        EXPECT_EQ(m_camera->m_zoomScreenPoint, pz::Vec2<int>(c.pixel, 400));
    }
}

TEST_F(ViewZoom, BoxHeightKeepsTheCornersOnTheSurfaceUnlessTerrainRaisesThem)
{
    struct Case {
        int terrainMeters;
        // Also the expected return value: only terrain above the surface raises the corners.
        // Terrain at -100 m is still reported as the maximum but does not pull them below radius
        // 1.
        bool raised;
    } cases[] = {{-100, false}, {0, false}, {500, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terrainMeters);
        qortest::FlatElevationCheck terrain;
        terrain.meters = c.terrainMeters;
        m_camera->SetCollisionCheck(&terrain);
        Vec3d p1, p2, centre;
        double maxTerrain = 0, height = 0, diagonal = 0;
        EXPECT_EQ(m_view->GetZoomToBBoxHeight(pz::Vec2<double>(9, 19), pz::Vec2<double>(11, 21), p1, p2, centre,
                                              maxTerrain, height, diagonal),
                  c.raised);
        EXPECT_EQ(maxTerrain, double(c.terrainMeters));
        const double radius = c.raised ? 1 + c.terrainMeters / kR : 1.0;
        EXPECT_NEAR(p1.Length(), radius, 1e-12);
        EXPECT_NEAR(p2.Length(), radius, 1e-12);
        EXPECT_NEAR(centre.Length(), radius, 1e-12);
        // The diagonal is the straight chord between the corners in metres, not the arc along the
        // ground.
        EXPECT_NEAR(diagonal, (p1 - p2).Length() * kR, 1e-6);
        m_camera->SetCollisionCheck(nullptr);
    }
}

TEST_F(ViewZoom, CameraCentredOnABoxAtItsHeightSeesTheWholeBoxEdgeToEdge)
{
    const pz::Vec2<double> corner1(9, 19), corner2(11, 21);
    m_view->SetCameraBoundingBoxCentered(corner1, corner2);
    // Comes after the camera has been placed and before the projections below, which depend on the
    // new place.
    ASSERT_TRUE(m_view->ComputeCamera());
    const pz::Vec2<double> under = m_camera->GetLonLatDeg(false);
    // The tolerance leaves room for a centre worked out in space, which differs slightly from the
    // mean of the corners' degrees.
    EXPECT_NEAR(under.x, 10, 0.05);
    EXPECT_NEAR(under.y, 20, 0.05);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    // All four corners are needed, because the southern edge is longer on the ground than the
    // northern one and two corners alone could miss an extreme.
    for (const pz::Vec2<double>& c : {corner1, corner2, pz::Vec2<double>(9, 21), pz::Vec2<double>(11, 19)}) {
        const pz::Vec2<double> s = m_view->TransformToScreen(CameraUtils::LonLatDegToXYZUnitVec(c), nullptr);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    EXPECT_GE(left, -1.0);
    EXPECT_LE(right, 601.0);
    EXPECT_GE(top, -1.0);
    EXPECT_LE(bottom, 801.0);
    // The narrower side of the view decides: the box fills its width.
    EXPECT_GT(right - left, 0.95 * 600);
}

TEST_F(ViewZoom, BoxFlightIsTheCamerasGlobeFlightAtLeastTheMinimumHigh)
{
    qortest::RecordingMovementCallback callback;
    Vec3d p1, p2, centre;
    double maxTerrain = 0, height = 0, diagonal = 0;
    // Called for its height, the yardstick for the flights below. It is in earth radii, hence
    // height * kR.
    m_view->GetZoomToBBoxHeight(pz::Vec2<double>(30, 40), pz::Vec2<double>(32, 42), p1, p2, centre, maxTerrain, height,
                                diagonal);
    struct Case {
        // A NaN minimum counts as none and 10 m is below the box's own height, so both keep that
        // height. 2000000 m exceeds it and wins.
        double minimum, expected;
    } cases[] = {{kNaN, height * kR}, {10, height * kR}, {2000000, 2000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        ASSERT_TRUE(m_view->GlobeFlyToBBox(pz::Vec2<double>(30, 40), pz::Vec2<double>(32, 42), c.minimum, 1000,
                                           &callback, ICameraView::EasingQuinticInOut));
        EXPECT_EQ(Status(), ICameraView::eGlobeFly);
        EXPECT_NEAR(AltitudeM(m_camera->m_animTargetPosition), c.expected, 1e-3);
    }
    // Drops whatever the restarts in the loop reported, so that the last check sees only the
    // cancel.
    callback.told.clear();
    m_view->FlyToCancel();
    EXPECT_EQ(callback.told, Strings{"canceled"}) << "the camera's flight told it";
}

TEST_F(ViewZoom, TrackingDistanceStepsWithinTheObserversRange)
{
    class RangeObserver : public qortest::RecordingTrackingObserver {
    public:
        // Answers with the allowed distances. A false answer means that there is no range to step
        // in, and the distance then stays as it is.
        bool OnTrackingModeRequest(ERequest request, pz::pair<double, double>& limits) override
        {
            asked.push_back(request);
            limits = pz::pair<double, double>(lowest, 1e9);
            return answer;
        }
        std::vector<int> asked;
        double lowest = 0;
        bool answer = true;
    } observer;
    qortest::FakeTrackedObject object;
    object.SetPosition(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20)));
    m_camera->SetTrackMethod(object.TrackMethod());
    m_camera->SetTrackingMode(&object);
    ASSERT_EQ(Status(), ICameraView::eTracking);
    // The list holds a plain pointer to a local object, so it must be emptied before the test
    // ends.
    m_camera->GetTrackTouchControllers().push_back(&observer);
    struct Case {
        const char* name;
        bool forward;
        int amount;
        double lowest;
        bool answer;
        double distance;
        Strings told;
    } cases[] = {
        {"nearer", true, 100, 0, true, 999, {"enterManual"}},
        {"farther", false, 100, 0, true, 1001, {"enterManual"}},
        {"below the range", true, 100, 999.5, true, 1000, {}},
        {"no range", true, 100, 0, false, 1000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back for each case, so that each step starts from 1000. An amount of 100 then moves
        // the distance by 1.
        object.distance = 1000;
        object.autoZoom = 1;
        observer.told.clear();
        observer.asked.clear();
        observer.lowest = c.lowest;
        observer.answer = c.answer;
        m_view->TrackZoomForwardEasing(c.forward, c.amount);
        EXPECT_EQ(observer.asked, std::vector<int>{ICameraTrackingObserver::eDistanceLimits});
        // With a lowest distance of 999.5 the step to 999 is dropped whole. It is not shortened to
        // end at the limit.
        EXPECT_NEAR(object.distance, c.distance, 1e-9);
        // "enterManual" is told only when the step is really taken, while the limits are asked for
        // in each case.
        EXPECT_EQ(observer.told, c.told);
    }
    m_camera->GetTrackTouchControllers().clear();
    // Ends the tracking while the tracked object, a local of this test, still exists.
    m_camera->FlyToCancelReset();
}

TEST_F(ViewZoom, QueuedZoomAnimatesAndTheClosingPauseCompletesTheSequence)
{
    C3DCameraView::_FlightParameters zoom, pause;
    zoom.type = ICameraView::eZoomPoint;
    zoom.zoomFactor = 1.5;
    zoom.point = Below();
    zoom.durationMs = 1000;
    zoom.zoomEasing = ICameraView::EasingLinear;
    pause.type = ICameraView::ePause;
    pause.durationMs = 500;
    m_view->AddFlight(zoom);
    m_view->AddFlight(pause);
    // AddFlight only queues. This call starts the first entry.
    m_view->NextFlight();
    EXPECT_EQ(Status(), ICameraView::eZoom);
    m_clock->Advance(500);
    m_view->Update();
    // The zoom's whole way is 2500 m, so half the time covers 1250 m.
    EXPECT_NEAR(Altitude(), 5000 - 1250, 1e-6);
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_NEAR(Altitude(), 2500, 1e-6);
    // Idle on the very frame that ends the zoom: a pause as the last entry closes the sequence
    // without its 500 ms being waited out.
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->isFlightDemo());
}

} // namespace C3DCameraViewZoom_test
} // namespace
