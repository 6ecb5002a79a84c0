/*
 * Maintains one probable path ahead of the matched position by chaining map links. UpdateBestPath
 * is the entry: it seeds the path from the matched link or refreshes the foot point on the
 * existing one, then hands over to ManageBestPath. That method lengthens the far end with Extend,
 * cuts passed links with Trim, and rebuilds the spline from the raw points. The raw points are the
 * master copy; the spline is derived from them and loses its front as the foot point advances.
 */
#include <EventSource/MapMatching/BestPathCandidate.h>

#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MatchGeometry.h>
#include <EventSource/MapMatching/Spline.h>

#include <Platform/STL/stl_set.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr float kBestPathPiF = 3.1415927f;
// The road level never taken where the road forks, and the score of one level.
constexpr int kBestPathExcludedLevel = 5;
// One road level weighs as much as a right-angle turn, so a straight road at level 2 and a
// right-angle turn at level 1 both score about 3.14.
constexpr float kBestPathLevelWeight = 1.5707964f;
// Metres back from a junction at which the turn there is measured.
constexpr float kBestPathLookM = 40.0f;

} // namespace

void BestPathCandidate::SetMinLength(float minLength, float minLength2)
{
    // Both lengths are forced into their ranges rather than rejected: 100 becomes 175 for the
    // first, and 20 becomes 50 for the second.
    m_minLength = std::min(std::max(minLength, 175.0f), 3500.0f);
    m_minLength2 = std::min(std::max(minLength2, 50.0f), 1000.0f);
}

bool BestPathCandidate::AlreadyExists(uint64 linkId) const
{
    if (m_rawPoints.empty() || linkId == TLink::kNoLink)
        return false;
    for (const TPathElement& e : m_rawPoints) {
        if (e.m_pathPos.m_linkId == linkId)
            return true;
    }
    return false;
}

// Without force this builds the spline once and then returns false until m_smoothed is reset, so a
// caller that changed the raw points has to force it.
bool BestPathCandidate::Smooth(bool force)
{
    if (!force && (m_smoothed || m_rawPoints.empty()))
        return false;
    m_spline = SmoothSpline::Smooth(m_rawPoints);
    m_smoothed = true;
    return true;
}

// Being disabled counts as success and empties the path. Otherwise the result is that of
// ManageBestPath, so false can also mean that the position has moved too little for any work, not
// that the path is lost.
bool BestPathCandidate::UpdateBestPath(const RawState& raw, const MatchState& match, bool enabled, float splineLength)
{
    if (!enabled) {
        if (!m_rawPoints.empty())
            clear();
        return true;
    }
    const uint64 matched = match.m_matchedPoint.m_linkId;
    if (matched == TLink::kNoLink)
        return false;
    if (m_rawPoints.size() <= 2 || !AlreadyExists(matched))
        return CreateBestPath(raw, match, splineLength);
    // The foot point follows every matched position, even when ManageBestPath then returns early
    // because of the short distance.
    UpdateFootpointInfo(match.m_matchedPoint, match.m_matchedCourse, false, splineLength);
    return ManageBestPath(raw, match, splineLength, false);
}

bool BestPathCandidate::CreateBestPath(const RawState& raw, const MatchState& match, float splineLength)
{
    if (!m_mapDataHandler)
        return false;
    const TLatLonEx& matched = match.m_matchedPoint;
    const pz::shared_ptr<TLink> link = m_mapDataHandler->GetLink(matched.m_linkId, false);
    if (link->m_linkId == TLink::kNoLink || link->m_points.size() < 2)
        return false;
    const size_t n = link->m_points.size();
    // Points are stored in driving order, so a link matched against its digitised direction is
    // read from its last point to its first.
    for (size_t i = 0; i < n; ++i) {
        TPathElement e;
        e.m_pathPos = TLatLonEx(link->m_points[matched.m_forward ? i : n - 1 - i].toRad(), matched.m_linkId,
                                matched.m_forward);
        m_rawPoints.push_back(e);
    }
    return ManageBestPath(raw, match, splineLength, true);
}

// Appends links at the path's end until the end is kAheadM away from the position or this call has
// added that much length. The second limit stops a winding road that gains little distance. dEnd
// is refreshed after each appended link, and the caller relies on it for its give-up test.
bool BestPathCandidate::Extend(const RawState& raw, float& dEnd)
{
    bool changed = false;
    float appended = 0.0f;
    // Links chosen during this call: a chosen link that adds no length (all its points on the
    // path's end) and was chosen before would be chosen for ever.
    pz::set<uint64> chosenIds;
    do {
        // This reference must not be used once points are appended below, because push_back may
        // move the vector's storage. The direction is therefore copied out first.
        TPathElement& last = m_rawPoints.back();
        const pz::shared_ptr<TLink> current = m_mapDataHandler->GetLink(last.m_pathPos.m_linkId, true);
        if (current->m_linkId == TLink::kNoLink)
            break;
        const bool fwd = last.m_pathPos.m_forward;
        // The junction lies at the driving end of the current link but at the entry of the next
        // one, which is why the flag is fwd here and !cFwd for the candidates.
        const TLatLon ref = GetPointAtDistFromStart(current->m_points, fwd, kBestPathLookM);
        const pz::vector<uint64>& exits = fwd ? current->m_endLinks : current->m_startLinks;
        if (exits.empty())
            break;
        pz::vector<pz::shared_ptr<TLink>> candidates;
        for (uint64 id : exits) {
            pz::shared_ptr<TLink> c = m_mapDataHandler->GetLink(id, true);
            if (c->m_linkId != TLink::kNoLink)
                candidates.push_back(c);
        }
        // Where the road forks, only roads that may be driven on from here.
        if (candidates.size() >= 2) {
            // A sole exit skips these tests and is followed even if it is already on the path,
            // which is how a link can come up twice and why chosenIds is needed.
            pz::vector<pz::shared_ptr<TLink>> kept;
            for (const pz::shared_ptr<TLink>& c : candidates) {
                if (c->GetRoadLevel() == kBestPathExcludedLevel || AlreadyExists(c->m_linkId) ||
                    !current->CanProgress(c, fwd) ||
                    !m_mapDataHandler->IsCdmProgressAllowed(current->m_linkId, c->m_linkId))
                    continue;
                kept.push_back(c);
            }
            candidates.swap(kept);
        }
        if (candidates.empty())
            break;
        const TLatLon lastPos = m_rawPoints.back().m_pathPos;
        // The end nearer to the path's last point is the entry. On equal distances the link is
        // taken from its last point backwards.
        const auto entersAtFirst = [&lastPos](const TLink& c) {
            if (c.m_points.empty())
                return false;
            return lastPos.DistanceTo(c.m_points.back().toRad()) > lastPos.DistanceTo(c.m_points.front().toRad());
        };
        pz::shared_ptr<TLink> chosen = candidates.front();
        bool chosenFwd = entersAtFirst(*chosen);
        if (candidates.size() > 1) {
            float best = 0.0f;
            for (size_t i = 0; i < candidates.size(); ++i) {
                const TLink& c = *candidates[i];
                const bool cFwd = entersAtFirst(c);
                const TLatLon p40 = GetPointAtDistFromStart(c.m_points, !cFwd, kBestPathLookM);
                // Straight on gives an angle of pi and so a turn score of 0, a right angle gives
                // about 1.57. The lowest score wins and a tie keeps the earlier candidate.
                const float score = std::fabs(std::fabs(TLatLon::AngleBetween(ref, lastPos, p40)) - kBestPathPiF) +
                                    float(c.GetRoadLevel()) * kBestPathLevelWeight;
                if (i == 0 || score < best) {
                    best = score;
                    chosen = candidates[i];
                    chosenFwd = cFwd;
                }
            }
        }

        m_rawPoints.back().m_isPathEnd = false;
        if (chosen->m_points.empty()) {
            m_rawPoints.back().m_isPathEnd = true;
            break;
        }
        float added = 0.0f;
        const size_t n = chosen->m_points.size();
        for (size_t i = 0; i < n; ++i) {
            const TLatLon p = chosen->m_points[chosenFwd ? i : n - 1 - i].toRad();
            // Fetched anew for each point because push_back may have moved the elements.
            TPathElement& end = m_rawPoints.back();
            if (!(p != end.m_pathPos)) {
                // The junction point shared by both links is not stored twice; it passes to the
                // new link and adds no length.
                end.m_pathPos = TLatLonEx(p, chosen->m_linkId, chosenFwd);
                continue;
            }
            added += end.m_pathPos.DistanceTo(p);
            TPathElement e;
            e.m_pathPos = TLatLonEx(p, chosen->m_linkId, chosenFwd);
            m_rawPoints.push_back(e);
        }
        m_rawPoints.back().m_isPathEnd = true;
        appended += added;
        changed = true;
        dEnd = raw.DistanceTo(m_rawPoints.back().m_pathPos);
        const bool chosenBefore = !chosenIds.insert(chosen->m_linkId).second;
        if (added == 0.0f && chosenBefore)
            break;
    } while (dEnd < kAheadM && appended < kAheadM);
    return changed;
}

// Cuts passed links off the front, only where the link id changes. With links A A A B B and i at
// 2, two elements go and A B B remains: the last point of A stays as the start of the first
// segment of B. The walk stops before the matched link, so that link is not cut.
bool BestPathCandidate::Trim(const RawState& raw, uint64 matchedLinkId, float& dStart)
{
    bool changed = false;
    size_t i = 0;
    // Right after a cut the walk steps from the run's last element into the next run.
    bool entering = false;
    while (i + 2 < m_rawPoints.size()) {
        dStart = raw.DistanceTo(m_rawPoints.front().m_pathPos);
        if (dStart < kTrimM)
            break;
        const uint64 next = m_rawPoints[i + 1].m_pathPos.m_linkId;
        if (next == matchedLinkId)
            break;
        if (!entering && next != m_rawPoints[i].m_pathPos.m_linkId) {
            m_rawPoints.erase(m_rawPoints.begin(), m_rawPoints.begin() + ptrdiff_t(i));
            changed = true;
            i = 0;
            entering = true;
            continue;
        }
        entering = false;
        ++i;
    }
    return changed;
}

bool BestPathCandidate::ManageBestPath(const RawState& raw, const MatchState& match, float splineLength, bool force)
{
    if (!force && raw.DistanceTo(m_lastManagePos) < kManageDistM)
        return false;
    // Stored before the checks below, so an unforced retry after a failure also waits until
    // kManageDistM has been covered.
    m_lastManagePos = raw.m_pos;
    if (m_rawPoints.size() <= 1 || !m_mapDataHandler)
        return false;
    float dEnd = raw.DistanceTo(m_rawPoints.back().m_pathPos);
    float dStart = raw.DistanceTo(m_rawPoints.front().m_pathPos);
    bool changed = false;
    if (dEnd < kAheadM)
        changed = Extend(raw, dEnd);
    const uint64 matched = match.m_matchedPoint.m_linkId;
    // Trim stands left of the || on purpose: the other way round, a path just extended would skip
    // trimming.
    if (m_rawPoints.size() > 1 && dStart >= kTrimM && m_rawPoints.front().m_pathPos.m_linkId != matched)
        changed = Trim(raw, matched, dStart) || changed;
    // Still too far away at either end after extending and trimming, the path no longer fits the
    // position and is dropped; a later update seeds a new one.
    if (dEnd > kGiveUpM || dStart > kGiveUpM) {
        m_rawPoints.clear();
        return false;
    }
    if (m_rawPoints.empty())
        return false;
    // Changed raw points force a new spline. It starts again at the raw path's front, so the foot
    // point has to be searched anew right after.
    Smooth(changed);
    UpdateFootpointInfo(match.m_matchedPoint, match.m_matchedCourse, false, splineLength);
    return true;
}

} // namespace mm
} // namespace esm
