// The map view's camera: centring on areas, routes and landmarks with their margins, the zoom
// scales, rotation, scrolling and flinging, the scale at the cursor and the control of flights,
// which report to the application's progress listener.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/Landmark.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include "SphereCameraListener.h"
#include <Engine/Navigation/IRouteDataProvider.h>

#include <DBTools/WGS84Utils.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/ICamera.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/Labels/LabelRecords.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qorImpl {

namespace {

// The closest zoom of a centring that names none.
constexpr int kDefaultClosestZoom = 88;
// The scene levels whose symbol styles bound the waypoint and highlight icons.
constexpr unsigned int kLastSymbolLevel = 17;

// All four zeros mean that no rectangle was given. A rectangle with a position but no size, such
// as {10, 0, 0, 0}, still counts as given, and CenterOnRectangle turns it down later for its
// missing width.
bool IsGiven(const qor::RectType<int>& r) { return r.x != 0 || r.y != 0 || r.width != 0 || r.height != 0; }

// One equal pair of sides is enough: a stretch running exactly north to south has no width and
// counts as degenerate although it has a length.
bool IsDegenerate(const pz::Envelope<int>& e) { return e.left == e.right || e.top == e.bottom; }

// The margin comes off every side, so width and height lose it twice: {0, 0, 400, 300} with a
// margin of 30 becomes {30, 30, 340, 240}. A margin of half the size or more leaves zero or
// negative extents, which CenterOnRectangle refuses.
qor::RectType<int> Shrunk(const qor::RectType<int>& r, int margin)
{
    return qor::RectType<int>{r.x + margin, r.y + margin, r.width - 2 * margin, r.height - 2 * margin};
}

// An all-zero envelope is empty and gives way to the other.
void Unite(pz::Envelope<int>& into, const pz::Envelope<int>& other)
{
    // Accumulators start as all zeros. Taken as a real box, that start would drag each union to
    // the map's origin: united with {100, 200, 300, 400} it would give a left and top of 0 instead
    // of 100 and 200.
    if (into.left == 0 && into.top == 0 && into.right == 0 && into.bottom == 0) {
        into = other;
        return;
    }
    into.left = std::min(into.left, other.left);
    into.top = std::min(into.top, other.top);
    into.right = std::max(into.right, other.right);
    into.bottom = std::max(into.bottom, other.bottom);
}

// Null comes back both for a null route and for an implementation of the interface that is not a
// CRoute, so callers need just one check.
const CRoute* EngineRoute(const qor::IRoute* route) { return dynamic_cast<const CRoute*>(route); }

// The largest symbol of the provider's layer over the scene levels, rounded; 0 without any.
int SymbolMaxSize(const IView* view, const dp::CDataProvider* provider)
{
    if (view == nullptr || provider == nullptr)
        return 0;
    int largest = 0;
    // The last level is included, which makes 18 queries for levels 0 to 17. A level without
    // properties for this layer leaves the maximum as it was.
    for (unsigned int level = 0; level <= kLastSymbolLevel; ++level) {
        TSymbolProperties properties;
        if (view->GetLayerSymbolProperties(provider, properties, level))
            largest = std::max(largest, CMapView::RoundHalfAway(properties.m_iconSize));
    }
    return largest;
}

// The margin that keeps the route's waypoint icons inside the view.
int GetRouteWaypointsMaxSize(const IView* view, const qor::IRoute& route)
{
    const CRoute* engine = EngineRoute(&route);
    // The shared pointer must stay in scope while the raw provider pointer taken from it is used,
    // since it keeps the route alive. A route without an engine object, a live route or a provider
    // gives a margin of 0.
    const pz::shared_ptr<CRouteSys> live = engine != nullptr ? engine->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    const IRouteDataProvider* presentation = live ? live->GetDataProvider() : nullptr;
    return presentation != nullptr ? SymbolMaxSize(view, presentation->GetWaypointsDataProvider()) : 0;
}

// The box in map units; false for a box without a position (an area never set), whose corners
// would saturate into a box far off the globe.
bool MapBox(const CRectangleGeographicArea& box, pz::Envelope<int>& out)
{
    if (!box.TopLeft().HasCoordinates() || !box.BottomRight().HasCoordinates())
        return false;
    out = box.ToMapEnvelope(true);
    return true;
}

bool AreaBox(const qor::IGeographicArea& area, pz::Envelope<int>& out)
{
    // Whatever shape the area has, only its bounding rectangle is used. The out parameter stays
    // untouched when this returns false.
    CRectangleGeographicArea box;
    area.GetBoundingBox(box);
    return MapBox(box, out);
}

// A route's bounding box in map units; false for a route not the engine's or without an area.
bool RouteEnvelope(const qor::IRoute& route, pz::Envelope<int>& out)
{
    const CRoute* engine = EngineRoute(&route);
    if (engine == nullptr)
        return false;
    CRectangleGeographicArea area;
    engine->GetGeographicArea(area);
    return MapBox(area, out);
}

// Every route's box that is more than a point, united.
void GetRoutesFullArea(const qor::IList<qor::IRoute>& routes, pz::Envelope<int>& envelope)
{
    for (int i = 0; i < routes.GetCount(); ++i) {
        const qor::IRoute* route = routes.GetItem(i);
        const CRoute* engine = EngineRoute(route);
        if (engine == nullptr)
            continue;
        CRectangleGeographicArea area;
        engine->GetGeographicArea(area);
        CCoordinates topLeft, bottomRight;
        area.GetTopLeft(topLeft);
        area.GetBottomRight(bottomRight);
        // Equal corners in both coordinates mean a box that is only a point, which would stretch
        // the union without showing a route. A box that differs in just one coordinate is kept.
        if (topLeft.GetLongitude() == bottomRight.GetLongitude() && topLeft.GetLatitude() == bottomRight.GetLatitude())
            continue;
        Unite(envelope, area.ToMapEnvelope(true));
    }
}

// An empty pointer stands for a route that is not the engine's. The caller gets shared ownership,
// so the route outlives the comparison it is handed to.
pz::shared_ptr<CRouteSys> LiveRoute(const qor::IList<qor::IRoute>& routes, int i)
{
    const CRoute* engine = EngineRoute(routes.GetItem(i));
    return engine != nullptr ? engine->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
}

} // namespace

// --- zoom scales ---

float CMapView::SceneZoomOfApi(int level) { return static_cast<float>(level) * 20.0f / 98.0f; }

// The inverse of SceneZoomOfApi, where 98 API steps cover 20 scene levels. API level 88 is scene
// zoom 17.96, and 17.96 * 4.9 rounds back to 88, so whole API levels survive the round trip.
int CMapView::ApiZoomOfScene(double scene) { return RoundHalfAway(scene * 98.0 / 20.0); }

// The slippy scale has 24 levels over the same 98 steps: 12 becomes 49, and 15 becomes 61.25,
// rounded to 61.
int CMapView::ApiZoomOfSlippy(double slippy) { return RoundHalfAway(slippy * 98.0 / 24.0); }

// Slippy levels do not survive the round trip exactly, because the API level between them is
// whole: 15 is stored as 61 and reads back as about 14.94.
double CMapView::SlippyOfApi(int level) { return static_cast<double>(static_cast<float>(level) * 24.0f / 98.0f); }

// The parameter is unsigned, so a negative level passed in arrives as a huge number and also ends
// in -1. The result is capped at 17: level 50 gives 10, while 88 would round to 18 and gives 17.
int CMapView::GetQTLevelForZoomLevel(unsigned int level)
{
    if (level > static_cast<unsigned int>(kMaxZoomLevel))
        return -1;
    return std::min(RoundHalfAway(level * 20.0 / 98.0), 17);
}

// The test excludes kMaxZoomLevel itself, so that level, like -1 or anything else off the range,
// falls back to 88. Level 0 is accepted as it stands and means the far end of the scale.
float CMapView::ClosestSceneZoom(int zoomLevel)
{
    return SceneZoomOfApi(zoomLevel >= 0 && zoomLevel < kMaxZoomLevel ? zoomLevel : kDefaultClosestZoom);
}

// Animation 0 wins over any requested time and makes the move immediate. Otherwise a missing or
// negative time becomes 3000 ms, and a given one is held between 500 and 10000 ms: 200 becomes 500
// and 20000 becomes 10000.
int CMapView::FlightDuration(qor::EAnimation animation, int requestedMs)
{
    if (static_cast<int>(animation) == 0)
        return 0;
    if (requestedMs <= 0)
        return 3000;
    return std::min(std::max(requestedMs, 500), 10000);
}

// --- helpers ---

pz::shared_ptr<C3DCameraView> CMapView::CameraView() const
{
    // Without a view the pointer is empty, so callers test the result even where they have already
    // checked the map view.
    return m_view ? m_view->GetCameraView() : pz::shared_ptr<C3DCameraView>();
}

// Queues a call made before the view exists, to run once it does. False means that nothing was
// queued: there is no screen, it has no render thread work pending, or the batch was not accepted.
bool CMapView::DeferUntilInitialised(pz::procedure<int> replay)
{
    // Each replay answers 0: the screen's frame reports the deferred attach's result, which a
    // replayed call must not replace.
    if (m_screen == nullptr || !m_screen->HasRenderThreadWork())
        return false;
    return AddDelayedInitBatch(std::move(replay));
}

qor::RectType<int> CMapView::GetFocusViewport() const
{
    // The application's focus rectangle takes precedence; while it is all zeros the map's whole
    // viewport serves.
    return IsGiven(m_focusViewport) ? m_focusViewport : GetViewport(false, false);
}

// Screen coordinates are first made relative to the viewport and then scaled to physical pixels:
// with a pixel ratio of 2 a left edge at 10 becomes 20. Without a screen controller the ratio is
// 1.
pz::Envelope<int> CMapView::ToViewPixels(const qor::RectType<int>& rect) const
{
    const pz::Envelope<int> relative = ScreenToViewport(rect, false);
    const pz::shared_ptr<::IScreen> controller = ScreenController();
    const double ratio = controller ? controller->GetPixelRatio() : 1.0;
    return pz::Envelope<int>(RoundHalfAway(relative.left * ratio), RoundHalfAway(relative.top * ratio),
                             RoundHalfAway(relative.right * ratio), RoundHalfAway(relative.bottom * ratio), false);
}

// Ends following and any running flight. With restoreView the camera goes back to the saved pitch
// and zoom, heading north; without it the camera stays, and what it shows becomes the saved state.
// The centring methods and Rotate call this first, so that following does not compete with their
// own move.
void CMapView::StopFollowingPosition(bool restoreView)
{
    if (!IsValid() || !m_renderState)
        return;
    TRenderState& state = *m_renderState;
    // Read before the pointer is cleared, because the last branch needs to know whether there was
    // anything to stop. The tracked object moves to m_defaultTracker, so the map view still knows
    // it afterwards.
    const bool followed = state.m_trackedObject != nullptr;
    if (followed) {
        state.m_defaultTracker = state.m_trackedObject;
        state.m_trackedObject = nullptr;
    }
    // A flight still running ends where it was going, and its listener hears the cancellation.
    if (pz::shared_ptr<C3DCameraView> cameraView = CameraView()) {
        cameraView->FlyToCancelJumpToDestination(true);
        cameraView->FlyToCancel();
    }
    if (restoreView) {
        if (pz::shared_ptr<::ICamera> camera = m_view->GetCamera())
            camera->SetHeadingPitch(0.0, state.m_pitch, true);
        m_view->SetCurrentZoomLevel(SceneZoomOfSaved(state.m_savedZoom), -1, nullptr, nullptr);
    } else if (followed) {
        // Stored on the API scale, which is also what SetZoomLevel stores and GetZoomLevel falls
        // back on. When nothing was followed, the saved zoom and pitch are left alone.
        state.m_savedZoom = ApiZoomOfScene(m_view->GetCurrentZoomLevel(true));
        state.m_pitch = state.m_followViewAngle;
    }
}

// --- centring ---

void CMapView::CenterOnRectangle(const pz::Envelope<int>& area, qor::RectType<int> viewRect, int zoomLevel, float,
                                 qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                 int durationMs)
{
    // Comes before the checks below, so following ends even when the rectangle is then refused.
    // All centring on areas, routes and landmarks passes through here.
    StopFollowingPosition(false);
    if (!IsValid() || !m_renderState)
        return;
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    if (!cameraView)
        return;
    // StopFollowingPosition may just have stored the following angle as the pitch. The camera's
    // real pitch replaces it, so GetMapViewPerspective answers for what is on screen.
    m_renderState->m_pitch = cameraView->GetPitchDeg();
    if (!IsGiven(viewRect))
        viewRect = GetFocusViewport();
    // A rectangle without extent leaves the camera no angle to frame the box in: its altitude
    // would come out infinite or NaN.
    if (viewRect.width <= 0 || viewRect.height <= 0)
        return;
    // The focus has to be set before the flight starts, since the box is framed around the
    // rectangle's place in the view and not around the middle of the window.
    SetCameraFocusToAllCameraViews(ToViewPixels(viewRect));
    // The lowest altitude the flight may end at. A small box would otherwise bring the camera
    // closer than the requested zoom level, or than level 88 when none was named.
    const double floorMetres = m_view->GetAltitudeForZoomLevel(ClosestSceneZoom(zoomLevel), true);
    // Made only after the last early return, so no callback is created without a flight that takes
    // it.
    CSphereCameraListener* callback = CSphereCameraListener::Produce(listener, animation);
    const int duration = FlightDuration(animation, durationMs);
    // The camera takes the callback whatever the flight's answer and tells it how the flight ended.
    cameraView->GlobeFlyToBBox(pz::Vec2<double>(area.left / kUnitsPerDegree, area.top / kUnitsPerDegree),
                               pz::Vec2<double>(area.right / kUnitsPerDegree, area.bottom / kUnitsPerDegree),
                               floorMetres, duration, callback, ICameraView::EasingQuinticInOut);
}

int CMapView::CenterOnArea(const qor::IGeographicArea& area, int zoomLevel, const qor::XyType<int>& xy,
                           qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    // The point does not place the area: it is centred in the focus viewport.
    (void)xy;
    if (!IsValid())
        return -2;
    // The all-zero rectangle makes CenterOnRectangle pick the focus viewport. The 0 returned below
    // says that the view was there, not that the camera moved: an area without a position is
    // skipped silently.
    CenterOnArea(area, zoomLevel, qor::RectType<int>{0, 0, 0, 0}, animation, std::move(listener), durationMs);
    return 0;
}

void CMapView::CenterOnArea(const qor::IGeographicArea& area, int zoomLevel, const qor::RectType<int>& viewRect,
                            qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    pz::Envelope<int> box;
    // Returning here leaves following untouched, because only CenterOnRectangle stops it.
    if (!IsValid() || !AreaBox(area, box))
        return;
    CenterOnRectangle(box, viewRect, zoomLevel, 0.f, animation, std::move(listener), durationMs);
}

int CMapView::CenterOnRoute(const qor::IRoute& route, const qor::RectType<int>& viewRect, qor::EAnimation animation,
                            qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    if (!IsValid())
        return -2;
    pz::Envelope<int> box;
    // A route that is not the engine's, or has no area, is not reported as an error; the camera
    // simply stays.
    if (!RouteEnvelope(route, box))
        return 0;
    qor::RectType<int> rect = viewRect;
    // A rectangle from the caller is used exactly as given. Only the default one is shrunk, and
    // with no icon size known it stays all zeros, for which CenterOnRectangle takes the unshrunk
    // focus viewport.
    if (!IsGiven(rect))
        if (const int margin = GetRouteWaypointsMaxSize(m_view.get(), route))
            rect = Shrunk(GetFocusViewport(), margin);
    CenterOnRectangle(box, rect, -1, 0.f, animation, std::move(listener), durationMs);
    return 0;
}

void CMapView::CenterOnRoute(const qor::IRoute& route, const qor::RectType<int>& viewRect, int from, int to,
                             qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    const CRoute* engine = EngineRoute(&route);
    if (!IsValid() || engine == nullptr)
        return;
    // Only the stretch between the two positions is framed, and no room is added for waypoint
    // icons, unlike in the overload for the whole route.
    const pz::Envelope<int> box =
        engine->GetGeographicArea(static_cast<unsigned int>(from), static_cast<unsigned int>(to));
    // An all-zero box stands for a stretch without an area; flying to it would show the map's
    // origin.
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0)
        return;
    CenterOnRectangle(box, viewRect, -1, 0.f, animation, std::move(listener), durationMs);
}

int CMapView::CenterOnRoutes(const qor::IList<qor::IRoute>& routes, const qor::RectType<int>& viewRect,
                             qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                             qor::ERouteDisplayMode mode, int durationMs)
{
    if (!IsValid())
        return -2;
    if (routes.GetCount() == 0)
        return 0;
    // All zeros is the empty start that Unite replaces with the first real box.
    pz::Envelope<int> area(0);
    qor::RectType<int> rect = viewRect;
    // Mode 0 frames the routes as a whole, mode 1 the places where they differ. Any other mode
    // leaves the area empty, and the method returns without moving the camera.
    switch (static_cast<int>(mode)) {
    case 0:
        // The margin comes from the first route's waypoint icons alone and is then used for the
        // whole list.
        if (!IsGiven(rect))
            if (const qor::IRoute* first = routes.GetItem(0))
                if (const int margin = GetRouteWaypointsMaxSize(m_view.get(), *first))
                    rect = Shrunk(GetFocusViewport(), margin);
        GetRoutesFullArea(routes, area);
        break;
    case 1:
        // A single route has nothing to differ from, so it is framed whole.
        if (routes.GetCount() == 1) {
            GetRoutesFullArea(routes, area);
            break;
        }
        // Each route is compared with the one before it: three routes give the pairs 0-1 and 1-2,
        // but not 0-2.
        for (int i = 1; i < routes.GetCount(); ++i) {
            pz::Envelope<int> difference(0);
            if (CNavigationService::ComputeRoutesDifferenceArea(LiveRoute(routes, i - 1), LiveRoute(routes, i),
                                                                difference) == -15) {
                // One pair that cannot be compared discards the differences gathered so far, since
                // they would frame only some of the routes. The whole routes are shown instead.
                area = pz::Envelope<int>(0);
                GetRoutesFullArea(routes, area);
                break;
            }
            if (i == 1)
                area = difference;
            else
                Unite(area, difference);
        }
        // Routes that coincide, or differ only along a line, leave no area to frame, so the whole
        // routes serve here too.
        if (IsDegenerate(area))
            GetRoutesFullArea(routes, area);
        break;
    default: break;
    }
    // Still without extent after the fallbacks, for instance when no route in the list is the
    // engine's: there is nothing to show, and that is not an error.
    if (IsDegenerate(area))
        return 0;
    CenterOnRectangle(area, rect, -1, 0.f, animation, std::move(listener), durationMs);
    return 0;
}

void CMapView::CenterOnLocation(const qor::ILandmark& landmark, const qor::RectType<int>& viewRect,
                                qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                int durationMs)
{
    if (!IsValid())
        return;
    pz::Envelope<int> box;
    const qor::IGeographicArea* own = landmark.GetGeographicArea();
    // The landmark's own area is preferred, because it shows the whole place. When it is missing,
    // empty or without a position, the coordinates take over, and a landmark without those either
    // leaves the camera where it is.
    if (own == nullptr || own->IsEmpty() || !AreaBox(*own, box)) {
        CCoordinates at;
        at.Assign(landmark.GetCoordinates());
        if (!at.HasCoordinates())
            return;
        const int x = RoundHalfAway(at.GetLongitude() * kUnitsPerDegree);
        const int y = RoundHalfAway(at.GetLatitude() * kUnitsPerDegree);
        // A point has no extent to fit: the closest zoom alone sets the altitude.
        box = pz::Envelope<int>(x, y, x, y, false);
    }
    CenterOnRectangle(box, viewRect, -1, 0.f, animation, std::move(listener), durationMs);
}

qor::RectType<int> CMapView::GetOptimalRoutesCenterViewport(const qor::IList<qor::IRoute>& routes,
                                                            const qor::RectType<int>& viewRect) const
{
    const qor::RectType<int> rect = IsGiven(viewRect) ? viewRect : GetFocusViewport();
    // Without a view or a first route there are no icons to measure, and the rectangle comes back
    // unshrunk.
    if (!IsValid() || routes.GetCount() == 0 || routes.GetItem(0) == nullptr)
        return rect;
    // Only the first route is measured, as in mode 0 of CenterOnRoutes. The camera is not moved;
    // the caller gets a rectangle to centre in.
    return Shrunk(rect, GetRouteWaypointsMaxSize(m_view.get(), *routes.GetItem(0)));
}

qor::RectType<int> CMapView::GetOptimalHighlightCenterViewport(const qor::RectType<int>& viewRect) const
{
    const qor::RectType<int> rect = IsGiven(viewRect) ? viewRect : GetFocusViewport();
    // The highlight layer belongs to the info tool, which may not exist yet; no layer means no
    // margin.
    const dp::CDataProvider* highlight =
        m_renderState && m_renderState->m_infoTool ? m_renderState->m_infoTool->GetHighlightDataProvider() : nullptr;
    if (highlight == nullptr || !IsValid())
        return rect;
    return Shrunk(rect, SymbolMaxSize(m_view.get(), highlight));
}

// --- zoom ---

int CMapView::SetZoomLevel(const qor::XyType<int>& xy, int level, int durationMs)
{
    // Both ends of the scale are allowed, and a refused level changes neither the camera nor the
    // saved zoom.
    if (level < 0 || level > kMaxZoomLevel)
        return -12;
    // Saved even before there is a view, so GetZoomLevel can already answer with the requested
    // level.
    if (m_renderState)
        m_renderState->m_savedZoom = level;
    if (IsValid() && m_renderState) {
        // The point {0, 0} means the map's cursor position, so the screen's top left corner cannot
        // be named as the centre.
        const qor::XyType<int> centre =
            xy.x == 0 && xy.y == 0 ? qor::XyType<int>{m_renderState->m_cursorPos[0], m_renderState->m_cursorPos[1]} : xy;
        const pz::Vec2<int> at = ScreenToViewport(centre);
        const double ratio = GetPixelRatio();
        const pz::Vec2<int> size = m_view->GetViewSizes();
        // The zoom centre is passed as a fraction of the view: x 200 with a pixel ratio of 2 in a
        // view 800 pixels wide is 0.5. The lower bound of 1 avoids dividing by zero while the view
        // has no size.
        const pz::Vec2<double> relative(at.x * ratio / std::max(1, size.x), at.y * ratio / std::max(1, size.y));
        // Unlike in FlightDuration, a missing time means an immediate change here and not 3000 ms.
        const int duration = durationMs <= 0 ? 0 : std::min(std::max(durationMs, 500), 10000);
        if (pz::shared_ptr<C3DCameraView> cameraView = CameraView())
            cameraView->RotatingPowerZoomLevel(SceneZoomOfApi(level), relative, duration,
                                               ICameraView::EasingExponentialOut, nullptr);
        return 0;
    }
    // The replay runs after this call has returned, when the caller's reference may be gone, so it
    // captures a copy.
    const qor::XyType<int> copy = xy;
    DeferUntilInitialised(pz::procedure<int>([this, copy, level, durationMs] {
        return SetZoomLevel(copy, level, durationMs), 0;
    }));
    return 0;
}

int CMapView::GetZoomLevel() const
{
    const int saved = m_renderState ? m_renderState->m_savedZoom : -1;
    if (!IsValid())
        return saved;
    // A negative value means that this zoom is not known. The current zoom is tried next and the
    // saved level last, which is -1 without a render state.
    float scene = m_view->GetCurrentDirectionalZoomLevel();
    if (scene < 0)
        scene = m_view->GetCurrentZoomLevel(true);
    return scene < 0 ? saved : ApiZoomOfScene(scene);
}

int CMapView::SetSlippyZoomLevel(const qor::XyType<int>& xy, double level, int durationMs)
{
    // NaN is on no scale; rounded it would pass as level 0 and zoom all the way out.
    if (std::isnan(level))
        return -12;
    // The level is rounded to a whole API level first: slippy 10 becomes 40.83 and so 41. Range
    // checks and postponing are left to SetZoomLevel.
    return SetZoomLevel(xy, ApiZoomOfSlippy(level), durationMs);
}

double CMapView::GetSlippyZoomLevel() const
{
    const int level = GetZoomLevel();
    // A negative level means that there is none and is passed on unscaled.
    return level < 0 ? level : SlippyOfApi(level);
}

// --- rotation and perspective ---

int CMapView::Rotate(const qor::XyType<int>& xy, double angleDeg, qor::EAnimation animation,
                     qor::Listener<qor::IProgressListener> listener, int durationMs)
{
    (void)xy;
    // Following steers the camera itself, so it ends before the rotation starts.
    StopFollowingPosition(false);
    const int duration = FlightDuration(animation, durationMs);
    const pz::shared_ptr<C3DCameraView> cameraView = IsValid() ? CameraView() : pz::shared_ptr<C3DCameraView>();
    if (!cameraView)
        return 0;
    const double heading = cameraView->GetHeadingDeg(false);
    const double pitch = cameraView->GetPitchDeg();
    // The current pitch goes along with the angle, so turning does not change the tilt. An angle
    // of 0 takes the branches below, which bring the map back to north.
    if (angleDeg != 0.0) {
        cameraView->AutoCenterAnyOrientation(pz::Vec2<double>(angleDeg, pitch), duration, ICameraView::EasingQuinticIn,
                                             CSphereCameraListener::Produce(listener, animation));
    } else if (duration != 0) {
        pz::Vec3<double> point;
        // The map turns back by its present heading around the point in the middle of the view,
        // which therefore stays in place. Without such a point no turn is started. The 400 ms are
        // fixed; the requested duration only decides that the turn is animated.
        if (cameraView->GetCenterHorizonIntersection(point))
            cameraView->TargetRelativeRotationAboutSpecifiedAxisAngleDeg(point, point, heading, 400,
                                                                         ICameraView::EasingSinusoidalIn, nullptr, true);
    } else {
        cameraView->AutoCenterEarth(0, ICameraView::EasingQuinticIn, nullptr);
    }
    return 0;
}

void CMapView::SetRotationAngle(double angleDeg)
{
    // Kept for GetRotationAngle to answer with while there is no camera. NaN is not stored, so the
    // last usable angle remains.
    if (!std::isnan(angleDeg) && m_renderState)
        m_renderState->m_savedRotation = angleDeg;
    if (IsValid()) {
        // The camera gets whole degrees while the saved angle keeps its fraction: 44.6 turns the
        // map to 45, and 0.3 rounds to 0 and takes Rotate's way back to north.
        Rotate(qor::XyType<int>{0, 0}, std::round(angleDeg), static_cast<qor::EAnimation>(0), {}, 0);
        return;
    }
    DeferUntilInitialised(pz::procedure<int>([this, angleDeg] { return SetRotationAngle(angleDeg), 0; }));
}

double CMapView::GetRotationAngle() const
{
    // The live camera is asked first, because flights and gestures change the heading without
    // touching the saved angle.
    if (IsValid())
        if (pz::shared_ptr<C3DCameraView> cameraView = CameraView())
            return cameraView->GetHeadingDeg(true);
    return m_renderState ? m_renderState->m_savedRotation : 0.0;
}

double CMapView::GetHeadingInDegrees() const
{
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    return cameraView ? cameraView->GetHeadingDeg(true) : 0.0;
}

double CMapView::GetPitchInDegrees() const
{
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    return cameraView ? cameraView->GetViewedPitchDeg() : 0.0;
}

qor::EMapViewPerspective CMapView::GetMapViewPerspective() const
{
    const double pitch = m_renderState ? m_renderState->m_pitch : 0.0;
    // Judged by the saved pitch, not by the camera. The 3 degrees of tolerance keep a nearly flat
    // map flat: with a minimum angle of 0, a pitch of 3.0 still gives 0 and 3.1 gives 1.
    return static_cast<qor::EMapViewPerspective>(pitch > GetMinViewAngle() + 3.0 ? 1 : 0);
}

qor::EMapViewPerspective CMapView::GetFollowPositionPerspective() const
{
    // The same threshold as in GetMapViewPerspective, applied to the angle kept for following,
    // which may differ from the free map's.
    const double pitch = m_renderState ? m_renderState->m_followViewAngle : 0.0;
    return static_cast<qor::EMapViewPerspective>(pitch > GetMinViewAngle() + 3.0 ? 1 : 0);
}

// --- gestures, camera and flights ---

int CMapView::Scroll(float dx, float dy)
{
    if (!IsValid())
        return -2;
    m_view->Pan(pz::Vec2<float>(dx, dy));
    return 0;
}

int CMapView::Fling(float vx, float vy)
{
    if (!IsValid())
        return -2;
    m_view->LinearSwipe(vx, vy, nullptr);
    return 0;
}

int CMapView::SetCamera(const qor::ICamera& camera)
{
    const CCamera* engineCamera = dynamic_cast<const CCamera*>(&camera);
    if (IsValid()) {
        // Only the engine's own camera with a sphere camera behind it can be attached; the present
        // camera then stays attached and watched.
        if (engineCamera == nullptr || !engineCamera->GetSphereCamera())
            return -15;
        // The watch is taken off the old camera before the switch and put on whichever camera the
        // view holds afterwards. The camera is read again for that, so a failed attach still
        // leaves the current one watched.
        WatchCameraTracking(m_view->GetCamera().get(), false);
        const int attached = m_view->AttachCamera(engineCamera->GetSphereCamera());
        WatchCameraTracking(m_view->GetCamera().get(), true);
        InheritPropertiesFromSibling();
        NotifyNeedsRender();
        return SDK::GetQorFromSphereError(attached);
    }
    if (m_screen == nullptr || !m_screen->HasRenderThreadWork())
        return -2;
    // The replay holds the camera: a camera nobody shares cannot wait for the render thread.
    std::shared_ptr<const CCamera> held = engineCamera != nullptr ? engineCamera->weak_from_this().lock() : nullptr;
    // The lock gives nothing when no shared pointer owns the camera, or when it is not the
    // engine's.
    if (!held)
        return -15;
    return DeferUntilInitialised(pz::procedure<int>([this, held] { return SetCamera(*held), 0; })) ? 0 : -2;
}

void CMapView::SkipAnimation(bool jumpToDestination)
{
    if (IsValid())
        if (pz::shared_ptr<C3DCameraView> cameraView = CameraView())
            cameraView->FlyToCancelJumpToDestination(jumpToDestination);
}

bool CMapView::IsAnimationInProgress() const
{
    if (!IsValid())
        return false;
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    return cameraView && cameraView->FlyToIsactive();
}

bool CMapView::GetNorthFixedFlag() const { return IsValid() && m_view->IsNorthFixed(); }

void CMapView::SetNorthFixedFlag(bool fixed)
{
    if (!IsValid())
        return;
    if (fixed)
        m_view->SetNorthFixed();
    else
        m_view->ClearNorthFixed();
}

int CMapView::GetScale(double& metres) const
{
    // Set first, so that each failing return leaves a value that cannot pass for a real scale.
    metres = DBL_MAX;
    float worldToScreen = 0.f, screenToWorld = 0.f;
    if (!IsValid() || !m_view->GetWorldToScreenAndScreenToWorldFactorsForObject(worldToScreen, screenToWorld, 0))
        return -2;
    const double units = GetPixelsPerMM() * double(screenToWorld) * 32.0;
    qor::XyType<int> cursor{};
    if (GetCursorScreenPosition(cursor) != 0)
        return -2;
    const pz::Vec2<int> point = TransformScreenToMap(pz::Vec2<int>(cursor.x, cursor.y));
    // With the cursor beyond the edge of the map there is no ground under it to measure, hence a
    // code of its own.
    if (!qttools::CQTOps::m_QTDefs.GetMapRect().PointInEnvelope(point))
        return -12;
    CWGS84Utils local;
    // Set up for the cursor's own latitude, because a map unit covers a different number of metres
    // towards the poles than at the equator.
    local.Init(point.y, 0);
    // Held at 0 before the cast, as a negative number would turn into a huge unsigned distance.
    const unsigned int distance = static_cast<unsigned int>(std::max(0, RoundHalfAway(units)));
    // The same distance is converted both ways, and the larger result counts.
    metres = std::max(local.TransformWGS84ToMeter(point, distance, true), local.TransformWGS84ToMeter(point, distance, false));
    return 0;
}

} // namespace qorImpl
