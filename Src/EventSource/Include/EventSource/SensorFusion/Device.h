#pragma once
// The device that carries the sensors (a phone in a vehicle, or a fixed unit): its accelerometer
// and gyroscope, its latest satellite and compass samples, its clocks, and the attitude of the
// device frame in the vehicle, estimated sample by sample from gravity, acceleration and turns.
#include <EventSource/SensorFusion/DeviceAttitude.h>
#include <EventSource/SensorFusion/EulerVectors.h>
#include <EventSource/SensorFusion/FusionRecords.h>
#include <EventSource/SensorFusion/HeadingData.h>
#include <EventSource/SensorFusion/InertialSensor.h>
#include <EventSource/SensorFusion/PositionSensorData.h>

#include <Platform/Math/Vectors/Vector3.h>

namespace pz {
class Stream;
}

namespace esm {
namespace sf {

class Device {
public:
    Device();

    // The attitude record reset, the frame back to its default (smartphone mode) with its
    // confidences restarted, and the mounted-for-camera-use mode off.
    void ResetDeviceAngles();
    // The confidences restart; the vectors stay.
    void ResetDeviceMatrixPersistence();
    // One attitude step per accepted accelerometer sample, at the engine's speed estimate (m/s);
    // the second argument is not used. True when the attitude was refreshed.
    bool UpdateAngles(float speed, float);
    // The frame's update with the device's clock and modes.
    bool UpdateEulerVectors(pz::Vec3<float> fwdCandidate, float fwdWeight, pz::Vec3<float> downCandidate,
                            float downWeight);
    // The orientation code and face code from the accelerometer's low-pass signal.
    void UpdateOrientation();
    void TransformToVehicleFrame(float x, float y, float z, bool absolute, float& fwd, float& lat, float& down) const
    {
        m_frame.TransformToVehicleFrame(x, y, z, absolute, fwd, lat, down);
    }
    // F and D; the float argument is not used.
    void GetNavFrameVectors(float, pz::Vec3<float>& fwd, pz::Vec3<float>& down) const;
    bool SaveSFData(pz::Stream* stream) const { return m_frame.SaveSFData(stream); }
    bool LoadSFData(pz::Stream* stream) { return m_frame.LoadSFData(stream); }

    // Samples and clocks.
    // The position sensor data and both inertial sensors reset, both flags stored, the clocks,
    // the braking assessment and the latest heading's time and heading back to their start.
    void ResetDevice(bool smartphone, bool sensorsPermitted);
    // A satellite fix; inertial sensors silent for over a second go into outage.
    bool ProcessGPSData(double t, double lat, double lon, float accuracy, float speed, float trust, float azimuth);
    // An accelerometer or gyroscope sample; the other sensor goes into outage when silent for over
    // a second. The sensor's PutSensorData result.
    bool ProcessAccData(double t, float x, float y, float z, bool plausible);
    bool ProcessRotData(double t, float x, float y, float z, bool plausible);
    // A compass sample; false (dropped) for a time or heading out of range.
    bool ProcessHdgData(const THeadingData& heading);
    // When permitted again, the frame's assessment restarts.
    void ProcessSensorPermission(bool permitted);
    void PauseAccIntegration() { m_accelerometer.SetTooHighValues(); }
    void PauseRotIntegration() { m_gyroscope.SetTooHighValues(); }
    void SetPresentTimestamp(double t) { m_presentTimestamp = t; }
    double GetPresentTimestamp() const { return m_presentTimestamp; }
    double GetLatestSensorTimestamp() const { return m_latestSensorTimestamp; }
    double GetAccPeakTimestamp() const { return m_accPeakTimestamp; }
    // Seconds since the last satellite fix; the largest float before the first.
    float GetTimeSinceLastGPSUpdate() const;
    // No fix yet, a position variance above 1225 m2, or a fix older than 7.5 s.
    bool IsGPSAccuracyLow() const;
    // The fixes' motion at the latest sensor timestamp: acceleration, lateral acceleration, turn rate.
    bool GetGPSHistory(float& acc, float& lat, float& turn) const;
    float GetGPSSpeed() const { return m_positionSensorData.GetGpsSpeed(); }
    float GetDisplaceSpeed() const { return m_positionSensorData.GetDispSpeed(); }
    // True when the fixes give a course (rad).
    bool GetGPSAzimuth(float& azimuth) const;

    // Usability.
    // The accelerometer usable for orientation.
    bool IsAccOperational() const;
    // Both sensors usable for orientation.
    bool IsGyroOperational() const;
    // The accelerometer may drive the navigation: permitted, usable for navigation, mounted and
    // the down axis initialised.
    bool IsAccAvailableForNav() const;
    // The gyroscope may: permitted and both sensors usable for orientation.
    bool IsGyroAvailableForNav() const;
    // Status codes of the vehicle-frame outputs (FusionRecords.h).
    uint32_t IsVehicleAccAvailable() const;
    uint32_t IsVehicleRotAvailable() const;
    void FillVFAccNoiseData(TSFAccelerationData& data) const;
    // Status, validity, rates and noises; the time is the caller's.
    void TransformRotFromDFToVF(TSFRotationRateData& data) const;
    bool GetIsDeviceLoose() const;
    bool GetMFCUMode() const { return m_mfcuMode; }
    void SetMFCUMode(bool mounted) { m_mfcuMode = mounted; }
    bool GetSmartphoneMode() const { return m_smartphoneMode; }
    bool GetSensorsPermitted() const { return m_sensorsPermitted; }

    // Compass.
    // The latest heading and its accuracy (rad); true when recent and in range.
    bool GetMagneticAzimuth(float& heading, float& accuracy) const;
    // Satellite course minus compass heading in (1e-5, 2 pi + 1e-5]; false while turning or
    // without a recent heading and course.
    bool CompareMagneticAndGPSAzimuth(float& difference) const;

    // Bias and noise for the Kalman filter. The first and third arguments are not used.
    void ProcessKalmanBias(float, float accCorrection, float, float gyroCorrection);
    // Standing still (speed in [0, 2] m/s) with the gyroscope quiet about the gravity axis: its
    // bias follows the smoothed signal.
    void ProcessZUPTBias(float speed);
    double GetAccNoiseMagnitude() const;
    double GetAccNoiseBias() const;
    double GetGyroNoiseMagnitude() const;
    double GetGyroNoiseBias() const;
    void UpdateAccPeakTimestamp();
    bool IsAccPeakRecent() const { return m_presentTimestamp - m_accPeakTimestamp < 4.0; }

    // Inertial assessments in the vehicle frame (m/s2, rad/s). The float argument of the forward
    // assessment is not used; rebound marks the first push forward within 2 s of hard braking.
    float AssessINSForwardAcc(float, bool& rebound);
    float AssessINSLateralAcc() const;
    float AssessINSTransvAcc() const;
    float AssessINSPitchRate() const { return 0.0f; }
    float AssessINSTurnRate() const;
    float AssessINSTurnRateNoGyro(float speed) const;

    const PositionSensorData& GetPositionSensorData() const { return m_positionSensorData; }
    const InertialSensor& GetAccelerometer() const { return m_accelerometer; }
    const InertialSensor& GetGyroscope() const { return m_gyroscope; }
    const THeadingData& GetLatestHeading() const { return m_latestHeading; }
    const EulerVectorsExt& GetFrame() const { return m_frame; }
    EulerVectorsExt& GetFrame() { return m_frame; }
    const TSFDeviceOrientation& GetDeviceOrientation() const { return m_deviceOrientation; }
    const TSFDeviceAttitude& GetDeviceAttitude() const { return m_deviceAttitude; }
    float GetBrakeMinimum() const { return m_brakeMinimum; }
    double GetBrakeMinimumTime() const { return m_brakeMinimumTime; }
    double GetBrakeReboundTime() const { return m_brakeReboundTime; }
    float GetLastFwdAcc() const { return m_lastFwdAcc; }

private:
    // Tests set the device's signals and clocks by hand.
    friend struct DeviceProbe;

    // The signals the attitude step works on: the delayed signal, freed of the sensor's bias.
    pz::Vec3<float> GetAccDelayedWithoutBias() const;
    pz::Vec3<float> GetRotDelayedWithoutBias() const;

    PositionSensorData m_positionSensorData;
    InertialSensor m_accelerometer;
    InertialSensor m_gyroscope;
    THeadingData m_latestHeading;
    EulerVectorsExt m_frame;
    TSFDeviceOrientation m_deviceOrientation;
    TSFDeviceAttitude m_deviceAttitude;
    bool m_smartphoneMode = true;
    double m_presentTimestamp = -0.05;
    double m_latestSensorTimestamp = -0.05;
    double m_accPeakTimestamp = -0.05;
    bool m_sensorsPermitted = false;
    bool m_mfcuMode = false;
    // Braking assessment: the minimum forward acceleration, its time, the rebound time and the
    // last forward acceleration.
    float m_brakeMinimum = 0.0f;
    double m_brakeMinimumTime = -0.5;
    double m_brakeReboundTime = -0.5;
    float m_lastFwdAcc = 0.0f;
};

} // namespace sf
} // namespace esm
