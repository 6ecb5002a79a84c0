/*
 * Turns one road link into the key and value pairs that a style filter is tested against. Fill
 * takes the condition checker from the layer's map operations, looks up the cached key strings,
 * then writes the class list, lanes count and country code into the caller's map, and the name if
 * the style's filter uses it. The key strings are kept between calls and fetched again when
 * another checker turns up.
 */
#include "RoadFilterAttributes.h"

#include <DBReader/MapDBReader.h>
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/RenderLayer.h>

#include <utility>

using CLinkData = dp::CLinkDataProvider::CLinkTile::CLinkData;

// Named, not anonymous: the library compiles in unity batches.
namespace road_filter_detail {

// Filter attribute keys under their cached-string ids.
enum : unsigned {
    // The ids run from 0 without gaps because each one indexes both kKeyTexts and m_keys. A new id
    // needs its text at the same place in the table and a larger kFilterKeys, which bounds the
    // fetch loop.
    eKeyClass = 0,
    eKeyBridge,
    eKeyConstruction,
    eKeyOneway,
    eKeyTollway,
    eKeyTunnel,
    eKeyRoundabout,
    eKeyLanes,
    eKeyCountry,
    eKeyName
};
const char16_t* const kKeyTexts[eKeyName + 1] = {u"Class",  u"Bridge",     u"Construction", u"Oneway",           u"Tollway",
                                                 u"Tunnel", u"Roundabout", u"Lanes count",  u"Country ISO Code", u"Name"};

} // namespace road_filter_detail

using namespace road_filter_detail;

void CRoadFilterKeys::Fill(const CLinkData& link, IRenderLayer* layer, IStyleContainer* style, TFilterAttributes& attrs)
{
    FilterConditionCheck* checker = layer->m_pMapOperations ? layer->m_pMapOperations->GetConditionChecker() : nullptr;
    // Without a checker there are no keys to write under, so attrs is left as the caller passed
    // it.
    if (!checker)
        return;
    if (checker != m_pChecker) {
        m_pChecker = checker;
        for (unsigned id = 0; id < unsigned(kFilterKeys); ++id)
            m_keys[id] = checker->GetCachedString(id, kKeyTexts[id]);
    }
    const auto key = [&](unsigned id) { return m_keys[id]; };

    // The road flags are not attributes of their own: the text of each flag that holds joins the
    // list stored under "Class". A one-way tunnel gives Oneway and Tunnel; a link with no flag
    // still gets the key, with an empty list.
    pz::vector<pz::StringW*> classes;
    const std::pair<bool, unsigned> flags[] = {{link.IsBridge(), eKeyBridge},
                                               {link.IsConstruction(), eKeyConstruction},
                                               {link.IsOneWayFromTo() || link.IsOneWayToFrom(), eKeyOneway},
                                               {link.IsTollway(), eKeyTollway},
                                               {link.IsTunnel(), eKeyTunnel},
                                               {link.IsRoundAbout(), eKeyRoundabout}};
    for (const auto& flag : flags)
        if (flag.first)
            if (pz::StringW* text = key(flag.second))
                classes.push_back(text);
    if (pz::StringW* name = key(eKeyClass))
        attrs[*name] = KeyContainer(classes);
    if (pz::StringW* name = key(eKeyLanes))
        attrs[*name] = KeyContainer(int32(link.GetLanesCount()));
    if (pz::StringW* name = key(eKeyCountry)) {
        const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
        const char* iso = reader ? reader->GetCountryISOTextById(link.GetCountryId()) : nullptr;
        attrs[*name] = KeyContainer(pz::StringW(iso ? iso : ""));
    }
    // Names are decoded on demand: only for a style whose filter asks for them.
    pz::StringW* nameKey = key(eKeyName);
    if (nameKey && layer->HasFilterInStyle(*nameKey, style)) {
        pz::StringW text;
        // The first name of type 0 wins. Names of other types are the ones RoadShieldsCollector
        // works with.
        if (link.HasName())
            for (const CLinkData::TName& entry : link.GetNames())
                if (entry.m_type == 0) {
                    text = pz::StringW(entry.m_text.GetPtr());
                    break;
                }
        attrs[*nameKey] = KeyContainer(text);
    }
}
