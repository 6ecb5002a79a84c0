#pragma once
// Route description shapes as bytes, one item a byte: the low two bits 0 add a segment, 1 a route
// element to the last segment, 2 a route link to the last element, 3 a null entry at the level
// (bits 2.. modulo 3: segment, element, link). An item with no parent to go into is skipped.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <string>

namespace qorfuzz {

inline void DescriptionFromBytes(CRouteDescription& d, const uint8_t* data, size_t size)
{
    CRDSegment* segment = nullptr;
    CRDRouteElement* element = nullptr;
    for (size_t i = 0; i < size; ++i) {
        const unsigned op = data[i] & 3u, level = (data[i] >> 2) % 3u;
        if (op == 0 || (op == 3 && level == 0)) {
            pz::shared_ptr<CRDSegment> s = op == 0 ? pz::make_shared<CRDSegment>() : pz::shared_ptr<CRDSegment>();
            d.m_segments.push_back(s);
            segment = s.get();
            element = nullptr;
        } else if (!segment)
            continue;
        else if (op == 1 || (op == 3 && level == 1)) {
            pz::shared_ptr<CRDRouteElement> e = op == 1 ? pz::make_shared<CRDRouteElement>() : pz::shared_ptr<CRDRouteElement>();
            if (e)
                e->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDirection(i % 27);
            segment->m_routeElements.push_back(e);
            element = e.get();
        } else if (!element)
            continue;
        else {
            pz::shared_ptr<CRDRouteLink> l = op == 2 ? pz::make_shared<CRDRouteLink>() : pz::shared_ptr<CRDRouteLink>();
            if (l)
                l->m_uuid = i;
            element->m_routeLinks.push_back(l);
        }
    }
}

// The bytes of a description's shape, null entries included.
inline std::string DescriptionBytes(const CRouteDescription& d)
{
    std::string out;
    for (const pz::shared_ptr<IRDSegment>& s : d.GetSegments()) {
        out += char(s ? 0 : 3);
        if (!s)
            continue;
        for (const pz::shared_ptr<IRDRouteElement>& e : s->GetRouteElements()) {
            out += char(e ? 1 : 3 | (1 << 2));
            if (!e)
                continue;
            for (const pz::shared_ptr<IRDRouteLink>& l : e->GetRouteLinks())
                out += char(l ? 2 : 3 | (2 << 2));
        }
    }
    return out;
}

} // namespace qorfuzz
