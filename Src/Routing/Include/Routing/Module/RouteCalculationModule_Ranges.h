#pragma once
// The ranges calculation module (calculation type 4): the areas reachable from the start
// within each range limit, as polygon routes.
#include <Routing/Module/RouteCalculationModule.h>

class CRouteCalculationModule_Ranges : public CRouteCalculationModule {
public:
    CRouteCalculationModule_Ranges() = default;
    ~CRouteCalculationModule_Ranges() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
};
