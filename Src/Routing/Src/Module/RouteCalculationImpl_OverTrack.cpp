// The over-track calculation: segments from track waypoints searched over their part's favourite
// links, other segments like regular ones, all onto one route; then the seams between the track
// parts are cleaned (split links joined, U-turns cut out, track waypoints dropped).
#include <Routing/Module/RouteCalculationModule_OverTrack.h>

#include <DBReader/MapDBReader.h>
#include <Platform/DateTime/Profiler.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteFavLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RoutingParameters.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {
namespace over_track_calc {

constexpr TAlgErrors kErrNotFound = 1;
constexpr TAlgErrors kErrNoMemory = 7;
constexpr TAlgErrors kErrNoLink = 15;
constexpr uint16 kNone = IRCLink::kNoWaypoint;

TAlgErrors MatchingFailure() { return DBReader::CDBReader::IsClientSide() ? kErrNoLink : kErrNotFound; }

// Any one of the three track flags on a segment's start waypoint sends that segment to
// CalculateRouteSegment_OverTrack.
bool OnTrack(const IRouteWaypoint& wp)
{
    return wp.GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate) ||
           wp.GetCustomFlagSet(IRouteWaypoint::EFTrackStart) || wp.GetCustomFlagSet(IRouteWaypoint::EFTrackJoin);
}

CBaseRoute* AsBaseRoute(const pz::shared_ptr<IBaseRoute>& route) { return dynamic_cast<CBaseRoute*>(route.get()); }

// The links the search and the route description make are all calculation links.
CRCLink& Rc(IRCLink* link) { return static_cast<CRCLink&>(*link); }

bool SameLink(const IRCLink* a, const IRCLink* b) { return a->GetUUID() == b->GetUUID(); }

// Shifts a waypoint index down past the waypoints erased before it and leaves the none marker
// alone: with removed 2, index 7 becomes 5.
void Lower(IRCLink* link, uint16 removed)
{
    CRCLink& l = Rc(link);
    if (l.m_nWaypointIndex != kNone)
        l.m_nWaypointIndex = uint16(l.m_nWaypointIndex - removed);
}

// The passes walk the route once and compact it as they go: L[0, w) holds the links kept so far
// (A is the last of them, the one before it the link preceding A), L[r, n) those still to come
// (B is the first); dropped links are deleted at once and the tail is erased at the end, so that
// no erasure shifts the middle of a long route.
struct TCompaction {
    // The walk starts with one link already kept, so the route must not be empty; the passes check
    // for two links first.
    explicit TCompaction(pz::deque<IRCLink*>& links) : L(links), n(links.size()) {}
    // Closing the gap here lets a pass stop at any point: links not yet looked at are moved up
    // behind the kept ones. The deque has its final size only after this has run.
    ~TCompaction()
    {
        while (r < n)
            L[w++] = L[r++];
        L.erase(L.begin() + w, L.end());
    }
    TCompaction(const TCompaction&) = delete;
    TCompaction& operator=(const TCompaction&) = delete;

    size_t Left() const { return w + (n - r); }
    IRCLink* A() const { return L[w - 1]; }
    IRCLink* B() const { return L[r]; }
    // A = B, B = the link after it.
    void Advance() { L[w++] = L[r++]; }
    // Dropping the only kept link leaves w at 0, and Advance must then run before A is read again.
    void DropA() { delete L[--w]; }
    void DropB() { delete L[r++]; }

    pz::deque<IRCLink*>& L;
    const size_t n;
    // w never exceeds r, since a drop lowers w or raises r and Advance moves both; writes
    // therefore never hit an unread link.
    size_t w = 1, r = 1;
};

// The accurate variant: only seams at track waypoints are looked at.
void MergeAccurate(pz::deque<IRCLink*>& links, pz::vector<pz::shared_ptr<IRouteWaypoint>>& W,
                   uint32 uTurnMergeLength)
{
    if (links.size() < 2)
        return;
    TCompaction c(links);
    // Counts the erased waypoints. Indices of links still ahead belong to the old list, so a link
    // is lowered once, when it becomes B.
    uint16 removed = 0;
    while (c.r < c.n) {
        Lower(c.B(), removed);
        CRCLink& A = Rc(c.A());
        CRCLink& B = Rc(c.B());
        const uint16 k = A.m_nWaypointIndex;
        // At a seam the link that ends one part and the link that starts the next carry the same
        // waypoint index. The size test keeps an index beyond the list from being read.
        const bool seam = k != kNone && k == B.m_nWaypointIndex && k < W.size() &&
                          W[k]->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate);
        if (!seam || !SameLink(&A, &B)) {
            c.Advance();
            continue;
        }
        if (A.m_bInverse == B.m_bInverse) {
            // The part boundary split one link: its pieces become one again.
            W.erase(W.begin() + k);
            ++removed;
            A.m_nLengthM += B.m_nLengthM;
            A.m_nWaypointIndex = kNone;
            const bool withC = c.r + 1 < c.n && SameLink(c.L[c.r + 1], &B);
            if (withC) {
                // The third piece is dropped without passing the top of the loop, so its index is
                // lowered by hand: with one waypoint removed, 5 becomes 4.
                const uint16 next = Rc(c.L[c.r + 1]).m_nWaypointIndex;
                A.m_nTurnCost = 0;
                // A link after the seam that reaches no waypoint leaves A reaching none.
                A.m_nWaypointIndex = next == kNone ? kNone : uint16(next - removed);
                c.DropB();
                c.DropB();
            } else {
                A.m_nTurnCost = B.m_nTurnCost;
                c.DropB();
            }
            // The link before A can be the same link too. Without a third piece, A takes over its
            // slot and waypoint index and the old one is deleted; with a third piece, both stay.
            if (c.w >= 2 && SameLink(c.L[c.w - 2], &A)) {
                CRCLink& P = Rc(c.L[c.w - 2]);
                if (withC) {
                    P.m_nLengthM = A.m_nLengthM;
                    P.m_nTurnCost = 0;
                } else {
                    A.m_nWaypointIndex = P.m_nWaypointIndex;
                    delete &P;
                    c.L[c.w - 2] = &A;
                    --c.w;
                }
            }
            // No advance here: A is compared again with what follows, and an index taken from the
            // third piece can make it a seam once more.
            continue;
        }
        // A U-turn at the track waypoint: a short one goes with its waypoint.
        if (A.m_nLengthM + B.m_nLengthM >= uTurnMergeLength) {
            // The two lengths together decide: under a limit of 100, 40 + 50 is cut, while 60 + 40
            // reaches the limit and stays.
            c.Advance();
            continue;
        }
        W.erase(W.begin() + k);
        ++removed;
        if (c.w >= 2)
            Rc(c.L[c.w - 2]).m_nTurnCost = 0;
        c.DropA();
        c.DropB();
        // A = the link that followed them.
        if (c.r >= c.n)
            break;
        // Advance supplies a new A, which is needed when the cut removed the route's first link
        // and w is 0. The link skips the top of the loop this way, so it is lowered here.
        Lower(c.B(), removed);
        c.Advance();
    }
}

// The corridor variant: every split link joined, every back-and-forth cut, nested ones unwound.
void MergeCorridor(pz::deque<IRCLink*>& links, pz::vector<pz::shared_ptr<IRouteWaypoint>>& W)
{
    // Joining has its own scope because the compaction shortens the deque only when it is
    // destroyed, and the second pass reads the size again.
    if (links.size() >= 2) {
        TCompaction c(links);
        while (c.r < c.n) {
            CRCLink& A = Rc(c.A());
            const CRCLink& B = Rc(c.B());
            if (SameLink(&A, &B) && A.m_bInverse == B.m_bInverse) {
                // A stays in place and takes in any number of pieces: 30, 20 and 10 become one
                // link of 60, with the turn cost of the last piece.
                A.m_nLengthM += B.m_nLengthM;
                A.m_nWaypointIndex = kNone;
                A.m_nTurnCost = B.m_nTurnCost;
                c.DropB();
            } else {
                c.Advance();
            }
        }
    }

    if (links.size() >= 2) {
        TCompaction c(links);
        // Cuts A and B; the comparison goes on from the link before them (or the one after them
        // at the route's start). False when fewer than two links remain.
        const auto removePair = [&c]() {
            c.DropA();
            c.DropB();
            if (c.w == 0 && c.r < c.n)
                c.Advance();
            return c.Left() >= 2;
        };
        // After a cut the links on both sides meet, so a nested return is unwound from the inside:
        // 1, 2, 3 followed by inverse 3, inverse 2 and 4 loses the 3s, then the 2s, and 1, 4
        // remain. While this is set, an equal UUID is enough and the direction is not compared.
        bool afterRemoval = false;
        while (c.r < c.n) {
            const IRCLink* A = c.A();
            const IRCLink* B = c.B();
            if (!afterRemoval) {
                if (SameLink(A, B) && A->GetInverse() != B->GetInverse()) {
                    if (!removePair())
                        break;
                    afterRemoval = true;
                } else {
                    c.Advance();
                }
                continue;
            }
            if (!SameLink(A, B)) {
                c.Advance();
                afterRemoval = false;
            } else if (!B->HasWaypoint()) {
                if (!removePair())
                    break;
            } else {
                // B carries a waypoint, so A stays and the run of links with B's UUID goes. The id
                // is copied because the first DropB deletes B.
                const uint64 id = B->GetUUID();
                while (c.r < c.n && c.B()->GetUUID() == id)
                    c.DropB();
                afterRemoval = false;
            }
        }
    }

    W.erase(std::remove_if(W.begin(), W.end(),
                           [](const pz::shared_ptr<IRouteWaypoint>& wp) {
                               return wp->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate);
                           }),
            W.end());
    if (!links.empty()) {
        // The ends are tied to the first and last waypoints that remain: of five waypoints with
        // three intermediate ones, the last link gets index 1. On a one-link route the second
        // write wins.
        Rc(links.front()).m_nWaypointIndex = 0;
        Rc(links.back()).m_nWaypointIndex = uint16(W.size() - 1);
    }
}

} // namespace over_track_calc
} // namespace

using namespace over_track_calc;

// Computes the segments in waypoint order onto one route and stops at the first failure, leaving
// in the collection what earlier segments have added.
bool CRouteCalculationModule_OverTrack::DoTransition(const pz::shared_ptr<TRouteStateVector>& state,
                                                     TOrigRouteData* origRoute)
{
    if (!state || !state->GetRouteCollection())
        return false;
    // Init clears the routes and resets the error, so it runs only for a state that is not yet
    // bound.
    if (m_routeState.get() != state.get() && !Init(state))
        return false;
    CRouteCollectionData* collection = state->GetRouteCollection();
    CRouteProgressData* progress = state->GetProgress();
    if (!state->m_pPreferences || !progress || !state->m_pWaypoints) {
        state->SetError(kErrNotFound);
        return false;
    }
    pz::vector<CRouteWaypoint*> waypoints;
    for (const pz::shared_ptr<IRouteWaypoint>& wp : state->m_pWaypoints->GetWaypoints()) {
        CRouteWaypoint* waypoint = dynamic_cast<CRouteWaypoint*>(wp.get());
        if (!waypoint) {
            state->SetError(kErrNotFound);
            return false;
        }
        waypoints.push_back(waypoint);
    }

    bool truncated = false;
    for (size_t i = 0; i + 1 < waypoints.size(); ++i) {
        CRouteWaypoint* from = waypoints[i];
        CRouteWaypoint* to = waypoints[i + 1];
        CRouteWaypoint* previous = i > 0 ? waypoints[i - 1] : nullptr;
        const bool computed = OnTrack(*from) ? CalculateRouteSegment_OverTrack(uint32(i), *from, *to)
                                             : CalculateRouteSegment(int(i), from, to, previous);
        if (!computed) {
            progress->m_dNumericProgress = 100.0;
            // An abort wins over an error that a segment has set, and a segment's own error wins
            // over not found.
            if (progress->IsAbortOperation())
                state->SetError(TRouteStateVector::kErrAborted);
            else if (state->GetError() == TRouteStateVector::kErrNone)
                state->SetError(kErrNotFound);
            return false;
        }
        // A recalculation computes the first segment only, cut where it joins the old route.
        CBaseRoute* route = collection->GetRoutes().empty() ? nullptr : AsBaseRoute(collection->GetRoutes().back());
        if (origRoute && origRoute->m_pRoute) {
            if (route)
                SearchAndTruncateToMergePosition(*origRoute->m_pRoute, *route, *to, true);
            truncated = true;
            break;
        }
        if (origRoute && !origRoute->m_links.empty()) {
            if (route)
                SearchAndTruncateToMergePosition(origRoute->m_links, *route, *to);
            truncated = true;
            break;
        }
    }
    // Merging erases waypoints from the state's list and may destroy them, so it has to follow the
    // loop, which works on raw pointers to them.
    if (!truncated)
        MergeTrackParts();

    progress->m_dNumericProgress = 100.0;
    collection->m_timestamp.SetUniversalTime();
    state->SetError(TRouteStateVector::kErrNone);
    return true;
}

bool CRouteCalculationModule_OverTrack::CalculateRouteSegment(int index, CRouteWaypoint* from, CRouteWaypoint* to,
                                                              CRouteWaypoint* previous)
{
    pz::MethodBenchmarker scope(PZ_FUNC_NAME, __LINE__);
    return CalculateSegment(index, from, to, previous, false);
}

// Appends one track segment to the last route, or to a new one, in one of two ways: the track's
// own points as a single link, or a search over the part's favourite links. A new route joins the
// collection only after success, so a failure leaves no empty route behind.
bool CRouteCalculationModule_OverTrack::CalculateRouteSegment_OverTrack(uint32 index, CRouteWaypoint& from,
                                                                        CRouteWaypoint& to)
{
    pz::MethodBenchmarker scope(PZ_FUNC_NAME, __LINE__);
    CRouteCollectionData* collection = m_routeState ? m_routeState->GetRouteCollection() : nullptr;
    const IRoutePreferencesData* prefs = m_routeState ? m_routeState->m_pPreferences.get() : nullptr;
    if (!collection || !prefs)
        return false;
    pz::vector<pz::shared_ptr<IBaseRoute>>& routes = collection->GetRoutes();
    pz::shared_ptr<CBaseRoute> route;
    if (!routes.empty())
        route = pz::shared_ptr<CBaseRoute>(routes.back(), AsBaseRoute(routes.back()));
    const bool fresh = !route;
    if (fresh && !(route = MakeRoute()))
        return false;
    CBaseRoute::CRCData* data = route->GetRCData();
    if (!data)
        return false;

    IRoutePreferencesModule::EAccessDirection direction = IRoutePreferencesModule::eAccessBoth;
    // An empty route takes the departure preference. With links present and turning around to be
    // avoided, the direction repeats that of the last link, so an inverse one gives
    // eAccessAgainstFlag; otherwise both directions stay open.
    if (data->m_links.empty())
        direction = IRoutePreferencesModule::EAccessDirection(prefs->GetDepartureDirection());
    else if (prefs->GetAvoidTurnAround())
        direction = data->m_links.back()->GetInverse() ? IRoutePreferencesModule::eAccessAgainstFlag
                                                       : IRoutePreferencesModule::eAccessWithFlag;

    if (from.m_trackPartIndex == -1) {
        // The track's own points, named by the custom id; waypoints also come from online
        // answers, so a range outside the track fails instead of reading past it.
        const TRouteTrackPoints* track = prefs->GetTrack();
        // The low half is the first point and the high half the one past the last:
        // 0x0000000A00000004 means points 4 to 9.
        const uint64 id = from.GetCustomID();
        const size_t lo = uint32(id), hi = uint32(id >> 32);
        if (!track || lo > hi || hi > track->size()) {
            m_routeState->SetError(MatchingFailure());
            return false;
        }
        CRCLink_CustomGeometry* link = new CRCLink_CustomGeometry();
        if (!link) {
            m_routeState->SetError(kErrNoMemory);
            return false;
        }
        link->m_nWaypointIndex = uint16(from.GetEnumeration());
        // An unchanged size shows that push_back failed, and the link must then be deleted here.
        // Once stored it belongs to the route, so the later failure return leaves it alone.
        const size_t before = data->m_links.size();
        data->m_links.push_back(link);
        if (data->m_links.size() == before) {
            delete link;
            m_routeState->SetError(kErrNoMemory);
            return false;
        }
        link->m_customCoords.assign(track->begin() + lo, track->begin() + hi);
        const TRouteElevations* elevs = prefs->GetTrackElevs();
        if (elevs && !elevs->empty()) {
            // One sample each side of the points, where the track has one.
            const size_t first = lo ? lo - 1 : 0;
            size_t last = hi + 1 == elevs->size() ? hi : hi + 1;
            if (last > elevs->size())
                last = elevs->size();
            // Fewer elevations than points can leave nothing to copy: with 5 samples and lo at 8,
            // first is 7 and last is 5, and the link gets no elevations.
            if (first < last)
                link->m_customElevs.assign(elevs->begin() + first, elevs->begin() + last);
        }
        if (link->m_customCoords.size() != hi - lo) {
            m_routeState->SetError(kErrNoMemory);
            return false;
        }
    } else {
        // The favourite links are read from the concrete preferences class, so another
        // implementation of the interface fails here, as does a part index outside the list.
        const CRoutePreferencesData* record = dynamic_cast<const CRoutePreferencesData*>(prefs);
        const TRouteFavLinkParts* favs = record ? record->m_trackFavLinks.get() : nullptr;
        if (!favs || from.m_trackPartIndex < 0 || size_t(from.m_trackPartIndex) >= favs->size()) {
            m_routeState->SetError(MatchingFailure());
            return false;
        }
        const pz::vector<TRouteFavLink>& part = (*favs)[size_t(from.m_trackPartIndex)];
        std::unique_ptr<ISegmentSearch> search = ProduceSearch();
        if (!search)
            return false;
        CRoutingDjkProgress::Info progressInfo;
        progressInfo.m_segmentIndex = int32(index);
        progressInfo.m_progress = m_routeState->GetProgress();
        // Starts with fallback 0, then prepares the same search again with the method it names
        // next, until a route is found or it answers 0. A failed SetInfo ends the loop at once.
        for (uint32 fallback = 0;;) {
            const bool prepared = search->SetInfo(&from, &to, prefs, collection, m_pDBTools, progressInfo,
                                                  m_routeState->m_pTrafficHelper, m_routeState->m_pUserRoadblocks, 0,
                                                  false, direction, fallback, true);
            if (fallback != 0)
                pz::LogHelper(pz::Log::eWarning, "Src/Routing/Src/Module/RouteCalculationImpl_OverTrack", 122,
                              "Routing")
                    .LogA_("<%s><%s> Fallback solution for isolated graphs %u", "Routing", PZ_FUNC_NAME, fallback);
            if (prepared && search->ComputeRouteOverTrack(part, fallback)) {
                // A computed route that cannot be written out is a final failure; no further
                // fallback is tried.
                if (search->GetRoute(true, *route) != 0) {
                    m_routeState->SetError(MatchingFailure());
                    return false;
                }
                break;
            }
            fallback = prepared ? search->GetNextFallbackMethods(fallback) : 0;
            if (fallback == 0)
                return false;
        }
    }

    if (fresh) {
        routes.push_back(route);
        if (routes.empty() || routes.back().get() != route.get()) {
            m_routeState->SetError(kErrNoMemory);
            return false;
        }
    }
    return true;
}

// Edits the route's links and the state's waypoint list in place. True also comes back when links,
// preferences or waypoints are missing and nothing was merged; DoTransition ignores the result.
bool CRouteCalculationModule_OverTrack::MergeTrackParts() const
{
    CRouteCollectionData* collection = m_routeState ? m_routeState->GetRouteCollection() : nullptr;
    if (!collection || collection->GetRoutes().empty())
        return false;
    CBaseRoute* route = AsBaseRoute(collection->GetRoutes().front());
    CBaseRoute::CRCData* data = route ? route->GetRCData() : nullptr;
    const IRoutePreferencesData* prefs = m_routeState->m_pPreferences.get();
    if (!data || !prefs || !m_routeState->m_pWaypoints)
        return true;
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& W = m_routeState->m_pWaypoints->GetWaypoints();
    if (prefs->GetAccurateTrackMatch()) {
        // defaults must live as long as params, which can refer to it.
        const IRoutingParameters::TTrackParams defaults;
        const IRoutingParameters::TTrackParams& params =
            prefs->GetRoutingParameters() ? prefs->GetRoutingParameters()->GetTrackParams() : defaults;
        MergeAccurate(data->m_links, W, params.m_mergeDistance);
    } else {
        MergeCorridor(data->m_links, W);
    }
    return true;
}
