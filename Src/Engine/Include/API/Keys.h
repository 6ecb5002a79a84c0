#pragma once
// Key codes and key actions of the keyboard events that the map view hands to its scene view.
// Header-only so that the globe's gesture handling can hold them without linking the engine.
#include <cstdint>

namespace qor {

// A 32-bit key code; the printable keys carry their ASCII code.
enum EKey : int32_t {
    eKeyMinus = 45,
    eKeyDigit0 = 48,
    eKeyEquals = 61,
    eKeyA = 65,
    eKeyS = 83,
    eKeyW = 87,
    eKeyInsert = 260,
    eKeyRight = 262,
    eKeyLeft = 263,
    eKeyDown = 264,
    eKeyUp = 265,
    eKeyPageUp = 266,
    eKeyPageDown = 267,
    eKeyHome = 268,
    eKeyEnd = 269,
    eKeyLeftShift = 340,
    eKeyLeftCtrl = 341,
    eKeyLeftAlt = 342,
    eKeyRightShift = 344,
    eKeyRightCtrl = 345,
};

// A 32-bit action: 0 is the release and any other value means the key is held; 1 is the press
// (the other values are the repeats).
enum EKeyAction : int32_t {
    eKeyReleased = 0,
    eKeyPressed = 1,
};

} // namespace qor
