// Calculation links: the junction models they own and their copies.
#include <Routing/Module/RCLink.h>

#include <Routing/RDAbstractGeometry.h>

// The copy starts without junction models: the destructor deletes those of its own link, so a
// shared pointer would be freed twice.
CRCLink::CRCLink(const CRCLink& other)
    : IRCLink(other), m_uuid(other.m_uuid), m_nTurnCost(other.m_nTurnCost), m_dSpeedMS(other.m_dSpeedMS),
      m_nLengthM(other.m_nLengthM), m_bInverse(other.m_bInverse), m_nRestrictedAccess(other.m_nRestrictedAccess),
      m_nAccessFlags(other.m_nAccessFlags), m_bInsideJunction(other.m_bInsideJunction),
      m_nWaypointIndex(other.m_nWaypointIndex), m_nRoutingAttr(other.m_nRoutingAttr), m_pAbstractGeometries(nullptr),
      m_nDecisionMark(other.m_nDecisionMark),
      m_nIntermediateTurns(other.m_nIntermediateTurns), m_nDistanceFromAGM(other.m_nDistanceFromAGM),
      m_nTravelTimeS(other.m_nTravelTimeS), m_nTrafficDelayMS(other.m_nTrafficDelayMS)
{
}

CRCLink::~CRCLink() { ReleaseAbstractGeometry(false); }

// Takes ownership of the model; the deque is made on first use.
void CRCLink::AddAbstractGeometry(CRDAbstractGeometry* model)
{
    if (!m_pAbstractGeometries)
        m_pAbstractGeometries = new pz::deque<CRDAbstractGeometry*>();
    m_pAbstractGeometries->push_back(model);
}

// Deletes just the newest model when lastOnly is set and more than one is left; otherwise deletes
// them all with their container. A single model therefore goes together with the deque, and the
// null pointer lets AddAbstractGeometry start afresh.
void CRCLink::ReleaseAbstractGeometry(bool lastOnly)
{
    if (!m_pAbstractGeometries)
        return;
    if (lastOnly && m_pAbstractGeometries->size() > 1) {
        delete m_pAbstractGeometries->back();
        m_pAbstractGeometries->pop_back();
        return;
    }
    for (CRDAbstractGeometry* model : *m_pAbstractGeometries)
        delete model;
    delete m_pAbstractGeometries;
    m_pAbstractGeometries = nullptr;
}

// The link owns its stations.
CRCLink_EVChargingStations::~CRCLink_EVChargingStations()
{
    for (IEVChargingStation* station : m_stations)
        delete station;
}
