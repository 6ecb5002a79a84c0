// The preferences of a map view: traffic and buildings, scene object visibility, gestures, the
// focus viewport, details quality, tilt, the follow-position settings and the cursor switches.
// Every value lives in the render state first, so that getters answer it on a view not valid.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/OpenGLContext.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/IView.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace qorImpl {

namespace {

// Two separate conditions for the traffic layer, kept as bits of m_trafficVisibility. The overlay
// is added to the view when both are set: 3 shows it, 1 or 2 alone does not.
constexpr unsigned int kTrafficStyleBit = 1;
constexpr unsigned int kTrafficWantedBit = 2;
constexpr unsigned int kTrafficBothBits = kTrafficStyleBit | kTrafficWantedBit;
constexpr int kAnimatedTiltMs = 750;
constexpr int kFeatureExtensions = qor::kMapViewExtensionsFeature;
constexpr int kFeatureDebugDetails = 20091216;
constexpr int kFeatureControls = qor::kMapViewControlsFeature;

// Empty when there is no traffic service, so the result has to be tested before use.
pz::shared_ptr<CTrafficManager> TrafficOverlay()
{
    const CTraffic* traffic = SDK::GetTraffic();
    return traffic ? traffic->GetTrafficOverlay() : pz::shared_ptr<CTrafficManager>();
}

// Each end clamped to lo..hi, the smaller first.
std::pair<double, double> Ordered(std::pair<double, double> limits, double lo, double hi)
{
    limits.first = std::min(std::max(limits.first, lo), hi);
    limits.second = std::min(std::max(limits.second, lo), hi);
    // Clamping can leave the pair in the wrong order as it came, so the swap is last: (200, -10)
    // within -180..180 clamps to (180, -10) and leaves as (-10, 180).
    if (limits.second < limits.first)
        std::swap(limits.first, limits.second);
    return limits;
}

// round() that adds 0.5 (subtracts it below 0) before truncating.
int RoundCursor(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// The cursor coordinate c kept at its place in a focus range moved from (oldStart, oldSize) to
// (newStart, newSize); a range of no size gives no scale, and the coordinate stays.
int MoveWithRange(int c, int oldStart, int oldSize, int newStart, int newSize)
{
    if (oldSize == 0)
        return c;
    // Coordinate 50 in a range from 0 of size 100, moved to a range from 10 of size 200: 50 * 200
    // / 100 gives 100, and the new start makes it 110. Equal old and new ranges give the
    // coordinate back.
    return RoundCursor(double((c - oldStart) * newSize) / double(oldSize)) + newStart;
}

// Such a rectangle stands for "no focus set" in SetFocusViewport, which then works with the whole
// viewport.
bool IsAllZero(const qor::RectType<int>& r) { return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0; }

} // namespace

// --- traffic and buildings ---

void CMapView::SetTrafficLayerVisibility(unsigned int bits, bool on)
{
    if (!m_renderState)
        return;
    unsigned int& visibility = m_renderState->m_trafficVisibility;
    const pz::shared_ptr<CTrafficManager> overlay = TrafficOverlay();
    if (on) {
        // Any of the bits already set ends the call, so the overlay is not added to this view
        // twice. Without an overlay the test is skipped and the bits are still recorded.
        if (overlay && (visibility & bits) != 0)
            return;
        visibility |= bits;
        // With 1 stored, switching on 2 gives 3 and adds the overlay. With 0 stored it gives 2,
        // and the overlay waits for the other bit.
        if (overlay && (visibility & kTrafficBothBits) == kTrafficBothBits)
            overlay->AddToMapView(this);
        return;
    }
    if (overlay && (visibility & bits) == 0)
        return;
    visibility &= ~bits;
    // Clearing either bit breaks the pair: 3 without 2 leaves 1 and the overlay is taken off. This
    // also runs when the pair was not complete before, as in 2 going to 0.
    if (overlay && (visibility & kTrafficBothBits) != kTrafficBothBits)
        overlay->RemoveFromMapView(this);
}

int CMapView::SetTrafficVisibility(bool visible)
{
    // The pattern of the postponing setters: 1 means the work can run now, 0 that the replay is
    // queued, and a negative code that it could not be queued. The replay calls the same method
    // again and passes this point once the view is drawable.
    const int postponed = PostponeUntilDrawable(
        pz::procedure<int>([this, visible] { return SetTrafficVisibility(visible); }), false);
    if (postponed <= 0)
        return postponed;
    SetTrafficLayerVisibility(kTrafficWantedBit, visible);
    // Either bit left counts as success: hiding traffic answers 0 while the style keeps its layer.
    return (GetTrafficLayerVisibility() & kTrafficBothBits) != 0 ? 0 : -11;
}

qor::EBuildingsVisibility CMapView::GetBuildingsVisibility() const
{
    return m_renderState ? m_renderState->m_buildingsVisibility : static_cast<qor::EBuildingsVisibility>(0);
}

void CMapView::SetBuildingsVisibility(qor::EBuildingsVisibility visibility)
{
    if (!m_renderState)
        return;
    // Stored before the validity test, so GetBuildingsVisibility answers the new value at once,
    // even while the view cannot apply it.
    m_renderState->m_buildingsVisibility = visibility;
    if (!IsValid()) {
        // The replay needs a screen to queue on. Without one, the stored value is all that remains
        // of the call.
        if (m_screen != nullptr)
            AddDelayedInitBatch(pz::procedure<int>([this, visibility] { return SetBuildingsVisibility(visibility), 0; }));
        return;
    }
    // Values 0 to 3 reach the view. For 1 the building layers are hidden, for 0, 2 and 3 they are
    // unhidden; 2 then turns the 2D buildings on and 3 turns them off.
    const int v = static_cast<int>(visibility);
    if (v < 0 || v > 3)
        return;
    pz::vector<unsigned long> ids;
    if (m_view->GetLayersByTypeFromObject(u"buildings", ids, 0))
        for (unsigned long id : ids)
            m_view->HideElementFromObject(v == 1, id, 0);
    if (v >= 2) {
        m_view->Set2DBuildings(v == 2);
        RefreshView();
    }
}

// --- cursor ---

void CMapView::EnableCursor(bool enable)
{
    if (!m_renderState)
        return;
    // Compared before the new value overwrites the old one, so setting the same value again costs
    // no redraw. On a view not valid the switch is stored and nothing is redrawn.
    const bool changed = bool(m_renderState->m_cursorEnabled) != enable;
    m_renderState->m_cursorEnabled = enable;
    if (changed && IsValid())
        RefreshView();
}

void CMapView::EnableCursorRender(bool enable)
{
    if (!m_renderState)
        return;
    const bool changed = bool(m_renderState->m_cursorRenderEnabled) != enable;
    m_renderState->m_cursorRenderEnabled = enable;
    if (changed && IsValid())
        RefreshView();
}

CMapView* CMapView::GetFeature(int id)
{
    // Knows the same three ids as GetMapFeature, so a non-null answer here means that call has an
    // interface to give.
    switch (id) {
    case kFeatureExtensions:
    case kFeatureDebugDetails:
    case kFeatureControls:
        return this;
    default:
        return nullptr;
    }
}

void* CMapView::GetMapFeature(int id)
{
    switch (id) {
    case kFeatureExtensions:
        // The cast to the interface has to come before the conversion to void*: with several
        // bases, the interface's address can differ from that of the whole object, and a void*
        // cannot be adjusted afterwards. The extensions are served by the member object, the other
        // two by the view itself.
        return static_cast<qor::IMapViewExtensions*>(&m_preferenceObjects);
    case kFeatureDebugDetails:
        return static_cast<qor::IMapDebugDetails*>(this);
    case kFeatureControls:
        return static_cast<qor::IMapControls*>(this);
    default:
        return nullptr;
    }
}

// --- scene objects, frame rate, details ---

bool CMapView::IsSceneObjectVisible(const qor::IMapSceneObject& object) const
{
    // An object of another implementation gives a null node, which is then used like any other
    // node in the lookups below.
    const CMapSceneObject* engine = dynamic_cast<const CMapSceneObject*>(&object);
    ISceneNode* node = engine ? engine->GetSphereObject().get() : nullptr;
    if (IsValid())
        return !m_view->IsObjectFromViewHidden(node);
    if (!m_renderState)
        return true;
    const auto pending = m_renderState->m_pendingSceneObjectVisibility.find(node);
    // An object with no pending entry counts as visible; an entry answers the value last asked
    // for.
    return pending == m_renderState->m_pendingSceneObjectVisibility.end() || pending->second;
}

void CMapView::SetSceneObjectVisibility(const qor::IMapSceneObject& object, bool visible)
{
    if (!m_renderState)
        return;
    const CMapSceneObject* engine = dynamic_cast<const CMapSceneObject*>(&object);
    ISceneNode* node = engine ? engine->GetSphereObject().get() : nullptr;
    std::map<ISceneNode*, bool>& pending = m_renderState->m_pendingSceneObjectVisibility;
    if (IsValid()) {
        // The view holds the answer from here on, so an entry left from before it was valid is
        // dropped.
        pending.erase(node);
        m_view->HideObjectFromView(node, !visible);
        return;
    }
    if (m_screen != nullptr && m_screen->HasRenderThreadWork()) {
        // The node is held until the procedure runs: the object may go before.
        const pz::shared_ptr<ISceneNode> held = engine ? engine->GetSphereObject() : pz::shared_ptr<ISceneNode>();
        // The queued procedure removes the pending entry and hands the value to the view, each
        // step under its own test, since the render state or the view may be absent when it runs.
        AddDelayedInitBatch(pz::procedure<int>([this, held, visible] {
            if (m_renderState)
                m_renderState->m_pendingSceneObjectVisibility.erase(held.get());
            if (m_view)
                m_view->HideObjectFromView(held.get(), !visible);
            return 0;
        }));
    }
    // Lets IsSceneObjectVisible answer the wish while the view is not valid. It is kept even when
    // there is no render thread work to queue on.
    pending[node] = visible;
}

void CMapView::SetDrawFPS(bool enable, const qor::XyType<int>& position)
{
    const qor::XyType<int> at = position;
    // The comma turns the void call into the int that the procedure must return. The position is
    // captured by value, because the caller's reference may be gone when the replay runs.
    pz::procedure<int> replay([this, enable, at] { return SetDrawFPS(enable, at), 0; });
    // Two different waits: a view not yet valid defers until it is initialised, while a valid one
    // whose context still requires delayed initialisation joins that batch.
    if (!IsValid()) {
        DeferUntilInitialised(std::move(replay));
        return;
    }
    if (m_screen != nullptr && m_screen->GetContext().IsDelayedInitRequired()) {
        AddDelayedInitBatch(std::move(replay));
        return;
    }
    // The replay carries screen coordinates, and they are converted when the setting is applied,
    // not when it is queued.
    m_view->SetDrawFPS(enable, ScreenToViewport(position));
    m_view->SetForceRedrawFlag();
    NotifyNeedsRender();
}

bool CMapView::GetDrawFPS() const { return m_view ? m_view->GetDrawFPS() : false; }

int CMapView::SetMapDetailsQualityLevel(int level)
{
    // Levels 0, 1 and 2 are accepted. A rejected level leaves the stored one as it was.
    if (level < 0 || level > 2)
        return -15;
    if (!m_renderState)
        return -2;
    m_renderState->m_detailsQualityLevel = level;
    // This replay captures no level, as ApplyMapDetailsQualityLevel takes none. The level stands
    // in the render state, where a later call made before drawing replaces it.
    const int postponed =
        PostponeUntilDrawable(pz::procedure<int>([this] { return ApplyMapDetailsQualityLevel(), 0; }), false);
    if (postponed <= 0)
        return postponed;
    ApplyMapDetailsQualityLevel();
    return 0;
}

// --- gestures ---

int CMapView::EnableTouchGestures(int gestures, bool enable)
{
    if (!m_renderState)
        return -2;
    int& bits = m_renderState->m_touchGestures;
    // Changes the given bits and leaves the others: from 5, disabling 4 leaves 1, and enabling 2
    // gives 7. It is done before any postponing, so IsTouchGestureEnabled reflects the call at
    // once.
    bits = enable ? bits | gestures : bits & ~gestures;
    const int postponed = PostponeUntilDrawable(
        pz::procedure<int>([this, gestures, enable] { return EnableTouchGestures(gestures, enable); }), false);
    if (postponed <= 0)
        return postponed;
    m_view->SetTouchGestureEnabledState(gestures, enable);
    return 0;
}

bool CMapView::IsTouchGestureEnabled(int gesture) const
{
    return m_renderState && (m_renderState->m_touchGestures & gesture) != 0;
}

// Asks the view itself and answers 0 while it is not valid, whereas IsTouchGestureEnabled reads
// the bits in the render state.
int CMapView::GetTouchGesturesStates() const { return IsValid() ? m_view->GetTouchGesturesStates() : 0; }

int CMapView::SetTouchGesturesStates(int states)
{
    if (!m_renderState)
        return -2;
    m_renderState->m_touchGestures = states;
    const int postponed =
        PostponeUntilDrawable(pz::procedure<int>([this, states] { return SetTouchGesturesStates(states); }), false);
    if (postponed <= 0)
        return postponed;
    m_view->SetTouchGesturesStates(states);
    return 0;
}

// --- focus viewport and tilt ---

int CMapView::SetFocusViewport(const qor::RectType<int>& rect)
{
    const qor::RectType<int> viewport = GetViewport(false, false);
    // The ends are summed in 64 bits: a rectangle reaching past the largest int lies outside.
    const auto end = [](int start, int size) { return std::int64_t(start) + size; };
    // Both ends must lie within the viewport. In one from 0 of width 800, a rectangle at 700 of
    // width 200 ends at 900 and is refused with -15; an all-zero rectangle is let through below.
    const bool inside = rect.x >= viewport.x && end(rect.x, rect.width) <= end(viewport.x, viewport.width) &&
                        rect.y >= viewport.y && end(rect.y, rect.height) <= end(viewport.y, viewport.height);
    if (!IsAllZero(rect) && !inside)
        return -15;
    // Has to be read before m_focusViewport is overwritten, because the cursor is scaled from the
    // old range to the new one.
    const qor::RectType<int> old = GetFocusViewport();
    m_focusViewport = rect;
    // For the cursor an all-zero rectangle counts as the whole viewport. The member and the view
    // still receive the zeros as given.
    const qor::RectType<int> now = IsAllZero(rect) ? viewport : rect;
    if (m_renderState) {
        int* cursor = m_renderState->m_cursorPos;
        cursor[0] = MoveWithRange(cursor[0], old.x, old.width, now.x, now.width);
        cursor[1] = MoveWithRange(cursor[1], old.y, old.height, now.y, now.height);
    }
    // The focus and the cursor have already changed here, so a postponed call is visible to the
    // getters; what waits is handing the rectangle to the view.
    const int postponed =
        PostponeUntilDrawable(pz::procedure<int>([this, rect] { return SetFocusViewport(rect); }), false);
    if (postponed <= 0)
        return postponed;
    m_view->SetFocusViewport(qorTranslations::qor2pz(rect));
    return 0;
}

void CMapView::SetViewAngle(double angle, bool animated)
{
    // Kept for a view not yet valid, which gets no replay from this method.
    if (m_renderState)
        m_renderState->m_viewAngle = angle;
    if (!IsValid())
        return;
    SkipAnimation(false);
    // The camera's screen position goes to the middle first, to match the tilt about the centre of
    // the viewport below.
    if (const pz::shared_ptr<C3DCameraView> cameraView = CameraView())
        cameraView->Set2DScreenPos(pz::Vec2<double>(0.5, 0.5), false);
    const pz::Envelope<int> area = ScreenToViewport(GetViewport(), false);
    const pz::Vec2<float> centre(float((area.left + area.right) / 2), float((area.top + area.bottom) / 2));
    // AutoTilt is given radians, so 45 degrees becomes about 0.785. A duration of 0 makes the
    // change immediate.
    m_view->AutoTilt(centre, false, angle * M_PI / 180.0, animated ? kAnimatedTiltMs : 0,
                     static_cast<ICameraView::easingType>(0), nullptr);
}

// --- follow-position preferences ---

int CMapView::SetTimeBeforeTurnPresentation(int seconds)
{
    if (!m_renderState)
        return 0;
    m_renderState->m_timeBeforeTurnPresentation = seconds;
    // A followed tracker takes the new time at once, in milliseconds: 5 seconds go over as 5000.
    // Otherwise the value is just stored, and the result is 0 in each case.
    if (IsValid())
        if (CPositionTrackerSceneObject* tracker = AsTracker(m_renderState->m_trackedObject))
            tracker->SetAutoZoomTimeToTurnMSec(int(ApiCameraId()), seconds * 1000.0);
    return 0;
}

int CMapView::GetTimeBeforeTurnPresentation() const
{
    return m_renderState ? m_renderState->m_timeBeforeTurnPresentation : 0;
}

int CMapView::SetCameraFocus(const qor::XyType<float>& focus)
{
    // The upper end is excluded, so 1.0 is refused. A NaN fails both comparisons and is refused
    // too.
    const auto inRange = [](float v) { return v >= 0.f && v < 1.f; };
    if (!inRange(focus.x) || !inRange(focus.y))
        return -15;
    if (!m_renderState)
        return -2;
    m_renderState->m_followScreenPos = pz::Vec2<double>(focus.x, focus.y);
    // Moves the camera's screen position just while a position is followed; otherwise the focus
    // waits in the render state.
    if (IsFollowingPosition(true))
        if (const pz::shared_ptr<C3DCameraView> cameraView = CameraView())
            cameraView->Set2DScreenPos(m_renderState->m_followScreenPos, false);
    return 0;
}

qor::XyType<float> CMapView::GetCameraFocus() const
{
    if (!m_renderState)
        return qor::XyType<float>{0.5f, 0.75f};
    return qor::XyType<float>{float(m_renderState->m_followScreenPos.x), float(m_renderState->m_followScreenPos.y)};
}

void CMapView::SetTouchHandlerModifyPersistent(bool persistent)
{
    if (m_renderState)
        m_renderState->m_touchHandlerModifyPersistent = persistent;
}

bool CMapView::GetTouchHandlerModifyPersistent() const
{
    return m_renderState && m_renderState->m_touchHandlerModifyPersistent;
}

void CMapView::SetTouchHandlerExitAllow(bool allow)
{
    if (m_renderState)
        m_renderState->m_touchHandlerExitAllow = allow;
}

// Without a render state leaving is allowed, while GetTouchHandlerModifyPersistent answers false.
bool CMapView::GetTouchHandlerExitAllow() const { return !m_renderState || m_renderState->m_touchHandlerExitAllow; }

void CMapView::SetTouchHandlerHorizontalAngleLimits(const std::pair<double, double>& limits)
{
    if (m_renderState)
        m_renderState->m_touchHandlerHorizontalAngleLimits = Ordered(limits, -180.0, 180.0);
}

void CMapView::SetTouchHandlerVerticalAngleLimits(const std::pair<double, double>& limits)
{
    // Limits of (95, 10) are stored as (10, 90).
    if (m_renderState)
        m_renderState->m_touchHandlerVerticalAngleLimits = Ordered(limits, 0.0, 90.0);
}

void CMapView::SetTouchHandlerDistanceLimits(const std::pair<double, double>& limits)
{
    // The upper bound is the largest finite double, so negative distances become 0, an infinite
    // one becomes finite, and others keep their value.
    if (m_renderState)
        m_renderState->m_touchHandlerDistanceLimits = Ordered(limits, 0.0, 1.7976931348623157e308);
}

std::pair<double, double> CMapView::GetTouchHandlerHorizontalAngleLimits() const
{
    return m_renderState ? m_renderState->m_touchHandlerHorizontalAngleLimits : std::pair<double, double>(0, 0);
}

std::pair<double, double> CMapView::GetTouchHandlerVerticalAngleLimits() const
{
    // The answer without a render state, narrower than the 0 to 90 that the setter accepts.
    return m_renderState ? m_renderState->m_touchHandlerVerticalAngleLimits : std::pair<double, double>(0, 70);
}

std::pair<double, double> CMapView::GetTouchHandlerDistanceLimits() const
{
    return m_renderState ? m_renderState->m_touchHandlerDistanceLimits
                         : std::pair<double, double>(50, 1.7976931348623157e308);
}

void CMapView::SetFollowPositionViewAngle(double angle, bool animated)
{
    if (!m_renderState)
        return;
    TRenderState& state = *m_renderState;
    // Stored at once, but m_followViewAngleSet below is raised only when the view is valid, which
    // for a deferred call means during the replay.
    state.m_followViewAngle = angle;
    if (!IsValid()) {
        // The replay passes false, so a deferred angle is applied without animation.
        DeferUntilInitialised(pz::procedure<int>([this, angle] { return SetFollowPositionViewAngle(angle, false), 0; }));
        return;
    }
    state.m_followViewAngleSet = true;
    // The commands go to this view's camera in a fixed order: read, then pitch, with 2 for an
    // animated change and 1 for a direct one, then automatic zoom off.
    if (CMapSceneObject* object = state.m_trackedObject) {
        const int cameraId = int(ApiCameraId());
        SendTrackCommand(*object, pz::Vec3<int>(eTrackRead, cameraId, 0));
        SendTrackCommand(*object, pz::Vec3<int>(eTrackSetPitch, cameraId, animated ? 2 : 1), 0.0, angle);
        SendTrackCommand(*object, pz::Vec3<int>(eTrackSetAutoZoom, cameraId, kTrackAutoZoomOff));
    }
    m_view->SetForceUpdateFlag();
}

void CMapView::SetMapRotationMode(qor::EFollowPositionMapRotationMode mode, double angle, bool trackObjectFollows)
{
    if (!m_renderState)
        return;
    TRenderState& state = *m_renderState;
    // The three values are stored even when no tracker is followed. A tracker followed now takes
    // them directly, and no valid view is needed for that.
    state.m_rotationMode = static_cast<int>(mode);
    state.m_rotationAngle = angle;
    state.m_trackObjectFollowsMapRotation = trackObjectFollows;
    if (CPositionTrackerSceneObject* tracker = AsTracker(state.m_trackedObject))
        tracker->SetMapOrientation(mode, angle, trackObjectFollows);
}

std::pair<qor::EFollowPositionMapRotationMode, double> CMapView::GetMapRotationMode() const
{
    if (!m_renderState)
        return {qor::EFollowPositionMapRotationPositionHeading, 0.0};
    return {static_cast<qor::EFollowPositionMapRotationMode>(m_renderState->m_rotationMode),
            m_renderState->m_rotationAngle};
}

bool CMapView::IsTrackObjectFollowingMapRotation() const
{
    return !m_renderState || m_renderState->m_trackObjectFollowsMapRotation;
}

int CMapView::EnablePositionAccuracyDisplay(bool enable)
{
    if (!m_renderState)
        return -2;
    TRenderState& state = *m_renderState;
    // A followed object that is no tracker has no circle to show: the switch is kept for the
    // next tracker.
    if (CPositionTrackerSceneObject* tracker = AsTracker(state.m_trackedObject))
        if (m_view) {
            const pz::shared_ptr<ISceneNode>& accuracy = tracker->GetSphereAccuracyObject();
            // Returns before the switch is stored, so after -11 m_accuracyDisplay still has its
            // old value.
            if (!accuracy)
                return -11;
            // The call takes "hide", hence the negation. Without a view this block is skipped and
            // the switch is only stored.
            m_view->HideObjectFromView(accuracy.get(), !enable);
        }
    state.m_accuracyDisplay = enable;
    return 0;
}

} // namespace qorImpl
