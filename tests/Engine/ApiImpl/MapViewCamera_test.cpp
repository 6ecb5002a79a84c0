// The map view's camera control: the zoom scales and flight durations, the centrings with their
// margins and their listener, rotation, the scale at the cursor, the gestures and the calls that
// wait for a deferred attach, over a scene view and a camera view that record what they are asked.
#include "support/CaptureLog.h"
#include "support/FakeLandmark.h"
#include "support/FakeSdkServices.h"
#include "support/MapViewFixture.h"
#include "support/PlatformFixture.h"
#include "support/RoutePointerList.h"
#include <API/MapSceneObject.h>
#include <API/ProgressListener.h>
#include <API/StdString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/SceneNode.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewCamera_test {

namespace {

using Vec2d = pz::Vec2<double>;
using Vec3d = pz::Vec3<double>;
using Strings = std::vector<std::string>;
using TCallback = ICameraMovementEventCompletedCallback;
// The two modes the tests ask for. FlightDuration turns every request with kNone into 0 ms, and
// one with kLinear into a time between 500 and 10000 ms, so kNone stands for a jump and kLinear
// for a flight that can be cut short.
const qor::EAnimation kNone = static_cast<qor::EAnimation>(0);
const qor::EAnimation kLinear = static_cast<qor::EAnimation>(1);

// The camera view's flights and turns as asked; a started animation holds its callback until the
// test ends it, and a new one, a cancel or a skip cuts the one running short, as the camera does.
class RecordingCameraView : public C3DCameraView {
public:
    // The arguments of one GlobeFlyToBBox call. The corners are in degrees, longitude in x and
    // latitude in y. The callback is kept just to check whether one was given; ending an animation
    // goes through running, so a record can outlive its flight without harm.
    struct Flight {
        Vec2d corner1, corner2;
        double minimumMeters;
        int durationMs;
        TCallback* callback;
        int easing;
    };
    struct Zoom {
        float level;
        Vec2d relative;
        int durationMs;
        int easing;
        TCallback* callback;
    };
    using C3DCameraView::C3DCameraView;
    // Drops a callback still held without calling it. A flight may still be running when a test
    // returns, and the journal it reports to is a local of the test body, gone before TearDown
    // releases this view.
    ~RecordingCameraView() override { running = nullptr; }

    ISceneNode* GetTrackingObject() const override { return trackedNode; }

    // The flight is recorded before Start cancels the one running, so flights keeps the order of
    // the requests. A null callback is recorded as well, but leaves running null, and
    // FlyToIsactive then answers false.
    bool GlobeFlyToBBox(const Vec2d& c1, const Vec2d& c2, double minimumMeters, int durationMs, TCallback* callback,
                        easingType easing) override
    {
        flights.push_back({c1, c2, minimumMeters, durationMs, callback, int(easing)});
        Start(callback);
        return true;
    }
    void Set2DScreenRectangle(const pz::Envelope<int>& r) override { rectangles.push_back(r); }
    bool Set2DScreenPos(const Vec2d& position, bool animate) override
    {
        turns.push_back("screen pos " + Num(position.x) + "," + Num(position.y) + (animate ? " animated" : ""));
        return true;
    }
    // Unlike the flights and turns, a zoom does not go through Start: it neither cancels the
    // running callback nor makes FlyToIsactive true. The callback is only recorded, so a test
    // cannot end a zoom with Arrive or Touch.
    bool RotatingPowerZoomLevel(float level, const Vec2d& relative, int durationMs, easingType easing,
                                TCallback* callback) override
    {
        zooms.push_back({level, relative, durationMs, int(easing), callback});
        return true;
    }
    // Writes the turn as one string, so a test compares all arguments at once: heading 90, pitch
    // 20, 500 ms, easing 10 and a callback give "orient 90 20 500 e10 cb". Without a callback the
    // " cb" is absent.
    void AutoCenterAnyOrientation(const Vec2d& headingTilt, int durationMs, easingType easing,
                                  TCallback* callback) override
    {
        turns.push_back("orient " + Num(headingTilt.x) + " " + Num(headingTilt.y) + " " + std::to_string(durationMs) +
                        " e" + std::to_string(int(easing)) + (callback ? " cb" : ""));
        Start(callback);
    }
    // The word "centre" appears only if axis and target both equal the point
    // GetCenterHorizonIntersection hands out; any other vector logs "? " and fails the comparison.
    // The callback and the notify flag show as suffixes, as in "about centre -30 400 e13 notify".
    bool TargetRelativeRotationAboutSpecifiedAxisAngleDeg(const Vec3d& axis, const Vec3d& target, double angle,
                                                          int durationMs, easingType easing, TCallback* callback,
                                                          bool notify) override
    {
        turns.push_back("about " + std::string(axis == horizon && target == horizon ? "centre " : "? ") + Num(angle) +
                        " " + std::to_string(durationMs) + " e" + std::to_string(int(easing)) +
                        (callback ? " cb" : "") + (notify ? " notify" : ""));
        Start(callback);
        return true;
    }
    void AutoCenterEarth(int durationMs, easingType easing, TCallback* callback) override
    {
        turns.push_back("earth " + std::to_string(durationMs) + " e" + std::to_string(int(easing)) +
                        (callback ? " cb" : ""));
        Start(callback);
    }
    // The comma expression fills hit first and then returns hasHorizon, so the point is written
    // even when the answer is false. A caller has to go by the result, not by the vector.
    bool GetCenterHorizonIntersection(Vec3d& hit) override { return hit = horizon, hasHorizon; }
    // The stored heading lies on the half circle and is mapped to the full one only on request:
    // -30 stays -30 with full false and becomes 330 with full true. The tests use the difference
    // to tell which form the view asked for.
    double GetHeadingDeg(bool full) const override { return full && heading < 0 ? heading + 360 : heading; }
    double GetPitchDeg() const override { return pitch; }
    double GetViewedPitchDeg() const override { return viewedPitch; }
    bool FlyToIsactive() const override { return running != nullptr; }
    bool FlyToCancel() override { return End(false), true; }
    // Records the flag and then cancels whichever value it has, so the callback hears onCanceled
    // even when the camera is told to jump to the destination. That is why a skipped flight
    // reports -3 and not 0.
    void FlyToCancelJumpToDestination(bool jump) override
    {
        skips.push_back(jump);
        End(false);
    }
    // The camera reaches the flight's end, or a touch stops it.
    void Arrive() { End(true); }
    void Touch() { End(false); }

    // Formats with %g, which gives six significant digits and no trailing zeros: 12.5 stays "12.5"
    // and -3.0 becomes "-3". Expected strings in the tests have to be written in that form.
    static std::string Num(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    std::vector<Flight> flights;
    std::vector<pz::Envelope<int>> rectangles;
    std::vector<Zoom> zooms;
    Strings turns;
    std::vector<bool> skips;
    Vec3d horizon{0.1, 0.2, 0.97};
    bool hasHorizon = true;
    // The pitch and the viewed pitch differ on purpose of the checks: a turn that logs 20 used
    // GetPitchDeg, while GetPitchInDegrees answering 22 shows that it read GetViewedPitchDeg.
    double heading = -30.0;
    double pitch = 20.0;
    double viewedPitch = 22.0;
    // The callback of the one animation in progress, not owned. Null means that nothing is running
    // or that the animation was started without a callback; both look the same to FlyToIsactive.
    TCallback* running = nullptr;
    ISceneNode* trackedNode = nullptr;

private:
    // The old animation has to end before the new callback is stored. In the other order End would
    // find the new callback in running and cancel the flight that is just starting.
    void Start(TCallback* callback)
    {
        End(false);
        running = callback;
    }
    // Clears running before it calls out, so each callback is ended at most once per start. If the
    // callback itself cancels or starts another flight, it meets a camera at rest, and a callback
    // stored during the call is not wiped afterwards.
    void End(bool arrived)
    {
        TCallback* was = running;
        running = nullptr;
        if (was != nullptr)
            arrived ? was->onComplete() : was->onCanceled();
    }
};

// A camera that tracks when the test says so and records what following asks of it.
class FollowCamera : public Camera {
public:
    // The switch adds to the base answer and does not replace it: with tracking false, the camera
    // still reports a tracking mode that Camera itself is in.
    bool IsTrackingMode(bool includeMovingTargetFlight) const override
    {
        return tracking || Camera::IsTrackingMode(includeMovingTargetFlight);
    }
    // The distance is cut to whole metres in the log, so 204.08 becomes "distance 204" and 19795.9
    // becomes "distance 19795". Nothing is passed to the base class, which keeps its own distance.
    bool SetTrackingModeDistance(double meters, trackingValueType type) override
    {
        asked.push_back("distance " + std::to_string(int(meters)) + " type " + std::to_string(int(type)));
        return true;
    }
    bool SetTrackingModeAutoZoomState(trackingAutoZoomStates state, bool force, int durationMs) override
    {
        asked.push_back("auto zoom " + std::to_string(int(state)) + (force ? " force " : " ") + std::to_string(durationMs));
        return true;
    }
    bool SetHeadingPitch(double headingDeg, double pitchDeg, bool notify) override
    {
        asked.push_back("heading " + std::to_string(int(headingDeg)) + " pitch " + std::to_string(int(pitchDeg)) +
                        (notify ? " notify" : ""));
        return true;
    }
    bool tracking = false;
    std::vector<std::string> asked;
};

// A scene view over the recording camera view; zoom levels, symbol styles and drawing scales as
// the test sets them.
class ScriptedView : public SceneView {
public:
    // The size given to the base matches what GetViewSizes answers, 800 by 600. The overrides are
    // not in force while the base constructor runs and the two members are set after it, so
    // nothing in that constructor can reach the scripted cameras.
    ScriptedView(pz::shared_ptr<FollowCamera> camera, pz::shared_ptr<RecordingCameraView> cameraView)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false),
          m_camera(std::move(camera)), m_cameraView(std::move(cameraView))
    {
    }
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_cameraView; }
    pz::shared_ptr<::ICamera> GetCamera() const override { return m_camera; }
    // A straight line of 1000 m per scene level makes the expected altitudes easy to work out: API
    // level 40 is scene level 8.163 and gives 8163 m. A request that is not directional gets -1,
    // so a caller passing the wrong flag shows up in the result.
    float GetAltitudeForZoomLevel(float level, bool directional) const override
    {
        altitudesAsked.push_back(level);
        return directional ? level * 1000.f : -1.f;
    }
    float GetCurrentDirectionalZoomLevel() const override { return directionalLevel; }
    float GetCurrentZoomLevel(bool) const override { return plainLevel; }
    pz::Vec2<int> GetViewSizes() const override { return {800, 600}; }
    void Pan(pz::Vec2<float> offset) override { gestures.push_back("pan " + Num(offset.x) + "," + Num(offset.y)); }
    void LinearSwipe(float vx, float vy, TCallback* callback) override
    {
        gestures.push_back("swipe " + Num(vx) + "," + Num(vy) + (callback ? " cb" : ""));
    }
    bool IsNorthFixed() const override { return northFixed; }
    void SetForceUpdateFlag() override { gestures.push_back("force update"); }
    void SetCurrentZoomLevel(float level, int, TCallback*, pz::Vec2<double>*) override
    {
        zoomsSet.push_back(level);
    }
    std::vector<float> zoomsSet;
    void SetNorthFixed() override { northFixed = true; }
    void ClearNorthFixed() override { northFixed = false; }
    // Answers false, leaving out untouched, when the provider has no entry or the level is not
    // listed for it. A null provider simply has no entry, so it needs no case of its own. Only the
    // icon size is filled in.
    bool GetLayerSymbolProperties(const dp::CDataProvider* provider, TSymbolProperties& out,
                                  unsigned int level) const override
    {
        const auto sizes = symbolSizes.find(provider);
        if (sizes == symbolSizes.end() || !sizes->second.count(level))
            return false;
        out.m_iconSize = sizes->second.at(level);
        return true;
    }
    // Both factors are written before the answer is decided, so they hold values even on failure.
    // Success needs object 0 and hasFactors; a query for another object number is refused. With
    // the default, one pixel covers 40 map units.
    bool GetWorldToScreenAndScreenToWorldFactorsForObject(float& wts, float& stw, unsigned int object) const override
    {
        wts = 1.f / screenToWorld, stw = screenToWorld;
        return object == 0 && hasFactors;
    }
    // The pixel asked about is ignored: the test decides where on the globe the cursor points,
    // including places off it such as latitude 91.
    Vec3d TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const&) override { return cursorLonLat; }
    // The camera is noted before the result is returned, so a refused attach is listed too. The
    // count of attached therefore equals the count of attempts, not of successes.
    int AttachCamera(pz::shared_ptr<::ICamera> camera) override
    {
        attached.push_back(camera);
        return attachResult;
    }

    static std::string Num(double v) { return RecordingCameraView::Num(v); }

    // Mutable because GetAltitudeForZoomLevel is const yet has to leave a trace of each level it
    // was asked for.
    mutable std::vector<float> altitudesAsked;
    // A negative level means unknown. The view then falls back from the directional level to the
    // plain one and after that to its own last level, so both start at -1 to keep the scene out of
    // the answer until a test sets them.
    float directionalLevel = -1.f;
    float plainLevel = -1.f;
    Strings gestures;
    bool northFixed = false;
    // Icon size in pixels by provider and then by level. Gaps are allowed and make the query for
    // that level fail, which lets a test check that the view takes the largest size over the
    // levels it asks for.
    std::map<const dp::CDataProvider*, std::map<unsigned int, double>> symbolSizes;
    bool hasFactors = true;
    float screenToWorld = 40.f;
    Vec3d cursorLonLat{0, 0, 0};
    std::vector<pz::shared_ptr<::ICamera>> attached;
    int attachResult = 0;

private:
    pz::shared_ptr<FollowCamera> m_camera;
    pz::shared_ptr<RecordingCameraView> m_cameraView;
};

// What the application hears of one call.
class ProgressJournal : public qor::IProgressListener {
public:
    // The plus sign marks a start that announces progress. Tests that expect a plain "start"
    // thereby also check that the camera's calls promise none.
    void notifyStart(bool hasProgress) override { heard.push_back(hasProgress ? "start+" : "start"); }
    void notifyComplete(int result, qor::String) override { heard.push_back("done " + std::to_string(result)); }
    Strings heard;
};

// Notes each call and then passes it on, so the real behaviour stays in place. The " valid" suffix
// tells a call replayed after the attach has finished from the first one made while the view was
// still waiting.
class CameraMapView : public qortest::StyledMapView {
public:
    using qortest::StyledMapView::StyledMapView;
    // The public entry points the deferred calls replay through.
    int SetZoomLevel(const qor::XyType<int>& xy, int level, int durationMs) override
    {
        calls.push_back("zoom " + std::to_string(level) + (IsValid() ? " valid" : ""));
        return qortest::StyledMapView::SetZoomLevel(xy, level, durationMs);
    }
    int Rotate(const qor::XyType<int>& xy, double angle, qor::EAnimation animation,
               qor::Listener<qor::IProgressListener> listener, int durationMs) override
    {
        calls.push_back("rotate " + RecordingCameraView::Num(angle) + (IsValid() ? " valid" : ""));
        return qortest::StyledMapView::Rotate(xy, angle, animation, std::move(listener), durationMs);
    }
    Strings calls;
};

// The waypoints of a route drawn by a provider of the test's choosing.
class WaypointsPresentation : public CRouteDataProvider {
public:
    // The base gets an empty route pointer, so this object serves just to answer for the waypoint
    // provider. A null provider stands for a route without waypoint icons.
    WaypointsPresentation() : CRouteDataProvider(pz::shared_ptr<CRouteSys>()) {}
    const dp::CDataProvider* GetWaypointsDataProvider() const override { return provider; }
    const dp::CDataProvider* provider = nullptr;
};

// The live route behind a BoxRoute. The presentation is a plain pointer that the route does not
// own, so the test has to keep it alive for as long as the route is used; null means that the
// route is not drawn.
class LiveRoute : public CRouteSys {
public:
    CRouteDataProvider* GetDataProvider() const override { return presentation; }
    CRouteDataProvider* presentation = nullptr;
};

// A route over a box in degrees (west, north, east, south).
class BoxRoute : public qorImpl::CRoute {
public:
    // Takes west, north, east, south, but the area is built from south, north, west, east.
    // BoxRoute(7, 46, 8, 45) therefore becomes an area of latitudes 45 to 46 and longitudes 7 to
    // 8. Each object makes its own live route, so the pointer identifies it.
    BoxRoute(double west, double north, double east, double south, CRouteDataProvider* presentation = nullptr)
        : m_box(south, north, west, east), m_live(pz::make_shared<LiveRoute>())
    {
        m_live->presentation = presentation;
    }
    pz::shared_ptr<CRouteSys> GetRoutePtr() const override { return m_live; }
    // The cast is unchecked, so the caller must pass a rectangle area. Any other kind of area
    // would be written through the wrong type.
    void GetGeographicArea(qor::IGeographicArea& area) const override
    {
        static_cast<qor::IRectangleGeographicArea&>(area).Assign(m_box);
    }
    // Only a stretch with from below to has an extent; from 5 to 5 gives the empty envelope. For a
    // proper stretch the whole box is returned whatever the numbers are, so 2 to 9 centres the
    // same area as the full route.
    pz::Envelope<int> GetGeographicArea(unsigned int from, unsigned int to) const override
    {
        return from < to ? m_box.ToMapEnvelope(true) : pz::Envelope<int>(0);
    }
    const CRouteSys* Live() const { return m_live.get(); }

private:
    qorImpl::CRectangleGeographicArea m_box;
    pz::shared_ptr<LiveRoute> m_live;
};

using RouteList = qortest::RoutePointerList;

class HighlightTool : public qorImpl::CInfoTool {
public:
    HighlightTool() : qorImpl::CInfoTool(nullptr) {}
    const dp::CDataProvider* GetHighlightDataProvider() const override { return provider; }
    const dp::CDataProvider* provider = nullptr;
};

// Stand-ins for providers: the view only passes them on to the scene view.
const dp::CDataProvider* const kWaypoints = reinterpret_cast<const dp::CDataProvider*>(0x1000);
// Made-up addresses, used as keys of symbolSizes and compared as pointers, so they must differ and
// must not be dereferenced.
const dp::CDataProvider* const kHighlights = reinterpret_cast<const dp::CDataProvider*>(0x2000);

// Degrees to map units at 3,200,000 units a degree: 7.25 degrees are 23,200,000 units, and 180
// degrees are 576,000,000, which still fits an int. It rounds with the view's own function so that
// envelopes can be compared for equality.
int Units(double degrees) { return qorImpl::CMapView::RoundHalfAway(degrees * 3200000.0); }

class MapViewCamera : public qortest::MapViewTest {
protected:
    // The base fixture comes first, then its view is replaced by one that logs its calls. The
    // sphere camera has to exist before the camera view, which is built over it. Nothing is
    // attached yet, so a test that does no more than this works on a view that is not valid.
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_view.reset(new CameraMapView(qor::Listener<qor::IMapViewListener>(&m_listener)));
        ASSERT_TRUE(m_view->Init());
        m_sphereCamera = pz::make_shared<FollowCamera>();
        m_cameraView = pz::make_shared<RecordingCameraView>(m_sphereCamera);
    }
    // The scripted view goes first because it shares ownership of both cameras. The seam is a
    // global that outlasts the test, and the lambdas put there capture locals by reference; left
    // in place, the next comparison of routes would reach variables that are gone.
    void TearDown() override
    {
        m_scripted.reset();
        qorImpl::CNavigationService::RoutesDifferenceSeam() = nullptr;
        m_cameraView.reset();
        m_sphereCamera.reset();
        qortest::MapViewTest::TearDown();
    }
    // The unchecked cast holds because SetUp replaced m_view by a CameraMapView. A test that puts
    // another view into m_view must not use it.
    CameraMapView& View() { return static_cast<CameraMapView&>(*m_view); }
    // Attached to the whole 800 x 600 screen over the scripted view.
    ScriptedView& AttachScripted()
    {
        m_scripted = pz::make_shared<ScriptedView>(m_sphereCamera, m_cameraView);
        // The area is given in fractions of the screen, so 0, 0, 1, 1 covers all of it. With the
        // viewport equal to the screen, the pixel rectangles in the tests need no offset.
        AttachOver(m_scripted, {0.f, 0.f, 1.f, 1.f});
        return *m_scripted;
    }
    RecordingCameraView& Camera3D() { return *m_cameraView; }
    // The area centred by the only flight, in map units.
    pz::Envelope<int> FlownArea() const
    {
        // A fatal assertion needs a function that returns void, so the count is checked with
        // EXPECT. The test for an empty list is then needed as well, since back() on an empty
        // vector is undefined.
        EXPECT_EQ(m_cameraView->flights.size(), 1u);
        if (m_cameraView->flights.empty())
            return pz::Envelope<int>(0);
        const RecordingCameraView::Flight& f = m_cameraView->flights.back();
        // Converts the corners back to map units. The first corner is the south-west one, so top
        // holds the southern latitude and is smaller than bottom, as in the expected envelopes of
        // the tests.
        return pz::Envelope<int>(Units(f.corner1.x), Units(f.corner1.y), Units(f.corner2.x), Units(f.corner2.y), false);
    }

    pz::shared_ptr<FollowCamera> m_sphereCamera;
    pz::shared_ptr<RecordingCameraView> m_cameraView;
    pz::shared_ptr<ScriptedView> m_scripted;
};

// Three scales cover the same range: 0 to 98 in the API, 0 to 20 in the scene and 0 to 24 on the
// slippy scale. API level 49 is the middle of each, 10 and 12, which makes it the handiest value
// to check by hand.
TEST(MapViewZoomScales, ConversionsBetweenTheApiSlippyAndSceneScales)
{
    using V = qorImpl::CMapView;
    // The comparison is exact, so the expected values repeat the order of the calculation: first
    // times 20, then divided by 98, all in float. Dividing first could round differently in the
    // last bit.
    const struct {
        int api;
        float scene;
    } toScene[] = {{0, 0.f}, {49, 10.f}, {98, 20.f}, {88, 88.f * 20.f / 98.f}, {1, 20.f / 98.f}};
    for (const auto& c : toScene)
        EXPECT_EQ(V::SceneZoomOfApi(c.api), c.scene) << c.api; // single precision, exactly
    EXPECT_FLOAT_EQ(V::SceneZoomOfApi(88), 17.959183f);

    // The way back rounds to the nearest level. Scene 3.2 times 4.9 is 15.68 and gives 16, while
    // 10.5 gives 51.45 and so 51. The pair 0.1020408 and 0.103 lies on either side of one half.
    // Slippy 6 gives 24.5, which goes up to 25.
    const struct {
        double from;
        int api;
    } fromScene[] = {{10.0, 49}, {20.0, 98}, {0.0, 0}, {10.5, 51}, {12.5, 61}, {3.2, 16}, {0.1020408, 0}, {0.103, 1}},
      fromSlippy[] = {{24.0, 98}, {12.0, 49}, {1.0, 4}, {0.0, 0}, {18.5, 76}, {6.0, 25}};
    for (const auto& c : fromScene)
        EXPECT_EQ(V::ApiZoomOfScene(c.from), c.api) << c.from;
    for (const auto& c : fromSlippy)
        EXPECT_EQ(V::ApiZoomOfSlippy(c.from), c.api) << c.from;
    EXPECT_EQ(V::SlippyOfApi(49), double(49.f * 24.f / 98.f));
    EXPECT_EQ(V::SlippyOfApi(98), 24.0);

    // The scene level is rounded and then capped at 17: 80 is 16.33 and gives 16, 81 is 16.53 and
    // gives 17, and 98 would be 20 but stays at 17. Levels above 98 answer -1. The argument is
    // unsigned, so a -1 passed in arrives as ~0u and is refused by the same rule.
    const std::pair<unsigned int, int> qt[] = {{98, 17}, {99, -1}, {0, 0}, {49, 10}, {87, 17}, {83, 17},
                                               {82, 17}, {81, 17}, {80, 16}, {5, 1}, {2, 0}, {3, 1}, {~0u, -1}};
    for (const auto& c : qt)
        EXPECT_EQ(V::GetQTLevelForZoomLevel(c.first), c.second) << c.first;
}

TEST(MapViewZoomScales, FlightDurationsAndTheClosestZoom)
{
    // Without animation the time is 0 whatever was asked. With it, a request of zero or less means
    // the default of 3000 ms and anything else is held between 500 and 10000: 200 becomes 500,
    // 20000 becomes 10000, and 1234 passes unchanged.
    const struct {
        qor::EAnimation animation;
        int requested, duration;
    } durations[] = {{kNone, 0, 0},        {kNone, 2000, 0},       {kLinear, 0, 3000},  {kLinear, -5, 3000},
                     {kLinear, 200, 500},  {kLinear, 20000, 10000}, {kLinear, 500, 500}, {kLinear, 10000, 10000},
                     {kLinear, 1234, 1234}};
    for (const auto& c : durations)
        EXPECT_EQ(qorImpl::CMapView::FlightDuration(c.animation, c.requested), c.duration)
            << int(c.animation) << " " << c.requested;

    const float level88 = 88.f * 20.f / 98.f;
    // The limit for centring ends at 97, not at 98. Level 98 is on the API scale but is treated
    // like -1 or 150 and replaced by 88, scene level 17.96, while 97 is kept as 19.8.
    const std::pair<int, float> closest[] = {
        {-1, level88}, {98, level88}, {150, level88}, {97, 97.f * 20.f / 98.f}, {0, 0.f}, {49, 10.f}};
    for (const auto& c : closest)
        EXPECT_EQ(qorImpl::CMapView::ClosestSceneZoom(c.first), c.second) << c.first;
}

TEST_F(MapViewCamera, DetachedZoomKeepsTheLastLevelSetAndRefusesLevelsOffTheScale)
{
    // The rows build on each other: a refused level answers -12 and the kept column repeats the
    // level of the row before. So 99 after 40 leaves 40, and 120 after 0 leaves 0. The duration of
    // 300 plays no part on a detached view.
    const struct {
        int level, result, kept;
    } requests[] = {{40, 0, 40}, {99, -12, 40}, {-1, -12, 40}, {98, 0, 98}, {0, 0, 0}, {120, -12, 0}, {37, 0, 37}};
    for (const auto& r : requests) {
        EXPECT_EQ(m_view->SetZoomLevel({0, 0}, r.level, 300), r.result) << r.level;
        EXPECT_EQ(m_view->GetRenderState()->m_savedZoom, r.kept) << r.level;
        EXPECT_EQ(m_view->GetZoomLevel(), r.kept) << r.level;
    }
    EXPECT_EQ(m_view->SetSlippyZoomLevel({0, 0}, 24.0, 0), 0);
    EXPECT_EQ(m_view->GetZoomLevel(), 98);
    // Slippy 24.3 times 98 / 24 is 99.2, which lands on API level 99 and is off the scale. NaN is
    // refused with the same -12, and neither call disturbs the 98 set before.
    EXPECT_EQ(m_view->SetSlippyZoomLevel({0, 0}, 24.3, 0), -12);
    EXPECT_EQ(m_view->SetSlippyZoomLevel({0, 0}, std::nan(""), 0), -12);
    EXPECT_EQ(m_view->GetZoomLevel(), 98);
    EXPECT_EQ(m_view->SetSlippyZoomLevel({0, 0}, 12.0, 0), 0);
    EXPECT_EQ(m_view->GetSlippyZoomLevel(), double(49.f * 24.f / 98.f));
    EXPECT_EQ(m_view->MaxZoomLevel(), 98);
    EXPECT_EQ(m_view->MaxSlippyZoomLevel(), 24.0);
}

TEST_F(MapViewCamera, ZoomOnAValidViewTurnsAboutTheCentreGivenOrTheCursor)
{
    ScriptedView& scene = AttachScripted();
    // The point 0, 0 in a zoom request means the cursor. With the cursor at 200, 150 in a view of
    // 800 by 600 pixels, the relative centre is 0.25, 0.25; a given point such as 80, 540 becomes
    // 0.1, 0.9.
    m_view->GetRenderState()->m_cursorPos[0] = 200;
    m_view->GetRenderState()->m_cursorPos[1] = 150;
    // A zoom treats its duration differently from a flight: zero or less means an immediate zoom,
    // not the default of 3000 ms. Positive values are limited in the same way, so 200 becomes 500
    // and 20000 becomes 10000.
    const struct {
        qor::XyType<int> xy;
        int level, requested, duration;
        double rx, ry;
    } cases[] = {{{0, 0}, 49, 0, 0, 0.25, 0.25},        {{0, 0}, 98, -3, 0, 0.25, 0.25},
                 {{400, 300}, 0, 200, 500, 0.5, 0.5},   {{800, 600}, 88, 20000, 10000, 1.0, 1.0},
                 {{80, 540}, 10, 750, 750, 0.1, 0.9}};
    for (const auto& c : cases) {
        Camera3D().zooms.clear();
        ASSERT_EQ(m_view->SetZoomLevel(c.xy, c.level, c.requested), 0);
        ASSERT_EQ(Camera3D().zooms.size(), 1u) << c.level;
        const RecordingCameraView::Zoom& z = Camera3D().zooms[0];
        EXPECT_EQ(z.level, float(c.level) * 20.f / 98.f) << c.level;
        EXPECT_DOUBLE_EQ(z.relative.x, c.rx) << c.level;
        EXPECT_DOUBLE_EQ(z.relative.y, c.ry) << c.level;
        EXPECT_EQ(z.durationMs, c.duration) << c.level;
        EXPECT_EQ(z.easing, 17);
        EXPECT_EQ(z.callback, nullptr);
    }
    Camera3D().zooms.clear();
    // The level is checked before the camera view is asked, so an invalid request leaves no zoom
    // on record.
    EXPECT_EQ(m_view->SetZoomLevel({0, 0}, 99, 0), -12);
    EXPECT_TRUE(Camera3D().zooms.empty());

    // The directional level first, the plain one when it is unknown, the last level set last.
    const struct {
        // A directional level of 0 counts as known and wins over the plain 5. With both unknown
        // the answer is 10, the level of the last successful request in the loop above; the
        // refused 99 did not replace it.
        float directional, plain;
        int api;
    } levels[] = {{10.f, 3.f, 49}, {-1.f, 12.5f, 61}, {-1.f, -1.f, 10}, {0.f, 5.f, 0}};
    for (const auto& l : levels) {
        scene.directionalLevel = l.directional;
        scene.plainLevel = l.plain;
        EXPECT_EQ(m_view->GetZoomLevel(), l.api) << l.directional << " " << l.plain;
    }
}

TEST_F(MapViewCamera, CentringFliesToTheBoxWithEasing12AboveTheClosestZoomAndReportsItsEnd)
{
    ScriptedView& scene = AttachScripted();
    ProgressJournal journal;
    // The area takes south, north, west, east, while the flight's corners hold longitude in x and
    // latitude in y. The four values differ, so a swapped pair would be noticed.
    const qorImpl::CRectangleGeographicArea area(44.0, 46.5, 7.25, 9.5);
    m_view->CenterOnArea(area, 40, qor::RectType<int>{100, 50, 400, 300}, kLinear, &journal, 0);
    EXPECT_EQ(journal.heard, (Strings{"start"}));
    ASSERT_EQ(Camera3D().flights.size(), 1u);
    const RecordingCameraView::Flight& f = Camera3D().flights[0];
    EXPECT_DOUBLE_EQ(f.corner1.x, 7.25);
    EXPECT_DOUBLE_EQ(f.corner1.y, 44.0);
    EXPECT_DOUBLE_EQ(f.corner2.x, 9.5);
    EXPECT_DOUBLE_EQ(f.corner2.y, 46.5);
    // The duration asked for was 0, which for an animated flight means the default of 3000 ms.
    EXPECT_EQ(f.durationMs, 3000);
    EXPECT_EQ(f.easing, 12);
    // Closest zoom 40 is turned into scene level 8.163, and the altitude of that level, 8163 m
    // here, is the floor of the flight. A small area therefore cannot bring the camera closer than
    // the caller allowed.
    EXPECT_EQ(scene.altitudesAsked, (std::vector<float>{40.f * 20.f / 98.f}));
    EXPECT_FLOAT_EQ(float(f.minimumMeters), 40.f * 20.f / 98.f * 1000.f);
    // The rectangle relative to the viewport, which is the whole screen here; the pitch kept.
    ASSERT_EQ(Camera3D().rectangles.size(), 1u);
    // The request gives x, y, width and height, the camera view gets edges: 100 + 400 is 500 and
    // 50 + 300 is 350.
    EXPECT_EQ(Camera3D().rectangles[0], pz::Envelope<int>(100, 50, 500, 350, false));
    EXPECT_EQ(m_view->GetRenderState()->m_pitch, 20.0);

    Camera3D().Arrive();
    EXPECT_EQ(journal.heard, (Strings{"start", "done 0"}));
    // Only once: the camera forgot the callback, a later cancel reaches nobody.
    m_view->SkipAnimation(false);
    EXPECT_EQ(journal.heard, (Strings{"start", "done 0"}));
}

TEST_F(MapViewCamera, ClosestZoomOffTheCentringRangeIsLevel88)
{
    ScriptedView& scene = AttachScripted();
    const qorImpl::CRectangleGeographicArea area(44.0, 46.5, 7.25, 9.5);
    // The same replacement as in ClosestSceneZoom, seen here through the altitude the scene is
    // asked for. That value alone sets the minimum height of the flight, so it is checked without
    // looking at the flight itself.
    const std::pair<int, float> cases[] = {
        {-1, 88.f * 20.f / 98.f}, {98, 88.f * 20.f / 98.f}, {150, 88.f * 20.f / 98.f}, {97, 97.f * 20.f / 98.f}};
    for (const auto& c : cases) {
        scene.altitudesAsked.clear();
        m_view->CenterOnArea(area, c.first, qor::XyType<int>{10, 10}, kNone, {}, 0);
        EXPECT_EQ(scene.altitudesAsked, (std::vector<float>{c.second})) << c.first;
    }
    EXPECT_FLOAT_EQ(88.f * 20.f / 98.f, 17.959183f);
}

TEST_F(MapViewCamera, CutShortFlightsReportMinus3ToTheirListenerExactlyOnce)
{
    AttachScripted();
    const qorImpl::CRectangleGeographicArea area(44.0, 46.5, 7.25, 9.5);
    // The journals are handed over as plain pointers and are told at the end of their flights, so
    // all four live for the whole test. One journal for each flight shows which of them got the
    // -3.
    ProgressJournal first, second, third, fourth;
    // A new centring cancels the running flight before it starts its own.
    m_view->CenterOnArea(area, -1, qor::RectType<int>{}, kLinear, &first, 0);
    m_view->CenterOnArea(area, -1, qor::RectType<int>{}, kLinear, &second, 800);
    EXPECT_EQ(first.heard, (Strings{"start", "done -3"}));
    EXPECT_EQ(second.heard, (Strings{"start"}));
    EXPECT_EQ(Camera3D().flights.back().durationMs, 800);
    EXPECT_TRUE(m_view->IsAnimationInProgress());
    // Skipping, either way, cancels.
    m_view->SkipAnimation(true);
    EXPECT_EQ(second.heard, (Strings{"start", "done -3"}));
    EXPECT_FALSE(m_view->IsAnimationInProgress());
    // A touch: the camera itself cancels.
    m_view->CenterOnArea(area, -1, qor::RectType<int>{}, kLinear, &third, 0);
    Camera3D().Touch();
    EXPECT_EQ(third.heard, (Strings{"start", "done -3"}));
    // Without animation the camera gets no callback and the listener hears nothing.
    m_view->CenterOnArea(area, -1, qor::RectType<int>{}, kNone, &fourth, 0);
    EXPECT_EQ(Camera3D().flights.back().callback, nullptr);
    EXPECT_EQ(Camera3D().flights.back().durationMs, 0);
    EXPECT_TRUE(fourth.heard.empty());
    // Four centrings and the one explicit skip make five entries: each centring first asks the
    // camera to skip, with true, even when nothing is running. The touch adds none, since it comes
    // from the camera and not from the view.
    EXPECT_EQ(Camera3D().skips, (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(MapViewCamera, ANotValidViewMovesNothingAndNeverTellsTheListener)
{
    ProgressJournal journal;
    const qorImpl::CRectangleGeographicArea area(44.0, 46.5, 7.25, 9.5);
    // The route and area are proper ones, so the silence that follows is due to the view not being
    // attached. Rotate still answers 0 here, though its listener is not told.
    const BoxRoute route(7.0, 46.0, 8.0, 45.0);
    const RouteList routes({&route});
    m_view->CenterOnArea(area, -1, qor::RectType<int>{}, kLinear, &journal, 0);
    m_view->CenterOnArea(area, -1, qor::XyType<int>{}, kLinear, &journal, 0);
    m_view->CenterOnRoute(route, qor::RectType<int>{}, kLinear, &journal, 0);
    m_view->CenterOnRoute(route, qor::RectType<int>{}, 0, 5, kLinear, &journal, 0);
    m_view->CenterOnRoutes(routes, qor::RectType<int>{}, kLinear, &journal, static_cast<qor::ERouteDisplayMode>(0), 0);
    EXPECT_EQ(m_view->Rotate({0, 0}, 45.0, kLinear, &journal, 0), 0);
    EXPECT_TRUE(journal.heard.empty());
    EXPECT_FALSE(m_view->IsAnimationInProgress());

    double metres = 0;
    // The output is set to DBL_MAX even when the call fails, so a caller that ignores the -2 does
    // not go on with the 0 it put in.
    EXPECT_EQ(m_view->GetScale(metres), -2);
    EXPECT_EQ(metres, DBL_MAX);
    EXPECT_EQ(m_view->Scroll(1, 2), -2);
    EXPECT_EQ(m_view->Fling(1, 2), -2);
    // Nothing waits for a render thread, so the camera cannot wait either.
    EXPECT_EQ(m_view->SetCamera(*m_camera), -2);
    m_view->SetNorthFixedFlag(true);
    EXPECT_FALSE(m_view->GetNorthFixedFlag());
}

TEST_F(MapViewCamera, RoutesCentreOnTheirWholeAreaOrWhereTheyDiffer)
{
    AttachScripted();
    const BoxRoute a(7.0, 46.0, 8.0, 45.0), b(7.5, 47.0, 9.0, 45.5), point(10.0, 40.0, 10.0, 40.0);
    // The union of routes a and b: west and south come from a, at 7 and 45, east and north from b,
    // at 9 and 47. Route c lies inside b, so adding it later leaves this box the same.
    const pz::Envelope<int> whole(Units(7.0), Units(45.0), Units(9.0), Units(47.0), false);
    const pz::Envelope<int> diff1(Units(7.6), Units(45.6), Units(7.8), Units(45.9), false);
    const pz::Envelope<int> diff2(Units(8.1), Units(46.1), Units(8.3), Units(46.3), false);
    const BoxRoute c(8.0, 46.5, 8.5, 46.0);
    std::vector<std::pair<const CRouteSys*, const CRouteSys*>> compared;
    // Holds the error code for a comparison by its second route. A route without an entry compares
    // successfully; count is asked first so that looking up does not insert one.
    std::map<const CRouteSys*, int> results;
    qorImpl::CNavigationService::RoutesDifferenceSeam() =
        [&](const pz::shared_ptr<CRouteSys>& x, const pz::shared_ptr<CRouteSys>& y, pz::Envelope<int>& out) {
            compared.emplace_back(x.get(), y.get());
            out = y.get() == b.Live() ? diff1 : diff2;
            return results.count(y.get()) ? results[y.get()] : 0;
        };
    const auto mode = [](int m) { return static_cast<qor::ERouteDisplayMode>(m); };
    // Clears the flights before each call, because FlownArea expects exactly one. No flight is
    // turned into the empty envelope, so a list that moves nothing can be compared like the
    // others.
    const auto centred = [&](const std::vector<const qor::IRoute*>& list, int m) {
        Camera3D().flights.clear();
        m_view->CenterOnRoutes(RouteList(list), qor::RectType<int>{}, kNone, {}, mode(m), 0);
        return Camera3D().flights.empty() ? pz::Envelope<int>(0) : FlownArea();
    };

    // The single point's box is skipped, the others united.
    EXPECT_EQ(centred({&a, &point, &b}, 0), whole);
    // One route has no partner to differ from, so mode 1 centres its whole box and the comparison
    // is not called.
    EXPECT_EQ(centred({&a}, 1), pz::Envelope<int>(Units(7.0), Units(45.0), Units(8.0), Units(46.0), false));
    EXPECT_TRUE(compared.empty());
    // The areas of difference are united: west 7.6 and south 45.6 from the first, east 8.3 and
    // north 46.3 from the second. Only neighbours in the list are compared, a with b and b with c,
    // but not a with c.
    EXPECT_EQ(centred({&a, &b, &c}, 1), pz::Envelope<int>(diff1.left, diff1.top, diff2.right, diff2.bottom, false));
    EXPECT_EQ(compared, (std::vector<std::pair<const CRouteSys*, const CRouteSys*>>{{a.Live(), b.Live()},
                                                                                   {b.Live(), c.Live()}}));
    // A pair that cannot be compared gives the whole area.
    results[c.Live()] = -15;
    // One failed pair is enough to give up the differences: the good result of a and b is not used
    // alone, as the flight would then leave out where c departs.
    EXPECT_EQ(centred({&a, &b, &c}, 1), pz::Envelope<int>(Units(7.0), Units(45.0), Units(9.0), Units(47.0), false));
    // Routes that part at one point only: the whole area is united into that point.
    const pz::Vec2<int> parting(Units(7.5), Units(45.5));
    qorImpl::CNavigationService::RoutesDifferenceSeam() =
        [&](const pz::shared_ptr<CRouteSys>&, const pz::shared_ptr<CRouteSys>&, pz::Envelope<int>& out) {
            return out = pz::Envelope<int>(parting.x, parting.y, parting.x, parting.y, false), 0;
        };
    EXPECT_EQ(centred({&a, &b}, 1), whole);
    // Another mode, or nothing but a point: no flight.
    EXPECT_EQ(centred({&a, &b}, 2), pz::Envelope<int>(0));
    EXPECT_EQ(centred({&point}, 0), pz::Envelope<int>(0));
    EXPECT_EQ(centred({}, 0), pz::Envelope<int>(0));
}

TEST_F(MapViewCamera, WaypointAndHighlightIconsShrinkTheFocusViewportByTheirLargestSymbol)
{
    ScriptedView& scene = AttachScripted();
    // Declared before the routes that point to it, so it is still there while they are in use.
    WaypointsPresentation presentation;
    presentation.provider = kWaypoints;
    // Largest at level 3: 23.5 rounds half away from zero to 24; level 18 is not asked for.
    scene.symbolSizes[kWaypoints] = {{0, 8.0}, {3, 23.5}, {17, 12.4}, {18, 90.0}};
    const BoxRoute route(7.0, 46.0, 8.0, 45.0, &presentation), bare(7.0, 46.0, 8.0, 45.0);
    m_view->SetFocusViewport({100, 50, 600, 400});

    m_view->CenterOnRoute(route, qor::RectType<int>{}, kNone, {}, 0);
    ASSERT_EQ(Camera3D().rectangles.size(), 1u);
    // The icon size is taken off each side of the focus viewport: 100 and 50 grow to 124 and 74,
    // while the far edges 700 and 450 drop to 676 and 426. An icon at the edge of the route then
    // stays inside the viewport.
    EXPECT_EQ(Camera3D().rectangles[0], pz::Envelope<int>(124, 74, 676, 426, false));
    // A route without waypoint icons, or a rectangle given, is used unshrunk.
    m_view->CenterOnRoute(bare, qor::RectType<int>{}, kNone, {}, 0);
    m_view->CenterOnRoute(route, qor::RectType<int>{10, 20, 300, 200}, kNone, {}, 0);
    m_view->CenterOnRoutes(RouteList({&route, &bare}), qor::RectType<int>{}, kNone, {},
                           static_cast<qor::ERouteDisplayMode>(0), 0);
    ASSERT_EQ(Camera3D().rectangles.size(), 4u);
    EXPECT_EQ(Camera3D().rectangles[1], pz::Envelope<int>(100, 50, 700, 450, false));
    EXPECT_EQ(Camera3D().rectangles[2], pz::Envelope<int>(10, 20, 310, 220, false));
    // One route with icons is enough to shrink the viewport for the whole list, whichever position
    // it has.
    EXPECT_EQ(Camera3D().rectangles[3], pz::Envelope<int>(124, 74, 676, 426, false));

    const qor::RectType<int> shrunk = m_view->GetOptimalRoutesCenterViewport(RouteList({&route}), {});
    // The same rectangle as 124, 74, 676, 426, now with width and height: 600 - 48 is 552 and 400
    // - 48 is 352. The next check shows that a rectangle given by the caller comes back unchanged
    // for routes.
    EXPECT_EQ(shrunk, (qor::RectType<int>{124, 74, 552, 352}));
    EXPECT_EQ(m_view->GetOptimalRoutesCenterViewport(RouteList({&bare, &route}), {0, 0, 50, 50}),
              (qor::RectType<int>{0, 0, 50, 50}));
    EXPECT_EQ(m_view->GetOptimalRoutesCenterViewport(RouteList({}), {}), (qor::RectType<int>{100, 50, 600, 400}));

    // Highlights: unchanged until something was highlighted.
    EXPECT_EQ(m_view->GetOptimalHighlightCenterViewport({}), (qor::RectType<int>{100, 50, 600, 400}));
    const pz::shared_ptr<HighlightTool> tool = pz::make_shared<HighlightTool>();
    tool->provider = kHighlights;
    m_view->GetRenderState()->m_infoTool = tool;
    scene.symbolSizes[kHighlights] = {{12, 9.5}};
    // Highlights differ from routes here: a rectangle given by the caller is shrunk too. The size
    // 9.5 rounds to 10, which moves the corner from 10 to 20 and takes 20 off the width and the
    // height.
    EXPECT_EQ(m_view->GetOptimalHighlightCenterViewport({10, 10, 100, 100}), (qor::RectType<int>{20, 20, 80, 80}));
    // The focus viewport cleared is the whole view.
    m_view->SetFocusViewport({0, 0, 0, 0});
    EXPECT_EQ(m_view->GetOptimalHighlightCenterViewport({}), (qor::RectType<int>{10, 10, 780, 580}));
}

TEST_F(MapViewCamera, RouteStretchCentresOnlyAStretchWithExtent)
{
    AttachScripted();
    const BoxRoute route(7.0, 46.0, 8.0, 45.0);
    // A stretch from 5 to 5 gives an empty envelope, and the view does not fly to it. The second
    // call has an extent and must be the only flight, which FlownArea checks.
    m_view->CenterOnRoute(route, qor::RectType<int>{}, 5, 5, kNone, {}, 0);
    EXPECT_TRUE(Camera3D().flights.empty());
    m_view->CenterOnRoute(route, qor::RectType<int>{}, 2, 9, kNone, {}, 0);
    EXPECT_EQ(FlownArea(), pz::Envelope<int>(Units(7.0), Units(45.0), Units(8.0), Units(46.0), false));
}

TEST_F(MapViewCamera, LocationCentresOnTheLandmarksAreaElseItsPositionAtTheDefaultClosestZoom)
{
    ScriptedView& scene = AttachScripted();
    qortest::FakeLandmark landmark;
    landmark.SetCoordinates(qorImpl::CCoordinates(45.5, 8.25, 0));
    m_view->CenterOnLocation(landmark, qor::RectType<int>{10, 20, 300, 200}, kNone, {}, 0);
    // A position is centred as a box whose corners coincide. With nothing to fit, the altitude of
    // level 88 decides how close the camera comes.
    EXPECT_EQ(FlownArea(), pz::Envelope<int>(Units(8.25), Units(45.5), Units(8.25), Units(45.5), false));
    EXPECT_EQ(scene.altitudesAsked, (std::vector<float>{88.f * 20.f / 98.f}));
    EXPECT_EQ(Camera3D().rectangles.back(), pz::Envelope<int>(10, 20, 310, 220, false));

    Camera3D().flights.clear();
    const qorImpl::CRectangleGeographicArea area(45.0, 46.0, 8.0, 9.0);
    landmark.SetGeographicArea(area);
    m_view->CenterOnLocation(landmark, qor::RectType<int>{}, kNone, {}, 0);
    EXPECT_EQ(FlownArea(), pz::Envelope<int>(Units(8.0), Units(45.0), Units(9.0), Units(46.0), false));
    // An empty area counts as none.
    Camera3D().flights.clear();
    const qorImpl::CRectangleGeographicArea empty;
    landmark.SetGeographicArea(empty);
    m_view->CenterOnLocation(landmark, qor::RectType<int>{}, kNone, {}, 0);
    EXPECT_EQ(FlownArea(), pz::Envelope<int>(Units(8.25), Units(45.5), Units(8.25), Units(45.5), false));
}

// An area, route or landmark never given a position has corners at the no-position value, which
// would saturate into a box far off the globe: nothing moves and the listener hears nothing.
TEST_F(MapViewCamera, CentringOnWhatHasNoPositionMovesNothing)
{
    AttachScripted();
    ProgressJournal journal;
    const qorImpl::CRectangleGeographicArea unsetBox;
    // The radius is real but the centre has no position. An extent alone must not make the circle
    // count as an area that can be centred.
    const qorImpl::CCircleGeographicArea unsetCircle(qorImpl::CCoordinates(), 500);
    const qorImpl::CRoute routeWithoutArea;
    qortest::FakeLandmark nowhere;
    qortest::FakeLandmark nowhereWithArea;
    nowhereWithArea.SetGeographicArea(unsetCircle);
    // The calls are animated and have a listener, so a flight started by mistake would show twice,
    // in the flights and as a "start" in the journal. The text names the case in a failure
    // message.
    const struct {
        const char* what;
        std::function<void()> centre;
    } cases[] = {
        {"unset box", [&] { m_view->CenterOnArea(unsetBox, -1, qor::RectType<int>{}, kLinear, &journal, 0); }},
        {"unset circle", [&] { m_view->CenterOnArea(unsetCircle, 40, qor::XyType<int>{}, kLinear, &journal, 0); }},
        {"route without area",
         [&] { m_view->CenterOnRoute(routeWithoutArea, qor::RectType<int>{}, kLinear, &journal, 0); }},
        {"landmark without position",
         [&] { m_view->CenterOnLocation(nowhere, qor::RectType<int>{}, kLinear, &journal, 0); }},
        {"landmark with an unset area",
         [&] { m_view->CenterOnLocation(nowhereWithArea, qor::RectType<int>{}, kLinear, &journal, 0); }},
    };
    for (const auto& c : cases) {
        c.centre();
        EXPECT_TRUE(Camera3D().flights.empty()) << c.what;
        EXPECT_TRUE(journal.heard.empty()) << c.what;
        // Cleared after each case, so one that fails does not make the following ones fail as
        // well.
        Camera3D().flights.clear();
        journal.heard.clear();
    }
}

// The camera fits the box into the rectangle's share of its field of view: without extent that
// share is nothing, and the altitude would be infinite or NaN.
TEST_F(MapViewCamera, CentringInARectangleWithoutExtentMovesNothing)
{
    AttachScripted();
    ProgressJournal journal;
    const qorImpl::CRectangleGeographicArea area(44.0, 46.5, 7.25, 9.5);
    // These are not all-zero rectangles, which the centrings take as none given and replace by the
    // focus viewport. Each has some value set and yet a width or height of zero or less, so it is
    // used as it is and found empty.
    const qor::RectType<int> rects[] = {{10, 10, 0, 0}, {5, 5, -20, 40}, {0, 0, 300, 0}};
    for (const auto& r : rects) {
        m_view->CenterOnArea(area, -1, r, kLinear, &journal, 0);
        EXPECT_TRUE(Camera3D().flights.empty()) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        EXPECT_TRUE(Camera3D().rectangles.empty()) << r.width << "x" << r.height;
    }
    // Waypoint icons wider than half the focus viewport leave nothing to centre in either.
    ScriptedView& scene = *m_scripted;
    WaypointsPresentation presentation;
    presentation.provider = kWaypoints;
    // An icon of 60 pixels is taken off both sides of a viewport 100 wide, which leaves -20. The
    // rectangle is fine before it is shrunk, so the check has to come after the margins.
    scene.symbolSizes[kWaypoints] = {{5, 60.0}};
    const BoxRoute route(7.0, 46.0, 8.0, 45.0, &presentation);
    m_view->SetFocusViewport({0, 0, 100, 400});
    m_view->CenterOnRoute(route, qor::RectType<int>{}, kLinear, &journal, 0);
    EXPECT_TRUE(Camera3D().flights.empty());
    EXPECT_TRUE(journal.heard.empty());
}

TEST_F(MapViewCamera, RotateTurnsToTheAbsoluteHeadingAtTheCurrentPitch)
{
    AttachScripted();
    ProgressJournal journal;
    // The requested 200 ms are raised to 500, and the pitch of 20 comes from the camera and not
    // from the caller. The point 5, 5 does not show in the turn.
    EXPECT_EQ(m_view->Rotate({5, 5}, 90.0, kLinear, &journal, 200), 0);
    EXPECT_EQ(Camera3D().turns, (Strings{"orient 90 20 500 e10 cb"}));
    EXPECT_EQ(journal.heard, (Strings{"start"}));
    Camera3D().Arrive();
    EXPECT_EQ(journal.heard, (Strings{"start", "done 0"}));
    // NaN is not north.
    Camera3D().turns.clear();
    m_view->Rotate({0, 0}, std::nan(""), kNone, &journal, 0);
    ASSERT_EQ(Camera3D().turns.size(), 1u);
    // Compares only the beginning: rfind with position 0 returns 0 just when the string starts
    // with the given text.
    EXPECT_EQ(Camera3D().turns[0].rfind("orient nan 20 0 e10", 0), 0u) << Camera3D().turns[0];
}

// Kept as the design has it: turning north up never tells the listener, animated or not.
TEST_F(MapViewCamera, NorthUpRotateNeverNotifiesTheListener)
{
    AttachScripted();
    ProgressJournal journal;
    // Animated: 400 ms about the centre point by the current heading, whatever the duration asked.
    EXPECT_EQ(m_view->Rotate({0, 0}, 0.0, kLinear, &journal, 5000), 0);
    EXPECT_EQ(m_view->Rotate({0, 0}, 0.0, kNone, &journal, 5000), 0);
    Camera3D().hasHorizon = false;
    EXPECT_EQ(m_view->Rotate({0, 0}, 0.0, kLinear, &journal, 0), 0);
    // Three calls leave two turns, and neither carries a callback, which is why the journal stays
    // empty. The turn about the centre uses the heading on the half circle, -30, and 400 ms
    // although 5000 were asked for.
    EXPECT_EQ(Camera3D().turns, (Strings{"about centre -30 400 e13 notify", "earth 0 e10"}));
    EXPECT_TRUE(journal.heard.empty());
}

TEST_F(MapViewCamera, RotationAngleIsStoredWhenANumberAndTurnsInWholeDegrees)
{
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    EXPECT_EQ(m_view->GetRotationAngle(), 0.0);
    m_view->SetRotationAngle(33.6);
    // The angle is kept unrounded in the state; rounding happens only when the camera is turned.
    // NaN is ignored, so it cannot replace a good angle.
    EXPECT_EQ(state.m_savedRotation, 33.6);
    m_view->SetRotationAngle(std::nan(""));
    EXPECT_EQ(state.m_savedRotation, 33.6);
    EXPECT_EQ(m_view->GetRotationAngle(), 33.6);

    AttachScripted();
    m_view->SetRotationAngle(-44.5);
    EXPECT_EQ(state.m_savedRotation, -44.5);
    // -44.5 is rounded half away from zero to -45 for the turn, while the state keeps -44.5. The
    // turn is immediate, with 0 ms and no callback.
    EXPECT_EQ(Camera3D().turns, (Strings{"orient -45 20 0 e10"}));
    // A valid view answers its camera's heading on the full circle.
    EXPECT_EQ(m_view->GetRotationAngle(), 330.0);
    EXPECT_EQ(m_view->GetHeadingInDegrees(), 330.0);
    EXPECT_EQ(m_view->GetPitchInDegrees(), 22.0);
}

TEST_F(MapViewCamera, PerspectiveIs3DOnlyAboveTheMinimumViewAnglePlus3)
{
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    EXPECT_EQ(state.m_followViewAngle, 56.0);
    EXPECT_EQ(int(m_view->GetFollowPositionPerspective()), 1);
    // The minimum view angle is 0, so the limit lies at 3 and is exclusive: 3.0 is still flat and
    // 3.0000001 is not. Both perspectives follow the same rule but read different fields, hence
    // the two assignments in the loop.
    const std::pair<double, int> cases[] = {{0.0, 0}, {3.0, 0}, {3.0000001, 1}, {56.0, 1}, {-10.0, 0}};
    for (const auto& c : cases) {
        state.m_pitch = c.first;
        state.m_followViewAngle = c.first;
        EXPECT_EQ(int(m_view->GetMapViewPerspective()), c.second) << c.first;
        EXPECT_EQ(int(m_view->GetFollowPositionPerspective()), c.second) << c.first;
    }
}

TEST_F(MapViewCamera, ScaleIsWhat32MillimetresCoverAtTheCursor)
{
    ScriptedView& scene = AttachScripted();
    // 160 DPI: 32 mm are 201.57 px; at 40 units a pixel 8063 units, 0.00252 degrees.
    const double units = 160 / 25.4 * 40.0 * 32;
    const struct {
        double lon, lat;
        double metres; // along the longer of the two axes, within 1 %
    } cases[] = {{8.5, 0.0, units / 3.2e6 * 111320.0}, {8.5, 60.0, units / 3.2e6 * 111320.0}};
    for (const auto& c : cases) {
        scene.cursorLonLat = Vec3d(c.lon, c.lat, 0);
        double metres = 0;
        ASSERT_EQ(m_view->GetScale(metres), 0) << c.lat;
        EXPECT_NEAR(metres, c.metres, c.metres * 0.01) << c.lat;
    }
    double metres = 0;
    scene.cursorLonLat = Vec3d(8.5, 91.0, 0);
    // A cursor position off the globe, in latitude or in longitude, answers -12. If the scene has
    // no factors the answer is -2, so the two failures can be told apart; metres is DBL_MAX after
    // either.
    EXPECT_EQ(m_view->GetScale(metres), -12);
    EXPECT_EQ(metres, DBL_MAX);
    scene.cursorLonLat = Vec3d(-181.0, 10.0, 0);
    EXPECT_EQ(m_view->GetScale(metres), -12);
    scene.hasFactors = false;
    scene.cursorLonLat = Vec3d(8.5, 45.0, 0);
    EXPECT_EQ(m_view->GetScale(metres), -2);
    EXPECT_EQ(metres, DBL_MAX);
}

TEST_F(MapViewCamera, GesturesAndTheNorthFlagReachTheSceneView)
{
    ScriptedView& scene = AttachScripted();
    EXPECT_EQ(m_view->Scroll(12.5f, -3.f), 0);
    EXPECT_EQ(m_view->Fling(400.f, 0.5f), 0);
    // The swipe has no " cb" suffix, so a fling passes no callback to the scene view.
    EXPECT_EQ(scene.gestures, (Strings{"pan 12.5,-3", "swipe 400,0.5"}));
    m_view->SetNorthFixedFlag(true);
    EXPECT_TRUE(m_view->GetNorthFixedFlag());
    m_view->SetNorthFixedFlag(false);
    EXPECT_FALSE(scene.northFixed);

    const std::shared_ptr<qorImpl::CCamera> other = MakeCamera();
    // Success stays 0, while an error of the sphere goes through the SDK's conversion. The
    // expected value is taken from that same function, so the test does not fix the number itself.
    const std::pair<int, int> results[] = {{0, 0}, {-1, qorImpl::SDK::GetQorFromSphereError(-1)}};
    for (const auto& r : results) {
        scene.attachResult = r.first;
        EXPECT_EQ(m_view->SetCamera(*other), r.second) << r.first;
    }
    ASSERT_EQ(scene.attached.size(), 2u);
    EXPECT_EQ(scene.attached[0], other->GetSphereCamera());
}

TEST_F(MapViewCamera, CallsWaitingForTheDeferredAttachReplayInOrder)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    // The attach answers 0 although the area is attached only when the screen renders. Until then
    // the view is not valid and its calls have to wait.
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    const std::shared_ptr<qorImpl::CCamera> other = MakeCamera();
    EXPECT_EQ(m_view->SetZoomLevel({0, 0}, 60, 0), 0);
    m_view->SetRotationAngle(12.0);
    EXPECT_EQ(m_view->SetCamera(*other), 0);
    m_view->SetFollowPositionZoomLevel(98, 0);
    EXPECT_EQ(m_view->SetZoomLevel({0, 0}, 70, 0), 0);
    // Only the zooms appear so far: a rotation angle set on a waiting view is stored without going
    // through Rotate. The missing " valid" shows that both zooms came in before the attach.
    EXPECT_EQ(View().calls, (Strings{"zoom 60", "zoom 70"}));
    // The values a not valid view keeps are kept at once.
    EXPECT_EQ(m_view->GetZoomLevel(), 70);
    EXPECT_EQ(m_view->GetRotationAngle(), 12.0);

    View().calls.clear();
    // Rendering finishes the attach and replays what waited. The rotation now arrives through
    // Rotate, between the two zooms where it was requested, and the suffix shows that the view was
    // already valid for all three.
    EXPECT_EQ(screen->Render(), 0);
    ASSERT_TRUE(m_view->IsValid());
    EXPECT_EQ(View().calls, (Strings{"zoom 60 valid", "rotate 12 valid", "zoom 70 valid"}));
    EXPECT_EQ(View().View()->GetCamera(), other->GetSphereCamera());
}

// --- following the position ---

// A followed object that is no tracker: its track method journals the commands and answers as set.
class FollowedModel : public qorImpl::CMapSceneObject {
public:
    // The models are locals of the tests, so a release must not delete them.
    void Release() override {}
    // The command is both input and output: x is its number, y the camera's id and z an argument.
    // All three are logged with the distance in whole metres, as "3,<id>,1 d204". A command 15 is
    // a question and is overwritten with answer15; others are left as they came.
    pz::pair<pz::Vec3<double>, pz::Quat<double>> TrackMethod(pz::Vec2<double>&, double& distance, pz::Vec2<double>&,
                                                              pz::Vec3<int>& command,
                                                              ::ICamera::TTrackingEasing) override
    {
        commands.push_back(std::to_string(command.x) + "," + std::to_string(command.y) + "," +
                           std::to_string(command.z) + " d" + std::to_string(int(distance)));
        if (command.x == 15)
            command = answer15;
        return {};
    }
    Strings commands;
    pz::Vec3<int> answer15{24, 0, 1};
};

// Hears the follow notices, named.
class FollowListener : public qor::IMapViewListener {
public:
    // Holds a reference to a list shared by several listeners. Their notices end up in one
    // sequence, which makes the order between application and hook visible.
    FollowListener(Strings& heard, const char* name) : m_heard(heard), m_name(name) {}
    void onEnterFollowingPosition() override { m_heard.push_back(m_name + " enter"); }
    void onExitFollowingPosition() override { m_heard.push_back(m_name + " exit"); }
    void onEnterTouchHandlerModifyFollowingPosition() override { m_heard.push_back(m_name + " touch enter"); }
    void onExitTouchHandlerModifyFollowingPosition() override { m_heard.push_back(m_name + " touch exit"); }

private:
    Strings& m_heard;
    std::string m_name;
};

class MapViewFollow : public MapViewCamera {
protected:
    // Attached over the scripted view, its camera reporting to the view and standing for the API camera.
    ScriptedView& AttachFollowing()
    {
        ScriptedView& view = AttachScripted();
        // The view hears of tracking only through the observers of the camera, so its listener is
        // added by hand to the scripted one. The custom data links that camera to the API camera,
        // whose id the tracking commands carry.
        m_sphereCamera->GetTrackTouchControllers().push_back(m_view->GetCameraTrackingListener());
        m_sphereCamera->SetCustomData(m_camera.get());
        return view;
    }
    int CameraId() const { return int(m_camera->GetId()); }
};

TEST_F(MapViewFollow, TheFollowZoomOffTheScaleBecomes88AndANotValidViewKeepsIt)
{
    // The follow zoom has the same upper end as the centrings: 98 is replaced by 88 and 97 is
    // kept. Level 0 is a valid choice and must not be mistaken for none.
    const struct {
        int level, stored;
    } cases[] = {{98, 88}, {-5, 88}, {97, 97}, {0, 0}};
    for (const auto& c : cases) {
        m_view->SetFollowPositionZoomLevel(c.level, 0);
        EXPECT_EQ(m_view->GetFollowPositionZoomLevel(), c.stored) << c.level;
    }
    EXPECT_FALSE(m_view->IsFollowingPosition(true));
    EXPECT_EQ(m_view->RestoreFollowingPositionAndPreferences(kNone, {}, 0, true), -2);
    EXPECT_FALSE(m_view->IsFollowingPositionTouchHandlerModified());
}

TEST_F(MapViewFollow, OnATrackingCameraTheFollowZoomIsAppliedOnlyWithinTheDistanceLimits)
{
    ScriptedView& scripted = AttachFollowing();
    m_sphereCamera->tracking = true;
    EXPECT_TRUE(m_view->IsFollowingPosition(false));
    // The scripted altitude is 1000 m per scene level: API level 1 is 204 m, level 0 is 0 m,
    // below the 50 m lower limit, and 97 is 19,795 m.
    const struct {
        // The type depends on the duration: 2 when the change takes time and 1 when it is
        // immediate. An empty list means that the distance was outside the limits and the camera
        // was not asked; the scene is still told to update.
        int level, durationMs;
        Strings asked;
    } cases[] = {
        {1, 500, {"distance 204 type 2"}},
        {1, 0, {"distance 204 type 1"}},
        {0, 0, {}},
        {97, 0, {"distance 19795 type 1"}},
    };
    for (const auto& c : cases) {
        m_sphereCamera->asked.clear();
        scripted.gestures.clear();
        m_view->SetFollowPositionZoomLevel(c.level, c.durationMs);
        EXPECT_EQ(m_sphereCamera->asked, c.asked) << c.level;
        EXPECT_EQ(scripted.gestures, Strings{"force update"}) << c.level;
    }
    // A raised upper limit excludes it (exclusive).
    m_view->GetRenderState()->m_touchHandlerDistanceLimits = {50.0, 204.08163452148438};
    m_sphereCamera->asked.clear();
    m_view->SetFollowPositionZoomLevel(1, 0);
    EXPECT_TRUE(m_sphereCamera->asked.empty());
}

TEST_F(MapViewFollow, NotTrackingTheFollowZoomGoesToTheObjectToFollowAsItsDistance)
{
    AttachFollowing();
    FollowedModel model;
    m_view->GetRenderState()->m_defaultTracker = &model;
    m_view->SetFollowPositionZoomLevel(1, 0);
    // The preference is marked in the flags as well as stored, and restoring with a reset clears
    // both. Bits other than this one would make the comparison fail.
    EXPECT_EQ(m_view->GetRenderState()->m_followPreferenceFlags, 2);
    const std::string id = std::to_string(CameraId());
    EXPECT_EQ(model.commands, (Strings{"0," + id + ",0 d0", "3," + id + ",1 d204"}));
    EXPECT_TRUE(m_sphereCamera->asked.empty());

    // Without an observer on the camera nothing more happens.
    m_sphereCamera->GetTrackTouchControllers().clear();
    model.commands.clear();
    m_view->SetFollowPositionZoomLevel(5, 0);
    EXPECT_TRUE(model.commands.empty());
    EXPECT_EQ(m_view->GetFollowPositionZoomLevel(), 5);
}

TEST_F(MapViewFollow, TheTouchModifiedAnswerIsTheAutoZoomOfTheObjectToFollow)
{
    AttachFollowing();
    FollowedModel model;
    EXPECT_FALSE(m_view->IsFollowingPositionTouchHandlerModified()); // nothing to follow
    m_view->GetRenderState()->m_defaultTracker = &model;
    // Only x = 24 together with z = 2 counts as modified. The other rows change one of the two
    // values each, so a check of just one of them would fail.
    const struct {
        pz::Vec3<int> answer;
        bool modified;
    } cases[] = {{{24, 0, 2}, true}, {{24, 0, 1}, false}, {{21, 0, 2}, false}};
    for (const auto& c : cases) {
        model.answer15 = c.answer;
        EXPECT_EQ(m_view->IsFollowingPositionTouchHandlerModified(), c.modified) << c.answer.x << " " << c.answer.z;
    }
    EXPECT_EQ(model.commands.back(), "15," + std::to_string(CameraId()) + ",0 d0");
}

TEST_F(MapViewFollow, StoppingKeepsTheFollowedPictureOrRestoresTheViewNorthUp)
{
    ScriptedView& scripted = AttachFollowing();
    FollowedModel model;
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    state.m_trackedObject = &model;
    state.m_followViewAngle = 40.0;
    // The scene's level 10 is API level 49, the value that stopping has to save. The directional
    // level stays unknown, so the plain one is used.
    scripted.plainLevel = 10.0f;
    m_view->StopFollowingPosition(false);
    EXPECT_EQ(state.m_pitch, 40.0);
    EXPECT_EQ(state.m_savedZoom, 49);
    // The object followed last becomes the default one, so that a later restore finds it again.
    EXPECT_EQ(state.m_defaultTracker, &model);
    EXPECT_EQ(state.m_trackedObject, nullptr);
    EXPECT_EQ(Camera3D().skips, std::vector<bool>{true});

    // Works on what the first stop saved: pitch 40 and zoom 49, the latter turned back into scene
    // level 10. The heading is set to 0, which is north up.
    m_view->StopFollowingPosition(true);
    EXPECT_EQ(m_sphereCamera->asked, Strings{"heading 0 pitch 40 notify"});
    EXPECT_EQ(scripted.zoomsSet, (std::vector<float>{49 * 20.f / 98.f}));
}

TEST_F(MapViewFollow, RestoringFollowsTheDefaultTrackerAtTheDefaultTargetsAndResetsThePreferences)
{
    AttachFollowing();
    // A real tracker this time, because its targets are read back below. The state holds it as a
    // plain pointer, so this shared pointer has to live until the end of the test.
    const auto tracker = std::make_shared<qorImpl::CPositionTrackerSceneObject>();
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    state.m_defaultTracker = tracker.get();
    // The angle, the flag and the zoom are all moved off their defaults first; otherwise the
    // checks after the restore could pass without anything having been reset.
    state.m_followViewAngle = 30.0;
    state.m_followPreferenceFlags = 2;
    m_view->SetFollowPositionZoomLevel(1, 0);
    EXPECT_EQ(m_view->RestoreFollowingPosition(kNone, {}, 0), 0);
    pz::Vec3<double> v;
    ASSERT_TRUE(tracker->GetFollowAnglesDistanceTargets(CameraId(), v));
    // The angle of 56 is the default follow view angle and not the 30 set above, and 110 is the
    // default distance. The manual targets get the same values, so an earlier adjustment by touch
    // does not survive.
    EXPECT_EQ(v, pz::Vec3<double>(0, 56, 110));
    ASSERT_TRUE(tracker->GetManualAnglesDistanceTargets(CameraId(), v));
    EXPECT_EQ(v, pz::Vec3<double>(0, 56, 110));
    bool zoom = false, rotation = false;
    ASSERT_TRUE(tracker->IsAutoTrackZoomActive(CameraId(), zoom, rotation));
    EXPECT_TRUE(zoom);
    EXPECT_EQ(state.m_followViewAngle, 56.0);
    // -1 means that no follow zoom is chosen, which differs from level 0.
    EXPECT_EQ(m_view->GetFollowPositionZoomLevel(), -1);
    EXPECT_EQ(state.m_followPreferenceFlags, 0);

    // On a tracking camera every observer hears the touch adjustment end, and auto zoom comes back.
    Strings heard;
    auto hook = std::make_shared<FollowListener>(heard, "hook");
    m_view->SetHookListener(hook);
    m_sphereCamera->tracking = true;
    // The camera is already tracking, so no new start is needed. The duration goes straight to the
    // auto zoom: 700 ms, forced. Just the hook is journalled here, as the application's listener
    // is the fixture's own.
    EXPECT_EQ(m_view->RestoreFollowingPositionAndPreferences(kNone, {}, 700, false), 0);
    EXPECT_EQ(heard, Strings{"hook touch exit"});
    EXPECT_EQ(m_sphereCamera->asked, Strings{"auto zoom 1 force 700"});
}

TEST_F(MapViewFollow, TheCameraGetsTheTouchLimitsAndTheNoticesReachBothListeners)
{
    Strings heard;
    FollowListener app(heard, "app");
    // A view of its own, not attached, because the application listener has to be one that writes
    // into heard. Notices and limits work without a rendering area.
    qortest::StyledMapView view{qor::Listener<qor::IMapViewListener>(&app)};
    ASSERT_TRUE(view.Init());
    view.SetHookListener(std::make_shared<FollowListener>(heard, "hook"));
    qorImpl::CMapView::TRenderState& state = *view.GetRenderState();
    ICameraTrackingObserver& listener = *view.GetCameraTrackingListener();
    using R = ICameraTrackingObserver::ERequest;
    // The limits start at -1, so a row with -1 shows that the request left them alone. Pitch runs
    // from 0 to 70 and distance from 50 without an upper end. The heading is refused and both its
    // limits are set to 0; an unknown request is refused and changes nothing.
    const struct {
        R request;
        bool answer;
        double lo, hi;
    } cases[] = {
        {R::eLeaveFollowedPosition, true, -1, -1}, {R::eHeadingLimits, false, 0, 0},
        {R::ePitchLimits, true, 0, 70},            {R::eDistanceLimits, true, 50, DBL_MAX},
        {R(4), false, -1, -1},
    };
    for (const auto& c : cases) {
        pz::pair<double, double> limits(-1, -1);
        EXPECT_EQ(listener.OnTrackingModeRequest(c.request, limits), c.answer) << int(c.request);
        EXPECT_EQ(limits.first, c.lo) << int(c.request);
        EXPECT_EQ(limits.second, c.hi) << int(c.request);
    }
    // Leaving the position by touch is allowed by default and depends on this flag alone, as the
    // same request now answers false.
    state.m_touchHandlerExitAllow = false;
    pz::pair<double, double> limits;
    EXPECT_FALSE(listener.OnTrackingModeRequest(R::eLeaveFollowedPosition, limits));

    // Entering follows the default object; leaving makes the followed one the default.
    FollowedModel model;
    state.m_defaultTracker = &model;
    listener.OnEnterTracking();
    EXPECT_EQ(state.m_trackedObject, &model);
    EXPECT_EQ(state.m_cursorEnabled, 0);
    // A followed object that is no tracker leaves the map unturned.
    EXPECT_EQ(model.commands, Strings{});
    qorImpl::CMapView::CSphereViewListener sphereListener(view);
    // Set to something other than identity, so the 0, 0, 0, 1 checked next shows that the listener
    // does not pass the stored orientation on for an object that is not a tracker.
    state.m_trackingOrientation = pz::Quat<double>(0.5, 0.5, 0.5, 0.5);
    const pz::Quat<double>& q = sphereListener.GetTrackingOrientation();
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
    listener.OnEnterManuallyAdjustedTracking();
    listener.OnExitManuallyAdjustedTracking();
    listener.OnExitTracking();
    EXPECT_EQ(state.m_trackedObject, nullptr);
    EXPECT_EQ(state.m_defaultTracker, &model);
    EXPECT_EQ(state.m_cursorEnabled, 1);
    // Each notice reaches the application first and the hook second, for all four events.
    EXPECT_EQ(heard, (Strings{"app enter", "hook enter", "app touch enter", "hook touch enter", "app touch exit",
                              "hook touch exit", "app exit", "hook exit"}));
}

TEST_F(MapViewFollow, AnObjectThatStartsFollowingIsHeldAliveThroughItsApiObject)
{
    AttachFollowing();
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    ICameraTrackingObserver& listener = *m_view->GetCameraTrackingListener();
    // Without a default object the node the camera view tracks tells the object.
    SceneNode node;
    // The two rounds take the object from different places: first from the default tracker, then
    // from the custom data of the tracked node. The source not in use is null, so the other cannot
    // stand in for it.
    for (bool viaDefault : {true, false}) {
        FollowedModel model;
        auto handle = std::make_shared<qor::MapSceneObject>(&model, qor::AdoptTag{}, nullptr);
        model.SetApiHandle(handle);
        // A weak pointer, so watching does not itself keep the API object alive and distort the
        // result.
        const std::weak_ptr<qor::MapSceneObject> watched = handle;
        node.SetCustomData(&model);
        state.m_defaultTracker = viaDefault ? &model : nullptr;
        Camera3D().trackedNode = viaDefault ? nullptr : &node;
        listener.OnEnterTracking();
        ASSERT_EQ(state.m_trackedObject, &model) << viaDefault;
        // Drops the application's only reference. From here on the object lives solely because the
        // view took a share of it when following started.
        handle.reset();
        EXPECT_FALSE(watched.expired()) << "the application dropped the object it follows, " << viaDefault;
        // After following stops the object is the default one, which a restore follows again.
        listener.OnExitTracking();
        EXPECT_EQ(state.m_defaultTracker, &model);
        EXPECT_FALSE(watched.expired()) << viaDefault;
        // Releasing this one pointer ends the object's life, which proves that no other share was
        // left behind. The default tracker is cleared too, as the model is destroyed at the end of
        // the round.
        state.m_trackedObjectApi.reset();
        state.m_defaultTracker = nullptr;
        EXPECT_TRUE(watched.expired()) << viaDefault;
    }
    Camera3D().trackedNode = nullptr;
}

TEST_F(MapViewFollow, AResizeWhileFollowingPutsTheFollowedPositionBackInPlace)
{
    AttachFollowing();
    m_view->GetRenderState()->m_followScreenPos = {0.25, 0.6};
    m_view->ScreenResized();
    // Not tracking, the resize moves nothing. Tracking, the stored screen position is sent again,
    // in fractions of the view and without animation.
    EXPECT_TRUE(Camera3D().turns.empty());
    m_sphereCamera->tracking = true;
    m_view->ScreenResized();
    EXPECT_EQ(Camera3D().turns, Strings{"screen pos 0.25,0.6"});
}

TEST_F(MapViewFollow, TheTrackingListenerGoesWithTheCameraTheViewLooksThrough)
{
    // Counts the entries instead of looking for one, so a listener registered twice would show as
    // 2. Changing the camera must remove it from the old one, and detaching must remove it from
    // the current one.
    const auto has = [this](const std::shared_ptr<qorImpl::CCamera>& camera) {
        const auto& observers = camera->GetSphereCamera()->GetTrackTouchControllers();
        return std::count(observers.begin(), observers.end(), m_view->GetCameraTrackingListener());
    };
    ASSERT_EQ(Attach(*MakeScreen(m_host), {0.f, 0.f, 1.f, 1.f}), 0);
    ASSERT_TRUE(m_view->IsValid());
    EXPECT_EQ(has(m_camera), 1);
    const std::shared_ptr<qorImpl::CCamera> other = MakeCamera();
    ASSERT_EQ(m_view->SetCamera(*other), 0);
    EXPECT_EQ(has(m_camera), 0);
    EXPECT_EQ(has(other), 1);
    m_view->DetachRenderingArea();
    EXPECT_EQ(has(other), 0);
}

TEST_F(MapViewFollow, AViewTransitionClonesATemporaryViewUntilItEnds)
{
    Attach(*MakeScreen(m_host), {0.f, 0.f, 0.5f, 1.f});
    ASSERT_TRUE(m_view->IsValid());
    const pz::shared_ptr<::IScreen> screen = m_view->Controller();
    ASSERT_TRUE(screen);
    m_view->DoViewTransition(true);
    // An id of 0 means that no transition is running, so the temporary view needs another number,
    // and one that differs from the view's own. The frame counter starts again at 0.
    const int id = m_view->GetRenderState()->m_transitionViewId;
    ASSERT_NE(id, 0);
    ASSERT_NE(unsigned(id), m_view->ViewId());
    EXPECT_TRUE(screen->GetView(unsigned(id)).first);
    EXPECT_EQ(m_view->GetRenderState()->m_transitionFrames, 0);
    // Ending the transition removes the temporary view from the screen and sets the id back to 0.
    // The id was copied before, as it is needed for the last check.
    m_view->DoViewTransition(false);
    EXPECT_EQ(m_view->GetRenderState()->m_transitionViewId, 0);
    EXPECT_FALSE(screen->GetView(unsigned(id)).first);
}

TEST_F(MapViewFollow, AViewTransitionThatCannotMakeItsViewOnlyLogs)
{
    Attach(*MakeScreen(m_host), {0.f, 0.f, 0.5f, 1.f});
    ASSERT_TRUE(m_view->IsValid());
    const pz::shared_ptr<::IScreen> screen = m_view->Controller();
    ASSERT_TRUE(screen);
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    // A value that a started transition would set to 0, so finding 42 afterwards shows that the
    // failed attempt stopped before it changed the state.
    state.m_transitionFrames = 42;
    const size_t views = screen->GetViews().size();
    const unsigned ownView = m_view->ViewId();
    std::vector<qortest::LogLine> errors;
    {
        qortest::ScopedCaptureLog log;
        // The heap refuses the new scene view's block, so the screen answers -5.
        qortest::ScopedHeapFaults refuse(qortest::ScopedHeapFaults::AtLeast(sizeof(SceneView)));
        m_view->DoViewTransition(true);
        // Collected while the capture is still in place; errors is declared outside the block so
        // that the lines can be examined once the heap works normally again.
        errors = log.Matching("Error creating transition view");
    }
    ASSERT_EQ(errors.size(), 1u);
    const std::string message = qortest::LoggedMessage(errors[0]);
    EXPECT_EQ(errors[0].level, int(pz::Log::eError)) << message;
    EXPECT_EQ(message.rfind("<SDK><", 0), 0u) << message;
    EXPECT_NE(message.find("DoViewTransition"), std::string::npos) << message;
    EXPECT_NE(message.find("> Error creating transition view: -5"), std::string::npos) << message;
    EXPECT_EQ(state.m_transitionViewId, 0);
    EXPECT_EQ(state.m_transitionFrames, 42);
    // The list of views has the same length as before, so the failed attempt left no entry on the
    // screen, and the view itself keeps its id and stays valid.
    EXPECT_EQ(screen->GetViews().size(), views);
    EXPECT_EQ(m_view->ViewId(), ownView);
    EXPECT_TRUE(m_view->IsValid());
    // Nothing was left half made: the next start makes its view.
    m_view->DoViewTransition(true);
    EXPECT_NE(state.m_transitionViewId, 0);
    EXPECT_EQ(state.m_transitionFrames, 0);
    m_view->DoViewTransition(false);
}

// --- turn arrows of the navigated route ---

// Journals the arrows shown and hidden.
class ArrowsPresentation : public CRouteDataProvider {
public:
    // Several presentations write into one journal under their own names, which shows on which
    // route an arrow was drawn or hidden. The output arguments of ShowTurnArrow are left as they
    // are.
    ArrowsPresentation(Strings& journal, const char* name)
        : CRouteDataProvider(pz::shared_ptr<CRouteSys>()), m_journal(journal), m_name(name)
    {
    }
    void ShowTurnArrow(unsigned index, qorImpl::CMapView*, pz::Vec2<int>&, double&) override
    {
        m_journal.push_back(m_name + " show " + std::to_string(index));
    }
    void HideTurnArrow(unsigned index, qorImpl::CMapView*) override
    {
        m_journal.push_back(m_name + " hide " + std::to_string(index));
    }

private:
    Strings& m_journal;
    std::string m_name;
};

class NavigatedRoute : public CNavigationSys {
public:
    // Returns a share of the route, so the view can hold on to it or watch it. Empty means that no
    // route is navigated.
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return route; }
    pz::shared_ptr<CRouteSys> route;
};
class ArrowNavigation : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    NavigatedRoute m_sys;
};

class ArrowView : public qorImpl::CMapView {
public:
    // Makes the render state itself, without Init, since the turn arrows need no more of the view.
    // Release does nothing because the fixture's unique pointer owns it.
    ArrowView() { m_renderState.reset(new TRenderState(*this)); }
    void Release() override {}
};

class MapViewTurnArrows : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        navigation = new ArrowNavigation();
        registry.reset(new qortest::ScopedRegistry());
        // The registry takes ownership of the navigation service. The plain pointer kept beside it
        // stays usable until the registry is reset.
        registry->m_pNavigationService.reset(navigation);
        route = pz::make_shared<LiveRoute>();
        other = pz::make_shared<LiveRoute>();
        route->presentation = &presentation;
        other->presentation = &otherPresentation;
        navigation->m_sys.route = route;
        view.reset(new ArrowView());
    }
    void TearDown() override
    {
        view.reset();
        route.reset();
        other.reset();
        // Has to come before the registry is reset, because that destroys the service this pointer
        // leads to. The view goes before both, so it can still reach its routes and the navigation
        // while it is destroyed.
        navigation->m_sys.route.reset();
        registry.reset();
        qortest::PlatformTest::TearDown();
    }
    qorImpl::CMapView::TRenderState& State() { return *view->GetRenderState(); }

    // Declared before the presentations, which are built with a reference to it. Members are
    // initialised in the order of their declaration.
    Strings journal;
    ArrowsPresentation presentation{journal, "route"};
    ArrowsPresentation otherPresentation{journal, "other"};
    ArrowNavigation* navigation = nullptr;
    std::unique_ptr<qortest::ScopedRegistry> registry;
    pz::shared_ptr<LiveRoute> route, other;
    std::unique_ptr<ArrowView> view;
};

TEST_F(MapViewTurnArrows, TheViewBoundToTheNavigationShowsAndHidesTheArrow)
{
    CNavigationSys& system = navigation->m_sys;
    // The binding uses the view's address as its key, which is what the removal below passes. The
    // position event that follows draws nothing; only a changed turn shows arrow 5, and clearing
    // the route hides it.
    system.AddNavigationEventsListener(CNavigationSys::BindEventsListener(*view, &qorImpl::CMapView::NavigationEvents));
    system.NotifyNavigationEvent(eNavEventPosition, nullptr, 0);
    system.NotifyNavigationEvent(eNavEventNextTurnChanged, nullptr, 5);
    system.NotifyNavigationEvent(eNavEventRouteCleared, nullptr, 0);
    EXPECT_EQ(journal, (Strings{"route show 5", "route hide 5"}));
    // The view's own key removes it.
    system.RemoveNavigationEventsListener(view.get());
    system.NotifyNavigationEvent(eNavEventNextTurnChanged, nullptr, 6);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(MapViewTurnArrows, EachShownArrowReplacesTheOneBeforeUnlessTheInstructionArrowSharesIt)
{
    view->NavigationEvents(eNavEventNextTurnChanged, nullptr, 5);
    EXPECT_EQ(journal, Strings{"route show 5"});
    EXPECT_EQ(State().m_navigationTurnArrow.m_index, 5);
    // The old arrow is hidden before the new one is shown, so the route does not carry two
    // navigation arrows at the same time.
    view->NavigationEvents(eNavEventNextTurnChanged, nullptr, 6);
    EXPECT_EQ(journal, (Strings{"route show 5", "route hide 5", "route show 6"}));

    // The instruction arrow shows 6 on the same route: the navigation's reset leaves it drawn.
    State().m_instructionTurnArrow.m_index = 6;
    State().m_instructionTurnArrow.m_route = route;
    journal.clear();
    view->NavigationEvents(eNavEventNextTurnChanged, nullptr, 7);
    // The previous arrow, 6, is not hidden, because the instruction arrow has the same index and
    // the same route. Hiding it would take that one off the map too.
    EXPECT_EQ(journal, Strings{"route show 7"});
    // The same index on another route is another arrow.
    State().m_instructionTurnArrow.m_index = 7;
    State().m_instructionTurnArrow.m_route = other;
    journal.clear();
    view->NavigationEvents(TNavigationEvents(2), nullptr, 9); // changes nothing
    view->NavigationEvents(eNavEventRouteCleared, nullptr, 0);
    // Index 7 is now held by both arrows but on different routes, so the navigation's arrow is
    // hidden after all. Both index and route must match for an arrow to be shared.
    EXPECT_EQ(journal, Strings{"route hide 7"});
    EXPECT_EQ(State().m_navigationTurnArrow.m_index, -1);
    view->NavigationEvents(eNavEventRouteCleared, nullptr, 0);
    EXPECT_EQ(journal, Strings{"route hide 7"}); // nothing shown, nothing hidden

    // A route gone takes its arrows with it: only the index is forgotten.
    view->NavigationEvents(eNavEventNextTurnChanged, nullptr, 3);
    // Both strong references have to go before the route is really gone. The presentation still
    // exists, so a wrong call to hide the arrow would be journalled.
    navigation->m_sys.route.reset();
    route.reset();
    journal.clear();
    view->ResetRouteTurnArrowDisplay(false);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(State().m_navigationTurnArrow.m_index, -1);
    // The argument selects the arrow: false resets the navigation's, true the instruction's. The
    // latter still shows 7 on the other route, which is alive, so it is hidden there.
    view->ResetRouteTurnArrowDisplay(true);
    EXPECT_EQ(journal, Strings{"other hide 7"});
}

} // namespace

} // namespace MapViewCamera_test
} // namespace
