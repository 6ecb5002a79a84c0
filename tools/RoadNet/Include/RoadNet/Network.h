#pragma once
// A road network as the test maps, the fuzz seeds and the benchmarks of routing see it: nodes in
// map units (1/3,200,000 degree, x east, y north) and links between them, with what the routing
// records carry (level, one-way, draw type, speeds both ways, turn costs) and the unified links
// that stand for rows of them. Written out as a routing map description, as .osm XML and as an
// edge-based graph, so that every consumer sees one network.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace roadnet {

using TPoint = std::pair<int64_t, int64_t>;

// Draw types the map reader turns into routing attributes.
constexpr uint32_t kDrawMotorway = 0;
constexpr uint32_t kDrawMotorwayLink = 8;
constexpr uint32_t kDrawFerry = 25;
constexpr uint32_t kDrawPlain = 3;

// What kind of road a link is; a map written with the road hierarchy takes its level from it
// (motorway 0, trunk and ramp 1, primary 2, secondary 3, local 4). Unset: `level` as given.
enum class ERoadClass : uint8_t { Unset, Motorway, Trunk, Ramp, Primary, Secondary, Local };

struct TLink {
    std::string name;
    // The nodes at its ends (first to last shape point) and the shape points between them.
    uint32_t from = 0, to = 0;
    std::vector<TPoint> via;
    // Metres, as the routing record stores it.
    uint32_t length = 0;
    // The road class (0..7); 1 first to last shape point only, 2 the other way, 0 both.
    uint32_t level = 0, oneWay = 0;
    ERoadClass roadClass = ERoadClass::Unset;
    uint32_t drawType = kDrawPlain;
    // km/h from the first to the last shape point, and the other way.
    uint32_t speed = 50, reverseSpeed = 50;
    // The stored 4-bit turn costs (the reader doubles them into seconds) of leaving the link at
    // its first and at its last node, one per connection there in the order of Connections();
    // empty: none stored.
    std::vector<uint8_t> startTurns, endTurns;
    // The unified link that has this link among its components (empty: none).
    std::string shortcut;
    // The surface class and the elevation samples in metres, first to last shape point, as
    // Terrain.h draws them (empty: none).
    uint32_t surface = 0;
    std::vector<float> elevations;
    // A toll road; a carriageway of a divided road; a short link joining carriageways within a
    // junction (a U-turn gap), which the guidance takes as part of the junction.
    bool toll = false, divided = false, joining = false;

    bool IsFerry() const { return drawType == kDrawFerry; }
    bool IsMotorway() const { return drawType == kDrawMotorway || drawType == kDrawMotorwayLink; }
    // May be travelled from its first node to its last (forward) or the other way.
    bool Allows(bool forward) const { return oneWay == 0 || oneWay == (forward ? 1u : 2u); }
};

// A unified link: a row's links within one unified tile (column and row absolute, of the
// detailed level minus the level shift).
struct TUnifiedLink {
    std::string name;
    uint32_t column = 0, row = 0;
    std::vector<uint32_t> components;
    uint32_t length = 0;
    // The level its routing record gives it, 255 - its selector: 254 or 255, one for the network.
    uint32_t level = 254;
    // The unified links it joins at either end (empty: none).
    std::string previous, next;
    // Further unified links joined at its first and at its last node.
    std::vector<std::string> start, end;
    // km/h both ways; 0: the writer's default.
    uint32_t speed = 0;
};

// A conditional-manoeuvre record on a link (RoadNet/Manoeuvres.h): its flag word, the link whose
// turn it bans and, for a complex one, the parent link of its condition.
// A daily window in which a record holds: minutes after midnight (an end before the start spans
// midnight) on the weekdays of the mask (bit 0 Sunday).
struct TCdmPeriod {
    uint32_t timeStart = 0, timeEnd = 0, days = 0x7F;
};
struct TManoeuvre {
    uint32_t link = 0, flags = 0, to = 0, parent = 0;
    // With the period flag: the windows written with the record (none: it never holds).
    std::vector<TCdmPeriod> periods;
};

struct TNetwork {
    std::vector<TPoint> nodes;
    std::vector<TLink> links;
    // Turn bans in link order (RoadNet/Manoeuvres.h adds them).
    std::vector<TManoeuvre> manoeuvres;
    // Per node, the links that meet there, in the order their connection entries are written.
    std::vector<std::vector<uint32_t>> meeting;
    std::vector<TUnifiedLink> unified;
    // Written with the road hierarchy: the writer gives the links their levels by road class and
    // builds the shortcut links itself (`unified` stays empty then).
    bool hierarchy = false;
    // Levels between the detailed tiles (level 12) and the unified ones: the map's unified level
    // is 12 minus this.
    uint32_t levelShift = 2;
    // The most components of one unified link that the map declares (the readers' buffers).
    uint32_t maxComponents = 8;
    // The distance between a link's elevation samples (Terrain.h); links with samples or a
    // surface make the map one with terrain profiles, which stores one speed both ways.
    uint32_t elevationStepM = 0;

    // The links a link connects to at its first (atEnd false) or last node: the links meeting
    // there but itself.
    std::vector<uint32_t> Connections(uint32_t link, bool atEnd) const;
    // Fills `meeting` from the links, in link order.
    void IndexMeetings();
    // Whether the format stores turn costs at that end: two connections or more at an end the
    // link may be left by.
    bool StoresTurns(uint32_t link, bool atEnd) const;
};

// The straight distance between two points in metres, about 0.0347 m a map unit along a
// meridian; the grids take it as their links' length.
uint32_t GridLength(const TPoint& a, const TPoint& b);
// The length of a polyline in metres on a sphere (towns read from .osm).
uint32_t PolylineLength(const std::vector<TPoint>& points);

} // namespace roadnet
