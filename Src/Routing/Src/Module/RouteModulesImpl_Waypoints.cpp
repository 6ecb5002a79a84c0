/*
 * Places each requested waypoint on a road link and hands the resulting list to the route state,
 * numbered from 0. DoTransition drives it: it checks the state, empties the output list, then
 * attaches waypoints through the batch search, one by one, or through a separate step for
 * over-track, corridor and many-to-many requests. The attach methods rely on ProcessWaypoints or
 * ProcessWaypoint, which search the map database with the access bits that GetAccessFlags derives
 * from the transport mode. The state carries the error code throughout: it is set to unfinished
 * early and cleared only at the end. Waypoints must be added before the transition, which consumes
 * them.
 */
#include <Routing/Module/RouteWaypointModule.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Description/RouteDescriptionImpl.h>

#include <climits>
#include <cmath>

namespace {

// Pipeline errors of this step: unfinished (also a failed search), no link, aborted.
constexpr TAlgErrors kErrUnfinished = TRouteStateVector::kErrWaypointsUnfinished;
constexpr TAlgErrors kErrNoLink = 15;
constexpr TAlgErrors kErrAborted = TRouteStateVector::kErrAborted;

// Compared exactly: a waypoint carrying this value is searched without the heading filter, and the
// departure direction is then not written.
constexpr double kNoHeading = -1.0;
// The nearest-link search: shape points and the routing attributes; radius 0 widens step by step.
constexpr uint16 kLinkReadMask = 0x402;
// Several candidates: three tries, each four times as wide as the one before.
constexpr unsigned int kFirstCandidateRadius = 200;
// The radii tried are 200, 800 and 3200.
constexpr unsigned int kCandidateTries = 3;
// The value the candidate filter and the batch search take.
constexpr unsigned int kFilterValue = 4;
// Two positions on a link are one place when they agree to 1/10,000 of its length.
constexpr double kPlaceResolution = 10000.0;
// The route link's match of a waypoint over the whole link.
constexpr uint32 kMatchFlags = 32;
// A many-to-many request of two waypoints whose last carries this id is an ordinary route.
constexpr uint64 kPairMarker = 0x1FFFFFFFFull;

// The link access word's direction bits: travel only along the points (the reverse heading is not
// offered), only against them (the link's own heading is not offered).
constexpr uint32 kAlongOnly = 0x1;
constexpr uint32 kAgainstOnly = 0x2;

constexpr int kModeCar = 0, kModeTruck = 1, kModePedestrian = 2, kModeBike = 3;
constexpr int kCalculationManyToMany = 1, kCalculationOverTrack = 3;

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Negative input does
// occur, as the lower bound of a heading window can fall below 0.
int RoundHalfAwayFromZero(double v) { return int(std::lround(v)); }

// The pattern sits in the low half and the restriction in the high half, so a plain uint32 cast
// yields the pattern. The pedestrian pair 0x18, 0x8 becomes 0x0000000800000018.
uint64 AccessPair(uint32 pattern, uint32 restriction) { return uint64(restriction) << 32 | pattern; }

uint64 TileLinkId(uint32 tile, uint32 offset) { return uint64(tile) << 32 | offset; }

// The nearest point back into the waypoint's coordinate on link; its altitude stays.
void SetCoordinateOnLinkN(CRouteWaypoint& waypoint, const pz::Vec2<int>& point)
{
    CCoordinate onLink;
    onLink.Assign(waypoint.GetCoordinateOnLink());
    onLink.AssignN(point);
    waypoint.SetCoordinateOnLink(onLink);
}

// The read side has no setter: the pipeline's preferences record takes the direction.
void WriteDepartureDirection(IRoutePreferencesData& preferences, IRoutePreferencesModule::EAccessDirection direction)
{
    // A preferences object of another type is silently left as it is, so the direction is written
    // only when the cast succeeds.
    if (CRoutePreferencesData* data = dynamic_cast<CRoutePreferencesData*>(&preferences))
        data->m_departureDirection = uint32(direction);
}

} // namespace

// ---- Heading window ----

CRouteWaypointModule::THeadingWindow::THeadingWindow(double heading, double accuracy)
    : m_lo(RoundHalfAwayFromZero(heading - accuracy)), m_hi(RoundHalfAwayFromZero(heading + accuracy))
{
    // The shifted bounds cover windows that cross north. Heading 350 with accuracy 20 gives 330 to
    // 370, and m_hiW = 10 lets 5 match; heading 10 with accuracy 20 gives -10 to 30, and m_loW =
    // 350 lets 355 match.
    m_loW = m_lo + 360;
    m_hiW = m_hi - 360;
}

// Brings a heading into 0 to 359, the range the window comparisons work in. Adding 360 first keeps
// small negative values positive, so -1 becomes 359, while 359.6 rounds to 360 and becomes 0.
int CRouteWaypointModule::THeadingWindow::Frame(double heading) { return (RoundHalfAwayFromZero(heading) + 360) % 360; }

// Tests the opposite of h, which must already be framed. For a window of 60 to 120, h = 270
// reverses to 90 and fits; h = 240 reverses to 60 and fits, but h = 300 reverses to 120 and does
// not, since the lower bound is inclusive and the upper one exclusive.
bool CRouteWaypointModule::THeadingWindow::ContainsReversed(int h) const
{
    const int reversed = (h + 180) % 360;
    if (reversed >= m_loW || reversed < m_hiW)
        return true;
    if (reversed < m_lo)
        return false;
    return reversed < m_hi;
}

// ---- Module ----

bool CRouteWaypointModule::AddWaypoint(const pz::shared_ptr<IRouteWaypoint>& waypoint)
{
    // The attach loops dereference the entries without a check, so a null must be refused here.
    if (!waypoint)
        return false;
    if (m_ctWaypoints.size() >= size_t(UINT_MAX))
        pz::System::Assert(false, "m_ctWaypoints.size() < PZ_UINT_MAX", PZ_FUNC_NAME,
                           "Src/Routing/Src/Module/RouteModulesImpl", 119);
    m_ctWaypoints.push_back(waypoint);
    return true;
}

// Returns the search pattern and the restriction mask as one word, which callers split again. An
// unknown mode yields two zero masks.
uint64 CRouteWaypointModule::GetAccessFlags(const IRoutePreferencesData& preferences)
{
    const int mode = preferences.GetTransportMode();
    // Must come before the switch: with restrictions ignored on a track, the usual masks of the
    // mode no longer apply, and cars and trucks search with no access bits at all.
    if (preferences.GetCalculationType() == kCalculationOverTrack && preferences.GetIgnoreRestrictionsOverTrack())
        return mode == kModePedestrian || mode == kModeBike ? AccessPair(0x4000, 0x4000) : AccessPair(0, 0);
    switch (mode) {
    case kModeCar:
        return AccessPair(0x200, 0x200);
    case kModeTruck:
        return AccessPair(0x80, 0x80);
    case kModePedestrian:
        return AccessPair(0x18, 0x8);
    case kModeBike:
        return AccessPair(0x60, 0x20);
    default:
        return AccessPair(0, 0);
    }
}

// Fills one candidate per position, in the same order. True means only that the search ran; the
// caller must still look at each candidate's uiDistance to learn whether a link was found.
bool CRouteWaypointModule::ProcessWaypoints(const pz::vector<pz::Vec2<int>>& positions,
                                            pz::vector<CDBTools::TMapObject>& candidates,
                                            IRoutePreferencesData* preferences)
{
    if (!m_spDBTools || !preferences || candidates.size() < positions.size())
        return false;
    // Held for the call: the batch search decodes into the reader's buffers.
    DBReader::TLinkAllDataEx link(m_spDBTools->GetReader());
    const uint32 pattern = uint32(GetAccessFlags(*preferences));
    return m_spDBTools->FindNearestMapObjects(positions.data(), uint32(positions.size()), candidates.data(), pattern,
                                              kFilterValue);
}

// count is both input and output. With 1, the result goes into the waypoint itself and candidates
// may be null; with 2 or more, the results go into candidates, which needs room for that many, and
// the waypoint stays unchanged. The single search reports "no link" as true with count 0, whereas
// the multiple search reports it as false.
bool CRouteWaypointModule::ProcessWaypoint(CRouteWaypoint* waypoint, CDBTools::TMapObject* candidates,
                                           unsigned int& count, IRoutePreferencesData* preferences,
                                           bool ignoreCustomLink, bool filterCandidates)
{
    if (!waypoint || !preferences)
        return false;
    // The routing engine's start-link filter and a reroute's old links arrive as custom ids.
    if (!ignoreCustomLink && waypoint->GetCustomID() != IRouteWaypoint::GetDefaultCustomID() && count == 1) {
        // No search runs here: the id is taken as the link and the requested coordinate as the
        // point on it. Position and heading on the link keep their former values.
        waypoint->SetLinkUUID(waypoint->GetCustomID());
        waypoint->SetCoordinateOnLink(waypoint->GetCoordinate());
        waypoint->m_orientationOnLink = 0;
        return true;
    }
    if (!m_spDBTools)
        return false;
    CDBTools& tools = *m_spDBTools;
    const uint32 pattern = uint32(GetAccessFlags(*preferences));
    const pz::Vec2<int> position = waypoint->GetCoordinate().Vec2iN();

    if (count >= 2) {
        if (!candidates)
            return false;
        const unsigned int requested = count;
        unsigned int radius = kFirstCandidateRadius;
        for (unsigned int attempt = 0; attempt < kCandidateTries; ++attempt, radius *= 4) {
            // Each try starts from fresh slots, and count is reset too because the search
            // overwrites it with the number found.
            for (unsigned int i = 0; i < requested; ++i)
                candidates[i] = CDBTools::TMapObject();
            count = requested;
            // A failed search ends the call at once; only a search that succeeds with no hits goes
            // on to a wider radius.
            if (!tools.FindNearestMapObjects(position, candidates, count, pattern, radius))
                return false;
            if (count == 0) {
                count = requested;
                continue;
            }
            // A thinning that stops half-way still leaves usable candidates.
            if (filterCandidates)
                tools.FilterNearestMapObjects(candidates, count, pattern, kFilterValue);
            return true;
        }
        return false;
    }

    DBReader::TLinkAllDataEx link(tools.GetReader());
    // INT_MAX in distance doubles as the "nothing found" mark tested after the search.
    int distance = INT_MAX, segment = INT_MAX;
    // The wanted heading arrives in the same field that later receives the link's own heading, so
    // it has to be read before the result is stored.
    const double heading = waypoint->GetHeadingOnLink();
    if (heading != kNoHeading) {
        const THeadingWindow window(heading, preferences->GetHeadingAccuracy());
        const bool pedestrian = preferences->GetTransportMode() == kModePedestrian;
        const CDBTools::TExternalFilter filter = [window, pedestrian](const DBReader::TLinkAllData& l,
                                                                      const CDBTools::TMapObject* object) {
            // Without a map object there is no heading to judge, so the link is accepted.
            if (!object)
                return true;
            const int h = THeadingWindow::Frame(object->dHeading);
            const uint32 access = l.m_uiComposedAttrEx;
            // An against-only link can match only by its reverse heading, and a link with both
            // bits set is refused. Pedestrians skip these direction checks. For a window of 60 to
            // 120, a link heading 270 passes if two-way or against-only, but not if along-only.
            if (!pedestrian && (access & kAgainstOnly))
                return (access & kAlongOnly) ? false : window.ContainsReversed(h);
            if (window.Contains(h))
                return true;
            if (!pedestrian && (access & kAlongOnly))
                return false;
            return window.ContainsReversed(h);
        };
        if (!tools.FindNearestMapObjects(position, &link, distance, segment, kLinkReadMask, pattern, 0, filter))
            return false;
        // If no link fits the heading, the search is repeated without the filter, so the waypoint
        // still gets the nearest link; the departure direction then stays as it was.
        if (distance != INT_MAX) {
            // A link whose own heading fits is left along its points, otherwise against them: with
            // a window of 60 to 120, a link heading 270 gives eAccessAgainstFlag.
            WriteDepartureDirection(*preferences, window.Contains(THeadingWindow::Frame(link.m_dHeadingOnLink))
                                                    ? IRoutePreferencesModule::eAccessWithFlag
                                                    : IRoutePreferencesModule::eAccessAgainstFlag);
        } else if (!tools.FindNearestMapObjects(position, &link, distance, segment, kLinkReadMask, pattern, 0,
                                                CDBTools::TExternalFilter())) {
            return false;
        }
    } else if (!tools.FindNearestMapObjects(position, &link, distance, segment, kLinkReadMask, pattern, 0,
                                            CDBTools::TExternalFilter())) {
        return false;
    }

    // The waypoint is left unplaced, and the caller turns the zero count into its own error.
    if (distance == INT_MAX) {
        count = 0;
        return true;
    }
    waypoint->SetLinkUUID(TileLinkId(link.m_uiTileID, link.m_uiOffset));
    waypoint->SetPositionOnLink(link.m_dPosOnLink);
    waypoint->SetHeadingOnLink(link.m_dHeadingOnLink);
    waypoint->m_orientationOnLink = int32(link.m_uiMatchValue);
    SetCoordinateOnLinkN(*waypoint, link.m_ptMatch);
    count = 1;
    return true;
}

// Replaces the position on the link with the ratio from an exact match of the requested
// coordinate. The link id must already be set. If the link cannot be produced, loaded or matched,
// the earlier position remains.
void CRouteWaypointModule::MeasurePositionOnLink(CRouteWaypoint& waypoint) const
{
    const pz::shared_ptr<IRDRouteLink> link = IRDRouteLink::Produce();
    if (!link)
        return;
    if (!IRDRouteLink::Assign(*link, m_spDBTools.get(), nullptr, waypoint.GetLinkUUID(), 0.0, 100.0, nullptr, nullptr))
        return;
    CRDRouteLink& routeLink = static_cast<CRDRouteLink&>(*link);
    if (routeLink.Match(waypoint.GetCoordinate(), m_spDBTools.get(), kMatchFlags))
        waypoint.SetPositionOnLink(routeLink.GetMatchInformation().GetRatio());
}

// Runs one search per waypoint, each with a single position. A failed search sets no error of its
// own, so the unfinished code from DoTransition stands; a search without a hit sets 15.
bool CRouteWaypointModule::AttachBatch(const pz::shared_ptr<TRouteStateVector>& state,
                                       IRoutePreferencesData* preferences)
{
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& out = state->m_pWaypoints->GetWaypoints();
    for (const pz::shared_ptr<IRouteWaypoint>& added : m_ctWaypoints) {
        CRouteWaypoint* waypoint = static_cast<CRouteWaypoint*>(added.get());
        // A public-transport leg's stop is placed by its solution, not by the road network.
        if (!waypoint->GetSolutionPart() || waypoint->GetCustomFlagSet(IRouteWaypoint::EFNormalWalk)) {
            pz::vector<pz::Vec2<int>> positions;
            pz::vector<CDBTools::TMapObject> candidates;
            positions.push_back(waypoint->GetCoordinate().Vec2iN());
            candidates.push_back(CDBTools::TMapObject());
            // The sizes reveal a push_back that could not get memory, before candidates[0] is
            // relied on.
            const bool allocated = positions.size() == 1 && candidates.size() == 1;
            if (!allocated || !ProcessWaypoints(positions, candidates, preferences))
                return false;
            const CDBTools::TMapObject& found = candidates[0];
            if (found.uiDistance == 0xFFFFFFFFu) {
                state->SetError(kErrNoLink);
                return false;
            }
            waypoint->SetLinkUUID(TileLinkId(found.uiTileId, found.uiLinkOffset));
            waypoint->SetPositionOnLink(found.dPositionOnLink);
            waypoint->SetHeadingOnLink(found.dHeading);
            waypoint->m_orientationOnLink = int32(found.uiSide);
            // The requested position, not the nearest point: the batch caller routes from where it
            // asked.
            CCoordinate onLink;
            onLink.Assign(waypoint->GetCoordinateOnLink());
            onLink.SetLatitude(waypoint->GetCoordinate().GetLatitude());
            onLink.SetLongitude(waypoint->GetCoordinate().GetLongitude());
            waypoint->SetCoordinateOnLink(onLink);
        }
        // Taken before the append, so the number equals the waypoint's index in the list. Stops
        // that skipped the search are numbered and appended as well.
        waypoint->m_enumeration = int32(out.size());
        out.push_back(added);
    }
    return true;
}

bool CRouteWaypointModule::AttachOneByOne(const pz::shared_ptr<TRouteStateVector>& state,
                                          IRoutePreferencesData* preferences, bool ignoreCustomLinks)
{
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& out = state->m_pWaypoints->GetWaypoints();
    for (const pz::shared_ptr<IRouteWaypoint>& added : m_ctWaypoints) {
        CRouteWaypoint* waypoint = static_cast<CRouteWaypoint*>(added.get());
        unsigned int count = 1;
        if (!ProcessWaypoint(waypoint, nullptr, count, preferences, ignoreCustomLinks, false))
            return false;
        if (count == 0) {
            state->SetError(kErrNoLink);
            return false;
        }
        // Two waypoints at one place of one link would make a zero-length leg that the search
        // cannot order; from then on every position is measured exactly.
        CRouteWaypoint* previous = out.empty() ? nullptr : static_cast<CRouteWaypoint*>(out.back().get());
        if (!m_bPreciseLinkPositions) {
            // Example: 0.50002 and 0.50004 both round to 5000 and count as one place, while 0.5000
            // and 0.5002 give 5000 and 5002 and do not.
            if (previous && previous->GetLinkUUID() == waypoint->GetLinkUUID() &&
                RoundHalfAwayFromZero(previous->GetPositionOnLink() * kPlaceResolution) ==
                    RoundHalfAwayFromZero(waypoint->GetPositionOnLink() * kPlaceResolution)) {
                // The previous waypoint is already in the output list, but the list shares the
                // object, so remeasuring it here updates the entry in place.
                MeasurePositionOnLink(*previous);
                MeasurePositionOnLink(*waypoint);
                m_bPreciseLinkPositions = true;
            }
        } else {
            MeasurePositionOnLink(*waypoint);
        }
        waypoint->m_enumeration = int32(out.size());
        out.push_back(added);
        // Checked after each append, so an abort takes effect between two searches, and its code
        // is still in the state when DoTransition returns.
        if (state->m_pProgress && state->m_pProgress->IsAbortOperation()) {
            state->SetError(kErrAborted);
            return false;
        }
    }
    return true;
}

bool CRouteWaypointModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool batch, bool reroute)
{
    // Every path leaves the list empty, a state that is not ready untouched: a module serves one
    // transition.
    struct TEmptyOnExit {
        pz::vector<pz::shared_ptr<IRouteWaypoint>>& list;
        ~TEmptyOnExit() { list.clear(); }
    } emptyOnExit{m_ctWaypoints};
    if (!state || state->GetState() != TRouteStateVector::kStateReady)
        return false;
    // Set in advance so that every early return below already reports a failure; only the last
    // step resets it to 0.
    state->SetError(kErrUnfinished);
    m_spDBTools = state->GetDBReader();
    if (!m_spDBTools || m_ctWaypoints.empty())
        return false;
    IRoutePreferencesData* preferences = state->m_pPreferences.get();
    if (!preferences)
        return false;
    if (!state->m_pWaypoints) {
        state->m_pWaypoints = pz::make_shared<CRouteWaypointData>();
        if (!state->m_pWaypoints)
            return false;
    }
    // A list left from an earlier run would otherwise keep its entries, and numbering would not
    // start at 0.
    state->m_pWaypoints->GetWaypoints().clear();

    bool attached = false;
    if (batch) {
        attached = AttachBatch(state, preferences);
    } else {
        const int type = preferences->GetCalculationType();
        // The marker counts only with exactly two waypoints and on the last one; a longer list
        // with the same id goes to the many-to-many step.
        const bool pairMarker = type == kCalculationManyToMany && m_ctWaypoints.size() == 2 &&
                                m_ctWaypoints.back()->GetCustomID() == kPairMarker;
        if (type == kCalculationOverTrack || (type == kCalculationManyToMany && !pairMarker)) {
            attached = type == kCalculationOverTrack
                           ? (preferences->GetAccurateTrackMatch() ? DoTransition_OverTrack(state, reroute)
                                                                   : DoTransition_OverCorridor(state))
                           : DoTransition_ManyToMany(state);
            // Replaces whatever code the specialised step has set, so a failure in any of them
            // leaves here as 15.
            if (!attached)
                state->SetError(kErrNoLink);
        } else {
            // For a marked pair, custom ids are ignored, because the marker would otherwise be
            // taken as a link id and the search skipped.
            attached = AttachOneByOne(state, preferences, pairMarker);
        }
    }
    if (!attached)
        return false;
    static_cast<CRouteWaypointData&>(*state->m_pWaypoints).m_timestamp.SetUniversalTime();
    state->SetError(0);
    return true;
}
