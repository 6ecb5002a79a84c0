// What the calculation modules share: binding to the state, whose error reads 8 until a
// calculation ends.
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>

#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

CRouteCalculationModule::~CRouteCalculationModule() = default;

bool CRouteCalculationModule::Init(pz::shared_ptr<TRouteStateVector> state)
{
    if (!state)
        return false;
    m_pDBTools = state->GetDBReader().get();
    m_routeState = state;
    // A calculation that stops before its end reports 8.
    m_routeState->SetError(TRouteStateVector::kErrCalculationUnfinished);
    if (CRouteCollectionData* collection = m_routeState->GetRouteCollection())
        collection->m_routes.clear();
    if (CRouteProgressData* progress = m_routeState->GetProgress()) {
        progress->m_nProgressOwner = 0;
        progress->m_nProgressType = 0;
        progress->m_dNumericProgress = 0.0;
    }
    return true;
}
