#pragma once
// The fusion's nine-state error Kalman filter: it estimates the inertial state's errors in
// latitude, longitude, altitude, speed, pitch and course and the biases of the accelerometer and
// the two gyroscope rates, predicted at every output step and updated at every satellite fix from
// five residuals (north, east, altitude, speed, course). Fixed-size arrays, no allocation.
#include <EventSource/SensorFusion/NavigationState.h>

namespace esm {
namespace sf {

class Device;

class KalmanFilter {
public:
    static constexpr unsigned kStates = 9;
    static constexpr unsigned kMeasurements = 5;

    // Error state indices.
    enum EState : unsigned {
        eLatitude = 0,
        eLongitude,
        eAltitude,
        eSpeed,
        ePitch,
        eCourse,
        eAccBias,
        ePitchRateBias,
        eTurnRateBias,
    };

    // Keeps the device for its noise levels and measurement variances; the owner calls Init.
    explicit KalmanFilter(Device& device);

    // Restarts the estimate: x, z, F, Q and Rm zero, H and the initial covariance set; a fix
    // accuracy (m) above about 201.5 m widens the position variances. The gain and the
    // parameters keep their values.
    void Init(float accuracy);
    // Time step, latitude, speed and course from the state; pitch 0.
    void UpdateParameters(const NavigationState& s);
    void PerformKalmanPredict(const NavigationState& inertial);
    void PerformKalmanUpdate(const NavigationState& inertial, const NavigationState& satellite);

    // x = F x, P = F P F^T + Q.
    void KalmanPredict();
    // The residuals of the inertial state a against the fix b, then x = K z and P = (I - K H) P;
    // a singular innovation leaves x 0 and P as it was.
    void KalmanUpdate(const NavigationState& a, const NavigationState& b);
    // x cleared and z set from a (inertial) against b (satellite).
    void UpdateVectors(const NavigationState& a, const NavigationState& b);
    // F = I + A dt + A^2 dt^2 / 2 of the continuous error dynamics A.
    void CalcMatrixF();
    // Q = F Qc F^T dt with the device's noise levels in Qc.
    void CalcMatrixQ();
    // K = P H^T (H P H^T + Rm)^-1; false, K unchanged, when the inversion meets a zero pivot.
    bool CalcMatrixK();
    void CalcMatrixH();
    // Rm from the variances of the device's last fix.
    void CalcMatrixR();

    // Position and speed accuracy (m, m/s) from P, through the fast square root.
    float GetPosAccuracy() const;
    float GetVelAccuracy() const;

    // Row-major views of the vectors and matrices.
    const double* GetX() const { return m_x; }
    const double* GetZ() const { return m_z; }
    const double* GetF() const { return m_F; }
    const double* GetH() const { return m_H; }
    const double* GetK() const { return m_K; }
    const double* GetP() const { return m_P; }
    const double* GetQ() const { return m_Q; }
    const double* GetR() const { return m_Rm; }
    float GetTimestep() const { return m_timestep; }
    double GetLatitude() const { return m_latitude; }
    float GetSpeed() const { return m_speed; }
    float GetPitch() const { return m_pitch; }
    float GetCourse() const { return m_course; }

private:
    // Tests set the covariance by hand.
    friend struct KalmanFilterProbe;

    Device& m_device;
    double m_x[kStates] = {};
    double m_z[kMeasurements] = {};
    double m_F[kStates * kStates] = {};
    double m_H[kMeasurements * kStates] = {};
    double m_K[kStates * kMeasurements] = {};
    double m_P[kStates * kStates] = {};
    double m_Q[kStates * kStates] = {};
    double m_Rm[kMeasurements * kMeasurements] = {};
    float m_timestep = 0.0f;
    double m_latitude = 0.0;
    float m_speed = 0.0f;
    float m_pitch = 0.0f;
    float m_course = 0.0f;
};

} // namespace sf
} // namespace esm
