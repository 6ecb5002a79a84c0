#pragma once
// The phase of a multi-point touch report that the host hands the screen as a whole list of points.
#include <Platform/Types.h>

enum eTouch_Type : int32 {
    eTouch_Down = 0,
    eTouch_Up = 1,
    // The points moved: one point pans, two points pinch.
    eTouch_Move = 2,
};
