#pragma once
// Hand-set signals and clocks of the fusion's device model, for single-step tests of what the
// device derives from them, and the fusion engine's fix-derived members set by hand.
#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/SensorFusion.h>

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


// The engine's members that the measurement step maintains, set by hand, and a satellite fix
// record for its measurement step.
struct SensorFusionProbe {
    static NavigationState& Satellite(SensorFusion& f) { return f.m_satellite; }
    static NavigationState& Inertial(SensorFusion& f) { return f.m_inertial; }
    static Device& DeviceOf(SensorFusion& f) { return f.m_device; }
    static MountedForCameraUseAssessment& Mount(SensorFusion& f) { return f.m_mount; }
    static PositionSmoother& Smoother(SensorFusion& f) { return f.m_smoother; }
    static KalmanFilter& Filter(SensorFusion& f) { return f.m_filter; }
    static TSFPositionData& Fused(SensorFusion& f) { return f.m_fusedPosition; }
    static void SetSpeedEstimate(SensorFusion& f, float now, float previous)
    {
        f.m_speedEstimate = now;
        f.m_prevSpeedEstimate = previous;
    }
    static void SetAccuracy(SensorFusion& f, float now, float previous)
    {
        f.m_accuracy = now;
        f.m_prevAccuracy = previous;
    }
    static void SetSatelliteMotion(SensorFusion& f, float longitudinal, float lateral, float turn)
    {
        f.m_satLongAcc = longitudinal;
        f.m_satLatAcc = lateral;
        f.m_satTurnRate = turn;
    }
    static float SatelliteLongitudinalAcc(const SensorFusion& f) { return f.m_satLongAcc; }
    static float SatelliteLateralAcc(const SensorFusion& f) { return f.m_satLatAcc; }
    static float SatelliteTurnRate(const SensorFusion& f) { return f.m_satTurnRate; }
    static void SetForwardAcc(SensorFusion& f, float a) { f.m_fwdAcc = a; }
    static void SetSmoothedAccelerations(SensorFusion& f, float fwd, float lat, float transv)
    {
        f.m_smoothFwdAcc = fwd;
        f.m_smoothLatAcc = lat;
        f.m_smoothTransvAcc = transv;
    }
    static void SetStationary(SensorFusion& f, bool stationary) { f.m_stationary = stationary; }
    static void SetSaved(SensorFusion& f, const TLatLon& position, float heading)
    {
        f.m_savedPosition = position;
        f.m_savedHeading = heading;
    }
    static void SetSavedHeadingUsed(SensorFusion& f, bool used) { f.m_savedHeadingUsed = used; }
    static void SetLoaded(SensorFusion& f, const TLatLon& position, float heading)
    {
        f.m_loadedPosition = position;
        f.m_loadedHeading = heading;
    }

    // A valid satellite fix at t (position rad, speed m/s, course rad) at altitude 0.
    static TPositionData Fix(double t, const TLatLon& p, float accuracy, float speed, float course)
    {
        TPositionData x;
        x.valid = true;
        x.time = t;
        x.position = p;
        x.accuracy = accuracy;
        x.speed = speed;
        x.course = course;
        return x;
    }

};

} // namespace sf
} // namespace esm
