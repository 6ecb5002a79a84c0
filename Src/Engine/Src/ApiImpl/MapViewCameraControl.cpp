// The map view's camera moves to a point: the flat or tilted map, centring on coordinates, on a
// route instruction or on a traffic event of a route, the keyboard shortcuts of the view and the
// stretch of a route that is in sight.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/Coordinates.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/RoutingEngine.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>

#include "SphereCameraListener.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace qorImpl {

namespace {

// View angles are in degrees here; SetMapViewPerspective converts them to radians for the tilt.
constexpr double kFlatViewAngle = 0.0;
constexpr int kDefaultTiltDurationMs = 1000;
// An optional angle that was not given, as it travels in a postponed call.
constexpr double kNotGiven = DBL_MAX;
// Levels on the API scale, used when the caller names none, names 0 or names one off the scale.
constexpr int kInstructionZoom = 85;
constexpr int kTrafficEventZoom = 75;
constexpr int kKeyCycleCamera = 67; // C
constexpr int kKeyAutoZoom = 65;    // A
constexpr int kKeyPressed = 1;
// Holding C down repeats the key: one switch per 300 ms at most.
constexpr uint64 kCameraSwitchIntervalMs = 300;

// The last camera switch of any map view; the first C press only sets it.
bool g_cameraSwitchClockStarted = false;
// Shared by all map views, so a switch in one of them also holds back the next switch in another
// for the interval.
uint64 g_lastCameraSwitchMs = 0;

// The result points at the argument itself, so the argument must be a variable that outlives the
// use. In the postponed call that is the copy held by the closure.
const double* Given(const double& value) { return value == kNotGiven ? nullptr : &value; }

// Metres truncated to a whole number; what lies beyond int (NaN too) is no altitude.
int WholeMetres(double metres)
{
    // Written as a negated range because comparisons with NaN are false: the negation catches NaN,
    // which would otherwise reach a cast with no defined result. 120.9 becomes 120, and a result
    // of 0 lets the zoom level set the height.
    if (!(metres > double(INT_MIN) && metres < double(INT_MAX)))
        return 0;
    return static_cast<int>(metres);
}

// Off the API scale counts as no level; no level and level 0 take the operation's own.
int CentringZoom(int zoomLevel, int fallback)
{
    // With a fallback of 85, the levels -5 and 0 both give 85, while 40 stays 40. The result is
    // thus positive for any positive fallback, and CenterOnCoordinates never sees -1 from here.
    if (zoomLevel < 0 || zoomLevel > CMapView::kMaxZoomLevel)
        zoomLevel = -1;
    return zoomLevel > 0 ? zoomLevel : fallback;
}

bool IsNavigationWithRoute()
{
    // The service or its navigation system may not exist; both cases count as not navigating.
    CNavigationService* navigation = SDK::GetNavigationService();
    CNavigationSys* system = navigation ? navigation->GetNavigationSys() : nullptr;
    return system && system->IsNavigationWithRoute();
}

} // namespace

// --- perspective ---

void CMapView::SetMapViewPerspective(qor::EMapViewPerspective perspective, qor::EAnimation animation,
                                     qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    const double angle = static_cast<int>(perspective) != 0 ? kTiltedViewAngle : kFlatViewAngle;
    // Stored before any return, so GetMapViewPerspective answers with the chosen perspective even
    // while the view is missing or following holds the camera.
    if (m_renderState)
        m_renderState->m_pitch = angle;
    if (!IsValid()) {
        // The closure takes everything by value, the listener included, because the call has long
        // returned when the replay runs.
        DeferUntilInitialised(pz::procedure<int>([this, perspective, animation, listener, durationMs] {
            return SetMapViewPerspective(perspective, animation, listener, durationMs), 0;
        }));
        return;
    }
    // Following owns the pitch: the angle applies when it ends.
    if (IsFollowingPosition(true))
        return;
    // A flight still under way would work against the tilt. It is stopped without jumping to its
    // destination.
    SkipAnimation(false);
    if (const pz::shared_ptr<C3DCameraView> cameraView = CameraView())
        cameraView->Set2DScreenPos(pz::Vec2<double>(0.5, 0.5), false);
    CSphereCameraListener* callback = CSphereCameraListener::Produce(listener, animation);
    // Only -1 stands for a missing duration: 1000 ms with an animation, 0 without. Any other value
    // goes through as given, without the limits that FlightDuration sets.
    const int duration =
        durationMs == -1 ? (static_cast<int>(animation) != 0 ? kDefaultTiltDurationMs : 0) : durationMs;
    const pz::Envelope<int> area = ScreenToViewport(GetViewport(), false);
    const int x = area.left, y = area.top, width = area.right - area.left, height = area.bottom - area.top;
    const pz::Vec2<float> point(float((x + width) / 2), float((y + height) / 2));
    // A tilt that does not start never reports: its listener would wait for good.
    if (!m_view->AutoTilt(point, false, angle * M_PI / 180.0, duration, ICameraView::EasingLinear, callback) &&
        callback != nullptr)
        callback->onCanceled();
}

// --- centring on a point ---

void CMapView::CenterOnCoordinates(const qor::ICoordinates& coordinates, int zoomLevel,
                                   const qor::XyType<int>& screenPosition, qor::EAnimation animation,
                                   qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    // Null heading and pitch mean that the map turns to north and keeps the tilt it has.
    CenterOnCoordinates(coordinates, nullptr, nullptr, zoomLevel, screenPosition, animation, std::move(listener),
                        durationMs);
}

int CMapView::CenterOnCoordinates(const qor::ICoordinates& coordinates, const double* heading, const double* pitch,
                                  int zoomLevel, const qor::XyType<int>& screenPosition, qor::EAnimation animation,
                                  qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    const double latitude = coordinates.GetLatitude();
    const double longitude = coordinates.GetLongitude();
    // The altitude travels along but only matters when the zoom level is -1; see the choice of
    // metres in the overload that does the work.
    CenterOnCoordinates(latitude, longitude, WholeMetres(coordinates.GetAltitude()), heading, pitch, zoomLevel,
                        screenPosition, animation, std::move(listener), durationMs);
    return 0;
}

void CMapView::CenterOnCoordinates(const double& latitude, const double& longitude, int altitude,
                                   const double* heading, const double* pitch, int zoomLevel,
                                   const qor::XyType<int>& screenPosition, qor::EAnimation animation,
                                   qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    StopFollowingPosition(false);
    if (!IsValid() || !m_renderState) {
        const double lat = latitude, lon = longitude;
        // Pointers cannot be kept for later, as they may point into the caller's stack. The values
        // are copied, and DBL_MAX marks the one that was missing until Given turns it back into
        // null.
        const double headingCopy = heading ? *heading : kNotGiven;
        const double pitchCopy = pitch ? *pitch : kNotGiven;
        const qor::XyType<int> at = screenPosition;
        DeferUntilInitialised(pz::procedure<int>([=] {
            return CenterOnCoordinates(lat, lon, altitude, Given(headingCopy), Given(pitchCopy), zoomLevel, at,
                                       animation, listener, durationMs),
                   0;
        }));
        return;
    }
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
    if (!cameraView || !camera)
        return;
    TRenderState& state = *m_renderState;
    // The altitude of the coordinates counts only without a zoom level and when it is positive: -1
    // with 500 m flies to 500 m, while level 40 with 500 m uses the altitude of level 40. With
    // neither, the default closest zoom decides.
    const double metres = zoomLevel == -1 && altitude > 0
                              ? double(altitude)
                              : double(m_view->GetAltitudeForZoomLevel(ClosestSceneZoom(zoomLevel), true));
    // Read after following has ended, as stopping may have stored the following angle. It is also
    // the tilt for a flight whose caller gave no pitch.
    state.m_pitch = cameraView->GetPitchDeg();

    qor::XyType<int> at = screenPosition;
    // As in SetZoomLevel, {0, 0} stands for the map's cursor position.
    if (at.x == 0 && at.y == 0)
        at = qor::XyType<int>{state.m_cursorPos[0], state.m_cursorPos[1]};
    const pz::Vec2<int> relative = ScreenToViewport(at);
    const pz::shared_ptr<::IScreen> controller = ScreenController();
    const double ratio = controller ? controller->GetPixelRatio() : 1.0;
    const pz::Vec2<int> size = m_view->GetViewSizes();
    // The focus is a fraction of the view: x 300 with a pixel ratio of 2 in a view 1200 pixels
    // wide is 0.5. A view without a size counts as one pixel, which avoids a division by zero.
    const pz::Vec2<double> focus(relative.x * ratio / std::max(1, size.x), relative.y * ratio / std::max(1, size.y));
    const int duration = FlightDuration(animation, durationMs);
    // Set before the flight, so that the coordinates arrive under the chosen screen point and not
    // in the middle of the view.
    SetCameraFocusToAllCameraViews(focus, duration > 0);

    // The order is heading, pitch, altitude. A missing heading is 0, which turns the map to north.
    const pz::Vec3<double> headingPitchAltitude(heading ? *heading : 0.0, pitch ? *pitch : state.m_pitch, metres);
    CSphereCameraListener* callback = CSphereCameraListener::Produce(listener, animation);
    camera->GlobeFlyToCoordinate(pz::Vec2<double>(longitude, latitude), headingPitchAltitude, double(duration), callback,
                                 ICameraView::EasingQuinticIn);
}

int CMapView::CenterOnRouteInstruction(const qor::IRouteInstruction& instruction, const double* pitch,
                                       int zoomLevel, const qor::XyType<int>& screenPosition,
                                       qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                       int durationMs)
{
    // Unlike centring on coordinates, this is not postponed: without a view the caller gets -2 at
    // once.
    if (!IsValid() || !m_renderState)
        return -2;
    pz::shared_ptr<CRouteSys> route;
    unsigned index = 0;
    // An instruction that is not the engine's leaves the route empty and so ends in the -15
    // reported below.
    if (const CRouteInstruction* engine = dynamic_cast<const CRouteInstruction*>(&instruction))
        engine->GetValues(route, index);
    const CRoutingEngine* calculation = route ? route->GetRoutingEngine() : nullptr;
    IRouteDataProvider* presentation = route ? route->GetDataProvider() : nullptr;
    // Without a presentation there is no arrow to centre on, as without a calculated route.
    if (calculation == nullptr || !calculation->IsReady() || presentation == nullptr) {
        // The failure goes to the listener and the call itself answers 0, so a caller has to look
        // at the listener for the outcome.
        SafeProgressListener(listener).NotifyComplete(-15, qor::String());
        return 0;
    }
    const int zoom = CentringZoom(zoomLevel, kInstructionZoom);

    TRenderState::TTurnArrow& arrow = m_renderState->m_instructionTurnArrow;
    // The arrow on display is known by its route and index. Centring on the same instruction again
    // keeps it; another one first clears the old arrow, and only then is the new pair recorded.
    // The route is held weakly, so the record does not keep it alive.
    if (arrow.m_route.lock() != route || arrow.m_index != int(index)) {
        ResetRouteTurnArrowDisplay(true);
        arrow.m_route = route;
        arrow.m_index = int(index);
    }
    pz::Vec2<int> position(0, 0);
    double heading = 0.0;
    // Besides drawing the arrow, this fills in its position in map units and the heading that the
    // map is then turned to.
    presentation->ShowTurnArrow(index, this, position, heading);

    // Map units become degrees; y is the latitude and x the longitude.
    const double latitude = position.y / kUnitsPerDegree;
    const double longitude = position.x / kUnitsPerDegree;
    // The altitude is 0 and the zoom is above 0 after CentringZoom, so the height comes from the
    // zoom level alone.
    CenterOnCoordinates(latitude, longitude, 0, &heading, pitch, zoom, screenPosition, animation, std::move(listener),
                        durationMs);
    return 0;
}

void CMapView::CenterOnRouteTrafficEvent(const qor::IRouteTrafficEvent& event, const double* pitch, int zoomLevel,
                                         const qor::RectType<int>& viewport, qor::EAnimation animation,
                                         qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    if (!IsValid())
        return;
    const CRouteTrafficEvent* engine = dynamic_cast<const CRouteTrafficEvent*>(&event);
    if (engine == nullptr)
        return;
    const CCoordinates at = engine->GetReferencePoint();
    // An event without a place would send the camera to a point that does not exist.
    if (!at.HasCoordinates())
        return;
    const int zoom = CentringZoom(zoomLevel, kTrafficEventZoom);
    // The event is placed in the middle of the given rectangle: {100, 50, 400, 300} gives (300,
    // 200). An all-zero rectangle gives {0, 0}, which CenterOnCoordinates reads as the cursor
    // position.
    const qor::XyType<int> centre{viewport.x + viewport.width / 2, viewport.y + viewport.height / 2};
    // The bearing comes in radians and the camera wants degrees: a quarter turn of pi / 2 becomes
    // 90. The map thus turns to the direction of the route at the event.
    const double heading = double(engine->GetRouteBearing()) * 180.0 / M_PI;
    const double latitude = at.GetLatitude();
    const double longitude = at.GetLongitude();
    CenterOnCoordinates(latitude, longitude, 0, &heading, pitch, zoom, centre, animation, std::move(listener),
                        durationMs);
}

// --- keys ---

bool CMapView::HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action)
{
    const bool pressed = static_cast<int>(action) == kKeyPressed;
    if (pressed && static_cast<int>(key) == kKeyCycleCamera) {
        const uint64 now = CameraUtils::GetTime();
        // The first press stamps the clock with the present time, so the test below fails and no
        // switch follows. After a stamp of 1000, a press at 1300 is still too early and one at
        // 1301 switches.
        if (!g_cameraSwitchClockStarted) {
            g_cameraSwitchClockStarted = true;
            g_lastCameraSwitchMs = now;
        }
        // Compared as a sum: a clock behind the stamp must not wrap into a switch.
        if (now > g_lastCameraSwitchMs + kCameraSwitchIntervalMs) {
            g_lastCameraSwitchMs = now;
            SwitchToNextCamera();
        }
        return false;
    }
    // The key only acts while navigating on a route and following the position. Otherwise it falls
    // through to the canvas like any other key.
    if (pressed && static_cast<int>(key) == kKeyAutoZoom && IsNavigationWithRoute() && IsFollowingPosition(true)) {
        if (CPositionTrackerSceneObject* tracker = AsTracker(m_renderState ? m_renderState->m_trackedObject : nullptr)) {
            const int cameraId = int(ApiCameraId());
            bool active = false, rotation = false;
            // The setting is kept per camera. It is flipped only when its present state could be
            // read, since there would be nothing to invert otherwise.
            if (tracker->IsAutoTrackZoomActive(cameraId, active, rotation))
                tracker->SetAutoTrackZoomActive(cameraId, !active, true);
        }
        return false;
    }
    return CCanvas::HandleKeyboardEvent(key, action);
}

void CMapView::SwitchToNextCamera()
{
    if (!IsValid())
        return;
    const pz::shared_ptr<::ICamera> current = m_view->GetCamera();
    const ::Camera* engine = dynamic_cast<const ::Camera*>(current.get());
    ::IScene* scene = engine ? engine->GetScene() : nullptr;
    if (scene == nullptr)
        return;
    const ::IScene::TCamerasList cameras = scene->GetCamerasList();
    // With a single camera the search below would wrap round to the same one.
    if (cameras.size() < 2)
        return;
    // The list is ordered by camera ID, and this finds the first ID above the current one: with 1,
    // 3 and 7, camera 3 leads to 7 and 7 wraps round to 1. It also works when the current ID is
    // not in the list.
    auto next = cameras.upper_bound(current->GetCameraID());
    if (next == cameras.end())
        next = cameras.begin();
    // The same order as in SetCamera: the watch leaves the old camera before the switch and goes
    // to the one the view really holds afterwards.
    WatchCameraTracking(current.get(), false);
    m_view->AttachCamera(next->second);
    WatchCameraTracking(m_view->GetCamera().get(), true);
    NotifyNeedsRender();
}

// --- the visible route ---

int CMapView::GetVisibleRouteInterval(int& start, int& end, const qor::IRoute& route,
                                      const qor::RectType<int>* screenRect) const
{
    // The route is checked before the view, so a foreign or ended route gives -15 even when the
    // view is missing too. The two results are written only on success.
    const CRoute* engine = dynamic_cast<const CRoute*>(&route);
    const pz::shared_ptr<CRouteSys> live = engine ? engine->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!live)
        return -15;
    if (!IsValid())
        return -2;
    // The envelope of the visible tiles narrows the search down, and the predicate then tests
    // single points against the screen or, when given, the caller's rectangle.
    const pz::Envelope<int> area = m_view->GetVisibleTilesEnvelope();
    const pz::Interval<int> interval = live->GetRouteIntervalInsideArea(
        pz::function<bool, const pz::Vec2<int>&>(
            [this, screenRect](const pz::Vec2<int>& point) { return IsRoutePointVisible(point, screenRect); }),
        area);
    // Equal ends mean that no stretch of the route is in sight.
    if (interval.low == interval.high)
        return -12;
    start = interval.low;
    end = interval.high;
    return 0;
}

} // namespace qorImpl
