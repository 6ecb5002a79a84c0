#pragma once
// The pipeline's calculation module for the state's calculation type: computes the routes into
// the state's route collection. The route calculation modules implement it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

class TRouteStateVector;
struct TOrigRouteData;

class IRouteCalculationModule : public pzAlloc {
public:
    // Empty when there is none for the state's calculation type.
    static pz::shared_ptr<IRouteCalculationModule> Produce(const pz::shared_ptr<TRouteStateVector>& state);

    virtual ~IRouteCalculationModule() = default;
    // original: the route a reroute starts from, or null. False on failure with the state's
    // error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) = 0;
};
