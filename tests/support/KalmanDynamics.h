#pragma once
// The continuous error dynamics A of the fusion's Kalman filter on an Eigen 9 x 9 matrix, entry by
// entry with the filter's fast sines (pitch 0), for the tests and benchmarks that set the filter
// beside Eigen's products.
#include <EventSource/SensorFusion/Geodesy.h>

#include <Platform/Math/Trig.h>

namespace qortest {

template <class M9> M9 KalmanDynamics(double phi, double psi, double v)
{
    using TrigD = pz::Trig<double>;
    constexpr double R = esm::sf::kEarthRadius;
    const double theta = 0;
    const double sPhi = TrigD::sin(phi, TrigD::eFast), cPhi = TrigD::cos(phi, TrigD::eFast);
    const double sTh = TrigD::sin(theta, TrigD::eFast), cTh = TrigD::cos(theta, TrigD::eFast);
    const double sPsi = TrigD::sin(psi, TrigD::eFast), cPsi = TrigD::cos(psi, TrigD::eFast);
    M9 A = M9::Zero();
    A(0, 3) = cTh * cPsi / R;
    A(0, 4) = -v * sTh * cPsi / R;
    A(0, 5) = -v * cTh * sPsi / R;
    A(1, 0) = v * cTh * sPsi * sPhi / (cPhi * cPhi * R);
    A(1, 3) = cTh * sPsi / (cPhi * R);
    A(1, 4) = -v * sTh * sPsi / (cPhi * R);
    A(1, 5) = v * cTh * cPsi / (cPhi * R);
    A(2, 3) = sTh;
    A(2, 4) = v * cTh;
    A(3, 6) = A(4, 7) = A(5, 8) = -1;
    return A;
}

} // namespace qortest
