#pragma once
// A calculated route for the route presentation's tests: links with their ids and lengths laid
// end to end on a straight line from a start point, one engine unit per metre along x unless the
// test gives each link its own end point. It is its own routing engine, describes its links as
// one segment of one route element (the description is made anew when the links changed),
// answers positions by distance along its links and records what it was asked. Its legacy containers
// (path links and segments, waypoints) are the engine's own, reached through the engine's
// protected members, and empty until a test builds them (LegacyRouteBuilder.h); it is ready
// until a test says otherwise.
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/RoutingEngine.h>
#include <Routing/WaypointsList.h>

#include <Platform/STL/shared_ptr.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace qortest {

class FakeRouteSys : public CRouteSys {
public:
    struct TLink {
        TLink(uint64 id, uint32 metres, pz::Vec2<int> from, pz::Vec2<int> to) : m_id(id), m_metres(metres), m_from(from), m_to(to) {}
        uint64 m_id;
        uint32 m_metres;
        pz::Vec2<int> m_from, m_to;
    };
    struct TCall {
        int distance;
        int fromLink;
    };

    // A route is made on its own (not with make_shared) so that its memory is scribbled over when
    // it goes: a caller that still reaches a dead route crashes instead of reading a stale one.
    FakeRouteSys() { m_state = CRoutingEngine::Ready; }

    static pz::shared_ptr<FakeRouteSys> New()
    {
        return pz::shared_ptr<FakeRouteSys>(new FakeRouteSys(), [](FakeRouteSys* route) { delete route; });
    }
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p, size_t size)
    {
        std::memset(p, 0xDD, size);
        ::operator delete(p);
    }

    // Links of (id, metres) from start, eastwards.
    static pz::shared_ptr<FakeRouteSys> Make(const std::vector<std::pair<uint64, uint32>>& links,
                                             pz::Vec2<int> start = pz::Vec2<int>(0, 0))
    {
        pz::shared_ptr<FakeRouteSys> route = New();
        pz::Vec2<int> at = start;
        for (const auto& link : links) {
            const pz::Vec2<int> to(int(int64(at.x) + link.second), at.y);
            route->m_links.emplace_back(link.first, link.second, at, to);
            at = to;
        }
        return route;
    }

    // The sum of the link lengths, unless the test set the parts.
    TTimeDistance GetTimeDistance(bool remaining) const override
    {
        TTimeDistance td;
        if (remaining && m_hasParts) {
            td.unrestrictedDistance = m_parts[0];
            td.restrictedDistance = m_parts[1];
            return td;
        }
        for (const TLink& link : m_links)
            td.unrestrictedDistance += link.m_metres;
        return td;
    }
    int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                           pz::pair<uint32, uint32>* linkInfo) const override
    {
        (void)byDistance, (void)linkInfo;
        m_calls.push_back({distance, fromLink});
        if (m_links.empty())
            return -18;
        if (distance < 0 || m_unplaceable.count(distance))
            return -12;
        int64 left = distance;
        for (size_t i = fromLink < 0 ? 0 : size_t(fromLink); i < m_links.size(); ++i) {
            const TLink& link = m_links[i];
            if (left <= int64(link.m_metres)) {
                const double t = link.m_metres ? double(left) / double(link.m_metres) : 0.0;
                position = pz::Vec2<int>(int(link.m_from.x + (link.m_to.x - link.m_from.x) * t),
                                         int(link.m_from.y + (link.m_to.y - link.m_from.y) * t));
                return 0;
            }
            left -= link.m_metres;
        }
        return -12;
    }
    const CRoutingEngine* GetRoutingEngine() const override { return this; }
    const CRouteDescription* GetDescription() const override
    {
        if (!m_computed)
            return nullptr;
        std::lock_guard<std::mutex> hold(m_describing);
        Describe();
        return &m_description;
    }
    void SetReady(bool ready) { m_state = ready ? CRoutingEngine::Ready : CRoutingEngine::Idle; }

    void SetRemainingParts(uint32 first, uint32 second)
    {
        m_hasParts = true;
        m_parts[0] = first;
        m_parts[1] = second;
    }

    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_waypoints;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_stateVector;
    using CRoutingEngine::m_baseRoute;

    std::vector<TLink> m_links;
    bool m_computed = true;
    std::set<int> m_unplaceable;
    mutable std::vector<TCall> m_calls;

private:
    // The links as a departure element and one element of route links, each link's shape from
    // its start to its end point; kept while the links stay as they were.
    void Describe() const
    {
        std::vector<int64> seen;
        for (const TLink& link : m_links)
            seen.insert(seen.end(), {int64(link.m_id), link.m_metres, link.m_from.x, link.m_from.y, link.m_to.x, link.m_to.y});
        if (!m_description.m_segments.empty() && seen == m_described)
            return;
        m_described = seen;
        m_description.m_segments.clear();
        pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
        segment->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
        pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
        for (const TLink& link : m_links) {
            pz::shared_ptr<CRDRouteLink> described = pz::make_shared<CRDRouteLink>();
            described->m_uuid = link.m_id;
            described->m_linkType = 0;
            described->m_timeDistance.Assign(0, link.m_metres);
            for (const pz::Vec2<int>& p : {link.m_from, link.m_to}) {
                CCoordinate* c = new CCoordinate;
                c->AssignN(p);
                described->m_geometryRaw.push_back(c);
            }
            element->m_routeLinks.push_back(described);
        }
        segment->m_routeElements.push_back(element);
        m_description.m_segments.push_back(segment);
    }

    mutable std::mutex m_describing;
    mutable CRouteDescription m_description;
    mutable std::vector<int64> m_described;
    bool m_hasParts = false;
    uint32 m_parts[2] = {0, 0};
};

} // namespace qortest
