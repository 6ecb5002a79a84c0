#pragma once
// A described route in the open for the routing engine's exports and texts: totals, route links
// with their shapes, route elements with their guidance, legs, the envelope and a terrain profile,
// each a plain member the test or benchmark sets over the tree's own records. The route's deques
// keep addresses stable, so elements and legs may hold shares of links and elements added before.
#include <Platform/STL/shared_ptr.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>
#include <Routing/TerrainProfile.h>
#include <Routing/WaypointsList.h>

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

class Link : public CRDRouteLink {
public:
    uint64 GetUUID() const override { return id; }
    const IRDTimeDistance& GetTimeDistance() const override { return totals; }
    const pz::vector<ICoordinate*>& GetGeometryRaw() const override { return shape.points(); }
    bool GetInverse() const override { return inverse; }
    bool GetRecalculationAllowed() const override { return recalculationAllowed; }
    uint64 id = 0;
    Totals totals;
    RouteShape shape;
    bool inverse = false;
    bool recalculationAllowed = true;
};

// The instruction as the set fields give it, made at each call; legacy, when set, stands for the
// direction's own text id.
class Direction : public CRDGuidanceDirection {
public:
    uint32 GetDirectionLegacy() const override { return legacy ? *legacy : CRDGuidanceDirection::GetDirectionLegacy(); }
    const uint32* legacy = nullptr;
};

class Guidance : public CRDGuidance {
public:
    bool IsValid() const override { return direction != int32(IRDGuidanceDirection::EDNone); }
    double GetHeading() const override { return heading; }
    const IRDGuidanceDirection& GetGuidanceDirection() const override
    {
        m_direction.m_eDirection = IRDGuidanceDirection::EDirection(direction);
        m_direction.m_nRoundaboutExit = uint32(exit);
        return m_direction;
    }
    // The road's names as the set texts give them.
    const IRDRouteLinkAttributes& GetAttributes() const override
    {
        m_heldAttributes.m_names.clear();
        for (const pz::StringW& name : names) {
            DBReader::TLinkName entry;
            entry.m_strName = name;
            m_heldAttributes.m_names.push_back(entry);
        }
        return m_heldAttributes;
    }
    bool HasSigns() const override { return !signs.IsEmpty(); }
    // signs is the sign's full line.
    const IRDSigns& GetSigns() const override
    {
        m_heldSigns.m_strDescription2 = signs;
        return m_heldSigns;
    }
    double heading = 0.0;
    int32 direction = 0, exit = 0;
    pz::vector<pz::StringW> names;
    pz::StringA signs;

protected:
    mutable Direction m_direction;

private:
    mutable CRDRouteLinkAttributes m_heldAttributes;
    mutable CRDSigns m_heldSigns;
};

class Element : public CRDRouteElement {
public:
    const pz::deque<pz::shared_ptr<IRDRouteLink>>& GetRouteLinks() const override { return links; }
    const IRDGuidance& GetGuidance() const override { return guidance; }
    const IRDTimeDistance& GetTimeDistance() const override { return totals; }
    uint32 GetElementType() const override { return uint32(type); }
    pz::deque<pz::shared_ptr<IRDRouteLink>> links;
    Guidance guidance;
    Totals totals;
    int32 type = 0;
};

class Segment : public CRDSegment {
public:
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& GetRouteElements() const override { return elements; }
    const IRDTimeDistance& GetTimeDistance() const override { return totals; }
    uint32 GetSegmentType() const override { return uint32(type); }
    pz::deque<pz::shared_ptr<IRDRouteElement>> elements;
    Totals totals;
    int32 type = 0;
};

// The legs in segmentList, over the records kept in segments, elements and links.
class Description : public CRouteDescription {
public:
    const IRDTimeDistance& GetTimeDistance() const override { return totals; }
    const CTerrainProfile* GetTerrainProfile() const override { return profile.get(); }
    const pz::deque<pz::shared_ptr<IRDSegment>>& GetSegments() const override { return segmentList; }
    const pz::Envelope<int>& GetEnvelopeIN() const override { return envelope; }

    // A leg at the end of the route.
    Segment& AddSegment()
    {
        segments.emplace_back();
        segmentList.push_back(Unowned<IRDSegment>(&segments.back()));
        return segments.back();
    }
    // An element at the end of the last leg.
    Element& AddElement()
    {
        elements.emplace_back();
        segments.back().elements.push_back(Unowned<IRDRouteElement>(&elements.back()));
        return elements.back();
    }
    // A link at the end of the route's last element; a leg, its departure element (which holds no
    // link, as in a built description) and an element are made when there is none yet.
    Link& AddLink()
    {
        if (segments.empty())
            AddSegment();
        if (elements.empty()) {
            AddElement();
            AddElement();
        }
        links.emplace_back();
        elements.back().links.push_back(Unowned<IRDRouteLink>(&links.back()));
        return links.back();
    }

    std::deque<Link> links;
    std::deque<Segment> segments;
    std::deque<Element> elements;
    pz::deque<pz::shared_ptr<IRDSegment>> segmentList;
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

// Appends a waypoint of that name and position to an engine's list; a list of its own snaps
// nothing.
inline void AddWaypoint(CWaypointsList& waypoints, const char* name, int x, int y)
{
    CWaypointsList list;
    list = waypoints;
    TWayPoint waypoint;
    waypoint.SetCoordinate(pz::Vec2<int>(x, y));
    waypoint.SetName(pz::StringW(name));
    list.Add(waypoint);
    waypoints = list;
}

} // namespace described
} // namespace qortest
