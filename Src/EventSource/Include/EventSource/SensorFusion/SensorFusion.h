#pragma once
// The sensor fusion engine: a satellite state holding the latest fix and an inertial state
// dead-reckoned between fixes from the device model's vehicle-frame accelerations and turn rates,
// corrected at every fix by the nine-state error Kalman filter. Every 10 ms of data time
// UpdatePosition integrates, predicts the filter and publishes the fused position and the
// vehicle-frame acceleration and rotation rate. It also keeps 5 s of those for requests about the
// recent past, and a 56-byte state carried from one run of the application to the next.
// No lock and no thread: the fusion interface serialises the calls.
#include <EventSource/SensorFusion/Device.h>
#include <EventSource/SensorFusion/InertialHistory.h>
#include <EventSource/SensorFusion/KalmanFilter.h>
#include <EventSource/SensorFusion/MountedForCameraUseAssessment.h>
#include <EventSource/SensorFusion/NavigationState.h>
#include <EventSource/SensorFusion/PositionSmoother.h>
#include <EventSource/SensorFusion/SensorFusionData.h>

#include <cstdint>

namespace pz {
class Stream;
}

namespace esm {
namespace sf {

class SensorFusion {
public:
    // Result codes of the intake operations.
    enum : int32_t {
        eProcessed = 0,
        eIgnored = 1,
        eInvalidPosition = 3,
        eInvalidInput = 4,
        eRejected = 5,
    };

    // Smartphone mode, precise and fixed-mount modes off, then a full reset.
    SensorFusion();
    ~SensorFusion() = default;
    SensorFusion(const SensorFusion&) = delete;
    SensorFusion& operator=(const SensorFusion&) = delete;

    // Back to no position. Only a full reset forgets the device attitude, the mount assessment
    // and the saved and loaded state; the modes always survive.
    void Reset(bool full);
    void SetSmartphoneMode(bool smartphone);
    // The inertial sensors may drive the navigation; the dynamics restart on a change.
    void SetPreciseMode(bool precise);
    // The device is always firmly mounted in the vehicle.
    void SetStrappedMode(bool strapped);

    // Intake; result codes above. An implausible sample still reaches the device model.
    int32_t ProcessAccelerometerData(const TAccelerationData& a);
    int32_t ProcessGyroscopeData(const TRotationRateData& r);
    void ProcessCompassData(const THeadingData& h);
    // False, the mount assessment untouched, when invalid or of confidence 0.
    bool ProcessActivityData(const TActivityTrackerData& a);
    // The measurement step of a position record.
    int32_t ProcessGPSData(const TPositionData& p);

    // One output step at data time t (s); false when t is not later than the last step (within
    // 1e-5 s), else whether the fused position is valid (always true before any position).
    bool UpdatePosition(double t);

    // The values of a recent past time t from the histories, with the current noises; the
    // record's valid flag, time and status are not meant to be read (false, -0.5, 606).
    TSFAccelerationData GetOldAcceleration(double t) const;
    TSFRotationRateData GetOldRotationRate(double t) const;

    // The mount assessment's verdict of the latest accelerometer sample; a valid one sets the
    // device's mounted mode. The valid flag.
    bool UpdateAndGetMountInfo();
    // The vehicle-frame acceleration at t, and its history entry, without an output step.
    void CreateVehicleFrameAccelerations(double t);
    // Filter, smoother and integrator restart; the filter at the given fix accuracy (m).
    void ResetDynamics(float accuracy);
    // The orientation-change check and the inertial speed and angle limits; the argument is not
    // used.
    void LimitSpeedAndAngles(float);

    // The saved state: 56 bytes (position, heading, device attitude) when a saved position
    // exists, else nothing; true when written.
    bool SaveSFData(pz::Stream* stream) const;
    // Reads back what SaveSFData wrote; values out of range fall back, a stream that ends early
    // keeps the fields read so far. True when a position and heading were taken.
    bool LoadSFData(pz::Stream* stream);

    // Steps of the measurement.
    void ImproveGPSValues(const TPositionData& p, bool& resetRequest);
    void PerformKalmanFeedback();

    // Steps of the output.
    void CheckStationarity();
    void DoInertialIntegration(bool gpsStale);
    void PerformTrackSmooth();
    int32_t GetLatLonAvailable() const;

    const TSFPositionData& GetPositionData() const { return m_fusedPosition; }
    const TSFAccelerationData& GetVehicleAcceleration() const { return m_vehicleAcceleration; }
    const TSFRotationRateData& GetVehicleRotationRate() const { return m_vehicleRotationRate; }
    const TMountInfo& GetMountInfo() const { return m_mountInfo; }
    const Device& GetDevice() const { return m_device; }
    const NavigationState& GetSatelliteState() const { return m_satellite; }
    const NavigationState& GetInertialState() const { return m_inertial; }
    const KalmanFilter& GetFilter() const { return m_filter; }
    const PositionSmoother& GetSmoother() const { return m_smoother; }
    const MountedForCameraUseAssessment& GetMountAssessment() const { return m_mount; }
    const InertialHistory& GetAccelerationHistory() const { return m_accHistory; }
    const InertialHistory& GetRotationRateHistory() const { return m_rotHistory; }
    bool GetSmartphoneMode() const { return m_smartphoneMode; }
    bool GetPreciseMode() const { return m_preciseMode; }
    bool GetStrappedMode() const { return m_strappedMode; }
    bool IsStationary() const { return m_stationary; }
    float GetSpeedEstimate() const { return m_speedEstimate; }
    float GetPreviousSpeedEstimate() const { return m_prevSpeedEstimate; }
    float GetAccuracy() const { return m_accuracy; }
    float GetPreviousAccuracy() const { return m_prevAccuracy; }
    double GetLastIntegrationTime() const { return m_lastIntegrationTime; }
    double GetLatestSensorTime() const { return m_latestSensorTime; }
    double GetPreviousSensorTime() const { return m_prevSensorTime; }
    const TPositionData& GetLastPosition() const { return m_lastPosition; }
    const TLatLon& GetSavedPosition() const { return m_savedPosition; }
    float GetSavedHeading() const { return m_savedHeading; }
    const TLatLon& GetLoadedPosition() const { return m_loadedPosition; }
    float GetLoadedHeading() const { return m_loadedHeading; }
    float GetForwardAcc() const { return m_fwdAcc; }
    float GetSmoothedForwardAcc() const { return m_smoothFwdAcc; }
    float GetSmoothedLateralAcc() const { return m_smoothLatAcc; }
    float GetSmoothedTransversalAcc() const { return m_smoothTransvAcc; }
    float GetSmoothedPitchRate() const { return m_smoothPitchRate; }
    float GetTurnRate() const { return m_turnRate; }
    float GetDisplacementSpeed() const { return m_displaceSpeed; }
    float GetDisplacementCourse() const { return m_displaceCourse; }
    const TLatLon& GetCourseAnchor() const { return m_courseAnchor; }
    bool GetNonSatelliteMode() const { return m_nonSatelliteMode; }
    bool GetSavedHeadingTried() const { return m_savedHeadingTried; }

private:
    // Tests seed the navigation states and the fix-derived members by hand.
    friend struct SensorFusionProbe;

    // Steps 3 and 4 of the output step: the vehicle-frame acceleration and its history entry.
    void FillVehicleFrameAccelerations(double t);
    void UpdateFusedAccuracies();
    // Latest and previous sensor time move only forward.
    void AdvanceSensorTime(double t);

    NavigationState m_satellite;
    NavigationState m_inertial;
    Device m_device;
    KalmanFilter m_filter{m_device};
    PositionSmoother m_smoother;
    MountedForCameraUseAssessment m_mount{m_device};
    double m_lastIntegrationTime = -0.05;
    double m_latestSensorTime = -0.05;
    double m_prevSensorTime = -0.05;
    TLatLon m_courseAnchor;
    TLatLon m_courseReference;
    TPositionData m_lastPosition;
    bool m_speedInitialised = false;
    bool m_courseInitialised = false;
    float m_speedEstimate = -1.0f;
    float m_prevSpeedEstimate = -1.0f;
    float m_accuracy = 100.0f;
    float m_prevAccuracy = 100.0f;
    bool m_nonSatelliteMode = false;
    float m_fwdAcc = 0.0f;
    float m_satLongAcc = 0.0f;
    float m_satLatAcc = 0.0f;
    float m_pitchRate = 0.0f;
    float m_turnRate = 0.0f;
    float m_satTurnRate = 0.0f;
    float m_smoothFwdAcc = 0.0f;
    float m_smoothLatAcc = 0.0f;
    float m_smoothTransvAcc = 9.8067f;
    float m_smoothPitchRate = 0.0f;
    float m_displaceSpeed = 0.0f;
    float m_displaceCourse = 0.0f;
    // Distance (m) and course (rad) from the last accepted fix to the one being measured.
    float m_jump = 0.0f;
    float m_jumpCourse = 0.0f;
    bool m_stationary = false;
    TSFPositionData m_fusedPosition;
    TLatLon m_savedPosition;
    float m_savedHeading = 0.0f;
    TLatLon m_loadedPosition;
    float m_loadedHeading = 0.0f;
    bool m_savedHeadingTried = false;
    bool m_savedHeadingUsed = false;
    bool m_smartphoneMode = true;
    bool m_preciseMode = false;
    bool m_strappedMode = false;
    TSFAccelerationData m_vehicleAcceleration;
    TSFRotationRateData m_vehicleRotationRate;
    TMountInfo m_mountInfo;
    InertialHistory m_accHistory;
    InertialHistory m_rotHistory;
};

} // namespace sf
} // namespace esm
