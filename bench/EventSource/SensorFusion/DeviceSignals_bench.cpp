// The device's signals, two ways.
// 1. One hour of the fusion simulator's 100 Hz drive (sixty one-minute drives, the device upright
//    in a holder) through the device as the engine takes it: each gyroscope sample through
//    ProcessRotData, each accelerometer sample through ProcessAccData followed, when accepted, by
//    Device::UpdateAngles and the mount assessment's CalculateMFCUInfo, whose valid verdict sets
//    the mounted-for-camera-use mode; fixes through ProcessGPSData and SetGPSData. The floor takes
//    the same samples into two bare InertialSensor::PutSensorData. Heap requests per sample are
//    counted over a second hour once the windows are full.
// 2. The device-signal arithmetic of one sample on signals recorded from that hour: the vehicle-
//    frame transforms of the noises and rotation rates, the gates and the forward, lateral,
//    transversal and turn-rate assessments with their dot products, the acceleration peak, the
//    Kalman and zero-velocity bias updates and the noise levels. The peer does the same operations
//    on Eigen's fixed-size Vector3f. Both load the recorded signals first.
#include "support/BenchMain.h"
#include "support/CountedGlobalNew.h"

#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/MountedForCameraUseAssessment.h>

#include "EventSource/SensorFusion/FusionHour.h"
#include <support/FusionTrajectory.h>
#include <support/SensorFusionProbe.h>

#include <Platform/Alloc/MemMgr.h>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Vec = pz::Vec3<float>;
using esm::sf::Device;
using esm::sf::DeviceProbe;
using esm::sf::InertialSensor;
using esm::sf::InertialSensorProbe;
using esm::sf::MountedForCameraUseAssessment;

using qorbench::fusionhour::Fix;
using qorbench::fusionhour::Hour;
using qorbench::fusionhour::Sample;

// The same configuration generates the drive's samples and, in MountRows, the mount matrix, so the
// recorded signals and the frame given to the arithmetic describe one mount. Changing an angle
// here changes both together.
qortest::FusionTrajectoryConfig Upright()
{
    qortest::FusionTrajectoryConfig c;
    c.deviceYaw = 0.1;
    c.devicePitch = 0.05;
    c.deviceRoll = -M_PI / 2;
    return c;
}

// Built on the first call and kept for the process. main asks for its size before registering a
// benchmark, so generating the sixty drives stays outside the timed loops.
const Hour& TheHour()
{
    static const Hour hour = [] {
        return qorbench::fusionhour::MakeHour(Upright());
    }();
    return hour;
}

// ---- 1. The hour through the device ----

struct Engine {
    // Declared before mount because mount is initialised from it and members are constructed in
    // declaration order.
    Device device;
    MountedForCameraUseAssessment mount{device};
    // Speed of the latest fix, held between fixes and handed to UpdateAngles with each accepted
    // accelerometer sample.
    float speed = 0.0f;

    Engine()
    {
        device.ResetDevice(true, true);
        device.ResetDeviceAngles();
        mount.Reset(false);
    }
};

// start shifts samples and fixes alike. An Engine keeps its state between calls, so a second hour
// has to be given a later start: 1.0 and then 3601.0 keep the clock from running back.
float OursHour(Engine& e, double start)
{
    const Hour& h = TheHour();
    // A cursor that moves forward through the fixes, so samples and fixes are merged in one pass;
    // both lists must be in time order.
    std::size_t fix = 0;
    float sum = 0;
    for (const Sample& s : h.samples) {
        const double t = start + s.t;
        // Fixes due at or before the sample go in first. A fix with exactly the sample's time is
        // therefore already known when that sample is processed.
        for (; fix < h.fixes.size() && start + h.fixes[fix].t <= t; ++fix) {
            const Fix& f = h.fixes[fix];
            e.device.ProcessGPSData(start + f.t, f.lat, f.lon, f.accuracy, f.speed, 1.0f, f.course);
            e.mount.SetGPSData(f.speed, f.accuracy);
            e.speed = f.speed;
        }
        e.device.SetPresentTimestamp(t);
        e.device.ProcessRotData(t, s.w[0], s.w[1], s.w[2], true);
        // A refused accelerometer sample skips the angles and the mount assessment; its gyroscope
        // sample has already gone in.
        if (!e.device.ProcessAccData(t, s.f[0], s.f[1], s.f[2], true))
            continue;
        sum += e.device.UpdateAngles(e.speed, 0.0f) ? 1.0f : 0.0f;
        const esm::sf::TMountInfo info = e.mount.CalculateMFCUInfo();
        // Without a valid verdict the mode set by an earlier sample stands.
        if (info.valid)
            e.device.SetMFCUMode(info.mountedForCameraUse);
        sum += info.portrait ? 1.0f : 0.0f;
    }
    return sum;
}

struct BareSensors {
    InertialSensor acc, gyro;
};

// Keeps the gyroscope-then-accelerometer order of OursHour but takes no fixes and computes no
// angles or mount verdict, so the time between the two hours is what the device and the assessment
// add. The sum counts accepted accelerometer samples and gives the benchmark a result to keep.
float FloorHour(BareSensors& b, double start)
{
    float sum = 0;
    for (const Sample& s : TheHour().samples) {
        const double t = start + s.t;
        b.gyro.PutSensorData(t, Vec(s.w[0], s.w[1], s.w[2]), true);
        sum += b.acc.PutSensorData(t, Vec(s.f[0], s.f[1], s.f[2]), true) ? 1.0f : 0.0f;
    }
    return sum;
}

// Heap requests per sample of a second hour, the first having filled the windows.
double RequestsPerSample()
{
    Engine e;
    OursHour(e, 1.0);
    pz::MemMgr::PFaultPlan countOnly;
    countOnly.skip = ~0ull;
    pz::MemMgr::SetFaultPlan(&countOnly);
    // GlobalNews is a running total, so its value before the hour is subtracted below. The MemMgr
    // count is used as it stands, which relies on it starting from zero when the plan is set.
    const unsigned long long news = qorbench::GlobalNews();
    OursHour(e, 3601.0);
    const unsigned long long requests = pz::MemMgr::GetRequestCount() + qorbench::GlobalNews() - news;
    // The plan is a local whose address was handed over, so it is withdrawn before the function
    // returns, and after the count has been read.
    pz::MemMgr::SetFaultPlan(nullptr);
    // The hour has about 360,000 samples, so even a single request would show as 0.000003 in the
    // six decimals main prints.
    return static_cast<double>(requests) / TheHour().samples.size();
}

// ---- 2. The arithmetic of one sample ----

// The signals one sample leaves in the two sensors.
struct Snapshot {
    Vec accRaw, accSmoothed, accDelayed, accLoPass, accNoise;
    Vec gyroRaw, gyroSmoothed, gyroDelayed, gyroLoPass, gyroNoise;
    double accMagnitude, gyroMagnitude;
    double t;
    float speed;
};

// Records the signals without UpdateAngles or the mount assessment; the vehicle frame the
// arithmetic needs is set directly by ReadyDevice. The vector is static, so references to it stay
// valid while the benchmarks run.
const std::vector<Snapshot>& Snapshots()
{
    static const std::vector<Snapshot> snaps = [] {
        std::vector<Snapshot> v;
        Engine e;
        const Hour& h = TheHour();
        std::size_t fix = 0, n = 0;
        for (const Sample& s : h.samples) {
            for (; fix < h.fixes.size() && h.fixes[fix].t <= s.t; ++fix) {
                e.device.ProcessGPSData(h.fixes[fix].t, h.fixes[fix].lat, h.fixes[fix].lon, h.fixes[fix].accuracy,
                                        h.fixes[fix].speed, 1.0f, h.fixes[fix].course);
                e.speed = h.fixes[fix].speed;
            }
            e.device.ProcessRotData(s.t, s.w[0], s.w[1], s.w[2], true);
            // The short circuit makes n count accepted samples alone, and a snapshot is taken at n
            // = 5, 10, 15 and so on, at most some 72,000 in the hour.
            if (!e.device.ProcessAccData(s.t, s.f[0], s.f[1], s.f[2], true) || ++n % 5)
                continue;
            const InertialSensor& a = e.device.GetAccelerometer();
            const InertialSensor& g = e.device.GetGyroscope();
            // Filled by position: the ten vectors share one type, so reordering the fields of
            // Snapshot without reordering this list would still compile and mix up the signals.
            v.push_back({a.GetSignalRaw(), a.GetSignalSmoothed(), a.GetSignalDelayed(), a.GetSignalLoPass(),
                         a.GetSignalNoise(), g.GetSignalRaw(), g.GetSignalSmoothed(), g.GetSignalDelayed(),
                         g.GetSignalLoPass(), g.GetSignalNoise(), a.GetSignalNoiseSmoothMagnitude(),
                         g.GetSignalNoiseSmoothMagnitude(), s.t, e.speed});
        }
        return v;
    }();
    return snaps;
}

// The simulator's mount as the vehicle frame's rows F, L, D (x forward, y left, z up: D is the
// up column, the direction of the specific force at rest).
std::array<float, 9> MountRows()
{
    const auto m = qortest::FusionTrajectory(Upright()).DeviceFromVehicle();
    std::array<float, 9> rows{};
    // Reads the matrix transposed: the first row, F, takes m[0], m[3] and m[6], which is the
    // vehicle's x axis expressed in device coordinates.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r * 3 + c] = float(m[c * 3 + r]);
    return rows;
}

// The reset comes first so that the frame and mode set after it stand. The 50 matches nD in
// EigenSignals, well above the 12 and 5 its gates ask for.
void ReadyDevice(Device& d)
{
    d.ResetDevice(true, true);
    const auto rows = MountRows();
    DeviceProbe::SetFrame(d, rows.data(), 50.0f);
    d.SetMFCUMode(true);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), Vec(), 0.0);
    InertialSensorProbe::Steady(DeviceProbe::Gyro(d), Vec(), 0.0);
}

float OursArithmetic(Device& d, const std::vector<Snapshot>& snaps)
{
    InertialSensor& acc = DeviceProbe::Acc(d);
    InertialSensor& gyro = DeviceProbe::Gyro(d);
    float sum = 0;
    for (const Snapshot& s : snaps) {
        // The signals are written straight into the sensors, so no sensor window or filter runs
        // here and the loop measures the arithmetic on them.
        InertialSensorProbe::SetRaw(acc, s.accRaw);
        InertialSensorProbe::SetSmoothed(acc, s.accSmoothed);
        InertialSensorProbe::SetDelayed(acc, s.accDelayed);
        InertialSensorProbe::SetLoPass(acc, s.accLoPass);
        InertialSensorProbe::SetNoise(acc, s.accNoise);
        InertialSensorProbe::SetNoiseMagnitude(acc, s.accMagnitude);
        InertialSensorProbe::SetRaw(gyro, s.gyroRaw);
        InertialSensorProbe::SetSmoothed(gyro, s.gyroSmoothed);
        InertialSensorProbe::SetDelayed(gyro, s.gyroDelayed);
        InertialSensorProbe::SetLoPass(gyro, s.gyroLoPass);
        InertialSensorProbe::SetNoise(gyro, s.gyroNoise);
        InertialSensorProbe::SetNoiseMagnitude(gyro, s.gyroMagnitude);
        // Both clocks get the snapshot's time, as the peer does with latest and present; the
        // braking and peak rules compare against them.
        DeviceProbe::SetLatestSensorTimestamp(d, s.t);
        d.SetPresentTimestamp(s.t);

        esm::sf::TSFAccelerationData a;
        d.FillVFAccNoiseData(a);
        esm::sf::TSFRotationRateData r;
        d.TransformRotFromDFToVF(r);
        bool rebound = false;
        // Runs ahead of the bias update, which takes its corrections from fwd and turn.
        const float fwd = d.AssessINSForwardAcc(0.0f, rebound);
        const float lat = d.AssessINSLateralAcc();
        const float down = d.AssessINSTransvAcc();
        const float turn = d.AssessINSTurnRate();
        // Comes before the noise magnitudes are read into the sum, the order the peer follows,
        // where a recent peak changes the acceleration noise level.
        d.UpdateAccPeakTimestamp();
        d.ProcessKalmanBias(0.0f, 0.001f * fwd, 0.0f, 0.0001f * turn);
        d.ProcessZUPTBias(s.speed);
        // Every result enters the sum, so none of the work can be dropped, and main can print the
        // two sums side by side. The peer must add the same terms.
        sum += a.forwardNoise + a.lateralNoise + a.transversalNoise + r.roll + r.pitch + r.turnRate + r.rollNoise +
               r.pitchNoise + r.turnRateNoise + fwd + lat + down + turn + (rebound ? 1.0f : 0.0f) +
               float(d.GetAccNoiseMagnitude() + d.GetGyroNoiseMagnitude());
    }
    return sum + acc.GetSignalBias().x + gyro.GetSignalBias().z;
}

// The same operations on Eigen.
class EigenSignals {
public:
    using V = Eigen::Vector3f;

    EigenSignals()
    {
        const auto rows = MountRows();
        F = V(rows[0], rows[1], rows[2]);
        L = V(rows[3], rows[4], rows[5]);
        D = V(rows[6], rows[7], rows[8]);
    }

    // Biases, braking state and peak time live in members and carry over from snapshot to
    // snapshot, and into a further Run on the same object. Snapshots must therefore come in time
    // order, and a comparable run needs a fresh object.
    float Run(const std::vector<Snapshot>& snaps)
    {
        constexpr float g = 9.8067f;
        float sum = 0;
        for (const Snapshot& s : snaps) {
            accRaw = V(s.accRaw.x, s.accRaw.y, s.accRaw.z);
            accSmoothed = V(s.accSmoothed.x, s.accSmoothed.y, s.accSmoothed.z);
            accDelayed = V(s.accDelayed.x, s.accDelayed.y, s.accDelayed.z);
            accLoPass = V(s.accLoPass.x, s.accLoPass.y, s.accLoPass.z);
            accNoise = V(s.accNoise.x, s.accNoise.y, s.accNoise.z);
            accMagnitude = s.accMagnitude;
            gyroRaw = V(s.gyroRaw.x, s.gyroRaw.y, s.gyroRaw.z);
            gyroSmoothed = V(s.gyroSmoothed.x, s.gyroSmoothed.y, s.gyroSmoothed.z);
            gyroDelayed = V(s.gyroDelayed.x, s.gyroDelayed.y, s.gyroDelayed.z);
            gyroLoPass = V(s.gyroLoPass.x, s.gyroLoPass.y, s.gyroLoPass.z);
            gyroNoise = V(s.gyroNoise.x, s.gyroNoise.y, s.gyroNoise.z);
            gyroMagnitude = s.gyroMagnitude;
            latest = present = s.t;

            const bool nav = NavGate(), rot = RotGate();
            // Vehicle-frame transforms: noises with absolute terms.
            const float fN = F.cwiseAbs().dot(accNoise.cwiseAbs()), lN = L.cwiseAbs().dot(accNoise.cwiseAbs()),
                        dN = D.cwiseAbs().dot(accNoise.cwiseAbs());
            // Projections of the smoothed rotation rate on the F, L and D axes.
            const float roll = F.dot(gyroSmoothed), pitch = L.dot(gyroSmoothed), yaw = D.dot(gyroSmoothed);
            // Absolute values keep noise on different axes from cancelling: with F = (0.6, 0.8, 0)
            // and noise (0.8, -0.6, 0) the signed product is 0, this one 0.96.
            const float rN = F.cwiseAbs().dot(gyroNoise.cwiseAbs()), pN = L.cwiseAbs().dot(gyroNoise.cwiseAbs()),
                        yN = D.cwiseAbs().dot(gyroNoise.cwiseAbs());
            // Forward with braking.
            bool rebound = false;
            float fwd = 0;
            if (nav) {
                const float f = (accRaw - accBias - D * g).dot(F);
                // Taken from f before clamping, so that a reading beyond one g is still recognised
                // once fwd has been limited.
                const bool low = f <= -g, high = f >= g;
                fwd = std::min(g, std::max(-g, f));
                // Read before brakeMin is updated. With f = -12 twice in a row, the first sample
                // finds wasFloor false and still sets reboundTime; the second finds it true and
                // leaves reboundTime alone.
                const bool wasFloor = brakeMin <= -g;
                if (fwd < -1e-5f && fwd < brakeMin) {
                    brakeMin = fwd;
                    brakeTime = latest;
                }
                // The strongest braking is forgotten after more than 4 s; at exactly 4 s neither
                // branch applies.
                if (latest - brakeTime > 4.0)
                    brakeMin = 0;
                else if (latest - brakeTime < 4.0 && brakeMin < -3 && (fwd < -1e-5f || high) && !(low && wasFloor))
                    reboundTime = latest;
                // Example: -5 at t = 10 sets brakeMin, -1 at t = 11 moves reboundTime to 11, and
                // +0.5 at t = 12.5 is 1.5 s later, so it counts as rebound and clears brakeMin.
                if (latest - reboundTime < 2.0 && fwd > 1e-5f) {
                    rebound = true;
                    brakeMin = 0;
                }
            }
            const float lat = nav ? std::min(g, std::max(-g, (accRaw - accBias).dot(L))) : 0.0f;
            // Gravity is left in, so the value at rest is about g, which is also what a closed
            // gate returns; the forward and lateral values fall back to 0.
            const float down = nav ? std::min(1.5f * g, std::max(-1.5f * g, (accRaw - accBias).dot(D))) : g;
            // Uses the measured gravity direction in place of D. When the corrected acceleration
            // is exactly g along D, the result is the rotation rate about D.
            const float turn = rot ? (gyroRaw - gyroBias).dot(accSmoothed - accBias) / g : 0.0f;
            // Acceleration peak.
            if (nav && std::fabs((accSmoothed - accBias - D * g).dot(F)) > 2.0f)
                peak = present;
            // Kalman bias.
            float ac = 0.001f * fwd, gc = 0.0001f * turn;
            if (nav) {
                // With fwd limited to 9.8067 the correction is at most about 0.0098, so this limit
                // does not bite on these inputs.
                ac = std::min(0.25f, std::max(-0.25f, ac));
            } else {
                // A closed gate discards the whole bias learned so far and also cancels this
                // sample's correction.
                accBias.setZero();
                ac = 0;
            }
            if (RotGate()) {
                gc = std::min(0.1f, std::max(-0.1f, gc));
            } else {
                gyroBias.setZero();
                gc = 0;
            }
            if (nD > 5) {
                // The acceleration bias moves along F and the gyroscope bias along D, leaving the
                // parts across those axes as they were. fwd = 2 shifts accBias by -0.002 along F.
                accBias -= F * ac;
                gyroBias -= D * gc;
            }
            // Zero-velocity bias.
            if (!(s.speed > 2 || s.speed < -1e-5f)) {
                // Stays -1, meaning no update, unless x or y carries a large low-pass
                // acceleration. x is tested first and z is not considered.
                int axis = -1;
                if (std::fabs(accLoPass.x()) > 6.570488834381104f)
                    axis = 0;
                else if (std::fabs(accLoPass.y()) > 6.570488834381104f)
                    axis = 1;
                if (axis >= 0) {
                    // What the low-pass has not followed: a small value on the chosen axis means
                    // the rate is steady.
                    const V hi = gyroSmoothed - gyroLoPass;
                    // The chosen axis decides, but the whole vector is updated, moving 2% of the
                    // way to the smoothed rate: from zero towards a steady 0.01 it goes to 0.0002,
                    // then 0.000396.
                    if (std::fabs(hi[axis]) < 0.002f && gyroNoise[axis] < 0.001f)
                        gyroBias = gyroBias * 0.98f + gyroSmoothed * 0.02f;
                }
            }
            // Noise levels.
            double accLevel = 96.23, gyroLevel = 9.87;
            // A magnitude of 0.1 gives 0.1 * 6.25 * 0.75 = 0.469 within 4 s of a peak and 0.1 *
            // 6.25 * 6.25 = 3.906 otherwise. A closed gate or a magnitude near zero leaves the
            // ceiling of 96.23.
            if (NavGate() && accMagnitude > 1e-9)
                accLevel = std::min(96.23, std::max(0.003, accMagnitude * 6.25 * (present - peak < 4 ? 0.75 : 6.25)));
            if (permitted && accUsable && gyroUsable && gyroMagnitude > 1e-9)
                gyroLevel = std::min(9.87, std::max(0.00003, 1.73 * gyroMagnitude));
            sum += fN + lN + dN + roll + pitch + yaw + rN + pN + yN + fwd + lat + down + turn + (rebound ? 1.0f : 0.0f) +
                   float(accLevel + gyroLevel);
        }
        return sum + accBias.x() + gyroBias.z();
    }

private:
    // Nothing in the class changes these flags or nD, so both gates stay open for the whole run
    // and the branches that zero the biases are not taken.
    bool NavGate() const { return permitted && accNavigable && mounted && downInit && nD > 12; }
    bool RotGate() const { return permitted && accUsable && gyroUsable; }

    V F, L, D;
    // The signal vectors hold nothing defined until Run loads them, as Eigen does not initialise
    // them; the biases must start at zero explicitly.
    V accRaw, accSmoothed, accDelayed, accLoPass, accNoise, accBias = V::Zero();
    V gyroRaw, gyroSmoothed, gyroDelayed, gyroLoPass, gyroNoise, gyroBias = V::Zero();
    double accMagnitude = 0, gyroMagnitude = 0;
    // The negative starts lie just before time zero: until 3.95 s a peak counts as recent, and
    // until 1.5 s a positive forward acceleration counts as rebound.
    double latest = 0, present = 0, peak = -0.05, brakeTime = -0.5, reboundTime = -0.5;
    float brakeMin = 0, nD = 50;
    bool permitted = true, accNavigable = true, accUsable = true, gyroUsable = true, mounted = true, downInit = true;
};

// n is the number of samples one call of run handles. The flags multiply it by the iterations,
// divide by the time and invert: 360,000 samples in 36 ms come out as 1e-7 s, shown as 100n.
template <class F> void PerSample(benchmark::State& state, double n, F run)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.counters["ns_per_sample"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "floor:feed,eigen", "qor", [] {
        const double n = double(TheHour().samples.size());
        {
            // An untimed hour whose end state is printed, so a reader can see that the device
            // reached a mounted, initialised state or did not.
            Engine e;
            OursHour(e, 1.0);
            std::printf("samples %.0f; after the hour: in a vehicle %d, mount %d, upright %d, orientation %d, "
                        "mounted for camera use %d, frame initialised %d\n",
                        n, int(e.mount.GetDeviceIsInCar()), int(e.mount.GetMountState()),
                        int(e.mount.GetVerticalityState()), int(e.mount.GetOrientationState()),
                        int(e.mount.GetDeviceIsMountedForCameraUse()), int(e.device.GetFrame().OriDnInit()));
        }
        std::printf("heap requests per sample with full windows: %.6f\n", RequestsPerSample());
        const std::vector<Snapshot>& snaps = Snapshots();
        const double m = double(snaps.size());
        {
            // Device and peer both start fresh here, so a gap between the two sums points to
            // arithmetic that differs.
            Device d;
            ReadyDevice(d);
            EigenSignals peer;
            std::printf("signal snapshots %.0f; sums qor %.3f eigen %.3f\n", m, OursArithmetic(d, snaps),
                        peer.Run(snaps));
        }
        // n is captured by value because the benchmarks run after this setup function has
        // returned.
        benchmark::RegisterBenchmark("hour/feed/1h", [n](benchmark::State& state) {
            PerSample(state, n, [] {
                BareSensors b;
                return FloorHour(b, 1.0);
            });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("hour/qor/1h", [n](benchmark::State& state) {
            PerSample(state, n, [] {
                // A new engine per iteration makes each start from the same state; its
                // construction and the filling of its windows are part of the measured time.
                Engine e;
                return OursHour(e, 1.0);
            });
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("signals/eigen/snapshots", [m, &snaps](benchmark::State& state) {
            PerSample(state, m, [&snaps] {
                // Constructed inside the iteration because Run would otherwise continue from the
                // previous pass's biases and times.
                EigenSignals peer;
                return peer.Run(snaps);
            });
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("signals/qor/snapshots", [m, &snaps](benchmark::State& state) {
            // Prepared once outside the loop, so the reset and frame setup are not timed; the
            // state one pass leaves in the device is what the next one starts from.
            Device d;
            ReadyDevice(d);
            PerSample(state, m, [&d, &snaps] { return OursArithmetic(d, snaps); });
        })->Unit(benchmark::kMicrosecond);
    }, true);
}
