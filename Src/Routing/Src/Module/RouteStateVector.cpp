/*
 * Builds the state that the routing steps work on, keeping the caller's tools and parameters and
 * making a progress record of its own. Produce turns a missing progress record into a null state,
 * so its caller has a single pointer to test.
 */
#include <Routing/Module/RouteStateVector.h>

#include <DBTools/DBTools.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypointModule.h>

pz::shared_ptr<TRouteStateVector> TRouteStateVector::Produce(pz::shared_ptr<CDBTools> tools,
                                                             const IRoutingParameters* parameters)
{
    pz::shared_ptr<TRouteStateVector> state = pz::make_shared<TRouteStateVector>(tools, parameters);
    if (state && !state->m_progress)
        state.reset();
    return state;
}

TRouteStateVector::TRouteStateVector(pz::shared_ptr<CDBTools> tools, const IRoutingParameters* parameters)
    : m_progress(pz::make_shared<CRouteProgressData>()), m_tools(tools), m_parameters(parameters)
{
}

TRouteStateVector::~TRouteStateVector() = default;
