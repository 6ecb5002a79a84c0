// Starting to follow the position on a map view, and the tilt used while following.
#include "support/FollowingViewDoubles.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mapview_following_test {

using qortest::Journal;
using qortest::PreferencesSceneView;
using TRecord = qorImpl::CPositionTrackerSceneObject::TRecord;
using Tracker = qorImpl::CPositionTrackerSceneObject;
// The two values take different paths below: with 0 the flight lasts 0 ms and gets no callback,
// with 1 the duration is brought into range and the listener is served.
const qor::EAnimation kNone = static_cast<qor::EAnimation>(0);
const qor::EAnimation kLinear = static_cast<qor::EAnimation>(1);

using qortest::PlacedTracker;

// Keeps the reports in order as short texts, such as "start" and "done 0". The flag of the start
// and the text of the completion are ignored.
class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { heard.push_back("start"); }
    void notifyComplete(int result, qor::String) override { heard.push_back("done " + std::to_string(result)); }
    Journal heard;
};

class MapViewFollowing : public qortest::FollowingViewTest {
protected:
    // Shortens the call for the tests and passes an empty adjusting function. A zoom level of -1
    // means none is given, and a null angle means the same for the angle. The answer is 0 when the
    // start is accepted, or a negative code.
    int Start(int zoomLevel, double* angle, qor::IMapSceneObject* object, qor::EAnimation animation = kNone,
              int durationMs = 0, qor::Listener<qor::IProgressListener> listener = {})
    {
        return m_view->StartFollowingPosition(animation, std::move(listener), zoomLevel, angle, durationMs, object, {});
    }
    // Looks up what the tracker holds for this fixture's camera. If there is no record the test
    // fails but goes on with an empty one, which is static so that the returned reference stays
    // valid.
    const TRecord& Record(const Tracker& tracker)
    {
        static const TRecord none;
        const TRecord* record = tracker.GetRecord(CameraId());
        EXPECT_NE(record, nullptr);
        return record ? *record : none;
    }
    // Gives the view's own state and not a copy, so tests can also write to it, for example to
    // name a tracked object without starting to follow it.
    qorImpl::CMapView::TRenderState& State() { return *m_view->GetRenderState(); }
};

TEST_F(MapViewFollowing, AZoomLevelGivesTheTrackerItsAltitudeAndIsKeptForALaterStartWithoutOne)
{
    PreferencesSceneView& scene = AttachDoubles();
    PlacedTracker tracker;
    ASSERT_EQ(Start(50, nullptr, &tracker), 0);
    ASSERT_EQ(scene.altitudesAsked.size(), 1u);
    // Level 50 is asked for as 50 / 4.9 = 10.204082. The same scale turns the scene's zoom level
    // 10 into the saved level 49 in a later test.
    EXPECT_FLOAT_EQ(scene.altitudesAsked[0], 10.204082f);
    // The product is formed in float and then widened. Near 10204 neighbouring floats lie about
    // 0.001 apart, which is why the heights are compared with a tolerance and not exactly.
    const double metres = double(10.204082f * 1000.f);
    const TRecord& record = Record(tracker);
    EXPECT_NEAR(record.m_current[Tracker::eHeight], metres, 1e-3);
    EXPECT_NEAR(record.m_manualTarget[Tracker::eHeight], metres, 1e-3);
    EXPECT_FALSE(record.m_autoZoomActive) << "a zoom level switches the automatic zoom off";
    EXPECT_EQ(record.m_autoZoomTimeToTurn, 10000.0);
    EXPECT_EQ(record.m_turnTarget[Tracker::eHeading], 0.0);
    EXPECT_EQ(record.m_turnTarget[Tracker::ePitch], 35.0);
    EXPECT_EQ(record.m_turnTarget[Tracker::eHeight], 110.0);
    EXPECT_FALSE(record.m_autoZoomFixedAngle);

    // The kept level serves a start without one.
    scene.altitudesAsked.clear();
    // A fresh tracker has no height from the first start, so the height it ends up with can come
    // from nothing but the level kept by the view.
    PlacedTracker next;
    ASSERT_EQ(Start(-1, nullptr, &next), 0);
    ASSERT_EQ(scene.altitudesAsked.size(), 1u);
    EXPECT_FLOAT_EQ(scene.altitudesAsked[0], 10.204082f);
    EXPECT_NEAR(Record(next).m_current[Tracker::eHeight], metres, 1e-3);
}

TEST_F(MapViewFollowing, WithoutAZoomLevelKeptTheTrackersHeightStays)
{
    PreferencesSceneView& scene = AttachDoubles();
    PlacedTracker tracker;
    tracker.CreateParameters(CameraId(), true);
    // The height of 300 is the value under test. No level has been given or kept, so it has to
    // come through the start unchanged, both in the record and in the flight.
    tracker.SetCurrentAnglesHeight(CameraId(), pz::Vec3<double>(-1, -1, 300));
    ASSERT_EQ(Start(-1, nullptr, &tracker), 0);
    EXPECT_TRUE(scene.altitudesAsked.empty());
    EXPECT_EQ(Record(tracker).m_current[Tracker::eHeight], 300.0);
    // Neither a level nor an angle: the flight starts from the tracker's own values.
    ASSERT_EQ(m_sphereCamera->flights.size(), 1u);
    EXPECT_EQ(m_sphereCamera->flights[0].start.z, 300.0);
}

TEST_F(MapViewFollowing, AnAngleAboveTheMaximumIsClampedForTheCameraAndStoredAsGiven)
{
    AttachDoubles();
    // What the tracker makes of a pitch as its follow target.
    const auto followPitch = [this](double pitch) {
        // A second tracker is given the pitch directly, and its result serves as the expected
        // value. The test thus doesn't depend on how a tracker changes a pitch before storing it.
        Tracker reference;
        reference.CreateParameters(CameraId(), true);
        reference.SetFollowAnglesHeightTargets(CameraId(), pz::Vec3<double>(0, pitch, 110));
        return Record(reference).m_followTarget[Tracker::ePitch];
    };
    PlacedTracker tracker;
    double angle = 100.0;
    ASSERT_EQ(Start(-1, &angle, &tracker), 0);
    const TRecord& record = Record(tracker);
    EXPECT_EQ(record.m_followTarget[Tracker::ePitch], followPitch(90.0));
    // Without this check the one above could pass with no clamping at all, if the tracker happened
    // to store 90 and 100 as the same value.
    EXPECT_NE(followPitch(90.0), followPitch(100.0)) << "the tracker tells the two apart";
    EXPECT_TRUE(record.m_autoZoomFixedAngle) << "an angle without a zoom level keeps the angle fixed";
    // The tracker got 90, but the view keeps the 100 it was given. The later start below reads
    // that value back and hands it over without clamping it.
    EXPECT_EQ(State().m_followViewAngle, 100.0);
    EXPECT_TRUE(State().m_followViewAngleSet);
    // With an angle the flight starts from the reference values.
    ASSERT_EQ(m_sphereCamera->flights.size(), 1u);
    EXPECT_EQ(m_sphereCamera->flights[0].start, pz::Vec3<double>(0, 0, 110));

    // A later start without an angle uses the stored one as it is.
    PlacedTracker next;
    ASSERT_EQ(Start(-1, nullptr, &next), 0);
    EXPECT_EQ(Record(next).m_followTarget[Tracker::ePitch], followPitch(100.0));
}

TEST_F(MapViewFollowing, TheFlightToTheMovingTargetCarriesTheObjectItsMethodsAndTheDuration)
{
    AttachDoubles();
    // Without animation the requested time is ignored and 0 is flown. With it, 0 and negative
    // values become 3000 ms, and other values are held between 500 and 10000: 100 becomes 500,
    // 20000 becomes 10000 and 1234 stays.
    const struct {
        qor::EAnimation animation;
        int requested;
        double flown;
    } cases[] = {{kNone, 5000, 0}, {kLinear, 0, 3000}, {kLinear, -7, 3000}, {kLinear, 100, 500},
                 {kLinear, 20000, 10000}, {kLinear, 1234, 1234}};
    for (const auto& c : cases) {
        // One camera serves all the cases, so its list is emptied to let the check for a single
        // flight hold in every pass.
        m_sphereCamera->flights.clear();
        PlacedTracker tracker;
        Progress progress;
        // The function writes 42 into the third value as a mark. Finding that number at the camera
        // later shows that the function was passed through and can be called.
        std::function<void(double&, std::tuple<double, double, double>&)> adjust =
            [](double&, std::tuple<double, double, double>& p) { std::get<2>(p) = 42; };
        ASSERT_EQ(m_view->StartFollowingPosition(c.animation, qor::Listener<qor::IProgressListener>(&progress), -1,
                                                 nullptr, c.requested, &tracker, adjust),
                  0);
        ASSERT_EQ(m_sphereCamera->flights.size(), 1u) << c.requested;
        const qortest::MovingTargetFlight& f = m_sphereCamera->flights[0];
        EXPECT_EQ(f.durationMs, c.flown) << c.requested;
        EXPECT_EQ(f.target, tracker.GetSphereObject().get());
        EXPECT_TRUE(f.hasTrackMethod);
        EXPECT_TRUE(f.hasPositionFunction);
        EXPECT_EQ(std::get<2>(m_sphereCamera->adjusted), 42.0) << "the application's function reaches the camera";
        EXPECT_EQ(f.easing, 10);
        // The callback stands between the flight and the listener, so an unanimated start has none
        // and its listener hears nothing, not even a completion.
        EXPECT_EQ(f.callback != nullptr, c.animation == kLinear) << c.requested;
        if (f.callback)
            f.callback->onComplete();
        EXPECT_EQ(progress.heard, c.animation == kLinear ? (Journal{"start", "done 0"}) : Journal{});
    }
}

TEST_F(MapViewFollowing, TheViewIsPreparedBeforeTheFlight)
{
    PreferencesSceneView& scene = AttachDoubles();
    // The camera's pitch and the scene's zoom are given values the test can recognise in the
    // view's state: 33 is saved as it is, and 10 is saved as 10 x 4.9 = 49.
    m_cameraView->pitch = 33.0;
    scene.zoomLevel = 10.f;
    PlacedTracker tracker;
    ASSERT_EQ(Start(-1, nullptr, &tracker), 0);
    // The order counts here: the clip is cleared before the screen position moves. The move is
    // animated although the start asked for no animation. The outer parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m_cameraView->asked, (Journal{"clear rect", "screen pos 0.5,0.75 animated"}));
    EXPECT_EQ(State().m_pitch, 33.0);
    EXPECT_EQ(State().m_savedZoom, 49);
    EXPECT_EQ(State().m_trackedObject, &tracker);
}

TEST_F(MapViewFollowing, AlreadyFollowingAnswersMinus10AfterUpdatingTheTracker)
{
    AttachDoubles();
    m_sphereCamera->tracking = true;
    PlacedTracker tracker;
    double angle = 40.0;
    // The answer -10 refuses the flight but not the settings. The tracker has already taken the
    // new angle by then: 40 is its follow pitch, while the turn pitch stays at 35.
    EXPECT_EQ(Start(20, &angle, &tracker), -10);
    EXPECT_TRUE(m_sphereCamera->flights.empty());
    const TRecord& record = Record(tracker);
    EXPECT_EQ(record.m_turnTarget[Tracker::ePitch], 35.0);
    EXPECT_EQ(record.m_followTarget[Tracker::ePitch], 40.0);
    EXPECT_EQ(record.m_autoZoomTimeToTurn, 10000.0);
}

TEST_F(MapViewFollowing, NothingToFollowAnswersMinus21)
{
    AttachDoubles();
    // This object exists but has no node to fly to. A null object is the other case: it stands for
    // the default tracker, and there is none here.
    qortest::JournalledModel gone(false);
    EXPECT_EQ(Start(-1, nullptr, nullptr), -21) << "no default tracker";
    EXPECT_EQ(Start(-1, nullptr, &gone), -21) << "an object whose node is gone";
    EXPECT_TRUE(m_sphereCamera->flights.empty());
}

TEST_F(MapViewFollowing, AnObjectThatIsNoTrackerIsFollowedWithoutTrackerSteps)
{
    AttachDoubles();
    qortest::JournalledModel model;
    double angle = 30.0;
    ASSERT_EQ(Start(40, &angle, &model, kLinear, 800), 0);
    // An object that is no tracker must get no commands. It still becomes the target of the
    // flight, with the requested 800 ms unchanged because it lies within the limits.
    EXPECT_TRUE(model.commands.empty());
    ASSERT_EQ(m_sphereCamera->flights.size(), 1u);
    EXPECT_EQ(m_sphereCamera->flights[0].target, model.GetSphereObject().get());
    EXPECT_EQ(m_sphereCamera->flights[0].durationMs, 800.0);
    EXPECT_EQ(State().m_followViewAngle, 30.0) << "the preference is kept all the same";
}

TEST_F(MapViewFollowing, ANotValidViewPostponesBehindPendingWorkElseAnswersMinus2)
{
    PlacedTracker tracker;
    // The view has no screen and nothing is pending that the start could wait for, so it is
    // refused at once.
    EXPECT_EQ(Start(-1, nullptr, &tracker), -2);

    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    // The delayed host leaves the view not yet valid after attaching. That is the state in which a
    // start is accepted with 0 and put off, as the next checks show.
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    double angle = 20.0;
    EXPECT_EQ(Start(-1, &angle, &tracker), 0);
    // Accepting the start must not touch the tracker yet: its record for this camera appears
    // during the render, when the view becomes valid and the postponed work runs.
    EXPECT_EQ(tracker.GetRecord(CameraId()), nullptr);
    EXPECT_EQ(screen->Render(), 0);
    ASSERT_TRUE(m_view->IsValid());
    const TRecord* record = tracker.GetRecord(CameraId());
    ASSERT_NE(record, nullptr) << "the postponed start ran";
    EXPECT_EQ(record->m_followTarget[Tracker::ePitch], 20.0);
}

// A scene object the application implements itself: never the engine's to follow.
class ForeignObject : public qor::IMapSceneObject {
public:
    // This and the members below are the least the interface asks for: fixed answers and setters
    // that change nothing. The test relies on the object's type and lifetime and not on what it
    // returns.
    const qor::ICoordinates& GetCoordinates() const override { return m_coordinates; }
    int SetCoordinates(const qor::ICoordinates&) override { return 0; }
    std::tuple<double, double, double, double> GetOrientation() const override { return {0, 0, 0, 1}; }
    int SetOrientation(const std::tuple<double, double, double, double>&) override { return 0; }
    void SetVisibility(bool) override {}
    bool GetVisibility() const override { return true; }
    int SetData(const qor::IList<qor::SceneObjectData>&) override { return 0; }
    int SetScaleFactor(double) override { return 0; }
    double GetScaleFactor() const override { return 1.0; }
    double GetMaxScaleFactor() const override { return 1.0; }
    int SaveState(qor::IDataBuffer&, const qor::ICamera*) const override { return -4; }
    int RestoreState(const qor::IDataBuffer&, const qor::ICamera*) override { return -4; }
    double GetTrackingObjectHeading(const qor::ICamera*) override { return 0.0; }
    double GetTrackingObjectPitch(const qor::ICamera*) override { return 0.0; }
    double GetTrackingObjectDistance(const qor::ICamera*) override { return 0.0; }
    double GetTrackingObjectZoomFactor(const qor::ICamera*) override { return 0.0; }
    // The object frees itself, so it has to be made with new, and no pointer to it may be used
    // after this call.
    void Release() override { delete this; }
    const pz::Vec4<int>& GetScreenRect() const override { return m_rect; }
    int GetType() const override { return 0; }
    pz::pair<pz::Vec3<double>, pz::Quat<double>>
    TrackMethod(pz::Vec2<double>&, double&, pz::Vec2<double>&, pz::Vec3<int>&,
                std::function<void(double&, std::tuple<double, double, double>&)>) override
    {
        return {};
    }

private:
    qorImpl::CCoordinates m_coordinates;
    pz::Vec4<int> m_rect{0, 0, 0, 0};
};

// The postponed start of an object the application implements holds nothing of it: gone before
// the view can draw, it is not reached, and nothing is followed.
TEST_F(MapViewFollowing, APostponedStartOfAnApplicationsOwnObjectNeverReachesIt)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    ForeignObject* object = new ForeignObject;
    EXPECT_EQ(Start(-1, nullptr, object), 0);
    // The object is gone before the render that runs the postponed start. A start that had kept
    // the pointer would then reach freed memory.
    object->Release();
    EXPECT_EQ(screen->Render(), 0);
    ASSERT_TRUE(m_view->IsValid());
    EXPECT_FALSE(m_view->IsFollowingPosition(true));
    EXPECT_TRUE(m_sphereCamera->flights.empty());
}

TEST_F(MapViewFollowing, PerspectiveSendsTheFollowedObjectItsPitch)
{
    PreferencesSceneView& scene = AttachDoubles();
    qortest::JournalledModel model;
    State().m_trackedObject = &model;
    // The first command, "0/0", is a question. The answer 24 lets the others follow, while 21 ends
    // the exchange there. An animated change sends "16/2" before the pitch and the pitch as "1/2",
    // an unanimated one sends just "1/1".
    const struct {
        int perspective;
        qor::EAnimation animation;
        int answer0;
        Journal commands;
    } cases[] = {
        {2, kLinear, 24, {"0/0", "16/2", "1/2 pitch 56"}},
        {1, kNone, 24, {"0/0", "1/1 pitch 56"}},
        {0, kNone, 24, {"0/0", "1/1 pitch 0"}},
        {1, kLinear, 21, {"0/0"}},
    };
    for (const auto& c : cases) {
        model.commands.clear();
        scene.asked.clear();
        model.answer0 = c.answer0;
        m_view->SetFollowPositionPerspective(static_cast<qor::EMapViewPerspective>(c.perspective), c.animation, {});
        EXPECT_EQ(model.commands, c.commands) << c.perspective << " " << c.answer0;
        EXPECT_EQ(scene.asked, Journal{"force update"});
        // The angle is stored whatever the object answered: the last case sends no pitch and still
        // leaves 56. Perspective 0 stores 0, the other two store 56.
        EXPECT_EQ(m_view->GetFollowPositionViewAngle(), c.perspective != 0 ? 56.0 : 0.0);
    }
}

TEST_F(MapViewFollowing, TheFollowViewAngleReachesTheFollowedObject)
{
    PreferencesSceneView& scene = AttachDoubles();
    qortest::JournalledModel model;
    State().m_trackedObject = &model;
    m_view->SetFollowPositionViewAngle(30.0, true);
    // Here "16/2" comes after the pitch and is sent with or without animation, unlike in the
    // perspective change, where it comes first and goes with animation alone.
    EXPECT_EQ(model.commands, (Journal{"0/0", "1/2 pitch 30", "16/2"}));
    model.commands.clear();
    m_view->SetFollowPositionViewAngle(120.0, false);
    // This setter does not limit the angle: 120 reaches the object as it is, whereas starting to
    // follow holds the camera's angle to 90.
    EXPECT_EQ(model.commands, (Journal{"0/0", "1/1 pitch 120", "16/2"}));
    EXPECT_EQ(m_view->GetFollowPositionViewAngle(), 120.0) << "stored unclamped";
    EXPECT_EQ(scene.asked, (Journal{"force update", "force update"}));
    EXPECT_TRUE(State().m_followViewAngleSet);
}

} // namespace mapview_following_test
