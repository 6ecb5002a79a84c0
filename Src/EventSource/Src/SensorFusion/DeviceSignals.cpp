// The device's signals: sample intake, clocks, sensor usability and the vehicle-frame outputs,
// the compass against the satellite course, bias feedback, the filter's noise levels and the
// inertial assessments.
#include <EventSource/SensorFusion/Device.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace esm {
namespace sf {

namespace {
// A sensor silent for longer than this (s) while another one speaks is in outage.
constexpr double kSilentOutage = 1.0;
constexpr float kSignalGravity = 9.8067f;
// One and a half gravities.
constexpr float kSignalTransvLimit = 14.71005f;
constexpr double kSignalTwoPi = 2.0 * M_PI;
// A compass heading older than this (s) no longer counts.
constexpr double kSignalHeadingRecent = 5.0;

using Vec = pz::Vec3<float>;

float ClampSignal(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// Runs only when another sensor delivers, so if all fall silent together nothing is marked. A
// sensor already unusable is skipped, and a gap of exactly 1 s still passes.
void OutageWhenSilent(InertialSensor& sensor, double t)
{
    if (sensor.GetCanBeUsedForOrientation() && t - sensor.GetSensorTimestamp() > kSilentOutage)
        sensor.SetOutage();
}
} // namespace

// Starts the sensors and clocks afresh. The mounting axes, the attitude and m_mfcuMode are not
// touched here; ResetDeviceAngles clears those.
void Device::ResetDevice(bool smartphone, bool sensorsPermitted)
{
    m_positionSensorData.ResetCurrentValues();
    m_accelerometer.ResetCurrentValues();
    m_gyroscope.ResetCurrentValues();
    m_smartphoneMode = smartphone;
    m_sensorsPermitted = sensorsPermitted;
    // Negative times mean that nothing has arrived yet.
    m_presentTimestamp = m_latestSensorTimestamp = m_accPeakTimestamp = -0.05;
    m_brakeMinimum = 0.0f;
    m_brakeMinimumTime = -0.5;
    m_brakeReboundTime = -0.5;
    m_latestHeading.time = -0.05;
    m_latestHeading.heading = -0.05;
}

bool Device::ProcessGPSData(double t, double lat, double lon, float accuracy, float speed, float trust,
                            float azimuth)
{
    // Later position-history lookups are made for this time, so each of the three intake methods
    // sets it, whether or not its sample is then accepted.
    m_latestSensorTimestamp = t;
    OutageWhenSilent(m_accelerometer, t);
    OutageWhenSilent(m_gyroscope, t);
    return m_positionSensorData.PutSensorData(t, lat, lon, accuracy, speed, trust, azimuth);
}

bool Device::ProcessAccData(double t, float x, float y, float z, bool plausible)
{
    m_latestSensorTimestamp = t;
    OutageWhenSilent(m_gyroscope, t);
    return m_accelerometer.PutSensorData(t, pz::Vec3<float>(x, y, z), plausible);
}

bool Device::ProcessRotData(double t, float x, float y, float z, bool plausible)
{
    m_latestSensorTimestamp = t;
    OutageWhenSilent(m_accelerometer, t);
    return m_gyroscope.PutSensorData(t, pz::Vec3<float>(x, y, z), plausible);
}

bool Device::IsAccOperational() const { return m_accelerometer.GetCanBeUsedForOrientation(); }

// The gyroscope counts only together with the accelerometer, because turn rates are taken about
// the gravity direction the accelerometer measures.
bool Device::IsGyroOperational() const
{
    return m_accelerometer.GetCanBeUsedForOrientation() && m_gyroscope.GetCanBeUsedForOrientation();
}

pz::Vec3<float> Device::GetAccDelayedWithoutBias() const
{
    return m_accelerometer.GetSignalDelayed() - m_accelerometer.GetSignalBias();
}

pz::Vec3<float> Device::GetRotDelayedWithoutBias() const
{
    return m_gyroscope.GetSignalDelayed() - m_gyroscope.GetSignalBias();
}

bool Device::ProcessHdgData(const THeadingData& heading)
{
    // The slack of 1e-5 lets through a heading that rounding has pushed just past 0 or 2 pi. A
    // refused heading leaves the previous one in place.
    if (heading.time < -1e-5 || heading.heading < -1e-5 || heading.heading > kSignalTwoPi + 1e-5)
        return false;
    m_latestHeading = heading;
    return true;
}

// Each call with true restarts the assessment, so the vehicle frame reads as not initialised until
// the next down candidate is blended in.
void Device::ProcessSensorPermission(bool permitted)
{
    m_sensorsPermitted = permitted;
    if (permitted)
        m_frame.ResetAsessmentVector();
}

float Device::GetTimeSinceLastGPSUpdate() const
{
    const double fix = m_positionSensorData.GetSensorTimestamp();
    // With no fix yet the age is the largest float, so a caller comparing it with a limit sees a
    // very old fix and needs no special case.
    if (fix < 1e-5)
        return std::numeric_limits<float>::max();
    return static_cast<float>(m_presentTimestamp - fix);
}

bool Device::IsGPSAccuracyLow() const
{
    const double fix = m_positionSensorData.GetSensorTimestamp();
    return fix < 1e-5 || m_positionSensorData.GetPosVar() > 1225.0f || m_presentTimestamp - fix > 7.5;
}

bool Device::GetGPSHistory(float& acc, float& lat, float& turn) const
{
    return m_positionSensorData.GetEstimatedAccRot(m_latestSensorTimestamp, acc, lat, turn);
}

bool Device::GetGPSAzimuth(float& azimuth) const
{
    // Written even when the result is false; an azimuth of 0 counts as none.
    azimuth = m_positionSensorData.GetAzimuth();
    return azimuth > 1e-5f;
}

// Stricter than the gyroscope's check: it also needs m_mfcuMode and a known D. ResetDeviceAngles
// clears both, which takes the accelerometer out of navigation for a while.
bool Device::IsAccAvailableForNav() const
{
    return m_sensorsPermitted && m_accelerometer.GetCanBeUsedForNavigation() && m_mfcuMode && m_frame.OriDnInit();
}

bool Device::IsGyroAvailableForNav() const { return m_sensorsPermitted && IsGyroOperational(); }

uint32_t Device::IsVehicleAccAvailable() const
{
    if (!IsAccOperational())
        return eVehicleFrameAccUnusable;
    return m_frame.OriDnInit() ? eVehicleFrameAvailable : eVehicleFrameNotInitialised;
}

uint32_t Device::IsVehicleRotAvailable() const
{
    if (!IsGyroOperational())
        return eVehicleFrameSensorsUnusable;
    return m_frame.OriDnInit() ? eVehicleFrameAvailable : eVehicleFrameNotInitialised;
}

void Device::FillVFAccNoiseData(TSFAccelerationData& data) const
{
    const Vec& n = m_accelerometer.GetSignalNoise();
    // Noise is a spread without a sign, so it is projected with absolute values; signed terms
    // could cancel and make a noisy axis look quiet.
    m_frame.TransformToVehicleFrame(n.x, n.y, n.z, true, data.forwardNoise, data.lateralNoise, data.transversalNoise);
}

void Device::TransformRotFromDFToVF(TSFRotationRateData& data) const
{
    // The values below are filled in whatever the status is, so a reader has to look at status
    // before using them.
    data.status = IsVehicleRotAvailable();
    data.valid = true;
    const Vec& w = m_gyroscope.GetSignalSmoothed();
    m_frame.TransformToVehicleFrame(w.x, w.y, w.z, false, data.roll, data.pitch, data.turnRate);
    const Vec& n = m_gyroscope.GetSignalNoise();
    m_frame.TransformToVehicleFrame(n.x, n.y, n.z, true, data.rollNoise, data.pitchNoise, data.turnRateNoise);
}

bool Device::GetIsDeviceLoose() const
{
    if (!m_accelerometer.GetCanBeUsedForOrientation())
        return false;
    if (m_gyroscope.GetCanBeUsedForOrientation())
        return m_accelerometer.GetIsLoose() || m_gyroscope.GetIsLoose();
    return m_accelerometer.GetIsLoose();
}

bool Device::GetMagneticAzimuth(float& heading, float& accuracy) const
{
    heading = static_cast<float>(m_latestHeading.heading);
    accuracy = static_cast<float>(m_latestHeading.accuracy);
    // Both outputs are written before this check. The time difference is absolute, so a heading
    // stamped up to 5 s ahead of the latest sample counts as well.
    return std::fabs(m_latestSensorTimestamp - m_latestHeading.time) <= kSignalHeadingRecent && m_latestHeading.heading >= -1e-5;
}

// Gives the satellite course minus the compass heading, but only on a straight run, since the two
// are not taken at the same moment. On failure the difference is 0.
bool Device::CompareMagneticAndGPSAzimuth(float& difference) const
{
    difference = 0.0f;
    float acc = 0.0f, lat = 0.0f, turn = 0.0f;
    if (!GetGPSHistory(acc, lat, turn))
        return false;
    if (std::fabs(turn) > 0.04f)
        return false;
    // A second check for turning, by the rate about gravity; it is skipped without a gyroscope.
    if (IsGyroOperational() &&
        std::fabs(GetAccDelayedWithoutBias().DotProduct(GetRotDelayedWithoutBias())) / kSignalGravity > 0.1f)
        return false;
    const double a = m_positionSensorData.GetAzimuth();
    if (std::fabs(m_latestSensorTimestamp - m_latestHeading.time) > kSignalHeadingRecent || m_latestHeading.heading < -1e-5 ||
        a <= 1e-5)
        return false;
    double d = a - m_latestHeading.heading;
    // Both angles lie in [0, 2 pi], so one turn either way suffices; the bound keeps a corrupt
    // value from looping.
    if (std::fabs(d) <= 50.0) {
        // The result lies just above 0 and up to 2 pi: course 0.1 and heading 6.2 give -6.1, then
        // about 0.18. Equal angles give 2 pi, not 0, so a caller must read values near either end
        // as agreement.
        while (d <= 1e-5)
            d += kSignalTwoPi;
        while (d > kSignalTwoPi + 1e-5)
            d -= kSignalTwoPi;
    }
    difference = static_cast<float>(d);
    return true;
}

// Feeds the filter's corrections back into the sensor biases. A sensor not available for
// navigation has its bias replaced by Vec() and its correction zeroed, so the last step then
// leaves that bias as it is.
void Device::ProcessKalmanBias(float, float accCorrection, float, float gyroCorrection)
{
    if (IsAccAvailableForNav()) {
        // Limits what one call can do: a correction of 0.5 shifts the bias by at most 0.25 along
        // F.
        accCorrection = ClampSignal(accCorrection, -0.25f, 0.25f);
    } else {
        m_accelerometer.SetSignalBias(Vec());
        accCorrection = 0.0f;
    }
    if (IsGyroAvailableForNav()) {
        gyroCorrection = ClampSignal(gyroCorrection, -0.1f, 0.1f);
    } else {
        m_gyroscope.SetSignalBias(Vec());
        gyroCorrection = 0.0f;
    }
    // The confidence starts at 3, so D must have gathered more than 2 units of weight before its
    // axes may steer the biases.
    if (m_frame.GetDnVectorNum() > 5.0f) {
        // The forward axis carries the acceleration bias, the down axis the turn-rate bias.
        m_accelerometer.SetSignalBias(m_accelerometer.GetSignalBias() - m_frame.GetFwdVector() * accCorrection);
        m_gyroscope.SetSignalBias(m_gyroscope.GetSignalBias() - m_frame.GetDownVector() * gyroCorrection);
    }
}

// At standstill or walking pace, lets the gyroscope bias drift towards the smoothed rate, provided
// x or y carries more than 0.67 of gravity. With gravity mainly along z the bias is left alone.
void Device::ProcessZUPTBias(float speed)
{
    if (speed > 2.0f || speed < -1e-5f)
        return;
    // Only about the axis gravity falls along can a still gyroscope be told from a turning one.
    constexpr float kGravityAxis = 6.570488834381104f;
    const Vec& l = m_accelerometer.GetSignalLoPass();
    int axis;
    if (std::fabs(l.x) > kGravityAxis)
        axis = 0;
    else if (std::fabs(l.y) > kGravityAxis)
        axis = 1;
    else
        return;
    const Vec hiPass = m_gyroscope.GetSignalHiPass();
    const Vec& noise = m_gyroscope.GetSignalNoise();
    const float h = axis == 0 ? hiPass.x : hiPass.y;
    const float n = axis == 0 ? noise.x : noise.y;
    // Both the high-pass rate and the noise must be tiny, or a slow turn would be learned as bias.
    // Each call moves the bias by 2 percent, so after 50 calls about 36 percent of an old error is
    // left.
    if (std::fabs(h) < 0.002f && n < 0.001f)
        m_gyroscope.SetSignalBias(m_gyroscope.GetSignalBias() * 0.98f + m_gyroscope.GetSignalSmoothed() * 0.02f);
}

double Device::GetAccNoiseMagnitude() const
{
    constexpr double kCeiling = 96.23;
    const double m = m_accelerometer.GetSignalNoiseSmoothMagnitude();
    // An unusable sensor gets the ceiling, which leaves it hardly any say in the filter. The
    // negated comparison catches a NaN too, and a noise of 0 counts as not measured rather than as
    // perfect.
    if (!IsAccAvailableForNav() || !(m > 1e-9))
        return kCeiling;
    // Right after a peak the filter trusts the accelerometer more.
    const double v = m * 6.25 * (IsAccPeakRecent() ? 0.75 : 6.25);
    return std::min(kCeiling, std::max(0.003, v));
}

double Device::GetAccNoiseBias() const
{
    return IsAccAvailableForNav() ? m_accelerometer.GetSignalNoise().z * 0.0001 : 0.0;
}

double Device::GetGyroNoiseMagnitude() const
{
    constexpr double kCeiling = 9.87;
    const double m = m_gyroscope.GetSignalNoiseSmoothMagnitude();
    if (!m_sensorsPermitted || !IsGyroOperational() || !(m > 1e-9))
        return kCeiling;
    return std::min(kCeiling, std::max(0.00003, 1.73 * m));
}

double Device::GetGyroNoiseBias() const
{
    if (!IsGyroAvailableForNav())
        return 0.0;
    const Vec& n = m_gyroscope.GetSignalNoise();
    return std::min(n.x, n.y) * 0.0001;
}

void Device::UpdateAccPeakTimestamp()
{
    if (!IsAccAvailableForNav())
        return;
    // Gravity is taken out along D before projecting on F, so a D that is slightly off does not
    // leak as much of it into the forward part.
    const Vec a = m_accelerometer.GetSignalSmoothed() - m_accelerometer.GetSignalBias() - m_frame.GetDownVector() * kSignalGravity;
    if (std::fabs(a.DotProduct(m_frame.GetFwdVector())) > 2.0f)
        m_accPeakTimestamp = m_presentTimestamp;
}

// Returns the forward acceleration, limited to one gravity, and reports a rebound when it turns
// positive soon after hard braking. The braking minimum and its times persist between calls, so
// calls must follow sample order. Example: -5 at 10 s stamps the rebound time; +0.5 at 11 s sets
// rebound and clears the minimum. Rebound stays set for positive values until 12 s.
float Device::AssessINSForwardAcc(float, bool& rebound)
{
    rebound = false;
    if (!IsAccAvailableForNav())
        return 0.0f;
    // Smartphone mode starts with a default forward axis, so a known D is enough there.
    const bool ready = m_smartphoneMode ? m_frame.OriDnInit() : m_frame.OriFwdInit() && m_frame.OriDnInit();
    float h = 0.0f;
    bool clampedLow = false, clampedHigh = false;
    if (ready) {
        const Vec a = m_accelerometer.GetSignalRaw() - m_accelerometer.GetSignalBias() - m_frame.GetDownVector() * kSignalGravity;
        const float f = a.DotProduct(m_frame.GetFwdVector());
        clampedLow = f <= -kSignalGravity;
        clampedHigh = f >= kSignalGravity;
        h = ClampSignal(f, -kSignalGravity, kSignalGravity);
    }
    const double t = m_latestSensorTimestamp;
    // Read before the minimum is updated. The first sample at the limit still stamps the rebound
    // time, later ones do not, so a signal stuck at the limit cannot keep the window open.
    const bool wasFloor = m_brakeMinimum <= -kSignalGravity;
    if (h < -1e-5f && h < m_brakeMinimum) {
        m_brakeMinimum = h;
        m_brakeMinimumTime = t;
    }
    // A minimum not undercut for 4 s is forgotten, so old braking cannot pair with a much later
    // acceleration.
    if (t - m_brakeMinimumTime > 4.0) {
        m_brakeMinimum = 0.0f;
    } else if (t - m_brakeMinimumTime < 4.0 && m_brakeMinimum < -3.0f && (h < -1e-5f || clampedHigh) &&
               !(clampedLow && wasFloor)) {
        m_brakeReboundTime = t;
    }
    m_lastFwdAcc = h;
    if (t - m_brakeReboundTime < 2.0 && h > 1e-5f) {
        rebound = true;
        m_brakeMinimum = 0.0f;
    }
    return h;
}

float Device::AssessINSLateralAcc() const
{
    if (!IsAccAvailableForNav() || !m_frame.OriFwdInit())
        return 0.0f;
    const Vec a = m_accelerometer.GetSignalRaw() - m_accelerometer.GetSignalBias();
    // Gravity is not subtracted: L is built as D x F, so gravity all but drops out of this
    // projection.
    return ClampSignal(a.DotProduct(m_frame.GetLatVector()), -kSignalGravity, kSignalGravity);
}

float Device::AssessINSTransvAcc() const
{
    // Gravity stays in this value, so an unavailable sensor reports one gravity, the same as a
    // vehicle at rest.
    if (!IsAccAvailableForNav())
        return kSignalGravity;
    const Vec a = m_accelerometer.GetSignalRaw() - m_accelerometer.GetSignalBias();
    return ClampSignal(a.DotProduct(m_frame.GetDownVector()), -kSignalTransvLimit, kSignalTransvLimit);
}

float Device::AssessINSTurnRate() const
{
    if (!IsGyroAvailableForNav())
        return 0.0f;
    const Vec w = m_gyroscope.GetSignalRaw() - m_gyroscope.GetSignalBias();
    const Vec a = m_accelerometer.GetSignalSmoothed() - m_accelerometer.GetSignalBias();
    // Projecting on measured gravity needs no mounting axes, so this works before D is known.
    return w.DotProduct(a) / kSignalGravity;
}

float Device::AssessINSTurnRateNoGyro(float speed) const
{
    // Keeps the division away from tiny speeds. Above the limit the rate is lateral acceleration
    // over speed: 2 m/s2 at 10 m/s is 0.2 rad/s.
    if (!IsAccAvailableForNav() || !(speed > 0.55f))
        return 0.0f;
    return AssessINSLateralAcc() / speed;
}

} // namespace sf
} // namespace esm
