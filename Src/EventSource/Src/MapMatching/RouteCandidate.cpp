#include <EventSource/MapMatching/RouteCandidate.h>

#include <algorithm>

namespace esm {
namespace mm {

uint64 RouteCandidate::GetNrOfLinks() const
{
    return m_routeObject ? uint64(m_routeObject->GetNumberOfLinks()) : 0;
}

pz::shared_ptr<TLink> RouteCandidate::GetRouteLink(uint64 linkId, int segment) const
{
    const int64 n = int64(GetNrOfLinks());
    if (n > 0) {
        const int64 from = std::max<int64>(0, segment);
        const int64 to = std::min<int64>(n - 1, int64(segment < 0 ? 0 : segment) + 50);
        for (int64 i = from; i <= to; ++i) {
            datatypes::IRouteLink* l = m_routeObject->GetLink(uint64(i));
            if (l && uint64(l->GetLinkUUID()) == linkId)
                return pz::make_shared<TLink>(l);
        }
    }
    return pz::make_shared<TLink>();
}

bool RouteCandidate::LinkIsOnRoute(uint64 linkId, uint8 mode, int segment) const
{
    const int64 n = int64(GetNrOfLinks());
    if (n == 0)
        return false;
    const int64 last = n - 1;
    int64 from = 0, to = last;
    if (segment >= 0) {
        from = segment == 0 ? 0 : std::max<int64>(0, std::min<int64>(segment, last) - 1);
        to = std::min<int64>(int64(segment) + 10, last);
    }
    for (int64 i = from; i <= to; ++i) {
        datatypes::IRouteLink* l = m_routeObject->GetLink(uint64(i));
        if (!l || uint64(l->GetLinkUUID()) != linkId)
            continue;
        const bool inverse = l->GetIsGeometryInverse();
        if (mode == 0 || (mode == 1 && !inverse) || (mode == 2 && inverse))
            return true;
    }
    return false;
}

} // namespace mm
} // namespace esm
