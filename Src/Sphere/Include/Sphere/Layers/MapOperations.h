#pragma once
// Seam for the layers' shared state per renderer: the three objects the globe's render container
// hands it and the style filters' condition checker; the layer-type table follows, and the globe
// does not change. The bodies live in a source file of their own
// (MapOperations.cpp), so that a test program can link its own.
#include <Platform/Alloc/MemMgr.h>

#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/FilterConditionCheck.h>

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
    FilterConditionCheck* GetConditionChecker() { return &m_conditionChecker; }
    // Whether the attributes pass the filter. Virtual, so that the layers, whose bodies the data
    // providers compile without the globe, reach the condition checker through this object.
    virtual bool CheckFilter(const TFilterAttributes& attributes, MasterFilter& filter);

private:
    CMapTexture* m_pMapTexture = nullptr;
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr;
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
    FilterConditionCheck m_conditionChecker;
};
