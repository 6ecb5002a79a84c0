// The backward pass that names the road after every guidance point (CRDBuilder::
// AddEnhancedFeatures) over a description of 10^4 route elements of two links each, a signpost
// with three route numbers on every third guidance point and every other element's road reached
// over a joined link, beside the bare iterator walk the pass makes: the same elements from the
// last to the first, the iterator placed on each element's first link and the links after it read
// up to the first named one (the floor). No link loader, so the signpost search ends at once;
// times are µs per description, the closing table gives the ratio.
//
// Runs on a shared machine (load about 12): the walk 760 to 870 µs, the pass 7.0 to 9.7 ms,
// ratios 8.1 to 12.5. The pass copies the road's attributes and names into every guidance point
// and touches each guidance record, which the walk never reads: about 0.8 µs per element, most
// of it those copies and the cache misses on the guidance records.
#include "support/BenchMain.h"

#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteIterator.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kElements = 10000;

DBReader::TLinkName Name(const std::string& text, uint32 kind, uint8 priority)
{
    DBReader::TLinkName name;
    name.m_strName = text.c_str();
    name.m_uiKind = kind;
    name.m_ucPriority = priority;
    return name;
}

pz::shared_ptr<CRDRouteLink> Link(uint32 metres, uint32 toElementEnd, bool joined, const std::string& name)
{
    pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
    link->m_linkType = 0;
    link->m_timeDistance.SetDistanceM(metres, CRDTimeDistance::ETDSUnrestricted);
    link->m_nextRouteElementTD.SetDistanceM(toElementEnd, CRDTimeDistance::ETDSUnrestricted);
    link->m_attributes.m_region = "DEU";
    link->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(5);
    link->m_attributes.m_bJoinedLink = joined;
    if (!name.empty())
        link->m_attributes.m_names.push_back(Name(name, 0, 255));
    return link;
}

// One map segment: the departure element, kElements elements turning right, the destination.
std::unique_ptr<CBaseRoute> MakeRoute()
{
    std::unique_ptr<CBaseRoute> route(new CBaseRoute);
    CRouteDescription& description = *static_cast<CRouteDescription*>(route->GetDescription());
    pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
    segment->m_segmentType = 0;
    pz::shared_ptr<CRDRouteElement> departure = pz::make_shared<CRDRouteElement>();
    departure->m_elementType = IRDRouteElement::EETRoute;
    departure->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDDeparture;
    segment->m_routeElements.push_back(departure);
    for (size_t e = 0; e <= kElements; ++e) {
        pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
        element->m_elementType = IRDRouteElement::EETRoute;
        const bool last = e == kElements;
        element->m_guidance.m_guidanceDirection.m_eDirection =
            last ? IRDGuidanceDirection::EDArrival : IRDGuidanceDirection::EDRight;
        const bool joinedFirst = e % 2 == 1;
        element->m_routeLinks.push_back(Link(30, 120, joinedFirst, joinedFirst ? "" : "Street " + std::to_string(e)));
        element->m_routeLinks.push_back(Link(120, 0, false, "Street " + std::to_string(e) + " b"));
        if (e % 3 == 0 && !last)
            for (const char* number : {"A7", "A9", "B12"}) {
                CRDSign* sign = new CRDSign;
                sign->m_strText = number;
                sign->m_nType = 2;
                sign->m_nConnectionInfo = 1;
                sign->m_nShieldType = number[0] == 'A' ? 1 : 2;
                element->m_guidance.m_signs.m_signs.push_back(sign);
            }
        segment->m_routeElements.push_back(element);
    }
    description.m_segments.push_back(segment);
    return route;
}

void RunPass(benchmark::State& state)
{
    std::unique_ptr<CBaseRoute> route = MakeRoute();
    CRDBuilder builder(nullptr, route.get(), nullptr, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(builder.AddEnhancedFeatures());
    const CRouteDescription& d = *static_cast<CRouteDescription*>(route->GetDescription());
    state.counters["names"] =
        double(d.m_segments[0]->GetRouteElements()[1]->GetGuidance().GetAttributes().GetNames().size());
}

void RunWalk(benchmark::State& state)
{
    std::unique_ptr<CBaseRoute> route = MakeRoute();
    const CRouteDescription& description = *static_cast<CRouteDescription*>(route->GetDescription());
    const IRDIterRL end = description.endRL(IRDIteratorBase::EIBRoute);
    for (auto _ : state) {
        size_t seen = 0;
        IRDIterRL forward = end;
        const pz::deque<pz::shared_ptr<IRDSegment>>& segments = description.m_segments;
        for (size_t s = segments.size(); s-- > 0;) {
            const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segments[s]->GetRouteElements();
            for (size_t e = elements.size(); e-- > 0;) {
                for (IRDIterRL at = forward; at != end; ++at) {
                    seen += at->GetAttributes().GetNames().size();
                    if (!at->GetAttributes().GetNames().empty())
                        break;
                }
                if (elements[e]->GetRouteLinks().empty())
                    continue;
                IRTIndex index;
                index.SetSegment(unsigned(s));
                index.SetRouteElement(unsigned(e));
                index.SetRouteLink(0);
                forward = description.findRL(index, IRDIteratorBase::EIBRoute);
            }
        }
        benchmark::DoNotOptimize(seen);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "bareWalk", "routing", [] {
        benchmark::RegisterBenchmark("EnhancedFeatures/bareWalk/10000elements", RunWalk)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("EnhancedFeatures/routing/10000elements", RunPass)
            ->Unit(benchmark::kMicrosecond);
    });
}
