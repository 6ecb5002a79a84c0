// The signpost a driver sees before a guidance point: the map keeps it with the link behind the
// junction, naming the link from which it is seen; the search looks for that link among the
// route links just before, and moves on through the links inside the junction.
#include <Routing/Description/RDBuilder.h>

#include <DBReader/LinkAllData.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteIterator.h>

namespace {

// How far before the sign's link the seen-from link may lie, in metres of links passed.
constexpr uint32 kSeenFromReachM = 1000;

uint64 SeenFromId(const DBReader::TLinkSign& sign)
{
    return uint64(sign.m_uiTargetTileID) << 32 | uint32(sign.m_nTargetOffset);
}

bool InsideJunction(const IRDRouteLink& link)
{
    return link.GetAttributes().GetPartOfIntersection() || link.GetAttributes().GetJoinedLink();
}

} // namespace

bool CRDBuilder::AddSignposts(CRDRouteElement& element, IRDRevIterRL& link)
{
    const IRouteDescription* description = m_pRoute ? m_pRoute->GetDescription() : nullptr;
    if (!description || !m_pLinkDD)
        return false;
    const IRDRevIterRL first = description->rendRL(IRDIteratorBase::EIBRoute);
    CRDSigns& signs = element.m_guidance.m_signs;
    pz::StringW text, phonemes;
    IRDRevIterRL at = link;
    for (;;) {
        const IRDRouteLink& signLink = *at;
        if (signLink.GetLinkType() != 0)
            return true;
        const uint64 id = signLink.GetUUID();
        if (!m_pLinkDD->LoadDD(uint32(id), uint32(id >> 32), false))
            return false;
        const DBReader::TLinkAllData& draw = m_pLinkDD->m_current;
        const uint32 records = draw.m_ucSignsCount < DBReader::kLinkMaxSigns ? draw.m_ucSignsCount
                                                                               : DBReader::kLinkMaxSigns;
        if (records == 0 && !InsideJunction(signLink))
            return true;
        bool found = false;
        for (uint32 r = 0; r < records; ++r) {
            const DBReader::TLinkSign& record = draw.m_arrSigns[r];
            const uint64 seenFrom = SeenFromId(record);
            uint32 passed = 0;
            IRDRevIterRL visited = at;
            for (++visited; visited != first && passed <= kSeenFromReachM; ++visited) {
                const IRDRouteLink& before = *visited;
                if (before.GetUUID() == seenFrom) {
                    text = record.m_strText;
                    phonemes = record.m_strPhoneme;
                    const bool content = ProcessSignpostInformation(phonemes, text, nullptr, nullptr);
                    if (content && (at - visited) != static_cast<unsigned long>(-1)) {
                        ProcessSignpostInformation(phonemes, text, m_pDBTools, &signs);
                        if (!AddSignpostColorScheme(record.m_unValue, &signs))
                            AddSignpostColorScheme(before.GetAttributes(), signLink.GetAttributes(), &signs);
                    }
                    found = found || content;
                }
                passed += before.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
            }
        }
        if (found)
            return true;
        if (!InsideJunction(signLink) || at.AtBack(IRDIteratorBase::EIBRouteElement))
            return true;
        // On to the next link in driving order: the signs of the links inside the junction.
        --at;
    }
}
