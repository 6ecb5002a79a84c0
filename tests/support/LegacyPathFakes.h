#pragma once
// A hand-built route description for the legacy path arrays: legs with their waypoints and
// public-transport details, elements with their guidance (direction, legacy code, signs, junction
// model, public-transport information) and links with their attributes; and a map reader whose
// language utilities hold the translated texts a test puts in them.
#include "support/DescribedRouteFakes.h"
#include "support/FakeLanguageUtils.h"
#include "support/FakeRDSigns.h"

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RDAbstractGeometry.h>

#include <deque>
#include <map>
#include <string>

namespace qortest {
namespace legacypath {

class Attributes : public CRDRouteLinkAttributes {
public:
    uint8 GetMapDrawTypeFromClass() const override { return drawType; }
    EClass GetClass() const override { return EClass(linkClass); }
    const char* GetRegion() const override { return region.c_str(); }
    double GetSpeedMS() const override { return speed; }
    uint8 drawType = 5;
    uint32 linkClass = 0;
    std::string region;
    double speed = 0.0;
};

class Link : public described::Link {
public:
    const IRDRouteLinkAttributes& GetAttributes() const override { return attributes; }
    const pz::Envelope<int>& GetEnvelopeIN() const override { return envelope; }
    uint32 GetLinkType() const override { return uint32(type); }
    Attributes attributes;
    pz::Envelope<int> envelope;
    int32 type = 0;
};

class PTInformation : public CRDPTInformationBase {
public:
    // The name as the stop hands it out, made from the field at each call.
    const pz::StringA& GetName() const override
    {
        m_held = name.c_str();
        return m_held;
    }
    pz::Time GetDepartureTime() const override { return pz::Time(departure); }
    pz::Time GetArrivalTime() const override { return pz::Time(arrival); }
    std::string name;
    int64 departure = 0, arrival = 0;

private:
    mutable pz::StringA m_held;
};

class Guidance : public described::Guidance {
public:
    Guidance() { m_direction.legacy = &legacy; }
    Guidance(const Guidance&) = delete;
    Guidance& operator=(const Guidance&) = delete;
    bool HasSigns() const override { return !signs.signs.empty(); }
    const IRDSigns& GetSigns() const override { return signs; }
    const CCoordinate& GetCoordinate() const override
    {
        m_heldCoordinate.AssignN(coordinate);
        return m_heldCoordinate;
    }
    const IRDRouteLinkAttributes& GetAttributes() const override { return attributes; }
    const CRDAbstractGeometry& GetAbstractGeometry(const IRDRouteLink*) const override { return geometry; }
    const IRDPTInformationBase& GetPTInformationBase() const override { return pt; }
    // Adds a sign of the type with the text.
    void Sign(int32 type, const std::string& text)
    {
        FakeSign sign;
        sign.type = type;
        sign.text = text;
        signs.store.push_back(sign);
        signs.Link();
    }
    uint32 legacy = 0x3DC6328Du;
    pz::Vec2<int> coordinate;
    Attributes attributes;
    FakeSigns signs;
    CRDAbstractGeometry geometry;
    PTInformation pt;

private:
    mutable CCoordinate m_heldCoordinate;
};

class Element : public CRDRouteElement {
public:
    const pz::deque<pz::shared_ptr<IRDRouteLink>>& GetRouteLinks() const override { return links; }
    const IRDGuidance& GetGuidance() const override { return guidance; }
    uint32 GetElementType() const override { return uint32(type); }
    pz::deque<pz::shared_ptr<IRDRouteLink>> links;
    Guidance guidance;
    int32 type = 0;
};

class PTLeg : public CRDPTInformation {
public:
    int32 GetTransitType() const override { return transitType; }
    int32 transitType = 0;
};

class Segment : public CRDSegment {
public:
    Segment() : departure(1), destination(1)
    {
        departure.SetType(IRouteWaypoint::ETRouteDeparture);
        destination.SetType(IRouteWaypoint::ETRouteDestination);
        m_departure = described::Unowned<IRouteWaypoint>(&departure);
        m_destination = described::Unowned<IRouteWaypoint>(&destination);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& GetRouteElements() const override { return elements; }
    uint32 GetSegmentType() const override { return uint32(type); }
    const IRDPTInformation& GetPTInformation() const override { return pt; }
    pz::deque<pz::shared_ptr<IRDRouteElement>> elements;
    CRouteWaypoint departure, destination;
    PTLeg pt;
    int32 type = 0;
};

// The route; its deques keep addresses stable, so legs and elements point at what came before.
class Route : public described::DescribedRoute {
public:
    Segment& AddSegment()
    {
        segments.emplace_back();
        description.segmentList.push_back(described::Unowned<IRDSegment>(&segments.back()));
        return segments.back();
    }
    // An element of the last leg with the given direction value.
    Element& AddElement(int32 direction = 0)
    {
        elements.emplace_back();
        elements.back().guidance.direction = direction;
        segments.back().elements.push_back(described::Unowned<IRDRouteElement>(&elements.back()));
        return elements.back();
    }
    // A link of the last element with id, metres and seconds.
    Link& AddLink(uint64 id, uint32 metres = 0, uint32 seconds = 0)
    {
        links.emplace_back();
        Link& link = links.back();
        link.id = id;
        link.totals.length = metres;
        link.totals.time = seconds;
        elements.back().links.push_back(described::Unowned<IRDRouteLink>(&link));
        return link;
    }
    std::deque<Segment> segments;
    std::deque<Element> elements;
    std::deque<Link> links;
};

class Language : public FakeIsoLanguageUtils {
public:
    const char16_t* GetString(uint32 id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? u"" : it->second.c_str();
    }
    std::map<uint32, std::u16string> texts;
};

// Map tools over a reader that answers texts from the language utilities.
class Texts {
public:
    Texts()
        : reader(pz::make_shared<DBReader::CDBReader>(&language)),
          tools(CDBTools::CreateInstance(DBReader::eDBAccessShared, reader))
    {
    }
    Language language;
    pz::shared_ptr<DBReader::CDBReader> reader;
    pz::shared_ptr<CDBTools> tools;
};

} // namespace legacypath
} // namespace qortest
