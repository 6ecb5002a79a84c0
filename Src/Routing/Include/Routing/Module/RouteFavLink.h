#pragma once
// A favourite link of a followed track part; a part's links are sorted by ascending key.
#include <Platform/Types.h>

struct TRouteFavLink {
    // Tile grid id << 32 | record offset << 1 | direction bit (1 along the geometry).
    uint64 qwLinkKey = 0;
    // The matching cost, at least 1.
    uint32 dwCost = 1;
    // Track points from the part's last matched point to the track's end; 0 for a corridor.
    int32 nPosFromEnd = 0;
};
