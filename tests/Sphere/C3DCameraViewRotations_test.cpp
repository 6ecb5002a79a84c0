// The camera view's rotations about a target (at once and animated, and to a heading, pitch and
// distance), its single heading, pitch and roll steps, and the tracking distance adjustment.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/CameraCallbackRecorder.h>
#include <support/CameraMotionFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace C3DCameraViewRotations_test {

const double kDeg = M_PI / 180.0;

pz::Quat<double> Turn(double rad, const pz::Vec3<double>& axis)
{
    pz::Quat<double> q;
    q.FromAxisAngle(rad, axis);
    return q;
}

// Equal rotations (q and -q are the same).
void ExpectSameRotation(const pz::Quat<double>& a, const pz::Quat<double>& b, double tol)
{
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, tol) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                          << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

void ExpectNear(const pz::Vec3<double>& a, const pz::Vec3<double>& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Rotations : public qortest::CameraMotionTest {
protected:
    // The camera at (2, 0, 0) looking at the globe's centre.
    void AtTwoRadii()
    {
        ASSERT_TRUE(m_camera->SetPosition(pz::Vec3<double>(2, 0, 0), false));
        ASSERT_TRUE(m_camera->SetOrientation(CameraUtils::GetSpherePointingQuatForLonLatDeg(pz::Vec2<double>(0, 0)), false));
        ASSERT_TRUE(m_view->ComputeCamera());
    }
    qortest::RecordingMovementCallback m_callback;
};

TEST_F(Rotations, AtOnceTurnsAboutTheAxisThroughTheTarget)
{
    struct Case {
        const char* name;
        pz::Vec3<double> amounts;
        pz::Vec3<double> position;
    };
    const double twoRadiiM = 2 * kEarthM;
    const Case cases[] = {
        {"quarter turn", {90, 0, 0}, {0, 2, 0}},
        {"quarter turn back", {-90, 0, 0}, {0, -2, 0}},
        {"half turn", {180, 0, 0}, {-2, 0, 0}},
        {"turn and come in to one radius", {90, 0, twoRadiiM / 2}, {0, 1, 0}},
        // The altitude turn goes about the camera's right vector (east here).
        {"altitude quarter turn", {0, 90, 0}, {0, 0, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtTwoRadii();
        const pz::Quat<double> q0 = m_camera->GetOrientation();
        const pz::Vec3<double> right = m_camera->GetRightVector();
        ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
            pz::Vec3<double>(0, 0, 1), pz::Vec3<double>(0, 0, 0), c.amounts, 0, ICameraView::EasingLinear, nullptr, true));
        ExpectNear(m_camera->GetPosition(), c.position, 1e-9);
        // The camera turns with its position, so that it keeps looking at the target.
        const pz::Quat<double> turned = Turn(c.amounts.x * kDeg, pz::Vec3<double>(0, 0, 1)) *
                                        (Turn(c.amounts.y * kDeg, right) * q0);
        ExpectSameRotation(m_camera->GetOrientation(), turned, 1e-12);
        EXPECT_EQ(Status(), ICameraView::eIdle) << "nothing is left running";
    }
}

TEST_F(Rotations, AQuarterTurnAboutASurfaceTargetsOwnAxis)
{
    // 2 km south of a target on the equator, turned a quarter about the target's radial axis:
    // the camera comes to stand 2 km east of it (counter-clockwise seen from above), same height.
    const pz::Vec3<double> target = At(0, 0, 0);
    Place(0, -2000 / kEarthM * 180 / M_PI, 500, 0, 70);
    const double height = AltitudeM();
    ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
        target, target, pz::Vec3<double>(90, 0, 0), 0, ICameraView::EasingLinear, nullptr, true));
    const pz::Vec2<double> ll = CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false);
    EXPECT_NEAR(ll.x * M_PI / 180 * kEarthM, 2000, 0.5);
    EXPECT_NEAR(ll.y * M_PI / 180 * kEarthM, 0, 1e-6);
    EXPECT_NEAR(AltitudeM(), height, 0.5);
}

TEST_F(Rotations, RefusesNaN)
{
    AtTwoRadii();
    const pz::Vec3<double> nan(NAN, 0, 0), ok(0, 0, 1), target(0, 0, 0), amounts(90, 0, 0);
    EXPECT_FALSE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(nan, target, amounts, 0,
                                                                          ICameraView::EasingLinear, nullptr, true));
    EXPECT_FALSE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(ok, nan, amounts, 500,
                                                                          ICameraView::EasingLinear, nullptr, true));
    EXPECT_FALSE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(ok, target, nan, 500,
                                                                          ICameraView::EasingLinear, nullptr, true));
    EXPECT_FALSE(m_view->TargetRelativeInstantaneousRotation(NAN, m_camera->GetPosition(), m_camera->GetOrientation(),
                                                             target, ok, ok, amounts, true));
    ExpectNear(m_camera->GetPosition(), pz::Vec3<double>(2, 0, 0), 0);
    EXPECT_EQ(Status(), ICameraView::eIdle);
}

TEST_F(Rotations, AnimatedRotationRunsTheEasingFromItsEnd)
{
    struct Case {
        ICameraView::easingType easing;
        double degreesAtQuarter;
    };
    // Linear: a quarter of the way; a negative easing plays the fraction backwards (1 - f).
    const Case cases[] = {{ICameraView::EasingLinear, 22.5},
                          {ICameraView::EasingQuadraticIn, 90 * (1 - 0.75 * 0.75)},
                          {ICameraView::easingType(-ICameraView::EasingQuadraticIn), 90 * 0.75 * 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.easing));
        AtTwoRadii();
        ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
            pz::Vec3<double>(0, 0, 1), pz::Vec3<double>(0, 0, 0), pz::Vec3<double>(90, 0, 0), 1000, c.easing,
            &m_callback, true));
        EXPECT_EQ(Status(), ICameraView::eTargetRelativeRotation);
        m_clock->Advance(250);
        m_view->Update();
        const pz::Vec3<double> p = m_camera->GetPosition();
        EXPECT_NEAR(std::atan2(p.y, p.x) / kDeg, c.degreesAtQuarter, 1e-6);
        Run(800, 100);
        ExpectNear(m_camera->GetPosition(), c.easing < 0 ? pz::Vec3<double>(2, 0, 0) : pz::Vec3<double>(0, 2, 0), 1e-9);
        EXPECT_EQ(Status(), ICameraView::eIdle);
    }
}

TEST_F(Rotations, ANewRotationFinishesTheRunningOneFirst)
{
    AtTwoRadii();
    const pz::Vec3<double> z(0, 0, 1), centre(0, 0, 0);
    ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(z, centre, pz::Vec3<double>(90, 0, 0), 1000,
                                                                         ICameraView::EasingLinear, nullptr, true));
    m_clock->Advance(100);
    m_view->Update();
    ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(z, centre, pz::Vec3<double>(90, 0, 0), 1000,
                                                                         ICameraView::EasingLinear, nullptr, true));
    // The first quarter turn is complete: the second starts from (0, 2, 0).
    ExpectNear(m_camera->GetPosition(), pz::Vec3<double>(0, 2, 0), 1e-9);
    Run(1100, 100);
    ExpectNear(m_camera->GetPosition(), pz::Vec3<double>(-2, 0, 0), 1e-9);
}

TEST_F(Rotations, ARotationOverARunningOneHandsTheCallbackOverAlikeWithOrWithoutNotifying)
{
    // Whether the listeners are told must not change which callback hears the end: without one
    // of its own the new rotation leaves the running one's for its end; with its own, that one
    // takes over and the running one's hears it cancelled.
    struct Case {
        bool notify, own;
        std::vector<std::string> running, next;
    };
    const Case cases[] = {
        {true, false, {"complete"}, {}},
        {false, false, {"complete"}, {}},
        {true, true, {"canceled"}, {"complete"}},
        {false, true, {"canceled"}, {"complete"}},
    };
    const pz::Vec3<double> z(0, 0, 1), centre(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "notify " << c.notify << ", own callback " << c.own);
        AtTwoRadii();
        qortest::RecordingMovementCallback running, next;
        ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(z, centre, pz::Vec3<double>(90, 0, 0), 1000,
                                                                             ICameraView::EasingLinear, &running, true));
        m_clock->Advance(100);
        m_view->Update();
        ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
            z, centre, pz::Vec3<double>(90, 0, 0), 1000, ICameraView::EasingLinear, c.own ? &next : nullptr, c.notify));
        Run(1100, 100);
        EXPECT_EQ(Status(), ICameraView::eIdle);
        EXPECT_EQ(running.told, c.running);
        EXPECT_EQ(next.told, c.next);
    }
}

TEST_F(Rotations, HeadingTurnOnTheSpotKeepsThePosition)
{
    Place(10, 20, 3000, 0, 60);
    const pz::Vec3<double> p = m_camera->GetPosition();
    const double pitch = m_view->GetPitchDeg();
    ASSERT_TRUE(m_view->HeadingRotationAlongHorizonAboutCameraRadialAxisToFocusedObj(-30, 0, ICameraView::EasingLinear,
                                                                                     nullptr, true));
    ExpectNear(m_camera->GetPosition(), p, 1e-12);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 30, 1e-6) << "a turn about the radial axis by -30 degrees";
    EXPECT_NEAR(m_view->GetPitchDeg(), pitch, 1e-6);
}

// --- heading, pitch and distance about a target ---

class HeadingPitchDistance : public Rotations {
protected:
    // The camera 2 km from the target on the equator, looking at it with a heading, pitched 45.
    void LookAtTarget(double headingDeg)
    {
        const pz::Quat<double> surface =
            CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(0, 0), 0, 90);
        pz::Vec3<double> p;
        pz::Quat<double> q;
        m_camera->ComputeDestinationPositionAndOrientation(m_target, surface, pz::Vec3<double>(headingDeg, 45, 2000), p, q,
                                                           false);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetOrientation(q, false));
        ASSERT_TRUE(m_view->ComputeCamera());
    }
    double LatitudeDeg() const { return CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false).y; }

    pz::Vec3<double> m_target = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0, 0));
};

TEST_F(HeadingPitchDistance, EndsWithinOneMetreOfTheDestination)
{
    LookAtTarget(350);
    ASSERT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
        m_target, m_target, pz::Vec3<double>(40, 30, 3000), pz::Vec2<int>(0, 0), 2000, ICameraView::EasingLinear,
        &m_callback));
    EXPECT_EQ(Status(), ICameraView::eTargetRelativeRotation3);
    const pz::Vec3<double> destination = m_camera->m_animTargetPosition;
    Run(2100, 50);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_LT((m_camera->GetPosition() - destination).Length() * kEarthM, 1.0);
    EXPECT_NEAR((m_camera->GetPosition() - m_target).Length() * kEarthM, 3000, 1.0);
}

TEST_F(HeadingPitchDistance, StartingStraightAboveTheTargetStillArrives)
{
    // Looking straight down at the target, the start has no bearing and no pitch axis of its own
    // (or only float noise, which points anywhere): the rotation still has to reach its
    // destination and end.
    struct Case {
        const char* name;
        pz::Vec2<double> lonLat;
        double heading;
        pz::Vec3<double> nudge; // globe units
    };
    const Case cases[] = {
        {"above (0, 0)", {0, 0}, 40, {0, 0, 0}},
        {"above (40, 30)", {40, 30}, 40, {0, 0, 0}},
        {"above (0, 0), heading 200", {0, 0}, 200, {0, 0, 0}},
        {"above (0, 0), a nanometre east", {0, 0}, 40, {0, 1e-16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pz::Vec3<double> target = At(c.lonLat.x, c.lonLat.y, 0);
        Place(c.lonLat.x, c.lonLat.y, 2000, 0, 0);
        ASSERT_TRUE(m_camera->SetPosition(m_camera->GetPosition() + c.nudge, false));
        m_callback.told.clear();
        ASSERT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
            target, target, pz::Vec3<double>(c.heading, 30, 3000), pz::Vec2<int>(0, 0), 2000, ICameraView::EasingLinear,
            &m_callback));
        const pz::Vec3<double> destination = m_camera->m_animTargetPosition;
        Run(2100, 50);
        EXPECT_EQ(Status(), ICameraView::eIdle);
        EXPECT_LT((m_camera->GetPosition() - destination).Length() * kEarthM, 1.0);
        EXPECT_EQ(m_callback.told, std::vector<std::string>{"complete"});
    }
}

TEST_F(HeadingPitchDistance, StartingCancelsWhatRuns)
{
    // A running camera flight is cancelled and its callback told so.
    LookAtTarget(350);
    qortest::RecordingMovementCallback flight;
    ASSERT_TRUE(m_camera->GlobeFlyToCoordinate(pz::Vec2<double>(11, 21), pz::Vec3<double>(0, 0, 2000), 5000, &flight,
                                               ICameraView::EasingLinear));
    ASSERT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
        m_target, m_target, pz::Vec3<double>(10, 45, 2000), pz::Vec2<int>(0, 0), 1000, ICameraView::EasingLinear,
        &m_callback));
    EXPECT_EQ(flight.told, std::vector<std::string>{"canceled"});
    EXPECT_EQ(Status(), ICameraView::eTargetRelativeRotation3);
    Run(1100, 50);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(m_callback.told, std::vector<std::string>{"complete"});
    EXPECT_EQ(flight.told, std::vector<std::string>{"canceled"});

    // A replaced rotation's callback hears it cancelled, not this rotation's end.
    LookAtTarget(350);
    qortest::RecordingMovementCallback replaced;
    ASSERT_TRUE(m_view->TargetRelativeRotationAboutAnyAxisAzimuthAltDist(
        m_target, m_target, pz::Vec3<double>(90, 0, 0), 1000, ICameraView::EasingLinear, &replaced, true));
    ASSERT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
        m_target, m_target, pz::Vec3<double>(10, 45, 2000), pz::Vec2<int>(0, 0), 1000, ICameraView::EasingLinear,
        nullptr));
    Run(1100, 50);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(replaced.told, std::vector<std::string>{"canceled"});
}

TEST_F(HeadingPitchDistance, TurnDirectionChoosesTheWayRound)
{
    // Between headings 350 and 10 the short way passes north (the camera stays south of the
    // target); the long way passes south, swinging the camera round to the north of it.
    struct Case {
        double from, to;
        int direction;
        bool northOfTargetHalfway;
    };
    const Case cases[] = {
        {350, 10, 0, false}, {350, 10, 1, true}, {350, 10, -1, false},
        {10, 350, 0, false}, {10, 350, 1, false}, {10, 350, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " direction " << c.direction);
        LookAtTarget(c.from);
        ASSERT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
            m_target, m_target, pz::Vec3<double>(c.to, 45, 2000), pz::Vec2<int>(c.direction, 0), 2000,
            ICameraView::EasingLinear, nullptr));
        Run(1000, 50);
        EXPECT_EQ(LatitudeDeg() > 0, c.northOfTargetHalfway) << LatitudeDeg();
        Run(1200, 50);
        EXPECT_EQ(Status(), ICameraView::eIdle);
        EXPECT_LT((m_camera->GetPosition() - m_camera->m_animTargetPosition).Length() * kEarthM, 1.0);
        EXPECT_LT(LatitudeDeg(), 0) << "it ends south of the target, looking north";
    }
}

TEST_F(HeadingPitchDistance, ExtraTurnsGoRoundOnceMore)
{
    // One extra turn: 360 + 20 degrees round the target; a quarter of the way in the camera has
    // swung 95 degrees, west of the target (the short way would still be south of it).
    LookAtTarget(350);
    ASSERT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
        m_target, m_target, pz::Vec3<double>(10, 45, 2000), pz::Vec2<int>(0, 1), 2000, ICameraView::EasingLinear,
        nullptr));
    Run(500, 50);
    EXPECT_LT(CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false).x, -0.005);
    Run(1700, 50);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_LT((m_camera->GetPosition() - m_camera->m_animTargetPosition).Length() * kEarthM, 1.0);
}

TEST_F(HeadingPitchDistance, NothingForNoDurationAndFalseForNaN)
{
    LookAtTarget(350);
    const pz::Vec3<double> p = m_camera->GetPosition();
    EXPECT_TRUE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(m_target, m_target, pz::Vec3<double>(10, 45, 2000),
                                                                       pz::Vec2<int>(0, 0), 0, ICameraView::EasingLinear,
                                                                       nullptr));
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->TargetRelativeRotationAnyAxisHeadingPitchDist3(
        m_target, m_target, pz::Vec3<double>(NAN, 45, 2000), pz::Vec2<int>(0, 0), 1000, ICameraView::EasingLinear,
        nullptr));
    EXPECT_EQ(Status(), ICameraView::eIdle);
    ExpectNear(m_camera->GetPosition(), p, 0);
}

// --- single steps ---

TEST_F(Rotations, SingleStepsTurnInTheCameraFrame)
{
    using Step = std::function<void(C3DCameraView&, double)>;
    struct Case {
        const char* name;
        Step step;
        double given;
        // The angle handed to the increment, and the camera axis it turns about (by minus it).
        double used;
        pz::Vec3<double> axis;
    };
    const pz::Vec3<double> up(0, 1, 0), right(1, 0, 0), forward(0, 0, -1);
    const Case cases[] = {
        {"HeadingLeft(0)", [](C3DCameraView& v, double a) { v.HeadingLeft(a); }, 0, -0.005, up},
        {"HeadingLeft(0.1)", [](C3DCameraView& v, double a) { v.HeadingLeft(a); }, 0.1, -0.1, up},
        {"HeadingLeft(-0.1)", [](C3DCameraView& v, double a) { v.HeadingLeft(a); }, -0.1, -0.1, up},
        {"HeadingRight(0)", [](C3DCameraView& v, double a) { v.HeadingRight(a); }, 0, 0.005, up},
        {"IncrementCurrentYaw(-0.2)", [](C3DCameraView& v, double a) { v.IncrementCurrentYaw(a); }, -0.2, -0.2, up},
        {"PitchUp(0.1)", [](C3DCameraView& v, double a) { v.PitchUp(a); }, 0.1, -0.1, right},
        {"PitchDown(0)", [](C3DCameraView& v, double a) { v.PitchDown(a); }, 0, 0.005, right},
        {"RollLeft(-0.1)", [](C3DCameraView& v, double a) { v.RollLeft(a); }, -0.1, 0.1, forward},
        {"RollRight(0)", [](C3DCameraView& v, double a) { v.RollRight(a); }, 0, -0.005, forward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(10, 20, 3000, 30, 60);
        const pz::Quat<double> q0 = m_camera->GetOrientation();
        c.step(*m_view, c.given);
        ExpectSameRotation(m_camera->GetOrientation(), q0 * Turn(-c.used, c.axis), 1e-12);
    }
}

TEST_F(Rotations, HeadingStepsChangeTheCompassHeading)
{
    // Looking at the horizon, a turn about the camera's up axis turns the view direction left
    // (the up vector, which GetHeadingDeg reads, stays). Along the horizon the turn goes about the
    // vertical at any pitch, and the pitch stays.
    Place(0, 0, 3000, 30, 90);
    m_view->HeadingLeft(0.1);
    const pz::Vec3<double> f = m_camera->GetForwardVector();
    // At (0, 0): north is z, east is y.
    EXPECT_NEAR(std::atan2(f.y, f.z) / kDeg, 30 - 0.1 / kDeg, 1e-6);
    Place(10, 20, 3000, 30, 45);
    m_view->HeadingRightAlongHorizon(0.1);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 30 + 0.1 / kDeg, 1e-6);
    EXPECT_NEAR(m_view->GetPitchDeg(), 45, 1e-6);
    m_view->HeadingLeftAlongHorizon(0);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 30 + (0.1 - 0.005) / kDeg, 1e-6);
}

TEST_F(Rotations, TrackingDistanceShrinksWithAFlatterLook)
{
    struct Case {
        int width, height;
        double pitch, factor;
    };
    const double s30 = std::sin(60 * kDeg);
    const Case cases[] = {
        {600, 800, 0, 1.0},
        {600, 800, 90, 0.1},
        {800, 600, 90, 0.06},
        {600, 800, 80, 0.1}, // sin 10 degrees is below 0.26
        {600, 800, 30, 0.1 + (s30 - 0.26) * 0.9 / 0.74},
        {800, 600, 30, 0.06 + (s30 - 0.26) * 0.94 / 0.74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
        m_view->SetViewSizes(pz::Vec2<int>(c.width, c.height), false);
        double d = 1000;
        m_view->AdjustDistanceToTrackingObject(d, c.pitch, false);
        EXPECT_NEAR(d, 1000 * c.factor, 1e-3);
        m_view->AdjustDistanceToTrackingObject(d, c.pitch, true);
        EXPECT_NEAR(d, 1000, 1e-3);
    }
}

} // namespace C3DCameraViewRotations_test
} // namespace
