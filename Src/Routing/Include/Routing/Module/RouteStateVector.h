#pragma once
// The pipeline state of one route calculation: what each module hands to the next (preferences,
// waypoints, routes, progress), the error and the interfaces the calculation reads.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class CDBTools;
class CRouteCollectionData;
class CRouteProgressData;
class IEVHelper;
class IRoutePreferencesData;
class IRouteWaypointData;
class IRoutingParameters;
class ITrafficHelper;
class IUserRoadblocks;

// A route calculation error: 0 none (see the route collection's and the engine's codes).
typedef int32 TAlgErrors;

class TRouteStateVector : public pzAlloc {
public:
    // A state over tools with fresh progress data; empty when none can be made.
    static pz::shared_ptr<TRouteStateVector> Produce(pz::shared_ptr<CDBTools> tools, const IRoutingParameters* parameters);

    TRouteStateVector(pz::shared_ptr<CDBTools> tools, const IRoutingParameters* parameters);
    virtual ~TRouteStateVector();
    TRouteStateVector(const TRouteStateVector&) = delete;
    TRouteStateVector& operator=(const TRouteStateVector&) = delete;

    TAlgErrors GetError() const { return m_error; }
    void SetError(TAlgErrors error) { m_error = error; }
    const pz::shared_ptr<CDBTools>& GetDBReader() const { return m_tools; }
    const IRoutingParameters* GetRoutingParameters() const { return m_parameters; }

    pz::shared_ptr<IRoutePreferencesData> m_preferences;
    pz::shared_ptr<IRouteWaypointData> m_waypointData;
    // Empty until a calculation module made routes; publication releases it.
    pz::shared_ptr<CRouteCollectionData> m_routeCollection;
    pz::shared_ptr<CRouteProgressData> m_progress;
    // Not owned.
    ITrafficHelper* m_pTrafficHelper = nullptr;
    IUserRoadblocks* m_pUserRoadblocks = nullptr;
    IEVHelper* m_pEVHelper = nullptr;

private:
    pz::shared_ptr<CDBTools> m_tools;
    const IRoutingParameters* m_parameters;
    TAlgErrors m_error = 0;
};
