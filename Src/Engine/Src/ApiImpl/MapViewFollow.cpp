// Following the position on a map view: restoring it, the follow zoom, the touch limits the
// camera asks for and the notices of following.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Platform/IO/Log.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/IScreen.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ICamera.h>
#include <Sphere/IView.h>

#include <algorithm>

namespace qorImpl {

namespace {

// The placement a restore brings back: heading, pitch (degrees) and distance (metres).
const pz::Vec3<double> kDefaultFollowTargets(0.0, 56.0, 110.0);
// Stands in for a level outside 0 to kMaxZoomLevel - 1: SetFollowPositionZoomLevel(-1, 0) stores
// 88.
constexpr int kDefaultFollowZoom = 88;
// Altitudes from 8 globe radii up leave the follow zoom alone: the camera would leave the globe.
constexpr double kMaxFollowAltitudeRadii = 8.0;
// Marks in m_followPreferenceFlags that a zoom level was set while the camera was not tracking; a
// restore that resets the preferences clears the whole mask.
constexpr int kFollowZoomSetUntracked = 2;

} // namespace

// The type tag is read before the static_cast, so null and objects of another type both give null
// and callers need only test the result.
CPositionTrackerSceneObject* CMapView::AsTracker(CMapSceneObject* object)
{
    return object && object->GetType() == eSceneObjectPositionTracker ? static_cast<CPositionTrackerSceneObject*>(object)
                                                                      : nullptr;
}

// Puts the view's listener on the camera's observer list or takes it off. It has to run with watch
// false before the listener goes, as the list holds plain pointers.
void CMapView::WatchCameraTracking(::ICamera* camera, bool watch)
{
    if (!camera)
        return;
    // The camera holds the listener unowned: it must never keep one of a view gone.
    pz::vector<ICameraTrackingObserver*>& observers = camera->GetTrackTouchControllers();
    ICameraTrackingObserver* mine = m_cameraTrackingListener.get();
    // The removal runs for both values of watch: watching twice still leaves one entry, now at the
    // back, and unwatching a listener that is not on the list changes nothing.
    observers.erase(std::remove(observers.begin(), observers.end(), mine), observers.end());
    if (watch)
        observers.push_back(mine);
}

// The object followed now comes first, then the default tracker. OnFollowPositionStopped moves the
// one into the other, so the object last followed is still found here; null when both are empty.
CMapSceneObject* CMapView::ObjectToFollow() const
{
    if (!m_renderState)
        return nullptr;
    return m_renderState->m_trackedObject ? m_renderState->m_trackedObject : m_renderState->m_defaultTracker;
}

// The id under which trackers keep their values for this view's camera. Without a view, a camera
// or custom data it is 0xFFFFFFFF, which callers turn into -1 by their cast to int.
unsigned int CMapView::ApiCameraId() const
{
    const pz::shared_ptr<::ICamera> camera = m_view ? m_view->GetCamera() : pz::shared_ptr<::ICamera>();
    // The cast checks nothing: the custom data of a view's camera must be a CCamera or null.
    const CCamera* api = camera ? static_cast<const CCamera*>(camera->GetCustomData()) : nullptr;
    return api ? api->GetId() : 0xFFFFFFFFu;
}

// One command to the object's TrackMethod: x is the command, y the camera id, z its argument. The
// method writes its answer into the same vector, here a copy, so the caller's own command stays as
// it was.
pz::Vec3<int> CMapView::SendTrackCommand(CMapSceneObject& object, pz::Vec3<int> command, double distance, double pitch)
{
    pz::Vec2<double> angles(0.0, pitch);
    pz::Vec2<double> groundHeight(0.0, 0.0);
    object.TrackMethod(angles, distance, groundHeight, command, nullptr);
    return command;
}

// The camera answers, not m_trackedObject: StartFollowingPosition fills that field before it asks
// for the flight, so a set object does not yet mean that the camera follows it.
bool CMapView::IsFollowingPosition(bool includeManuallyAdjusted) const
{
    if (!IsValid())
        return false;
    const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
    return camera && camera->IsTrackingMode(includeManuallyAdjusted);
}

int CMapView::RestoreFollowingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                       int durationMs)
{
    return RestoreFollowingPositionAndPreferences(animation, std::move(listener), durationMs, true);
}

// Gives -2 without a valid view or render state, else 0, even when the object to follow is no
// position tracker: then only the preferences can change. StartFollowingPosition passes
// resetPreferences as false, because it still needs the stored zoom level and angle.
int CMapView::RestoreFollowingPositionAndPreferences(qor::EAnimation, qor::Listener<qor::IProgressListener>,
                                                     int durationMs, bool resetPreferences)
{
    if (!IsValid() || !m_renderState)
        return -2;
    TRenderState& state = *m_renderState;
    if (CPositionTrackerSceneObject* tracker = AsTracker(ObjectToFollow())) {
        const int cameraId = int(ApiCameraId());
        const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
        if (camera && camera->IsTrackingMode(true)) {
            // A copy: an observer told may take itself off the list.
            const pz::vector<ICameraTrackingObserver*> observers = camera->GetTrackTouchControllers();
            for (ICameraTrackingObserver* observer : observers)
                observer->OnExitManuallyAdjustedTracking();
            camera->SetTrackingModeAutoZoomState(::ICamera::eTrackingAutoZoomAutomatic, true, durationMs);
        } else {
            // The camera is not tracking, so it has no mode to switch: automatic zoom is turned on
            // in the tracker's values for this camera instead.
            tracker->CreateParameters(cameraId, true);
            tracker->SetAutoTrackZoomActive(cameraId, true, true);
        }
        // Follow and manual targets get the same placement, heading 0, pitch 56 and 110 metres, so
        // both modes aim at the same place after a restore.
        tracker->SetFollowAnglesHeightTargets(cameraId, kDefaultFollowTargets);
        tracker->SetManualAnglesHeightTargets(cameraId, kDefaultFollowTargets, true, true);
    }
    if (resetPreferences) {
        state.m_followViewAngle = kTiltedViewAngle;
        // -1 means that no level is chosen: the next StartFollowingPosition without a level then
        // leaves the tracker's height alone.
        m_followZoomLevel = -1;
        state.m_followPreferenceFlags = 0;
    }
    return 0;
}

// While an object is followed the level comes from that object, and int() drops any fraction;
// otherwise it is the stored level, which is -1 after a full restore.
int CMapView::GetFollowPositionZoomLevel() const
{
    if (IsValid() && m_renderState && m_renderState->m_trackedObject) {
        const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
        // The cast goes to CCamera, the type ApiCameraId reads from the same custom data; the
        // conversion to the interface is then left to the compiler.
        const qor::ICamera* api = camera ? static_cast<const CCamera*>(camera->GetCustomData()) : nullptr;
        return int(m_renderState->m_trackedObject->GetTrackingObjectZoomFactor(api));
    }
    return m_followZoomLevel;
}

// The level is stored first, whatever follows, so that the next start of following can use it.
// Then the call is postponed, or the distance goes to the tracking camera, or, when the camera
// does not track, to the object to follow.
void CMapView::SetFollowPositionZoomLevel(int level, int durationMs)
{
    const int stored = level >= 0 && level < kMaxZoomLevel ? level : kDefaultFollowZoom;
    m_followZoomLevel = stored;
    if (!IsValid() || !m_renderState) {
        // The corrected level is passed on, not the one given: the check above leaves it unchanged
        // when the call is repeated.
        DeferUntilInitialised(pz::procedure<int>([this, stored, durationMs] {
            return SetFollowPositionZoomLevel(stored, durationMs), 0;
        }));
        return;
    }
    const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
    // With no observer the new level is only stored. The test also makes front() below valid,
    // which an empty list would not allow.
    if (!camera || camera->GetTrackTouchControllers().empty())
        return;
    TRenderState& state = *m_renderState;
    ICameraTrackingObserver* first = camera->GetTrackTouchControllers().front();
    // The view's own limits are the starting values, and a foreign first observer may overwrite
    // them through the reference. The view's own listener would only write the same two numbers
    // again, so it is not asked.
    pz::pair<double, double> limits(state.m_touchHandlerDistanceLimits.first, state.m_touchHandlerDistanceLimits.second);
    if (first != m_cameraTrackingListener.get())
        first->OnTrackingModeRequest(ICameraTrackingObserver::eDistanceLimits, limits);
    const double altitude = m_view->GetAltitudeForZoomLevel(SceneZoomOfApi(stored), true);
    const int cameraId = int(ApiCameraId());
    if (camera->IsTrackingMode(false)) {
        // The lower limit is included and the upper is not: with limits of 100 and 500, an
        // altitude of 100 passes and 500 does not. A refused altitude leaves the camera's distance
        // as it is, while the level stays stored.
        if (altitude >= 0 && CameraUtils::metersToSphereRadii(altitude) < kMaxFollowAltitudeRadii &&
            altitude >= limits.first && altitude < limits.second) {
            // Automatic zoom goes off before the distance is set, so that it does not go on
            // choosing a distance of its own.
            if (CPositionTrackerSceneObject* tracker = AsTracker(state.m_trackedObject))
                tracker->SetAutoTrackZoomActive(cameraId, false, true);
            // Only whether durationMs is zero matters here; its length is not passed on.
            camera->SetTrackingModeDistance(altitude, ::ICamera::trackingValueType(durationMs != 0 ? 2 : 1));
        }
        m_view->SetForceUpdateFlag();
        return;
    }
    state.m_followPreferenceFlags |= kFollowZoomSetUntracked;
    // The default tracker counts too, so a distance can be set before following starts.
    if (CMapSceneObject* object = ObjectToFollow()) {
        SendTrackCommand(*object, pz::Vec3<int>(0, cameraId, 0));
        SendTrackCommand(*object, pz::Vec3<int>(eTrackSetDistance, cameraId, 1), altitude);
    }
}

// Following counts as modified when the object reports automatic zoom as off for this camera. An
// answer of eTrackNoPosition in x means that z holds no state to read.
bool CMapView::IsFollowingPositionTouchHandlerModified() const
{
    if (!IsValid())
        return false;
    CMapSceneObject* object = ObjectToFollow();
    if (!object)
        return false;
    const pz::Vec3<int> answer = SendTrackCommand(*object, pz::Vec3<int>(eTrackGetAutoZoom, int(ApiCameraId()), 0));
    return answer.x != eTrackNoPosition && answer.z == kTrackAutoZoomOff;
}

// Makes the state match a camera that has begun to follow. StartFollowingPosition has already set
// m_trackedObject; for a start by another way the default tracker is taken, then the object the
// camera itself tracks.
void CMapView::OnFollowPositionStarted()
{
    if (m_renderState) {
        TRenderState& state = *m_renderState;
        state.m_cursorEnabled = 0;
        if (!state.m_trackedObject) {
            CMapSceneObject* object = state.m_defaultTracker;
            if (!object)
                if (const pz::shared_ptr<C3DCameraView> cameraView = CameraView())
                    object = CMapSceneObject::GetSDKObjectFromSphereObject(cameraView->GetTrackingObject());
            state.m_trackedObject = object;
            // The handle keeps the object alive while the state refers to it by a plain pointer.
            if (object)
                state.m_trackedObjectApi = object->GetAPIObject();
        }
    }
    // Told last, so a listener that calls back into the view meets the updated state.
    m_listener.NotifyMember(&qor::IMapViewListener::onEnterFollowingPosition);
}

// The object followed becomes the default tracker, so ObjectToFollow still finds it.
// m_trackedObjectApi is left alone and goes on holding that object.
void CMapView::OnFollowPositionStopped()
{
    if (m_renderState) {
        TRenderState& state = *m_renderState;
        state.m_cursorEnabled = 1;
        if (state.m_trackedObject) {
            state.m_defaultTracker = state.m_trackedObject;
            state.m_trackedObject = nullptr;
        }
    }
    m_listener.NotifyMember(&qor::IMapViewListener::onExitFollowingPosition);
}

// For a leave request the result is the permission itself and limits stay untouched. For the other
// three, limits are overwritten and the result tells whether they apply.
bool CMapView::CCameraTrackingListener::OnTrackingModeRequest(ERequest request, pz::pair<double, double>& limits)
{
    TRenderState* state = m_view.GetRenderState();
    if (!state)
        return false;
    const std::pair<double, double>* chosen = nullptr;
    switch (request) {
    case eLeaveFollowedPosition:
        return state->m_touchHandlerExitAllow;
    case eHeadingLimits:
        chosen = &state->m_touchHandlerHorizontalAngleLimits;
        break;
    case ePitchLimits:
        chosen = &state->m_touchHandlerVerticalAngleLimits;
        break;
    case eDistanceLimits:
        chosen = &state->m_touchHandlerDistanceLimits;
        break;
    default:
        return false;
    }
    limits.first = chosen->first;
    limits.second = chosen->second;
    // Equal bounds mean that no limit is set: 0 and 0 give false, 20 and 60 give true.
    return chosen->first != chosen->second;
}

void CMapView::CCameraTrackingListener::OnEnterManuallyAdjustedTracking()
{
    m_view.m_listener.NotifyMember(&qor::IMapViewListener::onEnterTouchHandlerModifyFollowingPosition);
}

// Reached from RestoreFollowingPositionAndPreferences as well, which calls the camera's observers
// itself before it switches the zoom mode.
void CMapView::CCameraTrackingListener::OnExitManuallyAdjustedTracking()
{
    m_view.m_listener.NotifyMember(&qor::IMapViewListener::onExitTouchHandlerModifyFollowingPosition);
}

// Forgets one of the two turn arrows and hides it unless the other still needs it. An index of -1
// means no arrow, so a second call does nothing.
void CMapView::ResetRouteTurnArrowDisplay(bool instructionArrow)
{
    if (!m_renderState)
        return;
    TRenderState::TTurnArrow& arrow =
        instructionArrow ? m_renderState->m_instructionTurnArrow : m_renderState->m_navigationTurnArrow;
    if (arrow.m_index == -1)
        return;
    const TRenderState::TTurnArrow& other =
        instructionArrow ? m_renderState->m_navigationTurnArrow : m_renderState->m_instructionTurnArrow;
    // The route is held weakly: if it is gone there is nothing left to hide and only the fields
    // are cleared. If both arrows are index 3 of one route, the first reset only forgets its own,
    // and the second, finding the other at -1, hides it.
    if (const pz::shared_ptr<CRouteSys> route = arrow.m_route.lock()) {
        // One arrow drawn for both: hiding it for one would take it from the other.
        const bool shared = other.m_index == arrow.m_index && other.m_route.lock() == route;
        if (!shared)
            if (IRouteDataProvider* presentation = route->GetDataProvider())
                presentation->HideTurnArrow(unsigned(arrow.m_index), this);
    }
    arrow.m_index = -1;
    arrow.m_route = pz::weak_ptr<CRouteSys>();
}

void CMapView::NavigationEvents(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition>, unsigned value)
{
    if (event == eNavEventRouteCleared) {
        ResetRouteTurnArrowDisplay(false);
        return;
    }
    if (event != eNavEventNextTurnChanged || !m_renderState)
        return;
    // Comes before the new values are stored, because the reset needs the old index and route to
    // hide the old arrow.
    ResetRouteTurnArrowDisplay(false);
    pz::shared_ptr<CRouteSys> route;
    if (CNavigationService* navigation = SDK::GetNavigationService())
        if (CNavigationSys* system = navigation->GetNavigationSys())
            route = system->GetRoutePtr();
    TRenderState::TTurnArrow& arrow = m_renderState->m_navigationTurnArrow;
    // Stored even without a route; a later reset then finds no route to lock and just clears the
    // fields.
    arrow.m_index = int(value);
    arrow.m_route = route;
    if (IRouteDataProvider* presentation = route ? route->GetDataProvider() : nullptr) {
        pz::Vec2<int> position(0, 0);
        double heading = 0.0;
        presentation->ShowTurnArrow(value, this, position, heading);
    }
}

// At most one transition view exists: an earlier one is deleted for either value of start, and 0
// as its id means there is none. The new view's size is the difference of the corners in m_area:
// 10, 20, 110, 220 gives 100 by 200.
void CMapView::DoViewTransition(bool start)
{
    if (!m_renderState)
        return;
    TRenderState& state = *m_renderState;
    const pz::shared_ptr<::IScreen> screen = ScreenController();
    if (state.m_transitionViewId != 0) {
        if (screen)
            screen->DeleteView(static_cast<unsigned int>(state.m_transitionViewId));
        state.m_transitionViewId = 0;
    }
    if (!start || !screen)
        return;
    ::IScreen::TViewRecord made = screen->CreateView(m_area[0], m_area[1], m_area[2] - m_area[0], m_area[3] - m_area[1], 0);
    // made.second is the error code on failure and the view's id on success, so it is stored only
    // past this test.
    if (!made.first) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Error creating transition view: %d", "SDK", PZ_FUNC_NAME, made.second);
        return;
    }
    made.first->CloneView(m_view);
    state.m_transitionViewId = made.second;
    state.m_transitionFrames = 0;
}

} // namespace qorImpl
