#pragma once
// The legacy routing info record that carries data from one calculation of a route to the next.
#include <Platform/Types.h>

struct TRoutingInfo {
    // Route links to pass over before a reroute may rejoin the old route; -1 unset.
    int32 m_startLinkSkipCount = -1;
    int64 m_link1 = -1;
    int64 m_link2 = -1;
    float m_tolerances[4] = {1e-5f, 1e-5f, 1e-5f, 1e-5f};
    // 0 either direction, 1 with the link's direction flag, 2 against it.
    uint8 m_departureDirection = 0;
    uint8 m_destinationDirection = 0;
    // 0 a regular calculation; non-zero a reroute from the current position, 3 with full
    // recalculation.
    int32 m_updateMode = 0;
    // The calculation error; 0 none.
    int32 m_error = 0;
    uint8 m_flags[2] = {0, 0};
};
