#pragma once
// Hand-set error state, covariance and gain of the fusion's Kalman filter, for single-step tests
// of the prediction and the update.
#include <EventSource/SensorFusion/KalmanFilter.h>

#include <algorithm>

namespace esm {
namespace sf {

struct KalmanFilterProbe {
    static void SetX(KalmanFilter& f, const double* x) { std::copy(x, x + KalmanFilter::kStates, f.m_x); }
    static void SetP(KalmanFilter& f, const double* p)
    {
        std::copy(p, p + KalmanFilter::kStates * KalmanFilter::kStates, f.m_P);
    }
    static void SetK(KalmanFilter& f, const double* k)
    {
        std::copy(k, k + KalmanFilter::kStates * KalmanFilter::kMeasurements, f.m_K);
    }
};

} // namespace sf
} // namespace esm
