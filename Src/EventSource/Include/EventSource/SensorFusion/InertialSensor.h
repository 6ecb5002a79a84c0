#pragma once
// One inertial sensor of the device model (accelerometer or gyroscope): raw three-axis samples
// become the signals raw, smoothed, delayed, low-pass, high-pass, bias and noise, and the
// plausibility of the samples keeps a usability state.
#include <EventSource/SensorFusion/SensorHistory.h>

#include <Platform/Math/Vectors/Vector3.h>

#include <cstdint>

namespace esm {
namespace sf {

class InertialSensor {
public:
    enum EState : int32_t {
        eUsable = 0, // navigation and orientation
        eLoose = 1,  // orientation only: too many implausible samples, or values too high
        eOutage = 2, // no recent samples, values cleared
        eBusted = 3, // ignored for good
    };

    InertialSensor() = default;
    ~InertialSensor() = default;

    // Clears time, interval and the signals raw to low-pass and empties the window; bias, noise,
    // noise magnitude, quality counter and state stay.
    void ResetCurrentValues();
    // Takes a sample. False while busted, for an interval below 1e-5 s, and for the first sample
    // after an outage (it only restarts the clock and sets usable or loose); true once the
    // signals are computed.
    bool PutSensorData(double t, const pz::Vec3<float>& v, bool plausible);
    // Smooths the scalar noise level from the current noise.
    void UpdateNoiseMagnitude();
    // From usable only: counter 40 and loose.
    void SetTooHighValues();
    // Unless in outage or busted: the current values cleared and state outage.
    void SetOutage();
    // Unless busted: back to the constructed values, state busted.
    void SetBusted();

    double GetSensorTimestamp() const { return m_time; }
    float GetSensorInterval() const { return m_interval; }
    const pz::Vec3<float>& GetSignalRaw() const { return m_raw; }
    const pz::Vec3<float>& GetSignalSmoothed() const { return m_smoothed; }
    const pz::Vec3<float>& GetSignalDelayed() const { return m_delayed; }
    const pz::Vec3<float>& GetSignalLoPass() const { return m_loPass; }
    pz::Vec3<float> GetSignalHiPass() const { return m_smoothed - m_loPass; }
    const pz::Vec3<float>& GetSignalBias() const { return m_bias; }
    const pz::Vec3<float>& GetSignalNoise() const { return m_noise; }
    double GetSignalNoiseSmoothMagnitude() const { return m_noiseMagnitude; }
    void SetSignalBias(const pz::Vec3<float>& bias) { m_bias = bias; }
    int32_t GetQualityCounter() const { return m_quality; }
    EState GetState() const { return m_state; }
    bool GetIsLoose() const { return m_state == eLoose; }
    bool GetCanBeUsedForNavigation() const { return m_state == eUsable; }
    bool GetCanBeUsedForOrientation() const { return m_state == eUsable || m_state == eLoose; }

private:
    // Tests set the signals by hand.
    friend struct InertialSensorProbe;

    double m_time = -0.05;
    float m_interval = 0.0f;
    pz::Vec3<float> m_raw;
    pz::Vec3<float> m_smoothed;
    pz::Vec3<float> m_delayed;
    pz::Vec3<float> m_loPass;
    pz::Vec3<float> m_bias;
    pz::Vec3<float> m_noise;
    double m_noiseMagnitude = 0.0;
    int32_t m_quality = 0;
    EState m_state = eOutage;
    SensorHistory m_history;
};

} // namespace sf
} // namespace esm
