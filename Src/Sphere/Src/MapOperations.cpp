// The layers' shared state: the three objects it is given and the condition checker. This file
// holds nothing else and stays out of the unity batches, so that a test program
// that defines these members itself never pulls this object from the library.
#include <Sphere/Layers/MapOperations.h>

MapOperations::MapOperations() = default;

MapOperations::~MapOperations() = default;

void MapOperations::Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool)
{
    m_conditionChecker.InitConditions();
    m_pMapTexture = texture;
    m_pMarginPointsCreator = margins;
    m_pFBOPoolMgr = pool;
}

CMarginPointsCreator* MapOperations::GetMarginPointsCreator() const { return m_pMarginPointsCreator; }

NCFBOPoolMgr* MapOperations::GetFBOPoolMgr() const { return m_pFBOPoolMgr; }

// The conditions' evaluation comes with the condition checker's own work; until then every
// object passes, as without a filter.
bool MapOperations::CheckFilter(const TFilterAttributes&, MasterFilter&) { return true; }
