// The link-attributes record of an online route answer's guidance point (guidance field 15) with
// its link-name records.
#include <Engine/Navigation/RouteSerializer.h>

#include <Platform/Serialization/StructDecoder.h>

namespace {

// The twelve attribute flags in field order (fields 4 to 15).
enum : uint32 { kAttributeFirstFlagField = 4, kAttributeFlagCount = 12 };

} // namespace

bool CRouteSerializer::TSerializer::MapLinkAttributes(pz::StructDecoder& d, CRDRouteLinkAttributes& link)
{
    // A record without names must not keep an earlier link's.
    link.m_names.clear();
    TSerializer* self = this;
    return MapLinkAttributeFields(d, link) && d.add_struct_array<pz::vector<DBReader::TLinkName>>(
        18, link.m_names, [self](pz::StructDecoder& n, TNameIterator name) { return self->MapLinkName(n, name); },
        [self](TNameIterator name) { return self->EndLinkName(name); },
        [self](TNameIterator name, bool& skip) { return self->BeginLinkName(name, skip); });
}

bool CRouteSerializer::TSerializer::BeginLinkName(TNameIterator, bool&) { return true; }

bool CRouteSerializer::TSerializer::MapLinkName(pz::StructDecoder& d, TNameIterator name)
{
    return d.add<pz::StringW>(1, name->m_strName) && d.add<pz::StringW>(2, name->m_strPhoneme) &&
           d.add(3, pz::StructDecoder::PCastVal<uint8, uint32>(name->m_uiKind)) && d.add<uint8>(4, name->m_ucPriority);
}

bool CRouteSerializer::TSerializer::EndLinkName(TNameIterator) { return true; }

bool CRouteSerializer::TSerializer::MapLinkAttributeFields(pz::StructDecoder& d, CRDRouteLinkAttributes& a)
{
    for (bool& flag : m_attributeFlags)
        flag = false;
    // The plain limit as it stands, so that a record without field 17 keeps it.
    m_attributeSpeedLimit = a.GetSpeedLimitMS(pz::Time::PDateTime());
    bool ok = d.add<uint8>(1, LowByte(a.m_eClass)) && d.add<pz::TextA<4>>(2, a.m_region) &&
              d.add<uint8>(3, LowByte(a.m_eDriveSide));
    for (uint32 i = 0; ok && i < kAttributeFlagCount; ++i)
        ok = d.add<bool>(kAttributeFirstFlagField + i, m_attributeFlags[i]);
    return ok && d.add<double>(16, a.m_dSpeedMS) && d.add<double>(17, m_attributeSpeedLimit) &&
           d.add<uint16>(19, a.m_nRestrictedAccess);
}

bool CRouteSerializer::TSerializer::EndLinkAttributes(CRDRouteLinkAttributes& a)
{
    const bool* f = m_attributeFlags;
    a.m_bMultiply = f[0];
    a.m_bMultiLane = f[1];
    a.m_bRamp = f[2];
    a.m_bTunnel = f[3];
    a.m_bBridge = f[4];
    a.m_bTollway = f[5];
    a.m_bOneWay = f[6];
    a.m_bCircular = f[7];
    a.m_bJoinedLink = f[8];
    a.m_bPartOfIntersection = f[9];
    a.m_bRestrictedAccess = f[10];
    a.m_bNoUturn = f[11];
    a.SetSpeedLimitMS(m_attributeSpeedLimit, nullptr, 0);
    return true;
}
