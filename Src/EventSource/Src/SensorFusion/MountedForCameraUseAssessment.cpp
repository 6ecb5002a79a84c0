/*
 * Judges from acceleration, rotation, GPS speed and activity whether the device sits upright in a
 * mount inside a vehicle, and whether it is in portrait. CalculateMFCUInfo gathers votes from one
 * sample per call, and after six calls AggregateMFCUInfo turns them into verdicts kept in the
 * members. The voting methods read those verdicts back, which gives them hysteresis. SetGPSData
 * and SetActivity drive the in-car state on their own schedule, and that state also looks at the
 * mount and verticality verdicts. In always-fixed mode the voting is bypassed and a constant
 * positive result is returned.
 */
#include <EventSource/SensorFusion/MountedForCameraUseAssessment.h>

#include <EventSource/SensorFusion/Device.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

namespace {
using Vec = pz::Vec3<float>;

// Votes needed out of a window of six.
constexpr uint32_t kMountMajority = 3;
// Faster than this (m/s) only in a vehicle.
constexpr float kMountVehicleSpeed = 5.0f;
// How long (s) a fast fix keeps the device counted as in a vehicle.
constexpr double kMountFastRecent = 30.0;

// Takes the largest single axis, not the vector length: (1, 1, 1) gives 1, not 1.73. The limits in
// CalcMountState are therefore per-axis limits.
float MountLargestMagnitude(const Vec& v) { return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z))); }

bool MountIsWalking(EActivityTrackerStatus a)
{
    return a == eActivityWalking || a == eActivityRunning || a == eActivityCycling;
}
} // namespace

void MountedForCameraUseAssessment::Reset(bool alwaysFixed)
{
    m_counters.Reset();
    // A negative speed fails the moving test in CalcInCarState, so the in-car state cannot be
    // entered before a fast GPS reading arrives.
    m_speed = -1.0f;
    m_lastFastTime = -0.05;
    m_accuracy = 36.0f;
    m_activity = eActivityUnknown;
    m_alwaysFixed = alwaysFixed;
    if (alwaysFixed) {
        m_mount = eMounted;
        m_orientation = eOrientationAlongX;
        m_verticality = eUpright;
        m_inCar = eInCar;
        m_info.valid = true;
        m_info.mountedForCameraUse = true;
        m_info.portrait = false;
    } else {
        m_mount = eMountUndecided;
        m_orientation = eOrientationUndecided;
        m_verticality = eVerticalityUndecided;
        m_inCar = eInCarUndecided;
        m_info.valid = false;
        m_info.mountedForCameraUse = false;
        m_info.portrait = true;
    }
}

TMountInfo MountedForCameraUseAssessment::CalculateMFCUInfo()
{
    // The verdicts are written again on each call because SetActivity can still clear m_inCar in
    // this mode.
    if (m_alwaysFixed) {
        m_mount = eMounted;
        m_verticality = eUpright;
        m_inCar = eInCar;
        m_info.valid = true;
        m_info.mountedForCameraUse = true;
        m_info.portrait = false;
        m_info.time = m_device.GetLatestSensorTimestamp();
        return m_info;
    }
    if (m_device.IsAccOperational()) {
        EMounted mount = eMountUndecided;
        CalcMountState(mount);
        if (mount == eMounted)
            ++m_counters.mountedVotes;
        else if (mount == eNotMounted)
            ++m_counters.notMountedVotes;
        EVOrientation orientation = eOrientationUndecided;
        EVerticality verticality = eVerticalityUndecided;
        // False means gravity could not be isolated, so the sample votes on neither orientation
        // nor verticality.
        if (CalcVerticalState(orientation, verticality)) {
            if (orientation == eOrientationAlongY)
                ++m_counters.orientation1Votes;
            else if (orientation == eOrientationAlongX)
                ++m_counters.orientation2Votes;
            if (verticality == eUpright)
                ++m_counters.verticality1Votes;
            else if (verticality == eNotUpright)
                ++m_counters.verticality2Votes;
        }
    }
    // A window is six samples whether or not the accelerometer could vote on them.
    ++m_counters.mountSamples;
    ++m_counters.orientationSamples;
    ++m_counters.verticalitySamples;
    // The sixth call closes the window; until then the previous m_info goes out unchanged, with
    // its old time. If the accelerometer was down for three of the six samples, at most three
    // votes exist and no majority can form.
    if (m_counters.mountSamples > 5 && m_counters.orientationSamples > 5 && m_counters.verticalitySamples > 5) {
        AggregateMFCUInfo();
        m_info.time = m_device.GetLatestSensorTimestamp();
        m_counters.Reset();
    }
    return m_info;
}

void MountedForCameraUseAssessment::CalcMountState(EMounted& vote) const
{
    const float ha = MountLargestMagnitude(m_device.GetAccelerometer().GetSignalHiPass());
    const float hg = MountLargestMagnitude(m_device.GetGyroscope().GetSignalHiPass());
    const bool loose = m_device.GetIsDeviceLoose();
    // Two sets of limits give the hysteresis. With ha = 1.8 and hg = 0.3 the movement is moderate
    // but not quiet: a mounted verdict is confirmed, a not-mounted one is kept, and an undecided
    // one casts no vote.
    const bool quiet = ha < 1.2f && hg < 0.35f && !loose;
    if (ha < 2.4f && hg < 0.7f && !loose) {
        // Moderate movement keeps a mounted verdict but is not enough to reach one.
        if (m_mount == eMounted)
            vote = eMounted;
        else if (m_mount == eNotMounted)
            vote = quiet ? eMounted : eNotMounted;
        else
            vote = quiet ? eMounted : eMountUndecided;
    } else {
        vote = eNotMounted;
    }
}

bool MountedForCameraUseAssessment::CalcVerticalState(EVOrientation& orientation, EVerticality& verticality) const
{
    const InertialSensor& acc = m_device.GetAccelerometer();
    const Vec s = acc.GetSignalSmoothed() - acc.GetSignalBias();
    const float cx = s.x * s.x, cy = s.y * s.y;
    const float h = cx + cy;
    const float n = h + s.z * s.z;
    // Gravity alone, within about 10 % of 1 g (squared bounds).
    if (!(n > 76.937096f && n < 120.2142029968768f))
        return false;
    // Tilt is judged by gravity's share in the x-y plane. For s = (0, 8.2, 5.4), h is 67.24 and n
    // is 96.4, a share of about 0.70: enough to stay upright, too little to become upright.
    const bool strong = h > 69.48382f || h / n > 0.8f;
    if (h > 50.20205382903578f || h / n > 0.64f) {
        const Vec& g = m_device.GetGyroscope().GetSignalSmoothed();
        // Rotation about x or y moves gravity between the axes, so the axis choice is withheld
        // while verticality is still judged. A gyroscope that is not operational counts as not
        // turning.
        const bool turning = m_device.IsGyroOperational() && std::max(std::fabs(g.x), std::fabs(g.y)) >= 0.05f;
        if (turning)
            orientation = eOrientationUndecided;
        else if (cx > 4.0f * cy)
            orientation = eOrientationAlongX;
        else if (cy > 4.0f * cx)
            orientation = eOrientationAlongY;
        else
            orientation = eOrientationUndecided;
        if (m_verticality == eUpright)
            verticality = eUpright;
        else if (m_verticality == eNotUpright)
            verticality = strong ? eUpright : eNotUpright;
        else
            verticality = strong ? eUpright : eVerticalityUndecided;
    } else {
        orientation = eOrientationUndecided;
        verticality = eNotUpright;
    }
    return true;
}

void MountedForCameraUseAssessment::AggregateMFCUInfo()
{
    bool mountDecided = true;
    // The comparison is strict, so four of six votes are needed. A three to three split keeps the
    // old verdict but leaves this window undecided.
    if (m_counters.mountedVotes > kMountMajority)
        m_mount = eMounted;
    else if (m_counters.notMountedVotes > kMountMajority)
        m_mount = eNotMounted;
    else
        mountDecided = false;

    if (m_counters.orientation1Votes > kMountMajority)
        m_orientation = eOrientationAlongY;
    else if (m_counters.orientation2Votes > kMountMajority)
        m_orientation = eOrientationAlongX;

    bool verticalityDecided = true;
    if (m_counters.verticality1Votes > kMountMajority)
        m_verticality = eUpright;
    else if (m_counters.verticality2Votes > kMountMajority)
        m_verticality = eNotUpright;
    else
        verticalityDecided = false;

    // Once true, the flag survives a lost mount or in-car verdict; here only a not-upright verdict
    // clears it. While verticality is undecided it is left as it was.
    if (m_verticality == eNotUpright)
        m_info.mountedForCameraUse = false;
    else if (m_verticality == eUpright)
        m_info.mountedForCameraUse = m_info.mountedForCameraUse || (m_mount == eMounted && m_inCar == eInCar);

    // Portrait also has hysteresis: it flips only on a verdict for the opposite axis, so an
    // undecided orientation changes nothing.
    if (m_info.portrait)
        m_info.portrait = m_orientation != eOrientationAlongX;
    else
        m_info.portrait = m_orientation == eOrientationAlongY;

    // Validity asks for a majority in this very window, not just a verdict carried over from an
    // earlier one. Orientation has no say in it.
    m_info.valid = mountDecided && verticalityDecided && m_device.IsAccOperational();
    m_info.time = m_device.GetLatestSensorTimestamp();
}

void MountedForCameraUseAssessment::SetGPSData(float speed, float horizontalAccuracy)
{
    m_speed = speed;
    m_accuracy = horizontalAccuracy;
    if (speed > kMountVehicleSpeed) {
        // Stamped with the device's sensor time, the same clock CalcInCarState compares against.
        m_lastFastTime = m_device.GetLatestSensorTimestamp();
        // Too fast for walking: an earlier walking verdict is stale.
        m_activity = eActivityUnknown;
    }
    CalcInCarState();
}

void MountedForCameraUseAssessment::SetActivity(EActivityTrackerStatus activity)
{
    m_activity = activity;
    CalcInCarState();
}

void MountedForCameraUseAssessment::CalcInCarState()
{
    // If the last fast reading came at 100 s, it counts as recent up to and including 130 s. This
    // bridges stops at lights and in traffic.
    const bool recent = m_device.GetLatestSensorTimestamp() <= m_lastFastTime + kMountFastRecent;
    const bool moving = m_speed > kMountVehicleSpeed && m_accuracy < 175.0f && recent;
    const bool mountedCam = m_verticality == eUpright && m_mount == eMounted;
    const bool walking = MountIsWalking(m_activity);
    // Leaving the vehicle (or never having been in one) invalidates the learnt frame.
    const auto leave = [this]() {
        m_device.ResetDeviceMatrixPersistence();
        m_inCar = eNotInCar;
    };
    // Entry needs a fast, recent and reasonably accurate reading. Staying in needs less: a low
    // speed alone does not end it, and an upright mounted device stays in the car even after the
    // fast reading has aged.
    if (m_inCar != eInCar) {
        if (walking || !moving)
            leave();
        else
            m_inCar = eInCar;
    } else if (walking || (!recent && !mountedCam)) {
        leave();
    }
}

} // namespace sf
} // namespace esm
