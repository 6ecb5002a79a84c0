// The backward pass over a finished description: for every guidance point the signpost, the
// attributes of the road after it and the names announced for that road.
#include <Routing/Description/RDBuilder.h>

#include <Platform/Utils/System.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteIterator.h>

bool CRDBuilder::AddEnhancedFeatures()
{
    CRouteDescription* description = m_pRoute ? static_cast<CRouteDescription*>(m_pRoute->GetDescription()) : nullptr;
    if (!description)
        return true;
    // Both stand on the first link of the element after the one visited: the road right after
    // its guidance point. Before the first placement that is the end of the description.
    IRDIterRL forward = description->endRL(IRDIteratorBase::EIBRoute);
    IRDRevIterRL reverse(forward);
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description->m_segments;
    for (size_t s = segments.size(); s-- > 0;) {
        CRDSegment& segment = static_cast<CRDSegment&>(*segments[s]);
        if (segment.m_segmentType != 0)
            continue;
        const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segment.m_routeElements;
        for (size_t e = elements.size(); e-- > 0;) {
            CRDRouteElement& element = static_cast<CRDRouteElement&>(*elements[e]);
            CRDGuidance& guidance = element.m_guidance;
            if (!guidance.m_guidanceDirection.IsDestination()) {
                // The signposts first: their route numbers may be the names announced.
                AddSignposts(element, reverse);
                ProcessAttributesAfterGuidance(element, forward);
            } else {
                if (element.m_routeLinks.empty())
                    pz::System::Assert(false, "!pRouteElement->GetRouteLinks().empty()", PZ_FUNC_NAME, __FILE__,
                                       __LINE__);
                // The region of the element's first map link remains.
                for (size_t l = element.m_routeLinks.size(); l-- > 0;) {
                    const IRDRouteLink& link = *element.m_routeLinks[l];
                    if (link.GetLinkType() == 0)
                        guidance.m_attributes.m_region = link.GetAttributes().GetRegion();
                }
            }
            if (!element.m_routeLinks.empty()) {
                IRTIndex index;
                index.SetSegment(unsigned(s));
                index.SetRouteElement(unsigned(e));
                index.SetRouteLink(0);
                forward = description->findRL(index, IRDIteratorBase::EIBRoute);
                reverse = forward;
            } else if (!guidance.m_guidanceDirection.IsDeparture()) {
                pz::System::Assert(false, "pRouteElement->GetGuidance().GetGuidanceDirection().IsDeparture()",
                                   PZ_FUNC_NAME, __FILE__, __LINE__);
            }
        }
    }
    return true;
}
