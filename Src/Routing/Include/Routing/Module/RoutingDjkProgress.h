#pragma once
// What a graph search is told of the calculation it belongs to.
#include <Platform/Types.h>

class CRouteProgressData;

class CRoutingDjkProgress {
public:
    struct Info {
        // The route segment being calculated, 0 for the first.
        int32 m_segmentIndex = 0;
        // Not owned; null when nothing can cancel the search.
        CRouteProgressData* m_progress = nullptr;
    };
};
