// Stands for the route description's route links until they land: a route link can be made but
// not yet filled from the map nor matched, so callers keep what they had. The route description
// replaces these bodies; they stand alone in their object so that a test program's doubles can
// take their place at link time.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Platform/STL/shared_ptr.h>

namespace {

CRDMatchInformation g_lastMatch;

} // namespace

pz::shared_ptr<IRDRouteLink> IRDRouteLink::Produce() { return pz::make_shared<CRDRouteLink>(); }

bool IRDRouteLink::Assign(IRDRouteLink&, CDBTools*, CLinkDD*, uint64, double, double, const IRCLink*,
                          IRoutePreferencesData*)
{
    return false;
}

bool CRDRouteLink::Match(const ICoordinate&, const CDBTools*, uint32) const { return false; }

bool CRDRouteLink::Match(double, uint32) const { return false; }

const CRDMatchInformation& CRDRouteLink::GetMatchInformation() const { return g_lastMatch; }
