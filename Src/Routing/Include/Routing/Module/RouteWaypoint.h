#pragma once
// A waypoint of the route pipeline, as the link evaluators receive it. For now an empty record:
// the evaluators do not read it; its fields land with the route calculation modules.
#include <Platform/Alloc/MemMgr.h>

class CRouteWaypoint : public pzAlloc {
public:
    // An empty waypoint.
    explicit CRouteWaypoint(unsigned int) {}
    virtual ~CRouteWaypoint() = default;
};
