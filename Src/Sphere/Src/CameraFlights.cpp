// The camera's flights: along the great circle with a climb to a ceiling (or level, airplane
// style), in a straight line, to a moving object (handing over to tracking on arrival), and their
// start, progress, completion and stop.
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Moves the camera from a start pose to a target pose over a given time. A fly method stores the
// start through BeginFlight, derives the target pose, the great-circle arc and the ceiling, and
// sets m_flightStatus; the step methods then turn a time fraction, or the clock when t is
// negative, into a position and an orientation. Positions are in units of the mean earth radius,
// so length 1 is the sphere's surface, while heights are in metres. m_flightGeneration rises with
// each flight, which is how code that has just run a callback notices that a new flight was
// started there. FlyToStop ends a flight and tells its callback.
const double kFlightPi = 3.14159265358979323846;
const double kFlightRadToDeg = 180.0 / kFlightPi;
const double kFlightDegToRad = kFlightPi / 180.0;
// A third of the arc; once more for flights starting or ending high, which need less climb.
const double kCeilingArcShare = 0.333;
// Above this height at either end the climb share is applied a second time.
const double kHighEndAltitudeM = 20000.0;
const double kMaxCeilingM = 1500000.0;
// Looking at the destination, the first half second turns from the start orientation.
const int64 kLookAtBlendMs = 500;
// The airplane style blends its orientation in the first and the last tenth.
const double kAirplaneBlend = 0.1;
const double kGroundTrackMinHeightM = 25.0;
// Stands in for the sine once the view leans more than 80 degrees, so that the distance divided by
// it stays bounded.
const double kSin10Deg = 0.17364817766693033;
// How long the restarted manual-zoom period of a moving-object flight lasts on the object's side.
const int kManualZoomRestartMs = 8000;

pz::Vec3<double> FlightNormalized(pz::Vec3<double> v)
{
    v.Normalize();
    return v;
}

pz::Vec3<double> FlightWithLength(pz::Vec3<double> v, double length)
{
    v.Normalize();
    return v * length;
}

// The caller's duration truncated to whole ms: NaN flies at once, and what int64 cannot hold is
// clamped to its range.
int64 FlightDurationMs(double durationMs)
{
    // NaN fails both range comparisons below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(durationMs))
        return 0;
    // The largest int64 is not representable as a double, but 2^63 is, hence the test with >=
    // before the cast.
    const double limit = 9223372036854775808.0; // 2^63
    if (durationMs >= limit)
        return std::numeric_limits<int64>::max();
    if (durationMs <= -limit)
        return std::numeric_limits<int64>::min();
    return static_cast<int64>(durationMs);
}

pz::Quat<double> FlightSlerp(const pz::Quat<double>& a, const pz::Quat<double>& b, double f)
{
    return pz::Quat<double>::Slerp(a, b, static_cast<float>(f));
}
} // namespace

// With a radius of 6371000 m, an arc of 0.1 rad between low ends gives about 212 km, and about 71
// km if one end is above 20 km. An arc of 1 rad would give 2121 km and is cut to 1500 km. The end
// heights are applied after that cut, so a flight from 2000 km keeps a ceiling of 2000 km and does
// not dip on its way.
bool Camera::ComputeFlightCeiling(const pz::Vec3<double>& from, const pz::Vec3<double>& to, double& ceilingMeters) const
{
    const double angle = CameraUtils::getAngleRadBetweenVectors(from, to);
    double ceiling = angle * m_volumetricMeanRadiusEarthM * kCeilingArcShare;
    const double hFrom = (from.Length() - 1.0) * m_volumetricMeanRadiusEarthM;
    const double hTo = (to.Length() - 1.0) * m_volumetricMeanRadiusEarthM;
    if (hFrom > kHighEndAltitudeM || hTo > kHighEndAltitudeM)
        ceiling *= kCeilingArcShare;
    ceiling = std::min(ceiling, kMaxCeilingM);
    ceiling = std::max(ceiling, hFrom);
    ceiling = std::max(ceiling, hTo);
    ceilingMeters = ceiling;
    return true;
}

bool Camera::GlobeFlyToCoordinate(const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                                  ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing)
{
    return Fly3TestDriver(m_vPosition, m_qOrientation, destination, offsets, durationMs, _FlightAttributes{ICameraView::eGlobeFly, 0, 0, 60.0},
                          easing, callback);
}

bool Camera::GlobeFlyToCoordinate(const pz::Vec2<double>& lonLatDeg, const pz::Vec3<double>& offsets, double durationMs,
                                  ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing)
{
    // Makes each GlobeFlyStep3 put the destination on the terrain height known by then. Set before
    // the call, because a flight without duration runs its only step inside it.
    m_flightFollowTerrain = true;
    return GlobeFlyToCoordinate(LonLatDegToXYZUnitVec(lonLatDeg), offsets, durationMs, callback, easing);
}

// Orientation mode 2 keeps the camera level along the way at the given pitch, and altitude mode 1
// goes straight from the start height to the target height without climbing to the ceiling.
bool Camera::GlobeFlyToCoordinateAirplaneStyle(const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                                               ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing)
{
    return Fly3TestDriver(m_vPosition, m_qOrientation, destination, offsets, durationMs, _FlightAttributes{ICameraView::eGlobeFly, 2, 1, 60.0},
                          easing, callback);
}

bool Camera::GlobeFlyToCoordinateAirplaneStyle(const pz::Vec2<double>& lonLatDeg, const pz::Vec3<double>& offsets, double durationMs,
                                               ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing)
{
    m_flightFollowTerrain = true;
    return GlobeFlyToCoordinateAirplaneStyle(LonLatDegToXYZUnitVec(lonLatDeg), offsets, durationMs, callback, easing);
}

bool Camera::LinearFly(const pz::Vec3<double>& destination, double durationMs, ICameraMovementEventCompletedCallback* callback,
                       ICameraView::easingType easing)
{
    return Fly3TestDriver(m_vPosition, m_qOrientation, destination, pz::Vec3<double>(0.0, 0.0, 0.0), durationMs,
                          _FlightAttributes{ICameraView::eLinearFly, 0, 0, 60.0}, easing, callback);
}

// Common start of the flights to a fixed place. The status and modes are set before the instant
// case runs, since the step methods refuse a flight that is not theirs and read the modes.
bool Camera::Fly3TestDriver(const pz::Vec3<double>& startPosition, const pz::Quat<double>& startOrientation,
                            const pz::Vec3<double>& destination, const pz::Vec3<double>& offsets, double durationMs,
                            _FlightAttributes attributes, ICameraView::easingType easing,
                            ICameraMovementEventCompletedCallback* callback)
{
    BeginFlight(startPosition, startOrientation, offsets, durationMs, easing, callback);
    // Replacing a flight to a moving object: this flight keeps its own destination, and the
    // tracking that flight began ends.
    if (m_flyToMovingTarget) {
        m_flyToMovingTarget = false;
        m_autoZoomRestarted = false;
        NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnExitTracking);
        SetTrackingActive(false);
    }
    m_flightPitchDeg = attributes.pitchDeg;
    m_flightStepActive = false;
    m_flightJustFinished = false;
    m_flightStatus = ICameraView::flightType(attributes.flightType);
    m_flightOrientationMode = attributes.orientationMode;
    m_flightAltitudeMode = attributes.altitudeMode;
    m_flightDestinationPoint = destination;
    m_flightDestinationFrame = GetSurfaceObjQuatForLonLatHeadingTiltDeg(XYZUnitVecToLonLatDeg(destination, false), 0.0, 90.0);
    ComputeDestinationPositionAndOrientation(destination, m_flightDestinationFrame, offsets, m_animTargetPosition,
                                             m_animTargetOrientation, true);
    // Needs the target position computed just above, as does the ceiling.
    CacheFlightArc();
    ComputeFlightCeiling(m_animStartPosition, m_animTargetPosition, m_flightCeilingMeters);
    // No time to fly: the pose at t = 1 is applied at once. A step called with an explicit t does
    // not finish the flight itself, so FlyToStop does it, and the callback hears onComplete before
    // this method returns.
    if (m_animDurationMs <= 0) {
        pz::Vec3<double> pos;
        pz::Quat<double> q;
        const bool placed = attributes.flightType == ICameraView::eLinearFly ? LinearFlyStep3(1.0, pos, q) : GlobeFlyStep3(1.0, pos, q);
        if (placed) {
            SetPosition(pos, true);
            SetOrientation(q, true);
        }
        FlyToStop(true, false, false);
    } else {
        NotifyMoved();
    }
    return true;
}

// Replaces whatever flight is stored. If the callback of flight A, told of its end, starts flight
// B, the loop finds B's callback stored and tells it too, before the new flight is written. A
// callback equal to the new one is not told, since it goes on being the owner.
void Camera::BeginFlight(const pz::Vec3<double>& startPosition, const pz::Quat<double>& startOrientation, const pz::Vec3<double>& offsets,
                         double durationMs, ICameraView::easingType easing, ICameraMovementEventCompletedCallback* callback)
{
    // The replaced flight's owner hears that it ended; taken out before it is told, so that a
    // flight it starts from there is replaced in turn and told as well. Each is told once: one
    // that restarts its own flight from there would otherwise be told for ever. The callback of
    // a flight that reached its end hears that it completed.
    const int kMaxTold = 16;
    ICameraMovementEventCompletedCallback* told[kMaxTold];
    int toldCount = 0;
    bool reachedEnd = m_flightReachedEnd;
    m_flightReachedEnd = false;
    while (m_flightCallback && m_flightCallback != callback) {
        ICameraMovementEventCompletedCallback* replaced = m_flightCallback;
        m_flightCallback = nullptr;
        // A callback already told, or one beyond the sixteenth, is dropped without a word, which
        // bounds the loop.
        if (toldCount == kMaxTold || std::find(told, told + toldCount, replaced) != told + toldCount)
            continue;
        told[toldCount++] = replaced;
        if (reachedEnd) {
            // Only the first callback told belongs to the flight that reached its end; those
            // started meanwhile were cancelled.
            reachedEnd = false;
            replaced->onComplete();
        } else {
            replaced->onCanceled();
        }
    }
    // Counted and timed after the callbacks, so the time they take is not lost from the flight.
    ++m_flightGeneration;
    m_animStartTimeMs = GetTime();
    // A negative easing names the same curve run backwards: -3 becomes curve 3 with m_animReverse
    // set.
    m_animReverse = easing < 0;
    m_animEasing = ICameraView::easingType(easing < 0 ? -easing : easing);
    m_animDurationMs = FlightDurationMs(durationMs);
    m_animStartPosition = startPosition;
    m_animStartOrientation = startOrientation;
    m_flightOffsets = offsets;
    m_flightCallback = callback;
}

bool Camera::GlobeFlyToMovingTarget(const pz::Vec3<double>& offsets, double durationMs, pz::weak_ptr<ISceneNode> target,
                                    TTrackedTargetFunction targetFunction, TTrackingEasing easingCallback,
                                    ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing)
{
    return GlobeFlyToMovingTargetDriver(m_vPosition, m_qOrientation, offsets, durationMs, std::move(target), std::move(targetFunction),
                                        std::move(easingCallback), callback, easing);
}

// The flight first waits in the status eFlyToMovingTarget until the object has a valid position,
// then runs as a globe flight whose target is renewed at each step.
bool Camera::GlobeFlyToMovingTargetDriver(const pz::Vec3<double>& startPosition, const pz::Quat<double>& startOrientation,
                                          const pz::Vec3<double>& offsets, double durationMs, pz::weak_ptr<ISceneNode> target,
                                          TTrackedTargetFunction targetFunction, TTrackingEasing easingCallback,
                                          ICameraMovementEventCompletedCallback* callback, ICameraView::easingType easing)
{
    BeginFlight(startPosition, startOrientation, offsets, durationMs, easing, callback);
    m_flightStatus = ICameraView::eFlyToMovingTarget;
    m_trackedTargetFunction = std::move(targetFunction);
    m_autoZoomRestarted = false;
    InitTrackingMode(std::move(target), std::move(easingCallback));
    // Nothing to fly to: the callback hears the end before the observers hear of any tracking.
    if (!m_trackedTargetFunction || !GetFocusObject()) {
        FlyToStop(false, false, false);
        return true;
    }
    // Has to be set before the call below, which otherwise takes the flight for ended and stops
    // it.
    m_flyToMovingTarget = true;
    if (GlobeFlyToMovingTargetDelayUntilValidPosition())
        NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnEnterTracking);
    return true;
}

// Turns a waiting flight into a running one as soon as the object reports a valid pose; until then
// the status stays and the method has to be called again. False means the flight was stopped here.
bool Camera::GlobeFlyToMovingTargetDelayUntilValidPosition()
{
    // The object or its track method gone, the flight ends and its callback hears it: waiting on
    // would never end, and a callback dropped untold never learns of it.
    if (!m_flyToMovingTarget || !m_trackedTargetFunction || m_flightStatus != ICameraView::eFlyToMovingTarget) {
        FlyToStop(false, false, false);
        return false;
    }
    DropGoneTrackedTarget();
    SetTrackingActive(false);
    if (!GetFocusObject()) {
        FlyToStop(false, false, false);
        return false;
    }
    pz::pair<pz::Vec3<double>, pz::Quat<double>> pose;
    pz::Vec2<double> a;
    double b = 0.0;
    bool valid = false;
    // The flight's time counts from the object's first valid position.
    if (RequestTrackedPose(pose, a, b, valid) && valid) {
        m_flightStatus = ICameraView::eGlobeFly;
        m_animStartTimeMs = GetTime();
    }
    NotifyMoved();
    return true;
}

// Renews the target pose, arc and ceiling from the object's present pose while the start pose
// stays, so the same fraction s leads to a place that shifts with the object. When it returns
// false the step has no pose to give, and result is what the step should return: true while
// waiting, false once stopped.
bool Camera::ReaimAtMovingTarget(bool& result)
{
    DropGoneTrackedTarget();
    SetTrackingActive(false);
    if (!GetFocusObject() || !m_trackedTargetFunction) {
        // Ended as a stop does: the callback and the observers hear it.
        FlyToStop(false, false, false);
        result = false;
        return false;
    }
    pz::pair<pz::Vec3<double>, pz::Quat<double>> pose;
    pz::Vec2<double> a;
    double b = 0.0;
    bool valid = false;
    RequestTrackedPose(pose, a, b, valid);
    if (!valid) {
        // The object lost its position: wait for it again.
        m_flightStatus = ICameraView::eFlyToMovingTarget;
        result = true;
        return false;
    }
    m_flightDestinationPoint = GetFocusObject()->GetPosition();
    m_flightDestinationFrame = pose.second;
    // The tracking function supplies the offsets here and so replaces those given at the start of
    // the flight.
    m_flightOffsets = pz::Vec3<double>(a.x, a.y, b);
    ComputeDestinationPositionAndOrientation(m_flightDestinationPoint, m_flightDestinationFrame, m_flightOffsets, m_animTargetPosition,
                                             m_animTargetOrientation, false);
    CacheFlightArc();
    ComputeFlightCeiling(m_animStartPosition, m_animTargetPosition, m_flightCeilingMeters);
    return true;
}

void Camera::CacheFlightArc()
{
    m_flightArcStart = FlightNormalized(m_animStartPosition);
    const pz::Vec3<double> b = FlightNormalized(m_animTargetPosition);
    m_flightArcRad = getAngleRadBetweenVectors(m_flightArcStart, b);
    const pz::Vec3<double> axis = m_flightArcStart.CrossProduct(b);
    // The cross product vanishes when start and target lie in the same or exactly opposite
    // directions. No axis can be formed then, and the step stays above the start and changes only
    // the height.
    m_flightArcHasAxis = axis.Length() > 0.0;
    m_flightArcAxis = m_flightArcHasAxis ? FlightNormalized(axis) : axis;
    m_flightTargetLonLatDeg = XYZUnitVecToLonLatDeg(m_animTargetPosition, false);
}

// Turns t into the eased fraction s. A negative t asks for the clock: 2500 ms into a flight of
// 10000 ms gives t = 0.25. With wait set, nothing but elapsedMs has been worked out and the caller
// must not use s.
bool Camera::FlightProgress(double t, bool globe, double& tOut, double& s, double& forwardS, int64& elapsedMs, bool& wait) const
{
    wait = false;
    elapsedMs = 0;
    if (t < 0.0) {
        // The difference is read as signed 32 bits, so a clock 10 ms before the start gives -10
        // and not a huge number.
        elapsedMs = static_cast<int32>(static_cast<uint32>(GetTime() - m_animStartTimeMs));
        // A globe flight already yields its start pose at 0 ms; a linear one waits until some time
        // has passed.
        if (m_animDurationMs > 0 && (globe ? elapsedMs < 0 : elapsedMs <= 0)) {
            wait = true;
            return false;
        }
        t = m_animDurationMs > 0 ? double(elapsedMs) / double(m_animDurationMs) : 1.0;
    } else if (m_animDurationMs == 0) {
        t = 1.0;
    }
    // Written as a negation so that NaN, too, ends at 1.
    if (!(t >= 0.0 && t < 1.0))
        t = 1.0;
    // The easing functions take the remaining share, 1 at the start and 0 at the end.
    const double x = std::min(std::max(1.0 - t, 0.0), 1.0);
    forwardS = EasingFunctions::easingFunction(x, m_animEasing);
    s = m_animReverse ? 1.0 - forwardS : forwardS;
    tOut = t;
    return true;
}

// Gives the pose for t, or for the present time if t is negative. When it returns true with
// m_flightStepActive still set, the flight is waiting and pos and q were not written. When it
// returns false with m_flightJustFinished set, they hold the last pose.
bool Camera::GlobeFlyStep3(double t, pz::Vec3<double>& pos, pz::Quat<double>& q)
{
    m_flightStepActive = true;
    m_flightJustFinished = false;
    if (m_flightStatus != ICameraView::eGlobeFly)
        return false;
    const bool frameDriven = t < 0.0;
    double s = 0.0, forwardS = 0.0;
    int64 elapsedMs = 0;
    bool wait = false;
    if (!FlightProgress(t, true, t, s, forwardS, elapsedMs, wait))
        return true;

    if (m_flyToMovingTarget) {
        bool result = false;
        if (!ReaimAtMovingTarget(result))
            return result;
    } else if (m_flightFollowTerrain) {
        bool has3d = false;
        const double h = GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(
            XYZUnitVecToLonLatDeg(m_flightDestinationPoint, false), has3d, false, false);
        // The direction is kept and only the length changes: terrain at 6371 m over a radius of
        // 6371000 m gives 1.001.
        m_flightDestinationPoint = FlightWithLength(m_flightDestinationPoint, 1.0 + h / m_volumetricMeanRadiusEarthM);
        ComputeDestinationPositionAndOrientation(m_flightDestinationPoint, m_flightDestinationFrame, m_flightOffsets,
                                                 m_animTargetPosition, m_animTargetOrientation, true);
        // The arc is derived from the target position, which has just moved.
        CacheFlightArc();
    }

    // The point at fraction s along the great circle (the unit start turned about the unit axis).
    pz::Vec3<double> direction = m_flightArcStart;
    if (m_flightArcHasAxis) {
        pz::Quat<double> turn;
        turn.FromAxisAngle(m_flightArcRad * s, m_flightArcAxis);
        turn.Rotate(m_flightArcStart, direction, false);
    }
    const double r0 = m_animStartPosition.Length();
    const double r1 = m_animTargetPosition.Length();
    const double c = m_flightCeilingMeters / m_volumetricMeanRadiusEarthM;
    double radius;
    // Without mode 1 the height follows two straight legs that meet at the ceiling at s = 0.5.
    // With r0 = 1.001, r1 = 1.002 and c = 0.03, s = 0.25 gives 1.0155, s = 0.5 gives 1.03 and s =
    // 0.75 gives 1.016.
    if (m_flightAltitudeMode == 1)
        radius = r0 + s * (r1 - r0);
    else if (s < 0.5)
        radius = r0 + 2.0 * s * (c - (r0 - 1.0));
    else
        radius = 1.0 + c + 2.0 * (s - 0.5) * ((r1 - 1.0) - c);
    pos = direction * radius;

    switch (m_flightOrientationMode) {
    case 0:
        q = FlightSlerp(m_animStartOrientation, m_animTargetOrientation, s);
        break;
    case 1: {
        const pz::Vec2<double> destLonLat = XYZUnitVecToLonLatDeg(m_flightDestinationPoint, false);
        const double heading = GetHeadingToLonLatDeg(XYZUnitVecToLonLatDeg(pos, false), destLonLat);
        // The angle at the destination between its vertical and the line to the camera: 0 when the
        // camera is straight above it.
        const double tilt = getAngleRadBetweenVectors(m_flightDestinationPoint, pos - m_flightDestinationPoint) * 180.0 / kFlightPi;
        const pz::Quat<double> look = GetSurfaceObjQuatForLonLatHeadingTiltDeg(destLonLat, heading, tilt);
        q = look;
        // A flight of half a second or less looks at the destination from its first step.
        // Otherwise 200 ms into the flight the view has turned 0.4 of the way, whether the time
        // comes from the clock or from t.
        if (m_animDurationMs > kLookAtBlendMs) {
            if (frameDriven && elapsedMs < kLookAtBlendMs)
                q = FlightSlerp(m_animStartOrientation, look, double(elapsedMs) / kLookAtBlendMs);
            else if (!frameDriven && t * double(m_animDurationMs) < kLookAtBlendMs)
                q = FlightSlerp(m_animStartOrientation, look, t * double(m_animDurationMs) / kLookAtBlendMs);
        }
        break;
    }
    default: {
        // The level orientation at the camera's place, its longitude and latitude read once.
        const pz::Vec2<double> hereRad = GetLonLatRad();
        pz::Vec2<double> hereDeg(hereRad.x * kFlightRadToDeg, hereRad.y * kFlightRadToDeg);
        // Longitudes beyond 180 are brought to the negative side: 270 becomes -90.
        if (hereDeg.x > 180.0)
            hereDeg.x -= 360.0;
        const double heading = GetHeadingToLonLatDeg(hereDeg, m_flightTargetLonLatDeg);
        pz::Vec3<double> euler(hereRad.x + kFlightPi / 2.0, kFlightPi / 2.0 - hereRad.y, 0.0);
        const pz::Quat<double> level =
            GenerateOrientationFromAnglesRad(euler, heading * kFlightDegToRad, m_flightPitchDeg * kFlightDegToRad, 0.0);
        // The easing input runs from 1 to 0 within each blend, 0.5 at s = 0.05 and again at s =
        // 0.95, so the orientation joins the level one without a jump at s = 0.1 and s = 0.9.
        if (s < kAirplaneBlend)
            q = FlightSlerp(m_animStartOrientation, level,
                            EasingFunctions::easingFunction(1.0 - 10.0 * s, ICameraView::EasingCubicIn));
        else if (s > 1.0 - kAirplaneBlend)
            q = FlightSlerp(level, m_animTargetOrientation,
                            EasingFunctions::easingFunction(1.0 - 10.0 * (s - (1.0 - kAirplaneBlend)), ICameraView::EasingCubicOut));
        else
            q = level;
        break;
    }
    }
    m_animProgress = s;
    // The user's zoom during the flight pauses the object's auto zoom for a while again.
    if (m_flyToMovingTarget && !m_autoZoomRestarted && IsManuallyAdjustedTrackingMode()) {
        SetTrackingModeAutoZoomState(eTrackingAutoZoomManuallyAdjusted, true, kManualZoomRestartMs);
        m_autoZoomRestarted = true;
    }
    m_flightStepActive = false;

    // Ends once its time is up, whatever s: eased backwards s ends at 0, and some curves end a
    // rounding error short of 1.
    if (frameDriven && t >= 1.0) {
        // Read before the flag is cleared. The flight is already idle when SetTrackingMode runs,
        // so a flight started from there is not overwritten by these resets.
        const bool movingTarget = m_flyToMovingTarget;
        m_flightStatus = ICameraView::eIdle;
        m_flyToMovingTarget = false;
        m_flightFollowTerrain = false;
        // Arrived at the moving object: follow it, unless the callback told there started a flight
        // that stands instead.
        if (movingTarget) {
            const unsigned int generation = m_flightGeneration;
            SetTrackingMode(GetFocusObject());
            if (m_flightGeneration != generation)
                return true;
        }
        m_flightJustFinished = true;
        // The callback has not been told yet. If another flight replaces this one before FlyToStop
        // runs, BeginFlight sees this flag and reports completion, not cancellation.
        m_flightReachedEnd = true;
        return false;
    }
    return true;
}

// Gives the pose on the straight line between start and target. It changes no flight state, so
// reaching t = 1 does not end the flight here. False means either that no linear flight is on or
// that its time has not begun.
bool Camera::LinearFlyStep3(double t, pz::Vec3<double>& pos, pz::Quat<double>& q)
{
    if (m_flightStatus != ICameraView::eLinearFly)
        return false;
    double s = 0.0, forwardS = 0.0;
    int64 elapsedMs = 0;
    bool wait = false;
    if (!FlightProgress(t, false, t, s, forwardS, elapsedMs, wait))
        return false;
    const pz::Vec3<double> way = m_animTargetPosition - m_animStartPosition;
    pos = m_animStartPosition + FlightWithLength(way, way.Length() * s);
    // Start and target coincide, so there is no direction to normalise; only the orientation
    // turns.
    if (!(way.Length() > 0.0))
        pos = m_animStartPosition;
    q = FlightSlerp(m_animStartOrientation, m_animTargetOrientation, s);
    return true;
}

// Tells the callback first and resets the flight's state afterwards, unless the callback began a
// new flight. With noCallback the stored callback is dropped untold. Calling it when nothing flies
// tells no callback.
bool Camera::FlyToStop(bool completed, bool noCallback, bool)
{
    // Forgotten before it is told, so that a flight started from the callback keeps its own.
    ICameraMovementEventCompletedCallback* callback = m_flightCallback;
    m_flightCallback = nullptr;
    const unsigned int generation = m_flightGeneration;
    if (callback && !noCallback) {
        if (completed)
            callback->onComplete();
        else
            callback->onCanceled();
    }
    // A flight started from the callback stands.
    if (m_flightGeneration != generation)
        return true;
    // Taken before the resets, so that it answers for the flight being stopped.
    const bool wasTracking = IsTrackingMode(true);
    m_flightStatus = ICameraView::eIdle;
    m_flyToMovingTarget = false;
    m_autoZoomRestarted = false;
    m_flightFollowTerrain = false;
    m_flightStepActive = false;
    m_flightJustFinished = false;
    m_flightReachedEnd = false;
    if (wasTracking) {
        NotifyCameraTrackingListeners(&ICameraTrackingObserver::OnExitTracking);
        SetTrackingActive(false);
    }
    return true;
}

bool Camera::IsFlyToTrackedMovingObject() const
{
    // Bit value 8 is masked out, so the status counts as eGlobeFly with or without it.
    return (m_flightStatus & ~0x8) == ICameraView::eGlobeFly && m_flyToMovingTarget;
}

// The copy holds plain pointers: an observer removed during the walk is still called if its turn
// has not come, and must therefore outlive the walk.
void Camera::NotifyCameraTrackingListeners(void (ICameraTrackingObserver::*member)())
{
    // A copy, so that observers may add or remove themselves during the call.
    const pz::vector<ICameraTrackingObserver*> observers = m_trackTouchControllers;
    for (ICameraTrackingObserver* observer : observers)
        (observer->*member)();
}

// Places the camera along the orientation's z axis above the terrain at point, far enough out that
// leaning the axis does not lower it. At 100 m and a lean of 60 degrees the distance is 100 /
// sin(30) = 200 m. Heights below 25 m are raised to 25 m first.
bool Camera::GetCameraPositionViewingGroundTrack(const pz::Vec3<double>& point, const pz::Quat<double>& orientation, double heightMeters,
                                                 pz::Vec3<double>& groundPoint, pz::Vec3<double>& cameraPosition) const
{
    bool has3d = false;
    const double e = GetTopographyAltitudeMetersAboveSphereSurfaceSeaLevelAtLonLatDeg(XYZUnitVecToLonLatDeg(point, false), has3d, true, false);
    const double h = std::max(heightMeters, kGroundTrackMinHeightM);
    groundPoint = FlightWithLength(point, 1.0 + e / m_volumetricMeanRadiusEarthM);
    pz::Vec3<double> up;
    orientation.Rotate(pz::Vec3<double>(0.0, 0.0, 1.0), up, false);
    pz::Vec3<double> v = FlightWithLength(up, h / m_volumetricMeanRadiusEarthM);
    double angle = getAngleRadBetweenVectors(v, point) * 180.0 / kFlightPi;
    if (angle > 90.0)
        angle -= 90.0;
    if (angle > 0.0) {
        // From 80 degrees on the distance stays at about 5.76 times the height, where it would
        // otherwise grow without limit towards 90.
        const double sine = angle <= 80.0 ? std::sin((90.0 - angle) * kFlightPi / 180.0) : kSin10Deg;
        v = FlightWithLength(v, (h / sine) / m_volumetricMeanRadiusEarthM);
    }
    cameraPosition = groundPoint + v;
    return true;
}

bool Camera::GetPitchedDestPos(const pz::Vec3<double>& point, const pz::Quat<double>& orientation, double heightMeters,
                               pz::Vec3<double>& cameraPosition) const
{
    pz::Vec3<double> ground;
    return GetCameraPositionViewingGroundTrack(point, orientation, heightMeters, ground, cameraPosition);
}
