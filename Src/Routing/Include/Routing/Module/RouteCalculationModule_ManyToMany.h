#pragma once
// The many-to-many calculation module (calculation type 1): one search between waypoint groups
// whose joined pairs become the routes.
#include <Routing/Module/RouteCalculationModule.h>

class CRouteCalculationModule_ManyToMany : public CRouteCalculationModule {
public:
    CRouteCalculationModule_ManyToMany() = default;
    ~CRouteCalculationModule_ManyToMany() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // The search over the bound state's waypoint groups; false when it fails.
    bool Calculate() const;
};
