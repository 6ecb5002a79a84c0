// Starting to follow the position: the followed object's tracking values for the view's camera,
// then the camera's flight to the moving target; and the tilt used while following.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/ICamera.h>
#include <Sphere/IView.h>

#include "SphereCameraListener.h"

#include <algorithm>
#include <cfloat>

namespace qorImpl {

namespace {

// An angle not given, as it travels in a postponed call.
constexpr double kAngleNotGiven = DBL_MAX;
// The height of the start placement until a tracker supplies its own, and of the turn and follow
// targets.
constexpr double kReferenceHeight = 110.0;
// In the order heading, pitch, height, like the other targets given to a tracker.
const pz::Vec3<double> kTurnTargets(0.0, 35.0, kReferenceHeight);
constexpr int kMovingTargetEasing = 10;

} // namespace

// Gives 0 when the flight is asked for or the call is postponed, -21 when there is no object to
// follow, -10 when the camera was already following, and -2 when the call cannot be queued or
// there is no camera. The object is recorded first, then the tracker's values are set, and the
// flight comes last because it reads the start placement worked out from them.
int CMapView::StartFollowingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                     int zoomLevel, double* viewAngle, int durationMs, qor::IMapSceneObject* sceneObject,
                                     std::function<void(double&, std::tuple<double, double, double>&)> positionFunction)
{
    if (!IsValid() || !m_renderState) {
        // The value is copied because the caller's pointer may no longer be valid when the
        // postponed call runs; kAngleNotGiven stands for null.
        const double angle = viewAngle ? *viewAngle : kAngleNotGiven;
        // The object's handle keeps it alive until the repetition runs. An object the application
        // implements itself is not the engine's to hold: it would answer -21 then, so the
        // repetition never reaches it (it may be gone by then).
        CMapSceneObject* engine = dynamic_cast<CMapSceneObject*>(sceneObject);
        const bool foreign = sceneObject != nullptr && engine == nullptr;
        const std::shared_ptr<qor::MapSceneObject> held = engine ? engine->GetAPIObject() : nullptr;
        const bool queued = DeferUntilInitialised(pz::procedure<int>(
            [this, animation, listener, zoomLevel, angle, durationMs, engine, foreign, held, positionFunction] {
                (void)held;
                if (foreign)
                    return 0;
                // A local copy, since the parameter is a pointer to a changeable double and the
                // captured angle is const inside the lambda.
                double given = angle;
                return StartFollowingPosition(animation, listener, zoomLevel, given == kAngleNotGiven ? nullptr : &given,
                                              durationMs, engine, positionFunction),
                       0;
            }));
        return queued ? 0 : -2;
    }
    TRenderState& state = *m_renderState;
    // Asked before anything changes: the answer decides both on the restore below and, much later,
    // on whether a flight is needed.
    const bool wasFollowing = IsFollowingPosition(true);
    // A fresh start drops earlier changes by touch unless they are to persist. The last argument
    // keeps the stored zoom level and angle, which are read further down.
    if (!wasFollowing && !state.m_touchHandlerModifyPersistent)
        RestoreFollowingPositionAndPreferences(static_cast<qor::EAnimation>(0), {}, 0, false);

    // A given object must still have its node in the scene: the camera follows that node.
    CMapSceneObject* object = nullptr;
    if (sceneObject) {
        object = dynamic_cast<CMapSceneObject*>(sceneObject);
        // An object given but not usable ends in -21; the default tracker does not step in for it.
        if (object && !object->GetSphereObject())
            object = nullptr;
    } else {
        object = DefaultPositionTracker(false);
    }
    if (!object)
        return -21;
    // Set before the flight, so that OnFollowPositionStarted finds the field filled and keeps this
    // object.
    state.m_trackedObject = object;
    state.m_trackedObjectApi = object->GetAPIObject();

    // Only a position tracker keeps tracking values per camera; any other object is followed as
    // it is.
    CPositionTrackerSceneObject* tracker = AsTracker(object);
    if (tracker) {
        const double rotationAngle = state.m_rotationAngle;
        tracker->SetMapOrientation(static_cast<qor::EFollowPositionMapRotationMode>(state.m_rotationMode),
                                   rotationAngle, state.m_trackObjectFollowsMapRotation);
        if (const pz::shared_ptr<ISceneNode>& accuracy = tracker->GetSphereAccuracyObject())
            m_view->HideObjectFromView(accuracy.get(), !state.m_accuracyDisplay);
    }
    const pz::shared_ptr<C3DCameraView> cameraView = CameraView();
    if (cameraView)
        cameraView->Clear2DScreenRectangle();
    SetCameraFocusToAllCameraViews(state.m_followScreenPos, true);
    ResetRouteTurnArrowDisplay(true);
    // Zoom and, below, pitch are noted before the flight moves the camera away from them.
    state.m_savedZoom = GetZoomLevel();
    const int cameraId = int(ApiCameraId());
    if (cameraView)
        state.m_pitch = cameraView->GetPitchDeg();

    // Heading 0, pitch 0 and the reference height, used as they are when the object is no tracker
    // or has no values to give.
    pz::Vec3<double> start(0.0, 0.0, kReferenceHeight);
    bool autoZoom = false;
    int level = -1;
    // A given level is remembered for later starts. With zoomLevel -1 and 90 stored, level becomes
    // 90; with -1 in both, the height steps below are skipped.
    if (zoomLevel >= 0)
        m_followZoomLevel = zoomLevel;
    level = zoomLevel >= 0 ? zoomLevel : m_followZoomLevel;
    const double* angle = nullptr;
    double clamped = 0.0;
    if (viewAngle) {
        state.m_followViewAngle = *viewAngle;
        state.m_followViewAngleSet = true;
        // Keeps the angle within the view's range: with a range of 0 to 70, an angle of 80 becomes
        // 70.
        clamped = std::min(std::max(*viewAngle, GetMinViewAngle()), GetMaxViewAngle());
        angle = &clamped;
    } else if (state.m_followViewAngleSet) {
        clamped = state.m_followViewAngle;
        angle = &clamped;
    }

    if (tracker) {
        tracker->CreateParameters(cameraId, false);
        pz::Vec3<double> v, h;
        // Heading and pitch come from one reading and the height from the other, so both must
        // succeed; if either fails, start keeps its default.
        if (tracker->GetCurrentAnglesDistance(cameraId, v) && tracker->GetCurrentHeadingHeightGroundDistance(cameraId, h))
            start = pz::Vec3<double>(v.x, v.y, h.y);
        bool rotation = false;
        const bool knowsAutoZoom = tracker->IsAutoTrackZoomActive(cameraId, autoZoom, rotation);
        // With automatic zoom off the tracker works towards its manual targets, so these replace
        // the current values as the start. If automatic zoom is on or its state is unknown, the
        // current values stand.
        if (knowsAutoZoom && !autoZoom && tracker->GetManualAnglesDistanceTargets(cameraId, v) &&
            tracker->GetManualHeadingHeightGroundDistanceTargets(cameraId, h))
            start = pz::Vec3<double>(v.x, v.y, h.y);
        if (level >= 0) {
            const double height = m_view->GetAltitudeForZoomLevel(ClosestSceneZoom(level), true);
            // A chosen level and automatic zoom exclude each other. The local flag is cleared too,
            // because the angle step below still reads it.
            if (autoZoom) {
                tracker->SetAutoTrackZoomActive(cameraId, false, true);
                autoZoom = false;
            }
            tracker->SetCurrentAnglesHeight(cameraId, pz::Vec3<double>(-1.0, -1.0, height));
            tracker->SetManualAnglesHeightTargets(cameraId, pz::Vec3<double>(-1.0, -1.0, height), true, false);
        }
        // From seconds to milliseconds: 2.5 becomes 2500.
        tracker->SetAutoZoomTimeToTurnMSec(cameraId, state.m_timeBeforeTurnPresentation * 1000.0);
        tracker->SetTurnAnglesHeightTargets(cameraId, kTurnTargets);
        if (angle) {
            const double a = *angle;
            tracker->SetCurrentAnglesHeight(cameraId, pz::Vec3<double>(start.x, a, autoZoom ? kReferenceHeight : start.z));
            tracker->SetManualAnglesHeightTargets(cameraId, pz::Vec3<double>(start.x, a, start.z), true, false);
            tracker->SetFollowAnglesHeightTargets(cameraId, pz::Vec3<double>(0.0, a, kReferenceHeight));
            // With no level chosen automatic zoom may still run, so the tracker is told to hold
            // the angle fixed meanwhile.
            if (level < 0)
                tracker->SetTrackingAutoZoomFixedAngle(cameraId, true);
            // The tracker holds the angle from here on, so the flight gets the default placement
            // again.
            start = pz::Vec3<double>(0.0, 0.0, kReferenceHeight);
        }
    }
    // The new object and values above have taken effect already; only the flight is left out, and
    // the listener is not used.
    if (wasFollowing)
        return -10;

    const pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
    if (!camera)
        return -2;
    // Made only after the last early return, so that no callback is created without a flight to
    // take it.
    CSphereCameraListener* callback = CSphereCameraListener::Produce(listener, animation);
    const int duration = FlightDuration(animation, durationMs);
    // The node is passed weakly: the flight's target does not keep it in existence.
    camera->GlobeFlyToMovingTarget(start, double(duration), pz::weak_ptr<ISceneNode>(object->GetSphereObject()),
                                   object->GetTrackMethod(), positionFunction, callback,
                                   static_cast<ICameraView::easingType>(kMovingTargetEasing));
    return 0;
}

// Stores the tilt for following and, if an object is followed, sends it there at once. The angle
// is stored before the view is checked, so it is kept even when the rest is postponed.
void CMapView::SetFollowPositionPerspective(qor::EMapViewPerspective perspective, qor::EAnimation animation,
                                            qor::Listener<qor::IProgressListener> listener)
{
    if (!m_renderState)
        return;
    TRenderState& state = *m_renderState;
    // Perspective 0 looks straight down with an angle of 0; every other value gives the tilted
    // angle.
    state.m_followViewAngle = static_cast<int>(perspective) != 0 ? kTiltedViewAngle : 0.0;
    if (!IsValid()) {
        DeferUntilInitialised(pz::procedure<int>([this, perspective, animation, listener] {
            return SetFollowPositionPerspective(perspective, animation, listener), 0;
        }));
        return;
    }
    // From now on StartFollowingPosition uses the stored angle when it is called without one.
    state.m_followViewAngleSet = true;
    CMapSceneObject* object = state.m_trackedObject;
    if (!object)
        return;
    const int cameraId = int(ApiCameraId());
    // A read comes first as a test: an object that answers eTrackNoPosition is sent no pitch, and
    // the stored angle waits for the next start.
    if (SendTrackCommand(*object, pz::Vec3<int>(eTrackRead, cameraId, 0)).x != eTrackNoPosition) {
        if (static_cast<int>(animation) != 0) {
            // For an animated change automatic zoom is turned off before the pitch is sent, so
            // that it does not choose a pitch of its own meanwhile.
            SendTrackCommand(*object, pz::Vec3<int>(eTrackSetAutoZoom, cameraId, kTrackAutoZoomOff));
            SendTrackCommand(*object, pz::Vec3<int>(eTrackSetPitch, cameraId, 2), 0.0, state.m_followViewAngle);
        } else {
            SendTrackCommand(*object, pz::Vec3<int>(eTrackSetPitch, cameraId, 1), 0.0, state.m_followViewAngle);
        }
    }
    m_view->SetForceUpdateFlag();
}

} // namespace qorImpl
