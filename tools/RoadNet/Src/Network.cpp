/*
 * Answers which links meet at a link's ends and measures distances in metres. Connections and
 * StoresTurns read the table that IndexMeetings builds, so it must run again after nodes or links
 * change.
 */
#include <RoadNet/Network.h>

#include <cmath>

namespace roadnet {

std::vector<uint32_t> TNetwork::Connections(uint32_t link, bool atEnd) const
{
    const TLink& l = links[link];
    std::vector<uint32_t> out;
    for (uint32_t other : meeting[atEnd ? l.to : l.from])
        if (other != link)
            out.push_back(other);
    return out;
}

void TNetwork::IndexMeetings()
{
    // A link that starts and ends at one node is listed there once.
    meeting.assign(nodes.size(), {});
    for (uint32_t i = 0; i < links.size(); ++i) {
        meeting[links[i].from].push_back(i);
        if (links[i].to != links[i].from)
            meeting[links[i].to].push_back(i);
    }
}

bool TNetwork::StoresTurns(uint32_t link, bool atEnd) const
{
    // The end a one-way link is never left by stores none (1: left at its last node only).
    const uint32_t oneWay = links[link].oneWay;
    return Connections(link, atEnd).size() >= 2 && oneWay != (atEnd ? 2u : 1u);
}

// Uses one scale for both axes, without the narrowing of longitude that PolylineLength applies, so
// it suits points near the equator.
uint32_t GridLength(const TPoint& a, const TPoint& b)
{
    const double dx = double(b.first - a.first), dy = double(b.second - a.second);
    return uint32_t(std::sqrt(dx * dx + dy * dy) * 0.0347 + 0.5);
}

uint32_t PolylineLength(const std::vector<TPoint>& points)
{
    // Map units are 1/3,200,000 degree; a degree of latitude is about 111,195 m.
    constexpr double kMetresPerUnit = 111195.0 / 3.2e6;
    constexpr double kRadiansPerUnit = 3.14159265358979323846 / 180.0 / 3.2e6;
    double sum = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        // Each segment is narrowed by the cosine of its mean latitude. Fewer than two points give
        // 0.
        const double lat = double(points[i - 1].second + points[i].second) / 2 * kRadiansPerUnit;
        const double dx = double(points[i].first - points[i - 1].first) * std::cos(lat);
        const double dy = double(points[i].second - points[i - 1].second);
        sum += std::sqrt(dx * dx + dy * dy) * kMetresPerUnit;
    }
    return uint32_t(sum + 0.5);
}

} // namespace roadnet
