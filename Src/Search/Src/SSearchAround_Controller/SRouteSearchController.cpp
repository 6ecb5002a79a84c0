#include <Search/SSearchAround_Controller.h>

#include <Routing/RoutingEngine.h>

CRouteSearchController::TRouteLinkData& CRouteSearchController::TRouteLinkData::operator=(TRouteLinkData&& other) noexcept
{
    (void)other;
    return *this;
}

CRouteSearchController::TRouteLinkData::~TRouteLinkData() = default;

CRouteSearchController::CRouteSearchController() : m_linkCache(0, true, 1.0f) {}

CRouteSearchController::~CRouteSearchController() = default;

unsigned int CRouteSearchController::GetNextTile() { return 0; }

bool CRouteSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>&, unsigned int, unsigned int, unsigned short*,
                                                        unsigned int, unsigned int&, ePRLocStreetSide&)
{
    return false;
}

bool CRouteSearchController::CheckTile(unsigned int, unsigned int) const { return false; }

unsigned int CRouteSearchController::GetNextTileAlongRoute() { return 0; }

bool CRouteSearchController::LoadLink(TLinkPathData&, TRouteLinkData&) { return false; }

uint64 CRouteSearchController::LinkKey(const TLinkPathData&) { return 0; }

int CRouteSearchController::LinkMargin(unsigned int, unsigned char) { return 0; }

bool CRouteSearchController::InitLinkCache() { return false; }

bool CRouteSearchController_Client::Init(CRoutingEngine*, CDBTools*, unsigned int, unsigned int, unsigned int)
{
    return false;
}

unsigned int CRouteSearchController_Client::GetProgressPos(unsigned int) const { return 0; }
unsigned int CRouteSearchController_Client::GetRouteLinkCount() { return 0; }
TLinkPathData* CRouteSearchController_Client::GetRouteLink(unsigned int) { return nullptr; }
TLinkPathData* CRouteSearchController_Client::GetNextRouteLink() { return nullptr; }
unsigned int CRouteSearchController_Client::GetCurrentDistanceM() const { return 0; }

void CRouteSearchController_Client::GetSearchDomain(CDBTools*, CRoutingEngine*, int, int, unsigned int, unsigned int,
                                                    pz::vector<unsigned int>&)
{
}
