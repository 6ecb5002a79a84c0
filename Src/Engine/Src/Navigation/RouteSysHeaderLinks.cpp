// The header links of a route: the links a better route still drives on the navigated route
// before its own start, as (link value, turn cost) varint pairs.
#include <Engine/Navigation/RouteSys.h>

#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Routing/RouteDescription.h>

pz::BinMem CRouteSys::EncodeRouteHeaderLinks(unsigned int end, unsigned int start) const
{
    pz::BinMem stream;
    const unsigned int from = TranslatePathLinkIndex(start);
    const unsigned int to = TranslatePathLinkIndex(end);
    const size_t count = m_pathLinks.size();
    if (from >= count || to >= count || from >= to)
        return stream;
    const pz::shared_ptr<IBaseRoute> base = GetBaseRoute();
    const IRouteDescription* description = base ? base->GetDescription() : nullptr;
    if (!description)
        return stream;
    for (unsigned int i = from; i < to; ++i) {
        const IRDRouteLink* link = description->GetRouteLink(i);
        if (!link || !pz::WriteVarInt_Unsigned(stream, link->GetHash()) ||
            !pz::WriteVarInt_Unsigned(stream, uint32(link->GetTurnCost()))) {
            stream.SetSize(0);
            return stream;
        }
    }
    return stream;
}
