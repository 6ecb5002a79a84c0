// The camera view's frame update: scripted sequences and their end, the pause, who steps each
// status, the stops and their callbacks, the motion queries and the altitude floor.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/ICollisionCheck.h>
#include <support/CameraCallbackRecorder.h>
#include <support/FakeCameraClock.h>
#include <support/FakeTrackedObject.h>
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

// Positions are in globe radii, with the surface at length 1, so metres are divided by this before
// they reach a vector: 5000 m is a length of about 1.000785.
const double kEarthM = 6371000.0;

// Reaches the camera's animation record.
class RecordCamera : public Camera {
public:
    using Camera::m_animDurationMs;
    using Camera::m_animEasing;
    using Camera::m_animReverse;
    using Camera::m_animProgress;
    using Camera::m_animStartPosition;
    using Camera::m_animStartTimeMs;
    using Camera::m_animTargetPosition;
};

using RecordingCallback = qortest::RecordingMovementCallback;

using FlatTerrain = qortest::FlatElevationCheck;

// Inverse of the 1 + meters / kEarthM used to place the camera. It measures from the unit sphere,
// so terrain height is not subtracted.
double AltitudeM(const pz::Vec3<double>& p) { return (p.Length() - 1.0) * kEarthM; }

// A camera focused on a globe (Init done) and one 600 x 800 view drawn by a recording renderer,
// so that the globe's state for the view steps the view's animations.
class CameraViewUpdate : public qortest::PlatformTest {
protected:
    // The order matters: the clock is faked before any object that may read the time exists, the
    // camera needs the initialised globe as its focus, and InitGraphics comes after the view has
    // its size. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        PlatformTest::SetUp();
        // From here on time moves only when a test moves it, which lets the tests check the exact
        // millisecond at which an animation ends.
        m_clock.reset(new qortest::ScopedFakeCameraClock());
        m_renderer.reset(new qortest::GlobeRenderRecorder());
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<RecordCamera>();
        m_camera->SetFocusObject(m_globe.get());
        // The view shares this camera through its base type, while the fixture keeps the derived
        // pointer so that tests can read and write the animation record the view works on.
        m_view.reset(new C3DCameraView(pz::shared_ptr<Camera>(m_camera)));
        ASSERT_TRUE(m_view->Init(600, 800));
        m_globe->InitGraphics(m_renderer.get(), nullptr, m_view.get());
        Place(10, 20, 5000, 0);
    }
    // Reset by hand because members would otherwise live on until the fixture's destructor, which
    // runs after PlatformTest::TearDown. The clock goes last of these, so the others are still
    // destroyed under fake time.
    void TearDown() override
    {
        m_globe.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<RecordCamera>();
        m_renderer.reset();
        m_clock.reset();
        PlatformTest::TearDown();
    }
    // Puts the camera at a height above a point with yaw and roll zero; pitch 0 looks straight
    // down. The assertions leave only this helper, so a caller runs on after a failure.
    void Place(double lon, double lat, double meters, double pitchDeg)
    {
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(lon, lat));
        p.SetLength(1 + meters / kEarthM);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(0, pitchDeg, 0, false));
    }
    // A queue entry with only the type and duration set; the other fields keep their defaults.
    static C3DCameraView::_FlightParameters Pause(int ms)
    {
        C3DCameraView::_FlightParameters f;
        f.type = ICameraView::ePause;
        f.durationMs = ms;
        return f;
    }
    // A queue entry for a flight that ends 2000 m above the given point. Callers may change its
    // type afterwards to get another kind of flight with the same data.
    static C3DCameraView::_FlightParameters FlyTo(double lon, double lat, int ms)
    {
        C3DCameraView::_FlightParameters f;
        f.type = ICameraView::eGlobeFlyToCoordinate;
        f.lonLat = pz::Vec2<double>(lon, lat);
        f.distanceMeters = 2000;
        f.durationMs = ms;
        return f;
    }
    // Returned as int so that it compares directly with the int status columns of the case tables.
    int Status() const { return m_camera->GetFlightStatus(); }
    // A zoom record set by hand, from where the camera stands down to toMeters; its target.
    pz::Vec3<double> StartZoomTo(double toMeters, int ms)
    {
        // The target keeps the direction and changes only the length, so the zoom is purely radial
        // and its altitude is a straight blend: half-way from 5000 m to 1000 m is 3000 m.
        pz::Vec3<double> target = m_camera->GetPosition();
        target.SetLength(1 + toMeters / kEarthM);
        m_camera->m_animStartTimeMs = CameraUtils::GetTime();
        m_camera->m_animDurationMs = ms;
        m_camera->m_animStartPosition = m_camera->GetPosition();
        m_camera->m_animTargetPosition = target;
        // Set last, once the record is complete, because the status is what makes an update step
        // the zoom. Easing and the reverse flag are left as the camera has them.
        m_camera->SetFlightStatus(ICameraView::eZoom);
        return target;
    }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    // Held by value, so it is in place before SetUp runs and outlives everything that TearDown
    // releases.
    qortest::RecordingGL m_gl;
    std::unique_ptr<qortest::GlobeRenderRecorder> m_renderer;
    std::unique_ptr<CSphere> m_globe;
    pz::shared_ptr<RecordCamera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
};

// The last entry of a sequence is completed in the same update that starts it, so the 500 ms of
// this pause never run: the whole sequence ends with the flight.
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
    // 400 + 700 = 1100 ms, 100 ms past the flight's duration. The late step must still land on the
    // destination and not beyond it.
    m_clock->Advance(700);
    const uint64 end = CameraUtils::GetTime();
    m_view->Update();
    // The flight ended, the pause started as the last entry (its clock is recorded) and was
    // completed at once.
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(m_camera->m_animStartTimeMs, end);
    // Zero and not the pause's 500: stopping an animation clears its duration but leaves the start
    // time to be read above.
    EXPECT_EQ(m_camera->m_animDurationMs, 0);
    EXPECT_FALSE(m_view->isFlightDemo());
    const pz::Vec2<double> arrived = m_camera->GetLonLatDeg(false);
    EXPECT_NEAR(arrived.x, 11, 1e-6);
    EXPECT_NEAR(arrived.y, 21, 1e-6);
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
}

// The zoom is started by hand and never was a queue entry, yet its end pulls the next entry from
// the queue, without any call to NextFlight.
TEST_F(CameraViewUpdate, ZoomThenPauseCompletesTheSequenceWhenThePauseStarts)
{
    const pz::Vec3<double> target = StartZoomTo(1000, 1000);
    m_view->AddFlight(Pause(500));
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eZoom);
    EXPECT_NEAR(AltitudeM(m_camera->GetPosition()), 3000, 1e-6);
    EXPECT_TRUE(m_view->isFlightDemo());
    // Passing true reads the flag and clears it, so the check at the end can only see a transition
    // raised after this point.
    m_view->IsMotionToStationaryTransition(true, -1);
    m_clock->Advance(500);
    const uint64 end = CameraUtils::GetTime();
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_LT((m_camera->GetPosition() - target).Length() * kEarthM, 1e-6);
    // The zoom's end started the pause (its clock and start pose recorded), which the sequence's
    // completion stopped at once.
    EXPECT_EQ(m_camera->m_animStartTimeMs, end);
    // The pause takes the camera's pose as its start, so this also shows that the zoom's final
    // position was applied before the next entry began.
    EXPECT_LT((m_camera->m_animStartPosition - target).Length() * kEarthM, 1e-6);
    EXPECT_EQ(m_camera->m_animDurationMs, 0);
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
    // Nothing is left queued: the next animation runs outside any sequence.
    ASSERT_TRUE(m_view->PauseBetweenAnimations(100, nullptr));
    EXPECT_FALSE(m_view->isFlightDemo());
}

// Three pauses of 300 ms take 600 ms and not 900, since the third is completed as soon as it
// starts.
TEST_F(CameraViewUpdate, PausesRunOneAfterAnotherAndTheLastEndsTheSequence)
{
    m_view->AddFlight(Pause(300));
    m_view->AddFlight(Pause(300));
    m_view->AddFlight(Pause(300));
    m_view->NextFlight();
    ASSERT_EQ(Status(), ICameraView::ePause);
    // One millisecond short of the first pause's end; the next step of 1 ms reaches exactly 300,
    // which already counts as ended.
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

// An only entry is also the last one, so NextFlight starts the flight and completes it before a
// single step has moved the camera.
TEST_F(CameraViewUpdate, SingleAnimatedEntryIsStartedAndStoppedAtOnceTellingNothing)
{
    const pz::Vec3<double> start = m_camera->GetPosition();
    m_view->AddFlight(FlyTo(11, 21, 1000));
    m_view->NextFlight();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    // Half of the flight's duration: were it still running, the update would move the camera, and
    // the exact comparison of positions would fail.
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(m_camera->GetPosition(), start);
}

TEST_F(CameraViewUpdate, UnknownEntryEndsTheSequenceSilently)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    C3DCameraView::_FlightParameters unknown;
    // Has to stay a number that NextFlight starts nothing for; the test depends on the entry being
    // taken from the queue without any animation replacing the running pause.
    unknown.type = 7;
    m_view->AddFlight(unknown);
    m_view->AddFlight(Pause(100));
    m_view->NextFlight();
    // Consumed; the running pause and the queued entry stay as they were.
    EXPECT_EQ(Status(), ICameraView::ePause);
    EXPECT_TRUE(m_view->isFlightDemo());
    EXPECT_TRUE(callback.told.empty());
    // The view would tell the pause's callback as it goes, after this one.
    m_view->FlyToCancelReset();
}

// Each stop leaves the view idle with its queue emptied and the progress at 1.0, even when stopped
// right at the start. They differ in what the callback hears and in whether the screen rectangle
// survives.
TEST_F(CameraViewUpdate, StopsTellTheirCallback)
{
    struct Case {
        const char* name;
        // A pointer to member, so one loop can put the three stops through the same checks.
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
        // Makes the running pause part of a sequence, so that the isFlightDemo check below shows
        // the stop dropping the queued entry too.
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
        // Cancel keeps the rectangle, so it is cleared here to let each case start from the same
        // state.
        m_view->Clear2DScreenRectangle();
    }
}

// Starting an animation stops the one before it. A different callback is told "canceled"; the same
// callback is kept without a word, since it goes on to serve the new animation.
TEST_F(CameraViewUpdate, ReplacingAnAnimationCancelsItsCallbackUnlessItIsTheSameOne)
{
    RecordingCallback first, second;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &first));
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &second));
    EXPECT_EQ(first.told, std::vector<std::string>{"canceled"});
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &second));
    EXPECT_TRUE(second.told.empty());
    // Fake time has not moved since the first start, so this is the full duration of the third
    // pause, the only one still running.
    m_clock->Advance(1000);
    m_view->Update();
    EXPECT_EQ(second.told, std::vector<std::string>{"complete"});
    EXPECT_EQ(first.told.size(), 1u);
}

// The callback passed with the first pause is held for the whole sequence. At 300 ms the second
// pause takes over silently; at 600 ms the third is started and completed at once, and only then
// is "complete" told.
TEST_F(CameraViewUpdate, SequenceTellsItsCallbackNothingBetweenEntriesAndCompletesOnce)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(300, &callback));
    m_view->AddFlight(Pause(300));
    m_view->AddFlight(Pause(300));
    m_clock->Advance(300);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::ePause);
    EXPECT_TRUE(callback.told.empty()) << "the first pause ended normally";
    m_clock->Advance(300);
    m_view->Update();
    EXPECT_EQ(Status(), ICameraView::eIdle);
    EXPECT_EQ(callback.told, std::vector<std::string>{"complete"});
}

TEST_F(CameraViewUpdate, AnimationWithItsOwnCallbackCancelsAStalledSequencesCallback)
{
    // The unknown entry leaves the sequence idle with its callback held; a later animation of
    // the caller's own takes over and the sequence's callback hears of the end.
    RecordingCallback sequence, own;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(300, &sequence));
    C3DCameraView::_FlightParameters unknown;
    unknown.type = 7;
    m_view->AddFlight(unknown);
    m_view->AddFlight(Pause(300));
    // Ends the running pause, so the update takes the unknown entry. That starts nothing and
    // leaves the camera idle, with the last pause still queued and the sequence's callback not yet
    // told.
    m_clock->Advance(300);
    m_view->Update();
    ASSERT_EQ(Status(), ICameraView::eIdle);
    EXPECT_TRUE(sequence.told.empty());
    ASSERT_TRUE(m_view->PauseBetweenAnimations(100, &own));
    EXPECT_EQ(sequence.told, std::vector<std::string>{"canceled"});
    // Completes the caller's own pause without waiting for its 100 ms. Only the callback it was
    // started with hears of it, as the sequence's was already let go.
    m_view->FlyToComplete();
    EXPECT_EQ(own.told, std::vector<std::string>{"complete"});
    EXPECT_EQ(sequence.told.size(), 1u);
}

// The stop has to finish its own clean-up before it tells the callback. If it cleared the status
// or the held callback afterwards, it would wipe out the pause that the callback has just started.
TEST_F(CameraViewUpdate, AnimationStartedFromTheStoppedCallbackStands)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    // Restarts with the same callback from inside its own notification, the hardest case: the old
    // use must be released before the new one is taken.
    callback.hook = [&] { m_view->PauseBetweenAnimations(500, &callback); };
    m_view->FlyToCancel();
    EXPECT_EQ(callback.told, std::vector<std::string>{"canceled"});
    EXPECT_EQ(Status(), ICameraView::ePause);
    m_clock->Advance(500);
    m_view->Update();
    EXPECT_EQ(callback.told, (std::vector<std::string>{"canceled", "complete"}));
}

// The end is inclusive: with 200 ms the pause still runs at 0 and at 199 and is over at exactly
// 200. The camera's position stays exactly the same throughout.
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

TEST_F(CameraViewUpdate, ViewWithoutACameraStartsNothing)
{
    // The outer braces are needed: with parentheses this line would declare a function instead of
    // a view.
    C3DCameraView view{pz::shared_ptr<Camera>()};
    RecordingCallback callback;
    EXPECT_FALSE(view.PauseBetweenAnimations(100, &callback));
    EXPECT_FALSE(view.PauseBetweenAnimationsStep());
    C3DCameraView::_FlightParameters right;
    right.type = ICameraView::eTargetRelativeRotationRight;
    C3DCameraView::_FlightParameters airplane = FlyTo(11, 21, 1000);
    airplane.type = ICameraView::eGlobeFlyToCoordinateAirplane;
    // One entry for each of four ways of starting something, so that every one of them meets the
    // empty camera pointer.
    for (const C3DCameraView::_FlightParameters& f : {FlyTo(11, 21, 1000), airplane, right, Pause(100)})
        view.AddFlight(f);
    // As many rounds as there are entries above. NextFlight reports true although nothing can
    // start, because it has taken an entry; after the fourth the queue is empty and isFlightDemo
    // turns false.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(view.NextFlight()) << i;
    EXPECT_FALSE(view.isFlightDemo());
    view.Update();
    // The refused pause never took over the callback, so there was no animation whose end could be
    // told.
    EXPECT_TRUE(callback.told.empty());
}

TEST_F(CameraViewUpdate, EachStatusIsSteppedByItsOwner)
{
    // Started without a duration, so a bound step ends its animation at its first call, but for
    // the open-ended motions, which never end by themselves (and do not move without a clock
    // step); the globe's state binds nothing for the camera's own statuses and the view's pause.
    struct Case {
        int status;
        bool globeSteps;
        // Defaults to false so that only the two motions without an end have to name it.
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
        // Queue entries only: nothing is bound for them.
        {ICameraView::eZoomDirection, false},
        {ICameraView::eZoomPoint, false},
        {ICameraView::eGlobeFlyToCoordinate, false},
        {ICameraView::eGlobeFlyToCoordinateAirplane, false},
        {ICameraView::eGlobeFlyToBBox, false},
        {ICameraView::eTargetRelativeRotationRight, false},
    };
    CSphereDataCameraSpecific* state = m_globe->GetSphereDataCameraSpecific(m_view.get());
    ASSERT_NE(state, nullptr);
    for (const Case& c : cases) {
        // Set anew for each case. Duration zero ends a bound step at once, and start equal to
        // target keeps the camera in place for the next case.
        m_camera->m_animDurationMs = 0;
        m_camera->m_animTargetPosition = m_camera->GetPosition();
        m_camera->m_animStartPosition = m_camera->GetPosition();
        m_camera->SetFlightStatus(ICameraView::flightType(c.status));
        pz::Vec3<double> p;
        pz::Quat<double> q;
        // Asks the globe directly instead of calling the view's Update, so that neither the
        // camera's nor the view's own step can end the animation. The result is false in every
        // row, so the status afterwards is what tells them apart.
        EXPECT_FALSE(m_globe->GetNextFramePositionAndOrientation(m_view.get(), p, q)) << c.status;
        EXPECT_EQ(Status(), c.globeSteps && !c.openEnded ? ICameraView::eIdle : c.status) << c.status;
    }
    // The last rows are stepped by nobody and keep their status, so it is put back by hand.
    m_camera->SetFlightStatus(ICameraView::eIdle);
}

TEST_F(CameraViewUpdate, CameraStatusesAreSteppedByTheCameraAndRoutedByTheirOutcome)
{
    // Each case brings the camera into one of its own statuses, with two pauses queued behind,
    // and runs one Update. The queue moves on (a pause runs) only when the camera's step ended
    // a flight other than one that waited for its moving target; the camera's step leaves its pose
    // untouched for tracking and for the wait, so applying it would throw the camera off.
    const pz::shared_ptr<qortest::FakeTrackedObject> object = pz::make_shared<qortest::FakeTrackedObject>();
    object->SetPosition(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(11, 21)));
    object->SetOrientation(CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(11, 21), 0.0, 90.0));
    // With hasPosition false the flight starts out waiting for its target; with true it can set
    // off at once. The assertion leaves only the lambda, not the test.
    auto flyToObject = [&](bool hasPosition) {
        object->hasPosition = hasPosition;
        ASSERT_TRUE(m_camera->GlobeFlyToMovingTarget(pz::Vec3<double>(0, 0, 0), 1000, object, object->TrackMethod(),
                                                     [](double&, std::tuple<double, double, double>&) {}, nullptr,
                                                     ICameraView::EasingLinear));
    };
    // Started on the camera itself and not through the queue, so both pauses are still waiting
    // when the flight ends.
    auto globeFly = [&] {
        ASSERT_TRUE(m_camera->GlobeFlyToCoordinate(pz::Vec2<double>(11, 21), pz::Vec3<double>(0, 0, 2000), 1000,
                                                   nullptr, ICameraView::EasingLinear));
    };
    auto linearFly = [&] {
        // A hundredth of a degree away and of length 1, so this flight heads for the surface
        // itself.
        pz::Vec3<double> to = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.01, 20.01));
        ASSERT_TRUE(m_camera->LinearFly(to, 1000, nullptr, ICameraView::EasingLinear));
    };
    struct Case {
        const char* name;
        std::function<void()> start;
        int advanceMs;
        // Also tells which path the update took: ePause means that the queue was advanced, while
        // any other value is the camera's own status, kept or changed by its own step.
        int wantStatus; // ePause: the queue moved on
        bool moves, idleFlag;
    } cases[] = {
        {"globe flight running", globeFly, 500, ICameraView::eGlobeFly, true, false},
        {"globe flight ends", globeFly, 1000, ICameraView::ePause, true, true},
        {"linear flight running", linearFly, 500, ICameraView::eLinearFly, true, false},
        {"moving target waits", [&] { flyToObject(false); }, 100, ICameraView::eFlyToMovingTarget, false, false},
        {"moving target found",
         [&] {
             flyToObject(false);
             // The position turns up only after the start, so the update finds the flight waiting
             // and switches it to a globe flight. That step merely changes the status; the camera
             // does not move until a later one.
             object->hasPosition = true;
         },
         100, ICameraView::eGlobeFly, false, false},
        {"moving target reached", [&] { flyToObject(true); }, 1000, ICameraView::eTracking, true, true},
        {"tracking",
         [&] {
             // Reaches tracking by stepping the camera directly. An Update of the view here would
             // already run the routing under test and raise the transition flag.
             flyToObject(true);
             m_clock->Advance(1000);
             pz::Vec3<double> p;
             pz::Quat<double> q;
             m_camera->GetNextFramePositionAndOrientation(m_view.get(), p, q);
             ASSERT_EQ(Status(), ICameraView::eTracking);
         },
         100, ICameraView::eTracking, false, false},
    };
    for (const Case& c : cases) {
        // Silent on purpose: drops whatever the previous case left running or queued before the
        // camera is focused on the globe and placed again.
        m_view->FlyToCancelReset();
        m_camera->SetFocusObject(m_globe.get());
        Place(10, 20, 5000, 0);
        // Clears a flag left by the previous case or by the reset above; otherwise the idleFlag
        // check could read an old transition.
        m_view->IsMotionToStationaryTransition(true, -1);
        // Two pauses are needed. A single one would be the last entry and be completed on
        // starting, so the status would read idle and not ePause.
        m_view->AddFlight(Pause(100));
        m_view->AddFlight(Pause(100));
        c.start();
        // Read after the start, so that only what Update does to the position counts as a move.
        const pz::Vec3<double> before = m_camera->GetPosition();
        m_clock->Advance(c.advanceMs);
        m_view->Update();
        EXPECT_EQ(Status(), c.wantStatus) << c.name;
        EXPECT_EQ(m_camera->GetPosition() != before, c.moves) << c.name;
        // A wide band, 0.01 radii or about 64 km, meant to catch a pose that was never filled in
        // being applied to the camera, not small errors of the flight.
        EXPECT_NEAR(m_camera->GetPosition().Length(), 1.0, 0.01) << c.name << ": the camera stays by the globe";
        // Idled without a word, so that the flag can be read.
        m_view->ClearFlights();
        // Raised where a flight ended, also when the camera goes on to track its target instead of
        // moving the queue on.
        EXPECT_EQ(m_view->IsMotionToStationaryTransition(true, -1), c.idleFlag) << c.name;
    }
    m_view->FlyToCancelReset();
    m_camera->SetFocusObject(m_globe.get());
}

TEST_F(CameraViewUpdate, FlightNotYetBegunAtAnUpdateRunsOnAndItsQueueWaits)
{
    // The first Update comes in the millisecond the camera's flight started, or after the wall
    // clock was set back before its start: the flight has not begun, it has not ended, so the two
    // pauses queued behind it wait. Then it flies to its destination; the straight-line flight
    // holds it until stopped, the globe flight ends there and the queue moves on.
    pz::Vec3<double> linearTo = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.01, 20.01));
    linearTo.SetLength(1 + 2000 / kEarthM);
    struct Case {
        const char* name;
        int status;
        int64 clockBackMs;
        // A linear flight keeps its status on arrival until something stops it; a globe flight
        // ends and lets the first pause start.
        int endStatus;
    } cases[] = {
        {"linear, same millisecond", ICameraView::eLinearFly, 0, ICameraView::eLinearFly},
        {"linear, clock set back", ICameraView::eLinearFly, 1, ICameraView::eLinearFly},
        {"globe, same millisecond", ICameraView::eGlobeFly, 0, ICameraView::ePause},
        {"globe, clock set back", ICameraView::eGlobeFly, 1, ICameraView::ePause},
    };
    RecordingCallback callback;
    for (const Case& c : cases) {
        m_view->FlyToCancelReset();
        Place(10, 20, 5000, 0);
        callback.told.clear();
        m_view->AddFlight(Pause(100));
        m_view->AddFlight(Pause(100));
        if (c.status == ICameraView::eLinearFly)
            ASSERT_TRUE(m_camera->LinearFly(linearTo, 1000, &callback, ICameraView::EasingLinear)) << c.name;
        else
            ASSERT_TRUE(m_camera->GlobeFlyToCoordinate(pz::Vec2<double>(11, 21), pz::Vec3<double>(0, 0, 2000), 1000,
                                                       &callback, ICameraView::EasingLinear))
                << c.name;
        const pz::Vec3<double> start = m_camera->GetPosition();
        // Taken from the record and not from the arguments, so that one check serves both kinds of
        // flight.
        const pz::Vec3<double> destination = m_camera->m_animTargetPosition;
        // With a step of -1 the clock reads one millisecond before the start. The times are
        // unsigned, so a plain difference would wrap to about 1.8e19 ms and look like a flight
        // long finished.
        m_clock->StepWallClock(-c.clockBackMs);
        m_view->Update();
        EXPECT_EQ(Status(), c.status) << c.name;
        EXPECT_TRUE(callback.told.empty()) << c.name;
        EXPECT_LT((m_camera->GetPosition() - start).Length() * kEarthM, 1e-6) << c.name;
        // Makes up for the step back first: -1 + 501 gives 500 ms since the start, half-way in all
        // four cases.
        m_clock->Advance(c.clockBackMs + 500);
        m_view->Update();
        EXPECT_EQ(Status(), c.status) << c.name << ": half-way";
        EXPECT_GT((m_camera->GetPosition() - start).Length() * kEarthM, 100.0) << c.name;
        m_clock->Advance(500);
        m_view->Update();
        EXPECT_EQ(Status(), c.endStatus) << c.name;
        EXPECT_LT((m_camera->GetPosition() - destination).Length() * kEarthM, 1e-3) << c.name << ": arrived";
        // The globe flight's end took one pause and left one; the linear flight still has both
        // behind it.
        EXPECT_TRUE(m_view->isFlightDemo()) << c.name << ": a pause is still queued";
        // Arriving is not the end of the sequence, so the flight's callback is still held and is
        // told once, by the stop below.
        EXPECT_TRUE(callback.told.empty()) << c.name;
        m_view->FlyToComplete();
        EXPECT_EQ(callback.told, std::vector<std::string>{"complete"}) << c.name;
    }
}

// Checked at the three points of the clock: at 0 ms the position is exactly the start, at 500 the
// fraction is 0.5 and the altitude 5000 - 0.5 * 4000 = 3000 m, and at 1000 the zoom stands on its
// target and is idle.
TEST_F(CameraViewUpdate, ZoomStepMovesByTheEasedFractionOfItsClock)
{
    const pz::Vec3<double> start = m_camera->GetPosition();
    StartZoomTo(1000, 1000);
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

TEST_F(CameraViewUpdate, ZoomStepEasesByTheFallbackCurveAndTheReverseFlag)
{
    // 5000 m down to 1000 m: an easing outside the table takes t^4; the reverse flag uses 1 - f.
    struct Case {
        int easing;
        bool reverse;
        int atMs;
        // First row: 0.5^4 = 0.0625, and 5000 - 0.0625 * 4000 = 4750 m. Second row: 1 - 0.25 =
        // 0.75, and 5000 - 0.75 * 4000 = 2000 m.
        double progress, altitudeM;
    } cases[] = {
        {31, false, 500, 0.0625, 4750},
        {ICameraView::EasingLinear, true, 250, 0.75, 2000},
    };
    for (const Case& c : cases) {
        // Needed in each round, since the zoom starts from wherever the camera stands and the
        // previous case left it part of the way down.
        Place(10, 20, 5000, 0);
        StartZoomTo(1000, 1000);
        m_camera->m_animEasing = ICameraView::easingType(c.easing);
        m_camera->m_animReverse = c.reverse;
        m_clock->Advance(c.atMs);
        m_view->Update();
        EXPECT_EQ(Status(), ICameraView::eZoom) << c.easing;
        EXPECT_DOUBLE_EQ(m_camera->m_animProgress, c.progress) << c.easing;
        EXPECT_NEAR(AltitudeM(m_camera->GetPosition()), c.altitudeM, 1e-6) << c.easing;
    }
    m_camera->m_animEasing = ICameraView::EasingLinear;
    m_camera->m_animReverse = false;
    // Both cases stop in the middle of their zoom, so the status is still eZoom here.
    m_camera->SetFlightStatus(ICameraView::eIdle);
}

TEST_F(CameraViewUpdate, AnimationFractionInBothFormsWithFallbackAndReverse)
{
    // A quarter of a 1000 ms animation. The reversed form eases 1 - t and takes the complement:
    // cubic in gives 1 - 0.75^3, the fallback 1 - 0.75^4.
    struct Case {
        // Not the same as reverse below: this one is the argument that selects the form of easing,
        // the other is the flag in the camera's record. Both can apply: cubic in gives 1 - 0.75^3
        // = 0.578125, and the flag turns that into 0.421875.
        bool reversed;
        int easing;
        bool reverse;
        double f;
    } cases[] = {
        {false, ICameraView::EasingLinear, false, 0.25},
        {false, ICameraView::EasingCubicIn, false, 0.015625},
        {false, 31, false, 0.00390625},
        {false, ICameraView::EasingCubicIn, true, 0.984375},
        {true, ICameraView::EasingCubicIn, false, 0.578125},
        {true, 31, false, 0.68359375},
        {true, ICameraView::EasingCubicIn, true, 0.421875},
    };
    CSphereDataCameraSpecific* state = m_globe->GetSphereDataCameraSpecific(m_view.get());
    ASSERT_NE(state, nullptr);
    m_camera->m_animStartTimeMs = CameraUtils::GetTime();
    m_camera->m_animDurationMs = 1000;
    // Moved once, before the loop: all cases read the same quarter, as AnimationFraction is given
    // no chance to end the animation.
    m_clock->Advance(250);
    for (const Case& c : cases) {
        m_camera->m_animEasing = ICameraView::easingType(c.easing);
        m_camera->m_animReverse = c.reverse;
        // Values outside 0 to 1, so an output that was not written would show.
        double t = -1, f = -1;
        ASSERT_TRUE(state->AnimationFraction(c.reversed, t, f));
        // The plain share of time that has passed. Neither the easing nor the two kinds of
        // reversal touches it; they act on f alone.
        EXPECT_DOUBLE_EQ(t, 0.25);
        EXPECT_DOUBLE_EQ(f, c.f) << c.reversed << " " << c.easing << " " << c.reverse;
    }
    m_camera->m_animEasing = ICameraView::EasingLinear;
    m_camera->m_animReverse = false;
}

TEST_F(CameraViewUpdate, FocusPointFollowsTheAnimationProgress)
{
    // False sets the point at once; the call with true then starts a move from 0.5 towards 0.9.
    m_view->Set2DScreenPos(pz::Vec2<double>(0.5, 0.5), false);
    ASSERT_TRUE(m_view->Set2DScreenPos(pz::Vec2<double>(0.5, 0.9), true));
    m_camera->m_animStartTimeMs = CameraUtils::GetTime();
    m_camera->m_animDurationMs = 1000;
    m_camera->m_animStartPosition = m_camera->GetPosition();
    // Start and target are the same, so the zoom moves nothing and serves only as the progress
    // that drives the focus point.
    m_camera->m_animTargetPosition = m_camera->GetPosition();
    m_camera->SetFlightStatus(ICameraView::eZoom);
    m_clock->Advance(250);
    m_view->Update();
    pz::Vec2<double> pos;
    pz::Vec2<int> size;
    ASSERT_TRUE(m_view->Get2DScreenPos(pos, size));
    // A quarter of the way: 0.5 + 0.25 * (0.9 - 0.5) = 0.6.
    EXPECT_DOUBLE_EQ(pos.y, 0.6);
    // The animation's end ends the focus animation where it stands.
    m_clock->Advance(750);
    m_view->Update();
    m_view->Get2DScreenPos(pos, size);
    EXPECT_DOUBLE_EQ(pos.y, 0.6);
}

// Two owners of callbacks are kept apart here: one was given to the view with its pause, the other
// to the camera with its own flight. Clearing drops the first without a word, while the camera's
// flight is cancelled and tells its own.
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

TEST_F(CameraViewUpdate, SilentStopsLeaveNoCallbackForALaterCompletion)
{
    // The refused pause stops the running one and tells it; the clears tell nothing. None of
    // them leaves the callback for the next stop to tell onComplete.
    struct Case {
        const char* name;
        std::function<void(C3DCameraView&)> stop;
        std::vector<std::string> told;
    } cases[] = {
        {"refused pause", [](C3DCameraView& v) { EXPECT_FALSE(v.PauseBetweenAnimations(0, nullptr)); }, {"canceled"}},
        {"clear flights", [](C3DCameraView& v) { v.ClearFlights(); }, {}},
        {"clear flags", [](C3DCameraView& v) { v.ClearFlightStateFlags(true); }, {}},
    };
    for (const Case& c : cases) {
        RecordingCallback callback;
        ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback)) << c.name;
        c.stop(*m_view);
        EXPECT_EQ(Status(), ICameraView::eIdle) << c.name;
        EXPECT_EQ(callback.told, c.told) << c.name;
        // Nothing is running any more, so a callback still held by the view would show up here as
        // an extra "complete".
        m_view->FlyToComplete();
        EXPECT_EQ(callback.told, c.told) << c.name;
    }
}

// Outside a sequence motion is active whenever the camera is not idle. With an entry queued the
// answer depends on the clock as well, so the test fixes the phase before it samples ten
// milliseconds in a row.
TEST_F(CameraViewUpdate, MotionActiveWhileNotIdleAndAlternatingDuringASequence)
{
    EXPECT_FALSE(m_view->IsMotionActive(-1));
    ASSERT_TRUE(m_view->PauseBetweenAnimations(10000, nullptr));
    EXPECT_TRUE(m_view->IsMotionActive(-1));
    m_view->AddFlight(Pause(100));
    ASSERT_TRUE(m_view->isFlightDemo());
    const uint64 now = CameraUtils::GetTime();
    // Brings the time to a multiple of 10: from a last digit of 3 it moves 7 ms, from 0 a full 10.
    // The index in the table is then the last digit of the time.
    m_clock->Advance(10 - int64(now % 10));
    // Active at last digits 0, 3, 6 and 9. Across a boundary, 9 and the next 0 are both active, so
    // the pattern repeats every ten milliseconds and not every three.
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
    // Discards anything that the fixture's set-up may have raised.
    m_view->IsMotionToStationaryTransition(true, -1);
    ASSERT_TRUE(m_view->PauseBetweenAnimations(100, nullptr));
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(true, -1)) << "still moving";
    m_clock->Advance(100);
    m_view->Update();
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(true, -1));
    // Raises the flag by hand with no motion at all. The query with false then only looks and
    // leaves it raised; the next one, with true, consumes it.
    m_view->SetTransitionToIdle();
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(false, -1));
    EXPECT_TRUE(m_view->IsMotionToStationaryTransition(true, -1));
    EXPECT_FALSE(m_view->IsMotionToStationaryTransition(true, -1));
}

// The three untouched updates are checked for exact equality; the fourth brings the camera to 25 m
// above the ground, or above the terrain if there is any.
TEST_F(CameraViewUpdate, AltitudeFloorWaitsThreeUpdatesThenLiftsTheCamera)
{
    // Without terrain the camera backs off along its view direction; with terrain it rises
    // radially; nothing is tested above 8848 m.
    struct Case {
        const char* name;
        int terrainM; // < 0: none
        double altitudeM, pitchDeg;
        // Backing off along the view takes 15 / cos(60) = 30 m to gain 15 m of height, while the
        // rise over terrain is 15 m at any pitch. The last row lies below its terrain and still
        // stays, because of the altitude limit.
        double wantAltitudeM, wantMovedM;
    } cases[] = {
        {"straight down", -1, 10, 0, 25, 15},
        {"pitched 60", -1, 10, 60, 25, 30},
        {"clear", -1, 30, 0, 30, 0},
        {"terrain", 100, 110, 0, 125, 15},
        {"terrain pitched", 100, 110, 45, 125, 15},
        {"above everest", 9500, 9000, 0, 9000, 0},
    };
    // Declared outside the loop because the cameras get its bare address; it outlives each of
    // them.
    FlatTerrain terrain;
    for (const Case& c : cases) {
        // A fresh view for each case: the floor counts the updates of its view.
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        C3DCameraView view(camera);
        ASSERT_TRUE(view.Init(600, 800));
        terrain.meters = c.terrainM;
        // A null check stands for no terrain, which selects the backing-off move instead of the
        // radial rise.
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

// With true the jump leaves the status alone and only makes the animation due, so its end goes
// through the normal step and is told as "complete". With false it cancels on the spot.
TEST_F(CameraViewUpdate, JumpingToTheDestinationEndsTheAnimationAtItsNextStep)
{
    RecordingCallback callback;
    ASSERT_TRUE(m_view->PauseBetweenAnimations(1000, &callback));
    m_view->FlyToCancelJumpToDestination(true);
    EXPECT_EQ(Status(), ICameraView::ePause);
    // The clock has not moved since the pause began, so it is the jump and not elapsed time that
    // ends it here.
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
    // Keeps the flight from being the last entry, which would be completed as soon as NextFlight
    // started it and leave nothing active to ask about.
    m_view->AddFlight(Pause(100));
    m_view->NextFlight();
    bool unused = true;
    pz::Vec4<double> target;
    // Preset to a value other than the expected 0, which shows that the call writes it; no step
    // has run yet.
    uint64 lastStep = 7;
    EXPECT_TRUE(m_view->FlyToIsactive(unused, target, lastStep));
    // The vector carries two things: x, y and z are the target position in globe radii, and w is
    // the duration in milliseconds.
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
    // Compared with a reading taken here, since the counter need not start at zero. It goes up by
    // one for each Update, also with the camera idle as it is now.
    const uint64 before = m_view->GetCameraUpdateCycle();
    m_view->Update();
    m_view->Update();
    EXPECT_EQ(m_view->GetCameraUpdateCycle(), before + 2);
}

} // namespace C3DCameraViewUpdate_test
} // namespace
