#pragma once
// Whether the device rides in a vehicle, sits firmly in a mount, stands upright, and is held in
// portrait or landscape: votes from the inertial signals over windows of six accelerometer
// samples, where a state changes only when more than three of the six agree, and the in-car state
// from the satellite speed and the activity recogniser.
#include <EventSource/SensorFusion/FusionRecords.h>

#include <cstdint>

namespace esm {
namespace sf {

class Device;

enum EMounted : int32_t { eMountUndecided = 0, eMounted = 1, eNotMounted = 2 };
// Which device axis gravity mainly falls along.
enum EVOrientation : int32_t { eOrientationUndecided = 0, eOrientationAlongY = 1, eOrientationAlongX = 2 };
enum EVerticality : int32_t { eVerticalityUndecided = 0, eUpright = 1, eNotUpright = 2 };
enum EInCar : int32_t { eInCarUndecided = 0, eInCar = 1, eNotInCar = 2 };

// The votes of one window.
struct TCounters {
    uint32_t mountSamples = 0, mountedVotes = 0, notMountedVotes = 0;
    uint32_t orientationSamples = 0, orientation1Votes = 0, orientation2Votes = 0;
    uint32_t verticalitySamples = 0, verticality1Votes = 0, verticality2Votes = 0;

    void Reset() { *this = TCounters(); }
    bool HasEnoughDetections() const
    {
        return mountSamples >= 6 && orientationSamples >= 6 && verticalitySamples > 5;
    }
};

struct TMountInfo {
    double time = -0.5;
    bool valid = false;
    bool mountedForCameraUse = false;
    bool portrait = true;
    bool reserved = false;

    // Time -0.5, every flag 0.
    void Reset() { *this = TMountInfo{-0.5, false, false, false, false}; }
};

class MountedForCameraUseAssessment {
public:
    explicit MountedForCameraUseAssessment(Device& device) : m_device(device) {}
    ~MountedForCameraUseAssessment() {}

    // The window, the satellite and activity inputs and the states restart; always fixed gives
    // the fixed verdict (mounted, upright, in a vehicle, landscape) at once.
    void Reset(bool alwaysFixed);
    // One accelerometer sample's votes; every sixth sample decides. The current verdict.
    TMountInfo CalculateMFCUInfo();
    void SetGPSData(float speed, float horizontalAccuracy);
    void SetActivity(EActivityTrackerStatus activity);
    void CalcInCarState();

    bool GetDeviceIsInCar() const { return m_inCar == eInCar; }
    bool GetDeviceIsMountedForCameraUse() const
    {
        return m_verticality == eUpright && m_mount == eMounted && m_inCar == eInCar;
    }

    // The vote of one sample; 0 casts none.
    void CalcMountState(EMounted& vote) const;
    // False when gravity is too far from 1 g to tell.
    bool CalcVerticalState(EVOrientation& orientation, EVerticality& verticality) const;
    void AggregateMFCUInfo();

    bool GetAlwaysFixed() const { return m_alwaysFixed; }
    EMounted GetMountState() const { return m_mount; }
    EVOrientation GetOrientationState() const { return m_orientation; }
    EVerticality GetVerticalityState() const { return m_verticality; }
    int32_t GetInCarState() const { return m_inCar; }
    const TCounters& GetCounters() const { return m_counters; }
    float GetSpeed() const { return m_speed; }
    double GetLastFastTime() const { return m_lastFastTime; }
    float GetAccuracy() const { return m_accuracy; }
    EActivityTrackerStatus GetActivity() const { return m_activity; }
    const TMountInfo& GetMountInfo() const { return m_info; }

private:
    Device& m_device;
    bool m_alwaysFixed = false;
    EMounted m_mount = eMountUndecided;
    EVOrientation m_orientation = eOrientationUndecided;
    EVerticality m_verticality = eVerticalityUndecided;
    int32_t m_inCar = eInCarUndecided;
    TCounters m_counters;
    float m_speed = -1.0f;
    double m_lastFastTime = -0.05;
    float m_accuracy = 36.0f;
    EActivityTrackerStatus m_activity = eActivityUnknown;
    TMountInfo m_info;
};

} // namespace sf
} // namespace esm
