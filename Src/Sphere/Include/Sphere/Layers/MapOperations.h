#pragma once
// Seam for the layers' shared state per renderer: so far only the three objects the globe's
// render container hands it. The layer-framework issue adds the layer-type table and the
// condition checker; the globe does not change.
#include <Platform/Alloc/MemMgr.h>

class CMapTexture;
class CMarginPointsCreator;
class NCFBOPoolMgr;

class MapOperations : public pzAlloc {
public:
    MapOperations() = default;
    virtual ~MapOperations() = default;
    // None of the three is owned.
    virtual void Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool)
    {
        m_pMapTexture = texture;
        m_pMarginPointsCreator = margins;
        m_pFBOPoolMgr = pool;
    }
    CMarginPointsCreator* GetMarginPointsCreator() const { return m_pMarginPointsCreator; }
    NCFBOPoolMgr* GetFBOPoolMgr() const { return m_pFBOPoolMgr; }

private:
    CMapTexture* m_pMapTexture = nullptr;
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr;
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
};
