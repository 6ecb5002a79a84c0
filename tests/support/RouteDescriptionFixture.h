#pragma once
// Route descriptions for tests, built from a short text, and the check of the shape the
// description's readers rely on. One item a line ('#' starts a comment):
//
//   W <lat> <lon>                 a waypoint (numbered from 0 in text order)
//   S [<from> <to>]               a segment between two waypoints
//   E <direction> [type=<n>]      a route element of the current segment; its guidance direction
//   L <id> [inv] [t=a,b,c] [d=a,b,c] [cost=<s>] [class=<n>] [name=<text>]... [p=<lat>,<lon>]...
//                                 a route link of the current element: id (0x.. or decimal), driven
//                                 against its digitisation, time (s) and distance (m) in the three
//                                 parts (unrestricted, restricted begin, restricted end), turn cost,
//                                 road class, names ('_' for a space) and shape points in degrees
//
//   S 0 1
//   E 22
//   E 10
//   L 0x500000003 t=10,0,0 d=100,0,0 name=High_Street p=52.0,13.0 p=52.001,13.0
//
// Whatever the text holds, the fixture builds it; CheckShape tells what breaks the invariants.
#include <Platform/STL/shared_ptr.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/RouteWaypoint.h>

#include <QString>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace qortest {

// The description and the waypoints its segments name; Error() is empty when the text was read.
struct DescribedText {
    pz::shared_ptr<CRouteDescription> description = pz::make_shared<CRouteDescription>();
    std::vector<pz::shared_ptr<IRouteWaypoint>> waypoints;
    std::string error;
};

namespace rdfixture {

inline bool Triple(const std::string& text, uint32 out[3])
{
    std::istringstream in(text);
    std::string part;
    for (int i = 0; i < 3; ++i) {
        if (!std::getline(in, part, ','))
            return false;
        out[i] = uint32(std::strtoul(part.c_str(), nullptr, 10));
    }
    return true;
}

inline void TimeDistance(CRDTimeDistance& td, const uint32 time[3], const uint32 distance[3])
{
    const CRDTimeDistance::ETDSTypeSet sets[3] = {CRDTimeDistance::ETDSUnrestricted, CRDTimeDistance::ETDSRestrictedBegin,
                                                  CRDTimeDistance::ETDSRestrictedEnd};
    for (int i = 0; i < 3; ++i) {
        td.SetTimeS(time[i], sets[i]);
        td.SetDistanceM(distance[i], sets[i]);
    }
}

} // namespace rdfixture

inline DescribedText DescriptionFromText(const std::string& text)
{
    DescribedText out;
    CRDSegment* segment = nullptr;
    CRDRouteElement* element = nullptr;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (out.error.empty())
            out.error = "line " + std::to_string(number) + ": " + why;
    };
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue;
        if (kind == "W") {
            double lat = 0, lon = 0;
            if (!(words >> lat >> lon)) {
                fail("a waypoint needs latitude and longitude");
                continue;
            }
            pz::shared_ptr<CRouteWaypoint> w = pz::make_shared<CRouteWaypoint>(uint32(out.waypoints.size()));
            CCoordinate at;
            at.Assign(pz::Vec2<double>(lon, lat));
            w->SetCoordinate(at);
            out.waypoints.push_back(w);
        } else if (kind == "S") {
            pz::shared_ptr<CRDSegment> s = pz::make_shared<CRDSegment>();
            std::size_t from = 0, to = 0;
            if (words >> from >> to) {
                if (from >= out.waypoints.size() || to >= out.waypoints.size())
                    fail("no such waypoint");
                else {
                    s->m_departure = out.waypoints[from];
                    s->m_destination = out.waypoints[to];
                }
            }
            segment = s.get();
            element = nullptr;
            out.description->m_segments.push_back(s);
        } else if (kind == "E") {
            uint32 direction = 0;
            if (!segment || !(words >> direction)) {
                fail(segment ? "an element needs its direction" : "an element outside a segment");
                continue;
            }
            pz::shared_ptr<CRDRouteElement> e = pz::make_shared<CRDRouteElement>();
            e->m_guidance.m_guidanceDirection.m_eDirection = IRDGuidanceDirection::EDirection(direction);
            std::string option;
            while (words >> option)
                if (option.compare(0, 5, "type=") == 0)
                    e->m_elementType = uint32(std::strtoul(option.c_str() + 5, nullptr, 10));
            element = e.get();
            segment->m_routeElements.push_back(e);
        } else if (kind == "L") {
            std::string id;
            if (!element || !(words >> id)) {
                fail(element ? "a link needs its id" : "a link outside an element");
                continue;
            }
            pz::shared_ptr<CRDRouteLink> l = pz::make_shared<CRDRouteLink>();
            l->m_uuid = std::strtoull(id.c_str(), nullptr, 0);
            l->m_linkType = 0;
            uint32 time[3] = {0, 0, 0}, distance[3] = {0, 0, 0};
            bool timed = false;
            std::string option;
            while (words >> option) {
                const std::size_t eq = option.find('=');
                const std::string key = option.substr(0, eq), value = eq == std::string::npos ? "" : option.substr(eq + 1);
                if (option == "inv")
                    l->m_inverse = true;
                else if (key == "t")
                    timed = rdfixture::Triple(value, time) || (fail("t= takes three numbers"), false);
                else if (key == "d")
                    timed = rdfixture::Triple(value, distance) || (fail("d= takes three numbers"), false);
                else if (key == "cost")
                    l->m_turnCost = int32(std::strtol(value.c_str(), nullptr, 10));
                else if (key == "class")
                    l->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(std::strtoul(value.c_str(), nullptr, 10));
                else if (key == "name") {
                    DBReader::TLinkName name;
                    QString q = QString::fromStdString(value);
                    q.replace('_', ' ');
                    name.m_strName.SetString(q.toStdU16String().c_str());
                    l->m_attributes.m_names.push_back(name);
                } else if (key == "p") {
                    double lat = 0, lon = 0;
                    char comma = 0;
                    std::istringstream point(value);
                    if (!(point >> lat >> comma >> lon) || comma != ',') {
                        fail("p= takes <lat>,<lon>");
                        continue;
                    }
                    CCoordinate* c = new CCoordinate;
                    c->Assign(pz::Vec2<double>(lon, lat));
                    l->m_geometryRaw.push_back(c);
                } else
                    fail("unknown link item " + option);
            }
            if (timed)
                rdfixture::TimeDistance(l->m_timeDistance, time, distance);
            element->m_routeLinks.push_back(l);
        } else
            fail("unknown item " + kind);
    }
    return out;
}

// An index (segment, element, link) with -1 for a level whose flag stays unset.
inline IRTIndex IndexAt(int segment, int element, int link)
{
    IRTIndex i;
    if (segment >= 0)
        i.SetSegment(unsigned(segment));
    if (element >= 0)
        i.SetRouteElement(unsigned(element));
    if (link >= 0)
        i.SetRouteLink(unsigned(link));
    return i;
}

// The description's own shape check, one text per break (the draft shape with draft).
inline std::vector<std::string> CheckShape(const CRouteDescription& description, bool draft = false)
{
    pz::vector<pz::StringA> broken;
    draft ? description.CheckDraftShape(&broken) : description.CheckShape(&broken);
    std::vector<std::string> out;
    for (const pz::StringA& text : broken)
        out.emplace_back(text.GetString());
    return out;
}

} // namespace qortest
