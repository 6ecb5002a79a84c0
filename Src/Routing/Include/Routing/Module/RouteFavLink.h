#pragma once
// A favourite link of a followed track part; a part's links are sorted by ascending key.
#include <Platform/Types.h>

struct TRouteFavLink {
    // Tile grid id << 32 | record offset * 2 | direction flag.
    uint64 m_key = 0;
    // At least 1.
    uint32 m_trackValue = 1;
    float m_weight = 0.0f;
};
