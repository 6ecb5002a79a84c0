/*
 * Looks for a traffic detour that beats a given route and returns it only where it pays off. A
 * second search yields a whole alternative, which must pass a route-wide gain test before and
 * after short motorway exits in it are replaced by staying on the motorway. The alternative is
 * then walked against the base route, and each stretch where they differ is taken from one or the
 * other by the same kind of test. Link lists hold owning raw pointers, so the steps move links,
 * copy them or null their slots to keep one owner for each.
 */
#include <Routing/Dijkstra/RoutingHighwayDetour.h>

#include <DBTools/DBTools.h>
#include <Engine/Navigation/TrafficHelper.h>
#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Dijkstra/RoutingPathArrayGen.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace RoutingHighwayDetour {

namespace {

// Unchecked downcast: the link must be non-null and really a CRCLink, since nothing here tests it.
CRCLink& Rc(IRCLink* link)
{
    return *static_cast<CRCLink*>(link);
}
const CRCLink& Rc(const IRCLink* link)
{
    return *static_cast<const CRCLink*>(link);
}

// Direction counts: the same UUID travelled the other way is a different link, so opposite
// carriageway use never counts as a common point.
bool SameLink(const IRCLink* a, const IRCLink* b)
{
    return a->GetUUID() == b->GetUUID() && a->GetInverse() == b->GetInverse();
}

// Hands the link to `out`, whose destructor deletes it; the caller must give up its own pointer.
void Append(TMerge& out, IRCLink* link)
{
    out.links.push_back(link);
    out.timeS += Rc(link).m_nTravelTimeS;
    out.delayMS += Rc(link).m_nTrafficDelayMS;
}

// The first detour link from `from` on equal to link; detour.size() when none.
size_t FindInDetour(const pz::deque<IRCLink*>& detour, size_t from, const IRCLink* link)
{
    for (size_t k = from; k < detour.size(); ++k)
        if (SameLink(detour[k], link))
            return k;
    return detour.size();
}

} // namespace

TThresholds ReadThresholds(const ITrafficHelper& traffic)
{
    TThresholds t;
    t.minLenM = traffic.GetMinDetourLenM(0);
    t.minGainS = traffic.GetMinDetourTimeGainS(0);
    t.maxTimeFactor = traffic.GetDetourMaxTravelTimeFactor(0);
    return t;
}

// Extra driving time allowed for a given gain, rounded to whole seconds: factor 0.5 and gain 300
// allow 150.
uint32 FactorOfGain(float factor, uint32 gain)
{
    const double v = double(factor) * double(gain);
    // Written as a negation so that NaN gives 0 as well as zero and negative products.
    if (!(v > 0.0))
        return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32(std::lround(v));
}

// Two conditions must hold: the total with delay drops by at least minGainS, and the pure driving
// time grows by less than the factor's share of that gain. With base 3600 s + 600 s delay, detour
// 3700 s without delay, minGainS 300 and factor 0.5, the gain is 500 and 3700 < 3600 + 250 passes.
// `gain` is optional and written only on success.
bool RouteGainPasses(int32 baseDelayS, int32 baseTimeS, int32 detourDelayS, int32 detourTimeS, const TThresholds& t,
                     uint32* gain)
{
    // A closed link stops its route's timing: the totals leave out every link after it.
    if (detourDelayS == -1 || baseDelayS == -1)
        return false;
    // The sums are those of 32-bit unsigned seconds; only the additions are widened so that a
    // large threshold cannot wrap round into a pass.
    const uint32 baseTotal = uint32(baseDelayS) + uint32(baseTimeS);
    const uint32 detourTotal = uint32(detourDelayS) + uint32(detourTimeS);
    if (uint64(baseTotal) < uint64(detourTotal) + t.minGainS)
        return false;
    // Cannot wrap, because the test above has shown baseTotal to be no smaller. It can still be 0
    // when minGainS is 0, hence the next check.
    const uint32 g = baseTotal - detourTotal;
    if (g == 0 || !(uint64(uint32(detourTimeS)) < uint64(uint32(baseTimeS)) + FactorOfGain(t.maxTimeFactor, g)))
        return false;
    if (gain)
        *gain = g;
    return true;
}

// Finds places where the route leaves a motorway and soon returns to one. Each interval is
// half-open: low is the first exit link, high the motorway link that re-enters. For motorway, exit
// 200 m, exit 300 m, motorway and a minimum of 1000 m, the result is (1, 3). Low is at least 1, as
// an exit needs a motorway link before it; callers rely on that to read low - 1.
pz::deque<pz::Interval<int>> FindArtificialDeviations(const pz::deque<IRCLink*>& links, uint32 exitIndex,
                                                      uint32 minLenM)
{
    pz::deque<pz::Interval<int>> found;
    const size_t k = std::min<size_t>(exitIndex, links.size());
    const IRCLink* prev = nullptr;
    size_t i = 0;
    while (i < k) {
        const IRCLink* link = links[i];
        if (!(prev && Rc(prev).m_nRoutingAttr == kRoadMotorway && Rc(link).m_nRoutingAttr == kRoadMotorwayExit)) {
            prev = link;
            ++i;
            continue;
        }
        // The re-entry may lie beyond the scanned links.
        uint64 length = 0;
        size_t e = i;
        bool waypoint = false;
        for (; e < links.size(); ++e) {
            // Tested before the waypoint, so a stop on the re-entry link itself does not rule the
            // deviation out.
            if (Rc(links[e]).m_nRoutingAttr == kRoadMotorway)
                break;
            if (links[e]->HasWaypoint()) {
                waypoint = true;
                break;
            }
            length += links[e]->GetLengthM();
        }
        if (waypoint) {
            // A stop on the way is where the driver wants to go: the exit is meant.
            prev = links[e];
            i = e + 1;
            continue;
        }
        // No motorway follows up to the end of the route, so no later exit could re-enter either.
        if (e == links.size())
            break;
        if (length < minLenM)
            found.push_back(pz::Interval<int>(int(i), int(e)));
        // The re-entry link becomes the predecessor, so an exit directly after it can start
        // another interval.
        prev = links[e];
        i = e + 1;
    }
    return found;
}

// An empty list is refused, so a search result without links never counts as a motorway
// connection.
bool AllMotorway(const pz::deque<IRCLink*>& links)
{
    if (links.empty())
        return false;
    for (const IRCLink* l : links)
        if (Rc(l).m_nRoutingAttr != kRoadMotorway)
            return false;
    return true;
}

// The caller owns the copy.
CRCLink* CopyLink(const IRCLink& link)
{
    return new CRCLink(static_cast<const CRCLink&>(link));
}

// All or nothing: the new list is built in `out` while `links` keeps its pointers, and only a
// complete result is swapped in. On failure the changed exit links get their old values back, the
// copies are deleted, and timeS and delayMS stay unwritten.
bool ApplyDeviationFixes(pz::deque<IRCLink*>& links, const pz::deque<TFix>& fixes,
                         const std::function<bool(CRCLink&)>& timeLink, int64& timeS, int64& delayMS)
{
    struct TTouched {
        CRCLink* link;
        int32 turnCost, timeS;
    };
    std::vector<TTouched> touched;
    std::vector<CRCLink*> made;
    const auto fail = [&]() {
        for (const TTouched& t : touched) {
            t.link->m_nTurnCost = t.turnCost;
            t.link->m_nTravelTimeS = t.timeS;
        }
        for (CRCLink* c : made)
            delete c;
        return false;
    };

    pz::deque<IRCLink*> out;
    int64 time = 0, delay = 0;
    size_t p = 0;
    const auto take = [&](IRCLink* l) {
        out.push_back(l);
        time += Rc(l).m_nTravelTimeS;
        delay += Rc(l).m_nTrafficDelayMS;
    };
    for (const TFix& fix : fixes) {
        const size_t s = size_t(fix.first.low), e = size_t(fix.first.high);
        const CBaseRoute::CRCData* rc = fix.second ? fix.second->GetRCData() : nullptr;
        // Fixes come in order, each after an exit link of its own, and hold the exit and the
        // re-entry pieces at least.
        if (fix.first.low < 1 || s < p + 1 || e > links.size() || e < s || !rc || rc->m_links.size() < 2)
            return fail();
        for (; p < s; ++p)
            take(links[p]);
        CRCLink& exit = Rc(out.back());
        touched.push_back({&exit, exit.m_nTurnCost, exit.m_nTravelTimeS});
        const int32 turn = rc->m_links.front()->GetTurnCost();
        // Travel time includes the turn cost, so the old turn is exchanged for the new one: 20 s
        // with a turn of 5 becomes 15 s with a turn of 0.
        exit.m_nTravelTimeS += turn - exit.m_nTurnCost;
        // take() has already added this link with its old time, so the sum needs the same
        // correction.
        time += int64(turn) - exit.m_nTurnCost;
        exit.m_nTurnCost = turn;
        // The first and last pieces lie on the exit and re-entry links, which the route already
        // holds; only those between are copied. A fix of exactly two pieces adds none.
        for (size_t k = 1; k + 1 < rc->m_links.size(); ++k) {
            CRCLink* c = CopyLink(*rc->m_links[k]);
            made.push_back(c);
            if (!timeLink(*c))
                return fail();
            take(c);
        }
        p = e;
    }
    for (; p < links.size(); ++p)
        take(links[p]);
    // Nothing can fail from here on. Only the replaced links are deleted; the others are now
    // shared with `out` and must survive the swap.
    for (const TFix& fix : fixes)
        for (int k = fix.first.low; k < fix.first.high; ++k) {
            delete links[size_t(k)];
            links[size_t(k)] = nullptr;
        }
    links.swap(out);
    timeS = time;
    delayMS = delay;
    return true;
}

TMerge::~TMerge()
{
    for (IRCLink* l : links)
        delete l;
}

// Passes ownership to the caller and leaves the list empty, so the destructor deletes nothing.
pz::deque<IRCLink*> TMerge::Release()
{
    pz::deque<IRCLink*> l;
    l.swap(links);
    return l;
}

// Accepted and common links move out of `detour`, leaving null slots, while kept base stretches
// are copied. The base route stays intact, and the caller may delete whatever remains in `detour`.
void MergeStretches(const pz::deque<IRCLink*>& base, pz::deque<IRCLink*>& detour, const TThresholds& t, TMerge& out)
{
    size_t o = 0, d = 0;
    // The base route's turn cost out of the last common link: a kept base stretch after it
    // turns there as the base route does.
    int64 pending = -1;
    while (o < base.size() && d < detour.size()) {
        if (SameLink(base[o], detour[d])) {
            Append(out, detour[d]);
            // Nulled slots always lie before d, and the searches start at d, so they are not
            // dereferenced again.
            detour[d] = nullptr;
            pending = base[o]->GetTurnCost();
            ++o;
            ++d;
            continue;
        }
        const size_t o0 = o, d0 = d;
        int64 baseTime = 0, baseDelay = 0;
        // Advances along the base until one of its links turns up in the rest of the detour. For
        // base A B C D and detour A X Y D, the stretches compared are B C and X Y, and D is the
        // rejoin.
        size_t match = FindInDetour(detour, d0, base[o]);
        bool tails = false;
        while (match == detour.size()) {
            baseTime += Rc(base[o]).m_nTravelTimeS;
            baseDelay += Rc(base[o]).m_nTrafficDelayMS;
            if (++o == base.size()) {
                // The two never rejoin: their tails are compared.
                tails = true;
                break;
            }
            match = FindInDetour(detour, d0, base[o]);
        }
        int64 detourTime = 0, detourDelay = 0;
        bool closed = false;
        for (size_t k = d0; k < match; ++k) {
            detourTime += Rc(detour[k]).m_nTravelTimeS;
            if (Rc(detour[k]).m_nTrafficDelayMS < 0)
                closed = true;
            else
                detourDelay += Rc(detour[k]).m_nTrafficDelayMS;
        }
        // Milliseconds are divided after summing, so two delays of 1500 and 1700 ms count as 3 s
        // rather than 2.
        const int64 baseTotal = baseDelay / 1000 + baseTime, detourTotal = detourDelay / 1000 + detourTime;
        int64 gain = 0;
        bool take = !closed && baseTotal >= detourTotal + int64(t.minGainS);
        if (take) {
            gain = baseTotal - detourTotal;
            // The upper bound on the gain keeps the cast to uint32 from cutting it off.
            take = gain != 0 && gain <= int64(0xFFFFFFFFu) &&
                   detourTime < int64(FactorOfGain(t.maxTimeFactor, uint32(gain))) + baseTime;
        }
        if (take) {
            for (size_t k = d0; k < match; ++k) {
                Append(out, detour[k]);
                detour[k] = nullptr;
            }
            out.gainS += uint32(gain);
            out.accepted = true;
        } else {
            // The last common link came from the detour and carries its turn. If the base turn
            // costs 3 instead of 8, both the link's time and the running total drop by 5. Before
            // the first common link there is nothing to adjust.
            if (pending != -1 && !out.links.empty()) {
                CRCLink& last = Rc(out.links.back());
                const int64 delta = pending - last.m_nTurnCost;
                last.m_nTravelTimeS = int32(last.m_nTravelTimeS + delta);
                out.timeS += delta;
                last.m_nTurnCost = int32(pending);
            }
            for (size_t k = o0; k < o; ++k)
                Append(out, CopyLink(*base[k]));
        }
        // o already stands on the rejoining link, so the next pass sees a common link on both
        // sides.
        d = match;
        if (tails)
            break;
    }
}

} // namespace RoutingHighwayDetour

namespace {

using namespace RoutingHighwayDetour;

void PlaceAtNode(CRouteWaypoint& wp, const CRCLink& link, double position, const DBReader::TLinkRoutingData& rec)
{
    wp.SetLinkUUID(link.GetUUID());
    wp.SetPositionOnLink(position);
    const pz::Vec2<int>& node = link.GetInverse() ? rec.ptEnd : rec.ptStart;
    // Degrees from map units; no altitude.
    CCoordinate c;
    c.AssignN(node);
    wp.SetCoordinate(c);
    wp.SetCoordinateOnLink(c);
}

IRoutePreferencesModule::EAccessDirection Access(int direction)
{
    return IRoutePreferencesModule::EAccessDirection(direction);
}

} // namespace

// Returns an empty pointer when a prerequisite is missing, a search fails or no stretch is worth
// taking; `route` is only read.
pz::shared_ptr<CBaseRoute> CRoutingPathArrayGen::AccurateSearchForHighwayTrafficDetour(CBaseRoute& route)
{
    ITrafficHelper* traffic = m_linkEval ? m_linkEval->GetTraffic() : nullptr;
    if (!traffic || !m_pPrefs || !m_pDBTools || !m_pStartWp || !m_pDestWp || !route.HasRCData())
        return pz::shared_ptr<CBaseRoute>();
    const TThresholds t = ReadThresholds(*traffic);
    const CBaseRoute::CRCData& base = *route.GetRCData();

    CDetourPrefs prefs(*m_pPrefs);
    CRouteCollectionData collection;
    std::unique_ptr<CRoutingDijkstra> search(new CRoutingDijkstra());
    CRoutingDjkProgress::Info progress;
    progress.m_segmentIndex = 0;
    // No progress object: the search's own limits bound it.
    progress.m_progress = nullptr;
    if (!search || !search->SetInfo(m_pStartWp, m_pDestWp, &prefs, &collection, m_pDBTools, progress, traffic,
                                    m_linkEval->GetRoadblocks(), 0, m_bVerifyShortcuts,
                                    Access(prefs.GetDepartureDirection()), 0, false) ||
        !search->ComputeRoute(0))
        return pz::shared_ptr<CBaseRoute>();
    pz::shared_ptr<CBaseRoute> detour = pz::make_shared<CBaseRoute>();
    if (!detour || search->GetRoute(true, *detour) != 0 || !detour->HasRCData())
        return pz::shared_ptr<CBaseRoute>();
    search.reset();

    CBaseRoute::CRCData* rc = detour->GetRCData();
    // Done first because it costs little and spares the deviation searches for a detour that
    // already loses.
    if (!RouteGainPasses(base.m_nTrafficDelay, base.m_nTravelTime, rc->m_nTrafficDelay, rc->m_nTravelTime, t))
        return pz::shared_ptr<CBaseRoute>();
    if (!CheckAndFixHighwayArtificialDeviations(*detour))
        return pz::shared_ptr<CBaseRoute>();
    // The fixes may have rewritten the detour's time and delay through `rc`, so the earlier
    // verdict no longer holds.
    if (!RouteGainPasses(base.m_nTrafficDelay, base.m_nTravelTime, rc->m_nTrafficDelay, rc->m_nTravelTime, t))
        return pz::shared_ptr<CBaseRoute>();

    TMerge merged;
    MergeStretches(base.m_links, rc->m_links, t, merged);
    // Without an accepted stretch the merge holds nothing better than the base; `merged` then
    // frees its links itself.
    if (!merged.accepted)
        return pz::shared_ptr<CBaseRoute>();
    // Frees the rejected detour links; slots moved into `merged` are null, and deleting null does
    // nothing.
    for (IRCLink* l : rc->m_links)
        delete l;
    rc->m_links = merged.Release();
    rc->m_nTravelTime = int32(merged.timeS);
    rc->m_nTrafficDelay = int32(merged.delayMS / 1000);
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Detour found: time gain %u sec", "Routing", PZ_FUNC_NAME, merged.gainS);
    return detour;
}

// True means the route is usable, whether or not anything was replaced; false makes the caller
// drop the detour. A failed database read ends the whole check, while a failed search only leaves
// that one deviation as it is.
bool CRoutingPathArrayGen::CheckAndFixHighwayArtificialDeviations(CBaseRoute& route)
{
    ITrafficHelper* traffic = m_linkEval ? m_linkEval->GetTraffic() : nullptr;
    if (!traffic || !m_pPrefs || !m_pDBTools)
        return false;
    CBaseRoute::CRCData* rc = route.GetRCData();
    if (!rc)
        return false;
    // These indices refer to the current link list, which must stay unchanged until
    // ApplyDeviationFixes has used them.
    const pz::deque<pz::Interval<int>> candidates =
        FindArtificialDeviations(rc->m_links, rc->m_nAvoidAreaExitIndex, traffic->GetMinDetourLenM(0));

    pz::deque<TFix> fixes;
    std::unique_ptr<CRoutingDijkstra> search;
    for (const pz::Interval<int>& c : candidates) {
        const CRCLink& exit = *static_cast<const CRCLink*>(rc->m_links[size_t(c.low - 1)]);
        const CRCLink& reentry = *static_cast<const CRCLink*>(rc->m_links[size_t(c.high)]);
        DBReader::TLinkRoutingData exitRec{}, reentryRec{};
        if (!m_pDBTools->ReadLinkRouteData(&exitRec, int64(exit.GetUUID())) || !DBReader::HasRoutingData(exitRec) ||
            !m_pDBTools->ReadLinkRouteData(&reentryRec, int64(reentry.GetUUID())) ||
            !DBReader::HasRoutingData(reentryRec))
            return false;
        CRouteWaypoint start(0), dest(0);
        // The search runs from the exit link's far end to the re-entry link's near end in travel
        // direction, which is why the two positions mirror each other for inverse links.
        PlaceAtNode(start, exit, exit.GetInverse() ? 0.0 : 1.0, exitRec);
        PlaceAtNode(dest, reentry, reentry.GetInverse() ? 1.0 : 0.0, reentryRec);
        CFixPrefs prefs(*m_pPrefs, reentry.GetInverse() ? 2 : 1);
        CRouteCollectionData collection;
        if (!search)
            search.reset(new CRoutingDijkstra());
        CRoutingDjkProgress::Info progress;
        progress.m_segmentIndex = 0;
        progress.m_progress = nullptr;
        if (!search || !search->SetInfo(&start, &dest, &prefs, &collection, m_pDBTools, progress, nullptr,
                                        m_linkEval->GetRoadblocks(), 0, false, Access(exit.GetInverse() ? 2 : 1), 0,
                                        false) ||
            !search->ComputeRoute(0))
            continue;
        pz::shared_ptr<CBaseRoute> fix = pz::make_shared<CBaseRoute>();
        // A connection using any other road type means that the motorway does not lead straight
        // on, so the exit was needed.
        if (!fix || search->GetRoute(true, *fix) != 0 || !fix->HasRCData() || !AllMotorway(fix->GetRCData()->m_links))
            continue;
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> %lu", "Routing", PZ_FUNC_NAME, (unsigned long)exit.GetUUID());
        fixes.push_back(TFix(c, fix));
    }
    search.reset();
    if (fixes.empty())
        return true;

    int64 timeS = 0, delayMS = 0;
    if (!ApplyDeviationFixes(
            rc->m_links, fixes, [this](CRCLink& l) { return SetTravelTimeAndDelay(l, nullptr); }, timeS, delayMS))
        return false;
    rc->m_nTravelTime = int32(timeS);
    rc->m_nTrafficDelay = int32(delayMS / 1000);
    return true;
}
