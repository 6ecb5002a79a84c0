// The layers' shared state until the layer framework lands: it only keeps the three objects it is
// given. This file holds nothing else and stays out of the unity batches, so that a test program
// that defines these members itself never pulls this object from the library.
#include <Sphere/Layers/MapOperations.h>

MapOperations::MapOperations() = default;

MapOperations::~MapOperations() = default;

void MapOperations::Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool)
{
    m_pMapTexture = texture;
    m_pMarginPointsCreator = margins;
    m_pFBOPoolMgr = pool;
}

CMarginPointsCreator* MapOperations::GetMarginPointsCreator() const { return m_pMarginPointsCreator; }

NCFBOPoolMgr* MapOperations::GetFBOPoolMgr() const { return m_pFBOPoolMgr; }
