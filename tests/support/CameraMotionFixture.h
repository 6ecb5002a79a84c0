#pragma once
// qortest::CameraMotionTest: a globe (Init done) and one 600 x 800 camera view drawn by a recording
// renderer, a settable camera clock and a scene core of the bare globe, for the tests of the
// view's motions that the globe's state of the view steps (rotations, auto-centring, piloted
// flight, orbit drive). The camera exposes its animation record. The scene core is handed to the
// view only when a test asks (Intersect), so that a test can run without any surface ahead.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <support/FakeCameraClock.h>
#include <support/FakeSceneCore.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>

#include <cmath>
#include <memory>

namespace qortest {

// A camera whose animation record the tests read and set.
class MotionRecordCamera : public Camera {
public:
    using Camera::m_animDurationMs;
    using Camera::m_animEasing;
    using Camera::m_animProgress;
    using Camera::m_animReverse;
    using Camera::m_animStartTimeMs;
    using Camera::m_animTargetOrientation;
    using Camera::m_animTargetPosition;
    using Camera::m_orbitAltitude;
    using Camera::m_orbitAltitudeEaseMs;
    using Camera::m_orbitAltitudeEaseStartMs;
    using Camera::m_orbitAltitudeTarget;
    using Camera::m_orbitHeading;
    using Camera::m_orbitHeadingEaseMs;
    using Camera::m_orbitHeadingEaseStartMs;
    using Camera::m_orbitHeadingStart;
    using Camera::m_orbitHeadingTarget;
    using Camera::m_orbitMetersAboveTopo;
    using Camera::m_orbitMovingTarget;
    using Camera::m_orbitPitch;
    using Camera::m_orbitPitchEaseMs;
    using Camera::m_orbitPitchEaseStartMs;
    using Camera::m_orbitPitchStart;
    using Camera::m_orbitPitchTarget;
    using Camera::m_orbitSpeed;
    using Camera::m_orbitSpeedEaseMs;
    using Camera::m_orbitSpeedEaseStartMs;
    using Camera::m_orbitSpeedStart;
    using Camera::m_orbitSpeedTarget;
    using Camera::m_orbitTargetDistanceMeters;
    using Camera::m_orbitTargetRotationHorizontal;
    using Camera::m_orbitTargetRotationVertical;
    using Camera::m_trackedTargetFunction;
    using Camera::m_rotationAmounts;
    using Camera::m_rotationAxis;
    using Camera::m_rotationTarget;
};

class CameraMotionTest : public PlatformTest {
protected:
    static constexpr double kEarthM = 6371000.0;

    void SetUp() override
    {
        PlatformTest::SetUp();
        m_clock.reset(new ScopedFakeCameraClock());
        m_renderer.reset(new GlobeRenderRecorder());
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<MotionRecordCamera>();
        m_camera->SetFocusObject(m_globe.get());
        m_view.reset(new C3DCameraView(pz::shared_ptr<Camera>(m_camera)));
        ASSERT_TRUE(m_view->Init(600, 800));
        m_globe->InitGraphics(m_renderer.get(), nullptr, m_view.get());
    }
    void TearDown() override
    {
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<MotionRecordCamera>();
        m_renderer.reset();
        m_clock.reset();
        PlatformTest::TearDown();
    }
    // Over (lon, lat) at the altitude in metres with a heading and pitch (0 looks straight down).
    void Place(double lon, double lat, double meters, double headingDeg, double pitchDeg)
    {
        ASSERT_TRUE(m_camera->SetPosition(At(lon, lat, meters), false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(headingDeg, pitchDeg, 0, false));
        ASSERT_TRUE(m_view->ComputeCamera());
    }
    static pz::Vec3<double> At(double lon, double lat, double meters)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        p.SetLength(1 + meters / kEarthM);
        return p;
    }
    void Intersect() { m_view->InitIntersection(&m_scene); }
    // Frames every stepMs until ms have passed.
    void Run(int ms, int stepMs)
    {
        for (int t = 0; t < ms; t += stepMs) {
            m_clock->Advance(stepMs);
            m_view->Update();
        }
    }
    int Status() const { return m_camera->GetFlightStatus(); }
    double AltitudeM() const { return (m_camera->GetPosition().Length() - 1.0) * kEarthM; }
    // Metres along the ground between two points, at the first one's radius.
    static double GroundM(const pz::Vec3<double>& a, const pz::Vec3<double>& b)
    {
        return CameraUtils::getAngleRadBetweenVectors(a, b) * a.Length() * kEarthM;
    }

    std::unique_ptr<ScopedFakeCameraClock> m_clock;
    RecordingGL m_gl;
    std::unique_ptr<GlobeRenderRecorder> m_renderer;
    std::unique_ptr<CSphere> m_globe;
    pz::shared_ptr<MotionRecordCamera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    FakeSceneCore m_scene;
};

} // namespace qortest
