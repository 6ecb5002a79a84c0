#pragma once
// The phase of a multi-point touch report that the host hands the screen as a whole list of points.
// Not the per-pointer TTchEvt (where 1 is a move and 2 a release): here 2 is the move, and a
// value of one is never converted into the other.
#include <Platform/Types.h>

enum eTouch_Type : int32 {
    // A tap; the same first point as the previous report makes it a second tap.
    eTouch_Down = 0,
    // Routes nothing; its points are kept like any report's.
    eTouch_Up = 1,
    // The points moved: one point pans, two points pinch.
    eTouch_Move = 2,
};
