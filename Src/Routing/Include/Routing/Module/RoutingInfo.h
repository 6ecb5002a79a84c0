#pragma once
// The legacy routing info record that carries data from one calculation of a route to the next.
// A float that holds nothing is PZ_FLOAT_ERR.
#include <Platform/Types.h>

#ifndef PZ_FLOAT_ERR
#define PZ_FLOAT_ERR 0.00001f
#endif

struct TRoutingInfo {
    // Route links to pass over before a reroute may rejoin the old route; -1 unset.
    int32 m_startLinkSkipCount = -1;
    // -1 none.
    int64 m_startLink = -1;
    int64 m_endLink = -1;
    float nfMatchPositionOnLinkStart = PZ_FLOAT_ERR;
    float nfMatchHeadingOnLinkStart = PZ_FLOAT_ERR;
    float m_endPosition = PZ_FLOAT_ERR;
    float m_endHeading = PZ_FLOAT_ERR;
    // 0 either direction, 1 with the link's direction flag, 2 against it.
    uint8 m_departureDirection = 0;
    uint8 m_destinationDirection = 0;
    // The 64-bit word that a new route clears: the engine's recalculation mode (0 a regular
    // calculation; non-zero a reroute from the current position, 3 with full recalculation) and
    // the calculation error (0 none).
    int32 m_updateMode = 0;
    int32 m_error = 0;
    // The restricted-transport values of the route's final destination and first departure.
    uint8 m_destinationRestriction = 0;
    uint8 m_departureRestriction = 0;
    // The format version of the record it was read from (top 4 bits of its header).
    uint8 m_version = 0;
};
