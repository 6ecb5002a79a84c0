#pragma once
// The calculation module of the electric-vehicle pass (calculation type 5): it plans where the car
// charges along the route the state already holds and leaves the stops on the route's first link,
// a charging link. For now it gathers the candidate stations; the charge graph and its search that
// choose among them land with the route calculation modules, and until then a route that needs a
// plan gets none and the pass fails as a failed planning search does.
#include <Platform/STL/stl_deque.h>
#include <Routing/Module/EVHelper.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>

class CRouteCalculationModule_RegularEV : public CRouteCalculationModule_Regular {
public:
    // Metres from the route within which stations count.
    static constexpr uint32 kStationDistance = 2000;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // The routes of the pass are always usable.
    bool IsValidResult(const pz::shared_ptr<TRouteStateVector>&) override { return true; }
    // Only the base's.
    bool Init(pz::shared_ptr<TRouteStateVector> state) override { return CRouteCalculationModule_Regular::Init(state); }

    // The stations the last transition gathered, in the service's order.
    const pz::deque<IEVHelper::TStation>& GetStations() const { return m_stations; }

private:
    pz::deque<IEVHelper::TStation> m_stations;
};
