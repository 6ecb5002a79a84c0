#pragma once
// Candidates laid out by hand in metres east and north of the route builder's origin, over a map
// data handler without a map whose links are put into its cache, and a planned route candidate
// over a hand-written route object.
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchConstants.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <support/PlatformFixture.h>
#include <support/RouteObjectBuilder.h>

#include <memory>
#include <vector>

namespace qortest {

struct TScenePoint {
    double east;
    double north;
    uint64 link;
    bool forward = true;
};

inline esm::mm::TLatLon At(double east, double north) { return RouteObjectBuilder::Rad(east, north); }

inline esm::mm::TLatLonEx AtEx(double east, double north, uint64 link, bool forward = true)
{
    return esm::mm::TLatLonEx(At(east, north), link, forward);
}

inline void SetSpline(esm::mm::Candidate& c, const std::vector<TScenePoint>& points)
{
    c.m_spline.clear();
    for (const TScenePoint& p : points)
        c.m_spline.push_back(AtEx(p.east, p.north, p.link, p.forward));
}

inline void SetRaw(esm::mm::Candidate& c, const std::vector<TScenePoint>& points)
{
    c.m_rawPoints.clear();
    for (const TScenePoint& p : points) {
        esm::mm::TPathElement e;
        e.m_pathPos = AtEx(p.east, p.north, p.link, p.forward);
        c.m_rawPoints.push_back(e);
    }
}

// Points every `step` metres from (fromEast, north) eastwards to toEast, on link `link`, or on
// the links of `links` where given (one link per `perLink` metres).
inline std::vector<TScenePoint> EastLine(double fromEast, double toEast, double step, uint64 link, double north = 0.0)
{
    std::vector<TScenePoint> out;
    for (double e = fromEast; e <= toEast + 1e-9; e += step)
        out.push_back({e, north, link});
    return out;
}

class CandidateSceneTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_handler = esm::mm::MapDataHandler::BuildMapDataHandler(pz::shared_ptr<CDBTools>());
        m_route.reset(new esm::mm::RouteCandidate);
    }
    // Links, routes and candidates go while the platform's heap is up.
    void TearDown() override
    {
        m_route.reset();
        m_handler.reset();
        PlatformTest::TearDown();
    }
    // A link in the handler's cache with the attributes the adjustments read.
    void AddLink(uint64 id, uint8 roadType, uint8 allowed = 0, uint8 preferred = 0, bool tunnel = false)
    {
        pz::shared_ptr<esm::mm::TLink> l = pz::make_shared<esm::mm::TLink>();
        l->m_linkId = id;
        l->m_roadType = roadType;
        l->m_allowedModes = allowed;
        l->m_preferredModes = preferred;
        l->m_isTunnel = tunnel;
        l->m_points.push_back(RouteObjectBuilder::Deg(0, 0));
        l->m_points.push_back(RouteObjectBuilder::Deg(10, 0));
        m_handler->Cache().AddLink(l);
    }
    // The route object of the planned route candidate (its spline and raw points stay).
    void SetRoute(const RouteObjectBuilder& b) { m_route->m_route = b.Route(); }

    pz::shared_ptr<esm::mm::MapDataHandler> m_handler;
    std::unique_ptr<esm::mm::RouteCandidate> m_route;
};

} // namespace qortest
