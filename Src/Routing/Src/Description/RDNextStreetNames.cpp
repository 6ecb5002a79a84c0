// The attributes of the road after a guidance point and the names announced for it: the road's
// own names or the route numbers of the guidance's signpost, found on the first named link up to
// just beyond the next guidance point.
#include <Routing/Description/RDBuilder.h>

#include <DBReader/LinkName.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>
#include <DBTools/FixedSizeIso.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteIterator.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using G = IRDGuidanceDirection;

// Beyond these distances (metres) a name is too far behind the guidance point to announce it.
constexpr uint32 kRampsOnlyReach = 2000;
constexpr uint32 kSignedReach = 700;

// The order of TLinkName::SortNames, which takes its names by value. A stable insertion sort in
// place: the lists are a few names long, and neither a name nor a buffer is copied.
void SortByPriority(pz::vector<DBReader::TLinkName>& names)
{
    for (size_t i = 1; i < names.size(); ++i) {
        if (!(names[i].m_ucPriority < names[i - 1].m_ucPriority))
            continue;
        DBReader::TLinkName moving = std::move(names[i]);
        size_t j = i;
        for (; j > 0 && moving.m_ucPriority < names[j - 1].m_ucPriority; --j)
            names[j] = std::move(names[j - 1]);
        names[j] = std::move(moving);
    }
}

bool SortedByPriority(const pz::vector<DBReader::TLinkName>& names)
{
    for (size_t i = 1; i < names.size(); ++i)
        if (names[i].m_ucPriority < names[i - 1].m_ucPriority)
            return false;
    return true;
}

// names in priority order: names itself when already so (the road's names usually are) and not
// about to be cleared, else a sorted copy in scratch.
const pz::vector<DBReader::TLinkName>& InPriorityOrder(const pz::vector<DBReader::TLinkName>& names,
                                                       const pz::vector<DBReader::TLinkName>& cleared,
                                                       pz::vector<DBReader::TLinkName>& scratch)
{
    if (&names != &cleared && SortedByPriority(names))
        return names;
    scratch = names;
    SortByPriority(scratch);
    return scratch;
}

// The importance class of a road number's shield; 3 for no shield.
int ShieldImportance(const TIso3& country, uint32 shieldType)
{
    const CCountryData::Shield shield = CCountryDataResource::GetShieldForCountry(country, int(shieldType));
    return shield.IsValid() ? CRDBuilder::GetRoadCodeImportance(int(shield.GetRoadCodeImportance())) : 3;
}

} // namespace

bool CRDBuilder::ProcessAttributesAfterGuidance(CRDRouteElement& element, IRDIterRL& link)
{
    if (element.m_elementType != IRDRouteElement::EETRoute)
        pz::System::Assert(false, "pRouteElement->GetElementType() == IRDRouteElement::EETRoute", PZ_FUNC_NAME,
                           __FILE__, __LINE__);
    const IRouteDescription* description = m_pRoute ? m_pRoute->GetDescription() : nullptr;
    if (!description)
        return true;
    const IRDIterRL end = description->endRL(IRDIteratorBase::EIBRoute);
    while (link != end && link->GetLinkType() != 0)
        ++link;
    if (link == end)
        return true;

    CRDGuidance& guidance = element.m_guidance;
    guidance.m_attributes = link->GetAttributes();

    pz::vector<DBReader::TLinkName> signNames;
    if (guidance.HasSigns()) {
        // The country of the link loaded last: the one after the guidance point, read for its signposts.
        DBReader::CDBReader* reader = m_pDBTools ? m_pDBTools->GetReader() : nullptr;
        const TIso3 country(reader && m_pLinkDD ? reader->GetCountryISOById(m_pLinkDD->m_current.m_unCountryId)
                                                : TIso3::kUnknownId);
        for (const IRDSign* sign : guidance.m_signs.GetSigns()) {
            if (!sign || sign->GetType() != 2 || sign->GetConnectionInfo() != 1)
                continue;
            DBReader::TLinkName name;
            name.m_strName = pz::StringW(sign->GetText());
            name.m_strPhoneme = pz::StringW(sign->GetTextPhoneme());
            name.m_uiKind = sign->GetShieldType();
            const CCountryData::Shield shield = CCountryDataResource::GetShieldForCountry(country, int(name.m_uiKind));
            name.m_ucPriority = shield.IsValid() ? uint8(shield.GetRoutePriority()) : uint8(name.m_uiKind & 0xFF);
            signNames.push_back(name);
        }
    }

    uint32 distance = 0;
    bool rampsOnly = true, pastElementEnd = false;
    for (IRDIterRL at = link; at != end; ++at) {
        const IRDRouteLink& current = *at;
        const IRDRouteLinkAttributes& attributes = current.GetAttributes();
        const bool named = !attributes.GetNames().empty();
        if ((named || !signNames.empty()) && !attributes.GetJoinedLink()) {
            // Into a roundabout the road's own name says more than the sign's numbers.
            if (guidance.m_guidanceDirection.GetDirection() == G::EDRoundaboutExit && named)
                signNames.clear();
            ProcessNextStreetName(element, signNames, attributes, distance, rampsOnly);
            return true;
        }
        if (!attributes.GetJoinedLink() && !attributes.GetRamp())
            rampsOnly = false;
        if (current.GetNextRouteElementTD().GetDistanceM(IRDTimeDistance::ETDTAll) == 0)
            pastElementEnd = true;
        else if (pastElementEnd)
            return true;
        distance += current.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
    }
    return true;
}

bool CRDBuilder::ProcessNextStreetName(CRDRouteElement& element, const pz::vector<DBReader::TLinkName>& signNames,
                                       const IRDRouteLinkAttributes& attributes, unsigned int distance, bool rampsOnly)
{
    CRDGuidance& guidance = element.m_guidance;
    pz::vector<DBReader::TLinkName>& out = guidance.m_attributes.m_names;
    pz::vector<DBReader::TLinkName> namesScratch, signsScratch;
    // Copied before the guidance's names are cleared when they are the ones given.
    const pz::vector<DBReader::TLinkName>& names = InPriorityOrder(attributes.GetNames(), out, namesScratch);
    const bool keepOrderByClass = attributes.GetClass() > 3;
    out.clear();

    const G::EDirection direction = guidance.m_guidanceDirection.GetDirection();
    if (direction == G::EDFerry || direction == G::EDCarTrain) {
        // Off a ferry only the road at the landing itself is named.
        if (distance != 0)
            return false;
    } else if (distance > kRampsOnlyReach && rampsOnly) {
        return false;
    }

    const pz::vector<DBReader::TLinkName>& signs = InPriorityOrder(signNames, out, signsScratch);
    const bool afterOtherRoads = !rampsOnly && distance > 0;
    const pz::vector<DBReader::TLinkName>* source = &names;
    if (signs.empty()) {
        if (afterOtherRoads && !(distance <= kSignedReach && !names.empty() && names.front().m_uiKind != 0))
            return false;
    } else {
        if (afterOtherRoads && distance > kSignedReach)
            return false;
        if (names.empty() || names.back().m_uiKind != 0)
            source = &signs;
    }

    TIso3 country;
    const char* region = guidance.m_attributes.GetRegion();
    country.SetIsoFromString(region ? region : "");

    // Minor roads announce their numbers only in priority order.
    bool keepOrder = keepOrderByClass;
    out.reserve(source->size());
    for (const DBReader::TLinkName& name : *source)
        if (name.m_uiKind == 0 && !name.m_strName.IsEmpty())
            out.push_back(name);
    for (size_t i = 0; i < source->size(); ++i) {
        const DBReader::TLinkName& name = (*source)[i];
        if (name.m_uiKind == 0 || name.m_strName.IsEmpty())
            continue;
        out.push_back(name);
        if (ShieldImportance(country, name.m_uiKind) >= 2)
            keepOrder = true;
        // Numbers of one shield type only.
        if (i + 1 == source->size() || (*source)[i + 1].m_uiKind != name.m_uiKind)
            break;
    }
    if (!keepOrder)
        SortByPriority(out);
    return true;
}
