// The chain of route coordinates an arrow over a manoeuvre follows: from the coordinate its start
// index names on the approach, forwards to the one its end index names on the exit. The arrow
// indices live on the route links; this only walks between them.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <Routing/Module/RouteIterator.h>

namespace {

const CRDRouteLink& Link(const IRDRouteLink& link) { return static_cast<const CRDRouteLink&>(link); }

bool SamePlace(const ICoordinate& a, const ICoordinate& b)
{
    return a.GetLongitude() == b.GetLongitude() && a.GetLatitude() == b.GetLatitude();
}

} // namespace

bool CRouteDescription::GetGuidanceArrowGeometry(const IRTIndex& index, pz::vector<ICoordinate*>& coordinates)
{
    using B = IRDIteratorBase;
    IRTIndex at = index;
    NormalizeIndex(at, false, true);
    const IRDIterRE element = findRE(at, B::EIBRoute);
    if (element == endRE(B::EIBRoute) || element->GetGuidance().GetGuidanceDirection().IsWaypoint() ||
        element == beginRE(B::EIBRoute))
        return false;
    // An element without links has no last link to start the walk back from.
    if (element->GetRouteLinks().empty())
        return false;

    IRDRevIterRL back = findRL(at, B::EIBRoute);
    const IRDRevIterRL front = rendRL(B::EIBRoute);
    while (back != front && Link(*back).m_arrowStartIndex < 0)
        ++back;
    if (back == front) {
        coordinates.clear();
        return false;
    }
    const pz::vector<ICoordinate*>& start = back->GetGeometryRaw();
    for (size_t i = size_t(Link(*back).m_arrowStartIndex); i < start.size(); ++i)
        coordinates.push_back(start[i]);

    IRDIterRL forward = back.base();
    const IRDIterRL end = endRL(B::EIBRoute);
    for (++forward; forward != end; ++forward) {
        const CRDRouteLink& link = Link(*forward);
        const pz::vector<ICoordinate*>& shape = link.m_geometryRaw;
        for (size_t i = 0; i < shape.size(); ++i) {
            if (!coordinates.empty() && !SamePlace(*shape[i], *coordinates.back()))
                coordinates.push_back(shape[i]);
            if (i + 1 == shape.size())
                break;
            // -1 as unsigned never stops inside a link.
            if (uint32(link.m_arrowEndIndex) <= i)
                return true;
        }
    }
    coordinates.clear();
    return false;
}

bool CRouteDescription::GetGuidanceArrowGeometry(const IRTIndex& index, pz::vector<ICoordinate*>& coordinates) const
{
    return const_cast<CRouteDescription*>(this)->GetGuidanceArrowGeometry(index, coordinates);
}
