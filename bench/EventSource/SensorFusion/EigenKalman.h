#pragma once
// The fusion's Kalman filter written on Eigen's fixed-size matrices, the peer of the filter's
// benchmarks: prediction F = I + A dt + A^2 dt^2 / 2, x = F x, Q = F Qc F^T dt, P = F P F^T + Q
// on Matrix<double, 9, 9>, and update S = H P H^T + Rm inverted with Matrix<double, 5, 5>::inverse(),
// K = P H^T S^-1, x = K z, P = (I - K H) P, with the noise levels and variances of the same device.
#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/NavigationState.h>

#include <support/KalmanDynamics.h>

#include <Eigen/Dense>

namespace qorbench {

class EigenKalman {
public:
    using M9 = Eigen::Matrix<double, 9, 9>;
    using M5 = Eigen::Matrix<double, 5, 5>;
    using M59 = Eigen::Matrix<double, 5, 9>;
    using M95 = Eigen::Matrix<double, 9, 5>;
    using V9 = Eigen::Matrix<double, 9, 1>;
    using V5 = Eigen::Matrix<double, 5, 1>;

    static constexpr double R = esm::sf::kEarthRadius;

    explicit EigenKalman(const esm::sf::Device& device) : m_device(device) { Init(); }

    void Init()
    {
        x.setZero();
        P.setZero();
        const double d[9] = {1e-9, 1e-9, 100, 400, 9.87, 9.87, 1.0, 0.12, 0.12};
        for (int i = 0; i < 9; ++i)
            P(i, i) = d[i];
        H.setZero();
        H(0, 0) = H(1, 1) = R;
        H(2, 2) = H(3, 3) = H(4, 5) = 1;
    }

    void Predict(const esm::sf::NavigationState& s)
    {
        const double phi = s.GetPosition().latitude, psi = s.GetCourse(), v = s.GetSpeed(), dt = s.GetTimestep();
        H(1, 1) = R * esm::sf::CosLatitude(phi);
        const M9 A = qortest::KalmanDynamics<M9>(phi, psi, v);
        const M9 F = M9::Identity() + A * dt + 0.5 * dt * dt * (A * A);
        x = F * x;
        double qa = 96.23f, qab = 0, qg = 9.87f, qgb = 0;
        if (m_device.IsAccAvailableForNav()) {
            qa = m_device.GetAccNoiseMagnitude();
            qab = m_device.GetAccNoiseBias();
        }
        if (m_device.IsGyroAvailableForNav()) {
            qg = m_device.GetGyroNoiseMagnitude();
            qgb = m_device.GetGyroNoiseBias();
        }
        V9 qc;
        qc << 0, 0, 0, qa, qg, qg, qab, qgb, qgb;
        const M9 Q = (F * qc.asDiagonal() * F.transpose()) * dt;
        P = F * P * F.transpose() + Q;
    }

    void Update(const esm::sf::NavigationState& a, const esm::sf::NavigationState& b)
    {
        const double phi = a.GetPosition().latitude;
        const double cosLat = esm::sf::CosLatitude(phi);
        H(1, 1) = R * cosLat;
        V5 z = V5::Zero();
        z(0) = (phi - b.GetPosition2().latitude) * R;
        z(1) = (a.GetPosition().longitude - b.GetPosition2().longitude) * R * cosLat;
        z(2) = a.GetAltitude() - b.GetAltitude2();
        if (b.GetSpeed2() > -1e-5f)
            z(3) = a.GetSpeed() - b.GetSpeed2();
        if (b.GetCourse2() > 1e-5f)
            z(4) = esm::sf::WrapAngleDifference(double(a.GetCourse()) - double(b.GetCourse2()));
        x.setZero();
        const auto& fix = m_device.GetPositionSensorData();
        V5 r;
        r << fix.GetPosVar(), fix.GetPosVar(), fix.GetAltVar(), fix.GetSpeedVar(), fix.GetAzimuthVar();
        const M5 S = H * P * H.transpose() + M5(r.asDiagonal());
        const M95 K = P * H.transpose() * S.inverse();
        x = K * (z - H * x);
        P = (M9::Identity() - K * H) * P;
    }

    double Sum() const { return x.sum() + P.trace(); }

private:
    const esm::sf::Device& m_device;
    V9 x;
    M9 P;
    M59 H;
};

} // namespace qorbench
