#pragma once
// The pointer events a view hands its touch controller.
#include <Platform/Types.h>

enum TTchEvt : int32 {
    eTchDown = 0,
    eTchMove = 1,
    eTchUp = 2,
    // The pointer's gesture is abandoned.
    eTchCancel = 3,
    // Internal: a pointer's timer expired; never passed in by a view.
    eTchTimer = 4,
};
