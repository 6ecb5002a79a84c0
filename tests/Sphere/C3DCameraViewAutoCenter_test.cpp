// The camera view's auto-centring: the turn to face the globe's centre, a direction or a heading
// and tilt, its easing and its reverse flag, what it tells the tracking observers and what it
// leaves running.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/CameraCallbackRecorder.h>
#include <support/CameraMotionFixture.h>
#include <support/FakeTrackedObject.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace C3DCameraViewAutoCenter_test {

// Degrees between the view direction and the direction to the globe's centre.
double OffCentreDeg(const Camera& c)
{
    return CameraUtils::getAngleRadBetweenVectors(c.GetForwardVector(), c.GetPosition() * -1.0) * 180 / M_PI;
}

class AutoCenter : public qortest::CameraMotionTest {
protected:
    void SetUp() override
    {
        CameraMotionTest::SetUp();
        // 40 degrees off centre: pitched 40 at 5 km.
        Place(10, 20, 5000, 30, 40);
    }
    qortest::RecordingMovementCallback m_callback;
};

TEST_F(AutoCenter, TurnsOnTheSpotToFaceTheCentre)
{
    const pz::Vec3<double> p = m_camera->GetPosition();
    ASSERT_NEAR(OffCentreDeg(*m_camera), 40, 1e-6);
    m_view->AutoCenterEarth(1000, ICameraView::EasingLinear, &m_callback);
    EXPECT_EQ(Status(), ICameraView::eAutoCenter);
    EXPECT_NEAR(OffCentreDeg(*m_camera), 40, 1e-6) << "nothing moves before the first step";
    m_clock->Advance(500);
    m_view->Update();
    // The slerp turns the roll to north-up as well, so the angle off centre is not quite halved.
    EXPECT_NEAR(OffCentreDeg(*m_camera), 20, 0.5);
    EXPECT_NEAR(m_camera->m_animProgress, 0.5, 1e-12);
    Run(600, 100);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR(OffCentreDeg(*m_camera), 0, 1e-4);
    EXPECT_EQ(m_camera->GetPosition(), p) << "the position stays";
    // Facing the centre with north up: the orientation that points at the place from above.
    const pz::Quat<double> want = CameraUtils::GetSpherePointingQuatForLonLatDeg(pz::Vec2<double>(10, 20));
    const pz::Quat<double> q = m_camera->GetOrientation();
    EXPECT_NEAR(std::fabs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w), 1.0, 1e-6);
}

TEST_F(AutoCenter, ALeftOverReverseFlagDoesNotPlayItBackwards)
{
    // A rotation with a negative easing leaves the reverse flag set when it ends.
    ASSERT_TRUE(m_view->HeadingRotationAlongHorizonAboutCameraRadialAxisToFocusedObj(
        10, 200, ICameraView::easingType(-ICameraView::EasingQuadraticIn), nullptr, true));
    Run(300, 100);
    ASSERT_EQ(Status(), ICameraView::eIdle);
    const double before = OffCentreDeg(*m_camera);
    ASSERT_GT(before, 30);
    m_view->AutoCenterEarth(1000, ICameraView::EasingLinear, nullptr);
    m_clock->Advance(100);
    m_view->Update();
    EXPECT_NEAR(OffCentreDeg(*m_camera), before * 0.9, 0.5) << "it starts from where the camera looks";
    Run(1000, 100);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR(OffCentreDeg(*m_camera), 0, 1e-4) << "and ends centred";
}

TEST_F(AutoCenter, ANegativeEasingRunsFromTheTargetBack)
{
    m_view->AutoCenterEarth(1000, ICameraView::easingType(-ICameraView::EasingLinear - 1), nullptr);
    EXPECT_TRUE(m_camera->m_animReverse);
    EXPECT_EQ(m_camera->m_animEasing, ICameraView::EasingQuadraticIn);
    m_clock->Advance(1);
    m_view->Update();
    EXPECT_LT(OffCentreDeg(*m_camera), 0.1) << "the first step stands at the target";
    Run(1100, 100);
    EXPECT_NEAR(OffCentreDeg(*m_camera), 40, 1e-3);
}

TEST_F(AutoCenter, AnyPosLooksAlongTheDirection)
{
    const pz::Vec3<double> direction(0, 0, -1);
    m_view->AutoCenterAnyPos(direction, 0, ICameraView::EasingLinear, nullptr);
    m_clock->Advance(1);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR(CameraUtils::getAngleRadBetweenVectors(m_camera->GetForwardVector(), direction), 0, 1e-6);
}

TEST_F(AutoCenter, AnyOrientationTurnsToTheHeadingAndTilt)
{
    m_view->AutoCenterAnyOrientation(pz::Vec2<double>(120, 70), 400, ICameraView::EasingCubicInOut, nullptr);
    Run(500, 100);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    const pz::Quat<double> want =
        CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(m_camera->GetLonLatDeg(false), 120, 70);
    const pz::Quat<double> q = m_camera->GetOrientation();
    EXPECT_NEAR(std::fabs(q.x * want.x + q.y * want.y + q.z * want.z + q.w * want.w), 1.0, 1e-6);
}

TEST_F(AutoCenter, LeavesTrackingAndARunningFlightAlone)
{
    qortest::RecordingTrackingObserver observer;
    m_view->RegisterTouchTrackListener(&observer);
    m_camera->SetFlightStatus(ICameraView::eTracking);
    m_view->AutoCenterEarth(500, ICameraView::EasingLinear, nullptr);
    EXPECT_EQ(observer.told, std::vector<std::string>{"exitTracking"});
    EXPECT_EQ(Status(), ICameraView::eAutoCenter);

    // A camera flight's callback hears nothing: the flight is not cancelled, the status takes
    // over its steps.
    qortest::RecordingMovementCallback flight;
    m_camera->SetFlightStatus(ICameraView::eIdle);
    ASSERT_TRUE(m_camera->GlobeFlyToCoordinate(pz::Vec2<double>(11, 21), pz::Vec3<double>(0, 0, 2000), 5000, &flight,
                                               ICameraView::EasingLinear));
    m_view->AutoCenterEarth(500, ICameraView::EasingLinear, &m_callback);
    EXPECT_TRUE(flight.told.empty());
    EXPECT_TRUE(m_callback.told.empty());
    EXPECT_EQ(Status(), ICameraView::eAutoCenter);
    m_view->UnregisterTouchTrackListener(&observer);
    // The camera's last view would tell the flight's callback as it goes, after this one.
    m_camera->FlyToCancelReset();
}

TEST_F(AutoCenter, FocusAnimatesTheScreenPositionToTheCentre)
{
    ASSERT_TRUE(m_view->Set2DScreenPos(pz::Vec2<double>(0.5, 0.8), false));
    m_view->AutoCenterFocus();
    ASSERT_TRUE(m_view->AnimateFocusChangeIntermediate(0.5));
    pz::Vec2<double> pos;
    pz::Vec2<int> size;
    ASSERT_TRUE(m_view->Get2DScreenPos(pos, size));
    EXPECT_NEAR(pos.y, 0.65, 1e-12);
}

} // namespace C3DCameraViewAutoCenter_test
} // namespace
