// The routing engine's object, life, preferences and waypoint snapping.
#include <Routing/RoutingEngine.h>

#include <DBTools/DBTools.h>
#include <Routing/Module/BaseRoute.h>

CRoutingEngine::CRoutingEngine(IListener* listener) : m_waypoints(this), m_pListener(listener) {}

CRoutingEngine* CRoutingEngine::Create(IListener* listener) { return new CRoutingEngine(listener); }

CRoutingEngine::~CRoutingEngine() {}

void CRoutingEngine::Abort() {}

pz::shared_ptr<CDBTools> CRoutingEngine::GetRoutingDBreader() const { return m_dbTools; }

void CRoutingEngine::WGSToolsUpdated(const CWGS84Utils&) {}

bool CRoutingEngine::Init(DBReader::CDBReader*, ITrafficHelper*, IUserRoadblocks*,
                          pz::shared_ptr<public_transit::IPublicTransit>*, IEVHelper*)
{
    return false;
}

bool CRoutingEngine::SetPreferences(const qor::IRoutePreferences*, const IRoutingParameters*, int, const pz::Time&)
{
    return false;
}

uint64 CRoutingEngine::SetWaypointData(TWayPoint*, CDBTools*, const qor::IRoutePreferences*, uint32) { return 0; }

uint64 CRoutingEngine::SetWaypointData(TWayPoint*, uint32) { return 0; }

void CRoutingEngine::ResetPath(bool) {}

void CRoutingEngine::CleanUp(bool) {}

bool CRoutingEngine::Encode(IRouteSerializer::EProtocolVersion, pz::Stream&) { return false; }

void CRoutingEngine::ManyToManyPedestrianCalculation(DBReader::CDBReader*, const pz::Vec2<float>&,
                                                     const pz::Vec2<float>&)
{
}

void CRoutingEngine::OneToOnePedestrianCalculation(DBReader::CDBReader*, const pz::Vec2<float>&, const pz::Vec2<float>&)
{
}

bool CRoutingEngine::IsRoutingPossible() { return false; }

void CRoutingEngine::SetRouteCalculationError(int error) { m_routingInfo.m_error = error; }

pz::shared_ptr<IRouteWaypointData> CRoutingEngine::GetBaseWaypointData() { return pz::shared_ptr<IRouteWaypointData>(); }

bool CRoutingEngine::RebuildPathSegments() { return false; }
