/*
 * Checks the nine-state filter step by step against the same algebra done with Eigen. A prediction
 * builds F and Q from the navigation state and the device's noise levels, then carries x and P
 * forward; an update sets the parameters, forms the residuals z, takes R from the device's last
 * fix, computes the gain and corrects x and P. Random covariances and states are planted through a
 * probe after Init, because Init clears them. Tolerances follow the size of the values compared,
 * as the states run from radians of position to metres of altitude.
 */
#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/KalmanFilter.h>

#include <support/KalmanDynamics.h>
#include <support/KalmanFilterProbe.h>
#include <support/SensorFusionProbe.h>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
namespace KalmanFilter_test {

using namespace esm::sf;
using M9 = Eigen::Matrix<double, 9, 9, Eigen::RowMajor>;
using M5 = Eigen::Matrix<double, 5, 5, Eigen::RowMajor>;
using M59 = Eigen::Matrix<double, 5, 9, Eigen::RowMajor>;
using M95 = Eigen::Matrix<double, 9, 5, Eigen::RowMajor>;
using V9 = Eigen::Matrix<double, 9, 1>;
using V5 = Eigen::Matrix<double, 5, 1>;

constexpr double R = kEarthRadius;

// Copies the filter's 81 row-major values, so the result does not change when the filter runs on.
M9 F9(const double* p) { return Eigen::Map<const M9>(p); }

// Every element within tol of the reference, relative to the element or, for covariances, to the
// geometric mean of the two diagonal elements it couples.
template <class A, class B> void ExpectClose(const A& ours, const B& ref, double tol, bool covariance, const char* what)
{
    for (int i = 0; i < ref.rows(); ++i)
        for (int j = 0; j < ref.cols(); ++j) {
            // Where the reference is 0 and no covariance is compared, the scale is 0 and the
            // element must match exactly. This holds the structural zeros of F to true zeros.
            double scale = std::fabs(ref(i, j));
            if (covariance)
                scale += std::sqrt(std::fabs(ref(i, i) * ref(j, j)));
            ASSERT_LE(std::fabs(ours(i, j) - ref(i, j)), tol * scale)
                << what << "(" << i << "," << j << ") ours " << ours(i, j) << " reference " << ref(i, j);
        }
}

// A random symmetric positive definite covariance with the fusion's spread of scales.
M9 RandomCovariance(std::mt19937& rng)
{
    // Typical deviations of the nine states. The first two are radians: 3e-6 is about 19 m on the
    // ground.
    const double sigma[9] = {3e-6, 3e-6, 8, 15, 2, 2, 0.8, 0.3, 0.3};
    std::uniform_real_distribution<double> u(-1, 1);
    M9 L = M9::Zero();
    // The diagonal of L lies between 1 and 2 and so is never 0, which makes L times its transpose
    // positive definite. Scaling row i and column j by their deviations keeps it so.
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j <= i; ++j)
            L(i, j) = (i == j ? 1.5 + u(rng) * 0.5 : 0.4 * u(rng));
    M9 C = L * L.transpose();
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            C(i, j) *= sigma[i] * sigma[j];
    return C;
}

// Latitude, longitude and course are in radians and the timestep is in seconds, set directly
// rather than from two timestamps.
NavigationState State(double lat, double lon, float speed, float course, float dt)
{
    NavigationState s;
    s.SetPosition(TLatLon(lat, lon));
    s.SetSpeed(speed);
    s.SetCourse(course);
    s.SetTimestep(dt);
    return s;
}

// A device whose accelerometer and gyroscope may drive the navigation, with noise levels away
// from the floors.
void OpenGates(Device& d)
{
    d.ResetDevice(true, true);
    // The rows are orthonormal with determinant +1, so the frame is a proper rotation.
    const float rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    DeviceProbe::SetFrame(d, rows, 50.0f);
    d.SetMFCUMode(true);
    InertialSensorProbe::Steady(DeviceProbe::Acc(d), pz::Vec3<float>(), 0.0);
    InertialSensorProbe::Steady(DeviceProbe::Gyro(d), pz::Vec3<float>(), 0.0);
    InertialSensorProbe::SetNoiseMagnitude(DeviceProbe::Acc(d), 0.02);
    InertialSensorProbe::SetNoise(DeviceProbe::Acc(d), pz::Vec3<float>(0.1f, 0.2f, 0.3f));
    InertialSensorProbe::SetNoiseMagnitude(DeviceProbe::Gyro(d), 0.004);
    InertialSensorProbe::SetNoise(DeviceProbe::Gyro(d), pz::Vec3<float>(0.02f, 0.01f, 0.03f));
}

TEST(KalmanFilterInit, ClearsSetsHAndTheInitialCovariance)
{
    Device device;
    device.ResetDevice(true, false);
    KalmanFilter f(device);
    f.Init(0);
    // A successful update leaves a gain, parameters and non-zero vectors behind.
    f.PerformKalmanPredict(State(0.8, 0.2, 12.0f, 1.0f, 0.5f));
    // The satellite's second fields carry the measurement: a small offset north and east, speed 10
    // against 12 and course 1.2 against 1.0, so the residuals and the gain are not 0.
    NavigationState sat = State(0.8 + 1e-6, 0.2, 0, 0, 0);
    sat.SetPosition2(TLatLon(0.8 + 1e-6, 0.2 + 1e-6));
    sat.SetSpeed2(10);
    sat.SetCourse2(1.2f);
    f.PerformKalmanUpdate(State(0.8, 0.2, 12.0f, 1.0f, 0.5f), sat);
    const M95 K = Eigen::Map<const M95>(f.GetK());
    ASSERT_GT(K.norm(), 0);

    // The initial variances, used for the states from the third on; the first two depend on the
    // accuracy passed to Init.
    const double diagonal[9] = {1e-9, 1e-9, 100, 400, 9.87, 9.87, 1.0, 0.12, 0.12};
    // The floor of 1e-9 square radians is a deviation of about 201.5 m. So 201 m still gives the
    // floor, while 300 m gives (300 / R) squared, about 2.2e-9.
    struct Case {
        float accuracy;
        double position;
    } cases[] = {
        {0, 1e-9},
        {0.4f, 1e-9},
        {10, 1e-9},
        {100, 1e-9},
        {201, 1e-9},
        {300, (300 / R) * (300 / R)},
        {1000, (1000 / R) * (1000 / R)},
    };
    for (const Case& c : cases) {
        f.Init(c.accuracy);
        const M9 P = F9(f.GetP());
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                const double expected = i != j ? 0 : (i < 2 ? c.position : diagonal[i]);
                // The widened position variance is formed in single precision.
                EXPECT_NEAR(P(i, j), expected, expected * 1e-6) << c.accuracy << " P(" << i << "," << j << ")";
            }
        for (const double* v : {f.GetF(), f.GetQ()})
            for (int i = 0; i < 81; ++i)
                EXPECT_EQ(v[i], 0.0);
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(f.GetR()[i], 0.0);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(f.GetX()[i], 0.0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f.GetZ()[i], 0.0);
        // After Init the longitude row holds the bare radius; the cosine of the latitude comes in
        // with UpdateParameters. The last row picks state 5, not 4, for the course.
        M59 H = M59::Zero();
        H(0, 0) = H(1, 1) = R;
        H(2, 2) = H(3, 3) = H(4, 5) = 1;
        EXPECT_EQ(Eigen::Map<const M59>(f.GetH()), H);
        EXPECT_EQ(Eigen::Map<const M95>(f.GetK()), K) << "the gain is kept";
        // Init leaves the parameters of the last navigation state in place, so these are still the
        // values passed before the loop.
        EXPECT_EQ(f.GetTimestep(), 0.5f);
        EXPECT_EQ(f.GetLatitude(), 0.8);
        EXPECT_EQ(f.GetSpeed(), 12.0f);
        EXPECT_EQ(f.GetCourse(), 1.0f);
    }
    f.Init(300);
    EXPECT_NEAR(f.GetP()[0], 2.2173e-9, 1e-13);
}

TEST(KalmanFilterParameters, PitchIsAlwaysZeroAndHFollowsTheLatitude)
{
    Device device;
    KalmanFilter f(device);
    f.Init(0);
    NavigationState s = State(1.1, 0.3, 17.0f, 2.5f, 0.01f);
    // A pitch that is not 0, to show that the filter does not take it over from the state.
    s.SetPitch(0.3f);
    f.UpdateParameters(s);
    EXPECT_EQ(f.GetPitch(), 0.0f);
    EXPECT_EQ(f.GetTimestep(), 0.01f);
    EXPECT_EQ(f.GetLatitude(), 1.1);
    EXPECT_EQ(f.GetSpeed(), 17.0f);
    EXPECT_EQ(f.GetCourse(), 2.5f);
    EXPECT_DOUBLE_EQ(f.GetH()[1 * 9 + 1], R * CosLatitude(1.1));
    // CosLatitude may differ from the library cosine by about a millionth, so tests at tighter
    // tolerances must use CosLatitude themselves.
    EXPECT_NEAR(f.GetH()[1 * 9 + 1], R * std::cos(1.1), R * 1e-6);
}

// F and Q against Eigen's products of the same dynamics, with the sensor gates closed and open.
TEST(KalmanFilterPredict, TransitionAndNoiseEqualEigensProducts)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-1.3, 1.3), lon(-3, 3), speed(0, 60), course(0, 6.28), dt(0.001, 2.0);
    for (bool open : {false, true}) {
        Device device;
        if (open)
            OpenGates(device);
        else
            device.ResetDevice(true, true);
        ASSERT_EQ(device.IsAccAvailableForNav(), open);
        ASSERT_EQ(device.IsGyroAvailableForNav(), open);
        // With the gates closed the filter uses fixed noise levels. They are single-precision
        // constants, and the reference must widen the same floats, since the double 96.23 would
        // differ by more than the tolerance of 1e-12.
        const double qa = open ? device.GetAccNoiseMagnitude() : double(96.23f);
        const double qg = open ? device.GetGyroNoiseMagnitude() : double(9.87f);
        const double qab = open ? device.GetAccNoiseBias() : 0.0;
        const double qgb = open ? device.GetGyroNoiseBias() : 0.0;
        // Makes sure the open run does not meet the fixed levels by chance, and that the bias
        // noises really enter Q.
        if (open) {
            ASSERT_NE(qa, double(96.23f));
            ASSERT_NE(qg, double(9.87f));
            ASSERT_GT(qab, 0);
            ASSERT_GT(qgb, 0);
        }
        KalmanFilter f(device);
        for (int n = 0; n < 200; ++n) {
            // Init must come before the probe calls, as it would wipe the planted P and x.
            f.Init(0);
            const M9 P0 = RandomCovariance(rng);
            V9 x0;
            for (int i = 0; i < 9; ++i)
                x0(i) = std::uniform_real_distribution<double>(-1, 1)(rng) * std::sqrt(P0(i, i));
            esm::sf::KalmanFilterProbe::SetP(f, P0.data());
            esm::sf::KalmanFilterProbe::SetX(f, x0.data());
            const NavigationState s = State(lat(rng), lon(rng), float(speed(rng)), float(course(rng)), float(dt(rng)));
            f.PerformKalmanPredict(s);

            // The timestep is read back from the state because it was rounded to float there; the
            // drawn double would give another F.
            const double h = s.GetTimestep();
            const M9 A = qortest::KalmanDynamics<M9>(s.GetPosition().latitude, s.GetCourse(), s.GetSpeed());
            // The matrix exponential of A h cut after the second-order term.
            const M9 F = M9::Identity() + A * h + 0.5 * (A * A) * h * h;
            V9 qc;
            // Noise drives the speed with the accelerometer's level, states 4 and 5 with the
            // gyroscope's, and the last three with the two bias levels. Position and altitude get
            // none directly; it reaches them through F on both sides of the product.
            qc << 0, 0, 0, qa, qg, qg, qab, qgb, qgb;
            const M9 Q = F * qc.asDiagonal() * F.transpose() * h;
            ExpectClose(F9(f.GetF()), F, 1e-12, false, "F");
            ExpectClose(F9(f.GetQ()), Q, 1e-12, true, "Q");
            const V9 x = Eigen::Map<const V9>(f.GetX());
            const V9 xr = F * x0;
            // The standard deviation is added to the allowance because the terms of F x can
            // cancel, which leaves a small sum with the rounding of large parts.
            for (int i = 0; i < 9; ++i)
                ASSERT_NEAR(x(i), xr(i), 1e-12 * (std::fabs(xr(i)) + std::sqrt(P0(i, i))));
            ExpectClose(F9(f.GetP()), M9(F * P0 * F.transpose() + Q), 1e-12, true, "P");
        }
    }
}

// The second-order term matters: over one second at speed it moves F by more than rounding.
TEST(KalmanFilterPredict, SecondOrderTermIsPresent)
{
    Device device;
    KalmanFilter f(device);
    f.Init(0);
    f.PerformKalmanPredict(State(0.8, 0.2, 20.0f, 0.5f, 1.0f));
    // F[0][6] comes only from A^2: A[0][3] A[3][6] dt^2 / 2.
    EXPECT_NEAR(f.GetF()[0 * 9 + 6], -0.5 * std::cos(0.5) / R, 1e-6 / R);
    // This element is the first-order term alone, A[3][6] times a step of 1 s: a bias in the
    // acceleration takes its full amount off the speed.
    EXPECT_NEAR(f.GetF()[3 * 9 + 6], -1.0, 1e-15);
}

TEST(KalmanFilterPredict, ZeroTimestepIsNeutral)
{
    Device device;
    device.ResetDevice(true, true);
    KalmanFilter f(device);
    f.Init(0);
    std::mt19937 rng(3);
    const M9 P0 = RandomCovariance(rng);
    const double x0[9] = {1e-7, -1e-7, 2, 1, 0.1, -0.1, 0.05, 0.01, -0.01};
    esm::sf::KalmanFilterProbe::SetP(f, P0.data());
    esm::sf::KalmanFilterProbe::SetX(f, x0);
    NavigationState s = State(0.8, 0.2, 20.0f, 0.5f, 0.0f);
    // The two times lie 16 s apart, and the timestep must still be 0 afterwards, as the identity F
    // below requires.
    s.UpdateTimestep(1.0, 17.0);
    f.PerformKalmanPredict(s);
    // Exact comparisons are right here: with F the identity and Q zero, the products bring no
    // rounding.
    EXPECT_EQ(F9(f.GetF()), M9::Identity());
    EXPECT_EQ(F9(f.GetQ()), M9::Zero());
    EXPECT_EQ(F9(f.GetP()), P0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.GetX()[i], x0[i]);
}

TEST(KalmanFilterUpdate, ResidualsAndTheirConditions)
{
    Device device;
    KalmanFilter f(device);
    f.Init(0);
    const double lat = 0.8, lon = 0.2;
    // Inertial and satellite values with the speed and course residuals they must give. A
    // satellite speed of -1 counts as absent and gives 0, while 0 and -9e-6 still count. A course
    // of 1e-5 or less counts as absent, but 2e-5 is used. In the wrapped cases 0.1 - 6.2 = -6.1
    // becomes about 0.183, and the reverse about -0.183.
    struct Case {
        float aSpeed, aCourse, bSpeed2, bCourse2;
        double z3, z4;
    } cases[] = {
        {20, 1.0f, 18, 0.8f, 2, double(1.0f) - double(0.8f)},
        {20, 1.0f, 0, 0.0f, 20, 0},
        {20, 1.0f, -1, 2e-5f, 0, double(1.0f) - double(2e-5f)},
        {20, 1.0f, -9e-6f, 1e-5f, 20 + 9e-6, 0},
        // Wrapped across north, in double precision.
        {20, 0.1f, 20, 6.2f, 0, double(0.1f) - double(6.2f) + 2 * M_PI},
        {20, 6.2f, 20, 0.1f, 0, double(6.2f) - double(0.1f) - 2 * M_PI},
    };
    for (const Case& c : cases) {
        NavigationState a = State(lat, lon, c.aSpeed, c.aCourse, 0.01f);
        a.SetAltitude(105.5f);
        a.SetPitch(0.4f);
        // The plain position, speed and course are decoys far from the inertial ones. If the
        // filter read them instead of the second fields, the residuals would be far off.
        NavigationState b = State(0, 0, 99, 3, 0);
        b.SetPosition2(TLatLon(lat - 2e-6, lon + 3e-6));
        b.SetAltitude(0);
        b.SetAltitude2(100.0f);
        b.SetSpeed2(c.bSpeed2);
        b.SetCourse2(c.bCourse2);
        // Ones in x show that forming the residuals also clears the old estimate.
        const double x[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        esm::sf::KalmanFilterProbe::SetX(f, x);
        f.UpdateParameters(a);
        f.UpdateVectors(a, b);
        const double* z = f.GetZ();
        // Residuals are inertial minus satellite: the satellite lies 2e-6 rad south, so this one
        // is about +12.7 m, and it lies east, so the next is negative.
        EXPECT_NEAR(z[0], 2e-6 * R, 1e-6);
        EXPECT_NEAR(z[1], -3e-6 * R * CosLatitude(lat), 1e-6);
        EXPECT_NEAR(z[2], 5.5, 1e-5);
        EXPECT_NEAR(z[3], c.z3, 1e-5) << c.bSpeed2;
        EXPECT_NEAR(z[4], c.z4, 1e-12) << c.aCourse << " " << c.bCourse2;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(f.GetX()[i], 0.0);
    }
}

// The two states one update compares: the inertial solution and the satellite measurement.
struct UpdateCase {
    NavigationState inertial, satellite;
};

// Draws satellite positions within about 19 m of the inertial one along either axis. Speeds stay
// between 5 and 55 and courses between 0.1 and 6.1, so neither counts as absent and all five
// residuals take part.
UpdateCase RandomUpdate(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    const double lat = 0.9 * u(rng), lon = 2.5 * u(rng);
    UpdateCase c;
    c.inertial = State(lat, lon, float(30 + 25 * u(rng)), float(3.1 + 3 * u(rng)), 0.01f);
    c.inertial.SetAltitude(float(200 + 50 * u(rng)));
    c.satellite.SetPosition2(TLatLon(lat + 3e-6 * u(rng), lon + 3e-6 * u(rng)));
    c.satellite.SetAltitude2(float(200 + 50 * u(rng)));
    c.satellite.SetSpeed2(float(30 + 25 * u(rng)));
    c.satellite.SetCourse2(float(3.1 + 3 * u(rng)));
    return c;
}

// The update against Eigen's: S inverted through PartialPivLU, K = P H^T S^-1, x = K z and
// P = (I - K H) P.
TEST(KalmanFilterUpdate, EqualsEigensPartialPivotUpdate)
{
    std::mt19937 rng(11);
    Device device;
    device.ResetDevice(true, true);
    KalmanFilter f(device);
    const float accuracies[] = {3.0f, 8.0f, 25.0f};
    for (int n = 0; n < 300; ++n) {
        // Three accuracies and a negative speed in every fourth round vary the variances in R; the
        // two cycles give twelve combinations over 300 rounds.
        device.ProcessGPSData(n, 0.8, 0.2, accuracies[n % 3], n % 4 ? 15.0f : -1.0f, 0.5f * (n % 3), 1.0f);
        f.Init(0);
        const M9 P0 = RandomCovariance(rng);
        esm::sf::KalmanFilterProbe::SetP(f, P0.data());
        const UpdateCase c = RandomUpdate(rng);
        f.PerformKalmanUpdate(c.inertial, c.satellite);

        // The reference reads the variances the device formed from this fix, so the test covers
        // their place on the diagonal of R and not how they are derived.
        const PositionSensorData& fix = device.GetPositionSensorData();
        V5 rv;
        rv << fix.GetPosVar(), fix.GetPosVar(), fix.GetAltVar(), fix.GetSpeedVar(), fix.GetAzimuthVar();
        EXPECT_EQ(Eigen::Map<const M5>(f.GetR()), M5(rv.asDiagonal()));
        M59 H = M59::Zero();
        H(0, 0) = R;
        // The cosine belongs to the inertial latitude of this round, not to the 0.8 given to the
        // device.
        H(1, 1) = R * CosLatitude(c.inertial.GetPosition().latitude);
        H(2, 2) = H(3, 3) = H(4, 5) = 1;
        const M5 S = H * P0 * H.transpose() + M5(rv.asDiagonal());
        const M95 K = P0 * H.transpose() * S.partialPivLu().inverse();
        const V5 z = Eigen::Map<const V5>(f.GetZ());
        const V9 x = K * z;
        // The short form of the covariance update. It holds for the gain computed just above, so K
        // and P have to come from the same P0.
        const M9 P = (M9::Identity() - K * H) * P0;
        // Each gain element against the ratio of the state's and the residual's deviations.
        const M95 ours = Eigen::Map<const M95>(f.GetK());
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 5; ++j)
                ASSERT_LE(std::fabs(ours(i, j) - K(i, j)),
                          1e-9 * (std::fabs(K(i, j)) + std::sqrt(P0(i, i) / S(j, j))))
                    << "K(" << i << "," << j << ")";
        const V9 xOurs = Eigen::Map<const V9>(f.GetX());
        for (int i = 0; i < 9; ++i)
            ASSERT_NEAR(xOurs(i), x(i), 1e-9 * (std::fabs(x(i)) + std::sqrt(P0(i, i))));
        ExpectClose(F9(f.GetP()), P, 1e-9, true, "P");
    }
}

// A zero pivot skips the update: x stays 0, P and K as they were.
TEST(KalmanFilterUpdate, SingularInnovationLeavesTheEstimate)
{
    Device device;
    device.ResetDevice(true, true);
    KalmanFilter f(device);
    f.Init(0);
    std::mt19937 rng(5);
    const UpdateCase c = RandomUpdate(rng);
    // An ordinary update first, to leave a gain that is not 0; otherwise an unchanged K could not
    // be told from a cleared one.
    f.PerformKalmanUpdate(c.inertial, c.satellite);
    const M95 K = Eigen::Map<const M95>(f.GetK());
    ASSERT_GT(K.norm(), 0);

    // S[2][2] = P[2][2] + the altitude variance 100 = 0, and S is diagonal, so its third pivot is 0.
    M9 P0 = M9::Zero();
    for (int i = 0; i < 9; ++i)
        P0(i, i) = i < 2 ? 1e-9 : 1.0;
    P0(2, 2) = -100.0;
    esm::sf::KalmanFilterProbe::SetP(f, P0.data());
    const double x[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    esm::sf::KalmanFilterProbe::SetX(f, x);
    f.PerformKalmanUpdate(c.inertial, c.satellite);
    // The residuals are formed before the gain, so z is filled and x cleared from the planted ones
    // even though the correction is skipped.
    EXPECT_NE(f.GetZ()[0], 0.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(f.GetX()[i], 0.0);
    EXPECT_EQ(F9(f.GetP()), P0);
    EXPECT_EQ(Eigen::Map<const M95>(f.GetK()), K);
    // P is still the planted one, so computing the gain again meets the same zero pivot and
    // reports it by returning false.
    EXPECT_FALSE(f.CalcMatrixK());
}

TEST(KalmanFilterAccuracy, PositionAndSpeedFromTheCovariance)
{
    Device device;
    KalmanFilter f(device);
    struct Case {
        // Variances of latitude, longitude and speed. In the second case the position variances
        // add up to 4e-12, whose root 2e-6 gives about 12.7 m, and the speed accuracy is 0.2.
        double p00, p11, p33;
    } cases[] = {{1e-9, 1e-9, 400}, {2.5e-12, 1.5e-12, 0.04}, {1e-14, 0, 1e-6}};
    for (const Case& c : cases) {
        f.Init(0);
        double P[81] = {};
        // Places 0, 10 and 30 are the diagonal elements of states 0, 1 and 3 in rows of nine.
        P[0] = c.p00;
        P[10] = c.p11;
        P[30] = c.p33;
        esm::sf::KalmanFilterProbe::SetP(f, P);
        // Both position variances are scaled by the full radius, with no cosine of the latitude on
        // the longitude part.
        const double pos = R * std::sqrt(c.p00 + c.p11), vel = std::sqrt(c.p33);
        EXPECT_NEAR(f.GetPosAccuracy(), pos, pos * 2e-5) << c.p00;
        EXPECT_NEAR(f.GetVelAccuracy(), vel, vel * 2e-5) << c.p33;
    }
    f.Init(0);
    double P[81] = {};
    esm::sf::KalmanFilterProbe::SetP(f, P);
    // A covariance of zeros must give exactly 0, which a root formed by dividing by itself would
    // turn into NaN.
    EXPECT_EQ(f.GetPosAccuracy(), 0.0f);
    EXPECT_EQ(f.GetVelAccuracy(), 0.0f);
}

} // namespace KalmanFilter_test
} // namespace
