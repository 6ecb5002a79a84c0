// The waypoint step of a request over a track without accurate matching: every link within a
// corridor round a stretch between two control points is a favourite of that stretch, and the
// waypoints come from the track alone (a start, one per stretch on a new link, a destination).
// Alone in its object, so that a test program's double of the step can take its place at link
// time.
#include <Routing/Module/RouteWaypointModule.h>

#include <DBReader/LinkDataHolders.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/RoutingParameters.h>

#include "RouteModulesImpl_TrackSteps.h"

#include <climits>

namespace {
namespace over_corridor_step {

struct TTrackPart {
    uint32 uiFirstPoint = 0;
    pz::vector<TRouteFavLink> vFavLinks;
};

} // namespace over_corridor_step
} // namespace

using namespace over_corridor_step;
using namespace track_steps;

bool CRouteWaypointModule::DoTransition_OverCorridor(const pz::shared_ptr<TRouteStateVector>& state)
{
    if (!state || !state->m_pWaypoints || !state->m_pPreferences || !m_spDBTools)
        return false;
    TTrackInputs in;
    pz::vector<TTrackPart> parts;
    if (!in.Read(*state, false) || !in.ReserveParts(*state, parts, PZ_FUNC_NAME, 777))
        return false;
    const TRouteTrackPoints* track = in.track;
    const TRouteIndexList* ctrl = in.ctrl;
    const size_t n = ctrl->size();
    TRouteFavLinkParts& favs = *in.record->m_trackFavLinks;
    CDBTools& tools = *m_spDBTools;

    CDBTools::TPathLinks stretches;
    if (!tools.FindMapLinksAroundCorridor(track->data(), uint32(track->size()), ctrl->data(), uint32(n),
                                          in.params->m_onlineTrackValue, in.preferences->GetOptimalRoute(),
                                          in.params->m_aroundPathLimit, stretches) ||
        stretches.size() != n - 1) {
        state->SetError(MatchingFailure());
        return false;
    }

    // One part per stretch; the service enters each link once per direction.
    for (size_t i = 0; i + 1 < n; ++i) {
        TTrackPart part;
        part.uiFirstPoint = (*ctrl)[i];
        part.vFavLinks.reserve(stretches[i].size());
        if (!stretches[i].empty() && part.vFavLinks.is_alloc_failed()) {
            state->SetError(kErrNoMemory);
            return false;
        }
        for (const CDBTools::TPathLink& l : stretches[i]) {
            TRouteFavLink fav = FavLinkOf(l);
            fav.nPosFromEnd = 0;
            part.vFavLinks.push_back(fav);
        }
        SortFavLinks(part.vFavLinks);
        parts.push_back(std::move(part));
    }
    // The lists are rebuilt on every call, whatever the preferences held.
    favs.resize(parts.size());
    if (favs.size() != parts.size() || favs.is_alloc_failed()) {
        state->SetError(kErrNoMemory);
        return false;
    }
    for (size_t j = 0; j < parts.size(); ++j)
        favs[j].swap(parts[j].vFavLinks);

    pz::vector<pz::shared_ptr<IRouteWaypoint>>& out = state->m_pWaypoints->GetWaypoints();
    DBReader::TLinkAllDataEx link(tools.GetReader());
    const CDBTools::TExternalFilter plain = in.PlainFilter();
    // The expanding search (radius 0) for the nearest accessible link; false when there is none.
    const auto nearest = [&](const pz::Vec2<int>& position) {
        int distance = INT_MAX, segment = INT_MAX;
        if (!tools.FindNearestMapObjects(position, &link, distance, segment, kLinkReadMask, in.pattern, 0, plain) ||
            distance == INT_MAX) {
            state->SetError(MatchingFailure());
            return false;
        }
        return true;
    };
    const auto append = [&](const pz::shared_ptr<CRouteWaypoint>& wp) { return Append(*state, out, wp); };

    uint64 previous = 0;
    bool first = true;
    for (size_t j = 0; j < parts.size(); ++j) {
        const pz::shared_ptr<CRouteWaypoint> created = pz::make_shared<CRouteWaypoint>(0u);
        if (!created)
            return false;
        const pz::Vec2<int> position = (*track)[parts[j].uiFirstPoint];
        if (!nearest(position))
            return false;
        // Consecutive control points on one link make one waypoint.
        if (LinkIdOf(link) == previous)
            continue;
        PlaceOnLink(*created, link, position);
        created->SetCustomFlag(first ? IRouteWaypoint::EFTrackStart : IRouteWaypoint::EFTrackIntermediate);
        created->m_trackPartIndex = int32(j);
        if (!append(created))
            return false;
        previous = LinkIdOf(link);
        first = false;
    }

    const pz::shared_ptr<CRouteWaypoint> destination = pz::make_shared<CRouteWaypoint>(0u);
    if (!destination)
        return false;
    const pz::Vec2<int> last = track->back();
    if (!nearest(last))
        return false;
    // The track ending on the last waypoint's link: that waypoint is the destination. A single
    // waypoint is the start and always gets a destination of its own.
    if (LinkIdOf(link) == previous && out.size() > 1) {
        CRouteWaypoint& end = static_cast<CRouteWaypoint&>(*out.back());
        end.UnsetCustomFlag(IRouteWaypoint::EFTrackIntermediate);
        end.SetCustomFlag(IRouteWaypoint::EFTrackEnd);
        return true;
    }
    PlaceOnLink(*destination, link, last);
    destination->SetCustomFlag(IRouteWaypoint::EFTrackEnd);
    return append(destination);
}
