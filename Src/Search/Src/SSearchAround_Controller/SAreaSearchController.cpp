#include <Search/SSearchAround_Controller.h>

ISearchController::~ISearchController() = default;

unsigned int ISearchController::GetNextTile()
{
    if (m_cursor >= m_tileList.size())
        return 0;
    return m_tileList[m_cursor++];
}

void ISearchController::ResetTileList() { m_cursor = 0; }

bool ISearchController::CollectTiles(const pz::Envelope<int>&, CDBTools*) { return false; }

bool CArroundSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>&, unsigned int, unsigned int,
                                                          unsigned short*, unsigned int, unsigned int&,
                                                          ePRLocStreetSide&)
{
    return false;
}

bool CArroundSearchController::CheckTile(unsigned int, unsigned int) const { return false; }
unsigned int CArroundSearchController::GetProgressPos(unsigned int) const { return 0; }
bool CArroundSearchController::Init(const pz::Envelope<int>&, CDBTools*) { return false; }
void CArroundSearchController::GetSearchDomain(CDBTools*, const pz::Envelope<int>&, unsigned int,
                                               pz::vector<unsigned int>&)
{
}
bool CArroundSearchController::AcceptLocal(const pz::Vec2<int>&, unsigned int, unsigned int&, ePRLocStreetSide&) const
{
    return false;
}

bool CAreaSearchController::CollectTiles(const TSearchInput::ISearchArea&, const pz::Vec2<int>&, CDBTools*)
{
    return false;
}
CAreaSearchController* CAreaSearchController::Produce(const TSearchInput::ISearchArea&) { return nullptr; }
bool CAreaSearchController::CollectEnvelopeTiles(const pz::Envelope<int>&, const pz::Vec2<int>&) { return false; }

bool CCircleAreaSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>&, unsigned int, unsigned int,
                                                             unsigned short*, unsigned int, unsigned int&,
                                                             ePRLocStreetSide&)
{
    return false;
}
bool CCircleAreaSearchController::CollectTiles(const TSearchInput::ISearchArea&, const pz::Vec2<int>&, CDBTools*)
{
    return false;
}
bool CPolygonAreaSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>&, unsigned int, unsigned int,
                                                              unsigned short*, unsigned int, unsigned int&,
                                                              ePRLocStreetSide&)
{
    return false;
}
bool CPolygonAreaSearchController::CollectTiles(const TSearchInput::ISearchArea&, const pz::Vec2<int>&, CDBTools*)
{
    return false;
}
bool CTilesAreaSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>&, unsigned int, unsigned int,
                                                            unsigned short*, unsigned int, unsigned int&,
                                                            ePRLocStreetSide&)
{
    return false;
}
bool CTilesAreaSearchController::CollectTiles(const TSearchInput::ISearchArea&, const pz::Vec2<int>&, CDBTools*)
{
    return false;
}
