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

// The order of TLinkName::SortNames, which takes its names by value: compared in place, no name
// is copied.
void SortByPriority(pz::vector<DBReader::TLinkName>& names)
{
    std::stable_sort(names.begin(), names.end(), [](const DBReader::TLinkName& a, const DBReader::TLinkName& b) {
        return a.m_ucPriority < b.m_ucPriority;
    });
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
    // Copied first: attributes may be the guidance's own.
    pz::vector<DBReader::TLinkName> names = attributes.GetNames();
    const bool keepOrderByClass = attributes.GetClass() > 3;
    pz::vector<DBReader::TLinkName>& out = guidance.m_attributes.m_names;
    out.clear();

    const G::EDirection direction = guidance.m_guidanceDirection.GetDirection();
    if (direction == G::EDFerry || direction == G::EDCarTrain) {
        // Off a ferry only the road at the landing itself is named.
        if (distance != 0)
            return false;
    } else if (distance > kRampsOnlyReach && rampsOnly) {
        return false;
    }

    pz::vector<DBReader::TLinkName> signs = signNames;
    SortByPriority(names);
    SortByPriority(signs);

    const bool afterOtherRoads = !rampsOnly && distance > 0;
    pz::vector<DBReader::TLinkName>* source = &names;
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
    // The source is a local copy: its names are moved out.
    for (DBReader::TLinkName& name : *source)
        if (name.m_uiKind == 0 && !name.m_strName.IsEmpty())
            out.push_back(std::move(name));
    for (size_t i = 0; i < source->size(); ++i) {
        DBReader::TLinkName& name = (*source)[i];
        if (name.m_uiKind == 0 || name.m_strName.IsEmpty())
            continue;
        const uint32 kind = name.m_uiKind;
        if (ShieldImportance(country, kind) >= 2)
            keepOrder = true;
        out.push_back(std::move(name));
        // Numbers of one shield type only.
        if (i + 1 == source->size() || (*source)[i + 1].m_uiKind != kind)
            break;
    }
    if (!keepOrder)
        SortByPriority(out);
    return true;
}
