// The next-instruction status: from the current path-link index, where the vehicle stands
// relative to the next two instructions of the route, the held instruction and the restart of the
// guidance on a recalculated route.
//
// Path links run from the destination back to the departure, so the links still ahead of index i
// are i - 1 down to 0; a link's instruction id is the instruction its stretch leads to.
#include <Engine/Navigation/NavigationSys.h>

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/RoutingParams.h>
#include <Routing/WaypointsList.h>

#include <cmath>

namespace {

// Works out, for one position, which instruction comes next, how far off it is and whether the one
// shown so far must stay. The route part settles the path-link index, sums the links ahead up to
// the next instruction, decides on the hold and then writes m_navInfo and m_gpsInfo. m_gpsInfo
// carries values from one position to the next, so the order matters: the old next-instruction id
// and distance are compared before they are overwritten. A position that cannot be placed on the
// route leaves through FillOffRoute, and the values of the road being driven are copied in either
// case.
constexpr int16 kNoWaypoint = 0x7FFF;

// expr is the text of the condition, not the condition itself: the macro reports whenever it is
// reached, so the caller must do the testing.
#define FILL_ASSERT(expr)                                                                          \
    pz::System::Assert(false, expr, pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__)

bool IsExit(uint32 type) { return type == eSE_ExitLeft || type == eSE_Exit; }
bool IsBear(uint32 type) { return type == eSE_BearLeft || type == eSE_BearRight; }

const IRDGuidance* GuidanceOf(const TPathSegmentData& segment)
{
    return segment.m_routeElement ? &segment.m_routeElement->GetGuidance() : nullptr;
}

const pz::vector<DBReader::TLinkName>& NamesOf(const TPathSegmentData& segment)
{
    // The function returns a reference, so a segment without guidance needs a list that outlives
    // the call.
    static const pz::vector<DBReader::TLinkName> none;
    const IRDGuidance* guidance = GuidanceOf(segment);
    return guidance ? guidance->GetAttributes().GetNames() : none;
}

// Order counts, and two empty lists are equal: an unnamed exit and an unnamed road after it
// compare as the same road.
bool SameNames(const pz::vector<DBReader::TLinkName>& a, const pz::vector<DBReader::TLinkName>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].m_uiKind != b[k].m_uiKind || a[k].m_strName.Compare(b[k].m_strName.GetPtr()) != 0 ||
            a[k].m_strPhoneme.Compare(b[k].m_strPhoneme.GetPtr()) != 0)
            return false;
    return true;
}

const IRDRouteLinkAttributes* AttributesOf(const TLinkPathData& link)
{
    return link.m_routeLink ? &link.m_routeLink->GetAttributes() : nullptr;
}

// A link of unknown length (PZ_LONG_MAX) keeps a sum unknown instead of wrapping it.
void AddMetres(int32& sum, int32 metres)
{
    // Added in 64 bits because an int32 addition would overflow before the limits could be
    // applied.
    const int64 total = int64(sum) + int64(metres);
    sum = total >= kNavNone ? kNavNone : total <= INT32_MIN ? INT32_MIN : int32(total);
}

// out = a + b (b may be null), keeping out's own restricted-part tracking.
void SetSum(IRDTimeDistance* out, const IRDTimeDistance& a, const IRDTimeDistance* b)
{
    // Callers pass the raw pointer of a status field that may be unset, in which case there is
    // nothing to fill.
    if (!out)
        return;
    // out is cleared before a and b are read, so it must not be the same object as either of them.
    out->Reset();
    *out += a;
    if (b)
        *out += *b;
}

TNavigationParams FillParams()
{
    // Without a CRoutingParams instance the members keep the values TNavigationParams starts with.
    // The set is read anew for each route fill, so a changed parameter takes effect with the next
    // one.
    TNavigationParams p;
    if (const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance()) {
        p.m_NearTurnSkipDistM = params->GetNearTurnSkipDistM();
        p.m_NearTurnDistM = params->GetNearTurnDistM();
        p.m_MaxMidTurnDistM = params->GetMaxMidTurnDistM();
        p.m_MajorRoadTurnConcatDistM = params->GetMajorRoadTurnConcatDistM();
        p.m_GpsSlowSpeedKmh = params->GetGpsSlowSpeedKmh();
        p.m_DiscardNextPosTurnDistM = params->GetDiscardNextPosTurnDistM();
        p.m_MotorwayTurnConcatDistM = params->GetMotorwayTurnConcatDistM();
        p.m_RampTurnConcatDistM = params->GetRampTurnConcatDistM();
        p.m_RecalcFastSpeedLimitKmh = params->GetRecalcFastSpeedLimitKmh();
        p.m_RecalcFastReactionTimeSec = params->GetRecalcFastReactionTimeSec();
        p.m_RecalcSlowReactionTimeSec = params->GetRecalcSlowReactionTimeSec();
    }
    return p;
}

} // namespace

bool CNavigationSys::FillNavInfo()
{
    if (m_RoutePtr)
        FillRouteNavInfo();
    // Copied after the route part because that part fills an empty m_gpsInfo.strRegion from the
    // next instruction's stretch.
    m_navInfo.nCurrentDrawType = m_gpsInfo.nDrawType;
    m_navInfo.vCurrentNames = m_gpsInfo.vLinkNames;
    m_navInfo.strCurrentRegion = m_gpsInfo.strRegion;
    m_navInfo.bLeftDriveSide = m_gpsInfo.bLeftDriveSide;
    return true;
}

void CNavigationSys::FillOffRoute()
{
    // kNavNone tells the status check that there is no current link. nCircular still describes the
    // last matched link, so losing the route on a roundabout restarts the announcement of the
    // turn.
    CheckNavigationRouteStatus(kNavNone);
    if (m_gpsInfo.nCircular)
        m_gpsInfo.ResetTurnAnnounced(PlatformMs());
}

void CNavigationSys::FillRouteNavInfo()
{
    CGPSInfo& g = m_gpsInfo;
    TNavigationInfo& nav = m_navInfo;
    // These are set back before the first early return, so a position that leaves the route does
    // not keep the values of the previous one. nNextTurnSegID and nDistToNextTurn are left alone
    // on purpose of the hold logic below, which compares them with the new ones.
    g.nNextNextTurnSegID = -1;
    g.nDistBetweenTurns = kNavNone;
    g.nJoinedLink = 0;
    g.nNextDrawType = 0x7F;
    g.nNextRamp = g.nNextMultiLane = 0;
    g.nMajorJunction = 0;
    g.nPhraserDistance = kNavNone;

    const pz::deque<TLinkPathData>& links = *m_RoutePtr->GetPathLinkObj();
    const pz::deque<TPathSegmentData>& segments = *m_RoutePtr->GetPathSegmentObj();
    const int32 N = int32(links.size());
    const int32 S = int32(segments.size());

    // Off the route right after a reset (nothing left to the destination yet): go on from the
    // index remembered last.
    int32 i = g.nNearestPathLinkID;
    if (i == kNavNone) {
        // The comparison with N refuses a remembered index that does not fit the present route.
        if (nav.tdToFinal && nav.tdToFinal->GetDistanceM(IRDTimeDistance::ETDTAll) == 0 && nav.nLastPathLinkID < N) {
            i = nav.nLastPathLinkID;
            g.nNearestPathLinkID = i;
            g.nPolylineSegment = uint32(nav.nLastPolylineSegment);
        }
    } else {
        nav.nLastPathLinkID = i;
        nav.nLastPolylineSegment = int32(g.nPolylineSegment);
    }
    if (i == kNavNone)
        return FillOffRoute();
    // Unsigned: an empty array and a negative index fail too.
    if (uint32(i) >= uint32(N)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> nNearestPathLinkID(%i) >= m_RoutePtr->GetPathLinkSize(%i)!", kLogTag, "FillNavInfo", i, N);
        return FillOffRoute();
    }

    CheckNavigationRouteStatus(i);
    // A running calculation routes from where the waypoint stands (the routing worker reads it):
    // it stays there, beside the departure written with it, until the calculation ends.
    TWayPoint* here = m_RoutePtr->IsRunning() ? nullptr : m_RoutePtr->Waypoints()->GetGPSWaypoint();
    // here is null during a calculation, and the waypoint then keeps its coordinates.
    if (here) {
        here->SetCoordinate(g.ptOnLink);
        here->SetCoordinateOnLink(g.ptOnLink);
    }

    const TNavigationParams p = FillParams();
    const TLinkPathData& P = links[size_t(i)];
    const IRDRouteLink* current = P.m_routeLink.get();
    const IRDRouteLinkAttributes* currentAttributes = AttributesOf(P);
    // An unknown length is reported but does not end the fill: the distance to the instruction
    // comes from the route link's time-distance, not from m_length2.
    if (P.m_length2 == kNavNone) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> FillNavInfo: m_nLinkDist == PZ_LONG_MAX", kLogTag, "FillNavInfo");
        FILL_ASSERT("pathLink.m_nLinkDist != PZ_LONG_MAX");
    }
    // td starts with the part of the current link still to drive and then collects the whole links
    // ahead. At 30 percent progress the current link counts for (100 - 30) / 100 = 0.7 of its time
    // and distance.
    const pz::shared_ptr<IRDTimeDistance> td = IRDTimeDistance::Produce(true);
    if (!td)
        return FillOffRoute();
    // What remains of the current link.
    if (current)
        td->Assign(current->GetTimeDistance(), (100.0 - g.ndProgressOnPolyline) / 100.0);
    else
        td->Assign(0, 0);
    g.nJoinedLink = currentAttributes && currentAttributes->GetJoinedLink() ? 1 : 0;

    int32 s = P.m_elementIndex;
    if (s < 0 || s >= S) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> FillNavInfo: nNextTurnSegID(%i) > m_RoutePtr->GetPathSegmentSize(%i)!", kLogTag,
                   "FillNavInfo", s, S);
        return FillOffRoute();
    }
    // s is the id of the stretch being driven and n the instruction to guide to; they differ
    // around a waypoint. With id 3 a reached waypoint and id 4 the departure after it, a vehicle
    // on either stretch gets n = 3 and s = 4, so the instruction does not change while it crosses
    // the waypoint.
    int32 n = s;
    if (segments[size_t(s)].m_kind == kDepartureType && s > 0) {
        // Of two departures in a row the earlier one is not taken as the next instruction; n then
        // stays on s.
        if (segments[size_t(s - 1)].m_kind != kDepartureType)
            n = s - 1;
    } else if (segments[size_t(s)].m_kind == kWaypointReachedType && s < S - 1) {
        s = s + 1;
    }

    // Walk ahead to the first link past the next instruction.
    g.nPlainLeadIn = 0;
    // nLeadIn starts with the rest of the current link, while nPlainLeadIn starts at zero and
    // counts links ahead.
    g.nLeadIn = int32(td->GetDistanceM(IRDTimeDistance::ETDTAll));
    const uint8 c = current ? current->GetIntermediate() : 0;
    // Stays 0, the link at the destination, when no link ahead belongs to a later instruction.
    int32 a = 0;
    // With i = 5, links 4 and 3 on the stretch of n and link 2 on the next one, td receives links
    // 4 and 3 and a becomes 2. For i = 0 the loop does not run and a is the current link itself.
    for (int32 k = i - 1; k >= 0; --k) {
        const TLinkPathData& L = links[size_t(k)];
        if (L.m_elementIndex != s && L.m_elementIndex != n) {
            a = k;
            break;
        }
        if (L.m_length2 == kNavNone)
            FILL_ASSERT("m_RoutePtr->GetPathLink(zz).m_nLinkDist != PZ_LONG_MAX");
        const IRDRouteLink* link = L.m_routeLink.get();
        if (link) {
            *td += link->GetTimeDistance();
            *td += pz::pair<int, int>(0, link->GetTurnCost());
        }
        // nLeadIn takes the links of the current link's level and nPlainLeadIn those of level 0.
        // From a link of level 2, links of level 2, 1 and 0 with 50, 40 and 20 m add 50 m to the
        // first and 20 m to the second. A link without a route link counts as level 0.
        const uint8 level = link ? link->GetIntermediate() : 0;
        if (level == 0)
            AddMetres(g.nPlainLeadIn, L.m_length2);
        if (level == c)
            AddMetres(g.nLeadIn, L.m_length2);
    }

    const TLinkPathData& A = links[size_t(a)];
    const IRDRouteLinkAttributes* after = AttributesOf(A);
    g.nIntermediate = c;
    g.nIntermediateBear = 0;
    g.nNextDrawType = A.m_mapDrawType;
    g.nNextRamp = after && after->GetRamp() ? 1 : 0;
    g.nNextMultiLane = after && after->GetMultiLane() ? 1 : 0;
    // After the last instruction nothing follows. A can then still lie on the stretch of n, and
    // its id must not be reported as the one after.
    if (n < S - 1) {
        g.nNextNextTurnSegID = A.m_elementIndex;
        g.nNextIntermediate = A.m_routeLink ? A.m_routeLink->GetIntermediate() : 0;
        g.nNextIntermediateFlag = 0;
    } else {
        g.nNextNextTurnSegID = -1;
    }

    const TPathSegmentData& E = segments[size_t(n)];
    const IRDGuidance* G = GuidanceOf(E);
    if (g.nIntermediate != 0 && G) {
        const IRDGuidanceDirection::EDirection direction = G->GetGuidanceDirection().GetDirection();
        if (direction == IRDGuidanceDirection::EDBearLeft || direction == IRDGuidanceDirection::EDBearRight)
            g.nIntermediateBear = g.nIntermediate;
    }

    // Hold the instruction shown so far while guiding an announced route: when the next one moved
    // on, or when an untrusted match comes close to it.
    const bool trusted = g.IsTrusted();
    // A hold outlasts the position that started it, so it begins from the stored state.
    bool holding = g.nHoldTurn != 0;
    int32 h = g.nHeldTurnSegID;
    if (g.nRouteAnnounceState == eAnnounceDone && g.nNavState == eNavGuiding) {
        // nNextTurnSegID is still the previous fill's id here. With 4 shown and n now 5,
        // instruction 4 becomes the held one.
        if (g.nNextTurnSegID < n) {
            holding = true;
            h = g.nNextTurnSegID;
        } else if (!trusted && g.nDistToNextTurn < p.m_NearTurnSkipDistM && g.nNextTurnSegID != kNavNone) {
            holding = true;
            h = g.nNextTurnSegID;
        }
    }
    if (holding) {
        g.nHoldTurn = 1;
        // The held id needs a field of its own because nNextTurnSegID moves on to n further down
        // even during a hold.
        g.nHeldTurnSegID = h;
        // A trusted match off a joined link releases in the same call that started the hold, so 4
        // gives way to 5 at once. With an untrusted match 4 stays until a trusted one comes. A
        // hold on n itself lasts until n has moved past it.
        if (h < n) {
            // On a joined link the junction is not behind yet: release only for a close bear.
            const bool release = g.nJoinedLink == 0 ? trusted
                                                    : IsBear(E.m_kind) && g.nDistToNextTurn < p.m_NearTurnDistM && trusted;
            if (release) {
                // The new instruction has not been spoken yet, so its announcements start over.
                g.ResetTurnAnnounced(PlatformMs());
                holding = false;
                g.nHoldTurn = 0;
            }
        }
    }
    // During a hold ResetAll is skipped, and so is the block further down that writes type,
    // geometry and messages: that is what keeps the held instruction in the status. The counters
    // are cleared because they were taken for the new instruction, not the held one.
    if (holding)
        g.nIntermediate = g.nIntermediateBear = g.nNextIntermediate = g.nNextIntermediateFlag = 0;
    else
        nav.ResetAll();

    // Common values.
    if (g.strRegion.IsEmpty())
        g.strRegion = E.m_region;
    if (!holding && G) {
        // The status keeps a bare pointer into the route's own guidance, so it must not be used
        // after that route data is gone. A numbered roundabout exit without signs borrows those of
        // the following instruction.
        if (G->HasSigns()) {
            nav.pNextSigns = &G->GetSigns();
        } else if (E.m_kind == eSE_RoundaboutExitNumber && n < S - 1) {
            const IRDGuidance* exit = GuidanceOf(segments[size_t(n + 1)]);
            if (exit && exit->HasSigns())
                nav.pNextSigns = &exit->GetSigns();
        }
    }
    // The element holds what remains after its instruction: with 300 m to the instruction and 5200
    // m beyond it, the destination is 5500 m away. Without an element the sum is just the way to
    // the instruction.
    const IRDRouteElement* element = E.m_routeElement.get();
    SetSum(nav.tdToIntermediate.get(), *td, element ? &element->GetNextDestinationTD(true) : nullptr);
    SetSum(nav.tdToFinal.get(), *td, element ? &element->GetFinalDestinationTD(true) : nullptr);
    // Overwritten only now, since the hold decision above needed the previous distance.
    g.nDistToNextTurn = td->GetDistanceM(IRDTimeDistance::ETDTAll);
    g.bNextTurnFlag = 0;
    g.nNextTurnSegID = n;
    g.nNoNextNextTurn = 0;
    g.nDistFromTunnel = kNavNone;

    // At a numbered roundabout exit the road after it is the exit's own only when its names are
    // new: otherwise the instruction after it names the road.
    const TPathSegmentData* nextRoad = &E;
    if (n != S - 1) {
        const TPathSegmentData& F = segments[size_t(n + 1)];
        if (E.m_kind == eSE_RoundaboutExitNumber &&
            (SameNames(NamesOf(E), g.vLinkNames) || SameNames(NamesOf(E), NamesOf(F))))
            nextRoad = &F;
        nav.vNextNextNames = NamesOf(F);
    }
    nav.strNextRegion = nextRoad->m_region;
    nav.vNextNames = NamesOf(*nextRoad);
    // The signed char step turns a type of 0xFF into -1 instead of 255.
    nav.nNextDrawType = int32(static_cast<signed char>(nextRoad->m_mapDrawType));

    int32 t = -1;
    if (g.nNextTurnSegID >= 0 && g.nNextTurnSegID < S)
        t = segments[size_t(g.nNextTurnSegID)].m_linkIndex;
    else
        FILL_ASSERT("m_gpsInfo.nNextTurnSegID >= 0 && m_gpsInfo.nNextTurnSegID < nPathSegmentSize");
    // The loops below run while k > T, so -1 for the last instruction lets them include link 0.
    const int32 T = g.nNextTurnSegID == S - 1 ? -1 : t;
    const bool nextNextValid = g.nNextNextTurnSegID >= 0 && g.nNextNextTurnSegID < S;
    if (g.nNextNextTurnSegID >= S)
        FILL_ASSERT("m_gpsInfo.nNextNextTurnSegID < nPathSegmentSize");

    // u is the link of the instruction after the next and stays -1 during a hold or when there is
    // none.
    int32 u = -1;
    if (nextNextValid && !holding) {
        const TPathSegmentData& E2 = segments[size_t(g.nNextNextTurnSegID)];
        u = E2.m_linkIndex;
        if (E2.m_routeElement)
            SetSum(nav.tdBetweenTurns.get(), E2.m_routeElement->GetTimeDistance(), nullptr);
        else if (nav.tdBetweenTurns)
            nav.tdBetweenTurns->Reset();
        g.nDistBetweenTurns =
            nav.tdBetweenTurns ? int32(nav.tdBetweenTurns->GetDistanceM(IRDTimeDistance::ETDTAll)) : kNavNone;
        if (u < 1)
            g.nNoNextNextTurn = 1;
    } else {
        g.nNoNextNextTurn = 1;
    }
    // If the instruction after the next is the last one, the stretch up to it includes link 0, for
    // the same reason as with T.
    if (u < 1 && g.nNextNextTurnSegID == S - 1)
        u = -1;

    // Metres from the last tunnel link before the next instruction to it. Outside a tunnel (the
    // walk runs for lost positions) it is only worth a look within the mid-turn distance.
    const bool inTunnel = currentAttributes && currentAttributes->GetTunnel();
    if ((inTunnel || nav.bWaitingGPS) && T >= -1 && i < N && T < i) {
        bool seen = false;
        int32 before = 0;
        for (int32 k = i; k > T; --k) {
            const TLinkPathData& L = links[size_t(k)];
            const IRDRouteLinkAttributes* attributes = AttributesOf(L);
            if (attributes && attributes->GetTunnel()) {
                // Each tunnel link starts the count again, so the result is measured from the last
                // one: tunnel, 80 m, tunnel, 50 m gives 50. Without a tunnel the value stays
                // kNavNone.
                g.nDistFromTunnel = 0;
                seen = true;
            } else if (seen) {
                AddMetres(g.nDistFromTunnel, L.m_length2);
            } else {
                AddMetres(before, L.m_length2);
            }
            // before stops growing once a tunnel has been seen, so this limits the search for the
            // first tunnel and not the distance counted after it.
            if (!inTunnel && uint32(before) > p.m_MaxMidTurnDistM)
                break;
        }
    }

    // Two close instructions on a stretch that is multi-lane throughout form a major junction.
    if (uint32(T) < uint32(N) &&
        (uint32(g.nDistBetweenTurns) < 2 * p.m_MajorRoadTurnConcatDistM ||
         g.nDistToNextTurn < p.m_MajorRoadTurnConcatDistM) &&
        u < T) {
        // Links inside an intersection are passed over, and first makes sure that at least one
        // other link was judged. With T = 8 and u = 5, links 8, 7 and 6 are looked at; if 7 is
        // part of an intersection, 8 and 6 must both be multi-lane. A stretch of nothing but
        // intersection links is no major junction.
        bool first = true;
        for (int32 k = T; k > u; --k) {
            const IRDRouteLinkAttributes* attributes = AttributesOf(links[size_t(k)]);
            if (attributes && attributes->GetPartOfIntersection())
                continue;
            if (first) {
                g.nMajorJunction = 1;
                first = false;
            }
            if (!attributes || !attributes->GetMultiLane()) {
                g.nMajorJunction = 0;
                break;
            }
        }
    }

    if (!holding) {
        const bool classZero = currentAttributes && currentAttributes->GetClass() == 0;
        if (g.nNextTurnSegID >= 0) {
            nav.nNextTurnType = E.m_kind;
            nav.pNextGeometry = G ? &G->GetAbstractGeometry(current) : nullptr;
            SetSum(nav.tdToNextTurn.get(), *td, nullptr);
            if (!(G && G->GetAttributes().GetRestrictedAccess())) {
                g.nRestrictedWarnPending = 1;
                nav.bDestinationRestricted = false;
            } else {
                // The restriction is put down to the destination when no later instruction, the
                // destination itself aside, is known to be open. One without guidance does not
                // count as open.
                bool openLater = false;
                for (int32 k = n + 1; k < S && !openLater; ++k) {
                    const IRDGuidance* later = GuidanceOf(segments[size_t(k)]);
                    openLater = later && !later->GetGuidanceDirection().IsDestination() &&
                                !later->GetAttributes().GetRestrictedAccess();
                }
                nav.bDestinationRestricted = !openLater;
            }
            nav.nNextExitNumber = g.nNextExitNumber = E.m_roundaboutExit;
            nav.nNextTurnNumber = g.nIntermediate;
            // The first intermediate road is being passed at speed: count it as behind.
            if (g.nIntermediate != 0 && g.dSpeedKmh > double(p.m_GpsSlowSpeedKmh) &&
                uint32(g.nLeadIn) <= p.m_DiscardNextPosTurnDistM) {
                // Both counters held the same number and step down together, so that a third road
                // becomes the second in the status and in m_gpsInfo.
                --nav.nNextTurnNumber;
                --g.nIntermediate;
            }
            FillMessage(E, nav.strNextMessage);
        }
        // An id past the array was asserted on above; there is nothing to read for it.
        if (nextNextValid) {
            const TPathSegmentData& E2 = segments[size_t(g.nNextNextTurnSegID)];
            const IRDGuidance* G2 = GuidanceOf(E2);
            const IRDRouteLink* at =
                E2.m_linkIndex >= 0 && E2.m_linkIndex < N ? links[size_t(E2.m_linkIndex)].m_routeLink.get() : nullptr;
            nav.nNextNextTurnType = E2.m_kind;
            nav.pNextNextGeometry = G2 ? &G2->GetAbstractGeometry(at) : nullptr;
            g.bNextNextTurnFlag = 0;
            nav.nNextNextExitNumber = E2.m_roundaboutExit;
            nav.nNextNextTurnNumber = g.nNextIntermediate;
            FillMessage(E2, nav.strNextNextMessage);
        }
        // A road number helps only close to the turn. With limits of, say, 400 and 150 m, a
        // lead-in of 300 m of which 200 m are plain keeps the number for an exit or on a class 0
        // road and drops it for another turn.
        if (uint32(g.nLeadIn) > p.m_MotorwayTurnConcatDistM ||
            (!IsExit(E.m_kind) && !classZero && uint32(g.nPlainLeadIn) > p.m_RampTurnConcatDistM))
            nav.nNextTurnNumber = 0;
        const bool nextNextExit = nextNextValid && IsExit(segments[size_t(g.nNextNextTurnSegID)].m_kind);
        const uint32 limit = nextNextExit || classZero ? p.m_MotorwayTurnConcatDistM : p.m_RampTurnConcatDistM;
        if (uint32(g.nDistBetweenTurns) > limit)
            nav.nNextNextTurnNumber = 0;
    }

    // A recalculated route restarts the guidance once the next instruction is at least a reaction
    // time away; a simulation restarts at once.
    const bool multiLane = currentAttributes && currentAttributes->GetMultiLane();
    // The state stays eNavOnRoute while the instruction is too close, and the test is repeated
    // with the next position.
    if (trusted && g.nNavState == eNavOnRoute && g.nJoinedLink == 0) {
        if (g.nProviderType == 2) {
            g.nNavState = eNavRouteStarted;
        } else {
            const double v = g.dSpeedKmh;
            const bool fast = v >= double(p.m_RecalcFastSpeedLimitKmh) || multiLane;
            const double seconds = double(fast ? p.m_RecalcFastReactionTimeSec : p.m_RecalcSlowReactionTimeSec);
            // Speed in km/h over 3.6 is metres per second: 4 s at 90 km/h need 100 m. At
            // standstill the distance is 0 and the guidance restarts at once.
            const double reaction = std::round(seconds * v / 3.6);
            if (double(int32(g.nDistToNextTurn)) >= reaction)
                g.nNavState = eNavRouteStarted;
        }
    }
}

void CNavigationSys::FillMessage(const TPathSegmentData& segment, pz::StringW& message) const
{
    // Emptied first, so that a waypoint that cannot be found leaves no old text behind.
    message.Empty();
    if (segment.m_kind != kWaypointReachedType) {
        message = segment.m_instruction;
        return;
    }
    const pz::deque<TLinkPathData>& links = *m_RoutePtr->GetPathLinkObj();
    const int32 w = segment.m_linkIndex;
    // The last link, at the departure, is left out. With an empty array the bound is -1 and every
    // index is refused.
    if (w < 0 || w >= int32(links.size()) - 1 || links[size_t(w)].m_waypointIndex == kNoWaypoint)
        return;
    if (const TWayPoint* waypoint = m_RoutePtr->Waypoints()->GetWaypoint(links[size_t(w)].m_waypointIndex))
        qorImpl::CNavigationService::FormatWaypointName(*waypoint, message, true);
}
