#pragma once
// The options of a route request. For now only the vehicle profile that routing restrictions are
// checked against; the preferences object itself lands here with the route API.
#include <cstdint>

namespace qor {

// A truck's identity and dimensions; the first three fields are those of a car profile.
struct TruckProfile {
    int32_t vehicleCode = 1;
    int32_t mass = 0;        // kg
    double maxSpeed = 0.0;   // m/s; 0 or less: none
    int32_t height = 0;      // cm
    int32_t length = 0;      // cm
    int32_t width = 0;       // cm
    int32_t axleLoad = 0;    // kg
};

} // namespace qor
