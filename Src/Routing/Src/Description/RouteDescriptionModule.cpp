// The pipeline's last step: describes every computed route of the state with the description
// builder and frees the route's calculation links, which the description replaces.
#include <Routing/Module/RouteDescriptionModule.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Routing/Description/RDBuilder.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

namespace {

// The description module reports its progress as owner 1, type 0.
constexpr int32 kProgressOwner = 1, kProgressType = 0;
// A failed build whose last routing read found its tile unavailable: the map data is missing.
constexpr TAlgErrors kErrMapDataUnavailable = 15;

} // namespace

bool CRouteDescriptionModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state)
{
    if (!state || state->GetState() != TRouteStateVector::kStateReady)
        return false;
    m_pDBTools = state->GetDBReader();
    m_pState = state;
    m_nState = eBuilding;

    IRoutePreferencesData* preferences = state->m_pPreferences.get();
    IRouteWaypointData* waypoints = state->m_pWaypoints.get();
    CRouteCollectionData* collection = state->GetRouteCollection();
    CRouteProgressData* progress = state->GetProgress();
    if (collection)
        collection->SetError(TRouteStateVector::kErrDescriptionUnfinished);
    if (progress) {
        progress->m_nProgressOwner = kProgressOwner;
        progress->m_nProgressType = kProgressType;
        progress->m_dNumericProgress = 0.0;
    }
    // Without its records the state cannot be described: failed, the error left at 22.
    if (!collection || !preferences || !waypoints || !progress) {
        if (progress)
            progress->m_dNumericProgress = 100.0;
        m_nState = eFailed;
        return false;
    }

    // Only a read of this run may tell that map data was missing.
    DBReader::CDBReader* reader = m_pDBTools ? m_pDBTools->GetReader() : nullptr;
    if (reader)
        reader->SetTileFound(true);
    bool built = true;
    for (const pz::shared_ptr<IBaseRoute>& entry : collection->GetRoutes()) {
        CBaseRoute* route = dynamic_cast<CBaseRoute*>(entry.get());
        if (!route) {
            built = false;
            break;
        }
        CRDBuilder builder(m_pDBTools.get(), route, preferences, waypoints, progress);
        built = builder.Build();
        route->ReleaseRouteCalculationData();
        if (!built)
            break;
    }

    progress->m_dNumericProgress = 100.0;
    if (built) {
        m_nState = eFinished;
        collection->SetError(TRouteStateVector::kErrNone);
        return true;
    }
    m_nState = eFailed;
    if (progress->IsAbortOperation())
        collection->SetError(TRouteStateVector::kErrAborted);
    else if (reader && !reader->IsTileFound())
        collection->SetError(kErrMapDataUnavailable);
    return false;
}
