// Tracking mode: the request guard, the setters that need tracking, values read back before
// they change, forced auto zoom, placement only when the object or its offsets move, and the
// hand-over of start and end to the object and the observers.
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <support/FakeCameraClock.h>
#include <support/FakeTrackedObject.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CameraTracking_test {

using Strings = std::vector<std::string>;

// Opens m_trackedTargetFunction to the tests, so that a camera can be given the fake object's
// function, or be left without one. Nothing else of Camera is changed.
class TrackingProbe : public Camera {
public:
    void SetTrackMethod(TTrackedTargetFunction f) { m_trackedTargetFunction = f; }
};

// Counts each notice whatever its type and arguments, so a test can tell one placement of the
// camera from none or from two.
class CountingListener : public UpdateListener {
public:
    void StateChanged(Type, unsigned long, long) override { ++count; }
    int count = 0;
};

// Keeps the words in the order they come. Comparing the whole list therefore also catches a second
// call, or a "complete" beside a "canceled".
class RecordingCallback : public ICameraMovementEventCompletedCallback {
public:
    void onComplete() override { told.push_back("complete"); }
    void onCanceled() override { told.push_back("canceled"); }
    Strings told;
};

// Gives each test its own clock, camera and fake object. The camera is handed plain pointers to
// m_object, m_observer and m_listener, which belong to the fixture, so those three have to outlive
// it.
class CameraTrackingTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The fake clock is in place before the camera exists, so a time read while the camera is
        // built or initialised is already the fake one.
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000, 5000));
        m_camera.reset(new TrackingProbe());
        // The 7 is the camera id; it comes back as cameraId in the requests the object receives.
        m_camera->Init(nullptr, nullptr, pz::StringW(), 7);
        m_camera->RegisterUpdateListener(&m_listener, UpdateListener::eUpdateScene);
        m_camera->GetTrackTouchControllers().push_back(&m_observer);
        // Position and orientation are built from the same longitude and latitude. SetPosition
        // alone, as a later test uses it, leaves the orientation of the old place.
        m_object.SetPosition(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.0, 20.0)));
        m_object.SetOrientation(CameraUtils::GetSurfaceObjQuatForLonLatHeadingTiltDeg(pz::Vec2<double>(10.0, 20.0), 30.0, 90.0));
        m_camera->SetTrackMethod(m_object.TrackMethod());
    }
    void TearDown() override
    {
        // The camera goes first, while the clock, the platform and the objects it points to are
        // still there.
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    TrackingProbe& Cam() { return *m_camera; }
    // Tracking the object, with the records of getting there cleared.
    void Track()
    {
        // The assertion below leaves this helper alone, not the test that called it: after a
        // failed start the records stay uncleared and the test runs on, so its later failures
        // follow from the first one.
        Cam().SetTrackingMode(&m_object);
        ASSERT_EQ(ICameraView::eTracking, Cam().GetFlightStatus());
        m_object.requests.clear();
        m_observer.told.clear();
        m_listener.count = 0;
    }
    // Where the camera stands for the object's pose and answers.
    void ExpectPlacedAtObject()
    {
        // The expected pose is computed by the camera's own function from what the object holds at
        // this moment. This proves that the camera was placed with the current values, not that
        // the geometry behind them is right.
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        Cam().ComputeDestinationPositionAndOrientation(m_object.GetPosition(), m_object.GetOrientation(),
                                                       pz::Vec3<double>(m_object.heading, m_object.pitch, m_object.distance), pos, q,
                                                       false);
        EXPECT_NEAR(0.0, (Cam().GetPosition() - pos).Length(), 1e-12);
        const pz::Quat<double>& now = Cam().GetOrientation();
        // Compares component by component, so a quaternion with all signs turned would fail here
        // although it stands for the same rotation.
        EXPECT_NEAR(0.0, std::fabs(q.x - now.x) + std::fabs(q.y - now.y) + std::fabs(q.z - now.z) + std::fabs(q.w - now.w), 1e-12);
    }

    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<TrackingProbe> m_camera;
    qortest::FakeTrackedObject m_object;
    qortest::RecordingTrackingObserver m_observer;
    CountingListener m_listener;
};

TEST_F(CameraTrackingTest, StartingFollowsTheObjectAtItsOffsets)
{
    // An empty scene node pointer and a function that leaves its arguments alone are enough here;
    // the other tests start tracking without this call.
    m_camera->InitTrackingMode(pz::weak_ptr<ISceneNode>(), [](double&, std::tuple<double, double, double>&) {});
    Cam().SetTrackingMode(&m_object);
    EXPECT_EQ(ICameraView::eTracking, Cam().GetFlightStatus());
    EXPECT_EQ(&m_object, Cam().GetFocusObject());
    // Asked whether it follows, told to, then asked for its pose.
    EXPECT_EQ(std::vector<int>({22, 23, 6}), m_object.Codes());
    // The value sent with code 23 is the switch itself: 1 starts the object, 0 stops it, as the
    // test of the lost position shows.
    EXPECT_EQ(1, m_object.requests[1].value);
    EXPECT_EQ(1, m_object.active);
    for (const auto& r : m_object.requests) {
        EXPECT_EQ(7, r.cameraId);
        EXPECT_FALSE(r.easingSet) << r.code;
    }
    ExpectPlacedAtObject();
    // The exact number of notices while starting is left open. Track() sets the count back to 0,
    // so later tests can count exactly.
    EXPECT_GT(m_listener.count, 0);
    EXPECT_TRUE(Cam().IsTrackingMode(false));
    // A start leaves nothing in the observer's record, which is why the tests below can expect
    // "exitTracking" or "enterManual" as its first entry.
    EXPECT_TRUE(m_observer.told.empty());
}

TEST_F(CameraTrackingTest, WithoutAnObjectOrATrackMethodNothingIsSent)
{
    struct {
        const char* what;
        bool focus, method;
    } const cases[] = {{"no focus object", false, true}, {"no track method", true, false}};
    for (const auto& c : cases) {
        // A bare camera instead of the fixture's, which already has a track method. Here the row
        // alone decides which half is present.
        TrackingProbe camera;
        if (c.focus)
            camera.SetFocusObject(&m_object);
        if (c.method)
            camera.SetTrackMethod(m_object.TrackMethod());
        // The status is set by hand, without SetTrackingMode, so that the calls below fail for the
        // missing half and not because the camera is not tracking.
        camera.SetFlightStatus(ICameraView::eTracking);
        m_object.requests.clear();
        pz::Vec3<double> offsets;
        pz::Vec2<double> angles;
        ICamera::trackingAutoZoomStates state;
        bool flag = false;
        EXPECT_FALSE(camera.GetTrackingModeOffsets(offsets, angles, state)) << c.what;
        EXPECT_FALSE(camera.SetTrackingModeHeading(10.0, ICamera::eTrackingValueUserAdjusted)) << c.what;
        EXPECT_FALSE(camera.IsTrackingActive(flag)) << c.what;
        EXPECT_FALSE(camera.SetTrackingActive(true)) << c.what;
        EXPECT_TRUE(m_object.requests.empty()) << c.what;
        // The tracking step finds no pose and ends tracking.
        camera.TrackingStep(false);
        EXPECT_EQ(ICameraView::eIdle, camera.GetFlightStatus()) << c.what;
    }
}

TEST_F(CameraTrackingTest, SettersRefuseWhileNotTrackingAndSendNothing)
{
    using T = ICamera::trackingValueType;
    const T type = ICamera::eTrackingValueUserAdjusted;
    // The calls are kept as functions so that the very same ones run twice, first refused and then
    // accepted. The values differ from what the fake object starts with, or are forced, since an
    // equal value would be refused as well.
    const std::vector<std::pair<const char*, std::function<bool()>>> setters = {
        {"pitch", [&] { return Cam().SetTrackingModePitch(30.0, type); }},
        {"heading", [&] { return Cam().SetTrackingModeHeading(30.0, type); }},
        {"distance", [&] { return Cam().SetTrackingModeDistance(300.0, type); }},
        {"height", [&] { return Cam().SetTrackingModeHeight(300.0, type); }},
        {"ground distance", [&] { return Cam().SetTrackingModeGroundDistance(300.0, type); }},
        {"fixed height", [&] { return Cam().SetFixedHeightTrackingMode(true); }},
        {"turn distance", [&] { return Cam().SetTrackingModeEasingStartDistanceToTurnMeters(50.0); }},
        {"turn time", [&] { return Cam().SetTrackingModeEasingStartTimeToTurnMSec(50.0); }},
        {"easing", [&] { return Cam().SetTrackingModeEasingFunction(ICameraView::EasingCubicIn); }},
        {"auto zoom", [&] { return Cam().SetTrackingModeAutoZoomState(ICamera::eTrackingAutoZoomManuallyAdjusted, true, 8000); }},
        {"auto rotation", [&] { return Cam().SetTrackingModeAutoRotationState(ICamera::eTrackingAutoZoomManuallyAdjusted, true, 8000); }},
    };
    // With the focus object set here and the track method set in SetUp(), the flight status is the
    // one thing still missing.
    Cam().SetFocusObject(&m_object);
    for (const auto& s : setters) {
        EXPECT_FALSE(s.second()) << s.first;
        EXPECT_TRUE(m_object.requests.empty()) << s.first;
    }
    // The same setters go through while tracking.
    Track();
    for (const auto& s : setters) {
        m_object.requests.clear();
        EXPECT_TRUE(s.second()) << s.first;
        EXPECT_FALSE(m_object.requests.empty()) << s.first;
    }
    // Reading the fields back shows that each value reached its own slot. The heading, pitch and
    // distances arrive as doubles, the two turn limits as whole numbers.
    EXPECT_EQ(30.0, m_object.pitch);
    EXPECT_EQ(30.0, m_object.heading);
    EXPECT_EQ(300.0, m_object.distance);
    EXPECT_EQ(300.0, m_object.height);
    EXPECT_EQ(300.0, m_object.groundDistance);
    EXPECT_EQ(1, m_object.fixedHeight);
    EXPECT_EQ(50, m_object.turnDistance);
    EXPECT_EQ(50, m_object.turnTime);
    EXPECT_EQ(ICameraView::EasingCubicIn, m_object.easing);
    EXPECT_EQ(2, m_object.autoZoom);
    EXPECT_EQ(2, m_object.autoRotation);
}

TEST_F(CameraTrackingTest, AnOffsetSetterSendsItsSlotAndPlacesTheCamera)
{
    Track();
    ASSERT_TRUE(Cam().SetTrackingModeDistance(2500.0, ICamera::eTrackingValueManualTarget));
    // Code 3 carries the distance and 6 asks for the pose again, so the camera is placed within
    // the setter and does not wait for the next frame.
    ASSERT_EQ(std::vector<int>({3, 6}), m_object.Codes());
    EXPECT_EQ(2500.0, m_object.requests[0].distance);
    EXPECT_EQ(ICamera::eTrackingValueManualTarget, m_object.requests[0].value);
    ExpectPlacedAtObject();
    EXPECT_EQ(1, m_listener.count);

    // Refused: false, and the camera stays.
    const pz::Vec3<double> before = Cam().GetPosition();
    // Makes the object refuse code 2, the heading. No code 6 may follow, because a refused value
    // gives no reason to place the camera.
    m_object.refuse.insert(2);
    m_object.requests.clear();
    EXPECT_FALSE(Cam().SetTrackingModeHeading(90.0, ICamera::eTrackingValueUserAdjusted));
    EXPECT_EQ(std::vector<int>({2}), m_object.Codes());
    // Compared exactly: even a placement at the same pose could disturb the last digits.
    EXPECT_EQ(before, Cam().GetPosition());
    // NaN is refused before anything is sent.
    m_object.requests.clear();
    EXPECT_FALSE(Cam().SetTrackingModePitch(std::numeric_limits<double>::quiet_NaN(), ICamera::eTrackingValueUserAdjusted));
    EXPECT_TRUE(m_object.requests.empty());
}

TEST_F(CameraTrackingTest, AnEqualValueSendsNothingUnlessForced)
{
    Track();
    // The values match what the fake object answers at the start. A setter first sends the
    // getter's code and stops when the answer equals the new value.
    struct {
        const char* what;
        std::function<bool()> set;
        int getter, setter;
    } const cases[] = {
        {"fixed height", [&] { return Cam().SetFixedHeightTrackingMode(false); }, 7, 8},
        {"turn distance", [&] { return Cam().SetTrackingModeEasingStartDistanceToTurnMeters(200.9); }, 9, 10},
        {"turn time", [&] { return Cam().SetTrackingModeEasingStartTimeToTurnMSec(3000.0); }, 11, 12},
        {"easing", [&] { return Cam().SetTrackingModeEasingFunction(ICameraView::easingType(1)); }, 13, 14},
        {"auto zoom", [&] { return Cam().SetTrackingModeAutoZoomState(ICamera::eTrackingAutoZoomAutomatic, false, 0); }, 15, 16},
        {"auto rotation", [&] { return Cam().SetTrackingModeAutoRotationState(ICamera::eTrackingAutoZoomAutomatic, false, 0); }, 17, 18},
        {"demo", [&] { return Cam().SetTrackingDemoMode(false, false, false); }, 19, 20},
        {"active", [&] { return Cam().SetTrackingActive(true); }, 22, 23},
    };
    for (const auto& c : cases) {
        m_object.requests.clear();
        // False means "nothing was changed" here, not that something failed. A caller cannot tell
        // the two apart by the return value.
        EXPECT_FALSE(c.set()) << c.what;
        EXPECT_EQ(std::vector<int>({c.getter}), m_object.Codes()) << c.what;
    }
    // A getter that fails stops the setter as well.
    m_object.refuse.insert(13);
    m_object.requests.clear();
    EXPECT_FALSE(Cam().SetTrackingModeEasingFunction(ICameraView::EasingCubicIn));
    EXPECT_EQ(std::vector<int>({13}), m_object.Codes());
}

TEST_F(CameraTrackingTest, ForcedManualZoomIsSentAgainAndToldAgain)
{
    Track();
    // The second round asks for a state the object already has. Force is what gets it past the
    // comparison.
    for (int round = 0; round < 2; ++round) {
        m_object.requests.clear();
        ASSERT_TRUE(Cam().SetTrackingModeAutoZoomState(ICamera::eTrackingAutoZoomManuallyAdjusted, true, 8000)) << round;
        // Force does not skip the read: code 15 is still sent before 16, and 6 then places the
        // camera.
        ASSERT_EQ(std::vector<int>({15, 16, 6}), m_object.Codes()) << round;
        EXPECT_EQ(2, m_object.requests[1].value);
        // The 8000 travels in the distance field of the request, as this code has no field of its
        // own for it.
        EXPECT_EQ(8000.0, m_object.requests[1].distance);
    }
    EXPECT_EQ(Strings({"enterManual", "enterManual"}), m_observer.told);
    EXPECT_TRUE(Cam().IsManuallyAdjustedTrackingMode());
    // Unforced, the same state is not sent; back to automatic ends the manual adjustment.
    EXPECT_FALSE(Cam().SetTrackingModeAutoZoomState(ICamera::eTrackingAutoZoomManuallyAdjusted, false, 8000));
    // No force is needed, since automatic differs from the manual state the object now holds.
    ASSERT_TRUE(Cam().SetTrackingModeAutoZoomState(ICamera::eTrackingAutoZoomAutomatic, false, 0));
    EXPECT_EQ(Strings({"enterManual", "enterManual", "exitManual"}), m_observer.told);
    EXPECT_FALSE(Cam().IsManuallyAdjustedTrackingMode());
}

TEST_F(CameraTrackingTest, OutOfRangeValuesAreRefusedWithoutARequest)
{
    Track();
    EXPECT_FALSE(Cam().SetTrackingModeEasingStartDistanceToTurnMeters(-1.0));
    EXPECT_FALSE(Cam().SetTrackingModeEasingStartTimeToTurnMSec(-0.5));
    // Sent as an int: what it cannot hold is refused too.
    for (double tooLarge : {2147483648.0, 1e12, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(Cam().SetTrackingModeEasingStartDistanceToTurnMeters(tooLarge)) << tooLarge;
        EXPECT_FALSE(Cam().SetTrackingModeEasingStartTimeToTurnMSec(tooLarge)) << tooLarge;
    }
    EXPECT_FALSE(Cam().SetTrackingModeEasingFunction(ICameraView::easingType(31)));
    EXPECT_FALSE(Cam().SetTrackingModeEasingFunction(ICameraView::easingType(-1)));
    // Force is on, so these refusals come from the range test and not from the rule about equal
    // values.
    EXPECT_FALSE(Cam().SetTrackingModeAutoZoomState(ICamera::trackingAutoZoomStates(0), true, 0));
    EXPECT_FALSE(Cam().SetTrackingModeAutoRotationState(ICamera::trackingAutoZoomStates(3), true, 0));
    // One check covers all the calls above, as the list has been growing since Track(). It holds
    // no getter code either, so the range is tested before the old value is read.
    EXPECT_TRUE(m_object.requests.empty());
}

TEST_F(CameraTrackingTest, GettersReadTheirSlots)
{
    Track();
    // Each slot gets a different number, so two slots mixed up would show. The offsets come back
    // as distance, ground distance and height, the angles as heading and pitch.
    m_object.heading = 12.0;
    m_object.pitch = 34.0;
    m_object.distance = 560.0;
    m_object.groundDistance = 78.0;
    m_object.height = 90.0;
    m_object.autoZoom = 2;
    pz::Vec3<double> offsets;
    pz::Vec2<double> angles;
    ICamera::trackingAutoZoomStates state = ICamera::eTrackingAutoZoomAutomatic;
    ASSERT_TRUE(Cam().GetTrackingModeOffsets(offsets, angles, state));
    EXPECT_EQ(pz::Vec3<double>(560.0, 78.0, 90.0), offsets);
    EXPECT_EQ(pz::Vec2<double>(12.0, 34.0), angles);
    EXPECT_EQ(ICamera::eTrackingAutoZoomManuallyAdjusted, state);

    m_object.demo[1] = true;
    // Each flag starts as the opposite of what is expected, so one that is not written fails the
    // test.
    bool a = true, b = false, c = true;
    ASSERT_TRUE(Cam().IsTrackingDemoMode(a, b, c));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_FALSE(c);

    // The default pose brings the heading into [0, 360].
    struct {
        // -30 gains a full turn and gives 330, 400 loses one and gives 40. 360 is inside the range
        // and stays 360 instead of becoming 0.
        double heading, expected;
    } const headings[] = {{-30.0, 330.0}, {400.0, 40.0}, {360.0, 360.0}, {0.0, 0.0}};
    for (const auto& h : headings) {
        m_object.heading = h.heading;
        pz::Vec3<double> defaultPosition, objectPosition;
        pz::Quat<double> objectOrientation;
        pz::Vec2<double> headingPitch;
        double distance = 0.0, objectHeading = 0.0;
        ASSERT_TRUE(Cam().GetTrackingModeDefaultPositionOrientation(defaultPosition, objectPosition, objectOrientation, headingPitch,
                                                                    distance, objectHeading));
        EXPECT_EQ(h.expected, headingPitch.x) << h.heading;
        EXPECT_EQ(m_object.GetPosition(), defaultPosition);
        pz::Vec3<double> p = m_object.GetPosition();
        pz::Quat<double> o = m_object.GetOrientation();
        // The object's heading comes from its position and orientation, not from the heading it
        // answers, which goes into headingPitch.x.
        EXPECT_EQ(Cam().GetHeadingDegForTargetObj(p, o, true), objectHeading);
        EXPECT_EQ(560.0, distance);
    }
}

TEST_F(CameraTrackingTest, AnUnmovingObjectCausesNoUpdate)
{
    Track();
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    const pz::Vec3<double> before = Cam().GetPosition();
    for (int frame = 0; frame < 3; ++frame) {
        // Time moves on between the frames, which shows that a later time alone is no reason to
        // place the camera.
        m_clock->Advance(16);
        EXPECT_FALSE(Cam().GetNextFramePositionAndOrientation(nullptr, pos, q));
    }
    EXPECT_EQ(0, m_listener.count);
    EXPECT_EQ(before, Cam().GetPosition());
    // A moved object, or a changed answer, moves the camera once.
    m_object.SetPosition(CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10.5, 20.0)));
    Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
    EXPECT_EQ(1, m_listener.count);
    ExpectPlacedAtObject();
    // The object stays where it is and just answers another pitch. The first frame places the
    // camera and the second finds nothing new, so the count goes from 1 to 2 and not to 3.
    m_object.pitch = 60.0;
    Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
    Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
    EXPECT_EQ(2, m_listener.count);
    ExpectPlacedAtObject();
}

TEST_F(CameraTrackingTest, TrackingAgainAnUnmovedObjectPlacesTheCamera)
{
    Track();
    Cam().FlyToCancel();
    // The camera is moved away while the object stays put. If the pose remembered from the first
    // tracking survived the restart, the next frame would see no change and leave the camera at
    // (0, 0, 2).
    ASSERT_TRUE(Cam().SetPosition(pz::Vec3<double>(0.0, 0.0, 2.0), false));
    // Still following by itself: switching it on places nothing.
    m_object.active = 1;
    Cam().SetTrackingMode(&m_object);
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
    ExpectPlacedAtObject();
}

TEST_F(CameraTrackingTest, ALostPositionEndsTrackingAndTheObjectIsToldToStop)
{
    Track();
    m_object.hasPosition = false;
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    Cam().GetNextFramePositionAndOrientation(nullptr, pos, q);
    EXPECT_EQ(ICameraView::eIdle, Cam().GetFlightStatus());
    EXPECT_EQ(Strings({"exitTracking"}), m_observer.told);
    // The failed pose request ends the tracking. The object is still asked whether it follows and
    // is then switched off, so it does not go on following without a camera.
    EXPECT_EQ(std::vector<int>({6, 22, 23}), m_object.Codes());
    EXPECT_EQ(0, m_object.requests[2].value);
    EXPECT_EQ(0, m_object.active);
}

TEST_F(CameraTrackingTest, TrackingReplacesAFlightAndItsCallbackHearsItWasCanceled)
{
    RecordingCallback callback;
    ASSERT_TRUE(Cam().LinearFly(pz::Vec3<double>(0.0, 0.0, 2.0), 1000.0, &callback, ICameraView::EasingLinear));
    Cam().SetTrackingMode(&m_object);
    // The callback hears one word: canceled, with no complete after it.
    EXPECT_EQ(Strings({"canceled"}), callback.told);
    EXPECT_EQ(ICameraView::eTracking, Cam().GetFlightStatus());
    // Tracking anew: the observers hear the old tracking end, and the object is stopped and
    // started again.
    m_object.requests.clear();
    Cam().SetTrackingMode(&m_object);
    EXPECT_EQ(Strings({"exitTracking"}), m_observer.told);
    // The first 22, 23 pair stops the object and the second starts it. In the other order it would
    // end up switched off with the camera still tracking.
    EXPECT_EQ(std::vector<int>({22, 23, 22, 23, 6}), m_object.Codes());
    EXPECT_EQ(1, m_object.active);
}

TEST_F(CameraTrackingTest, OnOffChangesNeedTheirConfirmation)
{
    Track();
    // The object now answers the switch with 0. The setter takes that as not confirmed: it returns
    // false and does not ask for the pose.
    m_object.onOffAnswer = 0;
    m_object.requests.clear();
    EXPECT_FALSE(Cam().SetTrackingDemoMode(true, false, true));
    EXPECT_EQ(std::vector<int>({19, 20}), m_object.Codes());
    // The three flags travel as numbers in fields meant for other values: true, false, true become
    // 1, 0 and 1 in heading, pitch and distance.
    EXPECT_EQ(1.0, m_object.requests[1].headingPitch.x);
    EXPECT_EQ(0.0, m_object.requests[1].headingPitch.y);
    EXPECT_EQ(1.0, m_object.requests[1].distance);
    EXPECT_FALSE(Cam().SetTrackingActive(false));
    EXPECT_EQ(1, m_object.active);

    // With 24 as the answer the same call is confirmed, so the pose is requested and the flags
    // reach the object.
    m_object.onOffAnswer = 24;
    m_object.requests.clear();
    EXPECT_TRUE(Cam().SetTrackingDemoMode(true, false, true));
    EXPECT_EQ(std::vector<int>({19, 20, 6}), m_object.Codes());
    EXPECT_TRUE(m_object.demo[0] && !m_object.demo[1] && m_object.demo[2]);
    EXPECT_TRUE(Cam().SetTrackingActive(false));
    EXPECT_EQ(0, m_object.active);
}

TEST_F(CameraTrackingTest, ObserversMayLeaveWhileTheyAreTold)
{
    // Empties the camera's own list from inside the notice. A loop running over that list would be
    // left with invalid iterators, so the observers have to be told from a copy.
    struct Leaving : qortest::RecordingTrackingObserver {
        pz::vector<ICameraTrackingObserver*>* list = nullptr;
        void OnExitTracking() override
        {
            RecordingTrackingObserver::OnExitTracking();
            list->clear();
        }
    } leaving;
    // The fixture's observer is taken out and added again behind the leaving one. Just an observer
    // that comes later can show whether the round goes on after the list was emptied.
    Cam().GetTrackTouchControllers().clear();
    leaving.list = &Cam().GetTrackTouchControllers();
    Cam().GetTrackTouchControllers().push_back(&leaving);
    Cam().GetTrackTouchControllers().push_back(&m_observer);
    Track();
    Cam().FlyToCancel();
    EXPECT_EQ(Strings({"exitTracking"}), leaving.told);
    EXPECT_EQ(Strings({"exitTracking"}), m_observer.told);
    EXPECT_TRUE(Cam().GetTrackTouchControllers().empty());
}

} // namespace CameraTracking_test
} // namespace
