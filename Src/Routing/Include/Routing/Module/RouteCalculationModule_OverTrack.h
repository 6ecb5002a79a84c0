#pragma once
// The over-track calculation module (calculation type 3): a route that follows the track of
// the preferences, leg by leg over its favourite links.
#include <Routing/Module/RouteCalculationModule_Regular.h>

class CRouteCalculationModule_OverTrack : public CRouteCalculationModule_Regular {
public:
    CRouteCalculationModule_OverTrack() = default;
    ~CRouteCalculationModule_OverTrack() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
};
