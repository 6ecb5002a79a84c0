#pragma once
// A point along a route with its distance and time from the route's start, as the route's samples
// give them.
#include <API/Coordinates.h>

#include <cstdint>

namespace qor {

struct TimeDistanceCoordinate {
    Coordinates coordinates; // degrees, altitude 0
    int32_t distance = 0;    // metres
    int32_t time = 0;        // seconds
};

} // namespace qor
