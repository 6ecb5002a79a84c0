#pragma once
// A simulated drive for the sensor fusion tests: a vehicle at rest, accelerating, driving
// straight, turning, braking hard and stopping, with its exact ground truth, 1 Hz satellite fixes
// (noise, two outages) and 100 Hz specific force and rotation rate in a device frame rotated
// against the vehicle, with bias, noise and optional disorders. All noise comes from one seed.
//
// Frames: the vehicle frame is x forward, y left, z up; at rest the specific force is
// (0, 0, +g). A left turn has a positive rotation rate about z and a falling course (courses run
// clockwise from north, in radians). Device signals are R (vehicle signal) + bias + noise, where
// R turns vehicle axes into device axes.
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace qortest {

struct FusionTruth {
    double latitude, longitude; // radians
    double speed;               // m/s
    double course;              // radians, clockwise from north, in [0, 2 pi)
    double longitudinalAcc;     // m/s2 along the vehicle's x axis
    double yawRate;             // rad/s about the vehicle's z axis (left positive)
};

struct FusionFix {
    double time;
    double latitude, longitude; // radians
    float accuracy;             // m
    float speed;                // m/s
    float course;               // radians, clockwise from north
};

struct FusionImuSample {
    double time;
    std::array<float, 3> force; // specific force, m/s2
    std::array<float, 3> rate;  // rotation rate, rad/s
};

struct FusionTrajectoryConfig {
    uint32_t seed = 1;
    double startLatitude = 0.8;  // radians
    double startLongitude = 0.2; // radians
    double startCourse = 0.5;    // radians
    // Device against vehicle: yaw about z, then pitch about y, then roll about x (radians).
    double deviceYaw = 0.7, devicePitch = -0.3, deviceRoll = 0.2;
    std::array<float, 3> forceBias{{0.05f, -0.08f, 0.1f}};
    std::array<float, 3> rateBias{{0.002f, -0.001f, 0.003f}};
    float forceNoise = 0.05f; // standard deviation, m/s2
    float rateNoise = 0.002f; // rad/s
    float fixNoise = 3.0f;    // metres per axis
    float speedNoise = 0.2f;  // m/s
    bool gnssGaps = true;     // no fixes in [25 s, 30 s) and [40 s, 50 s)
    bool shaking = false;     // 8 Hz shaking of 3 m/s2 in [12 s, 16 s)
    bool tumbling = false;    // the device turns over at 2 rad/s about its x axis in [33 s, 36 s)
    bool outOfOrder = false;  // every 50th inertial sample swapped with its successor
    bool equalTimes = false;  // every 70th inertial sample repeats its predecessor's time
};

class FusionTrajectory {
public:
    static constexpr double kG = 9.80665;
    static constexpr double kEarthRadius = 6371010.0;
    static constexpr double kDuration = 60.0;
    static constexpr double kImuStep = 0.01;
    // Phase ends in seconds: rest, acceleration (2 m/s2 to 20 m/s), straight, a left turn of a
    // quarter circle at 20 m/s, hard braking (-5 m/s2 to 0), stop.
    static constexpr double kRestEnd = 5, kAccelEnd = 15, kStraightEnd = 30, kTurnEnd = 40, kBrakeEnd = 44;
    static constexpr double kAccel = 2.0, kBrake = -5.0, kCruise = 20.0;
    static constexpr double kTurnRate = M_PI / 2 / (kTurnEnd - kStraightEnd);

    explicit FusionTrajectory(const FusionTrajectoryConfig& config = FusionTrajectoryConfig()) : m_config(config)
    {
        m_deviceFromVehicle = Rotation(config.deviceYaw, config.devicePitch, config.deviceRoll);
        Generate();
    }

    const FusionTrajectoryConfig& Config() const { return m_config; }
    const std::vector<FusionFix>& Fixes() const { return m_fixes; }
    const std::vector<FusionImuSample>& Imu() const { return m_imu; }
    // The device-from-vehicle rotation, row-major, outside the tumbling window.
    const std::array<double, 9>& DeviceFromVehicle() const { return m_deviceFromVehicle; }

    // The exact state at time t (0 <= t <= 60).
    FusionTruth Truth(double t) const
    {
        FusionTruth s{};
        // Along-track distance, speed and acceleration, phase by phase.
        double along = 0, speed = 0, acc = 0;
        const double tAcc = Clamp(t, kRestEnd, kAccelEnd) - kRestEnd;
        along += 0.5 * kAccel * tAcc * tAcc;
        speed = kAccel * tAcc;
        if (t >= kRestEnd && t < kAccelEnd)
            acc = kAccel;
        const double tCruise = Clamp(t, kAccelEnd, kTurnEnd) - kAccelEnd;
        along += kCruise * tCruise;
        const double tBrake = Clamp(t, kTurnEnd, kBrakeEnd) - kTurnEnd;
        along += kCruise * tBrake + 0.5 * kBrake * tBrake * tBrake;
        if (t >= kTurnEnd) {
            speed = kCruise + kBrake * tBrake;
            if (t < kBrakeEnd)
                acc = kBrake;
        }
        s.speed = speed;
        s.longitudinalAcc = acc;
        s.yawRate = t >= kStraightEnd && t < kTurnEnd ? kTurnRate : 0.0;

        // Position in a local east-north plane: straight to the turn, a circular arc, straight.
        const double c0 = m_config.startCourse;
        const double straight1 = 0.5 * kAccel * (kAccelEnd - kRestEnd) * (kAccelEnd - kRestEnd) +
                                 kCruise * (kStraightEnd - kAccelEnd);
        double east, north, course;
        if (along <= straight1) {
            east = along * std::sin(c0);
            north = along * std::cos(c0);
            course = c0;
        } else {
            const double e1 = straight1 * std::sin(c0), n1 = straight1 * std::cos(c0);
            const double radius = kCruise / kTurnRate;
            const double turned = std::min(along - straight1, radius * M_PI / 2) / radius;
            // A left turn: the course falls; the centre lies to the left of the course.
            const double ce = e1 - radius * std::cos(c0), cn = n1 + radius * std::sin(c0);
            course = c0 - turned;
            east = ce + radius * std::cos(course);
            north = cn - radius * std::sin(course);
            const double rest = along - straight1 - radius * turned;
            if (rest > 0) {
                east += rest * std::sin(course);
                north += rest * std::cos(course);
            }
        }
        s.course = std::fmod(course + 4 * M_PI, 2 * M_PI);
        s.latitude = m_config.startLatitude + north / kEarthRadius;
        s.longitude = m_config.startLongitude + east / (kEarthRadius * std::cos(m_config.startLatitude));
        return s;
    }

    // Noise-free vehicle-frame signals at t: specific force (m/s2) and rotation rate (rad/s).
    std::pair<std::array<double, 3>, std::array<double, 3>> VehicleSignals(double t) const
    {
        const FusionTruth s = Truth(t);
        return {{{s.longitudinalAcc, s.speed * s.yawRate, kG}}, {{0.0, 0.0, s.yawRate}}};
    }

    static std::array<double, 3> Apply(const std::array<double, 9>& m, const std::array<double, 3>& v)
    {
        return {{m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                 m[6] * v[0] + m[7] * v[1] + m[8] * v[2]}};
    }
    static std::array<double, 9> Transposed(const std::array<double, 9>& m)
    {
        return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
    }

private:
    static double Clamp(double t, double lo, double hi) { return t < lo ? lo : (t > hi ? hi : t); }
    static std::array<double, 9> Multiply(const std::array<double, 9>& a, const std::array<double, 9>& b)
    {
        std::array<double, 9> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
        return r;
    }
    // Axes of the vehicle expressed in the device: the transpose of yaw, pitch, roll applied to
    // the device.
    static std::array<double, 9> Rotation(double yaw, double pitch, double roll)
    {
        const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
        const double cr = std::cos(roll), sr = std::sin(roll);
        const std::array<double, 9> z{{cy, -sy, 0, sy, cy, 0, 0, 0, 1}};
        const std::array<double, 9> y{{cp, 0, sp, 0, 1, 0, -sp, 0, cp}};
        const std::array<double, 9> x{{1, 0, 0, 0, cr, -sr, 0, sr, cr}};
        return Transposed(Multiply(Multiply(z, y), x));
    }

    void Generate()
    {
        std::mt19937 rng(m_config.seed);
        std::normal_distribution<double> unit(0.0, 1.0);
        const int steps = static_cast<int>(kDuration / kImuStep + 0.5);
        m_imu.reserve(steps + 1);
        for (int k = 0; k <= steps; ++k) {
            const double t = k * kImuStep;
            auto signals = VehicleSignals(t);
            std::array<double, 9> rot = m_deviceFromVehicle;
            double tumbleRate = 0;
            if (m_config.tumbling && t >= 33 && t < 36) {
                // Turning about the device's own x axis by 2 rad/s since 33 s.
                const double a = 2.0 * (t - 33);
                rot = Multiply(std::array<double, 9>{{1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)}},
                               rot);
                tumbleRate = 2.0;
            }
            if (m_config.shaking && t >= 12 && t < 16)
                signals.first[2] += 3.0 * std::sin(2 * M_PI * 8 * t);
            std::array<double, 3> f = Apply(rot, signals.first);
            std::array<double, 3> w = Apply(rot, signals.second);
            w[0] += tumbleRate;
            FusionImuSample s{t, {}, {}};
            for (int i = 0; i < 3; ++i) {
                s.force[i] = static_cast<float>(f[i] + m_config.forceBias[i] + m_config.forceNoise * unit(rng));
                s.rate[i] = static_cast<float>(w[i] + m_config.rateBias[i] + m_config.rateNoise * unit(rng));
            }
            m_imu.push_back(s);
        }
        for (std::size_t k = 1; k < m_imu.size(); ++k) {
            if (m_config.equalTimes && k % 70 == 0)
                m_imu[k].time = m_imu[k - 1].time;
            if (m_config.outOfOrder && k % 50 == 0 && k + 1 < m_imu.size())
                std::swap(m_imu[k], m_imu[k + 1]);
        }

        const double cosLat = std::cos(m_config.startLatitude);
        for (int second = 0; second <= static_cast<int>(kDuration); ++second) {
            const double t = second;
            if (m_config.gnssGaps && ((t >= 25 && t < 30) || (t >= 40 && t < 50)))
                continue;
            const FusionTruth s = Truth(t);
            FusionFix fix;
            fix.time = t;
            fix.latitude = s.latitude + m_config.fixNoise * unit(rng) / kEarthRadius;
            fix.longitude = s.longitude + m_config.fixNoise * unit(rng) / (kEarthRadius * cosLat);
            fix.accuracy = m_config.fixNoise;
            const double speed = s.speed + m_config.speedNoise * unit(rng);
            fix.speed = static_cast<float>(speed > 0 ? speed : 0);
            // Standing still the receiver has no course.
            fix.course = s.speed > 0.5 ? static_cast<float>(s.course) : -1.0f;
            m_fixes.push_back(fix);
        }
    }

    FusionTrajectoryConfig m_config;
    std::array<double, 9> m_deviceFromVehicle{};
    std::vector<FusionImuSample> m_imu;
    std::vector<FusionFix> m_fixes;
};

} // namespace qortest
