// The fusion engine's measurement step: a position record checked, projected over the receiver's
// latency and improved, the inertial state seeded from it, the Kalman update, and the estimated
// errors fed back into the inertial state.
#include <EventSource/SensorFusion/SensorFusion.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace sf {

namespace {

constexpr double kFixDegreesPerRadian = 57.29577951308232;
constexpr float kFixPi = static_cast<float>(M_PI);
// The receiver reports where it was this long ago (s).
constexpr float kReceiverLatency = 0.33f;
// Satellite data this old (s) lets the filter diverge; the fusion then starts over.
constexpr float kDivergenceAge = 4.58f;
// Up to this age (s) the estimated biases go to m_device. In satellite mode the divergence test
// returns earlier, so this limit takes effect in non-satellite mode.
constexpr float kBiasAge = 7.5f;

// A NaN passes through both comparisons and comes out as NaN.
float ClampFix(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
double ClampFix(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

} // namespace

// Multiplies a factor for accuracy (0 to 1), one for agreement with the reference speed (0 to 2)
// and one for the speed itself (0.5 to 2), and caps the product at 1. Speed 10, reference 20 and
// accuracy 10 give r = 2, e = 0.65, g = 1 and c = 1, so 0.65.
float TPositionData::GetGPSSpeedTrustScore(bool nonSatelliteMode, float referenceSpeed) const
{
    const float v = speed;
    if (nonSatelliteMode || v <= -1e-5f)
        return 0.0f;
    const float g = v < 5.0f ? 0.5f : (v > 20.0f ? 2.0f : 0.1f * v);
    float e = 2.0f;
    if (!(referenceSpeed < 2.0f && v < 2.0f)) {
        // The ratio is turned to be at least 1, so too fast and too slow count alike. A zero on
        // one side makes it infinite, which ends in e = 0 unless the speeds differ by less than 2.
        // The curve below falls from 2 near r = 1.1 to 0 at r = 3.
        float r = std::fabs(referenceSpeed / v);
        if (r < 1.0f)
            r = 1.0f / r;
        if (std::fabs(referenceSpeed - v) < 2.0f || r < 1.1f)
            e = 2.0f;
        else if (r > 3.0f)
            e = 0.0f;
        else
            e = ClampFix(0.55f * r * r - 3.4f * r + 5.25f, 0.0f, 2.0f);
    }
    const float a = accuracy;
    const float c = a >= 70.0f ? 0.0f : (a < 10.0f ? 1.0f : (a - 70.0f) / -60.0f);
    const float score = c * e * g;
    return score < 0.0f ? 0.0f : std::min(score, 1.0f);
}

// Runs one position record through the whole measurement step. The order matters: checks against
// the previous fix, projection, ImproveGPSValues, seeding of the inertial state where it lacks
// values, then the Kalman update and its feedback. Records turned away return early with a code
// that tells why.
int32_t SensorFusion::ProcessGPSData(const TPositionData& p)
{
    float dt = 1.0f;
    if (m_lastPosition.time > -1e-5) {
        dt = static_cast<float>(p.time - m_lastPosition.time);
        // More than a second back in time means the clock was set back, so the fusion restarts.
        // After a fix at 100, one at 98.5 resets and one at 99.5 is merely ignored; neither is
        // processed further.
        if (dt < -1.0f) {
            Reset(false);
            return eIgnored;
        }
        if (dt < 1e-5f)
            return eIgnored;
    }
    m_satellite.SetTimestep(dt);

    // Unusable coordinates wipe both states, so the next good fix seeds the inertial state anew.
    if (!p.valid || !CoordinatesInBounds(p.position.latitude, p.position.longitude)) {
        m_satellite = NavigationState();
        m_inertial = NavigationState();
        return eInvalidPosition;
    }
    if (!ValidCoordinates(p.position.latitude, p.position.longitude))
        return eInvalidInput;

    // Age, jump and jump course are taken before the device and m_lastPosition learn of this fix;
    // later they would be measured against the fix itself.
    const float gpsAge = m_device.GetTimeSinceLastGPSUpdate();
    m_jump = m_lastPosition.position.DistanceBetween(p.position);
    m_jumpCourse = m_lastPosition.position.CourseBetween(p.position);
    bool resetRequest = false;

    if (dt < 0.1f && m_jump < 1e-5f)
        return eIgnored;
    m_lastPosition.satelliteTime = m_device.GetPresentTimestamp();

    const bool satellite = p.IsGPSPosition();
    if (satellite) {
        // A poor fix is dropped when it is no better than the current accuracy and its jump lies
        // within four times its own error. With accuracy 80 against a current 50, a jump of 200 m
        // is rejected (320 > 200) and one of 400 m goes on.
        if (p.accuracy > 70.0f && 4.0f * p.accuracy > m_jump && p.accuracy > m_accuracy - 1e-5f)
            return eRejected;
        // The reset comes before this fix's accuracy is taken, so that the restarted fusion
        // carries it and not the reset's default.
        if (std::fabs(p.time - m_latestSensorTime) > 10.0)
            Reset(false);
        // The old accuracy is kept as the start of a ramp: UpdateFusedAccuracies moves the output
        // from it to the new one.
        m_prevAccuracy = m_accuracy;
        m_fusedPosition.accuracy = m_accuracy;
        m_accuracy = std::max(3.0f, p.accuracy);
        AdvanceSensorTime(p.time);
        // Inertial values grown from coarse non-satellite positions are dropped, so that this fix
        // seeds them below.
        if (m_nonSatelliteMode)
            m_inertial = NavigationState();
        m_nonSatelliteMode = false;
    } else {
        // Once satellite coordinates exist, another source is taken only when it lies over 35 m
        // away and the satellite data is more than 30 s old.
        if (m_satellite.CoordinatesValid() && !(m_jump > 35.0f && gpsAge > 30.0f))
            return eRejected;
        m_prevAccuracy = m_accuracy;
        m_fusedPosition.accuracy = m_accuracy;
        m_accuracy = p.accuracy > 100.0f ? p.accuracy : 100.0f;
        m_nonSatelliteMode = true;
        m_lastPosition = p;
        m_lastPosition.satelliteTime = m_device.GetPresentTimestamp();
    }

    // Where the receiver is now, not where it measured.
    const double d = kReceiverLatency * p.speed;
    // At 20 m/s the shift is 6.6 m along the course. Latitude and longitude are in radians; the
    // east part is divided by the cosine of the latitude because meridians draw together towards
    // the poles.
    const double lat = p.position.latitude;
    m_satellite.SetPosition(TLatLon(lat + d / kEarthRadius * std::cos(p.course),
                                    p.position.longitude + d / (kEarthRadius * CosLatitude(lat)) * std::sin(p.course)));
    m_satellite.SetAltitude(static_cast<float>(p.altitude));
    m_satellite.SetSpeed(p.speed);
    m_satellite.SetCourse(p.course);

    // Must run before the steps below, which use the second speed and course and the displacement
    // speed it works out.
    ImproveGPSValues(p, resetRequest);
    m_mount.SetGPSData(m_satellite.GetSpeed2(), p.accuracy);

    float filterAccuracy = m_accuracy;
    // The loaded heading gets one try per full reset, at the first slow fix that is accurate
    // enough, and is used if the vehicle is still near the loaded position. Accuracy 100 allows
    // 200 m, accuracy 20 allows 150 m. The try counts even when the distance fails.
    if (!m_savedHeadingTried && m_accuracy < 140.0f && m_satellite.GetSpeed() < 4.0f) {
        if (m_satellite.GetPosition().DistanceBetween(m_loadedPosition) < std::max(150.0f, 2.0f * m_accuracy)) {
            m_satellite.SetCourse(m_loadedHeading);
            m_satellite.SetCourse2(m_loadedHeading);
            m_inertial.SetCourse(m_loadedHeading);
            m_inertial.SetCourse2(m_loadedHeading);
            m_savedHeadingUsed = true;
            filterAccuracy = 5.0f;
        }
        m_savedHeadingTried = true;
    }

    const float trust = p.GetGPSSpeedTrustScore(m_nonSatelliteMode, m_displaceSpeed);
    // A well-supported speed makes the filter take the fix as more accurate: 20 becomes 5 and 50
    // becomes 10, while 3 stays 3. m_accuracy itself, used for the output, is not touched.
    if (trust > 0.95f) {
        if (filterAccuracy >= 5.0f && filterAccuracy < 35.0f)
            filterAccuracy = 5.0f;
        else if (filterAccuracy >= 35.0f && filterAccuracy < 70.0f)
            filterAccuracy = 10.0f;
    }

    if (satellite) {
        const TLatLon& s = m_satellite.GetPosition();
        // The device gets the projected position. The accelerations and turn rate read back here
        // serve ImproveGPSValues at the next fix, unless UpdatePosition has zeroed them for age by
        // then.
        m_device.ProcessGPSData(p.time, s.latitude, s.longitude, filterAccuracy, m_satellite.GetSpeed(), trust,
                                m_satellite.GetCourse());
        m_device.GetGPSHistory(m_satLongAcc, m_satLatAcc, m_satTurnRate);
    }

    // The inertial state starts from the satellite state when it has no coordinates or has drifted
    // too far from the fixes. Clearing the flags makes the two blocks below seed speed and course
    // again in this same call.
    if (!m_inertial.CoordinatesValid() || resetRequest) {
        ResetDynamics(filterAccuracy);
        m_inertial.CopyLatLonAltFrom(m_satellite);
        if (resetRequest) {
            m_speedInitialised = m_courseInitialised = false;
            m_courseAnchor = TLatLon();
            m_displaceCourse = 0.0f;
        }
    }

    if ((!m_speedInitialised || std::isnan(m_inertial.GetSpeed())) && satellite && p.speed > -1e-5f) {
        const float s = std::max(0.0f, m_satellite.GetSpeed2());
        m_inertial.SetSpeed(s);
        m_inertial.SetSpeed2(s);
        m_fusedPosition.speed = s;
        m_speedInitialised = true;
    }

    if (!m_courseInitialised || std::isnan(m_inertial.GetCourse())) {
        // Candidates in order of preference; the first above zero wins. A course of 0 stands for
        // unknown, and a NaN fails the comparison, so a broken inertial course is passed over too.
        const float candidates[] = {satellite ? m_satellite.GetCourse() : 0.0f, m_satellite.GetCourse2(), m_jumpCourse,
                                    m_inertial.GetCourse()};
        for (const float c : candidates) {
            if (c > 1e-5f) {
                m_inertial.SetCourse(c);
                m_inertial.SetCourse2(c);
                m_fusedPosition.course = static_cast<float>(c * kFixDegreesPerRadian);
                m_courseInitialised = true;
                break;
            }
        }
    }

    if (!m_device.GetFrame().OriDnInit())
        m_inertial.SetSpeed(std::max(0.0f, m_satellite.GetSpeed2()));
    // Without both sensors nothing else turns the inertial course, so it follows the satellite
    // course, but above 2 m/s, where that course means something.
    if ((!m_device.IsAccAvailableForNav() || !m_device.IsGyroAvailableForNav()) && m_satellite.GetCourse2() > 1e-5f &&
        m_satellite.GetSpeed2() > 2.0f) {
        m_inertial.SetCourse(m_satellite.GetCourse2());
        m_inertial.SetCourse2(m_satellite.GetCourse2());
    }

    // The filter compares the two states, so seeding must be finished. The feedback follows at
    // once, before the inertial state is moved again.
    m_filter.PerformKalmanUpdate(m_inertial, m_satellite);
    PerformKalmanFeedback();

    if (!satellite)
        return eProcessed;
    // Stored at the end because ImproveGPSValues still needs the previous fix's speed and
    // position.
    m_lastPosition = p;
    m_lastPosition.satelliteTime = m_device.GetPresentTimestamp();
    return eProcessed;
}

// Settles the second position, speed and course of the satellite state from the reported values,
// the displacement between fixes and the earlier speed estimate. It also updates the speed
// estimate and the saved heading, and tells through resetRequest whether the inertial state must
// be seeded again.
void SensorFusion::ImproveGPSValues(const TPositionData& p, bool& resetRequest)
{
    bool trusted = p.CanBeTrusted();
    bool reject = false;
    bool reset = false;
    const float jump = m_jump;

    // A short hop against the reported course while braking: the receiver jumped back.
    if (p.speed < 5.0f && m_satLongAcc < -0.2f && jump > 2.5f && jump < 25.0f && p.course > 1e-5f &&
        std::fabs(WrapAngleDifference(p.course - m_jumpCourse)) > 3.0f * kFixPi / 4.0f) {
        // A rejected fix keeps the earlier second position and is given speed 0 further down.
        reject = true;
        if (!m_satellite.CoordinatesValid())
            m_satellite.SetPosition2(m_satellite.GetPosition());
    } else {
        m_satellite.SetPosition2(m_satellite.GetPosition());
        // The allowed distance grows with speed and error: speed 10 and accuracy 20 give 4 * (10 +
        // 35) = 180 m. The floors of 5 and 35 keep it from falling below 160 m.
        if (m_inertial.CoordinatesValid())
            reset = m_inertial.GetPosition().DistanceBetween(m_satellite.GetPosition2()) >
                    4.0f * (std::max(p.speed, 5.0f) + std::max(m_accuracy, 35.0f));
    }

    m_satellite.SetAltitude2(m_satellite.GetAltitude());
    const float step = m_satellite.GetTimestep();
    m_displaceSpeed = 0.0f;
    m_satellite.SetSpeed2(p.speed);
    // A hop of 30 m in 2 s gives 15 m/s. For steps of 10 s or more the displacement speed stays 0.
    if (step > 1e-5f && step < 10.0f)
        m_displaceSpeed = std::max(0.0f, jump / step);

    if (p.speed < -1e-5f) {
        // With no reported speed the lower of displacement and earlier estimate is taken, so a
        // jumping position cannot produce a high speed.
        if (step > 1e-5f && m_speedEstimate > -1e-5f)
            m_satellite.SetSpeed2(std::min(m_displaceSpeed, m_speedEstimate));
        if (p.course < -1e-5f && std::fabs(p.altitude) < 1e-5 && std::fabs(p.accuracy - 5.0f) < 1e-5f && step > 1e-5f &&
            m_speedEstimate <= -1e-5f)
            m_satellite.SetSpeed2(m_displaceSpeed);
    }

    // A receiver that reports 0 while the fixes keep moving fast has lost its speed.
    if (std::fabs(p.speed) < 1e-5f && m_lastPosition.speed > 12.5f && m_displaceSpeed > 10.0f &&
        m_speedEstimate > -1e-5f) {
        m_satellite.SetSpeed2(std::min(m_displaceSpeed, m_speedEstimate));
        // Withdrawing trust keeps the false 0 out of the speed estimate.
        trusted = false;
    }

    // Coming to a halt, the lower speed counts: reported 1.5 with displacement 0.8 gives 0.8, and
    // the reported value does not become the estimate.
    if (m_satLongAcc < -0.2f && p.speed > 1e-5f && p.speed < 2.0f && m_displaceSpeed > -1e-5f && m_displaceSpeed < 2.0f) {
        m_satellite.SetSpeed2(std::min(p.speed, std::fabs(m_displaceSpeed)));
        trusted = m_displaceSpeed > p.speed;
    }

    if (reject)
        m_satellite.SetSpeed2(0.0f);

    if (trusted && p.speed > -1e-5f && p.speed < 400.0f) {
        // The estimate before this one is kept because CheckStationarity judges stops and starts
        // by it.
        m_prevSpeedEstimate = m_speedEstimate;
        m_speedEstimate = p.speed;
    } else if (!m_device.IsAccAvailableForNav() && m_inertial.GetSpeed() > 2.0f) {
        m_prevSpeedEstimate = m_speedEstimate;
        // Without a trusted speed or a usable accelerometer the estimate may fall to the inertial
        // speed but not rise.
        m_speedEstimate = std::min(m_speedEstimate, m_inertial.GetSpeed());
    }

    const float gpsCourse = m_satellite.GetCourse();
    const bool satellite = p.IsGPSPosition();
    if (reset || !satellite)
        m_courseAnchor = TLatLon();

    const TLatLon& position2 = m_satellite.GetPosition2();
    if (satellite) {
        if (m_courseAnchor.ValidCoordinates()) {
            // The anchor stays put until the vehicle is far enough away for the direction between
            // the two points to outweigh the position error: 16 m at accuracy 8, at least 10 and
            // at most 50.
            if (m_courseAnchor.DistanceBetween(position2) > ClampFix(2.0f * p.accuracy, 10.0f, 50.0f)) {
                m_displaceCourse = m_courseAnchor.CourseBetween(position2);
                m_courseAnchor = position2;
                // The heading is not saved before the loaded one has had its try, and then only
                // for a device in a car.
                if (m_mount.GetDeviceIsInCar() && m_savedHeadingTried) {
                    m_savedPosition = m_lastPosition.position;
                    m_savedHeading = m_displaceCourse;
                }
            }
        } else {
            m_displaceCourse = 0.0f;
            m_courseAnchor = position2;
        }
    }

    bool adopt = true;
    if (gpsCourse <= 1e-5f) {
        adopt = reject;
    } else if (m_satellite.GetCourse2() > 1e-5f &&
               std::fabs(WrapAngleDifference(m_satellite.GetCourse2() - gpsCourse)) > kFixPi / 2.0f &&
               m_device.GetTimeSinceLastGPSUpdate() < 1.5f) {
        // The reported course turned over within a fix: trust neither it nor the displacement.
        m_satellite.SetCourse2(0.0f);
        m_displaceCourse = 0.0f;
        m_courseAnchor = position2;
        adopt = reject;
    } else if (m_displaceCourse > 1e-5f && p.accuracy < 11.0f) {
        const float delta = std::fabs(WrapAngleDifference(m_displaceCourse - gpsCourse));
        const float v2 = m_satellite.GetSpeed2();
        // The reported course may differ from the displacement by up to 45 degrees at any speed,
        // up to 90 from 1 m/s and up to 135 from 2 m/s; beyond that it is accepted between 2 and 5
        // m/s. A rejected fix adopts it regardless, to reach the early return below.
        adopt = reject || delta <= kFixPi / 4.0f ||
                (v2 >= 1.0f && (delta <= 3.0f * kFixPi / 4.0f || v2 <= 5.0f) && (delta <= kFixPi / 2.0f || v2 >= 2.0f));
        // A negative displacement speed marks movement against the reported course.
        if (delta > kFixPi / 2.0f && m_displaceSpeed > -1e-5f)
            m_displaceSpeed = -m_displaceSpeed;
    }

    if (adopt) {
        m_courseReference = position2;
        m_satellite.SetCourse2(gpsCourse);
        if (reject) {
            resetRequest = reset;
            return;
        }
    } else if (m_courseReference.DistanceBetween(position2) < 50.0f || (gpsCourse < 1e-5f && m_displaceCourse > 1e-5f)) {
        // The displacement course steps in, even as 0 for unknown, and a new baseline begins at
        // this position.
        m_satellite.SetCourse2(m_displaceCourse);
        m_displaceCourse = 0.0f;
        m_courseAnchor = position2;
    }

    // The fixes run against the inertial course at low speed: the vehicle turned round.
    if (m_inertial.GetCourse() > 1e-5f && m_satellite.GetCourse2() > 1e-5f && m_speedEstimate > 2.0f &&
        m_satellite.GetSpeed2() < 10.0f &&
        std::fabs(WrapAngleDifference(m_inertial.GetCourse() - m_satellite.GetCourse2())) > 3.0f * kFixPi / 4.0f) {
        m_inertial.SetPitch(0.0f);
        // With the flags cleared, ProcessGPSData seeds speed and course from the satellite values
        // right after this method returns.
        m_speedInitialised = m_courseInitialised = false;
        if (m_mount.GetDeviceIsMountedForCameraUse())
            ResetDynamics(0.0f);
    }
    resetRequest = reset;
}

void SensorFusion::PerformKalmanFeedback()
{
    // The estimated errors by index: 0 to 2 latitude, longitude and altitude, 3 speed, 4 pitch, 5
    // course, 6 forward acceleration, 7 pitch rate, 8 turn rate.
    const double* x = m_filter.GetX();
    const float gpsAge = m_device.GetTimeSinceLastGPSUpdate();
    // A large course error together with a large position error, or satellite data that is too
    // old, counts as divergence. No correction is applied then; the wiped inertial state is seeded
    // by the next accepted fix.
    if (!m_nonSatelliteMode &&
        ((std::fabs(x[5]) > 0.5 && std::fabs(x[0] + x[1]) * kEarthRadius > 10.0) || gpsAge > kDivergenceAge)) {
        ResetDynamics(0.0f);
        m_inertial = NavigationState();
        m_speedInitialised = m_courseInitialised = false;
        return;
    }

    const float step = m_satellite.GetTimestep();
    // Sensor corrections are taken over in calm motion with closely spaced fixes and are otherwise
    // 0. The gyroscope ones also need a speed estimate of at least 5 m/s and hardly any turning.
    const float accCorrection =
        m_device.IsAccAvailableForNav() && step <= 2.33f && std::fabs(m_satLongAcc) <= 0.8f ? static_cast<float>(x[6])
                                                                                          : 0.0f;
    const bool gyroUsable =
        m_device.IsGyroAvailableForNav() && step <= 2.33f && std::fabs(m_satTurnRate) <= 0.04f && m_speedEstimate >= 5.0f;
    const float gyroPitchCorrection = gyroUsable ? static_cast<float>(x[7]) : 0.0f;
    const float gyroTurnCorrection = gyroUsable ? static_cast<float>(x[8]) : 0.0f;

    double dSpeed = ClampFix(x[3], -2.0, 2.0);
    // A positive correction may not exceed the inertial speed: an error of 3 is first cut to 2,
    // and at a speed of 1.2 to 1.2.
    if (dSpeed > 0.0)
        dSpeed = std::min(dSpeed, static_cast<double>(std::max(0.0f, m_inertial.GetSpeed())));
    // 0.25 rad is about 14 degrees, the largest angle step one fix can cause.
    const double dPitch = ClampFix(x[4], -0.25, 0.25);
    double dCourse = ClampFix(x[5], -0.25, 0.25);
    // At a near standstill the course cannot be observed, so its error is discarded.
    if (m_inertial.IsAzimuthUnknown() || m_inertial.IsQuasiStationary() || m_speedEstimate < 0.55f)
        dCourse = 0.0;

    m_inertial.ApplyCorrections(x[0], x[1], x[2], dSpeed, dPitch, dCourse);
    LimitSpeedAndAngles(0.0f);
    if (m_device.GetTimeSinceLastGPSUpdate() < kBiasAge)
        m_device.ProcessKalmanBias(m_inertial.GetPitch2(), accCorrection, gyroPitchCorrection, gyroTurnCorrection);
    // The smoother gets the same steps that were just applied, so PerformTrackSmooth can hold them
    // back from the output and spare it a jump.
    m_smoother.SetCorr(m_device.GetLatestSensorTimestamp(), x[0], x[1], x[2], dSpeed, dCourse);
}

} // namespace sf
} // namespace esm
