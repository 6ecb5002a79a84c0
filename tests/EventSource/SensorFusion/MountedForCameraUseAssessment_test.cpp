#include <EventSource/SensorFusion/MountedForCameraUseAssessment.h>

#include <EventSource/SensorFusion/Device.h>

#include <gtest/gtest.h>

#include <support/FusionTrajectory.h>
#include <support/PlatformFixture.h>
#include <support/SensorFusionProbe.h>

#include <cmath>
#include <vector>

namespace {
namespace MountedForCameraUseAssessment_test {

using esm::sf::Device;
using esm::sf::DeviceProbe;
using esm::sf::InertialSensor;
using esm::sf::InertialSensorProbe;
using esm::sf::MountedForCameraUseAssessment;
using esm::sf::TMountInfo;
using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;
using Vec = pz::Vec3<float>;
namespace sf = esm::sf;

class MountAssessment : public qortest::PlatformTest {};

// Upright in portrait: gravity along the device's y axis.
const Vec kUpright(0.0f, 9.8f, 0.0f);

// A device with steady signals: the accelerometer at acc (its smoothed value, high-pass accHi
// on x), the gyroscope still (high-pass gyroHi on x), both usable.
struct Rig {
    Device device;
    MountedForCameraUseAssessment mount{device};

    Rig()
    {
        device.ResetDevice(true, true);
        Signals(kUpright);
        DeviceProbe::SetLatestSensorTimestamp(device, 10.0);
        mount.Reset(false);
    }
    void Signals(const Vec& acc, float accHi = 0.0f, float gyroHi = 0.0f, const Vec& gyro = Vec())
    {
        InertialSensor& a = DeviceProbe::Acc(device);
        InertialSensorProbe::Steady(a, acc);
        InertialSensorProbe::SetLoPass(a, acc - Vec(accHi, 0.0f, 0.0f));
        InertialSensor& g = DeviceProbe::Gyro(device);
        InertialSensorProbe::Steady(g, gyro);
        InertialSensorProbe::SetLoPass(g, gyro - Vec(gyroHi, 0.0f, 0.0f));
    }
    void At(double t) { DeviceProbe::SetLatestSensorTimestamp(device, t); }
    TMountInfo Window(int samples = 6)
    {
        TMountInfo info;
        for (int i = 0; i < samples; ++i)
            info = mount.CalculateMFCUInfo();
        return info;
    }
    // Fast satellite fixes with a good accuracy: in a vehicle.
    void Drive() { mount.SetGPSData(10.0f, 5.0f); }
};

TEST_F(MountAssessment, ResetStates)
{
    Rig r;
    r.mount.Reset(true);
    r.At(12.5);
    TMountInfo info = r.mount.CalculateMFCUInfo();
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.mountedForCameraUse);
    EXPECT_FALSE(info.portrait);
    EXPECT_EQ(info.time, 12.5);
    EXPECT_EQ(r.mount.GetMountState(), sf::eMounted);
    EXPECT_EQ(r.mount.GetOrientationState(), sf::eOrientationAlongX);
    EXPECT_EQ(r.mount.GetVerticalityState(), sf::eUpright);
    EXPECT_EQ(r.mount.GetInCarState(), sf::eInCar);
    EXPECT_TRUE(r.mount.GetDeviceIsMountedForCameraUse());
    // The fixed verdict holds whatever the signals say, and no votes are collected.
    r.Signals(Vec(0.0f, 0.0f, 9.8f), 3.0f, 1.0f);
    info = r.Window(7);
    EXPECT_TRUE(info.valid && info.mountedForCameraUse && !info.portrait);
    EXPECT_EQ(r.mount.GetCounters().mountSamples, 0u);

    r.Drive();
    r.mount.SetActivity(sf::eActivityWalking);
    r.mount.Reset(false);
    EXPECT_EQ(r.mount.GetMountState(), sf::eMountUndecided);
    EXPECT_EQ(r.mount.GetOrientationState(), sf::eOrientationUndecided);
    EXPECT_EQ(r.mount.GetVerticalityState(), sf::eVerticalityUndecided);
    EXPECT_EQ(r.mount.GetInCarState(), sf::eInCarUndecided);
    EXPECT_EQ(r.mount.GetSpeed(), -1.0f);
    EXPECT_EQ(r.mount.GetLastFastTime(), -0.05);
    EXPECT_EQ(r.mount.GetAccuracy(), 36.0f);
    EXPECT_EQ(r.mount.GetActivity(), sf::eActivityUnknown);
    info = r.mount.GetMountInfo();
    EXPECT_FALSE(info.valid);
    EXPECT_FALSE(info.mountedForCameraUse);
    EXPECT_TRUE(info.portrait);

    TMountInfo record;
    record.Reset();
    EXPECT_EQ(record.time, -0.5);
    EXPECT_FALSE(record.valid || record.mountedForCameraUse || record.portrait);
}

TEST_F(MountAssessment, MountVote)
{
    struct Case {
        const char* name;
        float ha, hg;
        bool loose;
        sf::EMounted state, vote;
    };
    const std::vector<Case> cases = {
        {"quiet, undecided", 1.1f, 0.3f, false, sf::eMountUndecided, sf::eMounted},
        {"band, undecided: no vote", 2.3f, 0.3f, false, sf::eMountUndecided, sf::eMountUndecided},
        {"ha 1.2 is not quiet", 1.2f, 0.0f, false, sf::eMountUndecided, sf::eMountUndecided},
        {"hg 0.35 is not quiet", 0.0f, 0.35f, false, sf::eMountUndecided, sf::eMountUndecided},
        {"band, mounted", 2.3f, 0.69f, false, sf::eMounted, sf::eMounted},
        {"band, not mounted", 2.3f, 0.3f, false, sf::eNotMounted, sf::eNotMounted},
        {"quiet, not mounted", 1.1f, 0.3f, false, sf::eNotMounted, sf::eMounted},
        {"ha 2.4", 2.4f, 0.0f, false, sf::eMounted, sf::eNotMounted},
        {"hg 0.7", 0.0f, 0.7f, false, sf::eMounted, sf::eNotMounted},
        {"loose", 0.0f, 0.0f, true, sf::eMounted, sf::eNotMounted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        // Reach the state through windows of quiet or shaken samples.
        if (c.state != sf::eMountUndecided) {
            r.Signals(kUpright, c.state == sf::eMounted ? 0.0f : 3.0f);
            r.Window();
            ASSERT_EQ(r.mount.GetMountState(), c.state);
        }
        r.Signals(kUpright, c.ha, c.hg);
        if (c.loose)
            InertialSensorProbe::SetState(DeviceProbe::Acc(r.device), InertialSensor::eLoose);
        sf::EMounted vote = sf::EMounted(-1);
        r.mount.CalcMountState(vote);
        EXPECT_EQ(vote, c.vote);
    }
}

TEST_F(MountAssessment, UprightVote)
{
    struct Case {
        const char* name;
        Vec s;
        sf::EVerticality state;
        Vec gyro;
        bool result;
        sf::EVOrientation orientation;
        sf::EVerticality vote;
    };
    const auto U0 = sf::eVerticalityUndecided, U1 = sf::eUpright, U2 = sf::eNotUpright;
    const Vec still;
    // (0, 7.5, 6.5): h 56.25 > 50.2 stands, h / n 0.57 and h below 69.5 are not strong.
    const Vec standing(0.0f, 7.5f, 6.5f);
    const std::vector<Case> cases = {
        {"upright along y", kUpright, U0, still, true, sf::eOrientationAlongY, U1},
        {"upright along x", Vec(-9.8f, 0, 0), U0, still, true, sf::eOrientationAlongX, U1},
        {"diagonal: no orientation", Vec(6.93f, 6.93f, 0), U0, still, true, sf::eOrientationUndecided, U1},
        {"8 m/s2: no result", Vec(0, 8.0f, 0), U0, still, false, sf::eOrientationUndecided, U0},
        {"8.8 m/s2 counts", Vec(0, 8.8f, 0), U0, still, true, sf::eOrientationAlongY, U1},
        {"11 m/s2: no result", Vec(0, 11.0f, 0), U0, still, false, sf::eOrientationUndecided, U0},
        {"10.9 m/s2 counts", Vec(0, 10.9f, 0), U0, still, true, sf::eOrientationAlongY, U1},
        {"standing, not strong, undecided", standing, U0, still, true, sf::eOrientationAlongY, U0},
        {"standing, not strong, upright", standing, U1, still, true, sf::eOrientationAlongY, U1},
        {"standing, not strong, not upright", standing, U2, still, true, sf::eOrientationAlongY, U2},
        {"strong, not upright", kUpright, U2, still, true, sf::eOrientationAlongY, U1},
        {"h / n above 0.64 stands", Vec(0, 8.0f, 5.9f), U0, still, true, sf::eOrientationAlongY, U0},
        {"flat", Vec(0, 3.0f, 9.3f), U1, still, true, sf::eOrientationUndecided, U2},
        {"turning", kUpright, U0, Vec(0, 0.05f, 0), true, sf::eOrientationUndecided, U1},
        {"turning slower", kUpright, U0, Vec(0.049f, 0, 0.5f), true, sf::eOrientationAlongY, U1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        if (c.state != U0) {
            r.Signals(c.state == U1 ? kUpright : Vec(0, 0, 9.8f));
            r.Window();
            ASSERT_EQ(r.mount.GetVerticalityState(), c.state);
        }
        r.Signals(c.s, 0.0f, 0.0f, c.gyro);
        sf::EVOrientation o = sf::eOrientationUndecided;
        sf::EVerticality v = sf::eVerticalityUndecided;
        ASSERT_EQ(r.mount.CalcVerticalState(o, v), c.result);
        if (c.result) {
            EXPECT_EQ(o, c.orientation);
            EXPECT_EQ(v, c.vote);
        }
    }
    // The bias comes off first; a gyroscope out of use cannot tell a turn.
    Rig r;
    DeviceProbe::Acc(r.device).SetSignalBias(Vec(0, 2.0f, 0));
    r.Signals(Vec(0, 10.0f, 0));
    sf::EVOrientation o;
    sf::EVerticality v;
    EXPECT_FALSE(r.mount.CalcVerticalState(o, v)); // 8 m/s2 without the bias
    r.Signals(kUpright, 0.0f, 0.0f, Vec(0.1f, 0, 0));
    DeviceProbe::Acc(r.device).SetSignalBias(Vec());
    InertialSensorProbe::SetState(DeviceProbe::Gyro(r.device), InertialSensor::eOutage);
    ASSERT_TRUE(r.mount.CalcVerticalState(o, v));
    EXPECT_EQ(o, sf::eOrientationAlongY);
}

TEST_F(MountAssessment, SixSampleWindow)
{
    Rig r;
    r.Drive();
    ASSERT_TRUE(r.mount.GetDeviceIsInCar());
    TMountInfo info = r.Window(5);
    EXPECT_EQ(r.mount.GetMountState(), sf::eMountUndecided);
    EXPECT_EQ(r.mount.GetVerticalityState(), sf::eVerticalityUndecided);
    EXPECT_EQ(r.mount.GetOrientationState(), sf::eOrientationUndecided);
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(r.mount.GetCounters().mountedVotes, 5u);
    EXPECT_FALSE(r.mount.GetCounters().HasEnoughDetections());
    r.At(11.0);
    info = r.mount.CalculateMFCUInfo();
    EXPECT_EQ(r.mount.GetMountState(), sf::eMounted);
    EXPECT_EQ(r.mount.GetVerticalityState(), sf::eUpright);
    EXPECT_EQ(r.mount.GetOrientationState(), sf::eOrientationAlongY);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.mountedForCameraUse);
    EXPECT_TRUE(info.portrait);
    EXPECT_EQ(info.time, 11.0);
    EXPECT_TRUE(r.mount.GetDeviceIsMountedForCameraUse());
    const sf::TCounters& c = r.mount.GetCounters();
    for (uint32_t n : {c.mountSamples, c.mountedVotes, c.notMountedVotes, c.orientationSamples, c.orientation1Votes,
                       c.orientation2Votes, c.verticalitySamples, c.verticality1Votes, c.verticality2Votes})
        EXPECT_EQ(n, 0u);

    // Not in a vehicle: the same signals never make the device mounted for camera use.
    Rig walking;
    walking.mount.SetGPSData(1.0f, 5.0f);
    ASSERT_EQ(walking.mount.GetInCarState(), sf::eNotInCar);
    info = walking.Window();
    EXPECT_EQ(walking.mount.GetMountState(), sf::eMounted);
    EXPECT_EQ(walking.mount.GetVerticalityState(), sf::eUpright);
    EXPECT_TRUE(info.valid);
    EXPECT_FALSE(info.mountedForCameraUse);
    EXPECT_FALSE(walking.mount.GetDeviceIsMountedForCameraUse());
}

TEST_F(MountAssessment, MajoritiesAndValidity)
{
    // Samples in which the accelerometer is out of use still close the window, but decide nothing.
    Rig r;
    r.Drive();
    InertialSensorProbe::SetState(DeviceProbe::Acc(r.device), InertialSensor::eOutage);
    TMountInfo info = r.Window();
    EXPECT_EQ(r.mount.GetCounters().mountSamples, 0u);
    EXPECT_EQ(r.mount.GetMountState(), sf::eMountUndecided);
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(info.time, 10.0);

    // Three of six is no majority; four is.
    const auto mixed = [](Rig& rig, int quiet) {
        for (int i = 0; i < 6; ++i) {
            rig.Signals(kUpright, i < quiet ? 0.0f : 3.0f);
            rig.mount.CalculateMFCUInfo();
        }
    };
    Rig three;
    mixed(three, 3);
    EXPECT_EQ(three.mount.GetMountState(), sf::eMountUndecided);
    EXPECT_FALSE(three.mount.GetMountInfo().valid); // verticality decided, mount not
    mixed(three, 4);
    EXPECT_EQ(three.mount.GetMountState(), sf::eMounted);
    EXPECT_TRUE(three.mount.GetMountInfo().valid);
    mixed(three, 2);
    EXPECT_EQ(three.mount.GetMountState(), sf::eNotMounted);

    // Mount decided, verticality not (8 m/s2 gives no vote): invalid, and an undecided
    // orientation stays.
    Rig noVertical;
    noVertical.Signals(Vec(0, 8.0f, 0));
    info = noVertical.Window();
    EXPECT_EQ(noVertical.mount.GetMountState(), sf::eMounted);
    EXPECT_EQ(noVertical.mount.GetVerticalityState(), sf::eVerticalityUndecided);
    EXPECT_FALSE(info.valid);
    EXPECT_TRUE(info.portrait);

    // A decided window followed by one in which the accelerometer gives out: invalid again,
    // the states kept.
    Rig lost;
    EXPECT_TRUE(lost.Window().valid);
    InertialSensorProbe::SetState(DeviceProbe::Acc(lost.device), InertialSensor::eOutage);
    EXPECT_FALSE(lost.Window().valid);
    EXPECT_EQ(lost.mount.GetMountState(), sf::eMounted);
}

TEST_F(MountAssessment, MountedAndPortraitRules)
{
    Rig r;
    r.Drive();
    EXPECT_TRUE(r.Window().mountedForCameraUse);
    // Leaving the vehicle does not take back the verdict while upright...
    r.mount.SetActivity(sf::eActivityRunning);
    ASSERT_FALSE(r.mount.GetDeviceIsInCar());
    TMountInfo info = r.Window();
    EXPECT_TRUE(info.mountedForCameraUse);
    // ...nor does a window without a verticality decision...
    r.Signals(Vec(0, 8.0f, 0));
    EXPECT_TRUE(r.Window().mountedForCameraUse);
    // ...but lying flat does.
    r.Signals(Vec(0, 0, 9.8f));
    info = r.Window();
    EXPECT_FALSE(info.mountedForCameraUse);
    EXPECT_EQ(r.mount.GetVerticalityState(), sf::eNotUpright);

    // Portrait until gravity falls along x, landscape until it falls along y again; an
    // undecided orientation window changes nothing.
    Rig p;
    EXPECT_TRUE(p.Window().portrait);
    p.Signals(Vec(9.8f, 0, 0));
    EXPECT_FALSE(p.Window().portrait);
    p.Signals(Vec(6.93f, 6.93f, 0));
    EXPECT_FALSE(p.Window().portrait);
    EXPECT_EQ(p.mount.GetOrientationState(), sf::eOrientationAlongX);
    p.Signals(kUpright);
    EXPECT_TRUE(p.Window().portrait);
}

TEST_F(MountAssessment, InCarState)
{
    // Each row: one input on an assessment whose in-car state was reached by the setup.
    struct Case {
        const char* name;
        bool startInCar;  // else undecided
        bool mountedCam;  // mount and verticality 1 before the input
        double t;         // latest sensor timestamp at the input (the fast fix was at 10 s)
        float speed, accuracy;
        sf::EActivityTrackerStatus activity; // set instead of a fix when not unknown
        int32_t inCar;
        bool persistenceReset;
    };
    const auto none = sf::eActivityUnknown;
    const std::vector<Case> cases = {
        {"fast with a good accuracy", false, false, 10, 6, 174, none, sf::eInCar, false},
        {"fast with a poor accuracy", false, false, 10, 6, 200, none, sf::eNotInCar, true},
        {"slow", false, false, 10, 5, 10, none, sf::eNotInCar, true},
        {"walking, undecided", false, false, 10, 0, 0, sf::eActivityWalking, sf::eNotInCar, true},
        {"running in a vehicle", true, false, 12, 0, 0, sf::eActivityRunning, sf::eNotInCar, true},
        {"cycling in a vehicle", true, true, 12, 0, 0, sf::eActivityCycling, sf::eNotInCar, true},
        {"still in a vehicle", true, false, 12, 0, 0, sf::eActivityStill, sf::eInCar, false},
        {"slow fix within 30 s of the fast one", true, false, 40, 2, 10, none, sf::eInCar, false},
        {"slow fix after 30 s", true, false, 40.1, 2, 10, none, sf::eNotInCar, true},
        {"slow fix after 30 s, mounted for camera use", true, true, 40.1, 2, 10, none, sf::eInCar, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        if (c.mountedCam) {
            r.Window();
            ASSERT_EQ(r.mount.GetMountState(), sf::eMounted);
        }
        if (c.startInCar) {
            r.Drive();
            ASSERT_EQ(r.mount.GetInCarState(), sf::eInCar);
            ASSERT_EQ(r.mount.GetLastFastTime(), 10.0);
        }
        // The frame initialised, so that a persistence reset shows.
        DeviceProbe::SetFrame(r.device, std::vector<float>{0, 0, 1, 0, 1, 0, -1, 0, 0}.data(), 20.0f);
        ASSERT_TRUE(r.device.GetFrame().OriDnInit());
        r.At(c.t);
        if (c.activity != none)
            r.mount.SetActivity(c.activity);
        else
            r.mount.SetGPSData(c.speed, c.accuracy);
        EXPECT_EQ(r.mount.GetInCarState(), c.inCar);
        EXPECT_EQ(!r.device.GetFrame().OriDnInit(), c.persistenceReset);
    }

    // Walking in a vehicle, then a fast fix: the activity is cleared and the device is in a
    // vehicle again.
    Rig r;
    r.Drive();
    r.mount.SetActivity(sf::eActivityRunning);
    ASSERT_EQ(r.mount.GetInCarState(), sf::eNotInCar);
    r.At(15.0);
    r.mount.SetGPSData(5.5f, 20.0f);
    EXPECT_EQ(r.mount.GetActivity(), sf::eActivityUnknown);
    EXPECT_EQ(r.mount.GetLastFastTime(), 15.0);
    EXPECT_EQ(r.mount.GetInCarState(), sf::eInCar);
    // A slow fix keeps the activity.
    r.mount.SetActivity(sf::eActivityStill);
    r.mount.SetGPSData(4.0f, 20.0f);
    EXPECT_EQ(r.mount.GetActivity(), sf::eActivityStill);
}

// The simulated drive with the device upright in portrait in a holder: the assessment, fed as the
// engine feeds it, finds the device in a vehicle and mounted for camera use once it drives; lying
// flat it never is.
TEST_F(MountAssessment, SimulatedDrive)
{
    struct Outcome {
        bool everMountedCam = false, everNotMounted = false;
        double firstValid = -1;
    };
    const auto drive = [](const FusionTrajectoryConfig& config, Outcome& out) {
        const FusionTrajectory sim(config);
        Device device;
        device.ResetDevice(true, true);
        device.ResetDeviceAngles();
        MountedForCameraUseAssessment mount(device);
        mount.Reset(false);
        std::size_t fix = 0;
        const auto& fixes = sim.Fixes();
        for (const auto& s : sim.Imu()) {
            for (; fix < fixes.size() && fixes[fix].time <= s.time; ++fix) {
                const auto& f = fixes[fix];
                device.ProcessGPSData(f.time, f.latitude, f.longitude, f.accuracy, f.speed, 1.0f, f.course);
                mount.SetGPSData(f.speed, f.accuracy);
            }
            device.SetPresentTimestamp(s.time);
            device.ProcessRotData(s.time, s.rate[0], s.rate[1], s.rate[2], true);
            if (!device.ProcessAccData(s.time, s.force[0], s.force[1], s.force[2], true))
                continue;
            const TMountInfo info = mount.CalculateMFCUInfo();
            if (info.valid) {
                device.SetMFCUMode(info.mountedForCameraUse);
                if (out.firstValid < 0)
                    out.firstValid = s.time;
            }
            out.everMountedCam |= mount.GetDeviceIsMountedForCameraUse();
            out.everNotMounted |= mount.GetMountState() == sf::eNotMounted;
        }
        return mount.GetMountInfo();
    };
    FusionTrajectoryConfig upright;
    // Rolled a quarter turn: the vehicle's up axis along the device's y axis.
    upright.deviceYaw = 0.0;
    upright.devicePitch = 0.0;
    upright.deviceRoll = -M_PI / 2;
    const auto up = FusionTrajectory::Apply(FusionTrajectory(upright).DeviceFromVehicle(), {{0, 0, 1}});
    ASSERT_GT(std::fabs(up[1]), 0.99);

    Outcome quiet;
    TMountInfo info = drive(upright, quiet);
    EXPECT_TRUE(quiet.everMountedCam);
    EXPECT_FALSE(quiet.everNotMounted);
    EXPECT_GE(quiet.firstValid, 0.0);
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.mountedForCameraUse);
    EXPECT_TRUE(info.portrait);

    // Lying flat on the seat: in a vehicle and still, but not upright.
    FusionTrajectoryConfig flat = upright;
    flat.deviceRoll = 0.0;
    Outcome lying;
    info = drive(flat, lying);
    EXPECT_FALSE(lying.everMountedCam);
    EXPECT_TRUE(info.valid);
    EXPECT_FALSE(info.mountedForCameraUse);
}

} // namespace MountedForCameraUseAssessment_test
} // namespace
