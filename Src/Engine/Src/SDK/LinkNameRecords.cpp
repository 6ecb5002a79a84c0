#include <Engine/Navigation/RouteSerializer.h>

#include <Platform/Serialization/StructDecoder.h>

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
