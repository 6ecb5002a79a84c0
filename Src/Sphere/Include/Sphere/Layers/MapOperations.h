#pragma once
// The layers' shared state per renderer: the three objects the globe's render container hands it,
// the style filters' condition checker, and the vocabulary of layer types that turns a style's
// source and type words into the data provider's source id and param id. The bodies live in a
// source file of their own (MapOperations.cpp), so that a test program can link its own.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <DataProvider/DataProviderTypes.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/FilterConditionCheck.h>

class CMapTexture;
class CMarginPointsCreator;
class NCFBOPoolMgr;

// What a style's layer type selects.
struct LayerTypeInfo {
    int16 m_sourceId = -1;     // -1: no such layer type
    dp::TParamId m_paramId = 0;
    // A style of this type right after one of the same source and param joins that style's layer.
    bool m_merge = false;
};

class MapOperations : public pzAlloc {
public:
    // Key ("source:type", or the type alone) -> layer type.
    using TLayerTypes = pz::map<pz::StringW, LayerTypeInfo, TFilterKeyLess>;

    MapOperations();
    virtual ~MapOperations();
    // Stores the three (none is owned), fills the condition words and the 42 layer types.
    virtual void Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool);
    CMapTexture* GetMapTexture() const;
    CMarginPointsCreator* GetMarginPointsCreator() const;
    NCFBOPoolMgr* GetFBOPoolMgr() const;
    FilterConditionCheck* GetConditionChecker() { return &m_conditionChecker; }
    // Whether the attributes pass the filter. Virtual, so that the layers, whose bodies the data
    // providers compile without the globe, reach the condition checker through this object.
    virtual bool CheckFilter(const TFilterAttributes& attributes, MasterFilter& filter);

    // The layer type of a style's type and source words (source empty: the type alone); source
    // id -1 when there is none. An overlay or imagery source ("overlay" or "wmts" in its word)
    // answers the style's own id, value, as param id.
    LayerTypeInfo GetLayerTypeInfo(const pz::StringW& type, const pz::StringW& source, unsigned value) const;
    // Sets the entry of key, inserting or overwriting. Call under the SDK lock, as the factory reads.
    void InsertLayerTypeInfo(pz::StringW& key, LayerTypeInfo& info);
    // True when an entry was erased. Under the SDK lock too.
    bool RemoveLayerTypeInfo(pz::StringW& key);
    const TLayerTypes& GetLayerTypes() const { return m_layerTypes; }

private:
    CMapTexture* m_pMapTexture = nullptr;
    CMarginPointsCreator* m_pMarginPointsCreator = nullptr;
    NCFBOPoolMgr* m_pFBOPoolMgr = nullptr;
    FilterConditionCheck m_conditionChecker;
    TLayerTypes m_layerTypes;
};
