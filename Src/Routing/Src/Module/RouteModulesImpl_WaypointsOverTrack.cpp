// The waypoint step of a request over a track: matches the track to the road network once per
// track (one sorted favourite-link list per track part, stored in the preferences) and puts one
// waypoint at the start of every track part between the caller's waypoints before and after the
// track. Alone in its object, so that a test program's double of the step can take its place at
// link time.
#include <Routing/Module/RouteWaypointModule.h>

#include <DBReader/LinkDataHolders.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/RoutingParameters.h>

#include "RouteModulesImpl_TrackSteps.h"

#include <climits>

namespace {
namespace over_track_step {

// A stretch of the track between two control points. uiFirstPoint indexes the track points, and
// uiCtrlPtsToEnd counts the control points from the part's start to the last one, both included.
// vFavLinks is filled only on the run that does the matching.
struct TTrackPart {
    uint32 uiFirstPoint = 0;
    uint32 uiCtrlPtsToEnd = 0;
    pz::vector<TRouteFavLink> vFavLinks;
};

bool HasKey(const pz::vector<TRouteFavLink>& links, uint64 key) { return COverTrackFavLinks::Find(links, key); }

} // namespace over_track_step
} // namespace

using namespace over_track_step;
using namespace track_steps;

// Works in stages: match the track or reuse the stored lists, cut it into parts, then append to
// the state's list the caller's entries before the track, one waypoint per part, and the caller's
// remaining entries. A false result can come without an error set here, as for the null checks.
bool CRouteWaypointModule::DoTransition_OverTrack(const pz::shared_ptr<TRouteStateVector>& state, bool reroute)
{
    if (!state || !state->m_pWaypoints || !state->m_pPreferences || !m_spDBTools)
        return false;
    TTrackInputs in;
    pz::vector<TTrackPart> parts;
    if (!in.Read(*state, true) ||
        !in.ReserveParts(*state, parts, PZ_FUNC_NAME, in.record->m_trackFavLinks->empty() ? 487 : 538))
        return false;
    IRoutePreferencesData* preferences = in.preferences;
    const TRouteTrackPoints* track = in.track;
    const TRouteIndexList* ctrl = in.ctrl;
    const size_t n = ctrl->size();
    const IRoutingParameters::TTrackParams& params = *in.params;
    const uint32 restriction = in.restriction;
    TRouteFavLinkParts& favs = *in.record->m_trackFavLinks;
    TRouteFlagList& onMap = *in.record->m_trackCtrlPtFlags;
    CDBTools& tools = *m_spDBTools;

    // An empty stored list is the sign that this track has not been matched yet. The answer is
    // kept in a constant because favs is filled further down.
    const bool match = favs.empty();
    CDBTools::TPathLinks stretches;
    if (match) {
        // n control points bound n - 1 stretches, so 5 points must give 4. Any other count would
        // break the indexing of stretches below.
        if (!tools.FindMapLinksAroundPath(track->data(), uint32(track->size()), ctrl->data(), uint32(n),
                                          params.m_aroundPathRadius, preferences->GetOptimalRoute(),
                                          params.m_aroundPathAngle, params.m_aroundPathFactor,
                                          params.m_aroundPathLimit, stretches, onMap) ||
            stretches.size() != n - 1) {
            state->SetError(MatchingFailure());
            return false;
        }
    }
    // With reused lists the flags come from an earlier run and must still fit the control points,
    // since the loop below reads onMap by control point index.
    if (onMap.size() != n) {
        state->SetError(MatchingFailure());
        return false;
    }

    // A part runs from one control point near a link to the next; the last control point ends it.
    size_t start = 0;
    // With n = 5 and onMap 1,1,0,1,0 the parts cover control points 0-1, 1-3 and 3-4, and
    // uiCtrlPtsToEnd is 5, 4 and 2. The middle part joins stretches 1 and 2. The flag of control
    // point 0 is not consulted.
    for (size_t i = 1; i < n; ++i) {
        if (i != n - 1 && !onMap[i])
            continue;
        TTrackPart part;
        part.uiFirstPoint = (*ctrl)[start];
        part.uiCtrlPtsToEnd = uint32(n - start);
        if (match) {
            size_t total = 0;
            for (size_t s = start; s < i; ++s)
                total += stretches[s].size();
            part.vFavLinks.reserve(total);
            if (total && part.vFavLinks.is_alloc_failed()) {
                state->SetError(kErrNoMemory);
                return false;
            }
            for (size_t s = start; s < i; ++s)
                for (const CDBTools::TPathLink& l : stretches[s])
                    part.vFavLinks.push_back(FavLinkOf(l));
            // The stored lists are kept sorted, and appending stretch after stretch does not give
            // that order by itself.
            SortFavLinks(part.vFavLinks);
        }
        parts.push_back(std::move(part));
        start = i;
    }
    if (match) {
        // The stored lists change only once every part is complete. A failure before this point
        // leaves them empty, so the next run matches again.
        favs.resize(parts.size());
        if (favs.size() != parts.size()) {
            state->SetError(kErrNoMemory);
            return false;
        }
        for (size_t j = 0; j < parts.size(); ++j)
            favs[j].swap(parts[j].vFavLinks);
    }
    // favs[j] and favs[j - 1] are read below for part j, so reused lists must number at least as
    // many as the parts.
    if (favs.size() < parts.size()) {
        state->SetError(MatchingFailure());
        return false;
    }

    pz::vector<pz::shared_ptr<IRouteWaypoint>>& out = state->m_pWaypoints->GetWaypoints();
    // Runs a caller's waypoint through ProcessWaypoint. A count that comes back as 0 is reported
    // as no link, and both failures empty the pending list m_ctWaypoints.
    auto attach = [&](const pz::shared_ptr<IRouteWaypoint>& added) {
        CRouteWaypoint* waypoint = static_cast<CRouteWaypoint*>(added.get());
        unsigned int count = 1;
        if (!ProcessWaypoint(waypoint, nullptr, count, preferences, false, false)) {
            m_ctWaypoints.clear();
            return false;
        }
        if (count == 0) {
            state->SetError(kErrNoLink);
            m_ctWaypoints.clear();
            return false;
        }
        return true;
    };
    const auto append = [&](const pz::shared_ptr<IRouteWaypoint>& wp) { return Append(*state, out, wp); };

    size_t k = 0;
    for (; k < m_ctWaypoints.size(); ++k) {
        const IRouteWaypoint& wp = *m_ctWaypoints[k];
        if (wp.GetCustomFlagSet(IRouteWaypoint::EFTrackEnd) || wp.GetCustomFlagSet(IRouteWaypoint::EFTrackStart))
            break;
    }
    for (size_t i = 0; i < k; ++i) {
        const pz::shared_ptr<IRouteWaypoint> added = m_ctWaypoints[i];
        if (!attach(added) || !append(added))
            return false;
    }
    // No entry marks a track start or end, so the caller's waypoints are the whole result.
    if (k == m_ctWaypoints.size())
        return true;

    const bool startFlag = m_ctWaypoints[k]->GetCustomFlagSet(IRouteWaypoint::EFTrackStart);
    size_t p = 0;
    // A reroute departs on the track: the departure takes the first part. Without a departure
    // in the list there is nothing to mark, and the parts begin at 0 as without a reroute.
    if (!startFlag && reroute && !out.empty()) {
        CRouteWaypoint& departure = static_cast<CRouteWaypoint&>(*out.back());
        departure.m_trackPartIndex = 0;
        departure.SetCustomFlag(IRouteWaypoint::EFTrackJoin);
        p = 1;
    }

    DBReader::TLinkAllDataEx link(tools.GetReader());
    pz::shared_ptr<IRouteWaypoint> joining;
    bool first = true;
    for (size_t j = p; j < parts.size(); ++j) {
        const pz::shared_ptr<CRouteWaypoint> created = pz::make_shared<CRouteWaypoint>(0u);
        if (!created)
            return false;
        if (reroute && !joining)
            joining = created;
        const pz::Vec2<int> position = (*track)[parts[j].uiFirstPoint];
        // The position is where part j - 1 ends and part j begins, so the links of both are
        // offered to the filter. Part 0 has no predecessor.
        const pz::vector<TRouteFavLink>* previous = j > 0 ? &favs[j - 1] : nullptr;
        const pz::vector<TRouteFavLink>& current = favs[j];
        const CDBTools::TExternalFilter favourite = [&](const DBReader::TLinkAllData& l,
                                                        const CDBTools::TMapObject* object) {
            if (object)
                return true;
            if (l.m_uiComposedAttrEx & restriction)
                return false;
            return IsFavourite(previous, current, l.m_uiTileID, l.m_uiOffset, HasKey);
        };
        const CDBTools::TExternalFilter plain = in.PlainFilter();
        int distance = INT_MAX, segment = INT_MAX;
        // The favourite links are tried first; if they give nothing, a second search uses the
        // plain filter. INT_MAX left in distance counts as nothing found even when the call
        // returns true, so both values are reset before the second try.
        if (!tools.FindNearestMapObjects(position, &link, distance, segment, kLinkReadMask, in.pattern,
                                         2 * params.m_aroundPathRadius, favourite) ||
            distance == INT_MAX) {
            distance = INT_MAX;
            segment = INT_MAX;
            if (!tools.FindNearestMapObjects(position, &link, distance, segment, kLinkReadMask, in.pattern, 0, plain) ||
                distance == INT_MAX) {
                state->SetError(MatchingFailure());
                return false;
            }
        }
        PlaceOnLink(*created, link, position);
        // The first created waypoint takes the place of the caller's track start, so k steps past
        // that entry and it is not appended as well.
        if (first && startFlag) {
            created->SetCustomFlag(IRouteWaypoint::EFTrackStart);
            ++k;
        } else {
            created->SetCustomFlag(IRouteWaypoint::EFTrackIntermediate);
        }
        first = false;
        created->SetCustomID(parts[j].uiCtrlPtsToEnd);
        created->m_trackPartIndex = int32(j);
        if (!append(created))
            return false;
    }

    for (; k < m_ctWaypoints.size(); ++k) {
        const pz::shared_ptr<IRouteWaypoint> added = m_ctWaypoints[k];
        const bool end = added->GetCustomFlagSet(IRouteWaypoint::EFTrackEnd);
        if (joining && end && added->GetCustomID() != IRouteWaypoint::GetDefaultCustomID()) {
            // The track end carries the link the vehicle joins the track on.
            CRouteWaypoint& join = static_cast<CRouteWaypoint&>(*joining);
            // joining shares the object that was appended above, so these setters change that
            // waypoint in place. The track end's id goes back to its default before attach
            // processes it.
            join.SetLinkUUID(added->GetCustomID());
            join.SetCoordinateOnLink(added->GetCoordinate());
            join.m_orientationOnLink = 0;
            join.SetPositionOnLink(added->GetPositionOnLink());
            join.SetHeadingOnLink(added->GetHeadingOnLink());
            added->SetCustomID(IRouteWaypoint::GetDefaultCustomID());
        }
        if (!attach(added))
            return false;
        // Continues the countdown of uiCtrlPtsToEnd: at the last control point only that point
        // itself is left.
        if (end)
            added->SetCustomID(1);
        if (!append(added))
            return false;
    }
    return true;
}
