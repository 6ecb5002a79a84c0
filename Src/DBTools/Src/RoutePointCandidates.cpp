// The candidate links of an outside route's points, and the properties of every collected link.
#include "CoordPathTables.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Geometry2D.h>

#include <cmath>

namespace dbtools {

namespace {

constexpr double kHeadingDegrees = 57.29577951308232;
// A route point serves a segment within 100 map units (about 3.5 m) of it.
constexpr int kCandidateBoxMargin = 100;
// The square of kCandidateBoxMargin, compared with squared distances; the two have to change
// together.
constexpr uint64 kCandidateSquareDistance = 10000;
// One-way bits of the draw record's attributes: along, against the digitised direction.
constexpr uint32 kCandidateOneWayAlong = 0x800;
constexpr uint32 kCandidateOneWayAgainst = 0x1000;
// Points closer than this (metres) take their heading towards the point after the next.
constexpr double kCandidateShortStep = 3.0;

// Within 20 degrees, also across north (a difference of 340 and more).
bool HeadingClose(double difference)
{
    return difference <= 20.0 || difference >= 340.0;
}

} // namespace

// Turns an angle counted from east into a compass heading: 0 gives 90, and pi gives -90, which is
// lifted to 270.
double RouteHeading(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const double heading = 90.0 - pz::Geometry2D<int>::SegmentAngle(a, b) * kHeadingDegrees;
    return heading < 0.0 ? heading + 360.0 : heading;
}

// Has to run before links are visited, since VisitLink skips points that have no heading yet.
void ComputeRouteHeadings(TRouteMatch& match)
{
    const size_t n = match.m_points.size();
    match.m_headings.resize(n);
    match.m_distances.resize(n);
    for (size_t k = 0; k < n; ++k) {
        if (k + 1 == n) {
            // -1 marks the last point, which has no next one; VisitLink tests for exactly this
            // value.
            match.m_headings[k] = -1.0;
            match.m_distances[k] = -1.0;
            break;
        }
        const pz::Vec2<int>& p = match.m_points[k];
        const double d = CWGS84Utils::EarthDistFromWGS(p, match.m_points[k + 1]);
        // Only the heading looks further ahead: with a 2 m step after point 1 it runs from point 1
        // to 3, while the distance stays 2. The last but one point has no such choice and uses its
        // neighbour.
        match.m_headings[k] = RouteHeading(p, match.m_points[d < kCandidateShortStep && k + 2 < n ? k + 2 : k + 1]);
        match.m_distances[k] = d;
    }
}

bool HasLink(const TLinkChain& list, const LinkId& link)
{
    for (const LinkId& l : list)
        if (l == link)
            return true;
    return false;
}

// Looks only in a's own connection lists. A link joined to both ends of a reports the start, and
// atStart is left untouched when the result is false.
bool TRouteMatch::Connected(const LinkId& a, const LinkId& b, bool& atStart)
{
    const LinkProperties& p = Properties(a);
    if (HasLink(p.m_startConnections, b)) {
        atStart = true;
        return true;
    }
    if (HasLink(p.m_endConnections, b)) {
        atStart = false;
        return true;
    }
    return false;
}

// Null means that no link has qualified for point k; otherwise the list belongs to the match.
const TLinkChain* TRouteMatch::Candidates(unsigned int k) const
{
    const auto found = m_candidates.find(k);
    return found == m_candidates.end() ? nullptr : &found->second;
}

bool TRouteMatch::IsCandidate(const LinkId& link, unsigned int k) const
{
    const TLinkChain* c = Candidates(k);
    return c && HasLink(*c, link);
}

// Tests the link against the route points listed for its tile, then stores its properties whether
// or not it became a candidate.
void TRouteMatch::VisitLink(const DBReader::TLinkAllData& data, unsigned int tileId,
                            const DBReader::TLinkRoutingData& route)
{
    using G = pz::Geometry2D<int>;
    const int32 n = data.m_nNumPoints;
    // The end headings below need two points.
    if (n < 2 || !data.m_pPoints)
        return;
    const pz::Vec2<int>* s = data.m_pPoints;
    const int32 length = int32(route.unLength);
    const uint32 flags = data.m_uiComposedAttr;
    const pz::vector<unsigned int>& points = m_pointTiles[tileId];
    for (unsigned int k : points) {
        if (k >= m_points.size() || k >= m_headings.size())
            continue;
        const pz::Vec2<int>& q = m_points[k];
        const double h = m_headings[k];
        for (int32 i = 0; i + 1 < n; ++i) {
            // The cheap box test spares most segments the projection onto the segment.
            if (!pz::Envelope<int>(s[i], s[i + 1]).PointInEnvelope(q, kCandidateBoxMargin))
                continue;
            if (G::SquareDistance(q, G::SegmentPoint(s[i], s[i + 1], q)) > kCandidateSquareDistance)
                continue;
            // The last point leaves in no direction.
            if (h == -1.0)
                continue;
            // Direction 1 leaves from the link's first point, 2 from its last; 3 remains for a
            // point along a longer link.
            int32 direction = 3;
            bool qualifies = false;
            bool endCase = false;
            // Near an end, only driving away from it into the link counts. With squared distances
            // e = 400 and f = 250000, segment 0 gives direction 1. Equal distances, and links of
            // length 1, go to the general test below.
            if (length != 1 && (i == 0 || i == n - 2)) {
                const uint64 e = G::SquareDistance(q, s[0]);
                const uint64 f = G::SquareDistance(q, s[n - 1]);
                if (e <= kCandidateSquareDistance || f <= kCandidateSquareDistance) {
                    if (i == 0 && e < f) {
                        // Driven away from the first point: refused when one-way against.
                        if (flags & kCandidateOneWayAgainst)
                            continue;
                        endCase = true;
                        direction = 1;
                        qualifies = HeadingClose(std::fabs(RouteHeading(s[0], s[1]) - h));
                    } else if (i == n - 2 && f < e) {
                        if (flags & kCandidateOneWayAlong)
                            continue;
                        endCase = true;
                        direction = 2;
                        qualifies = HeadingClose(std::fabs(RouteHeading(s[n - 1], s[n - 2]) - h));
                    }
                }
            }
            if (!endCase) {
                if (flags & kCandidateOneWayAlong) {
                    qualifies = HeadingClose(std::fabs(RouteHeading(s[i], s[i + 1]) - h));
                    direction = length == 1 ? 1 : 3;
                } else if (flags & kCandidateOneWayAgainst) {
                    qualifies = HeadingClose(std::fabs(RouteHeading(s[i + 1], s[i]) - h));
                    direction = length == 1 ? 2 : 3;
                } else {
                    const double g = RouteHeading(s[i], s[i + 1]);
                    double back = g + 180.0;
                    // A segment heading of 200 has the reverse 380, so 20. Exactly 360 may stay,
                    // as HeadingClose accepts differences across north.
                    if (back > 360.0)
                        back -= 360.0;
                    const bool forward = HeadingClose(std::fabs(g - h));
                    const bool backward = HeadingClose(std::fabs(back - h));
                    qualifies = forward || backward;
                    // If neither way fits, the direction chosen here is not used, because
                    // qualifies is false.
                    direction = length == 1 ? (forward ? 1 : 2) : 3;
                }
            }
            if (qualifies)
                m_candidates[k].push_back(LinkId(data.m_uiOffset, tileId, direction));
        }
    }

    // Keyed without a direction, unlike the candidates. A repeated visit overwrites the entry,
    // which is why the connection lists are cleared before filling.
    LinkProperties& p = m_links[LinkId(data.m_uiOffset, tileId)];
    p.m_firstPoint = s[0];
    p.m_lastPoint = s[n - 1];
    p.m_startHeading = RouteHeading(s[0], s[1]);
    // Points from the last point back into the link, mirroring the start heading.
    p.m_endHeading = RouteHeading(s[n - 1], s[n - 2]);
    p.m_length = length;
    p.m_startConnections.clear();
    p.m_endConnections.clear();
    const uint32 c1 = route.nbConnStartCount;
    const uint32 c2 = route.nbConnEndCount;
    // The start's connections come first in the shared array: with counts 2 and 1, entries 0 and 1
    // are the start's and 2 the end's. The second bound keeps the index inside the array whatever
    // the counts say.
    for (uint32 c = 0; c < c1 + c2 && c < DBReader::kLinkMaxConnections; ++c) {
        const DBReader::TLinkConnectedLinks& entry = route.arrConnections[c];
        (c < c1 ? p.m_startConnections : p.m_endConnections).push_back(LinkId(entry.unOffset, entry.unTileId));
    }
}

} // namespace dbtools
