#pragma once
// What the waypoint steps over a track and within a corridor share: their error codes, what they
// read of the preferences and check before asking any service, favourite records from the
// matching service's links, the favourite filter's lookups, and placing and appending waypoints.
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteFavLink.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointModule.h>
#include <Routing/RoutingParameters.h>

namespace track_steps {

constexpr TAlgErrors kErrNoPath = 1;
constexpr TAlgErrors kErrNoMemory = 7;
constexpr TAlgErrors kErrNoLink = 15;
// The parts of the link record the nearest-link searches decode.
constexpr uint16 kLinkReadMask = 0x402;

inline TAlgErrors MatchingFailure() { return DBReader::CDBReader::IsClientSide() ? kErrNoLink : kErrNoPath; }

inline void AssertTwoControlPoints(const char* function, int line)
{
    pz::System::Assert(false, "TrackCtrlPts.size() >= 2", function, "Src/Routing/Src/Module/RouteModulesImpl", line);
}

// What both steps read of the state's preferences.
struct TTrackInputs {
    // False, with the matching code set, when the track, its control points or the lists the
    // step fills are missing.
    bool Read(TRouteStateVector& state, bool withFlags)
    {
        preferences = state.m_pPreferences.get();
        record = dynamic_cast<CRoutePreferencesData*>(preferences);
        track = preferences ? preferences->GetTrack() : nullptr;
        ctrl = preferences ? preferences->GetTrackCtrlPts() : nullptr;
        if (!record || !track || !ctrl || !record->m_trackFavLinks || (withFlags && !record->m_trackCtrlPtFlags)) {
            state.SetError(MatchingFailure());
            return false;
        }
        const IRoutingParameters* routing = preferences->GetRoutingParameters();
        params = routing ? &routing->GetTrackParams() : &defaults;
        const uint64 access = CRouteWaypointModule::GetAccessFlags(*preferences);
        pattern = uint32(access);
        restriction = uint32(access >> 32);
        return true;
    }
    // At least two control points, all on the track: checked before any service is asked for the
    // n - 1 stretches between them. Otherwise the matching code, with the assertion for too few.
    bool CheckControlPoints(TRouteStateVector& state, const char* function, int line) const
    {
        if (ctrl->size() < 2) {
            AssertTwoControlPoints(function, line);
            state.SetError(MatchingFailure());
            return false;
        }
        for (uint32 c : *ctrl)
            if (c >= track->size()) {
                state.SetError(MatchingFailure());
                return false;
            }
        return true;
    }

    // Accepts a candidate that comes with a map object, refuses a link under the restriction mask.
    CDBTools::TExternalFilter PlainFilter() const
    {
        const uint32 mask = restriction;
        return [mask](const DBReader::TLinkAllData& l, const CDBTools::TMapObject* object) {
            return object || !(l.m_uiComposedAttrEx & mask);
        };
    }
    // Room for a part per control point (7 when the heap refuses it), then the control points'
    // checks.
    template <class P>
    bool ReserveParts(TRouteStateVector& state, pz::vector<P>& parts, const char* function, int line) const
    {
        parts.reserve(ctrl->size());
        if (!ctrl->empty() && parts.is_alloc_failed()) {
            state.SetError(kErrNoMemory);
            return false;
        }
        return CheckControlPoints(state, function, line);
    }

    IRoutePreferencesData* preferences = nullptr;
    CRoutePreferencesData* record = nullptr;
    const TRouteTrackPoints* track = nullptr;
    const TRouteIndexList* ctrl = nullptr;
    IRoutingParameters::TTrackParams defaults;
    const IRoutingParameters::TTrackParams* params = nullptr;
    // The nearest-link searches' access pattern and the filters' restriction mask.
    uint32 pattern = 0, restriction = 0;
};

// A reported cost of 0 would read as "no favourite" to the evaluator's statistics.
inline TRouteFavLink FavLinkOf(const CDBTools::TPathLink& l)
{
    TRouteFavLink fav;
    fav.qwLinkKey = COverTrackFavLinks::KeyOf(l.m_tileId, l.m_linkOffset, l.m_forward);
    fav.dwCost = l.m_distance ? l.m_distance : 1;
    fav.nPosFromEnd = int32(l.m_pointsToEnd);
    return fav;
}

// Ascending unsigned keys: the order the evaluator's binary searches expect.
inline void SortFavLinks(pz::vector<TRouteFavLink>& links)
{
    pz::hsort(links.begin(), links.end(),
              [](const TRouteFavLink& a, const TRouteFavLink& b) { return a.qwLinkKey < b.qwLinkKey; });
}

// Whether the link is a favourite, either way, of the current part or of the previous one (null
// for the first part). find(list, key) is the binary search; it runs over the previous part with
// the direction bit 1, then 0, then over the current part likewise, at most four times.
template <class Find>
bool IsFavourite(const pz::vector<TRouteFavLink>* previous, const pz::vector<TRouteFavLink>& current, uint32 tile,
                 uint32 offset, Find&& find)
{
    const uint64 along = COverTrackFavLinks::KeyOf(tile, offset, true);
    const uint64 against = along & ~uint64(1);
    return (previous && (find(*previous, along) || find(*previous, against))) || find(current, along) ||
           find(current, against);
}

// Numbers the waypoint by the list's size and appends it; false, with 7, when the list cannot
// grow (the waypoint would be lost while the step went on).
inline bool Append(TRouteStateVector& state, pz::vector<pz::shared_ptr<IRouteWaypoint>>& out,
                   const pz::shared_ptr<IRouteWaypoint>& wp)
{
    const size_t before = out.size();
    static_cast<CRouteWaypoint&>(*wp).m_enumeration = int32(before);
    out.push_back(wp);
    if (out.size() != before + 1) {
        state.SetError(kErrNoMemory);
        return false;
    }
    return true;
}

// The id of the link a nearest-link search left in link.
inline uint64 LinkIdOf(const DBReader::TLinkAllData& link) { return uint64(link.m_uiTileID) << 32 | link.m_uiOffset; }

// The waypoint at position, on the link the search found.
inline void PlaceOnLink(CRouteWaypoint& waypoint, const DBReader::TLinkAllData& link, const pz::Vec2<int>& position)
{
    waypoint.SetLinkUUID(LinkIdOf(link));
    waypoint.SetPositionOnLink(link.m_dPosOnLink);
    waypoint.SetHeadingOnLink(link.m_dHeadingOnLink);
    CCoordinate onLink;
    onLink.AssignN(link.m_ptMatch);
    waypoint.SetCoordinateOnLink(onLink);
    CCoordinate at;
    at.AssignN(position);
    waypoint.SetCoordinate(at);
}

} // namespace track_steps
