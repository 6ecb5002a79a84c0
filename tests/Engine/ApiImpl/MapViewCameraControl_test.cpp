// The map view's moves to a point: the perspective tilt, centring on coordinates (zoom table,
// durations, focus, defaults, postponed calls), on route instructions and traffic events, the
// camera keys and the visible stretch of a route, over a scene view, camera view and camera that
// record what they are asked.
#include "support/CameraControlScene.h"
#include "support/FakeCameraClock.h"
#include "support/ForeignRouteInstruction.h"
#include "support/MapViewFixture.h"
#include <API/MapSceneObject.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/SDK/SDKInternal.h>
#include <Routing/RoutingEngine.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewCameraControl_test {

using Strings = std::vector<std::string>;
// The enum values are cast from plain integers, so the tests pin the numbers a host passes. Later
// checks rely on this: animated is told apart by int(animation) != 0.
const qor::EAnimation kNone = static_cast<qor::EAnimation>(0);
const qor::EAnimation kAnimated = static_cast<qor::EAnimation>(1);
const qor::EMapViewPerspective kFlat = static_cast<qor::EMapViewPerspective>(0);
const qor::EMapViewPerspective kTilted = static_cast<qor::EMapViewPerspective>(1);
const qor::EKey kKeyC = static_cast<qor::EKey>(67);
const qor::EKeyAction kPressed = static_cast<qor::EKeyAction>(1);
const qor::EKeyAction kReleased = static_cast<qor::EKeyAction>(0);

using qortest::FlightCamera;
using RecordingCameraView = qortest::FlightCameraView;
using ScriptedView = qortest::FlightSceneView;
// Formats a number for an expected focus entry, so fractions that don't end, such as 301/800 and
// 201/600, can be compared as text.
inline std::string Num(double v) { return qortest::FlightNum(v); }

// Turns each report into one string, so a whole conversation with a listener is compared as an
// ordered list. A repeated, missing or misplaced report makes the lists differ.
class ProgressJournal : public qor::IProgressListener {
public:
    // The two spellings keep the flag visible. The expected lists hold plain "start", so a move
    // that claimed to have progress would fail them.
    void notifyStart(bool hasProgress) override { heard.push_back(hasProgress ? "start+" : "start"); }
    void notifyComplete(int result, qor::String hint) override
    {
        // A hint that isn't empty adds a suffix, so comparing with "done 0" or "done -3" also
        // checks that no hint came along.
        heard.push_back("done " + std::to_string(result) + (hint->GetLength() == 0 ? "" : " hint"));
    }
    Strings heard;
};

// --- the route objects behind instructions, events and routes ---

class Calculation : public CRoutingEngine {
public:
    // The state is set directly, so a route counts as calculated without any calculation having
    // run. SetReady(false) later takes it back to Idle.
    Calculation() : CRoutingEngine(nullptr) { m_state = Ready; }
    void SetReady(bool ready) { m_state = ready ? Ready : Idle; }
};

// Stands in for the drawn route and its turn arrows. The journal is held by reference, so several
// presentations can write to the same list and the order of hides and shows across routes stays
// visible. The list must outlive them.
class ArrowPresentation : public IRouteDataProvider {
public:
    ArrowPresentation(Strings& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // The arrow's place and heading go back through the two reference parameters. This is where
    // centring on an instruction gets its target from, so the test sets position and arrowHeading
    // beforehand.
    void ShowTurnArrow(unsigned index, qorImpl::CMapView*, pz::Vec2<int>& at, double& heading) override
    {
        m_journal.push_back(m_name + " show " + std::to_string(index));
        at = position;
        heading = arrowHeading;
    }
    void HideTurnArrow(unsigned index, qorImpl::CMapView*) override
    {
        m_journal.push_back(m_name + " hide " + std::to_string(index));
    }
    void AddToMapView(qorImpl::CMapView*, unsigned) override {}
    const dp::CDataProvider* GetWaypointsDataProvider() const override { return nullptr; }
    bool IsTrafficRouteLink(unsigned, unsigned) const override { return false; }
    bool IsTrafficRouteTile(unsigned) const override { return false; }
    // In map units, 3200000 to a degree, with x the longitude and y the latitude: {24000000,
    // 147200000} is 7.5 E, 46 N.
    pz::Vec2<int> position{0, 0};
    double arrowHeading = 0.0;

private:
    Strings& m_journal;
    std::string m_name;
};

// A route of points (map units) a metre apart per index; the interval is that of the visible ones.
class PointsRoute : public CRouteSys {
public:
    IRouteDataProvider* GetDataProvider() const override { return presentation; }
    const CRoutingEngine* GetRoutingEngine() const override { return calculation; }
    // Asks the predicate about every point and spans from the first visible index to the last,
    // times 100. Hidden points in between don't split the result: with points 0, 1, 2 and 4
    // visible it is 0 to 400. With none visible it returns a default interval.
    pz::Interval<int> GetRouteIntervalInsideArea(pz::function<bool, const pz::Vec2<int>&> visible,
                                                 const pz::Envelope<int>& area) const override
    {
        // The area is only recorded for the test to look at. The predicate alone decides which
        // points count.
        areaAsked = area;
        int first = -1, last = -1;
        for (size_t i = 0; i < points.size(); ++i)
            if (visible(points[i])) {
                if (first < 0)
                    first = int(i);
                last = int(i);
            }
        return first < 0 ? pz::Interval<int>() : pz::Interval<int>(first * 100, last * 100);
    }
    IRouteDataProvider* presentation = nullptr;
    const CRoutingEngine* calculation = nullptr;
    std::vector<pz::Vec2<int>> points;
    // Mutable because the const query above writes to it.
    mutable pz::Envelope<int> areaAsked{0, 0, 0, 0, false};
};

// Hands out a given route and index in place of values taken from a real route. A null route is
// allowed and is one of the tested cases.
class Instruction : public qorImpl::CRouteInstruction {
public:
    Instruction(pz::shared_ptr<CRouteSys> route, unsigned index) : m_route(std::move(route)), m_index(index) {}
    void GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& index) const override
    {
        route = m_route;
        index = m_index;
    }

private:
    pz::shared_ptr<CRouteSys> m_route;
    unsigned m_index;
};

// An event with a fixed place and bearing. The bearing is in radians, while the flights it leads
// to are checked in degrees. Both Assign overloads do nothing, so the values stay those of the
// constructor.
class RouteEvent : public qorImpl::CRouteTrafficEvent {
public:
    RouteEvent(double latitude, double longitude, float bearing) : m_at(latitude, longitude, 0.0), m_bearing(bearing) {}
    void Assign(const qor::ITrafficEvent&) override {}
    void Assign(const qor::IRouteTrafficEvent&) override {}
    qorImpl::CCoordinates GetReferencePoint() const override { return m_at; }
    float GetRouteBearing() const override { return m_bearing; }

private:
    qorImpl::CCoordinates m_at;
    float m_bearing;
};

// Wraps a live route for the public interface. A null pointer plays a route whose live part is
// absent, which the interval query answers with -15.
class ApiRoute : public qorImpl::CRoute {
public:
    explicit ApiRoute(pz::shared_ptr<CRouteSys> live) : m_live(std::move(live)) {}
    pz::shared_ptr<CRouteSys> GetRoutePtr() const override { return m_live; }

private:
    pz::shared_ptr<CRouteSys> m_live;
};

// A navigation service whose system is a member, so the pointer it returns is valid as long as the
// service is. The withRoute flag can be switched between key presses.
class RouteNavigation : public qorImpl::CNavigationService {
public:
    class System : public CNavigationSys {
    public:
        bool IsNavigationWithRoute() const override { return withRoute; }
        bool withRoute = true;
    };
    CNavigationSys* GetNavigationSys() override { return &system; }
    System system;
};

// Ties one recording camera, camera view and scene view together for the map view under test. They
// are built in SetUp but take effect only after Attach, so a test that skips Attach works on a
// view that is not valid.
class MapViewCameraControl : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it provides m_camera, whose address is stored
        // in the recording camera right below.
        qortest::MapViewTest::SetUp();
        m_flightCamera = pz::make_shared<FlightCamera>();
        m_flightCamera->SetCustomData(m_camera.get());
        m_cameraView = pz::make_shared<RecordingCameraView>(m_flightCamera);
        m_scripted = pz::make_shared<ScriptedView>(m_flightCamera, m_cameraView);
    }
    void TearDown() override
    {
        // The second map view gets its own scene view back before it is destroyed. Only then are
        // the recording objects released, and the base tears down last, since the recording camera
        // holds a plain pointer to m_camera.
        if (m_otherView) {
            m_otherView->Swap(m_otherReal);
            m_otherView.reset();
        }
        m_otherReal.reset();
        m_scripted.reset();
        m_cameraView.reset();
        m_flightCamera.reset();
        qortest::MapViewTest::TearDown();
    }
    ScriptedView& Attach()
    {
        // The rectangle is given in fractions of the screen, so the view covers all of it. With
        // the 800 x 600 size the expectations use, {400, 300} is the centre.
        AttachOver(m_scripted, {0.f, 0.f, 1.f, 1.f});
        return *m_scripted;
    }
    const FlightCamera::Flight& OnlyFlight() const
    {
        // EXPECT is used because ASSERT can't appear in a function that returns a value. Tests
        // that move several times clear the list before each move. The returned reference points
        // into that list, so it must not be used after a clear or a further flight.
        EXPECT_EQ(m_flightCamera->flights.size(), 1u);
        return m_flightCamera->flights.back();
    }
    // The shared call for tests that care about only one or two arguments. Coordinates take the
    // latitude first, whereas a recorded flight holds longitude first, so this place shows up as
    // (7.25, 46.5).
    void Centre(int zoom, int altitude, qor::EAnimation animation = kNone, qor::Listener<qor::IProgressListener> l = {},
                int duration = 0, qor::XyType<int> at = {400, 300})
    {
        m_view->CenterOnCoordinates(qorImpl::CCoordinates(46.5, 7.25, altitude), zoom, at, animation, std::move(l),
                                    duration);
    }

    pz::shared_ptr<FlightCamera> m_flightCamera;
    pz::shared_ptr<RecordingCameraView> m_cameraView;
    pz::shared_ptr<ScriptedView> m_scripted;
    std::unique_ptr<qortest::StyledMapView> m_otherView;
    pz::shared_ptr<IView> m_otherReal;
};

// --- centring on coordinates ---

TEST_F(MapViewCameraControl, ZoomLevelsGiveTheAltitudeOfTheirEngineLevel)
{
    ScriptedView& scene = Attach();
    // Zoom runs on a scale of 98 that maps to 20 engine levels: level = zoom * 20 / 98, so 49
    // gives 10. Zooms outside 0 to 97 are treated as 88, which gives about 17.96.
    const float level88 = 88.f * 20.f / 98.f;
    // The rows with altitude 800 show that the altitude is ignored unless the zoom is exactly -1:
    // zoom 30 keeps its own level, and both 98 and -2 still fall back to 88.
    const struct {
        int zoom, altitude;
        float level;
    } cases[] = {{0, 0, 0.f},       {49, 0, 10.f},      {97, 0, 97.f * 20.f / 98.f}, {-1, 0, level88},
                 {98, 0, level88},   {130, 0, level88},  {-7, 0, level88},            {30, 800, 30.f * 20.f / 98.f},
                 {98, 800, level88}, {-2, 800, level88}};
    for (const auto& c : cases) {
        scene.levelsAsked.clear();
        m_flightCamera->flights.clear();
        Centre(c.zoom, c.altitude);
        EXPECT_EQ(scene.levelsAsked, (std::vector<float>{c.level})) << c.zoom;
        // The flight must use the altitude the scene answered for the level. The scripted scene
        // answers 1000 per level, so zoom 49 flies to 10000.
        EXPECT_DOUBLE_EQ(OnlyFlight().headingPitchAltitude.z, double(c.level * 1000.f)) << c.zoom;
    }
    // These two lines pin the formula to literal numbers, as the table computes its expectations
    // with the same formula.
    EXPECT_FLOAT_EQ(97.f * 20.f / 98.f, 19.795918f);
    EXPECT_FLOAT_EQ(level88, 17.959183f);

    // Zoom -1 with an altitude above 0 flies to that altitude (truncated), without asking the scene.
    scene.levelsAsked.clear();
    // 1234.9 must arrive as 1234.0, so the fraction is dropped and not rounded up.
    m_flightCamera->flights.clear();
    m_view->CenterOnCoordinates(qorImpl::CCoordinates(46.5, 7.25, 1234.9), -1, {400, 300}, kNone, {}, 0);
    EXPECT_TRUE(scene.levelsAsked.empty());
    EXPECT_EQ(OnlyFlight().headingPitchAltitude.z, 1234.0);
}

TEST_F(MapViewCameraControl, FlightDurationsAndTheirReports)
{
    Attach();
    // Without animation the duration is 0 whatever was asked. With it, zero or a negative number
    // means 3000, and other requests are held between 500 and 10000: 100 becomes 500, 20000
    // becomes 10000 and 4000 stays.
    const struct {
        qor::EAnimation animation;
        int requested;
        double duration;
    } cases[] = {{kNone, 0, 0},        {kNone, 4000, 0},       {kAnimated, 0, 3000},   {kAnimated, -5, 3000},
                 {kAnimated, 100, 500}, {kAnimated, 20000, 10000}, {kAnimated, 4000, 4000}};
    for (const auto& c : cases) {
        ProgressJournal journal;
        m_flightCamera->flights.clear();
        Centre(40, 0, c.animation, &journal, c.requested);
        EXPECT_EQ(OnlyFlight().durationMs, c.duration) << c.requested;
        // Not animated: no callback, nothing heard. Animated: the start only until the camera ends.
        const bool animated = int(c.animation) != 0;
        EXPECT_EQ(OnlyFlight().callback != nullptr, animated) << c.requested;
        EXPECT_EQ(journal.heard, animated ? Strings{"start"} : Strings{}) << c.requested;
        // Ending the flight inside the loop delivers the report while this round's journal is
        // still alive. In the rounds without animation there is no callback, so ending changes
        // nothing.
        m_flightCamera->End(true);
        EXPECT_EQ(journal.heard, animated ? (Strings{"start", "done 0"}) : Strings{}) << c.requested;
    }
}

TEST_F(MapViewCameraControl, ANewMoveCancelsTheRunningOneOnceAndADeadListenerHearsNothing)
{
    // Result -3 stands for a move that was cut short and 0 for one that arrived. Each started move
    // must get exactly one of the two.
    Attach();
    ProgressJournal first, second, third;
    Centre(40, 0, kAnimated, &first);
    Centre(41, 0, kAnimated, &second);
    EXPECT_EQ(first.heard, (Strings{"start", "done -3"}));
    EXPECT_EQ(second.heard, Strings{"start"});
    // Arrived, and the next move at once: the arrival is reported, not a cancel.
    m_flightCamera->End(true);
    Centre(42, 0, kAnimated, &third);
    EXPECT_EQ(second.heard, (Strings{"start", "done 0"}));
    // Skipping the animation with nothing to follow it cancels the running move just as a new move
    // does.
    m_view->SkipAnimation(false);
    EXPECT_EQ(third.heard, (Strings{"start", "done -3"}));
    // The first journal is looked at again to show that later moves and the skip don't report its
    // cancel a second time.
    EXPECT_EQ(first.heard, (Strings{"start", "done -3"}));

    // A listener built from a shared pointer doesn't keep the object alive. Once the object is
    // gone, the flight is still made but gets no callback at all.
    auto gone = std::make_shared<ProgressJournal>();
    const qor::Listener<qor::IProgressListener> weak(gone);
    gone.reset();
    m_flightCamera->flights.clear();
    Centre(43, 0, kAnimated, weak);
    EXPECT_EQ(OnlyFlight().callback, nullptr);
}

TEST_F(MapViewCameraControl, TheCamerasOwnFlightsReportTheirEndAtTheFrameThatEndsThem)
{
    // The engine's camera and camera view in place of the recording ones: the reports come from
    // the frames, never from the call.
    qortest::ScopedFakeCameraClock clock;
    // Here real easing and timing run on the fake clock, so time passes only when the test
    // advances it.
    auto camera = pz::make_shared<Camera>();
    ASSERT_TRUE(camera->SetPosition(pz::Vec3<double>(0.0, 0.0, 2.0), false));
    auto cameraView = pz::make_shared<C3DCameraView>(camera);
    AttachOver(pz::make_shared<ScriptedView>(camera, cameraView), {0.f, 0.f, 1.f, 1.f});
    // The clock moves first and the update follows, so the update sees the new time. Advancing the
    // clock without an update would report nothing.
    auto frame = [&](int ms) {
        clock.Advance(ms);
        cameraView->Update();
    };

    ProgressJournal cut, arrived, next;
    Centre(40, 0, kAnimated, &cut, 1000);
    frame(400);
    EXPECT_EQ(cut.heard, Strings{"start"});
    // The move that is replaced hears its cancel straight away, with no frame in between. Arrival
    // is different and needs a frame.
    Centre(41, 0, kAnimated, &arrived, 1000);
    EXPECT_EQ(cut.heard, (Strings{"start", "done -3"}));
    EXPECT_EQ(arrived.heard, Strings{"start"});
    // The second move lasts 1000 ms from its own start. At 999 ms nothing is reported, and 2 ms
    // more takes it past the end.
    frame(999);
    EXPECT_EQ(arrived.heard, Strings{"start"});
    frame(2);
    EXPECT_EQ(arrived.heard, (Strings{"start", "done 0"}));
    // The next move at once leaves the arrival as it was reported.
    Centre(42, 0, kAnimated, &next, 1000);
    EXPECT_EQ(arrived.heard, (Strings{"start", "done 0"}));
    m_view->SkipAnimation(false);
    EXPECT_EQ(next.heard, (Strings{"start", "done -3"}));
    EXPECT_EQ(cut.heard, (Strings{"start", "done -3"}));
}

TEST_F(MapViewCameraControl, CentringStopsFollowingAndFliesWithTheSavedPitchAndEasing10)
{
    Attach();
    // No pitch is passed in the call below, so the camera view's current pitch has to end up both
    // in the flight and in the render state. The missing heading becomes 0.
    m_cameraView->pitch = 33.0;
    Centre(40, 0, kAnimated, {}, 0, {200, 150});
    const FlightCamera::Flight& f = OnlyFlight();
    EXPECT_EQ(f.lonLat, pz::Vec2<double>(7.25, 46.5));
    EXPECT_EQ(f.headingPitchAltitude.x, 0.0);
    EXPECT_EQ(f.headingPitchAltitude.y, 33.0);
    EXPECT_EQ(f.easing, 10);
    EXPECT_EQ(m_view->GetRenderState()->m_pitch, 33.0);
    // Following stops (the flight of a follow ends where it goes) before the focus is set.
    EXPECT_EQ(m_cameraView->asked, (Strings{"skip jump", "focus 0.25,0.25 animated"}));

    const double heading = 120.0, pitch = 12.5;
    m_flightCamera->flights.clear();
    // The overload with pointers takes heading and pitch separately, and a null pointer leaves one
    // out. Given values go to the flight unchanged, in degrees.
    m_view->CenterOnCoordinates(qorImpl::CCoordinates(-10.0, 20.0, 0), &heading, &pitch, 40, {400, 300}, kNone, {}, 0);
    EXPECT_EQ(OnlyFlight().headingPitchAltitude.x, 120.0);
    EXPECT_EQ(OnlyFlight().headingPitchAltitude.y, 12.5);
    EXPECT_EQ(OnlyFlight().lonLat, pz::Vec2<double>(20.0, -10.0));

    // A host holding only the map view interface reaches the same flight.
    m_flightCamera->flights.clear();
    qor::IMapView& api = *m_view;
    EXPECT_EQ(api.CenterOnCoordinates(qorImpl::CCoordinates(5.0, 6.0, 0), nullptr, &pitch, 40, {400, 300}, kNone, {}, 0),
              0);
    EXPECT_EQ(OnlyFlight().lonLat, pz::Vec2<double>(6.0, 5.0));
    EXPECT_EQ(OnlyFlight().headingPitchAltitude.y, 12.5);
}

TEST_F(MapViewCameraControl, TheFocusIsTheScreenPointOrTheCursorAsFractionsAfterThePixelRatio)
{
    // Points and cursor are multiplied by the pixel ratio before they are divided by the view size
    // in device pixels: 400 * 2 / 1600 = 0.5.
    m_host.pixelRatio = 2.0f;
    ScriptedView& scene = Attach();
    scene.viewSizes = {1600, 1200};
    // The cursor stands in when the point is {0, 0}: 80 * 2 / 1600 = 0.1 and 540 * 2 / 1200 = 0.9.
    // A point with only one zero, such as {800, 0} or {0, 60}, is used as it is.
    m_view->GetRenderState()->m_cursorPos[0] = 80;
    m_view->GetRenderState()->m_cursorPos[1] = 540;
    const struct {
        qor::XyType<int> at;
        qor::EAnimation animation;
        const char* focus;
    } cases[] = {{{0, 0}, kNone, "focus 0.1,0.9"},
                 {{400, 300}, kAnimated, "focus 0.5,0.5 animated"},
                 {{800, 0}, kNone, "focus 1,0"},
                 {{0, 60}, kAnimated, "focus 0,0.1 animated"}};
    for (const auto& c : cases) {
        m_cameraView->asked.clear();
        Centre(40, 0, c.animation, {}, 0, c.at);
        // Two entries are expected: the skip that stops following, then the focus at index 1. The
        // size is asserted so that reading index 1 is valid.
        ASSERT_EQ(m_cameraView->asked.size(), 2u);
        EXPECT_EQ(m_cameraView->asked[1], c.focus) << c.at.x << "," << c.at.y;
    }
}

TEST_F(MapViewCameraControl, EveryMapViewOnTheCameraGetsTheFocus)
{
    Attach();
    // A second view on another screen looking through the same camera.
    auto otherCameraView = pz::make_shared<RecordingCameraView>(m_flightCamera);
    auto otherScene = pz::make_shared<ScriptedView>(m_flightCamera, otherCameraView);
    m_otherView = std::make_unique<qortest::StyledMapView>();
    ASSERT_TRUE(m_otherView->Init());
    qorImpl::CScreen* screen = MakeScreen(m_otherHost);
    ASSERT_EQ(m_otherView->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
    // Swap returns the scene view that was there before. It is kept so that TearDown can put it
    // back.
    m_otherReal = m_otherView->Swap(otherScene);

    Centre(40, 0, kAnimated, {}, 0, {200, 450});
    // The other view receives the focus and nothing else. The skip goes only to the view on which
    // the move was called.
    EXPECT_EQ(otherCameraView->asked, Strings{"focus 0.25,0.75 animated"});
    EXPECT_EQ(m_cameraView->asked.back(), "focus 0.25,0.75 animated");
}

TEST_F(MapViewCameraControl, APostponedCentringKeepsItsArgumentsAndMissingAnglesComeBackAsNone)
{
    // Postponed calls need a live API handle when they run. Without this handle the later Render
    // would answer -39 instead of running them.
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    Attach();
    qorImpl::CScreen& screen = *m_screens.back();
    // Not valid while it waits: the first queued work gives the scene view back.
    const pz::shared_ptr<IView> scripted = m_view->Swap(nullptr);
    ASSERT_TRUE(m_view->AddDelayedInitBatch(pz::procedure<int>([this, scripted] { return m_view->Swap(scripted), 0; })));
    m_cameraView->pitch = 25.0;
    const double heading = 90.0, pitch = 40.0;
    ProgressJournal journal;
    m_view->CenterOnCoordinates(qorImpl::CCoordinates(1.0, 2.0, 0), nullptr, &pitch, 30, {400, 300}, kAnimated, &journal,
                                100);
    m_view->CenterOnCoordinates(qorImpl::CCoordinates(3.0, 4.0, 0), &heading, nullptr, 31, {400, 300}, kNone, {}, 0);
    // While the calls wait, not even a start is reported, so the listener hears of the move only
    // when it is carried out.
    EXPECT_TRUE(m_flightCamera->flights.empty());
    EXPECT_TRUE(journal.heard.empty());

    EXPECT_EQ(screen.Render(), 0);
    ASSERT_EQ(m_flightCamera->flights.size(), 2u);
    const FlightCamera::Flight& first = m_flightCamera->flights[0];
    EXPECT_EQ(first.lonLat, pz::Vec2<double>(2.0, 1.0));
    // The heading passed as null comes out as 0, while the given pitch of 40 is kept. Zoom 30 is
    // level 6.12, so the altitude is about 6122.
    EXPECT_EQ(first.headingPitchAltitude, pz::Vec3<double>(0.0, 40.0, double(30.f * 20.f / 98.f * 1000.f)));
    // The duration limits still apply to a postponed call: the 100 asked for becomes 500.
    EXPECT_EQ(first.durationMs, 500.0);
    const FlightCamera::Flight& second = m_flightCamera->flights[1];
    EXPECT_EQ(second.lonLat, pz::Vec2<double>(4.0, 3.0));
    EXPECT_EQ(second.headingPitchAltitude.x, 90.0);
    // The second call had no pitch, so it takes the camera view's 25 and not the 40 of the call
    // before it.
    EXPECT_EQ(second.headingPitchAltitude.y, 25.0);
    // The second move cut the first one short.
    EXPECT_EQ(journal.heard, (Strings{"start", "done -3"}));
}

TEST_F(MapViewCameraControl, APostponedPerspectiveTiltsOnceThePendingWorkHasRun)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    ScriptedView& scene = Attach();
    const pz::shared_ptr<IView> scripted = m_view->Swap(nullptr);
    ASSERT_TRUE(m_view->AddDelayedInitBatch(pz::procedure<int>([this, scripted] { return m_view->Swap(scripted), 0; })));
    ProgressJournal journal;
    m_view->SetMapViewPerspective(kTilted, kAnimated, &journal, -1);
    // The angle is stored at the time of the call, although the tilt itself waits for the frame.
    EXPECT_EQ(m_view->GetRenderState()->m_pitch, 56.0);
    EXPECT_TRUE(scene.tilts.empty());
    EXPECT_TRUE(journal.heard.empty());

    EXPECT_EQ(m_screens.back()->Render(), 0);
    ASSERT_EQ(scene.tilts.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.tilts[0].angleRad, 56.0 * M_PI / 180.0);
    // A request of -1 means the default, which is 1000 for an animated tilt.
    EXPECT_EQ(scene.tilts[0].durationMs, 1000);
    EXPECT_EQ(journal.heard, Strings{"start"});
    // The exchange empties the pending slot before the callback runs, so the same tilt can't be
    // completed twice.
    std::exchange(scene.pendingTilt, nullptr)->onComplete();
    EXPECT_EQ(journal.heard, (Strings{"start", "done 0"}));
}

TEST_F(MapViewCameraControl, PostponedCallsOfAGoneCanvasAnswerMinus39AndWithoutPendingWorkNothingHappens)
{
    // Nothing pending: the call is dropped and the later frame flies nowhere.
    ScriptedView& scene = Attach();
    // No batch is queued this time. Calls are postponed only behind work that is already pending,
    // so these two are dropped and restoring the scene view doesn't revive them.
    const pz::shared_ptr<IView> scripted = m_view->Swap(nullptr);
    Centre(40, 0);
    m_view->SetMapViewPerspective(kTilted, kNone, {}, -1);
    m_view->Swap(scripted);
    EXPECT_EQ(m_screens.back()->Render(), 0);
    EXPECT_TRUE(m_flightCamera->flights.empty());
    EXPECT_TRUE(scene.tilts.empty());
    // The angle is stored all the same.
    EXPECT_EQ(m_view->GetRenderState()->m_pitch, 56.0);

    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    m_view->Swap(nullptr);
    ASSERT_TRUE(m_view->AddDelayedInitBatch(pz::procedure<int>([this, scripted] { return m_view->Swap(scripted), 0; })));
    Centre(40, 0);
    // The handle goes away between the call and the frame. The map view itself lives on, as m_view
    // still holds it, but the postponed call no longer has a canvas to act for.
    handle.reset();
    EXPECT_EQ(m_screens.back()->Render(), -39);
    m_view->Swap(scripted);
    EXPECT_TRUE(m_flightCamera->flights.empty());
}

// --- perspective ---

TEST_F(MapViewCameraControl, PerspectiveTiltsAboutTheViewCentreWithItsDuration)
{
    // An odd size makes the centre fall on a half pixel. The tilt is expected about the whole
    // pixel (400, 300).
    m_host.viewportRect = {0, 0, 801, 601};
    ScriptedView& scene = Attach();
    // With -1 the duration is 1000 when animated and 0 when not, while 250 is used as given. The
    // last row passes the value 7, which is neither perspective, and it tilts to 56 like kTilted.
    const struct {
        qor::EMapViewPerspective perspective;
        qor::EAnimation animation;
        int requested, duration;
        double angle;
    } cases[] = {{kTilted, kAnimated, -1, 1000, 56.0},
                 {kFlat, kNone, -1, 0, 0.0},
                 {kFlat, kAnimated, 250, 250, 0.0},
                 {static_cast<qor::EMapViewPerspective>(7), kNone, 0, 0, 56.0}};
    for (const auto& c : cases) {
        ProgressJournal journal;
        scene.tilts.clear();
        m_cameraView->asked.clear();
        m_view->SetMapViewPerspective(c.perspective, c.animation, &journal, c.requested);
        EXPECT_EQ(m_view->GetRenderState()->m_pitch, c.angle);
        // The order matters, following is stopped before the focus is set. The skip is a plain one
        // here, whereas centring records "skip jump".
        EXPECT_EQ(m_cameraView->asked, (Strings{"skip", "focus 0.5,0.5"}));
        ASSERT_EQ(scene.tilts.size(), 1u);
        const ScriptedView::Tilt& t = scene.tilts[0];
        EXPECT_EQ(t.point, pz::Vec2<float>(400.f, 300.f));
        EXPECT_FALSE(t.level);
        EXPECT_DOUBLE_EQ(t.angleRad, c.angle * M_PI / 180.0);
        EXPECT_EQ(t.durationMs, c.duration);
        EXPECT_EQ(t.easing, 0);
        EXPECT_EQ(t.callback != nullptr, int(c.animation) != 0);
        EXPECT_EQ(journal.heard, int(c.animation) != 0 ? Strings{"start"} : Strings{});
        // A tilt without animation may leave nothing pending, so the slot is checked before it is
        // completed.
        if (scene.pendingTilt != nullptr)
            std::exchange(scene.pendingTilt, nullptr)->onComplete();
        EXPECT_EQ(journal.heard, int(c.animation) != 0 ? (Strings{"start", "done 0"}) : Strings{});
    }
}

TEST_F(MapViewCameraControl, PerspectiveWhileFollowingOnlyStoresAndATiltThatCannotStartReportsCancelled)
{
    ScriptedView& scene = Attach();
    // While the camera tracks an object, the call must not disturb it: no skip, no focus and no
    // tilt, only the stored angle.
    m_flightCamera->tracking = true;
    m_view->SetMapViewPerspective(kTilted, kAnimated, {}, -1);
    EXPECT_EQ(m_view->GetRenderState()->m_pitch, 56.0);
    EXPECT_TRUE(scene.tilts.empty());
    EXPECT_TRUE(m_cameraView->asked.empty());

    m_flightCamera->tracking = false;
    // The scene refuses the tilt. The listener has already heard the start by then, so it must
    // still get an end, and that end is the cancel.
    scene.tiltStarts = false;
    ProgressJournal journal;
    m_view->SetMapViewPerspective(kFlat, kAnimated, &journal, -1);
    EXPECT_EQ(journal.heard, (Strings{"start", "done -3"}));
}

// --- route instructions and traffic events ---

class MapViewRouteCentring : public MapViewCameraControl {
protected:
    // Routes made here share one calculation, so changing its state affects them all at once. A
    // test that needs a route in another state has to give it a calculation of its own.
    pz::shared_ptr<PointsRoute> MakeRoute(ArrowPresentation* presentation)
    {
        auto route = pz::make_shared<PointsRoute>();
        route->presentation = presentation;
        route->calculation = &m_calculation;
        return route;
    }
    // Declared before the two presentations because they keep a reference to it. Both write to
    // this one list under the names "a" and "b".
    Strings m_journal;
    Calculation m_calculation;
    ArrowPresentation m_arrows{m_journal, "a"};
    ArrowPresentation m_otherArrows{m_journal, "b"};
};

TEST_F(MapViewRouteCentring, AnInstructionWithoutAReadyRouteCompletesWithMinus15)
{
    Attach();
    const pz::shared_ptr<PointsRoute> route = MakeRoute(&m_arrows);
    const qortest::ForeignRouteInstruction foreign;
    // Calculated but not on the map: there is no arrow to centre on either.
    Calculation calculated;
    const pz::shared_ptr<PointsRoute> hidden = MakeRoute(nullptr);
    // Its own calculation stays Ready when the shared one is set to Idle below, so the missing
    // presentation is the only reason this route fails.
    hidden->calculation = &calculated;
    const Instruction noRoute(nullptr, 2), notReady(route, 2), notShown(hidden, 2);
    m_calculation.SetReady(false);
    for (const qor::IRouteInstruction* instruction :
         std::vector<const qor::IRouteInstruction*>{&foreign, &noRoute, &notReady, &notShown}) {
        ProgressJournal journal;
        m_view->CenterOnRouteInstruction(*instruction, nullptr, 40, {400, 300}, kAnimated, &journal, 0);
        // The failure is reported without a start before it, even though animation was asked for.
        // The four cases differ in cause but must look the same to the listener.
        EXPECT_EQ(journal.heard, Strings{"done -15"});
    }
    EXPECT_TRUE(m_flightCamera->flights.empty());
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(MapViewRouteCentring, AnInstructionShowsItsArrowAndCentresOnItAlongItsHeading)
{
    ScriptedView& scene = Attach();
    // Two routes with different presentations let the steps below tell a change of route from a
    // change of index.
    const pz::shared_ptr<PointsRoute> route = MakeRoute(&m_arrows), other = MakeRoute(&m_otherArrows);
    m_arrows.position = {24000000, 147200000}; // 7.5 E, 46 N
    m_arrows.arrowHeading = 212.5;
    const double pitch = 30.0;
    m_view->CenterOnRouteInstruction(Instruction(route, 4), &pitch, 0, {400, 300}, kNone, {}, 0);
    const FlightCamera::Flight& f = OnlyFlight();
    EXPECT_DOUBLE_EQ(f.lonLat.x, 7.5);
    EXPECT_DOUBLE_EQ(f.lonLat.y, 46.0);
    EXPECT_EQ(f.headingPitchAltitude.x, 212.5);
    EXPECT_EQ(f.headingPitchAltitude.y, 30.0);
    EXPECT_EQ(m_journal, Strings{"a show 4"});

    // The arrow of another index or route is hidden first; the same one is shown again unhidden.
    const struct {
        pz::shared_ptr<PointsRoute> route;
        unsigned index;
        Strings journal;
    } steps[] = {{route, 4, {"a show 4"}}, {route, 5, {"a hide 4", "a show 5"}}, {other, 5, {"a hide 5", "b show 5"}}};
    for (const auto& s : steps) {
        m_journal.clear();
        m_view->CenterOnRouteInstruction(Instruction(s.route, s.index), nullptr, 0, {400, 300}, kNone, {}, 0);
        EXPECT_EQ(m_journal, s.journal) << s.index;
    }

    // Zoom 0, negative or off the scale: 85.
    const std::pair<int, int> zooms[] = {{0, 85}, {-4, 85}, {99, 85}, {140, 85}, {1, 1}, {60, 60}};
    for (const auto& z : zooms) {
        scene.levelsAsked.clear();
        // The replaced zoom then goes through the usual scale: 0 becomes 85, and 85 * 20 / 98 is
        // about level 17.35.
        m_view->CenterOnRouteInstruction(Instruction(route, 4), nullptr, z.first, {400, 300}, kNone, {}, 0);
        EXPECT_EQ(scene.levelsAsked, (std::vector<float>{float(z.second) * 20.f / 98.f})) << z.first;
    }
}

TEST_F(MapViewRouteCentring, ATrafficEventCentresInTheViewportAlongTheRouteDirection)
{
    ScriptedView& scene = Attach();
    // An eighth of a turn in radians, so the flight's heading has to come out at about 45 degrees.
    const float bearing = 0.7853982f;
    const RouteEvent event(45.25, 8.5, bearing);
    // The rectangle is x, y, width and height. The halves of 401 and 301 are cut to 200 and 150,
    // which puts the focus on the whole pixel (301, 201).
    m_view->CenterOnRouteTrafficEvent(event, nullptr, 120, qor::RectType<int>{101, 51, 401, 301}, kNone, {}, 0);
    const FlightCamera::Flight& f = OnlyFlight();
    EXPECT_EQ(f.lonLat, pz::Vec2<double>(8.5, 45.25));
    EXPECT_DOUBLE_EQ(f.headingPitchAltitude.x, double(bearing) * 180.0 / M_PI);
    EXPECT_EQ(f.headingPitchAltitude.y, 20.0);
    // (101 + 200, 51 + 150) of 800 x 600.
    EXPECT_EQ(m_cameraView->asked.back(), "focus " + Num(301.0 / 800.0) + "," + Num(201.0 / 600.0));

    // Events fall back to 75 where instructions use 85. Zoom 98 passes this step unchanged and is
    // then replaced by 88 in the coordinate centring, which accepts nothing above 97.
    const std::pair<int, int> zooms[] = {{120, 75}, {0, 75}, {-1, 75}, {30, 30}, {98, 88}};
    for (const auto& z : zooms) {
        scene.levelsAsked.clear();
        m_view->CenterOnRouteTrafficEvent(event, nullptr, z.first, qor::RectType<int>{0, 0, 800, 600}, kNone, {}, 0);
        EXPECT_EQ(scene.levelsAsked, (std::vector<float>{float(z.second) * 20.f / 98.f})) << z.first;
    }
}

// A route's own event centres on the reference point and heading the route stored in it; one
// without a reference point moves nothing.
TEST_F(MapViewRouteCentring, ARouteEventCentresOnItsStoredReferencePoint)
{
    Attach();
    qorImpl::CRouteTrafficEvent unplaced;
    m_view->CenterOnRouteTrafficEvent(unplaced, nullptr, 120, qor::RectType<int>{0, 0, 800, 600}, kNone, {}, 0);
    EXPECT_TRUE(m_flightCamera->flights.empty());
    qorImpl::CRouteTrafficEvent stored;
    stored.m_referencePoint = qorImpl::CCoordinates(45.25, 8.5, 0.0);
    stored.m_event.m_heading = M_PI / 2;
    m_view->CenterOnRouteTrafficEvent(stored, nullptr, 120, qor::RectType<int>{0, 0, 800, 600}, kNone, {}, 0);
    const FlightCamera::Flight& f = OnlyFlight();
    EXPECT_EQ(f.lonLat, pz::Vec2<double>(8.5, 45.25));
    // The heading is stored as a double but passes through a float bearing, so a quarter turn
    // comes back about 0.0000025 degrees off. An exact comparison would fail.
    EXPECT_NEAR(f.headingPitchAltitude.x, 90.0, 1e-5);
}

TEST_F(MapViewRouteCentring, NothingMovesOnAViewNotValid)
{
    const pz::shared_ptr<PointsRoute> route = MakeRoute(&m_arrows);
    ProgressJournal journal;
    // Attach is not called and no work is pending. The call ends before the route is looked at, so
    // no arrow is shown, and the listener hears nothing at all, not even the -15 of an instruction
    // without a route.
    m_view->CenterOnRouteInstruction(Instruction(route, 1), nullptr, 0, {0, 0}, kAnimated, &journal, 0);
    m_view->CenterOnRouteTrafficEvent(RouteEvent(1.0, 2.0, 0.f), nullptr, 0, {0, 0, 10, 10}, kAnimated, &journal, 0);
    EXPECT_TRUE(journal.heard.empty());
    EXPECT_TRUE(m_journal.empty());
}

// --- keys ---

class MapViewKeys : public MapViewCameraControl {
protected:
    void TearDown() override
    {
        // The registry is shared by the whole process, so a service left in it would still be
        // navigating in the next test. The check covers the case where no registry exists.
        if (sdk_internal::TCollection* registry = sdk_internal::TCollection::Get())
            registry->m_pNavigationService.reset();
        MapViewCameraControl::TearDown();
    }
    RouteNavigation& Navigate()
    {
        // The registry takes ownership of the service. The returned reference is valid until
        // TearDown resets it.
        auto* navigation = new RouteNavigation();
        sdk_internal::TCollection::Get()->m_pNavigationService.reset(navigation);
        return *navigation;
    }
    // A clock well past every earlier press of the run.
    static int64 FreshClockStart()
    {
        // The static start grows with each call, so even two calls in one declaration give two
        // different values, both later than the ones handed out before.
        static int64 start = 1800000000000;
        return start += 100000000;
    }
};

TEST_F(MapViewKeys, CCyclesTheScenesCamerasInIdOrderAtMostOncePer300Ms)
{
    qortest::ScopedFakeCameraClock clock(FreshClockStart(), FreshClockStart());
    ScriptedView& scene = Attach();
    const std::shared_ptr<qorImpl::CCamera> second = MakeCamera(), third = MakeCamera();
    const pz::shared_ptr<::ICamera> cameras[] = {m_camera->GetSphereCamera(), second->GetSphereCamera(),
                                                 third->GetSphereCamera()};
    // The expected order below is by camera id, so the test first makes sure that creation order
    // and id order agree.
    ASSERT_LT(cameras[0]->GetCameraID(), cameras[1]->GetCameraID());
    scene.camera = cameras[0];

    // The first press of the process only starts the clock (its own test); a later one may switch.
    EXPECT_FALSE(m_view->HandleKeyboardEvent(kKeyC, kPressed));
    // Whether the press above switched depends on which tests ran before in this process. Putting
    // the camera back and waiting 301 ms gives the table the same start in either case.
    scene.camera = cameras[0];
    clock.Advance(301);
    // A switch needs more than 300 ms since the last one. Presses that come too early don't
    // restart the wait: after 100 and 200 ms nothing happens, and 1 ms more, 301 in all, switches.
    // After the third camera the cycle returns to the first.
    const struct {
        int advanceMs;
        int camera;
    } presses[] = {{0, 1}, {100, 1}, {200, 1}, {1, 2}, {301, 0}, {300, 0}, {1, 1}};
    for (const auto& p : presses) {
        clock.Advance(p.advanceMs);
        // False means the press was used up here, which holds for a press that comes too early as
        // well. True means it was passed on to the canvas.
        EXPECT_FALSE(m_view->HandleKeyboardEvent(kKeyC, kPressed));
        EXPECT_EQ(scene.camera, cameras[p.camera]) << p.advanceMs;
    }
    // Released, C goes to the canvas like every other key.
    clock.Advance(1000);
    EXPECT_TRUE(m_view->HandleKeyboardEvent(kKeyC, kReleased));
    EXPECT_TRUE(m_view->HandleKeyboardEvent(qor::eKeyA, kPressed));
    EXPECT_EQ(scene.camera, cameras[1]);
    EXPECT_EQ(scene.keys, (Strings{"67/0", "65/1"}));
}

TEST_F(MapViewKeys, TheFirstCPressOfTheProcessOnlyStartsTheClock)
{
    // The stamp is shared by the whole process: in a process of its own this press is the first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program afresh for the child, so the stamp there has
    // not been set by earlier tests. The child leaves through _Exit, which skips TearDown and
    // static destructors, and its printed line tells which of the three conditions failed.
    EXPECT_EXIT(
        {
            qortest::ScopedFakeCameraClock clock;
            ScriptedView& scene = Attach();
            const std::shared_ptr<qorImpl::CCamera> second = MakeCamera();
            scene.camera = m_camera->GetSphereCamera();
            const bool answered = !m_view->HandleKeyboardEvent(kKeyC, kPressed);
            const bool stayed = scene.camera == m_camera->GetSphereCamera();
            clock.Advance(301);
            m_view->HandleKeyboardEvent(kKeyC, kPressed);
            const bool switched = scene.camera == second->GetSphereCamera();
            std::fprintf(stderr, "answered %d stayed %d switched %d\n", answered, stayed, switched);
            std::_Exit(answered && stayed && switched ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "answered 1 stayed 1 switched 1");
}

TEST_F(MapViewKeys, WithOneCameraCChangesNothing)
{
    qortest::ScopedFakeCameraClock clock(FreshClockStart(), FreshClockStart());
    ScriptedView& scene = Attach();
    scene.camera = m_camera->GetSphereCamera();
    for (int i = 0; i < 3; ++i) {
        // A full second between presses rules out the time limit as the reason for staying. The
        // cycle simply comes back to the only camera, and the key is still used up.
        clock.Advance(1000);
        EXPECT_FALSE(m_view->HandleKeyboardEvent(kKeyC, kPressed));
    }
    EXPECT_EQ(scene.camera, m_camera->GetSphereCamera());
    EXPECT_TRUE(scene.keys.empty());
}

TEST_F(MapViewKeys, ATogglesTheFollowedTrackersAutoZoomOnlyWhileARouteIsNavigatedAndTracked)
{
    ScriptedView& scene = Attach();
    RouteNavigation& navigation = Navigate();
    const int cameraId = int(m_camera->GetId());
    const auto tracker = std::make_shared<qorImpl::CPositionTrackerSceneObject>();
    tracker->CreateParameters(cameraId, true);
    // Auto zoom starts switched on, so the first handled press in the table turns it off.
    ASSERT_TRUE(tracker->SetAutoTrackZoomActive(cameraId, true, true));
    // The render state holds a plain pointer, so the tracker must stay alive while it is set here.
    m_view->GetRenderState()->m_trackedObject = tracker.get();
    auto autoZoom = [&] {
        bool zoom = false, rotation = false;
        EXPECT_TRUE(tracker->IsAutoTrackZoomActive(cameraId, zoom, rotation));
        return zoom;
    };

    // The rows build on each other: the first press turns the zoom off and the second turns it on
    // again. The last two lack either the route or the tracking, so the key goes to the canvas and
    // the zoom stays on.
    const struct {
        bool withRoute, tracking;
        bool handled, zoomAfter;
    } cases[] = {{true, true, true, false}, {true, true, true, true}, {false, true, false, true}, {true, false, false, true}};
    for (const auto& c : cases) {
        navigation.system.withRoute = c.withRoute;
        m_flightCamera->tracking = c.tracking;
        scene.keys.clear();
        EXPECT_EQ(m_view->HandleKeyboardEvent(qor::eKeyA, kPressed), !c.handled);
        EXPECT_EQ(scene.keys.empty(), c.handled);
        EXPECT_EQ(autoZoom(), c.zoomAfter) << c.withRoute << c.tracking;
    }

    // A followed object that is no tracker: handled, nothing to switch.
    qorImpl::CMapSceneObject model;
    m_view->GetRenderState()->m_trackedObject = &model;
    navigation.system.withRoute = true;
    m_flightCamera->tracking = true;
    scene.keys.clear();
    EXPECT_FALSE(m_view->HandleKeyboardEvent(qor::eKeyA, kPressed));
    EXPECT_TRUE(scene.keys.empty());
    // The model is a local object that ends with this test body. Clearing the pointer keeps
    // TearDown from meeting an address that is no longer valid.
    m_view->GetRenderState()->m_trackedObject = nullptr;
}

// --- the visible route ---

TEST_F(MapViewCameraControl, VisibleRouteIntervalOfTheVisiblePointsInsideTheHalfOpenRectangle)
{
    auto live = pz::make_shared<PointsRoute>();
    // Screen x, y = 10 x degrees: points at screen (0, 0), (100, 50), (199, 99), (200, 50), (100, 100).
    for (const pz::Vec2<int>& screen : {pz::Vec2<int>(0, 0), pz::Vec2<int>(100, 50), pz::Vec2<int>(199, 99),
                                        pz::Vec2<int>(200, 50), pz::Vec2<int>(100, 100)})
        live->points.push_back(pz::Vec2<int>(screen.x * 320000, screen.y * 320000));
    const ApiRoute route(live), empty(nullptr);
    int start = -1, end = -1;
    // The view is not attached yet for either call. A missing live route is therefore answered
    // with -15 before the view is looked at, and only a usable route gets the -2 of a view that is
    // not valid.
    EXPECT_EQ(m_view->GetVisibleRouteInterval(start, end, empty, nullptr), -15);
    EXPECT_EQ(m_view->GetVisibleRouteInterval(start, end, route, nullptr), -2);

    ScriptedView& scene = Attach();
    EXPECT_EQ(m_view->GetVisibleRouteInterval(start, end, route, nullptr), 0);
    // Without a rectangle the whole view counts. All five points lie in it, so the interval runs
    // from index 0 to index 4, times 100.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 400));
    EXPECT_EQ(live->areaAsked, pz::Envelope<int>(10, 20, 30, 40, false));

    // Covers x from 100 to 199 and y from 50 to 99. Points 1 and 2 are inside, while x = 200 and y
    // = 100 lie on the excluded edges, which gives 100 to 200.
    const qor::RectType<int> rect{100, 50, 100, 50};
    EXPECT_EQ(m_view->GetVisibleRouteInterval(start, end, route, &rect), 0);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(100, 200));

    // Only the globe's visible points count: none left.
    scene.visibleBelowLongitude = -1.0;
    // Both outputs are preset to 7 to show that a failed query leaves them untouched. Every point
    // has a longitude of 0 or more, so a limit of -1 hides them all.
    start = end = 7;
    EXPECT_EQ(m_view->GetVisibleRouteInterval(start, end, route, nullptr), -12);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(7, 7));
}

} // namespace MapViewCameraControl_test
} // namespace
