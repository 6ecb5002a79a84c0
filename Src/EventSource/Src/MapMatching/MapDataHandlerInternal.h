#pragma once
// What the map data handler's sources share.
#include <EventSource/MapMatching/Link.h>

#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace mm {

// Engine coordinates are 1/3,200,000 degree.
constexpr double kEngineUnitsPerDegree = 3200000.0;
// The read flags of a single link read.
constexpr uint16 kSingleReadFlags = 0x1423;

} // namespace mm
} // namespace esm
