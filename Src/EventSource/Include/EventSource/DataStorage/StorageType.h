#pragma once
// The kinds of log the engine plays back; also what a recording stores under "STORAGE".
#include <Platform/Types.h>

namespace esm {
namespace datastorage {

// Values outside 1..5 (0 for an unknown extension, negative ones) name no kind of log.
enum class EStorageType : int32 {
    Binary = 1,     // the engine's recording, plain or appended to a video container
    Simulation = 2, // positions along a planned route; its reader is built over the route
    Nmea = 3,
    Gnss = 4,
    Gpx = 5,
};

} // namespace datastorage
} // namespace esm
