#pragma once
// Roundabouts for the routing map writer: a right-hand ring laid out as an axis-parallel rectangle
// with the roads that join it, as link records in metres (east and north of a point of the one
// tile of OneTileRoutingJson) and as the tile's link objects. The junction model tests and the
// roundabout benchmark share it.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// One map link: shape points in metres, the links joined at its first and last point, further
// JSON members ending in a comma.
struct TRingLink {
    std::string name;
    std::vector<std::pair<double, double>> metres;
    std::vector<std::string> start, end;
    std::string extra;
    int drawType = 6;
};

// Master value bits of the link records.
constexpr int kRingMasterRoundabout = 0x1;

// One road at the ring: where it joins (metres along the ring from the entry node, which the
// first arm of a ring holds) and how it may be driven relative to the ring.
struct TArm {
    enum EKind { TwoWay, Entrance, Exit, Island };
    TArm(std::string n, double where, EKind k = TwoWay, std::string more = "", int type = 6)
        : name(std::move(n)), at(where), kind(k), extra(std::move(more)), drawType(type)
    {
    }
    std::string name;
    double at;
    EKind kind;
    std::string extra;
    int drawType;
};

// A right-hand ring: an axis-parallel rectangle width x height metres driven anticlockwise from
// the middle of its south side (at east, north), so that every ring link's length is a whole
// number of metres and an arm's key is exactly its position. Roads leave outwards (an island road
// inwards) at right angles, reach metres long; ring links are prefix + "r0", "r1", ... from the
// entry node, the arms prefix + their names.
struct TRing {
    double width = 30.0, height = 30.0;
    std::vector<TArm> arms;
    std::string ringExtra;
    double east = 0.0, north = 0.0, reach = 80.0;
    std::string prefix;

    double Perimeter() const { return 2.0 * (width + height); }
    // Relative to the entry node.
    std::pair<double, double> PointAt(double p) const
    {
        const double w = width / 2.0;
        if (p <= w)
            return {p, 0.0};
        if (p <= w + height)
            return {w, p - w};
        if (p <= w + height + width)
            return {w - (p - w - height), height};
        if (p <= w + 2.0 * height + width)
            return {-w, height - (p - w - height - width)};
        return {-w + (p - w - 2.0 * height - width), 0.0};
    }
    // Outwards, as a unit step east and north.
    std::pair<double, double> Outward(double p) const
    {
        const double w = width / 2.0;
        if (p < w || p > w + 2.0 * height + width)
            return {0.0, -1.0};
        if (p < w + height)
            return {1.0, 0.0};
        if (p < w + height + width)
            return {0.0, 1.0};
        return {-1.0, 0.0};
    }
    std::vector<double> Nodes() const
    {
        std::vector<double> nodes;
        for (const TArm& a : arms)
            if (std::find(nodes.begin(), nodes.end(), a.at) == nodes.end())
                nodes.push_back(a.at);
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }
    size_t NodeOf(double at) const
    {
        const std::vector<double> nodes = Nodes();
        return size_t(std::find(nodes.begin(), nodes.end(), at) - nodes.begin());
    }
    std::vector<TRingLink> Links() const
    {
        const std::vector<double> nodes = Nodes();
        const size_t n = nodes.size();
        auto ring = [this](size_t k) { return prefix + "r" + std::to_string(k); };
        auto at = [this](std::pair<double, double> p) { return std::make_pair(east + p.first, north + p.second); };
        auto armsAt = [&](size_t k) {
            std::vector<std::string> names;
            for (const TArm& a : arms)
                if (a.at == nodes[k])
                    names.push_back(prefix + a.name);
            return names;
        };
        const double corners[4] = {width / 2.0, width / 2.0 + height, 1.5 * width + height, 1.5 * width + 2.0 * height};
        std::vector<TRingLink> links;
        for (size_t k = 0; k < n; ++k) {
            const double from = nodes[k], to = k + 1 < n ? nodes[k + 1] : Perimeter();
            TRingLink l;
            l.name = ring(k);
            l.metres.push_back(at(PointAt(from)));
            for (double c : corners)
                if (c > from && c < to)
                    l.metres.push_back(at(PointAt(c)));
            l.metres.push_back(at(PointAt(to < Perimeter() ? to : 0.0)));
            l.start = {ring((k + n - 1) % n)};
            for (const std::string& a : armsAt(k))
                l.start.push_back(a);
            l.end = {ring((k + 1) % n)};
            for (const std::string& a : armsAt((k + 1) % n))
                l.end.push_back(a);
            l.extra = "\"oneWay\": 1, \"masterValue\": " + std::to_string(kRingMasterRoundabout) + ", " + ringExtra;
            l.drawType = 9;
            links.push_back(l);
        }
        for (const TArm& a : arms) {
            const size_t k = NodeOf(a.at);
            const std::pair<double, double> p = at(PointAt(a.at)), d = Outward(a.at);
            const double length = a.kind == TArm::Island ? -8.0 : reach;
            TRingLink l;
            l.name = prefix + a.name;
            l.metres = {p, {p.first + d.first * length, p.second + d.second * length}};
            l.start = {ring((k + n - 1) % n), ring(k)};
            for (const TArm& other : arms)
                if (other.at == a.at && other.name != a.name)
                    l.start.push_back(prefix + other.name);
            // Entrances are driven towards the ring, exits and island roads away from it.
            if (a.kind == TArm::Entrance)
                l.extra = "\"oneWay\": 2, ";
            else if (a.kind != TArm::TwoWay)
                l.extra = "\"oneWay\": 1, ";
            l.extra += a.extra;
            l.drawType = a.drawType;
            links.push_back(l);
        }
        return links;
    }
};

// The links as a tile's link objects, separated by commas: the metres as map units around the
// tile's point (23000, 20000), each link's length the whole metres of its shape.
inline std::string RingLinksJson(const std::vector<TRingLink>& links)
{
    // Units per metre at the tile's latitude; the writer's y runs southwards.
    constexpr double kEast = 58.8, kNorth = 28.78;
    std::string out;
    for (const TRingLink& l : links) {
        double length = 0.0;
        std::string points, start, end;
        for (size_t i = 0; i < l.metres.size(); ++i) {
            if (i)
                length += std::hypot(l.metres[i].first - l.metres[i - 1].first,
                                     l.metres[i].second - l.metres[i - 1].second);
            points += (i ? ", [" : "[") + std::to_string(std::lround(23000 + l.metres[i].first * kEast)) + ", " +
                      std::to_string(std::lround(20000 - l.metres[i].second * kNorth)) + "]";
        }
        for (const std::string& s : l.start)
            start += (start.empty() ? "\"" : ", \"") + s + "\"";
        for (const std::string& s : l.end)
            end += (end.empty() ? "\"" : ", \"") + s + "\"";
        out += (out.empty() ? "" : ",") + std::string("{\"name\": \"") + l.name + "\", \"level\": 0, " + l.extra +
               "\"drawType\": " + std::to_string(l.drawType) + ", \"length\": " + std::to_string(std::lround(length)) +
               ", \"points\": [" + points + "], \"start\": [" + start + "], \"end\": [" + end + "]}";
    }
    return out;
}

} // namespace qortest
