// The camera view's orbit drive: its start, the eased heading, pitch and speed changes and their
// clamps, the step's distance along the heading, its climb to the requested height, the limit
// of a surface ahead, the moving-target mode and the stop.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/CameraMotionFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {
namespace C3DCameraViewOrbit_test {

class OrbitDrive : public qortest::CameraMotionTest {
protected:
    // On the equator at 0 E, driving east at 100 km/h, 1000 m up, pitched 45.
    void StartEast(double speed = 100, double meters = 1000, double pitch = 45)
    {
        Place(0, 0, 2000, 0, 45);
        ASSERT_TRUE(m_view->OrbitDrive(pz::Vec2<double>(0, 0), meters, 90, speed, pitch));
    }
    pz::Vec2<double> LonLat() const { return CameraUtils::XYZUnitVecToLonLatDeg(m_camera->GetPosition(), false); }
    // The moving-target distance and rotations as the getters read them.
    void ExpectMovingTarget(double meters, double horizontal, double vertical)
    {
        double d = 0, h = 0, v = 0;
        EXPECT_TRUE(m_view->OrbitDriveGetTargetDistanceMeters(d));
        EXPECT_TRUE(m_view->OrbitDriveGetRotationAboutTargetHorizontalAngleDeg(h));
        EXPECT_TRUE(m_view->OrbitDriveGetRotationAboutTargetVerticalAngleDeg(v));
        EXPECT_EQ(d, meters);
        EXPECT_EQ(h, horizontal);
        EXPECT_EQ(v, vertical);
    }
};

TEST_F(OrbitDrive, StartsAtTerrainLevelAndClimbsToItsHeight)
{
    StartEast();
    EXPECT_EQ(Status(), ICameraView::eOrbitDrive);
    EXPECT_TRUE(m_view->IsOrbitDrive());
    EXPECT_NEAR(AltitudeM(), 0, 1e-6);
    double v = 0;
    EXPECT_TRUE(m_view->OrbitDriveGetHeadingAngleDeg(v));
    EXPECT_EQ(v, 90);
    EXPECT_TRUE(m_view->OrbitDriveGetPitchAngleDeg(v));
    EXPECT_EQ(v, 45);
    EXPECT_TRUE(m_view->OrbitDriveGetSpeed(v));
    EXPECT_EQ(v, 100);
    EXPECT_TRUE(m_view->OrbitDriveGetMetersAboveTopo(v));
    EXPECT_EQ(v, 1000);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 90, 1e-6);
    EXPECT_NEAR(m_view->GetPitchDeg(), 45, 1e-6);
    Run(200, 20);
    const double early = AltitudeM();
    EXPECT_GT(early, 25) << "the floor at once, then the climb";
    EXPECT_LT(early, 1000);
    Run(1600, 20);
    EXPECT_NEAR(AltitudeM(), 1000, 1.0);
    EXPECT_EQ(Status(), ICameraView::eOrbitDrive) << "it has no end";
}

TEST_F(OrbitDrive, AStepMovesItsSpeedsDistanceAlongTheHeading)
{
    StartEast();
    Run(2000, 20);
    const pz::Vec3<double> p0 = m_camera->GetPosition();
    const pz::Vec2<double> ll0 = LonLat();
    m_clock->Advance(1000);
    m_view->Update();
    // 100 km/h for one second, eastwards along the equator, the height kept.
    EXPECT_NEAR(GroundM(p0, m_camera->GetPosition()), 27.78, 0.01);
    EXPECT_GT(LonLat().x, ll0.x);
    EXPECT_NEAR(LonLat().y, 0, 1e-9);
    EXPECT_NEAR(AltitudeM(), 1000, 1.0);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 90, 1e-6);
    EXPECT_NEAR(m_view->GetPitchDeg(), 45, 1e-6);
}

TEST_F(OrbitDrive, CameraTimeGoingBackMovesNothing)
{
    // No surface ahead to limit a step: a time difference that wrapped would throw the camera out.
    StartEast();
    Run(2000, 20);
    const pz::Vec3<double> p0 = m_camera->GetPosition();
    const uint64 last = CameraUtils::GetTime();
    // A new clock source anchors camera time to a wall clock set back by a second.
    qortest::ScopedFakeCameraClock behind(int64(last) - 1000);
    ASSERT_EQ(CameraUtils::GetTime(), last - 1000);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), p0);
    EXPECT_EQ(Status(), ICameraView::eOrbitDrive);
    // The drive goes on from the new time.
    behind.Advance(1000);
    m_view->Update();
    EXPECT_NEAR(GroundM(p0, m_camera->GetPosition()), 27.78, 0.01);
    EXPECT_NEAR(AltitudeM(), 1000, 1.0);
}

TEST_F(OrbitDrive, HeadingChangesEaseOverFourHundredMilliseconds)
{
    StartEast();
    Run(2000, 20);
    const uint64 t0 = CameraUtils::GetTime();
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(90 + 370));
    EXPECT_DOUBLE_EQ(m_camera->m_orbitHeadingTarget, 100) << "370 is 10 round";
    EXPECT_EQ(m_camera->m_orbitHeadingEaseStartMs, t0);
    EXPECT_EQ(m_camera->m_orbitHeadingEaseMs, 400);
    m_clock->Advance(100);
    // No step between: the current heading is still 90, so the target moves on by 10 again,
    // and the change under way is stretched to end 400 ms after this call.
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(100));
    EXPECT_EQ(m_camera->m_orbitHeadingEaseStartMs, t0);
    EXPECT_EQ(m_camera->m_orbitHeadingEaseMs, 500);
    EXPECT_DOUBLE_EQ(m_camera->m_orbitHeadingTarget, 110);
    m_view->Update();
    EXPECT_NEAR(m_camera->m_orbitHeading, 90 + 20 * std::sin(0.2 * M_PI / 2), 1e-9);
    Run(400, 20);
    EXPECT_DOUBLE_EQ(m_camera->m_orbitHeading, 110);
    EXPECT_NEAR(m_view->GetHeadingDeg(true), 110, 1e-6);
}

TEST_F(OrbitDrive, ANewRequestMovesTheTargetByWhatIsStillToGo)
{
    StartEast();
    m_camera->m_orbitHeading = m_camera->m_orbitHeadingStart = m_camera->m_orbitHeadingTarget = 0;
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(10));
    m_camera->m_orbitHeading = 4;
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(10));
    EXPECT_DOUBLE_EQ(m_camera->m_orbitHeadingTarget, 16);
    // Across north the target moves the short way round.
    m_camera->m_orbitHeading = m_camera->m_orbitHeadingTarget = 350;
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(10));
    EXPECT_DOUBLE_EQ(m_camera->m_orbitHeadingTarget, 370);
}

TEST_F(OrbitDrive, SettersClampAndRefuseNaN)
{
    StartEast();
    using Setter = std::function<bool(C3DCameraView&, double)>;
    using Field = std::function<double(const qortest::MotionRecordCamera&)>;
    struct Case {
        const char* name;
        Setter set;
        Field field;
        double value, want;
    };
    const Setter pitch = [](C3DCameraView& v, double x) { return v.OrbitDriveSetPitchAngleDeg(x); };
    const Setter speed = [](C3DCameraView& v, double x) { return v.OrbitDriveSetSpeed(x); };
    const Setter height = [](C3DCameraView& v, double x) { return v.OrbitDriveSetMetersAboveTopo(x); };
    const Setter heading = [](C3DCameraView& v, double x) { return v.OrbitDriveSetHeadingAngleDeg(x); };
    const Field pitchTarget = [](const qortest::MotionRecordCamera& c) { return c.m_orbitPitchTarget; };
    const Field speedTarget = [](const qortest::MotionRecordCamera& c) { return c.m_orbitSpeedTarget; };
    const Field heightField = [](const qortest::MotionRecordCamera& c) { return c.m_orbitMetersAboveTopo; };
    const Field headingTarget = [](const qortest::MotionRecordCamera& c) { return c.m_orbitHeadingTarget; };
    const Case cases[] = {
        {"pitch 5", pitch, pitchTarget, 5, 15},         {"pitch 100", pitch, pitchTarget, 100, 90},
        {"pitch 60", pitch, pitchTarget, 60, 60},       {"speed 30000", speed, speedTarget, 30000, 27000},
        {"speed -5", speed, speedTarget, -5, 0},        {"height 10", height, heightField, 10, 25},
        {"height 300", height, heightField, 300, 300},
        // From heading 90: -10 is 350, 20 degrees the other way round; 725.5 comes to whole 5.
        {"heading -10", heading, headingTarget, -10, -10}, {"heading 725.5", heading, headingTarget, 725.5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Current and target are equal after the start, so a target becomes the value asked.
        StartEast();
        EXPECT_TRUE(c.set(*m_view, c.value));
        EXPECT_DOUBLE_EQ(c.field(*m_camera), c.want);
        const double kept = c.field(*m_camera);
        EXPECT_FALSE(c.set(*m_view, NAN));
        EXPECT_EQ(c.field(*m_camera), kept);
    }
}

TEST_F(OrbitDrive, HugeRequestsStayWithinRange)
{
    StartEast();
    Run(2000, 20);
    // 10^20 whole degrees are 280 modulo 360: from 90 that is 170 degrees back round to -80.
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(1e20));
    EXPECT_DOUBLE_EQ(m_camera->m_orbitHeadingTarget, -80);
    // A height far beyond what the drive accepts leaves the camera where it is.
    ASSERT_TRUE(m_view->OrbitDriveSetMetersAboveTopo(1e12));
    Run(2000, 20);
    EXPECT_NEAR(AltitudeM(), 1000, 1.0);
    EXPECT_EQ(Status(), ICameraView::eOrbitDrive);
}

TEST_F(OrbitDrive, SpeedChangesEaseOverFifteenHundredMilliseconds)
{
    StartEast();
    Run(2000, 20);
    ASSERT_TRUE(m_view->OrbitDriveSetSpeed(200));
    EXPECT_EQ(m_camera->m_orbitSpeedEaseMs, 1500);
    Run(740, 20);
    m_clock->Advance(10);
    m_view->Update();
    EXPECT_NEAR(m_camera->m_orbitSpeed, 100 + 100 * std::sin(0.5 * M_PI / 2), 1e-9);
    Run(760, 20);
    EXPECT_DOUBLE_EQ(m_camera->m_orbitSpeed, 200);
    // At speed 0 the drive stands.
    ASSERT_TRUE(m_view->OrbitDriveSetSpeed(0));
    Run(1600, 20);
    const pz::Vec3<double> p = m_camera->GetPosition();
    Run(500, 20);
    EXPECT_EQ(m_camera->GetPosition(), p);
    EXPECT_EQ(Status(), ICameraView::eOrbitDrive);
}

TEST_F(OrbitDrive, ASurfaceAheadShortensTheStep)
{
    Intersect();
    // Low and fast: at 30 m the bottom rays of the levelled view meet the ground about 100 m
    // ahead, well short of the 278 m that 1000 km/h cover in a second.
    StartEast(1000, 30, 90);
    Run(2000, 20);
    ASSERT_NEAR(AltitudeM(), 30, 1.0);
    double nearest = 0;
    ASSERT_TRUE(m_view->GetMetersToIntersectedSurface(3, 4, nearest));
    const pz::Vec3<double> p0 = m_camera->GetPosition();
    m_clock->Advance(1000);
    m_view->Update();
    const double moved = GroundM(p0, m_camera->GetPosition());
    EXPECT_LT(moved, 200);
    EXPECT_NEAR(moved, nearest, 0.5);
}

TEST_F(OrbitDrive, StartFormsAndRefusals)
{
    Place(10, 20, 3000, 30, 40);
    EXPECT_FALSE(m_view->OrbitDrive(pz::Vec2<double>(NAN, 0), 100, 0, 10, 30));
    EXPECT_FALSE(m_view->OrbitDrive(pz::Vec3<double>(1, 0, 0), 100, NAN, 10, 30));
    EXPECT_EQ(Status(), ICameraView::eIdle);
    // Negative values keep what the camera has: its height, heading and pitch.
    ASSERT_TRUE(m_view->OrbitDrive(m_camera->GetPosition(), -1, -1, 10, -1));
    EXPECT_DOUBLE_EQ(m_camera->m_orbitMetersAboveTopo, 3000);
    EXPECT_NEAR(m_camera->m_orbitHeading, 30, 1e-6);
    EXPECT_NEAR(m_camera->m_orbitPitch, 40, 1e-6);
    // The short form starts where the camera is, with its heading.
    Place(10, 20, 3000, 200, 40);
    ASSERT_TRUE(m_view->OrbitDrive(500, 50, 60));
    EXPECT_NEAR(m_camera->m_orbitHeading, 200 - 360, 1e-6) << "kept within [-180, 180]";
    EXPECT_NEAR(LonLat().x, 10, 1e-9);
    EXPECT_NEAR(LonLat().y, 20, 1e-9);
}

TEST_F(OrbitDrive, StopIdlesAndForgetsTheDrive)
{
    StartEast();
    Run(500, 20);
    // Every field of the drive set, so that the stop has each to clear.
    ASSERT_TRUE(m_view->OrbitDriveSetHeadingAngleDeg(100));
    ASSERT_TRUE(m_view->OrbitDriveSetPitchAngleDeg(50));
    ASSERT_TRUE(m_view->OrbitDriveSetSpeed(200));
    ASSERT_TRUE(m_view->OrbitDriveSetTargetDistanceMeters(500));
    ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(40));
    ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetVerticalAngleDeg(20));
    m_view->OrbitDriveActivateCameraMovingTarget();
    const qortest::MotionRecordCamera& c = *m_camera;
    const auto fields = [&c]() {
        return std::vector<std::pair<const char*, double>>{
            {"metersAboveTopo", c.m_orbitMetersAboveTopo},
            {"speed", c.m_orbitSpeed},
            {"speedStart", c.m_orbitSpeedStart},
            {"speedTarget", c.m_orbitSpeedTarget},
            {"heading", c.m_orbitHeading},
            {"headingStart", c.m_orbitHeadingStart},
            {"headingTarget", c.m_orbitHeadingTarget},
            {"pitch", c.m_orbitPitch},
            {"pitchStart", c.m_orbitPitchStart},
            {"pitchTarget", c.m_orbitPitchTarget},
            {"altitudeEaseStartMs", double(c.m_orbitAltitudeEaseStartMs)},
            {"headingEaseStartMs", double(c.m_orbitHeadingEaseStartMs)},
            {"pitchEaseStartMs", double(c.m_orbitPitchEaseStartMs)},
            {"speedEaseStartMs", double(c.m_orbitSpeedEaseStartMs)},
            {"altitudeEaseMs", double(c.m_orbitAltitudeEaseMs)},
            {"headingEaseMs", double(c.m_orbitHeadingEaseMs)},
            {"pitchEaseMs", double(c.m_orbitPitchEaseMs)},
            {"speedEaseMs", double(c.m_orbitSpeedEaseMs)},
            {"altitude", double(c.m_orbitAltitude)},
            {"altitudeTarget", double(c.m_orbitAltitudeTarget)},
            {"targetDistanceMeters", c.m_orbitTargetDistanceMeters},
            {"targetRotationHorizontal", c.m_orbitTargetRotationHorizontal},
            {"targetRotationVertical", c.m_orbitTargetRotationVertical},
            {"movingTarget", double(c.m_orbitMovingTarget)},
        };
    };
    for (const auto& f : fields())
        ASSERT_NE(f.second, 0) << f.first << " before the stop";
    EXPECT_TRUE(m_view->OrbitDriveStop());
    EXPECT_EQ(Status(), ICameraView::eIdle);
    for (const auto& f : fields())
        EXPECT_EQ(f.second, 0) << f.first;
    const pz::Vec3<double> p = m_camera->GetPosition();
    Run(500, 20);
    EXPECT_EQ(m_camera->GetPosition(), p);
}

TEST_F(OrbitDrive, MovingTargetModeCirclesTheTarget)
{
    StartEast();
    const pz::Vec3<double> target = At(1, 2, 0);
    const pz::Quat<double> targetOrientation =
        CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(1, 2), 0, 60);
    ASSERT_TRUE(m_camera->SetTargetPosition(target));
    ASSERT_TRUE(m_camera->SetTargetOrientation(targetOrientation));
    m_view->OrbitDriveActivateCameraMovingTarget();
    ASSERT_TRUE(m_view->OrbitDriveSetTargetDistanceMeters(500));
    ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(-90));
    ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetVerticalAngleDeg(120));
    ExpectMovingTarget(500, 270, 89);
    m_clock->Advance(20);
    m_view->Update();
    EXPECT_NEAR((m_camera->GetPosition() - target).Length() * kEarthM, 500, 1e-6);
    // Turned about the target: no longer straight behind it.
    const pz::Vec3<double> behind = target - CameraUtils::GetForwardVector(targetOrientation) * (500 / kEarthM);
    EXPECT_GT((m_camera->GetPosition() - behind).Length() * kEarthM, 100);
}

TEST_F(OrbitDrive, MovingTargetModeStandsWhereItsRotationsSay)
{
    // Target P with orientation Q, 500 m away: the horizontal rotation swings the camera round
    // Q's up axis (90: to Q's left), the vertical one lifts it about its own right axis, the one
    // it has after the horizontal turn.
    const pz::Vec3<double> target = At(1, 2, 0);
    const pz::Quat<double> q = CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(1, 2), 30, 60);
    const pz::Vec3<double> forward = CameraUtils::GetForwardVector(q), up = CameraUtils::GetUpVector(q),
                           right = CameraUtils::GetRightVector(q);
    const double d = 500 / kEarthM, c30 = std::cos(30 * M_PI / 180), s30 = std::sin(30 * M_PI / 180);
    struct Case {
        double horizontal, vertical;
        pz::Vec3<double> position;
    };
    const Case cases[] = {
        {0, 0, target - forward * d},
        {90, 0, target - right * d},
        {0, 30, target - forward * (d * c30) + up * (d * s30)},
        {90, 30, target - right * (d * c30) + up * (d * s30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << ", vertical " << c.vertical);
        StartEast();
        ASSERT_TRUE(m_camera->SetTargetPosition(target));
        ASSERT_TRUE(m_camera->SetTargetOrientation(q));
        m_view->OrbitDriveActivateCameraMovingTarget();
        ASSERT_TRUE(m_view->OrbitDriveSetTargetDistanceMeters(500));
        ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(c.horizontal));
        ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetVerticalAngleDeg(c.vertical));
        m_clock->Advance(20);
        m_view->Update();
        EXPECT_LT((m_camera->GetPosition() - c.position).Length() * kEarthM, 1e-3);
        // It looks at the target.
        pz::Vec3<double> toTarget = target - m_camera->GetPosition();
        toTarget.Normalize();
        EXPECT_LT((m_camera->GetForwardVector() - toTarget).Length(), 1e-9);
    }
}

TEST_F(OrbitDrive, MovingTargetSettersRefuseNaNAndKeepOutsideTheTarget)
{
    StartEast();
    ASSERT_TRUE(m_view->OrbitDriveSetTargetDistanceMeters(300));
    ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(40));
    ASSERT_TRUE(m_view->OrbitDriveSetRotationAboutTargetVerticalAngleDeg(20));
    EXPECT_FALSE(m_view->OrbitDriveSetTargetDistanceMeters(NAN));
    EXPECT_FALSE(m_view->OrbitDriveSetRotationAboutTargetHorizontalAngleDeg(NAN));
    EXPECT_FALSE(m_view->OrbitDriveSetRotationAboutTargetVerticalAngleDeg(NAN));
    ExpectMovingTarget(300, 40, 20);
    // Never closer than the target's own radius.
    ASSERT_TRUE(m_camera->SetTargetRadiusMeters(800));
    ASSERT_TRUE(m_view->OrbitDriveSetTargetDistanceMeters(500));
    ExpectMovingTarget(800, 40, 20);
    ASSERT_TRUE(m_view->OrbitDriveSetTargetDistanceMeters(900));
    ExpectMovingTarget(900, 40, 20);
}

} // namespace C3DCameraViewOrbit_test
} // namespace
