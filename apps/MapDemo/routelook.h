#pragma once
// How the example's route looks on the map, in its render settings (colours 0xRRGGBB): a violet
// that no colour of the map style comes near, with a dark border.
namespace mapdemo {

constexpr unsigned kRouteInner = 0x7a3cff;
constexpr unsigned kRouteOuter = 0x2a0f66;
// Millimetres.
constexpr double kRouteInnerSizeMM = 1.5;
constexpr double kRouteOuterSizeMM = 0.4;

} // namespace mapdemo
