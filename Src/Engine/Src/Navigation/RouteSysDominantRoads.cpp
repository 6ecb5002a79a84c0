// The labels of the roads that dominate a route. The routes of one calculation are labelled
// together, so that each prefers roads whose names the others have not already shown and the
// alternatives can be told apart.
#include <Engine/Navigation/RouteSys.h>

#include <API/LocalizationManager.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_map.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RoutingParams.h>

#include <algorithm>
#include <cstdio>

namespace {

// Translation string ids of the range units: time ranges in seconds, distance ranges in metres.
constexpr uint32 kSecondsTextId = 0x3BF85D53;
constexpr uint32 kMetresTextId = 0x9CE337F0;
// Result details that describe the roads: 0 full, 2 path. The others carry no names.
constexpr int kFullDetails = 0;
constexpr int kPathDetails = 2;

typedef pz::vector<DBReader::TLinkName> TNames;

// One name along the route: the stretches that carry it under the same names list, their sum
// and when it first occurred.
struct TRoadName {
    struct TAllNames {
        const TNames* m_names;
        uint32 m_length;
    };
    pz::deque<TAllNames> m_runs;
    uint32 m_total = 0;
    int32 m_firstAppearance = 0;
};
typedef pz::map<pz::StringW, TRoadName, CRouteSys::TNameLess> TRoadTable;
typedef TRoadTable::value_type TRoad;

bool SameName(const DBReader::TLinkName& a, const DBReader::TLinkName& b)
{
    return a.m_uiKind == b.m_uiKind && a.m_ucPriority == b.m_ucPriority && a.m_strName.Compare(b.m_strName.GetPtr()) == 0 &&
           a.m_strPhoneme.Compare(b.m_strPhoneme.GetPtr()) == 0;
}

// A run goes on only under the same names list: another number added to the road starts a new one.
bool SameNames(const TNames& a, const TNames& b)
{
    if (&a == &b)
        return true;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameName(a[i], b[i]))
            return false;
    return true;
}

// The name first, then each road number, "/" between them.
pz::StringW LabelOf(const TNames& names, CRouteSys::TUsedNames& emitted)
{
    pz::StringW label;
    for (const DBReader::TLinkName& name : names)
        if (name.m_uiKind == 0) {
            label = name.m_strName;
            emitted.insert(name.m_strName);
            break;
        }
    for (const DBReader::TLinkName& name : names) {
        if (name.m_uiKind == 0)
            continue;
        if (!label.IsEmpty())
            label += u"/";
        label += name.m_strName.GetPtr();
        emitted.insert(name.m_strName);
    }
    return label;
}

bool Append(qorImpl::CObjListImpl<qor::IString, qorImpl::CString, qor::String>& list, const pz::StringW& text)
{
    return list.AppendItem(qorImpl::CString(text.GetPtr(), int(text.GetLength()))) >= 0;
}

} // namespace

const qor::IList<qor::IString>& CRouteSys::GetDominantRoads() const
{
    if (m_dominantRoads.GetCount() > 0)
        return m_dominantRoads;
    pz::vector<pz::shared_ptr<CRouteSys>> routes;
    // Id 0 is no calculation: routes not yet reported share nothing.
    if (m_solutionId != 0)
        IterateRouteList([&routes, this](const pz::shared_ptr<CRouteSys>& route) {
            if (route->m_solutionId == m_solutionId)
                routes.push_back(route);
            return true;
        });
    const bool listed = std::any_of(routes.begin(), routes.end(),
                                    [this](const pz::shared_ptr<CRouteSys>& route) { return route.get() == this; });
    if (!listed) {
        PrepareDominantRoads(nullptr);
        return m_dominantRoads;
    }
    pz::sort(routes.begin(), routes.end(), [](const pz::shared_ptr<CRouteSys>& a, const pz::shared_ptr<CRouteSys>& b) {
        return a->m_orderId > b->m_orderId;
    });
    TUsedNames used;
    for (const pz::shared_ptr<CRouteSys>& route : routes)
        route->PrepareDominantRoads(&used);
    return m_dominantRoads;
}

void CRouteSys::PrepareDominantRoads(TUsedNames* used) const
{
    const int resultType = m_preferences.GetRouteResultType();
    if (resultType == 1) {
        const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
        const IRouteDescription* description = computed ? computed->GetDescription() : nullptr;
        if (!description)
            return;
        // A range description carries the range value as its distance, whatever the range's unit.
        const uint32 value = description->GetTimeDistance().GetDistanceM(0);
        pz::StringW unit;
        bool known = true;
        switch (m_preferences.GetRouteType()) {
        case 0:
        case 1:
            if (qor::ILocalizationManager* strings = qorImpl::SDK::GetLocalization()) {
                const uint32 id = m_preferences.GetRouteType() == 0 ? kSecondsTextId : kMetresTextId;
                if (const char16_t* word = strings->GetStringById(int(id), true))
                    unit.SetString(word);
            }
            break;
        case 2:
            unit.SetString(u"WH");
            break;
        default:
            known = false;
        }
        pz::StringW label;
        if (known) {
            char number[16];
            std::snprintf(number, sizeof number, "%u ", unsigned(value));
            label.SetString(number);
            label += unit.GetPtr();
        }
        m_dominantRoads.RemoveAll();
        Append(m_dominantRoads, label);
        return;
    }
    if (resultType != 0)
        return;
    const int details = m_preferences.GetResultDetails();
    if (details != kFullDetails && details != kPathDetails)
        return;
    m_dominantRoads.RemoveAll();
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    const IRouteDescription* description = computed ? computed->GetDescription() : nullptr;
    if (!description)
        return;

    TRoadTable table;
    int32 appearance = 0;
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0); it != end; ++it) {
        const TNames& names = it->GetAttributes().GetNames();
        const uint32 length = it->GetTimeDistance().GetDistanceM(0);
        for (const DBReader::TLinkName& name : names) {
            TRoadTable::iterator found = table.find(name.m_strName);
            if (found == table.end()) {
                TRoadName fresh;
                fresh.m_firstAppearance = ++appearance;
                const pz::pair<TRoadTable::iterator, bool> made = table.insert(TRoad(name.m_strName, fresh));
                // Not found a moment ago: not inserted means no room.
                if (!made.second)
                    continue;
                found = made.first;
            }
            TRoadName& road = found->second;
            if (!road.m_runs.empty() && SameNames(*road.m_runs.back().m_names, names))
                road.m_runs.back().m_length += length;
            else
                road.m_runs.push_back(TRoadName::TAllNames{&names, length});
            road.m_total += length;
        }
    }
    if (table.empty())
        return;

    const pz::shared_ptr<CRoutingParams> parameters = m_routingParams ? m_routingParams : CRoutingParams::Instance();
    const uint32 percent = parameters ? parameters->GetDominantRoadMinLengthPercent() : 0;
    const uint32 threshold = percent * description->GetTimeDistance().GetDistanceM(0) / 100;

    pz::vector<const TRoad*> order;
    order.reserve(table.size());
    for (const TRoad& road : table)
        order.push_back(&road);
    // Equal totals keep the order of first appearance.
    pz::sort(order.begin(), order.end(), [](const TRoad* a, const TRoad* b) {
        if (a->second.m_total != b->second.m_total)
            return a->second.m_total > b->second.m_total;
        return a->second.m_firstAppearance < b->second.m_firstAppearance;
    });
    // The longest always stays; shorter roads only while none kept so far is a road of its own.
    size_t kept = 1;
    bool ownRoad = !used || used->find(order[0]->first) == used->end();
    for (; kept < order.size(); ++kept) {
        if (order[kept]->second.m_total < threshold && ownRoad)
            break;
        if (!ownRoad)
            ownRoad = used->find(order[kept]->first) == used->end();
    }
    order.resize(kept);
    pz::sort(order.begin(), order.end(), [](const TRoad* a, const TRoad* b) {
        return a->second.m_firstAppearance < b->second.m_firstAppearance;
    });

    TUsedNames emitted;
    for (const TRoad* road : order) {
        if (emitted.find(road->first) != emitted.end())
            continue;
        // The longest stretch decides which numbers the label shows; the first of equal ones.
        const pz::deque<TRoadName::TAllNames>& runs = road->second.m_runs;
        const TRoadName::TAllNames* longest = &runs.front();
        for (const TRoadName::TAllNames& run : runs)
            if (run.m_length > longest->m_length)
                longest = &run;
        Append(m_dominantRoads, LabelOf(*longest->m_names, emitted));
    }
    if (!used)
        return;
    for (const pz::StringW& name : emitted)
        // An earlier route's name is there already; gone from the set means no room.
        if (!used->insert(name).second && used->find(name) == used->end())
            return;
}
