#pragma once
// The road modifier bits that the navigation publishes on an improved position.
#include <cstdint>

namespace esm {
namespace datatypes {

// Road modifier bits of the improved position's road information.
enum ERoadModifier : uint16_t {
    RM_Tunnel = 0x001,
    RM_Bridge = 0x002,
    RM_Ramp = 0x004,
    RM_Tollway = 0x008,
    RM_Roundabout = 0x010,
    RM_OneWay = 0x020,
    RM_NoUTurn = 0x040,
    RM_LeftDriveSide = 0x080,
    RM_Motorway = 0x100,
    RM_MotorwayLink = 0x200,
};

} // namespace datatypes
} // namespace esm
