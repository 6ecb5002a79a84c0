#pragma once
// The transport mode a planned route was computed for, as the positioning pipeline sees it.

namespace esm {
namespace datatypes {

// Single-bit values; 0 when the route's mode is not known.
enum ETransportMode : int {
    ETransportMode_Unknown = 0,
    ETransportMode_Pedestrian = 1,
    ETransportMode_Bike = 2,
    ETransportMode_Car = 4,
    ETransportMode_Truck = 8,
};

} // namespace datatypes
} // namespace esm
