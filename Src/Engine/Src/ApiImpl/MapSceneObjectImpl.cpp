/*
 * Places API objects on engine scene nodes and computes how cameras follow the position tracker.
 * For each followed camera the tracker keeps a record with the current placement, three sets of
 * targets and one easing per value. A follow update starts the easings that are needed and writes
 * the eased values back through the setters, which recompute the sides that depend on them.
 * Cameras reach all this through one track function, whose command vector carries the request in
 * and the answer out. Saved state consists of the manual targets; state that suits no present
 * camera waits for a later one. A node's custom data points back to its object from the end of
 * set-up until destruction.
 */
#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/BitmapImpl.h>
#include <Icon/IconImpl.h>
#include <API/RouteTransportMode.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/EasingFunctions.h>
#include <Sphere/GLTFMeshFile.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <Sphere/ObjMeshFile.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#define SCENE_OBJECT_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

namespace qorImpl {

namespace {

using Tracker = CPositionTrackerSceneObject;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kMaxPitch = 60.0;
// The steady turn of the auto rotation, degrees per millisecond.
constexpr double kAutoRotationDegPerMs = 0.001 * 30;

// Relies on the single easing types standing in the same order, without gaps, as the value indices
// of a record. Callers check IsSingle first; Any and All have no index.
int Index(ICamera::trackingEasingType type) { return int(type) - ICamera::TrackingEasingHeading; }
bool IsSingle(ICamera::trackingEasingType type)
{
    return type >= ICamera::TrackingEasingHeading && type <= ICamera::TrackingEasingHeight;
}

// Headings go to the setter, which refuses negative values, within [0, 360): an easing across
// north and the demo's random targets run below 0.
double WrapHeading(double h)
{
    // The remainder keeps the sign of h, so -30 stays -30 and becomes 330 below, while 725 gives
    // 5.
    double w = std::fmod(h, 360.0);
    if (w < 0)
        w += 360.0;
    // A tiny negative such as -1e-20 rounds to exactly 360 when 360 is added, which would fall
    // outside the range; it becomes 0.
    return w >= 360.0 ? 0.0 : w;
}

// The auto rotation's heading at now: a steady turn from the heading easing's start.
double RotationHeading(const Tracker::TRecord& r, uint64 now)
{
    // At 0.03 degrees per millisecond a start of 300 gives 390 after 3000 ms, which wraps to 30.
    return WrapHeading(r.m_easingStart[Tracker::eHeading] +
                       double(uint64(now - r.m_easingStartTime[Tracker::eHeading])) * kAutoRotationDegPerMs);
}

bool Running(const Tracker::TRecord& r, int i, uint64 now)
{
    // A start time of 0 makes the elapsed time huge, and this is how easings are stopped
    // throughout. A duration of 0 never counts as running.
    return double(uint64(now - r.m_easingStartTime[i])) < r.m_easingDuration[i];
}

// A time in ms truncated to an easing duration; beyond the int range it is the longest one,
// not a wrapped or negative (default) duration.
int ToDurationMs(double ms)
{
    // Written so that NaN gives 0 too, since its conversion to int would be undefined.
    if (!(ms >= 0))
        return 0;
    return ms < double(std::numeric_limits<int>::max()) ? int(ms) : std::numeric_limits<int>::max();
}

} // namespace

// Returns the camera's record, creating it at the first call. Null is left for the case that it
// could not be created.
Tracker::TRecord* CPositionTrackerSceneObject::StartTrackingCamera(int id)
{
    if (!GetRecord(id))
        CreateParameters(id, false);
    return GetRecord(id);
}

// The record stays owned by the map; the pointer is good as long as the entry is there.
Tracker::TRecord* CPositionTrackerSceneObject::GetRecord(int id) const
{
    const auto it = m_trackedCameras.find(id);
    return it == m_trackedCameras.end() ? nullptr : it->second.get();
}

// Any asks whether at least one value is easing, All whether every value is. A camera without a
// record is not easing.
bool CPositionTrackerSceneObject::IsEasing(int id, TEasing type) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    const uint64 now = CameraUtils::GetTime();
    if (IsSingle(type))
        return Running(*r, Index(type), now);
    if (type != ICamera::TrackingEasingAny && type != ICamera::TrackingEasingAll)
        return false;
    int running = 0;
    for (int i = 0; i < eValueCount; ++i)
        running += Running(*r, i, now) ? 1 : 0;
    return type == ICamera::TrackingEasingAny ? running > 0 : running == eValueCount;
}

// Starts the easing of one value from where it stands now and stops those that would pull against
// it. The target is not stored: Tail looks it up at each update, so a target changed midway bends
// the running easing. A negative duration takes the default. A duration of 0 gives an easing that
// never runs, yet it still stops the others.
bool CPositionTrackerSceneObject::StartEasing(int id, int durationMs, TEasing type)
{
    TRecord* r = GetRecord(id);
    if (!r || !IsSingle(type))
        return false;
    const uint64 now = CameraUtils::GetTime();
    const int i = Index(type);
    r->m_easingDuration[i] = durationMs < 0 ? kDefaultEasingMs : durationMs;
    r->m_easingStartTime[i] = now;
    r->m_easingStart[i] = r->m_current[i];
    auto stop = [&](int j) { r->m_easingStartTime[j] = 0; };
    // Pitch, distance, height and ground distance describe one right triangle, so each setter
    // rewrites some of the others. With a fixed height, pitch and distance follow from each other,
    // and easing both would overwrite each with the other's result; starting one then stops the
    // other.
    switch (i) {
    case ePitch:
        stop(eGroundDistance);
        stop(eHeight);
        if (r->m_fixedHeight)
            stop(eDistance);
        break;
    case eDistance:
        stop(eGroundDistance);
        stop(eHeight);
        if (r->m_fixedHeight)
            stop(ePitch);
        break;
    case eGroundDistance:
        stop(ePitch);
        stop(eDistance);
        break;
    case eHeight:
        stop(eDistance);
        // A pitch easing survives only with a fixed height and a ground distance easing under way.
        if (!(r->m_fixedHeight && Running(*r, eGroundDistance, now)))
            stop(ePitch);
        break;
    default:
        break;
    }
    return true;
}

// Tells how far an easing has come, after its curve is applied; callers blend start and target
// with it. Without a record, with a duration of 0 or for Any and All the time fraction is 1, the
// end of the way.
double CPositionTrackerSceneObject::GetCurrentEasedFraction(int id, TEasing type)
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return 1.0;
    double t = 1.0;
    if (IsSingle(type) && r->m_easingDuration[Index(type)] > 0) {
        const int i = Index(type);
        // After 300 ms of a 1200 ms easing this is 0.25. A stopped easing has the start time 0,
        // and its huge quotient is held to 1 below.
        t = double(uint64(CameraUtils::GetTime() - r->m_easingStartTime[i])) / r->m_easingDuration[i];
        t = std::min(1.0, std::max(0.0, t));
    }
    if (std::isnan(t))
        t = 1.0;
    // A curve number outside 0 to 30 falls back to curve 0, so the cast never yields a curve
    // beyond that range.
    const int curve = r->m_autoZoomEasing >= 0 && r->m_autoZoomEasing < 31 ? r->m_autoZoomEasing : 0;
    return EasingFunctions::tweenEasingFunction(t, ICameraView::easingType(curve));
}

// Stopping leaves the values where they are. It answers true whenever the record exists, also for
// Any, which stops nothing.
bool CPositionTrackerSceneObject::StopEasing(int id, TEasing type)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    if (type == ICamera::TrackingEasingAll) {
        for (uint64& t : r->m_easingStartTime)
            t = 0;
        return true;
    }
    if (IsSingle(type))
        r->m_easingStartTime[Index(type)] = 0;
    return true;
}

bool CPositionTrackerSceneObject::GetAutoZoomDistanceMetersToTurn(int id, double& metres) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    // The value is handed out even when the answer is false; false here means that it is not
    // positive and so sets no limit.
    metres = r->m_autoZoomDistanceToTurn;
    return metres > 0;
}

bool CPositionTrackerSceneObject::SetAutoZoomDistanceMetersToTurn(int id, double metres)
{
    TRecord* r = GetRecord(id);
    if (!r || !(metres > 0))
        return false;
    r->m_autoZoomDistanceToTurn = metres;
    return true;
}

bool CPositionTrackerSceneObject::GetAutoZoomTimeToTurnMSec(int id, double& ms) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    ms = r->m_autoZoomTimeToTurn;
    return ms > 0;
}

// Switches the automatic zoom. Turning it on always ends the fixed angle mode; turning it off ends
// that mode only on request and stops all easings, so the camera rests where it is until the next
// update.
bool CPositionTrackerSceneObject::SetAutoTrackZoomActive(int id, bool active, bool clearFixedAngle)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    r->m_autoZoomActive = active;
    if (active || clearFixedAngle)
        r->m_autoZoomFixedAngle = false;
    if (!active)
        return StopEasing(id, ICamera::TrackingEasingAll);
    // A running rotation turns from the heading easing's start value and time. Restarting that
    // easing here would lose the turn made since the last update.
    if (!r->m_autoRotationActive)
        StartEasing(id, -1, ICamera::TrackingEasingHeading);
    StartEasing(id, -1, ICamera::TrackingEasingPitch);
    StartEasing(id, -1, ICamera::TrackingEasingHeight);
    // State 2 is the approach to a turn. With the flag set, the next update may enter the approach
    // again instead of treating it as already begun.
    if (r->m_followState == 2)
        r->m_followStateFlag = true;
    return true;
}

bool CPositionTrackerSceneObject::SetAutoTrackRotationActive(int id, bool active, int durationMs)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    // While rotation is on, the heading easing's start value and time serve as the origin of the
    // turn, so both are set anew. Switching it off eases back to the heading target only when a
    // positive duration is given.
    r->m_autoRotationActive = active;
    if (active) {
        r->m_easingStart[eHeading] = r->m_current[eHeading];
        r->m_easingStartTime[eHeading] = CameraUtils::GetTime();
    } else if (durationMs > 0) {
        StartEasing(id, durationMs, ICamera::TrackingEasingHeading);
    }
    return true;
}

// Decides whether the next turn is near enough for the turn view. timeMs receives the travel time
// to it, also when the answer is false; it is 0 for a negative distance or a vehicle that does not
// move.
bool CPositionTrackerSceneObject::isWithinTurnRange(unsigned long passedTime, double distance, double speed,
                                                    double timeToTurn, double distanceToTurn, double& timeMs,
                                                    bool hysteresis) const
{
    timeMs = 0;
    if (distance < 0 || speed <= 0)
        return false;
    // Metres over metres per second, in milliseconds: 300 m at 15 m/s is 20000 ms.
    timeMs = distance / speed * 1000;
    if (timeToTurn > 0) {
        if (timeMs <= timeToTurn)
            return true;
        const uint64 now = CameraUtils::GetTime();
        // After a turn, the next one still counts as near while one and a half times the time
        // since that turn exceeds the time to it. With the last turn 10 s back, a turn 14 s ahead
        // is in range and one 16 s ahead is not. This keeps the view steady between close turns.
        return hysteresis && passedTime != 0 && double(uint64(now - passedTime)) * 1.5 > timeMs;
    }
    // The distance limit counts only when no time limit is set.
    return distance <= distanceToTurn;
}

// Hands the target set named by the type to write. The current types have no set of their own here
// and give false.
template <class F> bool CPositionTrackerSceneObject::ForTargets(TRecord& r, TValueType type, F write)
{
    switch (type) {
    case ICamera::eTrackingValueManualTarget: write(r.m_manualTarget); return true;
    case ICamera::eTrackingValueTurnTarget: write(r.m_turnTarget); return true;
    case ICamera::eTrackingValueFollowTarget: write(r.m_followTarget); return true;
    default: return false;
    }
}

namespace {

bool IsCurrentType(ICamera::trackingValueType type)
{
    return type == ICamera::eTrackingValueCurrent || type == ICamera::eTrackingValueUserAdjusted;
}
bool IsKnownType(ICamera::trackingValueType type)
{
    // Relies on the first and last enumerators bounding the whole range; it guards against
    // arbitrary numbers that arrive through the track command.
    return type >= ICamera::eTrackingValueCurrent && type <= ICamera::eTrackingValueFollowTarget;
}

} // namespace

// The shared path of the five placement setters. A target type changes a single channel and
// nothing else. The current type runs current, which also recomputes the dependent sides. A value
// adjusted by the user goes further: it stops all easings, copies the result into the manual
// targets and switches the automatic zoom off, so the camera stays where the user put it.
template <class Current, class Manual>
bool CPositionTrackerSceneObject::SetPlacement(int id, TValueType type, int channel, double value, bool clearFixedAngle,
                                               Current current, Manual manual)
{
    TRecord* r = GetRecord(id);
    if (!r || !IsKnownType(type))
        return false;
    // Target sets may hold values that form no consistent triangle; the sides are brought together
    // when eased values are written as current ones.
    if (!IsCurrentType(type))
        return ForTargets(*r, type, [&](TValues& v) { v[channel] = value; });
    // Must run before manual, which copies out of the current values just computed.
    current(*r);
    if (type == ICamera::eTrackingValueUserAdjusted) {
        StopEasing(id, ICamera::TrackingEasingAll);
        manual(*r);
        SetAutoTrackZoomActive(id, false, clearFixedAngle);
    }
    return true;
}

bool CPositionTrackerSceneObject::SetTrackingHeadingAngle(int id, double value, TValueType type)
{
    // Refuses negative values and NaN. Values of 360 and more are stored as given, so callers wrap
    // them beforehand.
    if (!(value >= 0))
        return false;
    return SetPlacement(
        id, type, eHeading, value, false, [&](TRecord& r) { r.m_current[eHeading] = value; },
        [](TRecord& r) { r.m_manualTarget[eHeading] = r.m_current[eHeading]; });
}

bool CPositionTrackerSceneObject::SetTrackingPitchAngle(int id, double value, TValueType type)
{
    // The accepted range is wider than the stored one: 75 is taken and kept as 60, while 95 and
    // NaN are refused.
    if (!(value >= 0 && value <= 90))
        return false;
    // Steeper than 60 degrees the arrow leaves the picture: the pitch stops there.
    const double pitch = std::min(value, kMaxPitch);
    return SetPlacement(
        id, type, ePitch, pitch, false,
        [&](TRecord& r) {
            TValues& v = r.m_current;
            v[ePitch] = pitch;
            const double p = pitch * kDegToRad;
            // A fixed height of 100 at 60 degrees puts the camera at distance 200. Otherwise the
            // distance stays, and 200 at 60 degrees gives height 100. The ground distance is 173.2
            // in both cases.
            if (r.m_fixedHeight)
                v[eDistance] = pitch == 0 ? v[eHeight] : v[eHeight] / std::cos(p);
            else
                v[eHeight] = v[eDistance] * std::cos(p);
            v[eGroundDistance] = v[eDistance] * std::sin(p);
        },
        [](TRecord& r) {
            r.m_manualTarget[ePitch] = r.m_current[ePitch];
            // The side that was recomputed goes into the manual targets; the one held fixed has
            // not changed.
            const int kept = r.m_fixedHeight ? eDistance : eHeight;
            r.m_manualTarget[kept] = r.m_current[kept];
            r.m_manualTarget[eGroundDistance] = r.m_current[eGroundDistance];
        });
}

bool CPositionTrackerSceneObject::SetTrackingDistance(int id, double metres, TValueType type)
{
    if (!(metres >= 0))
        return false;
    return SetPlacement(
        id, type, eDistance, metres, true,
        [&](TRecord& r) {
            TValues& v = r.m_current;
            // The pitch is kept and the other two sides follow: 200 m at 60 degrees give height
            // 100 and ground distance 173.2.
            const double p = v[ePitch] * kDegToRad;
            v[eDistance] = metres;
            v[eGroundDistance] = metres * std::sin(p);
            v[eHeight] = metres * std::cos(p);
        },
        [](TRecord& r) {
            for (int i : {eDistance, eHeight, eGroundDistance})
                r.m_manualTarget[i] = r.m_current[i];
        });
}

bool CPositionTrackerSceneObject::SetTrackingHorizontalGroundDistance(int id, double metres, TValueType type)
{
    if (!(metres >= 0))
        return false;
    return SetPlacement(
        id, type, eGroundDistance, metres, true,
        [&](TRecord& r) {
            TValues& v = r.m_current;
            double g = metres;
            if (r.m_fixedHeight) {
                if (g > 0) {
                    // The angle is measured from the vertical. Height 100 and ground distance 100
                    // give 45 degrees and a distance of 141.4; a height of 0 gives 90 degrees.
                    const double pitch = std::min(90.0, std::max(0.0, 90.0 - std::atan(v[eHeight] / g) / kDegToRad));
                    v[ePitch] = pitch;
                    // Keeps a sine of 0 out of the division.
                    if (pitch > 0)
                        v[eDistance] = g / std::sin(pitch * kDegToRad);
                } else {
                    // Directly above the target the distance is simply the height.
                    v[ePitch] = 0;
                    v[eDistance] = v[eHeight];
                }
            } else {
                // The ground distance is a leg and cannot exceed the distance; beyond it the
                // arcsine would be NaN. With distance 200, a request of 100 gives 30 degrees and
                // height 173.2, and a request of 250 is held to 200.
                g = std::min(g, v[eDistance]);
                if (g > 0 && v[eDistance] > 0) {
                    v[ePitch] = std::asin(g / v[eDistance]) / kDegToRad;
                    v[eHeight] = v[eDistance] * std::cos(v[ePitch] * kDegToRad);
                } else {
                    v[ePitch] = 0;
                    v[eHeight] = v[eDistance];
                }
            }
            v[eGroundDistance] = g;
        },
        [](TRecord& r) {
            r.m_manualTarget[eGroundDistance] = r.m_current[eGroundDistance];
            r.m_manualTarget[ePitch] = r.m_current[ePitch];
            const int kept = r.m_fixedHeight ? eDistance : eHeight;
            r.m_manualTarget[kept] = r.m_current[kept];
        });
}

bool CPositionTrackerSceneObject::SetTrackingVerticalHeight(int id, double metres, TValueType type)
{
    if (!(metres >= 0))
        return false;
    return SetPlacement(
        id, type, eHeight, metres, false,
        [&](TRecord& r) {
            TValues& v = r.m_current;
            // These values stand when the pitch is exactly 90, where tangent and cosine are of no
            // use. The branches below replace them for every smaller pitch.
            v[eHeight] = v[eDistance] = v[eGroundDistance] = metres;
            const double pitch = std::min(90.0, std::max(0.0, v[ePitch]));
            v[ePitch] = pitch;
            if (pitch > 0 && pitch < 90) {
                // Height 100 at 45 degrees gives ground distance 100 and distance 141.4.
                v[eGroundDistance] = metres * std::tan(pitch * kDegToRad);
                v[eDistance] = metres / std::cos(pitch * kDegToRad);
            } else if (pitch == 0) {
                v[eGroundDistance] = 0;
                v[eDistance] = metres;
            }
        },
        [](TRecord& r) {
            // The pitch is copied as well because the setter may have brought it into 0 to 90.
            for (int i : {eHeight, eGroundDistance, ePitch, eDistance})
                r.m_manualTarget[i] = r.m_current[i];
        });
}

bool CPositionTrackerSceneObject::IsTrackingModeDemo(int id) const
{
    const TRecord* r = GetRecord(id);
    return r && (r->m_demoHeading || r->m_demoPitch || r->m_demoDistance);
}

bool CPositionTrackerSceneObject::GetSpeedBasedHeight(double speed, const pz::Vec4<double>& bands,
                                                      const pz::Vec4<double>& heights, double& height,
                                                      double&) const
{
    // From metres per second to km/h, the unit of the bands: 20 m/s are 72. Negative and NaN
    // speeds count as standing still.
    double kmh = speed * 3600 * 0.001;
    if (!(kmh >= 0))
        kmh = 0;
    // The last height serves speeds from the last threshold up, and also those below the first.
    // With thresholds 0, 10, 20 and 30, a speed of 5 m/s is 18 km/h and takes the second height.
    double h = heights.w;
    if (bands.x <= kmh && kmh < bands.y)
        h = heights.x;
    else if (bands.y <= kmh && kmh < bands.z)
        h = heights.y;
    else if (bands.z <= kmh && kmh < bands.w)
        h = heights.z;
    // Compared before the overwrite, since height comes in as the old value and goes out as the
    // new one. The answer tells whether they differ by at most 0.1.
    const bool same = std::fabs(height - h) <= 0.1;
    height = h;
    return same;
}

// One follow update, where d is the distance to the next turn in metres and s the speed in metres
// per second. It moves the turn state along, chooses whether a pitch easing is due, and leaves the
// easing and writing of values to Tail. A camera without a record, or with tracking switched off,
// is left as it is.
void CPositionTrackerSceneObject::UpdateFollowDistanceAngles(int id, double d, double s)
{
    TRecord* r = GetRecord(id);
    if (!r || !r->m_trackingActive)
        return;
    const uint64 now = CameraUtils::GetTime();
    const bool demo = IsTrackingModeDemo(id);
    // The demo picks new random targets during one second out of three. A value that is still
    // easing keeps its target until it arrives.
    if (demo && (now / 1000) % 3 == 0) {
        r->m_autoZoomActive = false;
        r->m_autoRotationActive = false;
        if (r->m_demoHeading && !IsEasing(id, ICamera::TrackingEasingHeading))
            SetTrackingHeadingAngle(id, WrapHeading(double(std::rand() % 360 - 180)),
                                    ICamera::eTrackingValueFollowTarget);
        // Random pitches run from 0 to 59 degrees and distances from 100 to 999 metres, inside
        // what the setters accept.
        if (r->m_demoPitch && !IsEasing(id, ICamera::TrackingEasingPitch))
            SetTrackingPitchAngle(id, double(std::rand() % 60), ICamera::eTrackingValueFollowTarget);
        if (r->m_demoDistance && !IsEasing(id, ICamera::TrackingEasingDistance))
            SetTrackingDistance(id, double(std::rand() % 900 + 100), ICamera::eTrackingValueFollowTarget);
    }
    double unused = 0;
    auto speedHeight = [&]() { GetSpeedBasedHeight(s, r->m_speedThresholds, r->m_speedHeights, r->m_followTarget[eHeight], unused); };
    auto pitchEasing = [&]() { return IsEasing(id, ICamera::TrackingEasingPitch); };
    // kSteady means no turn in reach, kPitch that a pitch easing may be due, kPitchTarget that one
    // is due if the pitch is off its target, and kTail that the pitch is settled for this update.
    enum Next { kSteady, kPitch, kPitchTarget, kTail } next = kSteady;
    double t = 0;
    bool turnZoom = r->m_autoZoomActive && !r->m_autoZoomFixedAngle;
    if (turnZoom) {
        // State 2 with the flag clear is the approach to a turn. The distance shrinks until the
        // turn is passed and then jumps to that of the following one, say from 5 m to 400 m; this
        // jump marks the passing and its time.
        if (r->m_followState == 2 && !r->m_followStateFlag) {
            if (d > r->lastDistanceToTurn) {
                r->turnPassedTime = now;
                r->m_followStateFlag = true;
            }
        } else if (r->m_followState == 2) {
            // The turn view ends more than 2 s after the turn, and only if the next one is at
            // least 5 s beyond the zoom limit. With a limit of 10000 ms the next turn must be over
            // 15000 ms away; otherwise the camera would tilt back just to tilt again.
            if (double(uint64(now - r->turnPassedTime)) > 2000 && d / s * 1000 > r->m_autoZoomTimeToTurn + 5000) {
                StartEasing(id, -1, ICamera::TrackingEasingPitch);
                r->m_followState = 3;
                r->m_followStateFlag = false;
            }
        } else if (r->m_followState == 3 && !pitchEasing()) {
            // State 3 is the way back from the turn view; it is over when the pitch easing is.
            r->m_followState = 0;
        }
        // With a fixed map rotation or no known turn, the zoom is handled by the branch for
        // cameras without turn zoom below.
        if (m_mapRotationMode == qor::EFollowPositionMapRotationFixed || d < 0) {
            turnZoom = false;
        } else if (s <= 0) {
            r->lastDistanceToTurn = d;
            next = kSteady;
        } else {
            // The approach is entered once per turn: in state 2 the flag must first report that
            // the previous turn is passed. Otherwise each update would restart the easings from
            // the current place and they would never get far.
            if (isWithinTurnRange((unsigned long)r->turnPassedTime, d, s, r->m_autoZoomTimeToTurn, r->m_autoZoomDistanceToTurn, t, false) &&
                (r->m_followState != 2 || r->m_followStateFlag)) {
                StartEasing(id, ToDurationMs(t), ICamera::TrackingEasingPitch);
                r->m_followState = 2;
                r->m_followStateFlag = false;
                // The height aimed at near a turn is never below that of the second speed band.
                r->m_followTarget[eHeight] = std::max(r->m_speedHeights.y, r->m_followTarget[eHeight]);
                StartEasing(id, -1, ICamera::TrackingEasingHeight);
            }
            // Stored only after the comparison above, which needs the distance of the previous
            // update.
            r->lastDistanceToTurn = d;
            // Asked again, now with the tolerance after a passed turn, which must not count for
            // entering an approach.
            next = isWithinTurnRange((unsigned long)r->turnPassedTime, d, s, r->m_autoZoomTimeToTurn, r->m_autoZoomDistanceToTurn, t, true)
                       ? kPitch
                       : kSteady;
        }
    }
    if (!turnZoom) {
        // Kept up to date here too, so that switching the zoom on later compares with a fresh
        // distance.
        r->lastDistanceToTurn = d;
        if (d < 0 || s <= 0 ||
            !isWithinTurnRange((unsigned long)r->turnPassedTime, d, s, r->m_autoZoomTimeToTurn, r->m_autoZoomDistanceToTurn, t, true)) {
            next = kSteady;
        } else if (!r->m_autoZoomFixedAngle) {
            next = kPitch;
        } else {
            speedHeight();
            next = kTail;
        }
    }
    if (next == kSteady) {
        // Away from turns the speed decides the height. The pitch is left alone while it is easing
        // or held at a fixed angle.
        if (r->m_autoZoomActive || r->m_autoZoomFixedAngle) {
            speedHeight();
            next = pitchEasing() || r->m_autoZoomFixedAngle ? kTail : kPitchTarget;
        } else {
            next = kPitch;
        }
    }
    if (next == kPitch)
        next = pitchEasing() ? kTail : kPitchTarget;
    // The automatic zoom and the demo aim at the follow targets, manual control at the manual
    // ones.
    const double pitchTarget = r->m_autoZoomActive || demo ? r->m_followTarget[ePitch] : r->m_manualTarget[ePitch];
    // In state 2 Tail steers the pitch to the turn target, so no easing to the ordinary target may
    // start. The tolerance of 0.1 degree keeps a pitch that has arrived from starting again and
    // again.
    if (next == kPitchTarget && r->m_followState != 2 && std::fabs(r->m_current[ePitch] - pitchTarget) > 0.1)
        StartEasing(id, -1, ICamera::TrackingEasingPitch);
    Tail(id, *r, demo, pitchTarget);
}

// The second half of a follow update. It first starts the easings that are still missing, then
// writes each running one as a current value. The current type matters: the user type would stop
// these very easings and switch the automatic zoom off.
void CPositionTrackerSceneObject::Tail(int id, TRecord& r, bool demo, double pitchTarget)
{
    const uint64 now = CameraUtils::GetTime();
    auto easing = [&](TEasing type) { return IsEasing(id, type); };
    // Taken before anything starts below, so both checks judge the state that the update arrived
    // with.
    const bool shaping = easing(ICamera::TrackingEasingPitch) || easing(ICamera::TrackingEasingDistance) ||
                         easing(ICamera::TrackingEasingHeight);
    // a, b: distance and height toward their targets once nothing else shapes the placement.
    if (!shaping && !r.m_autoZoomActive && !r.m_autoZoomFixedAngle) {
        const double target = demo ? r.m_followTarget[eDistance] : r.m_manualTarget[eDistance];
        if (std::fabs(r.m_current[eDistance] - target) > 1.1)
            StartEasing(id, -1, ICamera::TrackingEasingDistance);
    }
    if (!shaping && (r.m_autoZoomActive || r.m_autoZoomFixedAngle) && std::fabs(r.m_current[eHeight] - r.m_followTarget[eHeight]) > 0.1 &&
        !r.m_followStateFlag)
        StartEasing(id, -1, ICamera::TrackingEasingHeight);
    // c: the heading toward its target.
    const double headingTarget = r.m_autoZoomActive || demo ? r.m_followTarget[eHeading] : r.m_manualTarget[eHeading];
    const bool rotating = r.m_autoRotationActive && !demo;
    // Compared as angles: wrapped headings just below 360 are close to a target of 0.
    if (!easing(ICamera::TrackingEasingHeading) &&
        std::fabs(CameraUtils::GetShortestTurnRotationAngle180(r.m_current[eHeading], headingTarget)) > 0.1) {
        // The rotation turns from the heading easing's start; restarting from the heading of the
        // last update would drop the turn since then and slow the rotation below its rate.
        const double turned = rotating ? RotationHeading(r, now) : r.m_current[eHeading];
        StartEasing(id, -1, ICamera::TrackingEasingHeading);
        // StartEasing has just recorded the heading of the last update as the start, so the
        // corrected one has to be written after it.
        r.m_easingStart[eHeading] = turned;
    }
    // d: pitch.
    if (easing(ICamera::TrackingEasingPitch)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingPitch);
        const double start = r.m_easingStart[ePitch];
        const bool turning = r.m_followState == 2;
        // A turn approach whose zoom has been switched off leaves the pitch where it is.
        if (!turning || r.m_autoZoomActive) {
            const double target = turning ? r.m_turnTarget[ePitch] : pitchTarget;
            // From 20 toward 60 with a fraction of 0.25 this writes 30.
            SetTrackingPitchAngle(id, start + f * (target - start), ICamera::eTrackingValueCurrent);
            // A changing pitch can change the distance. The manual target follows it, or a
            // distance easing would pull the camera back as soon as the pitch has arrived.
            r.m_manualTarget[eDistance] = r.m_current[eDistance];
        }
    }
    // e: heading, a steady turn or eased along the shorter way.
    if (rotating) {
        // The rotation has priority: a heading easing may be running at the same time, but then it
        // only supplies the origin of the turn.
        SetTrackingHeadingAngle(id, RotationHeading(r, now), ICamera::eTrackingValueCurrent);
    } else if (easing(ICamera::TrackingEasingHeading)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingHeading);
        const double start = r.m_easingStart[eHeading];
        // From 350 toward 10 the shorter way is +20; halfway this is 360, which wraps to 0.
        SetTrackingHeadingAngle(id, WrapHeading(start + CameraUtils::GetShortestTurnRotationAngle180(start, headingTarget) * f),
                                ICamera::eTrackingValueCurrent);
    }
    // f, g: height and distance.
    if (easing(ICamera::TrackingEasingHeight)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingHeight);
        const double target =
            !r.m_autoZoomActive && !demo && !r.m_autoZoomFixedAngle ? r.m_manualTarget[eHeight] : r.m_followTarget[eHeight];
        const double start = r.m_easingStart[eHeight];
        SetTrackingVerticalHeight(id, start - (start - target) * f, ICamera::eTrackingValueCurrent);
    }
    if (easing(ICamera::TrackingEasingDistance)) {
        const double f = GetCurrentEasedFraction(id, ICamera::TrackingEasingDistance);
        const double target = !r.m_autoZoomActive && !demo ? r.m_manualTarget[eDistance] : r.m_followTarget[eDistance];
        const double start = r.m_easingStart[eDistance];
        // From 300 toward 100 with a fraction of 0.5 this writes 200, and the setter recomputes
        // height and ground distance at the present pitch.
        SetTrackingDistance(id, start - (start - target) * f, ICamera::eTrackingValueCurrent);
    }
    // h: redraw.
    if (m_notifyCamera)
        for (int k = 0; k <= 6; ++k)
            if (IsEasing(k, ICamera::TrackingEasingAny))
                m_notifyCamera(id);
}

// ---- Parameters ----

bool CPositionTrackerSceneObject::CreateParameters(int id, bool quiet)
{
    // An existing record is never replaced, as its targets and easings would be lost; false then
    // means that nothing was created.
    if (GetRecord(id))
        return false;
    pz::shared_ptr<TRecord> r = pz::make_shared<TRecord>();
    if (!r)
        return false;
    r->m_cameraId = id;
    // Cyclists get narrower speed bands. At 18 km/h a bicycle is in the second band, from 10 to
    // 20.
    if (NavigatedTransportMode() == qor::ERouteTransportMode_Bike)
        r->m_speedThresholds = pz::Vec4<double>(0, 10, 20, 30);
    if (!m_trackedCameras.insert({id, r}).second)
        return false;
    // Comes after the insertion because the waiting state looks its record up by id. It applies
    // only what was saved under this camera's id. RestoreState asks for quiet creation, since it
    // decodes its own state into the record right away.
    if (!quiet && m_pendingRestore)
        m_pendingRestore(static_cast<unsigned int>(id), this, true);
    return true;
}

// Prefers the mode of the present route, then the default mode of the service; without a service
// it is a car.
int CPositionTrackerSceneObject::NavigatedTransportMode()
{
    CNavigationService* service = SDK::GetNavigationService();
    if (!service)
        return qor::ERouteTransportMode_Car;
    int mode = qor::ERouteTransportMode_Car;
    return service->GetNavigationRouteTransportMode(mode) ? mode : service->GetDefaultRouteTransportMode();
}

// Returns a copy of the ids, so a caller can go through them while entries are added.
pz::vector<int> CPositionTrackerSceneObject::GetTrackingMethodIDs() const
{
    pz::vector<int> ids;
    ids.reserve(m_trackedCameras.size());
    for (const auto& entry : m_trackedCameras)
        ids.push_back(entry.first);
    return ids;
}

namespace {

// The member pointer selects one of the value sets, and a, b and c the channels that go into x, y
// and z. Without a record v stays untouched.
bool Read3(const Tracker::TRecord* r, const Tracker::TValues Tracker::TRecord::*set, int a, int b, int c,
           pz::Vec3<double>& v)
{
    if (!r)
        return false;
    const Tracker::TValues& values = r->*set;
    v = pz::Vec3<double>(values[a], values[b], values[c]);
    return true;
}

} // namespace

bool CPositionTrackerSceneObject::GetCurrentAnglesDistance(int id, pz::Vec3<double>& v) const
{
    return Read3(GetRecord(id), &TRecord::m_current, eHeading, ePitch, eDistance, v);
}
bool CPositionTrackerSceneObject::GetCurrentHeadingHeightGroundDistance(int id, pz::Vec3<double>& v) const
{
    return Read3(GetRecord(id), &TRecord::m_current, eHeading, eHeight, eGroundDistance, v);
}
bool CPositionTrackerSceneObject::GetFollowAnglesDistanceTargets(int id, pz::Vec3<double>& v) const
{
    return Read3(GetRecord(id), &TRecord::m_followTarget, eHeading, ePitch, eDistance, v);
}
bool CPositionTrackerSceneObject::GetTurnAnglesDistanceTargets(int id, pz::Vec3<double>& v) const
{
    return Read3(GetRecord(id), &TRecord::m_turnTarget, eHeading, ePitch, eDistance, v);
}
bool CPositionTrackerSceneObject::GetManualAnglesDistanceTargets(int id, pz::Vec3<double>& v) const
{
    return Read3(GetRecord(id), &TRecord::m_manualTarget, eHeading, ePitch, eDistance, v);
}
bool CPositionTrackerSceneObject::GetManualHeadingHeightGroundDistanceTargets(int id, pz::Vec3<double>& v) const
{
    return Read3(GetRecord(id), &TRecord::m_manualTarget, eHeading, eHeight, eGroundDistance, v);
}

bool CPositionTrackerSceneObject::SetAnglesDistance(int id, const pz::Vec3<double>& v, TValueType type)
{
    // Each setter refuses on its own; the others still write.
    const bool heading = SetTrackingHeadingAngle(id, v.x, type);
    const bool pitch = SetTrackingPitchAngle(id, v.y, type);
    // Distance comes after pitch because, for current values, it derives height and ground
    // distance from the pitch. A pitch of 60 and a distance of 200 end with height 100.
    const bool distance = SetTrackingDistance(id, v.z, type);
    return heading && pitch && distance;
}

bool CPositionTrackerSceneObject::SetCurrentAnglesDistance(int id, const pz::Vec3<double>& v)
{
    return SetAnglesDistance(id, v, ICamera::eTrackingValueCurrent);
}
bool CPositionTrackerSceneObject::SetCurrentAnglesHeight(int id, const pz::Vec3<double>& v)
{
    return SetAnglesDistance(id, v, ICamera::eTrackingValueCurrent);
}
bool CPositionTrackerSceneObject::SetFollowAnglesHeightTargets(int id, const pz::Vec3<double>& v)
{
    return SetAnglesDistance(id, v, ICamera::eTrackingValueFollowTarget);
}
bool CPositionTrackerSceneObject::SetTurnAnglesHeightTargets(int id, const pz::Vec3<double>& v)
{
    return SetAnglesDistance(id, v, ICamera::eTrackingValueTurnTarget);
}
bool CPositionTrackerSceneObject::SetManualAnglesHeightTargets(int id, const pz::Vec3<double>& v, bool alsoCurrent,
                                                               bool keepAutoZoom)
{
    bool ok = SetAnglesDistance(id, v, ICamera::eTrackingValueManualTarget);
    // The manual targets alone let the camera ease there; with alsoCurrent it jumps there at once.
    // keepAutoZoom writes plain current values, while without it the change counts as the user's,
    // which stops the easings and ends the automatic zoom.
    if (alsoCurrent)
        ok = SetAnglesDistance(id, v, keepAutoZoom ? ICamera::eTrackingValueCurrent : ICamera::eTrackingValueUserAdjusted) &&
             ok;
    return ok;
}

bool CPositionTrackerSceneObject::IsTrackingModeActive(int id, bool& active) const
{
    // The answer tells whether the camera has a record, not whether it is tracked; without one,
    // active is left as the caller set it.
    const TRecord* r = GetRecord(id);
    if (r)
        active = r->m_trackingActive;
    return r != nullptr;
}

bool CPositionTrackerSceneObject::SetTrackingModeActive(int id, bool active)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    // State 1 is none of the states that the follow update continues, so a turn approach begun
    // before the pause is forgotten.
    if (!active) {
        StopEasing(id, ICamera::TrackingEasingAll);
        r->m_followState = 1;
    }
    r->m_trackingActive = active;
    return true;
}

bool CPositionTrackerSceneObject::IsFixedHeightTrackingMode(int id, bool& fixed) const
{
    const TRecord* r = GetRecord(id);
    if (r)
        fixed = r->m_fixedHeight;
    return r != nullptr;
}

bool CPositionTrackerSceneObject::SetFixedHeightTrackingMode(int id, bool fixed)
{
    // Only the mode changes here. The placement stays as it is, and the next setter call decides
    // which side is held.
    TRecord* r = GetRecord(id);
    if (r)
        r->m_fixedHeight = fixed;
    return r != nullptr;
}

bool CPositionTrackerSceneObject::IsAutoTrackZoomActive(int id, bool& zoom, bool& rotation) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    zoom = r->m_autoZoomActive;
    rotation = r->m_autoRotationActive;
    return true;
}

bool CPositionTrackerSceneObject::IsTrackingAutoZoomFixedAngle(int id) const
{
    const TRecord* r = GetRecord(id);
    return r && r->m_autoZoomFixedAngle;
}

bool CPositionTrackerSceneObject::SetTrackingAutoZoomFixedAngle(int id, bool fixed)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    // Turning the mode on eases the height while the pitch is left alone; turning it off stops all
    // easings. The heading is not restarted during a rotation, which uses that easing as its
    // origin.
    r->m_autoZoomFixedAngle = fixed;
    if (!fixed)
        return StopEasing(id, ICamera::TrackingEasingAll);
    if (!r->m_autoRotationActive)
        StartEasing(id, -1, ICamera::TrackingEasingHeading);
    StartEasing(id, -1, ICamera::TrackingEasingHeight);
    // Tail starts no height easing while this flag is set, which would keep the camera from
    // following the speed-based height.
    r->m_followStateFlag = false;
    return true;
}

bool CPositionTrackerSceneObject::SetAutoZoomTimeToTurnMSec(int id, double ms)
{
    TRecord* r = GetRecord(id);
    if (!r || !(ms > 0))
        return false;
    r->m_autoZoomTimeToTurn = ms;
    return true;
}

bool CPositionTrackerSceneObject::GetAutoZoomEasingFunction(int id, ICameraView::easingType& curve) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    // The curve is written in both cases; false says that the stored number is not below the
    // number of curves.
    curve = ICameraView::easingType(r->m_autoZoomEasing);
    return r->m_autoZoomEasing < kEasingCurves;
}

bool CPositionTrackerSceneObject::SetAutoZoomEasingFunction(int id, ICameraView::easingType curve)
{
    TRecord* r = GetRecord(id);
    if (!r || !(int(curve) >= 0 && int(curve) < kEasingCurves))
        return false;
    r->m_autoZoomEasing = int(curve);
    return true;
}

bool CPositionTrackerSceneObject::IsTrackingModeDemo(int id, bool& heading, bool& pitch, bool& distance) const
{
    const TRecord* r = GetRecord(id);
    if (!r)
        return false;
    heading = r->m_demoHeading;
    pitch = r->m_demoPitch;
    distance = r->m_demoDistance;
    return true;
}

bool CPositionTrackerSceneObject::SetTrackingModeDemo(int id, bool heading, bool pitch, bool distance)
{
    TRecord* r = GetRecord(id);
    if (!r)
        return false;
    // The demo overwrites the follow targets with random ones. They are set aside when it is
    // turned on and put back when all three flags are off.
    if (heading || pitch || distance) {
        r->m_savedFollowTarget = r->m_followTarget;
    } else {
        StopEasing(id, ICamera::TrackingEasingAll);
        r->m_followState = 1;
        r->m_followTarget = r->m_savedFollowTarget;
    }
    r->m_demoHeading = heading;
    r->m_demoPitch = pitch;
    r->m_demoDistance = distance;
    return true;
}

// ---- The camera's command interface ----

namespace {

// Track command operations and answers.
enum : int {
    kOpRead = 0,
    kOpFollowUpdate = 6,
    kOpNoPosition = 21,
    kAnswerDone = 24,
    kAnswerRefused = 25,
};

// A whole number of metres or milliseconds for the command's value, held within the int range.
int WholeValue(double v)
{
    // NaN is the one value that differs from itself. It becomes 0, because its conversion to int
    // would be undefined.
    if (!(v == v))
        return 0;
    const double limit = double(std::numeric_limits<int>::max());
    return int(std::max(-limit, std::min(limit, v)));
}

// The origin with the identity orientation, used wherever there is nothing to track.
pz::pair<pz::Vec3<double>, pz::Quat<double>> NoPosition()
{
    return pz::pair<pz::Vec3<double>, pz::Quat<double>>(pz::Vec3<double>(0.0, 0.0, 0.0), pz::Quat<double>::Ident());
}

} // namespace

pz::pair<pz::Vec3<double>, pz::Quat<double>> CMapSceneObject::TrackMethod(pz::Vec2<double>&, double&,
                                                                          pz::Vec2<double>&, pz::Vec3<int>&,
                                                                          ICamera::TTrackingEasing)
{
    return NoPosition();
}

ICamera::TTrackedTargetFunction CMapSceneObject::GetTrackMethod()
{
    // The function holds a plain pointer to this object and must not be called after the object is
    // gone.
    return ICamera::TTrackedTargetFunction(
        [this](pz::Vec2<double>& angles, double& distance, pz::Vec2<double>& groundHeight, pz::Vec3<int>& command,
               ICamera::TTrackingEasing easing) {
            return TrackMethod(angles, distance, groundHeight, command, std::move(easing));
        });
}

// What a camera calls to follow the tracker. It runs the command, which may rewrite all four
// references, and returns the tracker's position on the sphere and the view's orientation. The
// second component of the command is the camera's id.
pz::pair<pz::Vec3<double>, pz::Quat<double>> CPositionTrackerSceneObject::TrackMethod(
    pz::Vec2<double>& angles, double& distance, pz::Vec2<double>& groundHeight, pz::Vec3<int>& command,
    ICamera::TTrackingEasing)
{
    if (!m_pMainController)
        return NoPosition();
    const pz::shared_ptr<IScene> scene = m_pMainController->GetScene().first;
    pz::shared_ptr<ICamera> camera;
    if (scene)
        camera = scene->GetCamera(static_cast<unsigned int>(command.y)).first;
    const pz::shared_ptr<C3DCameraView> view = m_pMainController->GetAppropriateView(camera);
    if (!view)
        return NoPosition();
    // Cleared first, so that a failed query leaves an empty rectangle and not that of an earlier
    // view.
    m_ScreenRect = pz::Vec4<int>(0, 0, 0, 0);
    pz::Envelope<int> rect;
    // The envelope's width and height may be negative depending on its direction, so their sizes
    // are taken.
    if (m_pObject && m_pObject->GetScreenRect(rect, view.get()))
        m_ScreenRect = pz::Vec4<int>(rect.left, rect.top, std::abs(rect.Width()), std::abs(rect.Height()));
    DispatchTrackCommand(camera != nullptr, angles, distance, groundHeight, command, view.get());
    // Stays at the origin for a tracker without coordinates; the command then reports that there
    // is no position.
    pz::Vec3<double> position(0.0, 0.0, 0.0);
    if (HasCoordinates())
        if (auto* graphic = dynamic_cast<IGraphicObject*>(m_pObject.get()))
            position = graphic->GetPositionOnSphere(view.get());
    return pz::pair<pz::Vec3<double>, pz::Quat<double>>(position, view->GetTrackingModeOrientation(m_pObject.get()));
}

// Carries out one track command. The first component is the operation and may be replaced by an
// answer, the second is the camera id, and the third is an argument or a result. Angles, distance
// and ground height serve as input for the setters and as output for reads.
void CPositionTrackerSceneObject::DispatchTrackCommand(bool cameraExists, pz::Vec2<double>& angles, double& distance,
                                                       pz::Vec2<double>& groundHeight, pz::Vec3<int>& command,
                                                       ICameraView* view)
{
    int& op = command.x;
    const int id = command.y;
    int& value = command.z;
    TRecord* r = GetRecord(id);
    // The first command of an existing camera creates its record, and that is also when a waiting
    // saved state reaches it.
    if (cameraExists && !r && CreateParameters(id, false))
        r = GetRecord(id);
    // For the placement setters the third component names the value set. It is read here, before
    // an operation can write its result over it.
    const TValueType type = TValueType(value);
    auto readCurrent = [&]() {
        angles = pz::Vec2<double>(r->m_current[eHeading], r->m_current[ePitch]);
        distance = r->m_current[eDistance];
        groundHeight = pz::Vec2<double>(r->m_current[eGroundDistance], r->m_current[eHeight]);
    };
    auto answer = [&](bool done, int doneValue) {
        // Some operations answer through the first component: 24 with a result, or 25 with the
        // value -1.
        op = done ? kAnswerDone : kAnswerRefused;
        value = done ? doneValue : -1;
    };
    // Switches travel as 1 for on and 2 for off, which leaves 0 for a camera without a record.
    auto onOff = [](bool on) { return on ? 1 : 2; };
    // The operations run from 0 to 23 without 21, which is itself an answer. Others get a distance
    // of -1 and zeroed angles.
    const bool known = op >= 0 && op <= 23 && op != kOpNoPosition;
    if (!known) {
        distance = -1.0;
        angles = pz::Vec2<double>(0.0, 0.0);
        groundHeight = pz::Vec2<double>(0.0, 0.0);
    } else if (op == kOpFollowUpdate) {
        // Without a route both stay 0, and a speed of 0 keeps the update away from turn handling.
        double toTurn = 0;
        double speed = 0;
        CNavigationService* service = SDK::GetNavigationService();
        CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
        const bool withRoute = navigation && navigation->IsNavigationWithRoute();
        if (withRoute)
            navigation->GetNextTurnDistanceAndSpeed(toTurn, speed);
        // On a route, a camera that is not in the scene only has its distance adjusted; no follow
        // update is run for it.
        if (withRoute && !cameraExists) {
            if (view)
                view->AdjustDistanceToTrackingObject(distance, angles.y, false);
        } else {
            UpdateFollowDistanceAngles(id, toTurn, speed);
            if (r)
                readCurrent();
            // Works on the distance and pitch just read back, so the view adjusts the result of
            // this update and not the values the camera passed in.
            if (view)
                view->AdjustDistanceToTrackingObject(distance, angles.y, false);
        }
    } else if (cameraExists) {
        double real = 0;
        ICameraView::easingType curve = ICameraView::EasingLinear;
        bool b[3] = {};
        switch (op) {
        case kOpRead:
            if (r)
                readCurrent();
            value = r ? onOff(r->m_autoZoomActive) : 0;
            break;
        case 1: SetTrackingPitchAngle(id, angles.y, type); break;
        case 2: SetTrackingHeadingAngle(id, angles.x, type); break;
        case 3: SetTrackingDistance(id, distance, type); break;
        case 4: SetTrackingVerticalHeight(id, groundHeight.y, type); break;
        case 5: SetTrackingHorizontalGroundDistance(id, groundHeight.x, type); break;
        case 7: value = IsFixedHeightTrackingMode(id, b[0]) ? int(b[0]) : -1; break;
        case 8:
            // Negative values are ignored, as a failed read of the same mode answers -1 and could
            // be sent back unchanged.
            if (value >= 0)
                SetFixedHeightTrackingMode(id, value != 0);
            break;
        case 9: value = GetAutoZoomDistanceMetersToTurn(id, real) ? WholeValue(real) : 0; break;
        case 10: SetAutoZoomDistanceMetersToTurn(id, value); break;
        case 11: value = GetAutoZoomTimeToTurnMSec(id, real) ? WholeValue(real) : 0; break;
        case 12: SetAutoZoomTimeToTurnMSec(id, value); break;
        case 13: value = GetAutoZoomEasingFunction(id, curve) ? int(curve) : -1; break;
        case 14: SetAutoZoomEasingFunction(id, ICameraView::easingType(value)); break;
        case 15: value = r ? onOff(r->m_autoZoomActive) : 0; break;
        case 16:
            // Other numbers change nothing, including the 0 that a read without a record gives.
            if (value == 1 || value == 2)
                SetAutoTrackZoomActive(id, value == 1, false);
            break;
        case 17: value = r ? onOff(r->m_autoRotationActive) : 0; break;
        case 18:
            // The distance component carries a duration in milliseconds here; it is used when the
            // rotation is switched off.
            if (value == 1 || value == 2)
                SetAutoTrackRotationActive(id, value == 1, WholeValue(distance));
            break;
        case 19:
            if (IsTrackingModeDemo(id, b[0], b[1], b[2])) {
                // The three demo flags travel as 1 or 0 in the two angles and the distance, the
                // same places from which operation 20 takes them.
                angles = pz::Vec2<double>(b[0] ? 1.0 : 0.0, b[1] ? 1.0 : 0.0);
                distance = b[2] ? 1.0 : 0.0;
            }
            answer(r != nullptr, 1);
            break;
        case 20: answer(SetTrackingModeDemo(id, angles.x > 0, angles.y > 0, distance > 0), 1); break;
        case 22: answer(r != nullptr, r && r->m_trackingActive ? 1 : 0); break;
        case 23: answer(value >= 0 && SetTrackingModeActive(id, value != 0), value != 0 ? 1 : 0); break;
        default: break;
        }
    }
    // Comes last, so it replaces the operation or answer left by the command above.
    if (!HasCoordinates())
        op = kOpNoPosition;
}

// ---- Saved state ----

// One decoding pass: where its records go and the values of the record being read.
struct CPositionTrackerSceneObject::TStateRecord {
    CPositionTrackerSceneObject* tracker = nullptr;
    int target = 0;
    bool matchId = false;
    int recordId = 0;
    unsigned int recordAutoZoom = 0;
    double heading = 0, pitch = 0, height = 0, groundDistance = 0, distance = 0;
    int applied = 0; // records that reached the target's entry

    bool begin(bool& skip)
    {
        skip = false;
        // Only the id is reset for each record. The other values stay, which lets a field missing
        // from one record take the value of the record before it.
        recordId = 0;
        return true;
    }
    bool map(pz::StructDecoder& d)
    {
        // The field numbers must agree with those EncodeState writes. Field 2 is written as a bool
        // and read as a number, of which only zero or not zero counts.
        return d.add<int>(1, recordId) && d.add<unsigned int>(2, recordAutoZoom) && d.add<double>(3, heading) &&
               d.add<double>(4, pitch) && d.add<double>(5, height) && d.add<double>(6, groundDistance) &&
               d.add<double>(7, distance);
    }
    bool end()
    {
        // A record that belongs to another camera is passed over without ending the pass, so the
        // reader still reaches the right one further on.
        if (tracker->ApplyStateRecord(*this))
            ++applied;
        return true;
    }
};

// With tracking active the saved values become manual targets, and the camera eases toward them.
// Without it they become the current placement at once, and the targets are set to match. False
// means that the record is for another camera or that the camera has no entry.
bool CPositionTrackerSceneObject::ApplyStateRecord(const TStateRecord& s)
{
    const int id = s.target;
    TRecord* r = GetRecord(id);
    if ((s.matchId && s.recordId != id) || !r)
        return false;
    r->m_autoZoomActive = s.recordAutoZoom != 0;
    if (r->m_trackingActive) {
        // Kept so that a single refused value can be put back without losing the others.
        const TValues before = r->m_manualTarget;
        r->m_manualTarget[eHeading] = s.heading;
        r->m_manualTarget[ePitch] = s.pitch;
        r->m_manualTarget[eHeight] = s.height;
        r->m_manualTarget[eGroundDistance] = s.groundDistance;
        r->m_manualTarget[eDistance] = s.distance;
        // Drops any turn approach under way, whose easings belong to the state being replaced.
        r->m_followState = 0;
        // Again through the setters, which hold the values to their ranges; a value they refuse
        // (a pitch of 150, a negative or NaN length) must not stay as written above, or the
        // camera would ease toward it.
        const bool heading = SetTrackingHeadingAngle(id, s.heading, ICamera::eTrackingValueManualTarget);
        const bool height = SetTrackingVerticalHeight(id, s.height, ICamera::eTrackingValueManualTarget);
        const bool distance = SetTrackingDistance(id, s.distance, ICamera::eTrackingValueManualTarget);
        const bool pitch = SetTrackingPitchAngle(id, s.pitch, ICamera::eTrackingValueManualTarget);
        // No setter is called for the ground distance, so it gets the same test here; NaN fails it
        // as well.
        const bool ground = s.groundDistance >= 0;
        const std::pair<int, bool> accepted[] = {
            {eHeading, heading}, {eHeight, height}, {eDistance, distance}, {ePitch, pitch}, {eGroundDistance, ground}};
        for (const auto& a : accepted)
            if (!a.second)
                r->m_manualTarget[a.first] = before[a.first];
        return true;
    }
    SetTrackingHeadingAngle(id, s.heading, ICamera::eTrackingValueCurrent);
    // The pitch goes first because height and distance derive the other sides from it. Distance
    // comes last, so it decides the triangle if the saved sides do not agree.
    SetTrackingPitchAngle(id, s.pitch, ICamera::eTrackingValueCurrent);
    SetTrackingVerticalHeight(id, s.height, ICamera::eTrackingValueCurrent);
    SetTrackingDistance(id, s.distance, ICamera::eTrackingValueCurrent);
    for (int i : {eHeading, ePitch, eDistance, eHeight})
        r->m_manualTarget[i] = r->m_current[i];
    // Taken from the record and not from the current values; a negative or NaN length leaves the
    // target as it was.
    if (s.groundDistance >= 0)
        r->m_manualTarget[eGroundDistance] = s.groundDistance;
    return true;
}

// Reads all records and applies those for the target. With matchId only records saved under the
// target's id count, otherwise each one does and the last wins. The answer tells whether the bytes
// were read to their end, and applied how many records took effect.
bool CPositionTrackerSceneObject::DecodeState(const pz::BinMem& bytes, int target, bool matchId, int* applied)
{
    if (applied)
        *applied = 0;
    if (bytes.GetSize() <= 0)
        return false;
    TStateRecord state;
    state.tracker = this;
    state.target = target;
    state.matchId = matchId;
    // A field missing from the first record keeps what the entry holds, never an unset value;
    // later records keep the previous record's values.
    if (const TRecord* r = GetRecord(target)) {
        // The same set that ApplyStateRecord will write to, so a missing field changes nothing
        // there.
        const TValues& from = r->m_trackingActive ? r->m_manualTarget : r->m_current;
        state.recordAutoZoom = r->m_autoZoomActive ? 1u : 0u;
        state.heading = from[eHeading];
        state.pitch = from[ePitch];
        state.height = from[eHeight];
        state.groundDistance = from[eGroundDistance];
        state.distance = from[eDistance];
    }
    // Read in place: every pass has its own position over the same bytes, which it never writes.
    pz::BinMem in(const_cast<unsigned char*>(bytes.GetBuffer()), static_cast<unsigned long>(bytes.GetSize()), false);
    const pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(state));
    if (!decoder)
        return false;
    // Leftover bytes make the pass incomplete even if the decoder is content. Records applied up
    // to that point stay applied.
    const bool complete = decoder->decode_all(in) == pz::eDone && in.Tell() == in.GetSize();
    if (applied)
        *applied = state.applied;
    return complete;
}

// With a camera, the state goes to that camera whatever id it was saved under. Without one, it
// goes to the first present camera for which it holds a record, and the answer is 1. If there is
// none, it is kept for cameras to come and the answer is 0.
int CPositionTrackerSceneObject::RestoreState(const qor::IDataBuffer& buffer, const qor::ICamera* camera)
{
    // The application's bytes are read where they are; only a state kept pending is copied.
    const long size = buffer.GetBytes() && buffer.GetSize() > 0 ? long(buffer.GetSize()) : 0;
    // A missing or empty buffer becomes an empty stream, which DecodeState refuses.
    const pz::BinMem bytes(const_cast<void*>(buffer.GetBytes()), static_cast<unsigned long>(size), false);
    if (camera) {
        int id = 0;
        if (!CameraIdOf(camera, id))
            return kStateRefused;
        // Created quietly, so that an older waiting state is not applied just before this one.
        if (!GetRecord(id))
            CreateParameters(id, true);
        return DecodeState(bytes, id, false) ? 0 : kStateRefused;
    }
    // An entry takes the state only when its record is there: a pass that merely reads to the end
    // would answer success with nothing applied and keep the state from the later entries.
    for (const int id : GetTrackingMethodIDs()) {
        int applied = 0;
        if (DecodeState(bytes, id, true, &applied) && applied > 0)
            return 1;
    }
    // Kept for the cameras that come later; the latest state replaces an older one, which the
    // application no longer means.
    const pz::shared_ptr<pz::BinMem> kept = pz::make_shared<pz::BinMem>();
    if (kept) {
        // An empty buffer leaves an empty kept state, which replaces the one waiting and applies
        // nothing to later cameras.
        if (bytes.GetSize() > 0)
            kept->Write(bytes.GetBuffer(), static_cast<unsigned long>(bytes.GetSize()));
        // The function owns the copied bytes, since the application's buffer may be gone by then.
        // It receives the tracker as an argument and so does not tie itself to this object.
        m_pendingRestore = [kept](unsigned int id, CPositionTrackerSceneObject* tracker, bool matchId) {
            return tracker->DecodeState(*kept, static_cast<int>(id), matchId);
        };
    }
    return 0;
}

} // namespace qorImpl

// ---- Set-up ----

namespace qorImpl {

namespace {

const char16_t kNavArrow[] = u"navarrow";
const char16_t kGroundObject[] = u"groundObject";
// The source the set-up's failures are recorded under.
const char kSetUpSource[] = "Src/Engine/Src/ApiImpl/MapSceneObjectImpl";

// The built-in quad: a square of side 2 in the plane y = 0, facing up; a lone texture shows on it,
// as does the accuracy circle.
const char kQuadObj[] = "# Qorvane model export: a 2 by 2 square in the y = 0 plane, facing +y, covered by its texture.\r\n"
                        "# Four vertices, four texture coordinates, one normal and two faces; its quad.mtl is not read.\r\n"
                        "mtllib quad.mtl\r\n"
                        "v -1 0 1\r\n"
                        "v 1 0 1\r\n"
                        "v 1 0 -1\r\n"
                        "v -1 0 -1\r\n"
                        "vt 1 0\r\n"
                        "vt 0 0\r\n"
                        "vt 0 1\r\n"
                        "vt 1 1\r\n"
                        "vn 0 1 0\r\n"
                        "usemtl (null)\r\n"
                        "s off\r\n"
                        "f 1/1/1 2/2/1 3/3/1\r\n"
                        "f 4/4/1 1/1/1 3/3/1\r\n";

// The accuracy circle's picture: 256 x 256 at 32 bits, drawn over white of alpha 0 so that the
// icon's transparent parts blend to nothing.
constexpr int kCircleSide = 256;
constexpr uint32 kTransparentWhite = 0x00FFFFFFu;

// API code of a missing service, of a failed allocation or write.
constexpr int kNoResource = -14;
constexpr int kNotFound = -11;

// Null for a scene that is not of the engine's own class; callers answer with kNotFound.
const CScene* EngineScene(const qor::IScene& scene) { return dynamic_cast<const CScene*>(&scene); }

constexpr int kNotSupported = -4;
constexpr int kShortRead = -6;
constexpr int kMissingModel = -36;
constexpr int kOutOfRange = -12;
constexpr int kRefused = -15;

pz::BinMem BytesOf(const qor::DataBuffer& buffer)
{
    pz::BinMem bytes;
    if (const qor::IDataBuffer* data = buffer.getConst())
        if (data->GetSize() > 0)
            bytes.Write(data->GetBytes(), static_cast<unsigned long>(data->GetSize()));
    return bytes;
}

pz::BinMem QuadBytes()
{
    pz::BinMem quad;
    // The string's terminating zero is not part of the model.
    quad.Write(kQuadObj, static_cast<unsigned long>(sizeof kQuadObj - 1));
    return quad;
}

} // namespace

const pz::Vec4<double> CPositionTrackerSceneObject::kAccuracyCircleColor(0.2, 0.6, 1.0, 1.0);

// Creates the node in the given scene, fills it and only then ties it to this object. After a
// failure the caller discards the object, and the destructor removes whatever node was made.
int CMapSceneObject::InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                                  const char16_t* type)
{
    // The tracker arrives with the controller already set and the plain object without it.
    if (!m_pMainController)
        m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return kNoResource;
    const CScene* engine = EngineScene(scene);
    if (!engine)
        return kNotFound;
    m_nSceneId = engine->GetId();
    unsigned long id = ~0ul;
    MainController::TObjectRecord made = m_pMainController->CreateObjectInScene(type, m_nSceneId, id);
    // Returns before the node and its id are stored, so the destructor finds nothing to remove.
    if (const int code = SDK::GetQorFromSphereError(made.second))
        return code;
    m_pObject = made.first;
    m_nObjectId = id;
    // Through the virtual slot: the tracker shows its default arrow for an empty list.
    const int code = SetData(data);
    // The node leads back to this object only after its data was accepted; a half-made object
    // cannot be found through the scene.
    if (!code)
        Adopt();
    return code;
}

CMapSceneObject::TProducedObject CMapSceneObject::Produce(const qor::IList<qor::SceneObjectData>& data,
                                                          const qor::IScene& scene)
{
    CMapSceneObject* object = new (std::nothrow) CMapSceneObjectWithType<eSceneObjectModel>();
    if (!object)
        return {nullptr, kNoResource};
    if (const int code = object->InitInstance(data, scene, kGroundObject)) {
        delete object;
        return {nullptr, code};
    }
    return {object, 0};
}

// The cast holds because Adopt stores a CMapSceneObject pointer. Custom data is untyped, so
// storing a pointer to a derived class could give a wrong address here.
CMapSceneObject* CMapSceneObject::GetSDKObjectFromSphereObject(const ISceneNode* node)
{
    return node ? static_cast<CMapSceneObject*>(node->GetCustomData()) : nullptr;
}

std::shared_ptr<qor::MapSceneObject> CMapSceneObject::GetAPIObject() const
{
    // Asking for the handle throws when no shared pointer holds this object; the caller gets null.
    try {
        return GetApiHandle();
    } catch (const std::bad_weak_ptr&) {
        return nullptr;
    }
}

void CMapSceneObject::Adopt()
{
    m_pObject->SetCustomData(this);
    SCENE_OBJECT_LOG(eInfo).LogA("<%s><%s> Create object %lu", "SDK", PZ_FUNC_NAME, m_nObjectId);
}

CMapSceneObject::~CMapSceneObject()
{
    SCENE_OBJECT_LOG(eInfo).LogA("<%s><%s> Scene obj %lu deleted", "SDK", PZ_FUNC_NAME, m_nObjectId);
    // The node can outlive this object in the scene: it must not lead back here.
    if (m_pObject && m_pObject->GetCustomData() == this)
        m_pObject->SetCustomData(nullptr);
    // The node is looked up again through scene and id, as the scene may already be gone. An id of
    // ~0 means that no node was made.
    if (m_pMainController && m_nObjectId != ~0ul)
        if (const pz::shared_ptr<IScene> scene = m_pMainController->GetScene(m_nSceneId).first)
            scene->RemoveObject(m_nObjectId);
    m_pMainController.reset();
    m_pObject.reset();
}

void CMapSceneObject::Release()
{
    // Logged first, since the id cannot be read after the deletion. When the SDK is no longer
    // valid the object is left as it is.
    SCENE_OBJECT_LOG(eInfo).LogA("<%s><%s> Scene obj %lu deleted", "SDK", PZ_FUNC_NAME, m_nObjectId);
    if (SDK::IsValid())
        delete this;
}

int CMapSceneObject::SetData(const qor::IList<qor::SceneObjectData>& data)
{
    if (!m_pMainController || !m_pObject)
        return kNoResource;
    m_pMainController->UpdateObjectInScene(m_nSceneId, m_nObjectId);
    const int count = data.GetCount();
    // Counts textures alone: for a mesh followed by two textures, these get the indices 0 and 1.
    int texture = 0;
    for (int i = 0; i < count; ++i) {
        const qor::SceneObjectData* item = data.GetItem(i);
        if (!item)
            continue;
        switch (item->format) {
        case qor::ESceneObjectFileFormatObj:
            m_pMainController->AttachMeshToSceneObject<ObjMeshFile>(BytesOf(item->data), m_pObject.get());
            break;
        case qor::ESceneObjectFileFormatIgnored:
            break;
        case qor::ESceneObjectFileFormatTexture:
            // A texture that comes alone has no surface to show on, so the built-in quad is
            // attached before it.
            if (count == 1)
                m_pMainController->AttachMeshToSceneObject<ObjMeshFile>(QuadBytes(), m_pObject.get());
            m_pMainController->AddTextureToSceneObject(BytesOf(item->data), m_pObject.get(), texture++);
            break;
        case qor::ESceneObjectFileFormatGlb: {
            // Keyed by byte count and CRC-32: objects given the same model share one read of it,
            // and the bytes are copied only for a model not read yet.
            const qor::IDataBuffer* bytes = item->data.getConst();
            const MainController::TDataFormatCrc key =
                bytes ? MainController::KeyOf(bytes->GetBytes(), bytes->GetSize()) : MainController::TDataFormatCrc();
            pz::shared_ptr<MeshObjectFile> model = m_pMainController->FindMeshFile(key);
            if (!model)
                model = m_pMainController->AddMeshFile(key, pz::make_shared<GLTFMeshFile>(BytesOf(item->data)));
            m_pMainController->AttachMeshToSceneObject(model, m_pObject.get(), key);
            break;
        }
        // Items before the unsupported one are already attached and stay so.
        default:
            return kNotSupported;
        }
    }
    return 0;
}

int CMapSceneObject::SetCoordinates(const qor::ICoordinates& coordinates)
{
    // Kept even if there is no node or the node refuses the position.
    m_Coordinates.Assign(coordinates);
    // The node reads -1 as standing on the ground.
    const double altitude = coordinates.GetAltitude();
    // An altitude of exactly 0 means the ground and is sent as -1; 12.5 goes through unchanged.
    const float nodeAltitude = altitude == 0.0 ? -1.0f : static_cast<float>(altitude);
    if (!m_pObject)
        return kRefused;
    // Longitude comes first, the reverse of the usual spoken order.
    const pz::Vec2<double> lonLat(coordinates.GetLongitude(), coordinates.GetLatitude());
    return m_pObject->SetPositionAsLongLat(lonLat, nodeAltitude, static_cast<int>(CScene::GetSceneObject(coordinates.GetSceneObject())))
               ? 0
               : kRefused;
}

std::tuple<double, double, double, double> CMapSceneObject::GetOrientation() const
{
    // Without a node the answer is the identity rotation in the order x, y, z, w.
    if (!m_pObject)
        return std::make_tuple(0.0, 0.0, 0.0, 1.0);
    const pz::Quat<double>& q = m_pObject->GetOrientation();
    return std::make_tuple(q.x, q.y, q.z, q.w);
}

int CMapSceneObject::SetOrientation(const std::tuple<double, double, double, double>& orientation)
{
    const pz::Quat<double> q(std::get<0>(orientation), std::get<1>(orientation), std::get<2>(orientation),
                             std::get<3>(orientation));
    return m_pObject && m_pObject->SetOrientation(q) ? 0 : kRefused;
}

void CMapSceneObject::SetVisibility(bool visible)
{
    if (m_pObject)
        m_pObject->Hide(!visible);
}

// An object without a node counts as visible.
bool CMapSceneObject::GetVisibility() const { return !m_pObject || !m_pObject->IsHidden(); }

int CMapSceneObject::SaveState(qor::IDataBuffer&, const qor::ICamera*) const { return kNotSupported; }

int CMapSceneObject::RestoreState(const qor::IDataBuffer&, const qor::ICamera*) { return kNotSupported; }

int CMapSceneObject::SetScaleFactor(double factor)
{
    // Written so that a NaN factor is refused too.
    if (!(factor > 0.0 && factor <= kMaxScaleFactor))
        return kOutOfRange;
    // Stored whether or not there is a node to scale.
    m_dScaleFactor = factor;
    if (m_pObject)
        m_pObject->SetScale(factor);
    return 0;
}

CPositionTrackerSceneObject::TProduced CPositionTrackerSceneObject::Produce(
    const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
    std::shared_ptr<qor::sense::IDataSource> dataSource)
{
    std::shared_ptr<CPositionTrackerSceneObject> tracker = std::make_shared<CPositionTrackerSceneObject>();
    // The tracker holds itself so that it lives until Release or a failed set-up. It must do so
    // before InitInstance, which hands this pointer to the data source and derives the weak
    // references from it.
    tracker->m_pSelf = tracker;
    const int code = tracker->InitInstance(data, scene, std::move(dataSource));
    return {code ? nullptr : tracker, code};
}

// Records the error and drops the self-reference. Without the hold taken in InitInstance, the
// tracker could be destroyed here while its set-up is still running.
int CPositionTrackerSceneObject::FailSetUp(int code)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, code, kSetUpSource, nullptr);
    m_pSelf.reset();
    return code;
}

// Destroys the tracker at once if nobody else holds it, so the caller must not use it afterwards.
void CPositionTrackerSceneObject::Release() { m_pSelf.reset(); }

int CPositionTrackerSceneObject::AccuracyCircleBmp(pz::BinMem& bmp)
{
    icon::CBitmapImpl bitmap;
    if (!bitmap.Create(kCircleSide, kCircleSide, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1))
        return kNoResource;
    uint32* pixels = reinterpret_cast<uint32*>(bitmap.GetImage());
    // Counts by stride, so padding at the row ends is filled as well. Without padding a row has
    // 1024 bytes, which are 256 pixels, and the total is 65536.
    const std::size_t count = std::size_t(bitmap.GetStride() / 4) * std::size_t(kCircleSide);
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = kTransparentWhite;
    // Draws onto the prepared background, so the fill has to come first.
    if (const int code = icon::IconImpl(kAccuracyCircleIcon).Render(static_cast<qor::IBitmap&>(bitmap)))
        return code;
    return bitmap.SaveBMP(bmp) ? 0 : kNoResource;
}

int CPositionTrackerSceneObject::InitInstance(const qor::IList<qor::SceneObjectData>& data, const qor::IScene& scene,
                                              std::shared_ptr<qor::sense::IDataSource> dataSource)
{
    // Keeps this tracker alive through the failure path, which lets go of its self-reference.
    const std::shared_ptr<CPositionTrackerSceneObject> hold = m_pSelf;
    m_pMainController = SDK::GetSphereRender(true).first;
    if (!m_pMainController)
        return FailSetUp(kNoResource);
    const CScene* engine = EngineScene(scene);
    if (!engine)
        return FailSetUp(kNotFound);
    m_nSceneId = engine->GetId();
    // The scene stays while its objects are made, whatever its owners do meanwhile.
    const MainController::TSceneRecord held = m_pMainController->GetScene(m_nSceneId);

    // The accuracy circle is a second node with its own id beside the arrow. The base class knows
    // only the arrow, and the circle never gets custom data that leads back to the tracker.
    MainController::TObjectRecord circle =
        m_pMainController->CreateObjectInScene(kNavArrow, m_nSceneId, m_nAccuracyObjectId);
    if (const int code = SDK::GetQorFromSphereError(circle.second))
        return FailSetUp(code);
    m_pAccuracyObject = circle.first;
    m_pMainController->AttachMeshToSceneObject<ObjMeshFile>(QuadBytes(), m_pAccuracyObject.get());

    pz::BinMem bmp;
    if (const int code = AccuracyCircleBmp(bmp))
        return FailSetUp(code);
    m_pMainController->AddTextureToSceneObject(bmp, m_pAccuracyObject.get(), 0);
    if (auto* graphic = dynamic_cast<IGraphicObject*>(m_pAccuracyObject.get()))
        graphic->SetObjectAutomaticallyVisibleInAllViews(false);
    m_pAccuracyObject->SetColor(kAccuracyCircleColor);

    // Makes the arrow's node and calls SetData, which loads the default model for an empty list.
    // It also ties the arrow to this object.
    if (const int code = CMapSceneObject::InitInstance(data, scene, kNavArrow))
        return FailSetUp(code);

    if (dataSource) {
        const int code = dataSource->addListener(qor::Listener<qor::sense::IDataSourceListener>(m_pSelf),
                                                 qor::sense::ImprovedPosition, qor::List<qor::Parameter>(), false);
        if (code)
            return FailSetUp(code);
    }
    // Stored only after the listener was accepted; a failed set-up never leaves a source behind.
    m_pDataSource = dataSource;

    // The nodes outlive the tracker in the scene: their scales ask it only while it lives.
    const std::weak_ptr<CPositionTrackerSceneObject> self = m_pSelf;
    m_pObject->RegisterAutoScaleFunction(
        [self](const ICamera* camera, const IView* view, const pz::Vec3<double>& position) {
            const std::shared_ptr<CPositionTrackerSceneObject> tracker = self.lock();
            return tracker ? tracker->GetArrowAutoScale(camera, view, position) : 1.0;
        });
    m_pAccuracyObject->RegisterAutoScaleFunction(
        [self](const ICamera* camera, const IView* view, const pz::Vec3<double>& position) {
            const std::shared_ptr<CPositionTrackerSceneObject> tracker = self.lock();
            return tracker ? tracker->GetAccuracyCircleAutoScale(camera, view, position) : 1.0;
        });
    // Both nodes start hidden, whatever was attached to them.
    m_pObject->Hide(true);
    m_pAccuracyObject->Hide(true);

    m_mapRotationMode = qor::EFollowPositionMapRotationPositionHeading;
    m_dFixedHeading = 0.0;
    m_nFlags = static_cast<uint8>((m_nFlags & ~1u) | 2u);
    return 0;
}

int CPositionTrackerSceneObject::SetData(const qor::IList<qor::SceneObjectData>& data)
{
    // Worked out anew at each call, so the flag describes the data given last and not an earlier
    // set.
    m_nFlags = static_cast<uint8>(m_nFlags & ~kOwnTextureFlag);
    if (data.GetCount() > 0) {
        for (int i = 0; i < data.GetCount(); ++i)
            if (const qor::SceneObjectData* item = data.GetItem(i))
                if (item->format == qor::ESceneObjectFileFormatTexture)
                    m_nFlags = static_cast<uint8>(m_nFlags | kOwnTextureFlag);
        return CMapSceneObject::SetData(data);
    }
    pz::StringW path;
    pz::BinFile file;
    // An empty list asks for the default arrow, read from disk and then passed on as a single mesh
    // item.
    if (!pz::System::GetAppropriateFilePath(kDefaultModel, path) || !file.Open(path.GetString(), pz::BinFile::eRead))
        return kMissingModel;
    const long length = file.GetSize();
    CListImpl<qor::SceneObjectData, qor::SceneObjectData> model;
    qor::SceneObjectData* element = model.AppendItem();
    // The buffer is sized with an int, so a longer file is refused instead of having its length
    // cut.
    if (!element || length < 0 || length > long(std::numeric_limits<int>::max()))
        return kNoResource;
    pz::BinMem none;
    // Starts from an empty buffer, which is then sized and filled directly from the file.
    element->data = CDataBuffer::ProduceFrom(none);
    qor::IDataBuffer* buffer = element->data.get();
    const int sized = buffer ? buffer->Reserve(static_cast<int>(length)) : kNoResource;
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, sized, kSetUpSource, nullptr);
    if (sized < 0)
        return kNoResource;
    // A file that delivers fewer bytes than its size is refused; a cut-off mesh is never attached.
    // An empty file skips the read.
    if (length > 0 && file.Read(buffer->GetBytes(), static_cast<unsigned long>(length)) != static_cast<unsigned long>(length))
        return kShortRead;
    element->format = qor::ESceneObjectFileFormatObj;
    return CMapSceneObject::SetData(model);
}

int CPositionTrackerSceneObject::SaveState(qor::IDataBuffer& out, const qor::ICamera* camera) const
{
    int id = 0;
    // A camera that cannot be identified, null included, saves the records of all cameras.
    pz::BinMem blob = EncodeState(CameraIdOf(camera, id) ? &id : nullptr);
    if (CDataBuffer* engine = dynamic_cast<CDataBuffer*>(&out))
        engine->AttachFrom(blob);
    else
        out.SetData(blob.GetBuffer(), static_cast<int>(blob.GetSize()));
    return 0;
}

pz::BinMem CPositionTrackerSceneObject::EncodeState(const int* id) const
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>();
    // An id without a record does not narrow the selection either, so the blob then holds all
    // records.
    const bool one = id && GetRecord(*id);
    for (const auto& entry : m_trackedCameras) {
        if (one && entry.first != *id)
            continue;
        const TRecord& r = *entry.second;
        // Each record gets an encoder of its own over the same stream, so the records simply
        // follow one another. The manual targets are saved and not the momentary values, which may
        // be halfway through an easing.
        pz::StructEncoder encoder{pz::shared_ptr<pz::Stream>(out)};
        // A memory stream refuses bytes only when memory runs out: the blob then ends early,
        // and its reader refuses it as a whole.
        if (!(encoder.begin() && encoder.encode<int>(1, entry.first) && encoder.encode<bool>(2, r.m_autoZoomActive) &&
              encoder.encode<double>(3, r.m_manualTarget[eHeading]) &&
              encoder.encode<double>(4, r.m_manualTarget[ePitch]) &&
              encoder.encode<double>(5, r.m_manualTarget[eHeight]) &&
              encoder.encode<double>(6, r.m_manualTarget[eGroundDistance]) &&
              encoder.encode<double>(7, r.m_manualTarget[eDistance]) && encoder.end()))
            break;
    }
    pz::BinMem blob;
    blob.Write(out->GetBuffer(), static_cast<unsigned long>(out->GetSize()));
    return blob;
}

double CPositionTrackerSceneObject::TrackingValue(const qor::ICamera* camera, int value)
{
    int id = 0;
    const TRecord* r = CameraIdOf(camera, id) ? GetRecord(id) : nullptr;
    if (!r)
        return 0.0;
    // Under the automatic zoom the manual targets do not steer the camera, so the momentary value
    // is given. Otherwise the target is, even while the camera is still on its way to it.
    return r->m_autoZoomActive ? r->m_current[value] : r->m_manualTarget[value];
}

double CPositionTrackerSceneObject::GetTrackingObjectHeading(const qor::ICamera* camera)
{
    return TrackingValue(camera, eHeading);
}

double CPositionTrackerSceneObject::GetTrackingObjectPitch(const qor::ICamera* camera)
{
    return TrackingValue(camera, ePitch);
}

double CPositionTrackerSceneObject::GetTrackingObjectDistance(const qor::ICamera* camera)
{
    return TrackingValue(camera, eDistance);
}

double CPositionTrackerSceneObject::GetTrackingObjectZoomFactor(const qor::ICamera* camera)
{
    const double distance = GetTrackingObjectDistance(camera);
    const CCamera* impl = dynamic_cast<const CCamera*>(camera);
    // Needs an engine camera that has a globe; otherwise the zoom factor is 0.
    CSphere* globe = impl && impl->GetSphereCamera() ? impl->GetSphereCamera()->GetSphere() : nullptr;
    if (!globe)
        return 0.0;
    return ToApiZoom(globe->GetZoomLevelForAltitude(distance, true));
}

// Stretches the globe's levels linearly so that level 20 becomes 98, and level 10 becomes 49.
double CPositionTrackerSceneObject::ToApiZoom(float level)
{
    // In single precision, as the globe's levels are: 10.2 is 49.98 there and rounds to 50.
    const float api = level * 98.0f / 20.0f;
    return static_cast<double>(std::round(api));
}

// Without an engine camera the answer is false and id stays untouched; null is handled the same
// way because the cast of null gives null.
bool CPositionTrackerSceneObject::CameraIdOf(const qor::ICamera* camera, int& id)
{
    const CCamera* impl = dynamic_cast<const CCamera*>(camera);
    if (!impl || !impl->GetSphereCamera())
        return false;
    id = static_cast<int>(impl->GetSphereCamera()->GetCameraID());
    return true;
}

void SetPositionTrackerSceneObjectDataSource(qor::MapSceneObject& object, std::shared_ptr<qor::sense::IDataSource> source)
{
    CMapSceneObject* impl = static_cast<CMapSceneObject*>(object.get());
    // The type is checked before the cast below, which does no check of its own. Other objects are
    // left alone without an error.
    if (!impl || impl->GetType() != eSceneObjectPositionTracker)
        return;
    static_cast<CPositionTrackerSceneObject*>(impl)->SetDataSource(source);
}

} // namespace qorImpl
