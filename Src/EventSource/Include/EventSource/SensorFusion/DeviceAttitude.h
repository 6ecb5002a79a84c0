#pragma once
// The device model's outputs about how the device sits: its attitude in the vehicle (roll, pitch
// and yaw with their spreads, from the attitude histories) and its orientation code (which device
// axis gravity mostly falls along, and which face is up).
#include <cstdint>

namespace esm {
namespace sf {

struct TSFDeviceAttitude {
    bool valid = false;
    double time = -0.5;
    // Degrees, and the histories' spreads.
    float roll = 0.0f, rollNoise = 360.0f;
    float pitch = 0.0f, pitchNoise = 360.0f;
    float yaw = 0.0f, yawNoise = 360.0f;

    // Valid false, time 0, the angles 0 and the noises 2000 (nothing known).
    void Reset();
};

struct TSFDeviceOrientation {
    bool valid = false;
    double time = -0.5;
    // 1 / 2: gravity mainly along y, y <= 0 / y > 0; 3 / 4: along x, x > 0 / x <= 0; 0 unknown.
    int32_t orientation = 0;
    // 1: z below 0, 2: z at or above 0, 0 unknown.
    int32_t face = 0;
};

} // namespace sf
} // namespace esm
