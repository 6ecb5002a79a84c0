#pragma once
// A navigation state of the fusion: position, altitude, speed, pitch and course with the
// Simpson-weighted dead-reckoning integrator that advances them step by step. The engine keeps
// two: the latest satellite fix and the inertial state integrated between fixes.
#include <EventSource/SensorFusion/Geodesy.h>

namespace esm {
namespace sf {

class NavigationState {
public:
    NavigationState() = default;

    // The six increment histories back to 0; the values stay.
    void IntegratorInit();
    // Time step = now - previous; 0 (a neutral step) when previous < -1e-5 or the step lies
    // outside [1e-5, 15] s.
    void UpdateTimestep(double previous, double now);
    void ResetSpeed() { m_speed = m_speed2 = 0.0f; }
    bool IsStationary() const { return m_speed2 < 1e-5f; }
    bool IsQuasiStationary() const;
    bool IsLowSpeed() const { return m_speed < 2.5f; }
    bool IsAzimuthUnknown() const { return m_course < 1e-5f; }
    // The position passes ValidCoordinates and CoordinatesInBounds.
    bool CoordinatesValid() const;

    // a's second speed below 15 m/s, b's above 35, blended linearly between.
    static float GetBestSpeed(const NavigationState& a, const NavigationState& b);
    // Subtracts an error estimate from the first fields; the second fields are untouched.
    void ApplyCorrections(double dLat, double dLon, double dAlt, double dSpeed, double dPitch, double dCourse);
    // Both positions and both altitudes from s's second ones.
    void CopyLatLonAltFrom(const NavigationState& s);
    bool PhoneOrientationChanged(float referenceSpeed, float longitudinalAcceleration) const;

    // Integration steps over the current time step (m/s2, rad/s).
    void UpdatePitch(float pitchRate);
    // A rebound below 2.5 m/s stops the vehicle instead of integrating the speed; the course
    // always integrates.
    void UpdateSpeedAndAzimuth(bool rebound, float acceleration, float turnRate);
    // Moves both positions and altitudes by one step at the current speed, pitch and course; a
    // turn of at least 0.0175 rad/s takes the exact arc with constant acceleration.
    void UpdatePosition(bool move, bool usePitch, float acceleration, float turnRate);
    // Clears negative speeds, holds speeds above 75 m/s near the reference, clamps or clears the
    // pitch and normalises both courses.
    void LimitSpeedAndAngles(bool precise, float referenceSpeed, float longitudinalAcceleration, bool satelliteStale);

    float GetTimestep() const { return m_timestep; }
    const TLatLon& GetPosition() const { return m_position; }
    const TLatLon& GetPosition2() const { return m_position2; }
    float GetAltitude() const { return m_altitude; }
    float GetAltitude2() const { return m_altitude2; }
    float GetSpeed() const { return m_speed; }
    float GetSpeed2() const { return m_speed2; }
    float GetPitch() const { return m_pitch; }
    float GetPitch2() const { return m_pitch2; }
    float GetCourse() const { return m_course; }
    float GetCourse2() const { return m_course2; }

    void SetTimestep(float dt) { m_timestep = dt; }
    void SetPosition(const TLatLon& p) { m_position = p; }
    void SetPosition2(const TLatLon& p) { m_position2 = p; }
    void SetAltitude(float a) { m_altitude = a; }
    void SetAltitude2(float a) { m_altitude2 = a; }
    void SetSpeed(float v) { m_speed = v; }
    void SetSpeed2(float v) { m_speed2 = v; }
    void SetPitch(float p) { m_pitch = p; }
    void SetPitch2(float p) { m_pitch2 = p; }
    void SetCourse(float c) { m_course = c; }
    void SetCourse2(float c) { m_course2 = c; }

private:
    // The last four increments of each integrated value, oldest first.
    double m_latIncrements[4] = {};
    double m_lonIncrements[4] = {};
    float m_altIncrements[4] = {};
    float m_speedIncrements[4] = {};
    float m_pitchIncrements[4] = {};
    float m_courseIncrements[4] = {};
    float m_timestep = 0.0f;
    TLatLon m_position;
    TLatLon m_position2;
    float m_altitude = 0.0f;
    float m_altitude2 = 0.0f;
    float m_speed = 0.0f;
    float m_speed2 = 0.0f;
    float m_pitch = 0.0f;
    float m_pitch2 = 0.0f;
    float m_course = 0.0f;
    float m_course2 = 0.0f;
};

} // namespace sf
} // namespace esm
