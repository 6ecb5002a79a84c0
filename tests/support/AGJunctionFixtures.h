#pragma once
// Small junction maps for the manoeuvre walks: links given by their shape in metres, joined
// wherever their end points meet, and maps of two tiles whose second tile is absent from the store.
#include "support/AGBuilderMapFixture.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

using TMetres = std::pair<double, double>;

// The point length metres from from, along a compass heading in degrees.
inline TMetres Toward(TMetres from, double heading, double length)
{
    const double r = heading * M_PI / 180.0;
    return {from.first + length * std::sin(r), from.second + length * std::cos(r)};
}

// A link of straight legs: from start, each (heading, length) in turn.
inline TAGMapLink Legs(const std::string& name, TMetres start, const std::vector<std::pair<double, double>>& legs,
                       const std::string& extra = "")
{
    TAGMapLink l{name, {start}, {}, {}, extra};
    for (const auto& leg : legs)
        l.metres.push_back(Toward(l.metres.back(), leg.first, leg.second));
    return l;
}

// Fills each link's start and end lists with the other links having an end point there (within
// 5 cm), in the order given; lists already given are kept.
inline std::vector<TAGMapLink> Joined(std::vector<TAGMapLink> links)
{
    const auto near = [](TMetres a, TMetres b) {
        return std::fabs(a.first - b.first) < 0.05 && std::fabs(a.second - b.second) < 0.05;
    };
    std::vector<TAGMapLink> out = links;
    for (size_t i = 0; i < links.size(); ++i)
        for (const bool atStart : {true, false}) {
            std::vector<std::string>& ends = atStart ? out[i].start : out[i].end;
            if (!ends.empty())
                continue;
            const TMetres p = atStart ? links[i].metres.front() : links[i].metres.back();
            for (size_t j = 0; j < links.size(); ++j)
                if (j != i && (near(links[j].metres.front(), p) || near(links[j].metres.back(), p)))
                    ends.push_back(links[j].name);
        }
    return out;
}

// A map of the tile of OneTileRoutingJson and its eastern neighbour, which is laid out (its links
// have ids and can be named as connections) but absent from the store.
inline std::string AGTwoTileJson(const std::vector<TAGMapLink>& present, const std::vector<TAGMapLink>& absent)
{
    std::string json = AGMapJson(present);
    const std::string end = "]}]}]}}";
    json.replace(json.size() - end.size(), end.size(),
                 "]}, {\"column\": 4001, \"row\": 2000, \"absent\": true, \"links\": [" + AGLinksJson(absent) + end);
    return json;
}

// Master value bits (the link's drawing attributes).
constexpr int kAGRamp = 0x2, kAGJoined = 0x10, kAGMultiply = 0x20;

inline std::string AGOneWay(int master) { return "\"oneWay\": 1, \"masterValue\": " + std::to_string(master) + ", "; }

// Golden junctions: a T, a Y, a motorway exit and entrance, a crossing, and a road across a
// divided road.
inline std::vector<TAGMapLink> AGGoldenJunctions()
{
    const std::string main = "\"label\": \"Main St\", ";
    return {
        // T: a main road through (0, 0) and a stem from the south.
        {"tWest", {{-100, 0}, {0, 0}}, {}, {"tEast", "tStem"}, main},
        {"tEast", {{0, 0}, {100, 0}}, {"tWest", "tStem"}, {}, main},
        {"tStem", {{0, -80}, {0, 0}}, {}, {"tWest", "tEast"}, ""},
        // Y: two arms 30 degrees off the stem's line.
        {"yStem", {{0, -400}, {0, -300}}, {}, {"yLeft", "yRight"}, ""},
        {"yLeft", {{0, -300}, {-50, -213}}, {"yStem", "yRight"}, {}, ""},
        {"yRight", {{0, -300}, {50, -213}}, {"yStem", "yLeft"}, {}, ""},
        // A motorway eastwards with an exit 23 degrees to the right.
        {"xIn", {{-200, 300}, {0, 300}}, {}, {"xOut", "xRamp"}, AGOneWay(kAGMultiply), 0},
        {"xOut", {{0, 300}, {200, 300}}, {"xIn", "xRamp"}, {}, AGOneWay(kAGMultiply), 0},
        {"xRamp", {{0, 300}, {100, 258}}, {"xIn", "xOut"}, {}, AGOneWay(kAGRamp), 8},
        // A motorway eastwards joined by a ramp from the south-west where a service road leaves,
        // with a side road 200 m on.
        {"eWest", {{-200, 600}, {0, 600}}, {}, {"eEast", "eRamp", "eService"}, AGOneWay(kAGMultiply), 0},
        {"eRamp", {{-100, 558}, {0, 600}}, {}, {"eEast", "eWest", "eService"}, AGOneWay(kAGRamp | kAGJoined), 8},
        {"eService", {{0, 600}, {60, 500}}, {"eEast", "eWest", "eRamp"}, {}, ""},
        {"eEast", {{0, 600}, {200, 600}}, {"eWest", "eRamp", "eService"}, {"eFar", "eSide"}, AGOneWay(kAGMultiply), 0},
        {"eFar", {{200, 600}, {400, 600}}, {"eEast", "eSide"}, {}, AGOneWay(kAGMultiply), 0},
        {"eSide", {{200, 600}, {260, 500}}, {"eEast", "eFar"}, {}, ""},
        // A crossing of two two-way roads at (500, 0).
        {"cSouth", {{500, -100}, {500, 0}}, {}, {"cNorth", "cEast", "cWest"}, ""},
        {"cNorth", {{500, 0}, {500, 100}}, {"cSouth", "cEast", "cWest"}, {}, ""},
        {"cEast", {{500, 0}, {600, 0}}, {"cSouth", "cNorth", "cWest"}, {}, ""},
        {"cWest", {{500, 0}, {400, 0}}, {"cSouth", "cNorth", "cEast"}, {}, ""},
        // A road northwards across a divided road: eastbound at y = 0, westbound 10 m north.
        {"dSouth", {{1000, -100}, {1000, 0}}, {}, {"dMid", "dEastbound1", "dEastbound2"}, ""},
        {"dMid", {{1000, 0}, {1000, 10}}, {"dSouth", "dEastbound1", "dEastbound2"},
         {"dNorth", "dWestbound1", "dWestbound2"}, ""},
        {"dNorth", {{1000, 10}, {1000, 100}}, {"dMid", "dWestbound1", "dWestbound2"}, {}, ""},
        {"dEastbound1", {{900, 0}, {1000, 0}}, {}, {"dSouth", "dMid", "dEastbound2"}, AGOneWay(kAGMultiply)},
        {"dEastbound2", {{1000, 0}, {1100, 0}}, {"dSouth", "dMid", "dEastbound1"}, {}, AGOneWay(kAGMultiply)},
        {"dWestbound1", {{1100, 10}, {1000, 10}}, {}, {"dNorth", "dMid", "dWestbound2"}, AGOneWay(kAGMultiply)},
        {"dWestbound2", {{1000, 10}, {900, 10}}, {"dNorth", "dMid", "dWestbound1"}, {}, AGOneWay(kAGMultiply)},
    };
}

} // namespace qortest
