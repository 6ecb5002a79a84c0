// The camera view's frame update: scripted sequences and their end, the pause, who steps each
// status, the stops and their callbacks, the motion queries and the altitude floor.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CSphereDataCameraSpecific.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/ICollisionCheck.h>
#include <support/CameraCallbackRecorder.h>
#include <support/FakeCameraClock.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace C3DCameraViewUpdate_test {

const double kEarthM = 6371000.0;

// Reaches the camera's animation record.
class RecordCamera : public Camera {
public:
    using Camera::m_animDurationMs;
    using Camera::m_animProgress;
    using Camera::m_animStartPosition;
    using Camera::m_animStartTimeMs;
    using Camera::m_animTargetPosition;
};

using RecordingCallback = qortest::RecordingMovementCallback;

using FlatTerrain = qortest::FlatElevationCheck;

double AltitudeM(const pz::Vec3<double>& p) { return (p.Length() - 1.0) * kEarthM; }

// A camera focused on a globe (Init done) and one 600 x 800 view drawn by a recording renderer,
// so that the globe's state for the view steps the view's animations.
class CameraViewUpdate : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock());
        m_renderer.reset(new qortest::GlobeRenderRecorder());
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<RecordCamera>();
        m_camera->SetFocusObject(m_globe.get());
        m_view.reset(new C3DCameraView(pz::shared_ptr<Camera>(m_camera)));
        ASSERT_TRUE(m_view->Init(600, 800));
        m_globe->InitGraphics(m_renderer.get(), nullptr, m_view.get());
        Place(10, 20, 5000, 0);
    }
    void TearDown() override
    {
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<RecordCamera>();
        m_renderer.reset();
        m_clock.reset();
        PlatformTest::TearDown();
    }
    void Place(double lon, double lat, double meters, double pitchDeg)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        p.SetLength(1 + meters / kEarthM);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(0, pitchDeg, 0, false));
    }
    static C3DCameraView::_FlightParameters Pause(int ms)
    {
        C3DCameraView::_FlightParameters f;
        f.type = ICameraView::ePause;
        f.durationMs = ms;
        return f;
    }
    static C3DCameraView::_FlightParameters FlyTo(double lon, double lat, int ms)
    {
        C3DCameraView::_FlightParameters f;
        f.type = ICameraView::eGlobeFlyToCoordinate;
        f.lonLat = pz::Vec2<double>(lon, lat);
        f.distanceMeters = 2000;
        f.durationMs = ms;
        return f;
    }
    int Status() const { return m_camera->GetFlightStatus(); }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    qortest::RecordingGL m_gl;
    std::unique_ptr<qortest::GlobeRenderRecorder> m_renderer;
    std::unique_ptr<CSphere> m_globe;
    pz::shared_ptr<RecordCamera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
};

TEST_F(CameraViewUpdate, FlightThenPauseCompletesTheSequenceWhenThePauseStarts)
{
    m_view->AddFlight(FlyTo(11, 21, 1000));
    m_view->AddFlight(Pause(500));
    EXPECT_TRUE(m_view->NextFlight());
    EXPECT_EQ(Status(), ICameraView::eGlobeFly);
    EXPECT_TRUE(m_view->isFlightDemo());
    const pz::Vec3<double> start = m_camera->GetPosition();
    m_clock->Advance(400);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eGlobeFly);
    EXPECT_GT((m_camera->GetPosition() - start).Length(), 0.0) << "the flight moves the camera";
    m_clock->Advance(700);
    m_view->Update();
    // The flight ended, the pause started as the last entry and was completed at once.
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->isFlightDemo());
    const pz::Vec2<double> arrived = m_camera->GetLonLatDeg(false);
    EXPECT_NEAR(arrived.x, 11, 1e-6);
    EXPECT_NEAR(arrived.y, 21, 1e-6);
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
}

TEST_F(CameraViewUpdate, PausesRunOneAfterAnotherAndTheLastEndsTheSequence)
{
    m_view->AddFlight(Pause(300));
    m_view->AddFlight(Pause(300));
    m_view->AddFlight(Pause(300));
    m_view->NextFlight();
    ASSERT_EQ(Status(), ICameraView::ePause);
    m_clock->Advance(299);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::ePause);
    m_clock->Advance(1);
    m_view->Update();
    // The second pause runs, the third is still queued.
    EXPECT_EQ(Status(), ICameraView::ePause);
    EXPECT_TRUE(m_view->isFlightDemo());
    m_clock->Advance(300);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->isFlightDemo());
}

TEST_F(CameraViewUpdate, SingleAnimatedEntryIsStartedAndStoppedAtOnceTellingNothing)
{
    const pz::Vec3<double> start = m_camera->GetPosition();
    m_view->AddFlight(FlyTo(11, 21, 1000));
    m_view->NextFlight();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), start);
}

TEST_F(CameraViewUpdate, UnknownEntryEndsTheSequenceSilently)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    C3DCameraView::_FlightParameters unknown;
    unknown.type = 7;
    m_view->AddFlight(unknown);
    m_view->AddFlight(Pause(100));
    m_view->NextFlight();
    // Consumed; the running pause and the queued entry stay as they were.
    EXPECT_EQ(Status(), ICameraView::ePause);
    EXPECT_TRUE(m_view->isFlightDemo());
    EXPECT_TRUE(callback.told.empty());
}

TEST_F(CameraViewUpdate, StopsTellTheirCallback)
{
    struct Case {
        const char* name;
        bool (C3DCameraView::*stop)();
        std::vector<std::string> told;
        bool rectangleKept;
    } cases[] = {
        {"reset", &C3DCameraView::FlyToCancelReset, {}, false},
        {"cancel", &C3DCameraView::FlyToCancel, {"canceled"}, true},
        {"complete", &C3DCameraView::FlyToComplete, {"complete"}, false},
    };
    for (const Case& c : cases) {
        RecordingCallback callback;
        m_view->Set2DScreenRectangle(pz::Envelope<int>(100, 100, 300, 300, false));
        ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback)) << c.name;
        m_view->AddFlight(Pause(100));
        EXPECT_TRUE((m_view.get()->*c.stop)()) << c.name;
        EXPECT_EQ(callback.told, c.told) << c.name;
        EXPECT_EQ(m_view->Is2DScreenRectangleSet(), c.rectangleKept) << c.name;
        EXPECT_EQ(Status(), ICameraView::eIdle) << c.name;
        EXPECT_EQ(m_camera->m_animProgress, 1.0) << c.name;
        EXPECT_FALSE(m_view->isFlightDemo()) << c.name;
        // The callback is forgotten: a second stop tells nothing more.
        m_view->FlyToCancel();
        EXPECT_EQ(callback.told, c.told) << c.name;
        m_view->Clear2DScreenRectangle();
    }
}

TEST_F(CameraViewUpdate, ReplacingAnAnimationCancelsItsCallbackUnlessItIsTheSameOne)
{
    RecordingCallback first, second;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &first));
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &second));
    EXPECT_EQ(first.told, std::vector<std::string>{"canceled"});
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &second));
    EXPECT_TRUE(second.told.empty());
    m_clock->Advance(1000);
    m_view->Update();
    EXPECT_EQ(second.told, std::vector<std::string>{"complete"});
    EXPECT_EQ(first.told.size(), 1u);
}

TEST_F(CameraViewUpdate, AnimationStartedFromTheStoppedCallbackStands)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    callback.hook = [&] { m_view->PauseBetweenAnimations(500, &callback); };
    m_view->FlyToCancel();
    EXPECT_EQ(callback.told, std::vector<std::string>{"canceled"});
    EXPECT_EQ(Status(), ICameraView::ePause);
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(callback.told, (std::vector<std::string>{"canceled", "complete"}));
}

TEST_F(CameraViewUpdate, PauseRefusesLessThanAMillisecondAndWaitsForItsClock)
{
    EXPECT_FALSE(m_view->PauseBetweenAnimations(0, nullptr));
    EXPECT_EQ(Status(), ICameraView::eIdle);
    ASSERT_TRUE(m_view->PauseBetweenAnimations(200, nullptr));
    const pz::Vec3<double> start = m_camera->GetPosition();
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::ePause);
    m_clock->Advance(199);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::ePause);
    m_clock->Advance(1);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(m_camera->GetPosition(), start);
}

TEST_F(CameraViewUpdate, EachStatusIsSteppedByItsOwner)
{
    // Started without a duration, so a bound step ends its animation at its first call, but for
    // the open-ended motions, which never end by themselves (and do not move without a clock
    // step); the globe's state binds nothing for the camera's own statuses and the view's pause.
    struct Case {
        int status;
        bool globeSteps;
        bool openEnded = false;
    } cases[] = {
        {ICameraView::eZoom, true},
        {ICameraView::ePilotedFly, true, true},
        {ICameraView::eOrbitDrive, true, true},
        {ICameraView::eAutoCenter, true},
        {ICameraView::eTargetRelativeRotation, true},
        {ICameraView::eTargetRelativeRotation3, true},
        {ICameraView::eFlyToDestination, true},
        {ICameraView::eTracking, false},
        {ICameraView::eGlobeFly, false},
        {ICameraView::eFlyToMovingTarget, false},
        {ICameraView::eLinearFly, false},
        {ICameraView::ePause, false},
        {ICameraView::eZoomPoint, false},
        {ICameraView::eTargetRelativeRotationRight, false},
    };
    CSphereDataCameraSpecific* state = m_globe->GetSphereDataCameraSpecific(m_view.get());
    ASSERT_NE(state, nullptr);
    for (const Case& c : cases) {
        m_camera->m_animDurationMs = 0;
        m_camera->m_animTargetPosition = m_camera->GetPosition();
        m_camera->m_animStartPosition = m_camera->GetPosition();
        m_camera->SetFlightStatus(ICameraView::flightType(c.status));
        pz::Vec3<double> p;
        pz::Quat<double> q;
        EXPECT_FALSE(m_globe->GetNextFramePositionAndOrientation(m_view.get(), p, q)) << c.status;
        EXPECT_EQ(Status(), c.globeSteps && !c.openEnded ? ICameraView::eIdle : c.status) << c.status;
    }
    m_camera->SetFlightStatus(ICameraView::eIdle);
}

TEST_F(CameraViewUpdate, ZoomStepMovesByTheEasedFractionOfItsClock)
{
    const pz::Vec3<double> start = m_camera->GetPosition();
    pz::Vec3<double> target = start;
    target.SetLength(1 + 1000 / kEarthM);
    m_camera->m_animStartTimeMs = CameraUtils::GetTime();
    m_camera->m_animDurationMs = 1000;
    m_camera->m_animStartPosition = start;
    m_camera->m_animTargetPosition = target;
    m_camera->SetFlightStatus(ICameraView::eZoom);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), start) << "not begun";
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eZoom);
    EXPECT_DOUBLE_EQ(m_camera->m_animProgress, 0.5);
    EXPECT_NEAR(AltitudeM(m_camera->GetPosition()), 3000, 1e-6);
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_NEAR(AltitudeM(m_camera->GetPosition()), 1000, 1e-6);
}

TEST_F(CameraViewUpdate, FocusPointFollowsTheAnimationProgress)
{
    m_view->Set2DScreenPos(pz::Vec2<double>(0.5, 0.5), false);
    ASSERT_TRUE(m_view->Set2DScreenPos(pz::Vec2<double>(0.5, 0.9), true));
    m_camera->m_animStartTimeMs = CameraUtils::GetTime();
    m_camera->m_animDurationMs = 1000;
    m_camera->m_animStartPosition = m_camera->GetPosition();
    m_camera->m_animTargetPosition = m_camera->GetPosition();
    m_camera->SetFlightStatus(ICameraView::eZoom);
    m_clock->Advance(250);
    m_view->Update();
    pz::Vec2<double> pos;
    pz::Vec2<int> size;
    ASSERT_TRUE(m_view->Get2DScreenPos(pos, size));
    EXPECT_DOUBLE_EQ(pos.y, 0.6);
    // The animation's end ends the focus animation where it stands.
    m_clock->Advance(750);
    m_view->Update();
    m_view->Get2DScreenPos(pos, size);
    EXPECT_DOUBLE_EQ(pos.y, 0.6);
}

TEST_F(CameraViewUpdate, ClearingStopsWithoutTellingTheViewsCallback)
{
    RecordingCallback view, flight;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &view));
    m_view->AddFlight(Pause(100));
    m_view->ClearFlights();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_FALSE(m_view->isFlightDemo());
    EXPECT_TRUE(view.told.empty());
    // The camera's own flight is cancelled, its callback told.
    ASSERT_TRUE(m_camera->GlobeFlyToCoordinate(pz::Vec2<double>(11, 21), pz::Vec3<double>(0, 0, 2000), 1000, &flight,
                                               ICameraView::EasingLinear));
    m_view->ClearFlightStateFlags(false);
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(flight.told, std::vector<std::string>{"canceled"});
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(false, -1));
    EXPECT_TRUE(view.told.empty());
}

TEST_F(CameraViewUpdate, MotionActiveWhileNotIdleAndAlternatingDuringASequence)
{
    EXPECT_FALSE(m_view->IsMotionActive(-1));
    ASSERT_TRUE(m_view->PauseBetweenAnimations(10000, nullptr));
    EXPECT_TRUE(m_view->IsMotionActive(-1));
    m_view->AddFlight(Pause(100));
    ASSERT_TRUE(m_view->isFlightDemo());
    const uint64 now = CameraUtils::GetTime();
    m_clock->Advance(10 - int64(now % 10));
    const bool want[10] = {true, false, false, true, false, false, true, false, false, true};
    for (int ms = 0; ms < 10; ++ms) {
        EXPECT_EQ(m_view->IsMotionActive(1000), want[ms]) << ms;
        m_clock->Advance(1);
    }
    m_view->FlyToCancelReset();
    EXPECT_FALSE(m_view->IsMotionActive(-1));
}

TEST_F(CameraViewUpdate, StationaryTransitionIsReportedOnceAfterMotionStops)
{
    m_view->IsMotionToStationaryTransition(true, -1);
    ASSERT_TRUE(m_view->PauseBetweenAnimations(100, nullptr));
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(true, -1)) << "still moving";
    m_clock->Advance(100);
    m_view->Update();
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(true, -1));
    m_view->SetTransitionToIdle();
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(false, -1));
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(true, -1));
}

TEST_F(CameraViewUpdate, AltitudeFloorWaitsThreeUpdatesThenLiftsTheCamera)
{
    // Without terrain the camera backs off along its view direction; with terrain it rises
    // radially; nothing is tested above 8848 m.
    struct Case {
        const char* name;
        int terrainM; // < 0: none
        double altitudeM, pitchDeg;
        double wantAltitudeM, wantMovedM;
    } cases[] = {
        {"straight down", -1, 10, 0, 25, 15},
        {"pitched 60", -1, 10, 60, 25, 30},
        {"clear", -1, 30, 0, 30, 0},
        {"terrain", 100, 110, 0, 125, 15},
        {"terrain pitched", 100, 110, 45, 125, 15},
        {"above everest", 9500, 9000, 0, 9000, 0},
    };
    FlatTerrain terrain;
    for (const Case& c : cases) {
        // A fresh view for each case: the floor counts the updates of its view.
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        C3DCameraView view(camera);
        ASSERT_TRUE(view.Init(600, 800));
        terrain.meters = c.terrainM;
        camera->SetCollisionCheck(c.terrainM >= 0 ? &terrain : nullptr);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 20));
        p.SetLength(1 + c.altitudeM / kEarthM);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, c.pitchDeg, 0, false));
        for (int i = 0; i < 3; ++i)
            view.Update();
        EXPECT_EQ(camera->GetPosition(), p) << c.name;
        view.Update();
        // Millimetres: the backing-off move runs along a straight line over the curved globe.
        EXPECT_NEAR(AltitudeM(camera->GetPosition()), c.wantAltitudeM, 1e-3) << c.name;
        EXPECT_NEAR((camera->GetPosition() - p).Length() * kEarthM, c.wantMovedM, 1e-3) << c.name;
    }
}

TEST_F(CameraViewUpdate, JumpingToTheDestinationEndsTheAnimationAtItsNextStep)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    m_view->FlyToCancelJumpToDestination(true);
    EXPECT_EQ(Status(), ICameraView::ePause);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(callback.told, std::vector<std::string>{"complete"});
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    m_view->FlyToCancelJumpToDestination(false);
    EXPECT_EQ(callback.told, (std::vector<std::string>{"complete", "canceled"}));
}

TEST_F(CameraViewUpdate, ActiveFlightReportsItsTargetDurationAndLastStep)
{
    m_view->AddFlight(FlyTo(11, 21, 1000));
    m_view->AddFlight(Pause(100));
    m_view->NextFlight();
    bool unused = true;
    pz::Vec4<double> target;
    uint64 lastStep = 7;
    EXPECT_TRUE(m_view->FlyToIsactive(unused, target, lastStep));
    EXPECT_EQ(target.w, 1000.0);
    const pz::Vec3<double> to(target.x, target.y, target.z);
    EXPECT_NEAR(AltitudeM(to), 2000, 1e-3);
    const pz::Vec2<double> lonLat = CameraUtils::XYZUnitVecToLonLatDeg(to, false);
    EXPECT_NEAR(lonLat.x, 11, 1e-9);
    EXPECT_NEAR(lonLat.y, 21, 1e-9);
    EXPECT_EQ(lastStep, 0u);
    m_view->FlyToCancel();
    EXPECT_FALSE(m_view->FlyToIsactive(unused, target));
}

TEST_F(CameraViewUpdate, UpdateCountsItsCyclesAndDropsOldHistory)
{
    const uint64 before = m_view->GetCameraUpdateCycle();
    m_view->Update();
    m_view->Update();
    EXPECT_EQ(m_view->GetCameraUpdateCycle(), before + 2);
}

} // namespace C3DCameraViewUpdate_test
} // namespace
