#pragma once
// The regular calculation module (calculation type 0): one graph search per segment between
// consecutive waypoints, with alternatives on a single segment. The over-track and the
// electric-vehicle modules build on it.
#include <Routing/Module/RouteCalculationModule.h>

class CRouteWaypoint;

class CRouteCalculationModule_Regular : public CRouteCalculationModule {
public:
    CRouteCalculationModule_Regular() = default;
    ~CRouteCalculationModule_Regular() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // One segment from from to to (previous: the waypoint before from, or null); false with the
    // collection's error set when it fails.
    virtual bool CalculateSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to, CRouteWaypoint* previous,
                                  bool retryWithShortcutCheck);
};
