#pragma once
// The fusion engine's vehicle-frame outputs and the activity status it takes from the activity
// recogniser. The device fills their noises, status and rates; the engine stamps their time.
#include <cstdint>
#include <limits>

namespace esm {
namespace sf {

// Status codes of the vehicle-frame outputs.
enum : uint32_t {
    eVehicleFrameAvailable = 0,
    eVehicleFrameNotInitialised = 601,
    eVehicleFrameAccUnusable = 603,
    eVehicleFrameSensorsUnusable = 604,
};

// What the activity recogniser says the user does; walking, running and cycling are movement
// outside a vehicle.
enum EActivityTrackerStatus : int32_t {
    eActivityUnknown = 0,
    eActivityStill = 1,
    eActivityWalking = 2,
    eActivityRunning = 3,
    eActivityCycling = 4,
    eActivityInVehicle = 5,
    eActivityFlying = 6,
};

struct TSFAccelerationData {
    bool valid = false;
    double time = -0.5;
    float forward = 0.0f, lateral = 0.0f, transversal = 0.0f; // m/s2
    float forwardNoise = std::numeric_limits<float>::max();
    float lateralNoise = std::numeric_limits<float>::max();
    float transversalNoise = std::numeric_limits<float>::max();
    uint32_t status = eVehicleFrameAccUnusable;

    void Reset() { *this = TSFAccelerationData(); }
};

struct TSFRotationRateData {
    bool valid = false;
    double time = -0.5;
    float roll = 0.0f, pitch = 0.0f, turnRate = 0.0f; // rad/s
    float rollNoise = std::numeric_limits<float>::max();
    float pitchNoise = std::numeric_limits<float>::max();
    float turnRateNoise = std::numeric_limits<float>::max();
    uint32_t status = eVehicleFrameSensorsUnusable;

    void Reset() { *this = TSFRotationRateData(); }
};

} // namespace sf
} // namespace esm
