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

} // namespace qortest
