#pragma once
// Hand-set signals and clocks of the fusion's device model, for single-step tests of what the
// device derives from them.
#include <EventSource/SensorFusion/Device.h>

namespace esm {
namespace sf {

struct InertialSensorProbe {
    using Vec = pz::Vec3<float>;
    // Every signal at v (high-pass 0), no noise, usable, sampled at t.
    static void Steady(InertialSensor& s, const Vec& v, double t = 1.0)
    {
        s.m_time = t;
        s.m_raw = s.m_smoothed = s.m_delayed = s.m_loPass = v;
        s.m_noise = Vec();
        s.m_state = InertialSensor::eUsable;
    }
    static void SetState(InertialSensor& s, InertialSensor::EState state) { s.m_state = state; }
    static void SetTime(InertialSensor& s, double t) { s.m_time = t; }
    static void SetRaw(InertialSensor& s, const Vec& v) { s.m_raw = v; }
    static void SetSmoothed(InertialSensor& s, const Vec& v) { s.m_smoothed = v; }
    static void SetDelayed(InertialSensor& s, const Vec& v) { s.m_delayed = v; }
    static void SetLoPass(InertialSensor& s, const Vec& v) { s.m_loPass = v; }
    static void SetNoise(InertialSensor& s, const Vec& v) { s.m_noise = v; }
    static void SetNoiseMagnitude(InertialSensor& s, double m) { s.m_noiseMagnitude = m; }
};

struct DeviceProbe {
    static InertialSensor& Acc(Device& d) { return d.m_accelerometer; }
    static InertialSensor& Gyro(Device& d) { return d.m_gyroscope; }
    static void SetLatestSensorTimestamp(Device& d, double t) { d.m_latestSensorTimestamp = t; }
    static void SetAccPeakTimestamp(Device& d, double t) { d.m_accPeakTimestamp = t; }
    static void SetBrakeMinimum(Device& d, float m) { d.m_brakeMinimum = m; }

    // The frame adopts the rotation with rows F, L, D, both axes initialised, with down
    // confidence nD (above 12 for OriDnInit). The mounted-for-camera-use mode goes off.
    static void SetFrame(Device& d, const float* rows, float nD)
    {
        d.ResetDeviceAngles();
        EulerVectorsExt& f = d.m_frame;
        f.ResetAsessmentVector();
        f.LoadFromDCM(rows);
        BlendDown(f, pz::Vec3<float>(rows[6], rows[7], rows[8]), nD);
    }
    // The hand-held default frame (F (0, 0, 1), L (0, 1, 0), D (-1, 0, 0)) with only its down
    // axis initialised.
    static void SetDownOnlyFrame(Device& d, float nD)
    {
        d.ResetDeviceAngles();
        EulerVectorsExt& f = d.m_frame;
        f.ResetAsessmentVector();
        BlendDown(f, f.GetDownVector(), nD);
    }

private:
    static void BlendDown(EulerVectorsExt& f, const pz::Vec3<float>& down, float nD)
    {
        TSFDeviceAttitude scratch;
        for (int i = 0; i < 11; ++i)
            f.UpdateEulerVectors(0.0, true, true, pz::Vec3<float>(), 0.0f, down, 1.0f, scratch);
        f.LimitDnVectorNum(false, 0.0f);
        f.LimitDnVectorNum(true, nD - 3.0f);
    }
};

} // namespace sf
} // namespace esm
