#include <EventSource/MapMatching/CandidatesList.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/RouteCandidate.h>

#include <cfloat>

namespace esm {
namespace mm {

namespace {

using datatypes::ETransportMode;

// Links within this of the position seed the list; their segments within kSeedSegmentDist count.
constexpr uint32 kSeedRadius = 100;
constexpr float kSeedSegmentDist = 50.0f;
// The seed costs take this horizontal accuracy whatever the position reports.
constexpr float kSeedAccuracy = 25.0f;
constexpr double kSeedMaxCost = 10.0;
constexpr size_t kMaxSeeds = 5;
// Never matched: the link kind of this code carries no road traffic.
constexpr uint8 kUnusedRoadType = 27;
// A candidate's end this near the position (and its spline this near its end) is extended.
constexpr float kInflateReachDist = 80.0f;
constexpr float kSplineEndDist = 15.0f;
// Link or direction changes past the foot point's link a candidate may run ahead.
constexpr int kLookAhead = 3;
constexpr int kLoneRouteLookAhead = 20;

// The one-way rule binds only vehicles on the carriageway.
uint8 OneWayFor(const TLink& link, ETransportMode mode)
{
    return mode == datatypes::ETransportMode_Car || mode == datatypes::ETransportMode_Truck ? link.m_oneWay : 0;
}

bool RawPathHas(const Candidate& c, uint64 linkId, bool forward)
{
    for (const TPathElement& e : c.m_rawPoints)
        if (e.m_pathPos.m_linkId == linkId && e.m_pathPos.m_forward == forward)
            return true;
    return false;
}

// Changes of link or direction walking back from the path's end to the foot point's link.
int ChangesAhead(const Candidate& c)
{
    const pz::vector<TPathElement>& raw = c.m_rawPoints;
    int changes = 0;
    for (size_t i = raw.size() - 1; i > 0 && raw[i].m_pathPos.m_linkId != c.m_footpoint.m_linkId; --i)
        if (raw[i] != raw[i - 1])
            ++changes;
    return changes;
}

struct TSeedFoot {
    double cost = FLT_MAX;
    TLatLonEx foot;
    float course = 0.0f;

    void Offer(double c, const TLatLonEx& f, float fc)
    {
        if (c < cost) {
            cost = c;
            foot = f;
            course = fc;
        }
    }
};

// The link by id from the map, else from the planned route; null only without any source.
pz::shared_ptr<TLink> FetchLink(MapDataHandler* map, const CandidatesList& list, uint64 id, int segment)
{
    pz::shared_ptr<TLink> link;
    if (map)
        link = map->GetLink(id, true);
    if ((!link || link->m_linkId == TLink::kNoLink) && list.RouteLoaded())
        link = list.m_plannedRoute->GetRouteLink(id, segment);
    return link;
}

} // namespace

bool CandidatesList::FirstMatch(const TLatLon& pos, ETransportMode mode, float course, float courseAccuracy)
{
    m_candidates.clear();
    MapDataHandler::TLinks links;
    if (m_mapDataHandler)
        m_mapDataHandler->GetNearbyLinks(pos, kSeedRadius, links, true);
    if (links.empty() && RouteLoaded()) {
        const uint64 id = m_plannedRoute->m_route->GetLink(0)->GetLinkUUID();
        if (id != TLink::kNoLink) {
            pz::shared_ptr<TLink> link = m_plannedRoute->GetRouteLink(id, 0);
            if (link && link->m_linkId != TLink::kNoLink)
                links[link->m_linkId] = link;
        }
    }
    if (links.empty())
        return false;

    for (const auto& entry : links) {
        const pz::shared_ptr<TLink>& link = entry.second;
        if (!link || link->m_linkId == TLink::kNoLink || link->m_points.size() < 2 ||
            link->m_roadType == kUnusedRoadType || !LinkAllows(link->m_linkId, mode))
            continue;
        const uint64 id = link->m_linkId;
        const uint8 oneWay = OneWayFor(*link, mode);
        TSeedFoot fwd, bwd;
        bool near = false;
        TLatLon p = link->m_points[0].toRad();
        for (size_t i = 1; i < link->m_points.size(); ++i) {
            const TLatLon q = link->m_points[i].toRad();
            if (pos.DistanceToSegment(p, q) < kSeedSegmentDist) {
                near = true;
                TLatLonEx footF, footB;
                double costF = ProbCalc(pos, TLatLonEx(p, id, true), TLatLonEx(q, id, true), footF, kSeedAccuracy,
                                        course, courseAccuracy);
                double costB = ProbCalc(pos, TLatLonEx(q, id, false), TLatLonEx(p, id, false), footB, kSeedAccuracy,
                                        course, courseAccuracy);
                const float courseF = p.CourseTo(q);
                const float courseB = NormalizeCourse(courseF + kPiF);
                if (oneWay == 1)
                    costB = FLT_MAX;
                else if (oneWay == 2)
                    costF = FLT_MAX;
                fwd.Offer(costF, footF, courseF);
                bwd.Offer(costB, footB, courseB);
            }
            p = q;
        }
        if (!near)
            continue;
        const auto seed = [&](const TSeedFoot& best, bool forward) {
            if (best.cost >= kSeedMaxCost)
                return;
            Candidate c(link, forward);
            if (c.m_rawPoints.is_alloc_failed())
                return;
            c.m_footpoint = best.foot;
            c.m_footCourse = best.course;
            c.m_probability = best.cost;
            m_candidates.push_back(std::move(c));
        };
        if (oneWay != 2)
            seed(fwd, true);
        if (oneWay != 1)
            seed(bwd, false);
        if (m_candidates.size() > kMaxSeeds) {
            SortByRouteScore(m_candidates);
            TruncateTo(kMaxSeeds);
        }
    }
    return !m_candidates.empty();
}

void CandidatesList::Inflate(const TLatLon& pos, const ETransportMode& mode, int segmentIndex)
{
    size_t i = 0;
    while (i < m_candidates.size()) {
        const Candidate& c = m_candidates[i];
        if (c.m_rawPoints.empty()) {
            ++i;
            continue;
        }
        const TLatLonEx lastRaw = c.m_rawPoints.back().m_pathPos;
        const bool splineAtEnd = c.m_spline.size() <= 2 || c.m_spline.back().DistanceTo(lastRaw) <= kSplineEndDist;
        const int limit = m_candidates.size() == 1 && c.m_partOfRoute ? kLoneRouteLookAhead : kLookAhead;
        if (!splineAtEnd || pos.DistanceTo(lastRaw) > kInflateReachDist || ChangesAhead(c) > limit) {
            ++i;
            continue;
        }
        const pz::shared_ptr<TLink> current = FetchLink(m_mapDataHandler, *this, lastRaw.m_linkId, segmentIndex);
        // Without a link source nothing further can be extended for this position.
        if (!current)
            return;
        if (current->m_linkId == TLink::kNoLink) {
            ++i;
            continue;
        }
        pz::vector<uint64> successors = lastRaw.m_forward ? current->m_endLinks : current->m_startLinks;
        if (m_plannedRoute) {
            size_t kept = 0;
            for (uint64 s : successors)
                if (m_plannedRoute->LinkIsOnRoute(s, 0, -1) || LinkAllows(s, mode))
                    successors[kept++] = s;
            successors.resize(kept);
        }
        // Where a successor may join: at the path's end or at either end of the current link.
        const auto joins = [&](const TLatLon& p) {
            return p == lastRaw ||
                   (!current->m_points.empty() && (p == current->m_points.front().toRad() || p == current->m_points.back().toRad()));
        };

        size_t created = 0;
        for (uint64 s : successors) {
            const pz::shared_ptr<TLink> link = FetchLink(m_mapDataHandler, *this, s, segmentIndex);
            if (!link || link->m_points.empty() || link->m_roadType == kUnusedRoadType)
                continue;
            const uint8 oneWay = OneWayFor(*link, mode);
            const auto extend = [&](bool forward) {
                const Candidate& from = m_candidates[i];
                Candidate nc(link, forward);
                nc.m_rawPoints.insert(nc.m_rawPoints.begin(), from.m_rawPoints.begin(), from.m_rawPoints.end());
                if (nc.m_rawPoints.is_alloc_failed()) {
                    m_candidates.set_alloc_failed(true);
                    return;
                }
                nc.CopyAttr(from);
                const size_t before = m_candidates.size();
                m_candidates.insert(m_candidates.begin() + i + 1, std::move(nc));
                if (m_candidates.size() > before)
                    ++created;
            };
            if (joins(link->m_points.front().toRad()) && oneWay != 2) {
                // Entering s forward again would close a loop.
                if (RawPathHas(m_candidates[i], s, true))
                    continue;
                extend(true);
            }
            if (joins(link->m_points.back().toRad()) && oneWay != 1) {
                if (RawPathHas(m_candidates[i], s, false))
                    continue;
                extend(false);
            }
        }
        // The extended candidate gives way to its extensions; the walk goes on with the last made.
        if (created > 0)
            m_candidates.erase(m_candidates.begin() + i);
        else
            ++i;
    }
}

} // namespace mm
} // namespace esm
