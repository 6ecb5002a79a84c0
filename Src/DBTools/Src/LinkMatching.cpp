// Link matching on geometry segments: the link under the first segment of a run of geometry
// points, the walk along its simplified shape while the geometry follows it, and the choice of
// the connected link at each link end.
#include <DBTools/DBTools.h>

#include "MatchTraveller.h"

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_set.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

typedef pz::Geometry2D<int> G2;
typedef pz::vector<pz::Vec2<int>> TPoints;
typedef CDBTools::TGeoMatchLink TMatch;
typedef pz::vector<TMatch> TCandidates;

// Read flags of the reader: the candidate collection, a link with its attribute word, the
// connection groups, and the shape points alone.
constexpr uint32 kCollectFlags = 0xE02;
constexpr uint16 kLinkFlags = 0x402;
constexpr uint16 kRouteFlags = 0x200;
constexpr uint16 kPointsFlags = 2;
// Tiles within this many metres of a segment end hold its candidates; a probe must lie within
// this many units of a piece's bounding box.
constexpr unsigned int kNearMetres = 32;
constexpr int64 kBoxMargin = 32;
constexpr double kDegrees = 57.29577951308232;
// Larger than any folded angle difference, which ends at 180, so an untouched best value reads as
// nothing found for a maxAngle below 1000.
constexpr double kNoAngle = 1000.0;
// Set in the link offset handed out for a forward link, so an offset must stay below 0x80000000 to
// be recovered: 0x1234 travelled forward goes out as 0x80001234, in reverse as 0x1234.
constexpr uint32 kMatchForwardBit = 0x80000000u;

using dbtools::ExclusionBit;

bool IgnoresOneWay(CDBTools::EMatchTransportType type)
{
    return type == CDBTools::EMatchTransportType_Bicycle || type == CDBTools::EMatchTransportType_Pedestrian;
}

// The routing attribute word of a draw record read with 0x400.
uint32 Attributes(const DBReader::TLinkAllData& data)
{
    return data.m_uiComposedAttrEx;
}

bool Excluded(CDBTools::EMatchTransportType type, const DBReader::TLinkAllData& data)
{
    return (Attributes(data) & ExclusionBit(type)) != 0;
}

// The value 2 forbids forward travel and the value 1 backward travel for the types that obey
// one-way rules. With both set neither direction passes; with neither set both do.
bool ForwardAllowed(CDBTools::EMatchTransportType type, uint32 attributes)
{
    return IgnoresOneWay(type) || !(attributes & 2);
}

bool BackwardAllowed(CDBTools::EMatchTransportType type, uint32 attributes)
{
    return IgnoresOneWay(type) || !(attributes & 1);
}

double Angle(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return G2::SegmentAngle(a, b) * kDegrees;
}

// |a - b| folded across the +-180 degree seam.
double AngleDifference(double a, double b)
{
    // Both inputs must come from the same 360 degree range. For 170 and -170 the plain difference
    // is 340, and 360 - 340 = 20 is the smaller and is returned.
    const double d = std::fabs(a - b);
    return 360.0 - d < d ? 360.0 - d : d;
}

// The piece whose direction is closest to the segment's; the first tested keeps a tie.
struct TAngleWinner {
    double segmentAngle = 0.0;
    double maxAngle = 0.0;
    double difference = kNoAngle;
    TMatch link;

    void Test(const pz::Vec2<int>& u, const pz::Vec2<int>& v, const TMatch& candidate, bool reverse)
    {
        const double d = AngleDifference(Angle(u, v), segmentAngle);
        if (d <= maxAngle && d < difference) {
            difference = d;
            link = candidate;
            link.m_reverse = reverse;
        }
    }
    bool Found() const { return difference <= maxAngle; }
};

bool Holds(const DBReader::TLinkAllData& data, uint32 offset, uint32 tileId)
{
    return data.m_uiOffset == offset && data.m_uiTileID == tileId;
}

void Simplify(const DBReader::TLinkAllData& data, TPoints& points, unsigned long tolerance, pz::vector<unsigned long>& kept)
{
    CDBTools::SimplifyGeometry(data.m_pPoints, data.m_pPoints ? data.m_nNumPoints : 0, points, &tolerance, &kept);
}

// One entry per link, the nearest first.
void SortCandidates(TCandidates& list)
{
    pz::hsort(list.begin(), list.end(), [](const TMatch& x, const TMatch& y) { return x < y; });
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (kept == 0 || !(list[i] == list[kept - 1]))
            list[kept++] = list[i];
    list.truncate(kept);
}

// Keeps in list every piece within maxSqDist of the probe if there is one, else the nearest.
void Offer(TCandidates& list, uint64& bound, const TMatch& piece, uint64 maxSqDist)
{
    // With maxSqDist 100, pieces at 400, 250, 60 and 90 go like this: 400 is taken and becomes the
    // bound, 250 clears the list and replaces it, 60 clears it again and sets the bound to 100,
    // and 90 is added beside 60. From then on a piece at 101 is dropped and nothing is cleared any
    // more.
    const uint64 d = piece.m_sqDistance;
    if (d > bound)
        return;
    if (d < bound && maxSqDist < bound)
        list.clear();
    list.push_back(piece);
    bound = std::max(maxSqDist, d);
}

bool InWidenedBox(const pz::Vec2<int>& u, const pz::Vec2<int>& v, const pz::Vec2<int>& p)
{
    // The 64-bit margin widens the sums, so coordinates near the int limits do not overflow. The
    // box is half-open: for x from 0 to 10 a probe passes from -32 to 41. A long diagonal piece
    // can have a probe in its box and still be far from it, so the distance is measured
    // afterwards.
    const int64 left = std::min(u.x, v.x) - kBoxMargin, right = std::max(u.x, v.x) + kBoxMargin;
    const int64 top = std::min(u.y, v.y) - kBoxMargin, bottom = std::max(u.y, v.y) + kBoxMargin;
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

} // namespace

// Same rule as ForwardAllowed and BackwardAllowed, asked with a direction. Attributes 1 allow
// forward (1 == 1) and refuse reverse (1 != 2); attributes 3 equal neither value, so both
// directions are refused.
bool CDBTools::LinkTravelDirectionIsValid(const EMatchTransportType& type, const unsigned int& attributes, bool reverse)
{
    if (IgnoresOneWay(type) || (attributes & 3) == 0)
        return true;
    return (attributes & 3) == (reverse ? 2u : 1u);
}

// Looks for the link in three steps of falling strength: one near both a and b, one near a that
// connects to one near b, then one near a alone, reported through startOnly. In each, the tested
// piece whose angle fits a to b best within maxAngle wins. On EMatchError_Matched linkData and
// linkPoints hold the winning link, and result.m_pointIndex indexes linkPoints; on other results
// they may hold another link read on the way. routeData is scratch space for the second step.
CDBTools::EMatchError CDBTools::MatchLinkOnSegment(const pz::Vec2<int>& a, const pz::Vec2<int>& b,
                                                   EMatchTransportType type, TGeoMatchLink& result,
                                                   pz::vector<pz::Vec2<int>>& linkPoints, DBReader::TLinkAllData* linkData,
                                                   DBReader::TLinkRoutingData* routeData, bool& startOnly,
                                                   const double& maxAngle, unsigned long maxSqDist,
                                                   unsigned long simplifySqDist, pz::vector<unsigned long>& keptIndices)
{
    startOnly = false;
    if (!m_pReader || !linkData || !routeData)
        return EMatchError_ReadFailed;
    const uint8 transport = uint8(m_TransportType);

    // The tiles near either end, merged and sorted.
    TTilesList tiles, second;
    GetTilesNear(a, kNearMetres, tiles);
    std::sort(tiles.begin(), tiles.end());
    GetTilesNear(b, kNearMetres, second);
    const size_t firstCount = tiles.size();
    for (size_t i = 0; i < second.size(); ++i)
        if (!std::binary_search(tiles.begin(), tiles.begin() + firstCount, second[i]))
            tiles.push_back(second[i]);
    if (tiles.size() > firstCount)
        std::sort(tiles.begin(), tiles.end());

    TCandidates starts, ends;
    uint64 startBound = std::numeric_limits<uint64>::max(), endBound = startBound;
    const uint32 exclusion = ExclusionBit(type);
    const bool collected = CollectLinks(
        tiles,
        [&](DBReader::TLinkAllData& link, DBReader::TLinkRoutingData&, TSearchInfo&) {
            // Excluded links are dropped here, so neither starts nor ends holds one and the later
            // phases test only direction.
            if (Attributes(link) & exclusion)
                return true;
            // Piece indexes and ratios refer to the simplified shape. Whoever uses a candidate
            // later has to simplify with the same simplifySqDist, or its m_pointIndex could name a
            // different piece.
            Simplify(link, linkPoints, simplifySqDist, keptIndices);
            for (size_t i = 0; i + 1 < linkPoints.size(); ++i) {
                const pz::Vec2<int>& u = linkPoints[i];
                const pz::Vec2<int>& v = linkPoints[i + 1];
                // The cheap box test first: most pieces are far from both ends.
                const auto probe = [&](const pz::Vec2<int>& p, TCandidates& list, uint64& bound) {
                    if (!InWidenedBox(u, v, p))
                        return;
                    const pz::Vec2<int> q = G2::SegmentPoint(u, v, p);
                    Offer(list, bound,
                          TMatch(link.m_uiOffset, link.m_uiTileID, uint32(i), G2::SquareDistance(q, p),
                                 float(G2::SegmentPointRatio(u, v, p)), false),
                          maxSqDist);
                };
                probe(a, starts, startBound);
                probe(b, ends, endBound);
            }
            return true;
        },
        kCollectFlags);
    if (!collected)
        return EMatchError_ReadFailed;
    SortCandidates(starts);
    SortCandidates(ends);

    TAngleWinner winner;
    winner.segmentAngle = Angle(a, b);
    winner.maxAngle = maxAngle;
    const auto readLink = [&](const TMatch& link) {
        if (m_pReader->ReadLinkDraw(link.m_tileId, link.m_linkOffset, nullptr, linkData, kLinkFlags, nullptr,
                                    m_Customization, transport) <= 0)
            return false;
        Simplify(*linkData, linkPoints, simplifySqDist, keptIndices);
        return true;
    };
    // Tests candidate travelled forward or backward from its piece k (r: its own ratio).
    const auto testDirection = [&](TMatch candidate, uint32 k, float r, bool forward) {
        const uint32 n = uint32(linkPoints.size());
        const uint32 attributes = Attributes(*linkData);
        if (n < 2)
            return;
        if (forward) {
            candidate.m_reverse = false;
            if (r <= 0.5f && k + 1 == n)
                --k;
            // Past the middle of its piece the start is measured against the following piece, if
            // there is one: with 5 points, piece 1 at ratio 0.8 tests points 2 to 3, while piece 3
            // at 0.8 has no successor and tests 3 to 4.
            if (r > 0.5f) {
                if (k + 2 < n)
                    ++k;
                else if (k + 1 == n)
                    --k;
            }
            if (!ForwardAllowed(type, attributes) || k + 1 >= n)
                return;
            candidate.m_pointIndex = k;
            winner.Test(linkPoints[k], linkPoints[k + 1], candidate, false);
        } else {
            candidate.m_reverse = true;
            if (r <= 0.5f && k + 1 < n)
                ++k;
            candidate.m_ratio = 1.0f - candidate.m_ratio;
            // In reverse the tested piece runs from k to k - 1, so k must be at least 1. The
            // stored index is then the point travel leaves, as the walk in MatchLinksSection
            // expects when it steps by -1.
            if (k == 0)
                k = 1;
            if (!BackwardAllowed(type, attributes) || k >= n)
                return;
            candidate.m_pointIndex = k;
            winner.Test(linkPoints[k], linkPoints[k - 1], candidate, true);
        }
    };

    // Phase A: a link near both ends.
    for (size_t s = 0; s < starts.size(); ++s) {
        const TMatch& start = starts[s];
        const TMatch* end = nullptr;
        for (size_t e = 0; e < ends.size() && !end; ++e)
            if (ends[e] == start)
                end = &ends[e];
        if (!end)
            continue;
        if (!readLink(start))
            return EMatchError_ReadFailed;
        TMatch candidate = start;
        // A start at the far end of its piece becomes the beginning of the next: piece 2 at ratio
        // 1 turns into index 3 at ratio 0. This can be the index of the last point, from which
        // testDirection steps back when going forward.
        if (start.m_ratio >= 1.0f) {
            candidate.m_pointIndex = start.m_pointIndex + 1;
            candidate.m_ratio = 0.0f;
        }
        // The order of the two hits along the link gives the one direction tested. A start in
        // piece 1 at 0.7 and an end in piece 1 at 0.3 mean reverse; equal positions count as
        // forward.
        const bool forward = start.m_pointIndex < end->m_pointIndex ||
                             (start.m_pointIndex == end->m_pointIndex && start.m_ratio <= end->m_ratio);
        testDirection(candidate, candidate.m_pointIndex, start.m_ratio, forward);
    }

    // Phase B: a start link connected to an end link.
    const bool matchedA = winner.Found();
    // matchedA is fixed before the loop, so a hit in this phase does not stop it and the remaining
    // start links still compete by angle.
    for (size_t s = 0; s < starts.size() && !matchedA; ++s) {
        const TMatch& start = starts[s];
        if (!m_pReader->ReadLinkRoute(start.m_tileId, start.m_linkOffset, nullptr, routeData, kRouteFlags, m_Customization,
                                      transport))
            return EMatchError_ReadFailed;
        const uint32 groupA = routeData->nbConnStartCount;
        const uint32 total = std::min<uint32>(groupA + routeData->nbConnEndCount, DBReader::kLinkMaxConnections);
        for (size_t e = 0; e < ends.size(); ++e)
            for (uint32 i = 0; i < total; ++i) {
                const DBReader::TLinkConnectedLinks& c = routeData->arrConnections[i];
                if (c.unOffset != ends[e].m_linkOffset || c.unTileId != ends[e].m_tileId)
                    continue;
                if (!readLink(start))
                    return EMatchError_ReadFailed;
                // Leaving through an end entry means forward travel: with 2 start entries, a hit
                // at i = 1 tests reverse and one at i = 2 tests forward.
                testDirection(start, start.m_pointIndex, start.m_ratio, i >= groupA);
            }
    }

    // Phase C: the start point alone.
    if (!winner.Found()) {
        startOnly = true;
        for (size_t s = 0; s < starts.size(); ++s) {
            const TMatch& start = starts[s];
            if (!readLink(start))
                return EMatchError_ReadFailed;
            const uint32 n = uint32(linkPoints.size());
            if (n < 2 || (G2::SegmentPoint(a, b, linkPoints[0]) == G2::SegmentPoint(a, b, linkPoints[n - 1])))
                continue;
            uint32 s0 = start.m_pointIndex, s1 = s0 + 1;
            if (s1 >= n) {
                s0 = n - 2;
                s1 = n - 1;
            }
            const pz::Vec2<int> m = G2::SegmentPoint(linkPoints[s0], linkPoints[s1], start.m_ratio);
            const uint32 attributes = Attributes(*linkData);
            const bool forward = ForwardAllowed(type, attributes), backward = BackwardAllowed(type, attributes);
            // Farther than the tolerance from the piece's first point, the part up to the matched
            // position m is long enough to give a direction. Closer than that it may shrink to
            // nothing, so the whole piece is used instead, and the piece before it too, since the
            // start then lies practically on the vertex they share.
            if (G2::SquareDistance(m, linkPoints[s0]) > maxSqDist) {
                if (forward)
                    winner.Test(linkPoints[s0], m, start, false);
                if (backward)
                    winner.Test(m, linkPoints[s0], start, true);
            } else {
                if (forward) {
                    winner.Test(linkPoints[s0], linkPoints[s1], start, false);
                    if (s0 > 0)
                        winner.Test(linkPoints[s0 - 1], linkPoints[s0], start, false);
                }
                if (backward) {
                    winner.Test(linkPoints[s1], linkPoints[s0], start, true);
                    if (s0 > 0)
                        winner.Test(linkPoints[s0], linkPoints[s0 - 1], start, true);
                }
            }
        }
        if (!winner.Found())
            return EMatchError_NotMatched;
    }

    // A link already held is not read again.
    if (!Holds(*linkData, winner.link.m_linkOffset, winner.link.m_tileId)) {
        if (m_pReader->ReadLinkDraw(winner.link.m_tileId, winner.link.m_linkOffset, nullptr, linkData, kPointsFlags,
                                    nullptr, m_Customization, transport) <= 0)
            return EMatchError_ReadFailed;
        Simplify(*linkData, linkPoints, simplifySqDist, keptIndices);
    }
    result = winner.link;
    // Phase C stores the index of the piece. Reverse travel leaves from the far point of that
    // piece, so piece 2 becomes index 3 and the walk goes from 3 to 2.
    if (startOnly && result.m_reverse && result.m_pointIndex + 1 < linkPoints.size())
        ++result.m_pointIndex;
    return EMatchError_Matched;
}

// Chooses the link that continues from exitPoint in the direction prevPoint to curPoint. linkData
// and linkPoints are overwritten from the first read on, even when nothing matches, so a caller
// must have saved what it still needs from them. A refusal can mean that no link fits or that
// angle and distance favour different ones.
CDBTools::EMatchError CDBTools::MatchLinkOnConnections(const DBReader::TLinkConnectedLinks* connections,
                                                       unsigned char count, pz::Vec2<int> exitPoint,
                                                       pz::Vec2<int> prevPoint, pz::Vec2<int> curPoint,
                                                       EMatchTransportType type, TGeoMatchLink& result,
                                                       DBReader::TLinkAllData* linkData,
                                                       pz::vector<pz::Vec2<int>>& linkPoints, const double& maxAngle,
                                                       unsigned long simplifySqDist,
                                                       pz::vector<unsigned long>& keptIndices, unsigned long maxSqDist,
                                                       bool& shortLinkSeen)
{
    shortLinkSeen = false;
    if (count == 0 || !connections)
        return EMatchError_NotMatched;
    if (!m_pReader || !linkData)
        return EMatchError_ReadFailed;
    const uint8 transport = uint8(m_TransportType);
    const auto read = [&](uint32 offset, uint32 tileId, uint16 flags) {
        if (m_pReader->ReadLinkDraw(tileId, offset, nullptr, linkData, flags, nullptr, m_Customization, transport) <= 0)
            return false;
        Simplify(*linkData, linkPoints, simplifySqDist, keptIndices);
        return true;
    };

    if (count == 1) {
        // A single way on: taken when it touches the exit, without an angle test.
        if (!read(connections[0].unOffset, connections[0].unTileId, kLinkFlags))
            return EMatchError_ReadFailed;
        if (Excluded(type, *linkData) || linkPoints.empty())
            return EMatchError_NotMatched;
        result.m_linkOffset = connections[0].unOffset;
        result.m_tileId = connections[0].unTileId;
        const uint32 attributes = Attributes(*linkData);
        const uint32 n = uint32(linkPoints.size());
        if ((linkPoints[0] == exitPoint) && ForwardAllowed(type, attributes)) {
            result.m_reverse = false;
            result.m_pointIndex = 0;
            return EMatchError_Matched;
        }
        if ((linkPoints[n - 1] == exitPoint) && BackwardAllowed(type, attributes)) {
            result.m_reverse = true;
            result.m_pointIndex = n - 1;
            return EMatchError_Matched;
        }
        return EMatchError_NotMatched;
    }

    const double segmentAngle = Angle(prevPoint, curPoint);
    result.m_ratio = 0.0f;
    double best = kNoAngle;
    // Widened before doubling, so that a 32-bit unsigned long cannot overflow. Starting at twice
    // the tolerance leaves far-off connections out of nearest altogether.
    uint64 nearest = 2 * uint64(maxSqDist);
    const DBReader::TLinkConnectedLinks* bestLink = nullptr;
    const DBReader::TLinkConnectedLinks* nearestLink = nullptr;
    for (unsigned char i = 0; i < count; ++i) {
        const DBReader::TLinkConnectedLinks& c = connections[i];
        if (!read(c.unOffset, c.unTileId, kLinkFlags))
            return EMatchError_ReadFailed;
        if (Excluded(type, *linkData))
            continue;
        const size_t n = linkPoints.size();
        if (n < 2)
            continue;
        // A link of one piece within the tolerance is too short for its angle to mean much. With
        // maxSqDist 400 a two-point link 20 units long sets the flag, whichever end touches and
        // whatever its direction bits say.
        if (n == 2 && G2::SquareDistance(linkPoints[0], linkPoints[1]) <= maxSqDist)
            shortLinkSeen = true;
        const uint32 attributes = Attributes(*linkData);
        const auto consider = [&](const pz::Vec2<int>& from, const pz::Vec2<int>& to) {
            const double d = AngleDifference(Angle(from, to), segmentAngle);
            if (d > maxAngle)
                return;
            if (d < best) {
                best = d;
                bestLink = &c;
            }
            const uint64 sq = G2::SquareDistance(to, curPoint);
            if (sq < nearest) {
                nearest = sq;
                nearestLink = &c;
            }
        };
        if ((linkPoints[0] == exitPoint) && ForwardAllowed(type, attributes))
            consider(linkPoints[0], linkPoints[1]);
        if ((linkPoints[n - 1] == exitPoint) && BackwardAllowed(type, attributes))
            consider(linkPoints[n - 1], linkPoints[n - 2]);
    }
    if (best > maxAngle || !bestLink)
        return EMatchError_NotMatched;
    // The connection nearest the geometry point disagrees with the best by angle: ambiguous.
    if (nearest <= maxSqDist && nearestLink != bestLink)
        return EMatchError_NotMatched;
    result.m_linkOffset = bestLink->unOffset;
    result.m_tileId = bestLink->unTileId;
    if (!Holds(*linkData, bestLink->unOffset, bestLink->unTileId) &&
        !read(bestLink->unOffset, bestLink->unTileId, kPointsFlags))
        return EMatchError_ReadFailed;
    if (!linkPoints.empty() && (linkPoints[linkPoints.size() - 1] == exitPoint)) {
        result.m_reverse = true;
        result.m_pointIndex = uint32(linkPoints.size() - 1);
    } else {
        result.m_reverse = false;
        result.m_pointIndex = 0;
    }
    return EMatchError_Matched;
}

// Walks the geometry points and the shapes of the links side by side over the half-open range
// section. links and linkStarts grow in step, one entry per link taken. When the walk stops
// unmatched, section.second is moved to where it stopped and the links taken so far remain; a
// failed read of the routing record leaves section.second as it was.
CDBTools::EMatchError CDBTools::MatchLinksSection(const pz::vector<pz::Vec2<int>>& points,
                                                  pz::pair<unsigned long, unsigned long>& section,
                                                  EMatchTransportType type,
                                                  pz::deque<pz::pair<unsigned int, unsigned int>>& links,
                                                  pz::deque<unsigned long>& linkStarts, const double& maxAngle,
                                                  uint64 maxSqDist, uint64 simplifySqDist)
{
    if (section.second < section.first || section.second - section.first < 2)
        return EMatchError_TooFewPoints;
    // The section comes with an outside geometry: an end beyond its points is refused, not read.
    if (section.second > points.size())
        return EMatchError_TooFewPoints;
    // One pair of working records serves every read of the section.
    pz::shared_ptr<DBReader::TLinkAllDataEx> data =
        pz::make_shared<DBReader::TLinkAllDataEx>(static_cast<DBReader::CDBReader*>(nullptr));
    pz::shared_ptr<DBReader::TLinkRoutingDataEx> route =
        pz::make_shared<DBReader::TLinkRoutingDataEx>(static_cast<DBReader::CDBReader*>(nullptr));
    if (!data || !route || !data->Set(m_pReader) || !route->Set(m_pReader)) {
        pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Could not create link structures", "DBTools", PZ_FUNC_NAME);
        return EMatchError_ReadFailed;
    }
    const uint8 transport = uint8(m_TransportType);
    TGeoMatchLink current;
    pz::vector<pz::Vec2<int>> linkPoints;
    pz::vector<unsigned long> kept;
    bool startOnly = false;
    const unsigned long first = section.first;
    EMatchError r = MatchLinkOnSegment(points[first], points[first + 1], type, current, linkPoints, data.get(),
                                       route.get(), startOnly, maxAngle, (unsigned long)maxSqDist,
                                       (unsigned long)simplifySqDist, kept);
    if (r != EMatchError_Matched) {
        section.second = first + 1;
        return r;
    }

    // (geometry index, link id) of every link taken: a link reached twice at one index is a cycle
    // of links shorter than maxSqDist, which would never move the walk on.
    pz::set<pz::pair<unsigned long, uint64>> reached;
    const auto linkId = [](const TGeoMatchLink& l) { return uint64(l.m_tileId) << 32 | l.m_linkOffset; };
    size_t n = 0;
    pz::Vec2<int> exitPoint;
    long step = 1;
    unsigned long k = 0;
    // Must run while linkPoints still holds link's shape. n and exitPoint are copied out because
    // the search for the next link overwrites linkPoints before the walk is finished with this
    // one.
    const auto take = [&](const TGeoMatchLink& link, unsigned long start) {
        links.push_back(pz::pair<unsigned int, unsigned int>(link.m_linkOffset | (link.m_reverse ? 0u : kMatchForwardBit),
                                                             link.m_tileId));
        linkStarts.push_back(start);
        n = linkPoints.size();
        exitPoint = link.m_reverse ? linkPoints[0] : linkPoints[n - 1];
        step = link.m_reverse ? -1 : 1;
        k = link.m_pointIndex;
    };
    take(current, first);
    // P is the next geometry point to explain. A start-only match has not covered the second
    // point, so the first is walked again along the shape.
    unsigned long P = startOnly ? first : first + 1;
    reached.insert(pz::pair<unsigned long, uint64>(P, linkId(current)));
    bool retry = true;
    // Each pass that does not return moves P, k or the link onward, or takes the single step back
    // allowed at a junction; without that the loop would not end.
    while (P < section.second) {
        const bool atExit = current.m_reverse ? k == 0 : k + 1 >= n;
        if (!atExit) {
            const pz::Vec2<int>& here = linkPoints[k];
            const pz::Vec2<int>& next = linkPoints[k + step];
            const pz::Vec2<int>& point = points[P];
            if (G2::SquareDistance(next, point) <= maxSqDist) {
                ++P;
                k += step;
                continue;
            }
            bool on1 = false, on2 = false;
            const pz::Vec2<int> q1 = G2::SegmentPoint(here, next, point, &on1);
            bool near2 = false;
            // At the geometry's first point there is no segment behind it.
            if (P > 0) {
                const pz::Vec2<int> q2 = G2::SegmentPoint(points[P - 1], point, next, &on2);
                near2 = on2 && G2::SquareDistance(next, q2) <= maxSqDist;
            }
            // The geometry point lies beside the current piece, so P moves on. If the next shape
            // point also lies beside the geometry segment, k moves with it; otherwise later
            // geometry points may still fall on this piece.
            if (on1 && G2::SquareDistance(point, q1) <= maxSqDist) {
                ++P;
                if (near2)
                    k += step;
                continue;
            }
            if (near2) {
                k += step;
                continue;
            }
            section.second = P;
            return EMatchError_NotMatched;
        }

        // Junction. A failed retry ends the section where the junction was first attempted.
        const unsigned long attempted = retry ? P : P + 1;
        if (P == 0) {
            section.second = attempted;
            return EMatchError_NotMatched;
        }
        if (!m_pReader->ReadLinkRoute(current.m_tileId, current.m_linkOffset, nullptr, route.get(), kRouteFlags,
                                      m_Customization, transport))
            return EMatchError_ReadFailed;
        // The second group gets only the room the first leaves, so offset plus count stays within
        // arrConnections. Reverse travel leaves by the start and uses the first group, forward
        // travel the second.
        const uint32 groupA = std::min<uint32>(route->nbConnStartCount, DBReader::kLinkMaxConnections);
        const uint32 groupB = std::min<uint32>(route->nbConnEndCount, DBReader::kLinkMaxConnections - groupA);
        const DBReader::TLinkConnectedLinks* connections = route->arrConnections + (current.m_reverse ? 0 : groupA);
        const unsigned char count = (unsigned char)(current.m_reverse ? groupA : groupB);
        TGeoMatchLink candidate = current;
        bool shortLinkSeen = false;
        r = MatchLinkOnConnections(connections, count, exitPoint, points[P - 1], points[P], type, candidate, data.get(),
                                   linkPoints, maxAngle, (unsigned long)simplifySqDist, kept, (unsigned long)maxSqDist,
                                   shortLinkSeen);
        if (r == EMatchError_Matched) {
            const pz::pair<unsigned long, uint64> key(P, linkId(candidate));
            if (reached.find(key) != reached.end()) {
                section.second = P;
                return EMatchError_NotMatched;
            }
            reached.insert(key);
            current = candidate;
            // The new link starts at the last explained point, and P stays: the point it was
            // chosen for is still to be checked against its shape.
            take(current, P - 1);
            retry = true;
            continue;
        }
        // P > 1 keeps points[P - 1] valid after the step back. current, k, n and exitPoint are
        // untouched, so the next pass comes straight back to this junction without reading the
        // overwritten linkPoints. If P = 7 fails and then 6 fails, the section ends at 7.
        if (r == EMatchError_NotMatched && retry && shortLinkSeen && P > 1) {
            // The previous geometry segment may pass the short link more clearly.
            --P;
            retry = false;
            continue;
        }
        section.second = attempted;
        return r;
    }
    return EMatchError_Matched;
}
