#pragma once
// A described route in the open for the routing engine's exports and texts: totals, route links
// with their shapes, route elements with their guidance, legs, the envelope and a terrain profile,
// each a plain member the test or benchmark sets. The route's deques keep addresses stable, so
// elements and legs may point at links and elements added before.
#include <Platform/STL/shared_ptr.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>
#include <Routing/TerrainProfile.h>

#include "support/RouteShape.h"

#include <deque>
#include <memory>

namespace qortest {
namespace described {

// A share that owns nothing, for the engine's path records: the description keeps the object.
template <class T> pz::shared_ptr<T> Unowned(T* object)
{
    return object ? pz::shared_ptr<T>(object, [](T*) {}) : pz::shared_ptr<T>();
}

// Every read-out gives the set numbers.
class Totals : public CRDTimeDistance {
public:
    using CRDTimeDistance::GetDistanceM;
    using CRDTimeDistance::GetTimeS;
    uint32 GetDistanceM(ETDType) const override { return length; }
    uint32 GetTimeS(ETDType) const override { return time; }
    uint32 time = 0, length = 0;
};

class Link : public IRDRouteLink {
public:
    uint64 GetUUID() const override { return id; }
    const IRDTimeDistance* GetTimeDistance() const override { return &totals; }
    const pz::vector<ICoordinate*>& GetGeometryRaw() const override { return shape.points(); }
    bool GetInverse() const override { return inverse; }
    bool GetRecalculationAllowed() const override { return recalculationAllowed; }
    uint64 id = 0;
    Totals totals;
    RouteShape shape;
    bool inverse = false;
    bool recalculationAllowed = true;
};

class Guidance : public IRDGuidance {
public:
    double GetHeading() const override { return heading; }
    int32 GetDirection() const override { return direction; }
    int32 GetRoundaboutExit() const override { return exit; }
    const pz::vector<pz::StringW>& GetNames() const override { return names; }
    bool HasSigns() const override { return !signs.IsEmpty(); }
    pz::StringA GetSignsDescription() const override { return signs; }
    double heading = 0.0;
    int32 direction = 0, exit = 0;
    pz::vector<pz::StringW> names;
    pz::StringA signs;
};

class Element : public IRDRouteElement {
public:
    const pz::vector<const IRDRouteLink*>& GetRouteLinks() const override { return links; }
    const IRDGuidance* GetGuidance() const override { return &guidance; }
    const IRDTimeDistance* GetTimeDistance() const override { return &totals; }
    int32 GetElementType() const override { return type; }
    pz::vector<const IRDRouteLink*> links;
    Guidance guidance;
    Totals totals;
    int32 type = 0;
};

class Segment : public IRDSegment {
public:
    const pz::vector<const IRDRouteElement*>& GetRouteElements() const override { return elements; }
    const IRDTimeDistance* GetTimeDistance() const override { return &totals; }
    int32 GetSegmentType() const override { return type; }
    pz::vector<const IRDRouteElement*> elements;
    Totals totals;
    int32 type = 0;
};

class Description : public IRouteDescription {
public:
    uint32 GetRouteLinksCount() const override { return uint32(links.size()); }
    const IRDRouteLink* GetRouteLink(uint32 i) const override { return &links[i]; }
    const IRDTimeDistance* GetTimeDistance() const override { return &totals; }
    const CTerrainProfile* GetTerrainProfile() const override { return profile.get(); }
    const pz::vector<const IRDSegment*>& GetSegments() const override { return segmentList; }
    pz::Envelope<int> GetEnvelopeIN() const override { return envelope; }

    std::deque<Link> links;
    std::deque<Segment> segments;
    std::deque<Element> elements;
    pz::vector<const IRDSegment*> segmentList;
    Totals totals;
    pz::Envelope<int> envelope;
    std::unique_ptr<CTerrainProfile> profile;
};

class DescribedRoute : public CBaseRoute {
public:
    IRouteDescription* GetDescription() const override { return &description; }
    const CPTRoute& GetPTRoute() const override
    {
        m_pt.m_valid = publicTransport;
        return m_pt;
    }
    mutable Description description;
    bool publicTransport = false;
    mutable CPTRoute m_pt;
};

} // namespace described
} // namespace qortest
