// The camera view's piloted flight: the speed steps up and down, the status they leave, and the
// globe's step that flies the camera along its view direction, stopping at the surface ahead.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/CameraCallbackRecorder.h>
#include <support/CameraMotionFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace C3DCameraViewPilotedFlight_test {

class PilotedFlight : public qortest::CameraMotionTest {
protected:
    // From speed 0 to s by one explicit step.
    void SpeedTo(double s)
    {
        if (s > 0)
            m_view->FlyPilotedSpeedUp(s);
        else if (s < 0)
            m_view->FlyPilotedSpeedDown(-s);
    }
};

TEST_F(PilotedFlight, SpeedSteps)
{
    struct Case {
        double from;
        bool up;
        double step, want;
    };
    const Case cases[] = {
        // The default step: 100 from standing (within 0.1 of 0), then a tenth at a time.
        {0, true, 0, 100},      {0.05, true, 0, 100},   {-0.05, true, 0, 100},  {50, true, 0, 55},
        {-50, true, 0, -45},    {0, false, 0, -100},    {0.05, false, 0, -100}, {-0.05, false, 0, -100},
        {50, false, 0, 45},     {-50, false, 0, -55},
        // A positive step is added or taken off; a negative one takes the default step.
        {50, true, 20, 70},     {50, false, 20, 30},    {50, true, -20, 55},    {10, false, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up " : " down ") << c.step);
        m_view->FlyPilotedSpeedZero();
        SpeedTo(c.from);
        ASSERT_DOUBLE_EQ(m_view->FlyPilotedSpeedGet(), c.from);
        const double got = c.up ? m_view->FlyPilotedSpeedUp(c.step) : m_view->FlyPilotedSpeedDown(c.step);
        EXPECT_NEAR(got, c.want, 1e-9);
        EXPECT_EQ(m_view->FlyPilotedSpeedGet(), got);
        EXPECT_EQ(Status(), got != 0 ? ICameraView::ePilotedFly : ICameraView::eIdle);
        EXPECT_EQ(m_view->IsPilotedFlyActive(), got != 0);
    }
}

TEST_F(PilotedFlight, ASpeedChangeCancelsTheRunningAnimationAndStampsTheTime)
{
    qortest::RecordingMovementCallback callback;
    Place(10, 20, 5000, 0, 40);
    ASSERT_TRUE(m_view->HeadingRotationAlongHorizonAboutCameraRadialAxisToFocusedObj(30, 1000, ICameraView::EasingLinear,
                                                                                     &callback, true));
    m_clock->Advance(10);
    m_view->FlyPilotedSpeedUp(0);
    EXPECT_EQ(callback.told, std::vector<std::string>{"canceled"});
    EXPECT_EQ(m_view->LastUpdateTimeForPilotedSpeed(), CameraUtils::GetTime());
    EXPECT_EQ(Status(), ICameraView::ePilotedFly);
    m_view->IsMotionToStationaryTransition(true, -1);
    m_view->FlyPilotedSpeedZero();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->IsPilotedFlyActive());
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1)) << "stopping is a motion end";
}

TEST_F(PilotedFlight, FliesAlongTheViewDirectionAtItsSpeed)
{
    struct Case {
        double speed, meters;
    };
    // 100 km/h for one second; backwards for a negative speed.
    const Case cases[] = {{100, 27.777777}, {-100, -27.777777}, {1000, 277.77777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        m_view->FlyPilotedSpeedZero();
        Place(10, 20, 5000, 0, 80);
        SpeedTo(c.speed);
        const pz::Vec3<double> p0 = m_camera->GetPosition();
        const pz::Vec3<double> forward = m_camera->GetForwardVector();
        m_clock->Advance(1000);
        m_view->Update();
        const pz::Vec3<double> moved = (m_camera->GetPosition() - p0) * kEarthM;
        EXPECT_NEAR(moved.DotProduct(forward), c.meters, 1e-3);
        EXPECT_NEAR((moved - forward * moved.DotProduct(forward)).Length(), 0, 1e-6) << "along the view direction";
        EXPECT_EQ(Status(), ICameraView::ePilotedFly) << "it flies on";
    }
}

TEST_F(PilotedFlight, StopsAtTheSurfaceAheadFlyingForwards)
{
    Intersect();
    // 10 m up, looking straight down, at 1000 km/h: the step of 278 m ends at the ground.
    Place(10, 20, 10, 0, 0);
    SpeedTo(1000);
    m_clock->Advance(1000);
    m_view->Update();
    EXPECT_NEAR(AltitudeM(), 0, 1e-3);
    // Backwards the view ahead does not limit it.
    m_view->FlyPilotedSpeedZero();
    Place(10, 20, 10, 0, 0);
    SpeedTo(-1000);
    m_clock->Advance(1000);
    m_view->Update();
    EXPECT_NEAR(AltitudeM(), 10 + 277.7777, 1e-2);
}

TEST_F(PilotedFlight, NoStepBeyondEightRadiiNorWithoutTimePassing)
{
    ASSERT_TRUE(m_camera->SetPosition(pz::Vec3<double>(7.99999, 0, 0), false));
    ASSERT_TRUE(m_camera->SetOrientation(CameraUtils::GetSpherePointingQuatForLonLatDeg(pz::Vec2<double>(0, 0)), false));
    SpeedTo(-1000);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(7.99999, 0, 0)) << "no time has passed";
    m_clock->Advance(1000);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), pz::Vec3<double>(7.99999, 0, 0)) << "8 radii out is as far as it goes";
    EXPECT_EQ(Status(), ICameraView::ePilotedFly);
}

TEST_F(PilotedFlight, CameraTimeGoingBackMovesNothing)
{
    // With the ground ahead, a time difference that wrapped would put the camera on it.
    Intersect();
    Place(10, 20, 5000, 0, 0);
    SpeedTo(100);
    m_clock->Advance(1000);
    m_view->Update();
    ASSERT_NEAR(AltitudeM(), 5000 - 27.7777, 1e-2);
    const pz::Vec3<double> p0 = m_camera->GetPosition();
    const uint64 last = CameraUtils::GetTime();
    // A new clock source anchors camera time to a wall clock set back by a second.
    qortest::ScopedFakeCameraClock behind(int64(last) - 1000);
    ASSERT_EQ(CameraUtils::GetTime(), last - 1000);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), p0);
    EXPECT_EQ(Status(), ICameraView::ePilotedFly);
    // The flight goes on from the new time.
    behind.Advance(1000);
    m_view->Update();
    EXPECT_NEAR(AltitudeM(), 5000 - 2 * 27.7777, 1e-2);
}

} // namespace C3DCameraViewPilotedFlight_test
} // namespace
