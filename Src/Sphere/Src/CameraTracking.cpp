// Tracking mode: the camera follows its focus object at the offsets that object owns, asking and
// telling it through its track method, and places itself whenever the object or its offsets move.
#include <Sphere/CCamera.h>

#include <cmath>
#include <limits>

namespace {
// Request codes of the track method.
enum ETrackingRequest : int {
    // The track method must agree on these numbers. 21 and 24 are left out because the same record
    // field brings them back as answers.
    eReqOffsets = 0,
    eReqPitch = 1,
    eReqHeading = 2,
    eReqDistance = 3,
    eReqHeight = 4,
    eReqGroundDistance = 5,
    eReqPose = 6,
    eReqIsFixedHeight = 7,
    eReqSetFixedHeight = 8,
    eReqTurnDistance = 9,
    eReqSetTurnDistance = 10,
    eReqTurnTime = 11,
    eReqSetTurnTime = 12,
    eReqEasing = 13,
    eReqSetEasing = 14,
    eReqAutoZoom = 15,
    eReqSetAutoZoom = 16,
    eReqAutoRotation = 17,
    eReqSetAutoRotation = 18,
    eReqDemo = 19,
    eReqSetDemo = 20,
    eReqIsActive = 22,
    eReqSetActive = 23,
};
// Answer codes: refused (or nothing available), and the confirmation of an on/off change.
const int kAnswerRefused = 21;
// Asked for by the demo and active switches; the other setters take any answer but a refusal. A
// method that leaves the record as sent returns the request's own code, which is no confirmation.
const int kAnswerConfirmed = 24;
// Valid easings are 0 to 30.
const unsigned int kEasingCount = 31;

// Checked both on a caller's state and on the number an object answers with, before that number is
// cast to the enum.
bool TrackingStateValid(int state)
{
    return state == ICamera::eTrackingAutoZoomAutomatic || state == ICamera::eTrackingAutoZoomManuallyAdjusted;
}

// Exact comparison: q and -q are the same turn but count as different here, which costs one more
// placement and nothing else.
bool SameQuat(const pz::Quat<double>& a, const pz::Quat<double>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

// Every request of this file goes through here. True says that the track method was called, not
// that it agreed: the caller has to look at the answer. The angle, distance and ground-height
// arguments carry values both ways.
bool Camera::SendTrackingRequest(int code, int value, pz::Vec2<double>& headingPitch, double& distance, pz::Vec2<double>& groundHeight,
                                 int& answer, int& valueBack, pz::pair<pz::Vec3<double>, pz::Quat<double>>* pose) const
{
    // The expiry test comes before the call, so that a tracked object that has died is not asked.
    // On false the outputs keep what the caller put in them.
    if (!GetFocusObject() || !m_trackedTargetFunction || TrackedTargetGone())
        return false;
    // Out go the request code, the camera's id and the value; after the call the first field holds
    // the answer code and the third the value sent back.
    pz::Vec3<int> record(code, int(GetCameraID()), value);
    const pz::pair<pz::Vec3<double>, pz::Quat<double>> result =
        m_trackedTargetFunction(headingPitch, distance, groundHeight, record, m_trackingEasingCallback);
    answer = record.x;
    valueBack = record.z;
    if (pose)
        *pose = result;
    return true;
}

// Tells two failures apart: false when nobody could be asked, and valid = false when the object
// refused. In the second case the pose is still handed over.
bool Camera::RequestTrackedPose(pz::pair<pz::Vec3<double>, pz::Quat<double>>& pose, pz::Vec2<double>& headingPitch, double& distance,
                                bool& valid) const
{
    headingPitch = pz::Vec2<double>(0.0, 0.0);
    distance = 0.0;
    pz::Vec2<double> g(0.0, 0.0);
    int answer = 0, valueBack = 0;
    if (!SendTrackingRequest(eReqPose, 0, headingPitch, distance, g, answer, valueBack, &pose))
        return false;
    valid = answer != kAnswerRefused;
    return true;
}

// The answer code is dropped here, so callers judge the reply by the range of valueBack.
bool Camera::QueryTrackingValue(int code, int& valueBack) const
{
    pz::Vec2<double> a(0.0, 0.0), g(0.0, 0.0);
    double b = 0.0;
    int answer = 0;
    return SendTrackingRequest(code, 0, a, b, g, answer, valueBack, nullptr);
}

// The distance slot carries a second number where a request has one, such as the duration of a
// state change; otherwise it is 0.
bool Camera::SendTrackingValue(int code, int value, double distance)
{
    pz::Vec2<double> a(0.0, 0.0), g(0.0, 0.0);
    int answer = 0, valueBack = 0;
    return SendTrackingRequest(code, value, a, distance, g, answer, valueBack, nullptr) && answer != kAnswerRefused;
}

// The value type travels in the record's value field. After an accepted change the camera is
// placed at once instead of at the next step.
bool Camera::SendTrackingOffset(int code, int type, const pz::Vec2<double>& headingPitch, double distance,
                                const pz::Vec2<double>& groundHeight)
{
    if (!IsTrackingMode(true))
        return false;
    // Copies, because the request takes these by non-const reference and the track method may
    // write its own values into them.
    pz::Vec2<double> a = headingPitch, g = groundHeight;
    int answer = 0, valueBack = 0;
    if (!SendTrackingRequest(code, type, a, distance, g, answer, valueBack, nullptr) || answer == kAnswerRefused)
        return false;
    TrackingStep(true);
    return true;
}

// ---- start, stop and placement ----

void Camera::SetTrackingMode(ISceneNode* node)
{
    const unsigned int generation = m_flightGeneration;
    FlyToStop(false, false, true);
    // A flight started from the callback told there stands.
    if (m_flightGeneration != generation)
        return;
    // Set before SetTrackingActive below, whose TrackingStep returns at once under any other
    // status.
    m_flightStatus = ICameraView::eTracking;
    // Handed over from a moving-object flight, the object stays held weakly.
    if (node != m_trackedTargetNode) {
        m_trackedTarget.reset();
        m_trackedTargetNode = nullptr;
    }
    // A node that is not held weakly is not watched for its end: TrackedTargetGone answers false
    // while m_trackedTargetNode is null.
    SetFocusObject(node);
    m_trackingEasingCallback = nullptr;
    // The first step places the camera even when the object has not moved since an earlier
    // tracking: the camera may have flown elsewhere since.
    m_lastTrackedDistance = std::numeric_limits<double>::quiet_NaN();
    // If the object is already active this returns without a step; the NaN distance then makes the
    // next TrackingStep place the camera.
    SetTrackingActive(true);
}

// The lock keeps the object alive while it becomes the focus. If it has already expired, the focus
// is cleared and the node is null. The flight status is left alone.
void Camera::InitTrackingMode(pz::weak_ptr<ISceneNode> target, TTrackingEasing easingCallback)
{
    const pz::shared_ptr<ISceneNode> node = target.lock();
    if (node)
        SetFocusObject(node.get());
    else
        ClearFocusObject();
    // The raw address serves for comparison with the focus object; whether the object still lives
    // is asked of the weak pointer.
    m_trackedTargetNode = node.get();
    m_trackedTarget = std::move(target);
    m_trackingEasingCallback = std::move(easingCallback);
}

// The expiry counts only while the focus is still on that node; once the focus has moved to
// another object, the old one's end must not stop the tracking.
bool Camera::TrackedTargetGone() const
{
    return m_trackedTargetNode && GetFocusObject() == m_trackedTargetNode && m_trackedTarget.expired();
}

// The focus goes together with the weak pointer, so that later requests find no object to ask.
void Camera::DropGoneTrackedTarget()
{
    if (!TrackedTargetGone())
        return;
    ClearFocusObject();
    m_trackedTarget.reset();
    m_trackedTargetNode = nullptr;
}

// The object's pose and heading are filled in before a refusal is tested, so they may be set
// although the result is false; the offsets and the default position are written on success alone.
bool Camera::GetTrackingModeDefaultPositionOrientation(pz::Vec3<double>& defaultPosition, pz::Vec3<double>& objectPosition,
                                                       pz::Quat<double>& objectOrientation, pz::Vec2<double>& headingPitch,
                                                       double& distance, double& objectHeading) const
{
    if (!IsTrackingMode(true))
        return false;
    pz::Vec2<double> a;
    double b = 0.0;
    bool valid = false;
    pz::pair<pz::Vec3<double>, pz::Quat<double>> pose;
    if (!RequestTrackedPose(pose, a, b, valid))
        return false;
    objectPosition = pose.first;
    objectOrientation = pose.second;
    pz::Vec3<double> zenith, pole, east, up, right;
    // The heading is the return value; the five vectors are required outputs that are not used
    // further.
    objectHeading = GetCardinalVectors(objectPosition, objectOrientation, zenith, pole, east, up, right);
    if (!valid)
        return false;
    // One turn is added or taken: -30 becomes 330 and 370 becomes 10, while exactly 360 stays.
    double heading = a.x;
    if (heading < 0.0)
        heading += 360.0;
    else if (heading > 360.0)
        heading -= 360.0;
    headingPitch = pz::Vec2<double>(heading, a.y);
    distance = b;
    defaultPosition = objectPosition;
    return true;
}

// Asks the object for its pose and offsets and places the camera from them. The setters pass force
// to skip the test for unchanged values.
void Camera::TrackingStep(bool force)
{
    if (m_flightStatus != ICameraView::eTracking)
        return;
    // A tracked object that died: the pose query below fails and tracking ends.
    DropGoneTrackedTarget();
    pz::Vec3<double> defaultPosition, objectPosition;
    pz::Quat<double> objectOrientation;
    pz::Vec2<double> headingPitch;
    double distance = 0.0, objectHeading = 0.0;
    if (!GetTrackingModeDefaultPositionOrientation(defaultPosition, objectPosition, objectOrientation, headingPitch, distance,
                                                   objectHeading)) {
        // No pose, whether through a lost object or a refusal, ends the tracking rather than
        // leaving the camera in a mode it cannot follow.
        FlyToCancel();
        return;
    }
    // With nothing changed the camera is neither set nor reported as moved. The comparisons are
    // exact, and a NaN in the remembered distance equals nothing, so it forces a placement.
    if (!force && objectPosition == m_lastTrackedPosition && SameQuat(objectOrientation, m_lastTrackedOrientation) &&
        headingPitch == m_lastTrackedHeadingPitch && distance == m_lastTrackedDistance)
        return;
    m_lastTrackedPosition = objectPosition;
    m_lastTrackedOrientation = objectOrientation;
    m_lastTrackedHeadingPitch = headingPitch;
    m_lastTrackedDistance = distance;
    pz::Vec3<double> pos;
    pz::Quat<double> q;
    // Heading, pitch and distance go in packed as one vector. NotifyMoved comes after both
    // setters, when position and orientation belong together again.
    ComputeDestinationPositionAndOrientation(objectPosition, objectOrientation, pz::Vec3<double>(headingPitch.x, headingPitch.y, distance),
                                             pos, q, false);
    SetPosition(pos, false);
    SetOrientation(q, false);
    NotifyMoved();
}

// Without an answer from the object the mode counts as not manually adjusted.
bool Camera::IsManuallyAdjustedTrackingMode() const
{
    trackingAutoZoomStates state = eTrackingAutoZoomAutomatic;
    return GetTrackingModeAutoZoomState(state) && state == eTrackingAutoZoomManuallyAdjusted;
}

// ---- offsets ----

bool Camera::GetTrackingModeOffsets(pz::Vec3<double>& offsets, pz::Vec2<double>& angles, trackingAutoZoomStates& state) const
{
    pz::Vec2<double> a(0.0, 0.0), g(0.0, 0.0);
    double b = 0.0;
    int answer = 0, valueBack = 0;
    if (!SendTrackingRequest(eReqOffsets, 0, a, b, g, answer, valueBack, nullptr) || answer == kAnswerRefused)
        return false;
    // Packed as distance, ground distance, height; the angles are heading, then pitch. The setters
    // below use the same slots.
    offsets = pz::Vec3<double>(b, g.x, g.y);
    angles = a;
    state = trackingAutoZoomStates(valueBack);
    return true;
}

// NaN is refused up front: an offset holding it would differ from itself at every step and defeat
// the unchanged test in TrackingStep. The slots a request does not concern are sent as 0.
bool Camera::SetTrackingModePitch(double pitchDeg, trackingValueType type)
{
    return !std::isnan(pitchDeg) &&
           SendTrackingOffset(eReqPitch, type, pz::Vec2<double>(0.0, pitchDeg), 0.0, pz::Vec2<double>(0.0, 0.0));
}

bool Camera::SetTrackingModeHeading(double headingDeg, trackingValueType type)
{
    return !std::isnan(headingDeg) &&
           SendTrackingOffset(eReqHeading, type, pz::Vec2<double>(headingDeg, 0.0), 0.0, pz::Vec2<double>(0.0, 0.0));
}

bool Camera::SetTrackingModeDistance(double meters, trackingValueType type)
{
    return !std::isnan(meters) && SendTrackingOffset(eReqDistance, type, pz::Vec2<double>(0.0, 0.0), meters, pz::Vec2<double>(0.0, 0.0));
}

// Height is the second component of the ground-height pair; ground distance, below, is the first.
bool Camera::SetTrackingModeHeight(double meters, trackingValueType type)
{
    return !std::isnan(meters) && SendTrackingOffset(eReqHeight, type, pz::Vec2<double>(0.0, 0.0), 0.0, pz::Vec2<double>(0.0, meters));
}

bool Camera::SetTrackingModeGroundDistance(double meters, trackingValueType type)
{
    return !std::isnan(meters) &&
           SendTrackingOffset(eReqGroundDistance, type, pz::Vec2<double>(0.0, 0.0), 0.0, pz::Vec2<double>(meters, 0.0));
}

// ---- settings read back before they are changed ----

bool Camera::IsFixedHeightTrackingMode(bool& fixed) const
{
    int value = -1;
    if (!QueryTrackingCount(eReqIsFixedHeight, value))
        return false;
    fixed = value > 0;
    return true;
}

// False also when the mode is already as asked, so it does not by itself mean a failure. No step
// is forced here, unlike after a change of offset.
bool Camera::SetFixedHeightTrackingMode(bool fixed)
{
    bool current = false;
    if (!IsTrackingMode(true) || !IsFixedHeightTrackingMode(current) || current == fixed)
        return false;
    return SendTrackingValue(eReqSetFixedHeight, fixed ? 1 : 0, 0.0);
}

// Negative numbers stand for no usable answer. The value may have been overwritten even when the
// result is false, so callers pass a local.
bool Camera::QueryTrackingCount(int code, int& value) const { return QueryTrackingValue(code, value) && value >= 0; }

// Reads the current setting first and sends a real change alone. NaN fails the range test, since
// it compares false with both bounds.
bool Camera::ChangeTrackingCount(int getCode, int setCode, double amount)
{
    int current = -1;
    // Sent as an int: larger values (and infinity) are refused like negative ones.
    if (!IsTrackingMode(true) || !(amount >= 0.0 && amount <= double(std::numeric_limits<int>::max())) ||
        !QueryTrackingCount(getCode, current))
        return false;
    // The fraction is cut off before the comparison: 12.7 against a current 12 counts as no change
    // and returns false.
    const int value = static_cast<int>(amount);
    return value != current && SendTrackingValue(setCode, value, 0.0);
}

bool Camera::GetTrackingModeEasingStartDistanceToTurnMeters(double& meters) const
{
    int value = -1;
    if (!QueryTrackingCount(eReqTurnDistance, value))
        return false;
    meters = value;
    return true;
}

bool Camera::SetTrackingModeEasingStartDistanceToTurnMeters(double meters)
{
    return ChangeTrackingCount(eReqTurnDistance, eReqSetTurnDistance, meters);
}

// Whole milliseconds, as the record holds an int; the output keeps its value when the query fails.
bool Camera::GetTrackingModeEasingStartTimeToTurnMSec(double& ms) const
{
    int value = -1;
    if (!QueryTrackingCount(eReqTurnTime, value))
        return false;
    ms = value;
    return true;
}

bool Camera::SetTrackingModeEasingStartTimeToTurnMSec(double ms) { return ChangeTrackingCount(eReqTurnTime, eReqSetTurnTime, ms); }

bool Camera::GetTrackingModeEasingFunction(ICameraView::easingType& easing) const
{
    int value = -1;
    // As unsigned, a negative answer becomes a huge number, so one comparison rejects both ends of
    // the range: -1 turns into 4294967295.
    if (!QueryTrackingValue(eReqEasing, value) || static_cast<unsigned int>(value) >= kEasingCount)
        return false;
    easing = ICameraView::easingType(value);
    return true;
}

bool Camera::SetTrackingModeEasingFunction(ICameraView::easingType easing)
{
    ICameraView::easingType current = ICameraView::EasingLinear;
    // The caller's easing is checked before the object is asked. An object whose current easing
    // cannot be read does not get a new one.
    if (!IsTrackingMode(true) || static_cast<unsigned int>(easing) >= kEasingCount || !GetTrackingModeEasingFunction(current) ||
        current == easing)
        return false;
    return SendTrackingValue(eReqSetEasing, easing, 0.0);
}

// The output is written only for one of the two known states, so a caller's default survives a bad
// answer.
bool Camera::QueryTrackingState(int code, trackingAutoZoomStates& state) const
{
    int value = 0;
    if (!QueryTrackingValue(code, value) || !TrackingStateValid(value))
        return false;
    state = trackingAutoZoomStates(value);
    return true;
}

// With force the state is sent even if it is already set, for instance to give it another
// duration. The state must be readable in either case.
bool Camera::ChangeTrackingState(int getCode, int setCode, trackingAutoZoomStates state, bool force, int durationMs)
{
    trackingAutoZoomStates current = eTrackingAutoZoomAutomatic;
    if (!IsTrackingMode(true) || !TrackingStateValid(state) || !QueryTrackingState(getCode, current) || (current == state && !force))
        return false;
    return SendTrackingValue(setCode, state, durationMs);
}

bool Camera::GetTrackingModeAutoZoomState(trackingAutoZoomStates& state) const { return QueryTrackingState(eReqAutoZoom, state); }

bool Camera::SetTrackingModeAutoZoomState(trackingAutoZoomStates state, bool force, int durationMs)
{
    if (!ChangeTrackingState(eReqAutoZoom, eReqSetAutoZoom, state, force, durationMs))
        return false;
    // Told after the object has accepted and before the camera is placed. A forced repeat of the
    // same state tells them again. If a listener ends the tracking, the step below does nothing.
    NotifyCameraTrackingListeners(state == eTrackingAutoZoomManuallyAdjusted ? &ICameraTrackingObserver::OnEnterManuallyAdjustedTracking
                                                                             : &ICameraTrackingObserver::OnExitManuallyAdjustedTracking);
    TrackingStep(true);
    return true;
}

bool Camera::GetTrackingModeAutoRotationState(trackingAutoZoomStates& state) const
{
    return QueryTrackingState(eReqAutoRotation, state);
}

// Works like the auto-zoom setter, with the same two states, but tells no listeners.
bool Camera::SetTrackingModeAutoRotationState(trackingAutoZoomStates state, bool force, int durationMs)
{
    if (!ChangeTrackingState(eReqAutoRotation, eReqSetAutoRotation, state, force, durationMs))
        return false;
    TrackingStep(true);
    return true;
}

// Three flags share the slots of other quantities: the first two come in the angle pair, the third
// in the distance, and above zero means on.
bool Camera::IsTrackingDemoMode(bool& a, bool& b, bool& c) const
{
    pz::Vec2<double> flags(0.0, 0.0), g(0.0, 0.0);
    double third = 0.0;
    int answer = 0, value = -1;
    if (!SendTrackingRequest(eReqDemo, 0, flags, third, g, answer, value, nullptr) || value < 0)
        return false;
    a = flags.x > 0.0;
    b = flags.y > 0.0;
    c = third > 0.0;
    return true;
}

// All three flags are sent together, so a caller changing one has to pass the current values of
// the others. The step at the end has no effect outside tracking.
bool Camera::SetTrackingDemoMode(bool a, bool b, bool c)
{
    bool curA = false, curB = false, curC = false;
    if (!IsTrackingDemoMode(curA, curB, curC) || (curA == a && curB == b && curC == c))
        return false;
    pz::Vec2<double> flags(a ? 1.0 : 0.0, b ? 1.0 : 0.0), g(0.0, 0.0);
    double third = c ? 1.0 : 0.0;
    int answer = 0, value = 0;
    if (!SendTrackingRequest(eReqSetDemo, 0, flags, third, g, answer, value, nullptr) || answer != kAnswerConfirmed)
        return false;
    TrackingStep(true);
    return true;
}

bool Camera::IsTrackingActive(bool& active) const
{
    int value = -1;
    if (!QueryTrackingCount(eReqIsActive, value))
        return false;
    active = value > 0;
    return true;
}

// Returns true only for a confirmed change: an object that is already in the wanted state, cannot
// be asked or does not confirm gives false, and no step is run.
bool Camera::SetTrackingActive(bool on)
{
    bool active = false;
    if (!IsTrackingActive(active) || active == on)
        return false;
    pz::Vec2<double> a(0.0, 0.0), g(0.0, 0.0);
    double b = 0.0;
    int answer = 0, value = 0;
    if (!SendTrackingRequest(eReqSetActive, on ? 1 : 0, a, b, g, answer, value, nullptr) || answer != kAnswerConfirmed)
        return false;
    // Forced, because the switch need not change the pose or offsets that an ordinary step
    // compares.
    TrackingStep(true);
    return true;
}
