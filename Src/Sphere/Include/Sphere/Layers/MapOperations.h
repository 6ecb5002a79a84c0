#pragma once
// Seam for the layers' shared state per renderer: so far only the three objects the globe's
// render container hands it. The layer-framework issue adds the layer-type table and the
// condition checker; the globe does not change. The bodies live in a source file of their own
// (MapOperations.cpp), so that a test program can link its own.
#include <Platform/Alloc/MemMgr.h>

class CMapTexture;
class CMarginPointsCreator;
class NCFBOPoolMgr;

class MapOperations : public pzAlloc {
public:
    MapOperations();
    virtual ~MapOperations();
    // None of the three is owned.
    virtual void Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool);
    CMarginPointsCreator* GetMarginPointsCreator() const;
    NCFBOPoolMgr* GetFBOPoolMgr() const;

private:
    CMapTexture* m_pMapTexture = nullptr;
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr;
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
};
