#pragma once
// The fusion engine's input records (filled by the fusion interface from sensor records) and the
// fused position it publishes. Times are double seconds on the data's clock, angles radians
// (the fused position's are degrees).
#include <EventSource/SensorFusion/FusionRecords.h>
#include <EventSource/SensorFusion/Geodesy.h>

#include <Platform/Strings/DString.h>

#include <cstdint>

namespace esm {
namespace sf {

struct TPositionData {
    bool valid = false;
    double time = -0.5;
    TLatLon position;
    double satelliteTime = -0.5;
    double altitude = 0.0;
    float accuracy = 10000.0f; // horizontal, m
    float speed = -1.0f;       // m/s, -1 unknown
    float course = -1.0f;      // rad, -1 unknown
    pz::StringA name;
    bool isGPSPosition = true;

    bool IsGPSPosition() const { return isGPSPosition; }
    // Only satellite fixes; then a fix that is accurate (below 35.00001 m) or carries a speed or
    // a course.
    bool CanBeTrusted() const;
    // How far the fix's speed may be believed, in [0, 1]; the reference is the displacement speed.
    float GetGPSSpeedTrustScore(bool nonSatelliteMode, float referenceSpeed) const;
};

// Device-frame specific force, m/s2.
struct TAccelerationData {
    bool valid = false;
    double time = -0.5;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Device-frame rotation rate, rad/s.
struct TRotationRateData {
    bool valid = false;
    double time = -0.5;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct TActivityTrackerData {
    bool valid = false;
    double time = -0.5;
    EActivityTrackerStatus status = eActivityUnknown;
    int32_t confidence = 0; // 1 to 3; 0 unknown
};

// Status codes of the fused position: below 0 it is not valid.
enum : int32_t {
    eFusedNoInertialPosition = -600,
    eFusedReset = -601,
    eFusedGood = 0,
    eFusedDegraded = 601,
    eFusedSatelliteStale = 602,
    eFusedSatelliteOnly = 603,
};

struct TSFPositionData {
    bool valid = false;
    double time = -0.5;
    int64_t satelliteTime = 0;
    double latitude = 0.0, longitude = 0.0; // degrees
    float accuracy = 100.0f;                // m
    float altitude = 0.0f;                  // m
    float speed = -1.0f;                    // m/s, -1 unknown
    float speedAccuracy = 20.0f;            // m/s
    float course = -1.0f;                   // degrees, -1 unknown
    float courseAccuracy = 180.0f;          // degrees
    bool inertialNavigation = false;
    int32_t status = eFusedNoInertialPosition;
};

} // namespace sf
} // namespace esm
