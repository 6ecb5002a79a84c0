// The layers' shared state: the three objects it is given, the condition checker and the layer
// types. This file holds nothing else and stays out of the unity batches, so that a test program
// that defines these members itself never pulls this object from the library.
#include <Sphere/Layers/MapOperations.h>

#include <cstring>
#include <string>

namespace {

struct TLayerTypeEntry {
    const char16_t* key;
    int16 source;
    dp::TParamId param;
    bool merge;
};

// Map database types (source 1) merge with the style before them, but for countries and
// buildings, whose layers draw their own way.
const TLayerTypeEntry kLayerTypes[] = {
    {u"map:polygon", 1, 2, true},
    {u"map:polyline", 1, 2, true},
    {u"map:line", 1, 1, true},
    {u"map:symbol", 1, 3, true},
    {u"map:street", 1, 5, true},
    {u"map:areaname", 1, 7, true},
    {u"map:roadshield", 1, 6, true},
    {u"map:linkarrows", 1, 9, true},
    {u"map:country", 1, 8, false},
    {u"map:buildings", 1, 4, false},
    {u"background", 7, 0, false},
    {u"custom", 8, 0, false},
    {u"satellite:raster", 3, 1, false},
    {u"overlay:symbol", 6, 0, false},
    {u"overlay:polyline", 6, 0, false},
    {u"overlay:polygon", 6, 0, false},
    {u"overlay:symbol group", 6, 0, false},
    {u"fdw:symbol", 12, 0, false},
    {u"fdw:polyline", 12, 0, false},
    {u"fdw:polygon", 12, 0, false},
    {u"fdw_clusters:symbol", 13, 0, false},
    {u"fdw_clusters:symbol group", 13, 0, false},
    {u"weather:temperature", 4, 1, false},
    {u"weather:pressure", 4, 5, false},
    {u"weather:clouds", 5, 10, false},
    {u"weather:precipitation", 4, 11, false},
    {u"weather:humidity", 4, 14, false},
    {u"weather:wind", 5, 31, false},
    {u"weather:radar", 4, 252, false},
    {u"weatherforecast:radar", 5, 252, false},
    {u"elevation:elevation", 2, 3, false},
    {u"elevation:hillshade", 2, 4, false},
    {u"atmosphere", 9, 0, false},
    {u"wireframe", 10, 0, false},
    {u"satelliteExternal:raster", 11, 2, false},
    {u"satelliteExternalWGS:raster", 11, 3, false},
    {u"wmts:raster", 11, 0, false},
    {u"flats:raster", 2, 33, false},
    {u"gradient:raster", 2, 34, false},
    {u"avalanche:raster", 2, 35, false},
    {u"aspect:raster", 2, 36, false},
    {u"contourpolygons:raster", 2, 37, false},
};

} // namespace

MapOperations::MapOperations() = default;

MapOperations::~MapOperations() = default;

void MapOperations::Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool)
{
    m_conditionChecker.InitConditions();
    m_pMapTexture = texture;
    m_pMarginPointsCreator = margins;
    m_pFBOPoolMgr = pool;
    for (const TLayerTypeEntry& e : kLayerTypes) {
        LayerTypeInfo& info = m_layerTypes[pz::StringW(e.key)];
        info.m_sourceId = e.source;
        info.m_paramId = e.param;
        info.m_merge = e.merge;
    }
}

CMapTexture* MapOperations::GetMapTexture() const { return m_pMapTexture; }

CMarginPointsCreator* MapOperations::GetMarginPointsCreator() const { return m_pMarginPointsCreator; }

NCFBOPoolMgr* MapOperations::GetFBOPoolMgr() const { return m_pFBOPoolMgr; }

bool MapOperations::CheckFilter(const TFilterAttributes& attributes, MasterFilter& filter)
{
    return m_conditionChecker.CheckFilter(attributes, filter);
}

LayerTypeInfo MapOperations::GetLayerTypeInfo(const pz::StringW& type, const pz::StringW& source, unsigned value) const
{
    // Asked for every style entry at each style change: the type alone is looked up as it is, and
    // a short joined key is put together on the stack and made a string in one step.
    pz::StringW key;
    if (!source.IsEmpty()) {
        // Up to the terminator, as appending the two texts would take them.
        const size_t sourceLength = std::char_traits<char16_t>::length(source.GetPtr());
        const size_t typeLength = std::char_traits<char16_t>::length(type.GetPtr());
        char16_t joined[64];
        if (sourceLength + 1 + typeLength <= sizeof joined / sizeof joined[0]) {
            std::memcpy(joined, source.GetPtr(), sourceLength * sizeof(char16_t));
            joined[sourceLength] = u':';
            std::memcpy(joined + sourceLength + 1, type.GetPtr(), typeLength * sizeof(char16_t));
            key = pz::StringW(joined, uint32(sourceLength + 1 + typeLength));
        } else {
            key = source;
            key += u":";
            key += type.GetPtr();
        }
    }
    const auto found = m_layerTypes.find(source.IsEmpty() ? type : key);
    if (found == m_layerTypes.end())
        return LayerTypeInfo();
    LayerTypeInfo info = found->second;
    // Overlays and imagery sources are many of one type: the style names which one it shows.
    if (source.Find(u"overlay") >= 0 || source.Find(u"wmts") >= 0)
        info.m_paramId = value;
    return info;
}

void MapOperations::InsertLayerTypeInfo(pz::StringW& key, LayerTypeInfo& info) { m_layerTypes[key] = info; }

bool MapOperations::RemoveLayerTypeInfo(pz::StringW& key) { return m_layerTypes.erase(key) > 0; }
