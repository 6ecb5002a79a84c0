/*
 * Writes a network as OSM XML and reads a town in that format back into a network. Reading runs in
 * two stages: the expat handlers Start and End collect nodes and ways in a TParse, then
 * ReadOsmTown picks the roads and ferries, counts how often each node is used and cuts the ways
 * into links at the shared ones. Links come first, then the meeting table, then the turns, because
 * the number of turns at an end depends on which links meet there.
 */
#include <RoadNet/OsmXml.h>

#include <expat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace roadnet {

namespace {

// Names go into quoted attributes, where a bare quote, ampersand or angle bracket would break the
// XML.
std::string Escaped(const std::string& s)
{
    std::string out;
    for (char c : s)
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    return out;
}

void Node(int64_t id, const TPoint& p, std::string& out)
{
    // Points hold longitude first, in units of 1/3,200,000 degree. One unit is about 0.0000003
    // degree, so seven decimals are enough for the rounding in Start to give back the same unit.
    char buf[160];
    std::snprintf(buf, sizeof buf, " <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n", (long long)id,
                  double(p.second) / 3.2e6, double(p.first) / 3.2e6);
    out += buf;
}

void Tag(const char* k, const std::string& v, std::string& out)
{
    out += "  <tag k=\"";
    out += k;
    out += "\" v=\"" + Escaped(v) + "\"/>\n";
}

// The draw type wins over the road class, so a link restyled by AddMotorway is written as a
// motorway whatever its class. The level decides only when the class is unset.
const char* Highway(const TLink& l)
{
    if (l.drawType == kDrawMotorway)
        return "motorway";
    if (l.drawType == kDrawMotorwayLink)
        return "motorway_link";
    switch (l.roadClass) {
    case ERoadClass::Motorway: return "motorway";
    case ERoadClass::Trunk: return "trunk";
    case ERoadClass::Ramp: return "trunk_link";
    case ERoadClass::Primary: return "primary";
    case ERoadClass::Secondary: return "secondary";
    case ERoadClass::Local: return "residential";
    case ERoadClass::Unset: break;
    }
    return l.level == 0 ? "residential" : l.level == 1 ? "secondary" : "primary";
}

// ---- Reading ----

struct TOsmWay {
    int64_t id = 0;
    std::vector<int64_t> refs;
    std::map<std::string, std::string> tags;
};

// What the expat handlers share through the user data pointer. The first error is kept, as Start
// does nothing more once it is set.
struct TParse {
    std::unordered_map<int64_t, TPoint> nodes;
    std::vector<TOsmWay> ways;
    // Nodes and other elements can carry tags too; this keeps them out of the last way.
    bool inWay = false;
    std::string error;
};

// Expat passes names and values by turns and ends the list with a null, hence the step of two.
const char* Attr(const char** attrs, const char* name)
{
    for (; attrs[0]; attrs += 2)
        if (std::strcmp(attrs[0], name) == 0)
            return attrs[1];
    return nullptr;
}

// Called by expat at each opening tag. It can't return a failure, so it leaves a message in error,
// which ReadOsmTown checks after the parse.
void XMLCALL Start(void* data, const char* name, const char** attrs)
{
    TParse& p = *static_cast<TParse*>(data);
    if (!p.error.empty())
        return;
    if (std::strcmp(name, "node") == 0) {
        const char* id = Attr(attrs, "id");
        const char* lat = Attr(attrs, "lat");
        const char* lon = Attr(attrs, "lon");
        if (!id || !lat || !lon) {
            p.error = "a node lacks its id, lat or lon";
            return;
        }
        const double la = std::strtod(lat, nullptr), lo = std::strtod(lon, nullptr);
        // Also refuses NaN.
        if (!(la >= -90 && la <= 90 && lo >= -180 && lo <= 180)) {
            p.error = std::string("node ") + id + " lies outside the world";
            return;
        }
        // A node id given twice keeps its last position.
        p.nodes[std::strtoll(id, nullptr, 10)] = TPoint(std::llround(lo * 3.2e6), std::llround(la * 3.2e6));
    } else if (std::strcmp(name, "way") == 0) {
        const char* id = Attr(attrs, "id");
        if (!id) {
            p.error = "a way lacks its id";
            return;
        }
        p.ways.emplace_back();
        p.ways.back().id = std::strtoll(id, nullptr, 10);
        p.inWay = true;
    } else if (p.inWay && std::strcmp(name, "nd") == 0) {
        const char* ref = Attr(attrs, "ref");
        if (ref)
            p.ways.back().refs.push_back(std::strtoll(ref, nullptr, 10));
    } else if (p.inWay && std::strcmp(name, "tag") == 0) {
        const char* k = Attr(attrs, "k");
        const char* v = Attr(attrs, "v");
        if (k && v)
            p.ways.back().tags[k] = v;
    }
}

void XMLCALL End(void* data, const char* name)
{
    if (std::strcmp(name, "way") == 0)
        static_cast<TParse*>(data)->inWay = false;
}

// A tag that is absent and one with an empty value both give an empty string.
std::string Tag(const TOsmWay& w, const char* key)
{
    const auto found = w.tags.find(key);
    return found == w.tags.end() ? std::string() : found->second;
}

// Accepts 1 to 255. Text such as "none" reads as 0 and takes the fallback, as does 300.
uint32_t Speed(const std::string& v, uint32_t fallback)
{
    const long s = std::strtol(v.c_str(), nullptr, 10);
    return s > 0 && s < 256 ? uint32_t(s) : fallback;
}

} // namespace

// Ids start at 1, so node i is written as i + 1. Shape points have no index of their own and are
// numbered after the last node: with 3 nodes and a first link of two shape points, these become 4
// and 5.
std::string OsmXml(const TNetwork& network)
{
    std::string out = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\" generator=\"qorvane-road-net\">\n";
    for (size_t i = 0; i < network.nodes.size(); ++i)
        Node(int64_t(i) + 1, network.nodes[i], out);
    int64_t viaId = int64_t(network.nodes.size());
    for (const TLink& l : network.links)
        for (const TPoint& p : l.via)
            Node(++viaId, p, out);
    // The ways are written in the same link order as the shape points above, so counting again
    // from the same start gives each point its id back.
    viaId = int64_t(network.nodes.size());
    int64_t wayId = 0;
    for (const TLink& l : network.links) {
        out += " <way id=\"" + std::to_string(++wayId) + "\" version=\"1\">\n";
        out += "  <nd ref=\"" + std::to_string(l.from + 1) + "\"/>\n";
        for (size_t k = 0; k < l.via.size(); ++k)
            out += "  <nd ref=\"" + std::to_string(++viaId) + "\"/>\n";
        out += "  <nd ref=\"" + std::to_string(l.to + 1) + "\"/>\n";
        if (l.IsFerry())
            Tag("route", "ferry", out);
        else
            Tag("highway", Highway(l), out);
        Tag("name", l.name, out);
        // 1 is one-way from the first node to the last, 2 the other way round; ReadOsmTown maps
        // them back.
        if (l.oneWay)
            Tag("oneway", l.oneWay == 1 ? "yes" : "-1", out);
        if (l.toll)
            Tag("toll", "yes", out);
        if (l.divided)
            Tag("dual_carriageway", "yes", out);
        if (l.joining)
            Tag("qorvane:joining", "yes", out);
        if (l.speed == l.reverseSpeed) {
            Tag("maxspeed", std::to_string(l.speed), out);
        } else {
            Tag("maxspeed:forward", std::to_string(l.speed), out);
            Tag("maxspeed:backward", std::to_string(l.reverseSpeed), out);
        }
        out += " </way>\n";
    }
    out += "</osm>\n";
    return out;
}

// On false, error holds the reason and out may be partly filled, so it must not be used.
bool ReadOsmTown(const std::string& xml, TNetwork& out, std::string& error)
{
    out = TNetwork();
    TParse p;
    // XML_Parse takes its length as an int.
    if (xml.size() > size_t(INT32_MAX)) {
        error = "the town is larger than 2 GB";
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        error = "no memory for the XML parser";
        return false;
    }
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, Start, End);
    const bool parsed = XML_Parse(parser, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
    // The line number and error code belong to the parser, so they are read before it is freed.
    if (!parsed)
        error = std::string("XML error at line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!parsed)
        return false;
    if (!p.error.empty()) {
        error = p.error;
        return false;
    }

    // Roads and ferries; a way's nodes must all be given.
    std::vector<const TOsmWay*> roads;
    // A node with a count of 2 or more is a junction. If way A runs 1, 2, 3 and way B starts at 2,
    // node 2 gets 1 + 2 = 3 and A is cut there. Only roads and ferries are counted, so other ways
    // don't split a link.
    std::unordered_map<int64_t, uint32_t> uses;
    for (const TOsmWay& w : p.ways) {
        if (Tag(w, "highway").empty() && Tag(w, "route") != "ferry")
            continue;
        if (w.refs.size() < 2) {
            error = "way " + std::to_string(w.id) + " has fewer than two nodes";
            return false;
        }
        for (size_t k = 0; k < w.refs.size(); ++k) {
            if (!p.nodes.count(w.refs[k])) {
                error = "way " + std::to_string(w.id) + " names an unknown node " + std::to_string(w.refs[k]);
                return false;
            }
            // Ends count twice, so that they are always junctions.
            uses[w.refs[k]] += k == 0 || k + 1 == w.refs.size() ? 2 : 1;
        }
        // These pointers stay valid because p.ways no longer grows after the parse.
        roads.push_back(&w);
    }
    if (roads.empty()) {
        error = "the town has no roads";
        return false;
    }
    std::unordered_map<int64_t, uint32_t> index;
    // Gives a junction its node index at first use. Points between junctions never come here and
    // become shape points instead.
    const auto junction = [&](int64_t id) {
        const auto found = index.find(id);
        if (found != index.end())
            return found->second;
        index[id] = uint32_t(out.nodes.size());
        out.nodes.push_back(p.nodes[id]);
        return uint32_t(out.nodes.size() - 1);
    };
    std::set<std::string> names;
    // Runs parallel to out.links: one entry is pushed with each link.
    std::vector<uint32_t> turnOf;
    for (const TOsmWay* w : roads) {
        TLink proto;
        const std::string highway = Tag(*w, "highway");
        if (Tag(*w, "route") == "ferry")
            proto.drawType = kDrawFerry;
        else if (highway == "motorway")
            proto.drawType = kDrawMotorway;
        else if (highway == "motorway_link")
            proto.drawType = kDrawMotorwayLink;
        proto.roadClass = highway == "motorway" ? ERoadClass::Motorway
                          : highway == "motorway_link" || highway == "trunk_link" ? ERoadClass::Ramp
                          : highway == "trunk" ? ERoadClass::Trunk
                          : highway == "primary" ? ERoadClass::Primary
                          : highway == "secondary" ? ERoadClass::Secondary
                                                   : ERoadClass::Local;
        proto.level = highway == "secondary" ? 1 : highway == "primary" || highway == "trunk" || proto.IsMotorway() ? 2 : 0;
        const std::string oneWay = Tag(*w, "oneway");
        proto.oneWay = oneWay == "yes" || oneWay == "true" || oneWay == "1" ? 1 : oneWay == "-1" ? 2 : 0;
        proto.speed = Speed(Tag(*w, "maxspeed"), 50);
        // The backward speed falls back on the plain maxspeed, so it is read before the forward
        // speed replaces that. With maxspeed 50 and maxspeed:forward 70, the result is 70 forward
        // and 50 backward.
        proto.reverseSpeed = Speed(Tag(*w, "maxspeed:backward"), proto.speed);
        proto.speed = Speed(Tag(*w, "maxspeed:forward"), proto.speed);
        proto.toll = Tag(*w, "toll") == "yes";
        proto.divided = Tag(*w, "dual_carriageway") == "yes";
        proto.joining = Tag(*w, "qorvane:joining") == "yes";
        const std::string base = Tag(*w, "name").empty() ? "w" + std::to_string(w->id) : Tag(*w, "name");
        // Capped at 15; an absent tag gives 0, which stores no turns.
        const uint32_t turn = std::min(15u, uint32_t(std::strtoul(Tag(*w, "qorvane:turn").c_str(), nullptr, 10)));
        // One link per stretch between junctions.
        size_t begin = 0;
        uint32_t piece = 0;
        // The last node always counts as a junction, so the final stretch is closed without code
        // after the loop.
        for (size_t k = 1; k < w->refs.size(); ++k) {
            if (uses[w->refs[k]] < 2)
                continue;
            TLink l = proto;
            l.from = junction(w->refs[begin]);
            l.to = junction(w->refs[k]);
            std::vector<TPoint> points{p.nodes[w->refs[begin]]};
            for (size_t m = begin + 1; m < k; ++m) {
                l.via.push_back(p.nodes[w->refs[m]]);
                points.push_back(p.nodes[w->refs[m]]);
            }
            points.push_back(p.nodes[w->refs[k]]);
            // Happens for a ring such as 1, 2, 3, 1 that no other road touches between its ends.
            if (l.from == l.to) {
                error = "way " + std::to_string(w->id) + " closes on itself without a junction between";
                return false;
            }
            l.length = PolylineLength(points);
            l.name = base + "." + std::to_string(++piece);
            if (!names.insert(l.name).second)
                l.name = base + "@" + std::to_string(w->id) + "." + std::to_string(piece);
            names.insert(l.name);
            out.links.push_back(l);
            turnOf.push_back(turn);
            begin = k;
        }
    }
    // StoresTurns and Connections below read this table, so it has to be built once all links are
    // in.
    out.IndexMeetings();
    // Each end that stores turns gets one entry for every link it connects to, all with the way's
    // value.
    for (uint32_t i = 0; i < out.links.size(); ++i)
        for (bool atEnd : {false, true})
            if (turnOf[i] && out.StoresTurns(i, atEnd))
                (atEnd ? out.links[i].endTurns : out.links[i].startTurns)
                    .assign(out.Connections(i, atEnd).size(), uint8_t(turnOf[i]));
    return true;
}

} // namespace roadnet
