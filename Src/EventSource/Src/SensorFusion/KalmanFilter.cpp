/*
 * Estimates the errors of the inertial solution with a Kalman filter: the states are errors in
 * position, altitude, speed, pitch, course and sensor biases, and the measurements are inertial
 * minus satellite values. Init has to run first, since it sets the constant entries of H and the
 * starting covariance P. Predict and update both begin by copying the current inertial state as
 * the point to linearise around. Predict carries P forward over the timestep, and update turns a
 * fix into a fresh correction in m_x and reduces P.
 */
#include <EventSource/SensorFusion/KalmanFilter.h>

#include <EventSource/SensorFusion/Device.h>

#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>

#include <algorithm>
#include <iterator>
#include <cmath>

namespace esm {
namespace sf {

namespace {

using TrigD = pz::Trig<double>;

constexpr unsigned N = KalmanFilter::kStates;
constexpr unsigned M = KalmanFilter::kMeasurements;

// The initial error variances: position (rad^2), altitude, speed, pitch, course, the
// accelerometer bias and the two gyroscope biases.
constexpr double kInitialVariances[N] = {1e-9, 1e-9, 100.0, 400.0, 9.87, 9.87, 1.0, 0.12, 0.12};
// Process noise while the sensors may not drive the navigation.
constexpr float kAccNoiseFloor = 96.23f;
constexpr float kGyroNoiseFloor = 9.87f;

// The products below run over the full bounds but pass over zero factors of the sparse operand
// (F, A, H and the diagonal noise leave most of theirs zero). A skipped term would add an exact
// zero, so every sum keeps its order and its rounding: the result is that of the dense product.

// r = a b for a (rows x inner) and b (inner x cols), all row-major.
template <unsigned Rows, unsigned Inner, unsigned Cols> void Multiply(const double* a, const double* b, double* r)
{
    for (unsigned i = 0; i < Rows; ++i) {
        double row[Cols] = {};
        for (unsigned k = 0; k < Inner; ++k) {
            const double aik = a[i * Inner + k];
            if (aik == 0.0)
                continue;
            for (unsigned j = 0; j < Cols; ++j)
                row[j] += aik * b[k * Cols + j];
        }
        // The row is built in a local buffer, but r must still not alias b, whose rows are read
        // again for the next i.
        std::copy(row, row + Cols, r + i * Cols);
    }
}

// r = a b^T for a (rows x inner) and b (cols x inner); r must not alias a or b.
template <unsigned Rows, unsigned Inner, unsigned Cols>
void MultiplyTransposed(const double* a, const double* b, double* r)
{
    std::fill(r, r + Rows * Cols, 0.0);
    for (unsigned j = 0; j < Cols; ++j)
        for (unsigned k = 0; k < Inner; ++k) {
            const double bjk = b[j * Inner + k];
            if (bjk == 0.0)
                continue;
            for (unsigned i = 0; i < Rows; ++i)
                r[i * Cols + j] += a[i * Inner + k] * bjk;
        }
}

} // namespace

KalmanFilter::KalmanFilter(Device& device) : m_device(device) {}

void KalmanFilter::Init(float accuracy)
{
    std::fill(std::begin(m_x), std::end(m_x), 0.0);
    std::fill(std::begin(m_z), std::end(m_z), 0.0);
    std::fill(std::begin(m_F), std::end(m_F), 0.0);
    std::fill(std::begin(m_Q), std::end(m_Q), 0.0);
    std::fill(std::begin(m_Rm), std::end(m_Rm), 0.0);
    std::fill(std::begin(m_H), std::end(m_H), 0.0);
    // Position errors are angles while their measurements are lengths, hence the radius.
    // CalcMatrixH rewrites the longitude entry before each predict or update.
    m_H[0 * N + eLatitude] = kEarthRadius;
    m_H[1 * N + eLongitude] = kEarthRadius;
    m_H[2 * N + eAltitude] = 1.0;
    m_H[3 * N + eSpeed] = 1.0;
    m_H[4 * N + eCourse] = 1.0;
    std::fill(std::begin(m_P), std::end(m_P), 0.0);
    for (unsigned i = 0; i < N; ++i)
        m_P[i * N + i] = kInitialVariances[i];
    // A reported accuracy can only raise the position variance above the table's 1e-9. That takes
    // an r above about 3.2e-5 rad, some 200 m on the ground.
    if (accuracy > 0.5f) {
        const float r = accuracy / static_cast<float>(kEarthRadius);
        const float q = r * r;
        if (q > 1e-9f)
            m_P[0 * N + 0] = m_P[1 * N + 1] = q;
    }
}

void KalmanFilter::UpdateParameters(const NavigationState& s)
{
    m_timestep = s.GetTimestep();
    m_latitude = s.GetPosition().latitude;
    m_speed = s.GetSpeed();
    // With zero pitch the sTheta terms of CalcMatrixF drop out, and UpdateVectors divides the
    // satellite speed by about 1.
    m_pitch = 0.0f;
    m_course = s.GetCourse();
    CalcMatrixH();
}

void KalmanFilter::PerformKalmanPredict(const NavigationState& inertial)
{
    UpdateParameters(inertial);
    KalmanPredict();
}

void KalmanFilter::PerformKalmanUpdate(const NavigationState& inertial, const NavigationState& satellite)
{
    UpdateParameters(inertial);
    KalmanUpdate(inertial, satellite);
}

// A radian of longitude shrinks with latitude, to half its equatorial length at 60 degrees.
// UpdateVectors scales its longitude difference in the same way, so H and z agree.
void KalmanFilter::CalcMatrixH() { m_H[1 * N + eLongitude] = kEarthRadius * CosLatitude(m_latitude); }

void KalmanFilter::CalcMatrixR()
{
    // The variances come from the device's current fix, not from the satellite state passed to
    // KalmanUpdate, so the two have to belong together.
    const PositionSensorData& fix = m_device.GetPositionSensorData();
    std::fill(std::begin(m_Rm), std::end(m_Rm), 0.0);
    m_Rm[0 * M + 0] = fix.GetPosVar();
    m_Rm[1 * M + 1] = fix.GetPosVar();
    m_Rm[2 * M + 2] = fix.GetAltVar();
    m_Rm[3 * M + 3] = fix.GetSpeedVar();
    m_Rm[4 * M + 4] = fix.GetAzimuthVar();
}

// Builds F = I + A dt + A^2 dt^2 / 2, the matrix exponential cut after the second order. A holds
// the derivatives of the error rates with respect to the states.
void KalmanFilter::CalcMatrixF()
{
    const double phi = m_latitude, theta = m_pitch, psi = m_course, v = m_speed, R = kEarthRadius;
    const double sPhi = TrigD::sin(phi, TrigD::eFast), cPhi = TrigD::cos(phi, TrigD::eFast);
    const double sTheta = TrigD::sin(theta, TrigD::eFast), cTheta = TrigD::cos(theta, TrigD::eFast);
    const double sPsi = TrigD::sin(psi, TrigD::eFast), cPsi = TrigD::cos(psi, TrigD::eFast);

    double A[N * N] = {};
    A[0 * N + 3] = cTheta * cPsi / R;
    A[0 * N + 4] = -v * sTheta * cPsi / R;
    A[0 * N + 5] = -v * cTheta * sPsi / R;
    A[1 * N + 0] = v * cTheta * sPsi * sPhi / (cPhi * cPhi * R);
    A[1 * N + 3] = cTheta * sPsi / (cPhi * R);
    A[1 * N + 4] = -v * sTheta * sPsi / (cPhi * R);
    A[1 * N + 5] = v * cTheta * cPsi / (cPhi * R);
    A[2 * N + 3] = sTheta;
    A[2 * N + 4] = v * cTheta;
    // Biases enter with a minus sign: over 0.1 s a bias of 0.2 changes the speed error by -0.02.
    // The A^2 term passes part of it on to the position within the same step.
    A[3 * N + 6] = -1.0;
    A[4 * N + 7] = -1.0;
    A[5 * N + 8] = -1.0;

    double A2[N * N];
    Multiply<N, N, N>(A, A, A2);
    const double dt = m_timestep, half = 0.5 * dt * dt;
    for (unsigned i = 0; i < N * N; ++i)
        m_F[i] = A[i] * dt + half * A2[i];
    for (unsigned i = 0; i < N; ++i)
        m_F[i * N + i] += 1.0;
}

void KalmanFilter::CalcMatrixQ()
{
    // Without a usable sensor the large floor makes the variance grow fast, so the next fix weighs
    // more. The bias noise stays zero, so the bias variance does not grow meanwhile.
    double qa = kAccNoiseFloor, qab = 0.0, qg = kGyroNoiseFloor, qgb = 0.0;
    if (m_device.IsAccAvailableForNav()) {
        qa = m_device.GetAccNoiseMagnitude();
        qab = m_device.GetAccNoiseBias();
    }
    if (m_device.IsGyroAvailableForNav()) {
        qg = m_device.GetGyroNoiseMagnitude();
        qgb = m_device.GetGyroNoiseBias();
    }
    const double qc[N] = {0.0, 0.0, 0.0, qa, qg, qg, qab, qgb, qgb};
    // Qc is diagonal: Q[i][j] = sum_k F[i][k] qc[k] F[j][k].
    double FQc[N * N];
    for (unsigned i = 0; i < N; ++i)
        for (unsigned k = 0; k < N; ++k)
            FQc[i * N + k] = m_F[i * N + k] * qc[k];
    MultiplyTransposed<N, N, N>(FQc, m_F, m_Q);
    // With a zero timestep F is the identity and Q is zero, so a predict then changes neither x
    // nor P.
    const double dt = m_timestep;
    for (double& q : m_Q)
        q *= dt;
}

void KalmanFilter::KalmanPredict()
{
    // F comes first: the state, Q and P are all computed from it.
    CalcMatrixF();
    // A separate result is needed, as Multiply reads all of m_x again for each row.
    double x[N];
    Multiply<N, N, 1>(m_F, m_x, x);
    std::copy(x, x + N, m_x);
    CalcMatrixQ();
    double FP[N * N];
    Multiply<N, N, N>(m_F, m_P, FP);
    MultiplyTransposed<N, N, N>(FP, m_F, m_P);
    for (unsigned i = 0; i < N * N; ++i)
        m_P[i] += m_Q[i];
}

void KalmanFilter::UpdateVectors(const NavigationState& a, const NavigationState& b)
{
    // The errors are relative to the inertial state passed in, so each update starts from a zero
    // estimate.
    std::fill(std::begin(m_x), std::end(m_x), 0.0);
    std::fill(std::begin(m_z), std::end(m_z), 0.0);
    m_z[0] = (a.GetPosition().latitude - b.GetPosition2().latitude) * kEarthRadius;
    m_z[1] = (a.GetPosition().longitude - b.GetPosition2().longitude) * kEarthRadius * CosLatitude(a.GetPosition().latitude);
    m_z[2] = a.GetAltitude() - b.GetAltitude2();
    // An unknown speed or course leaves its z at zero. That still enters the update as a measured
    // difference of zero, weighted by the variance in R.
    if (b.GetSpeed2() > -1e-5f) {
        const float c = std::min(std::max(pz::Trig<float>::cos(m_pitch, pz::Trig<float>::eFast), 0.9f), 1.0f);
        m_z[3] = a.GetSpeed() - b.GetSpeed2() / c;
    }
    // Wrapping matters near north: 0.05 against 6.25 gives about 0.083 instead of -6.2.
    if (b.GetCourse2() > 1e-5f)
        m_z[4] = WrapAngleDifference(double(a.GetCourse()) - double(b.GetCourse2()));
}

// Computes the gain K = P H^T (H P H^T + R)^-1. S is inverted in place, and m_K is written only
// when that succeeds.
bool KalmanFilter::CalcMatrixK()
{
    double HP[M * N], S[M * M], PHt[N * M];
    Multiply<M, N, N>(m_H, m_P, HP);
    MultiplyTransposed<M, N, M>(HP, m_H, S);
    for (unsigned i = 0; i < M * M; ++i)
        S[i] += m_Rm[i];
    if (!pz::Math<double>::InvertMatrix(S, M))
        return false;
    MultiplyTransposed<N, N, M>(m_P, m_H, PHt);
    Multiply<N, M, M>(PHt, S, m_K);
    return true;
}

// Weighs the fix against the prediction. For speed alone, with P = 4, R = 1 and z = 2, the gain is
// 0.8, the estimated error 1.6 and the new variance 0.8.
void KalmanFilter::KalmanUpdate(const NavigationState& a, const NavigationState& b)
{
    UpdateVectors(a, b);
    CalcMatrixR();
    // When S cannot be inverted, x has already been cleared and P is untouched, so the fix brings
    // no correction.
    if (!CalcMatrixK())
        return;
    double Hx[M], y[M], Ky[N];
    Multiply<M, N, 1>(m_H, m_x, Hx);
    // Since x is zero here, Hx is zero too and y equals z.
    for (unsigned i = 0; i < M; ++i)
        y[i] = m_z[i] - Hx[i];
    Multiply<N, M, 1>(m_K, y, Ky);
    for (unsigned i = 0; i < N; ++i)
        m_x[i] += Ky[i];
    double IKH[N * N], P[N * N];
    Multiply<N, M, N>(m_K, m_H, IKH);
    for (unsigned i = 0; i < N * N; ++i)
        IKH[i] = -IKH[i];
    for (unsigned i = 0; i < N; ++i)
        IKH[i * N + i] += 1.0;
    // The short form (I - K H) P holds only for the gain computed from this same P, so P must not
    // change between CalcMatrixK and this line.
    Multiply<N, N, N>(IKH, m_P, P);
    std::copy(P, P + N * N, m_P);
}

float KalmanFilter::GetPosAccuracy() const
{
    // s times its inverse square root is the square root of s. The variances are in squared
    // radians, so the radius turns the result into a length; the table's starting values give
    // about 285 m.
    const float s = static_cast<float>(m_P[0 * N + 0] + m_P[1 * N + 1]);
    return static_cast<float>(kEarthRadius * (s * pz::Math<float>::FastInvSqrt(s)));
}

float KalmanFilter::GetVelAccuracy() const
{
    // The same square root: the initial speed variance of 400 gives about 20.
    const float s = static_cast<float>(m_P[3 * N + 3]);
    return s * pz::Math<float>::FastInvSqrt(s);
}

} // namespace sf
} // namespace esm
