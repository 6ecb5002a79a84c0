// The regular module's route comparisons: whether an alternative differs enough from the routes
// already kept, the link by which each alternative leaves the others, and where a recalculated
// route joins the route it replaces.
#include <Routing/Module/RouteCalculationModule_Regular.h>

#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RouteDescription.h>

#include <algorithm>

namespace {

typedef pz::deque<IRCLink*> TLinks;

// Alternatives a calculation keeps beside the main route.
constexpr size_t kAltRoutesRouting = 2;
// Shape points in digitised order.
constexpr uint16 kShapePointsMask = 0x402;
constexpr size_t kNoPosition = ~size_t(0);

// One reference route's walk: [0, begin) shared with the candidate's start, [end, size) with its
// end.
struct TReferenceWalk {
    const TLinks* links = nullptr;
    size_t begin = 0;
    size_t end = 0;
    bool active = false;
};

enum class EWalkEnd { eLeft, eLinksRanOut, eReferenceRanOut };

// Walks links from the front, or from the back, beside every given reference at once, comparing
// ids: a reference whose link differs leaves, and the walk ends when none is left (eLeft).
// shared counts the links passed, metres sums their lengths (unsigned 32-bit). An active
// reference that runs out leaves too when runOutLeaves, else it ends the walk.
EWalkEnd WalkCommonPart(const TLinks& links, TReferenceWalk* walks, size_t count, bool fromBack, bool runOutLeaves,
                        size_t& shared, uint32& metres)
{
    for (size_t r = 0; r < count; ++r) {
        walks[r].active = walks[r].links != nullptr;
        if (fromBack)
            walks[r].end = walks[r].active ? walks[r].links->size() : 0;
        else
            walks[r].begin = 0;
    }
    shared = 0;
    metres = 0;
    for (;;) {
        bool active = false;
        for (size_t r = 0; r < count; ++r)
            active = active || walks[r].active;
        if (!active)
            return EWalkEnd::eLeft;
        if (shared == links.size())
            return EWalkEnd::eLinksRanOut;
        const IRCLink* link = links[fromBack ? links.size() - 1 - shared : shared];
        bool kept = false;
        for (size_t r = 0; r < count; ++r) {
            TReferenceWalk& walk = walks[r];
            if (!walk.active)
                continue;
            size_t& at = fromBack ? walk.end : walk.begin;
            const bool out = fromBack ? at == 0 : at == walk.links->size();
            if (out && !runOutLeaves)
                return EWalkEnd::eReferenceRanOut;
            const IRCLink* other = out ? nullptr : (*walk.links)[fromBack ? at - 1 : at];
            if (link && other && other->GetUUID() == link->GetUUID()) {
                fromBack ? --at : ++at;
                kept = true;
            } else {
                walk.active = false;
            }
        }
        if (!kept)
            return EWalkEnd::eLeft;
        metres += link->GetLengthM();
        ++shared;
    }
}

// A set of links as travelled (id and direction), so that a long alternative is set against a
// long middle in one pass over each rather than a scan of the middle per link: linear probing
// over a power-of-two table kept at most half full, which never grows.
class CTravelledLinks {
public:
    // Room for count links.
    explicit CTravelledLinks(size_t count)
    {
        size_t slots = 16;
        while (slots < 2 * count)
            slots *= 2;
        m_slots.resize(slots);
        m_mask = slots - 1;
    }
    void Insert(uint64 id, bool inverse)
    {
        TSlot& slot = m_slots[Find(id, inverse)];
        slot.id = id;
        slot.inverse = inverse;
        slot.used = true;
    }
    bool Contains(uint64 id, bool inverse) const { return m_slots[Find(id, inverse)].used; }

private:
    struct TSlot {
        uint64 id = 0;
        bool inverse = false;
        bool used = false;
    };
    // The slot holding the link, or the free slot where its probe sequence ends.
    size_t Find(uint64 id, bool inverse) const
    {
        // Link ids carry the tile in their high half and the index in their low half: the
        // product spreads both over the bits the mask keeps.
        const uint64 h = (id ^ (inverse ? 0x9E3779B97F4A7C15ull : 0)) * 0xFF51AFD7ED558CCDull;
        size_t at = size_t(h ^ (h >> 32)) & m_mask;
        while (m_slots[at].used && (m_slots[at].id != id || m_slots[at].inverse != inverse))
            at = (at + 1) & m_mask;
        return at;
    }

    pz::vector<TSlot> m_slots;
    size_t m_mask = 0;
};

const TLinks* CalculationLinks(const pz::shared_ptr<IBaseRoute>& route)
{
    const CBaseRoute* base = dynamic_cast<const CBaseRoute*>(route.get());
    CBaseRoute::CRCData* data = base ? base->GetRCData() : nullptr;
    return data ? &data->m_links : nullptr;
}

bool SameLink(const IRCLink* a, uint64 id, bool inverse)
{
    return a && a->GetUUID() == id && a->GetInverse() == inverse;
}

// The waypoint at the engine point, a shape point of the map: no altitude is known there.
CCoordinate CutCoordinate(const pz::Vec2<int>& point)
{
    CCoordinate cut;
    cut.AssignN(point);
    return cut;
}

// Ends the route with links[merge], which reaches `to` at cut. The totals lose what the links
// cut away carried, so that the better-route filters judge the route that is kept; a delay that
// traffic left unknown stays unknown.
void TruncateAt(CBaseRoute::CRCData& data, size_t merge, const CCoordinate& cut, CRouteWaypoint& to)
{
    TLinks& links = data.m_links;
    to.SetAsLinkDest(*links[merge], cut);
    int64 length = 0, time = 0, delayMs = 0;
    for (size_t i = merge + 1; i < links.size(); ++i) {
        length += links[i]->GetLengthM();
        if (const CRCLink* link = dynamic_cast<const CRCLink*>(links[i])) {
            time += link->m_nTravelTimeS;
            delayMs += std::max<int32>(link->m_nTrafficDelayMS, 0);
        }
        delete links[i];
    }
    links.resize(merge + 1);
    if (CRCLink* link = dynamic_cast<CRCLink*>(links[merge]))
        link->m_nWaypointIndex = 1;
    data.m_nLength = int32(std::max<int64>(data.m_nLength - length, 0));
    data.m_nTravelTime = int32(std::max<int64>(data.m_nTravelTime - time, 0));
    if (data.m_nTrafficDelay != -1)
        data.m_nTrafficDelay = int32(std::max<int64>(data.m_nTrafficDelay - delayMs / 1000, 0));
}

} // namespace

bool CRouteCalculationModule_Regular::CheckRouteUnicity(pz::deque<IRCLink*>& candidate, unsigned length,
                                                        const pz::deque<IRCLink*>* reference1,
                                                        const pz::deque<IRCLink*>* reference2, unsigned minUnique) const
{
    if (candidate.empty())
        return false;
    TReferenceWalk walks[2];
    size_t count = 0;
    for (const TLinks* reference : {reference1, reference2})
        if (reference)
            walks[count++].links = reference;

    // Common beginning and common end, the end walked back with every reference active again. A
    // candidate or reference that runs out while shared is no new route.
    size_t first = 0, tail = 0;
    uint32 beginning = 0, ending = 0;
    if (WalkCommonPart(candidate, walks, count, false, false, first, beginning) != EWalkEnd::eLeft)
        return false;
    if (first == candidate.size() || length < minUnique + beginning)
        return false;
    if (WalkCommonPart(candidate, walks, count, true, false, tail, ending) != EWalkEnd::eLeft)
        return false;
    const size_t last = candidate.size() - tail;
    if (length < minUnique + beginning + ending)
        return false;
    // A reference that loops back over its own start shares more than both walks can tell.
    for (size_t r = 0; r < count; ++r)
        if (walks[r].end < walks[r].begin)
            return false;

    // Shared middle: the candidate's links between both ends that the main reference's middle
    // also travels, in the same direction, each counted as often as the candidate travels it.
    uint32 middle = 0;
    const TReferenceWalk& main = walks[0];
    if (reference1 && first < last && main.begin < main.end) {
        CTravelledLinks travelled(main.end - main.begin);
        for (size_t j = main.begin; j < main.end; ++j)
            if (const IRCLink* link = (*main.links)[j])
                travelled.Insert(link->GetUUID(), link->GetInverse());
        for (size_t i = first; i < last; ++i) {
            const IRCLink* link = candidate[i];
            if (link && travelled.Contains(link->GetUUID(), link->GetInverse()))
                middle += link->GetLengthM();
        }
    }
    return minUnique + beginning + ending + middle <= length;
}

void CRouteCalculationModule_Regular::ComputeAlternativeRoutesUniqueIds() const
{
    CRouteCollectionData* pRouteCollection = m_routeState ? m_routeState->GetRouteCollection() : nullptr;
    if (!pRouteCollection)
        return;
    pz::System::Assert(kAltRoutesRouting == 2 && pRouteCollection->GetRoutes().size() <= kAltRoutesRouting + 1,
                       "kAltRoutesRouting == 2 && pRouteCollection->GetRoutes().size() <= kAltRoutesRouting + 1",
                       PZ_FUNC_NAME, __FILE__, __LINE__);
    const pz::vector<pz::shared_ptr<IBaseRoute>>& routes = pRouteCollection->GetRoutes();
    if (routes.empty())
        return;
    if (CBaseRoute* main = dynamic_cast<CBaseRoute*>(routes[0].get())) {
        main->m_linkUniqueUUID = 0;
        main->m_linkUniqueUUIDIsInverse = false;
    }
    for (size_t a = 1; a < routes.size(); ++a) {
        CBaseRoute* alternative = dynamic_cast<CBaseRoute*>(routes[a].get());
        const TLinks* links = CalculationLinks(routes[a]);
        if (!alternative || !links)
            continue;
        // The first alternative is set against the second, every later one against the first.
        TReferenceWalk walks[2];
        walks[0].links = CalculationLinks(routes[0]);
        if (routes.size() > 2)
            walks[1].links = CalculationLinks(routes[a == 1 ? 2 : 1]);
        size_t tail = 0;
        uint32 metres = 0;
        WalkCommonPart(*links, walks, 2, true, true, tail, metres);
        const IRCLink* unique = tail < links->size() ? (*links)[links->size() - 1 - tail] : nullptr;
        alternative->m_linkUniqueUUID = unique ? unique->GetUUID() : 0;
        alternative->m_linkUniqueUUIDIsInverse = unique ? unique->GetInverse() : false;
    }
}

void CRouteCalculationModule_Regular::SearchAndTruncateToMergePosition(
    const pz::deque<TOrigRouteData::TRouteLink>& oldLinks, CBaseRoute& route, CRouteWaypoint& to) const
{
    CBaseRoute::CRCData* data = route.GetRCData();
    if (!data || data->m_links.size() <= 1)
        return;
    TLinks& links = data->m_links;
    // Walking back, both positions end at their earliest matches; the new route's first link,
    // where it leaves the current position, is never a merge.
    size_t allowed = kNoPosition, fallback = kNoPosition;
    for (size_t i = links.size() - 1, j = oldLinks.size(); i > 0 && j > 0; --i, --j) {
        const TOrigRouteData::TRouteLink& old = oldLinks[j - 1];
        if (!SameLink(links[i], old.m_linkId, old.IsInverse()))
            break;
        if (old.IsRecalculationAllowed())
            allowed = i;
        fallback = i;
    }
    const size_t merge = allowed != kNoPosition ? allowed : fallback;
    if (merge == kNoPosition || !m_pDBTools)
        return;

    // The cut is where the merge link's travel ends. Without its shape there is no cut to give
    // the waypoint: the route then keeps its own destination (the toolbox logs the failed read).
    const IRCLink& link = *links[merge];
    DBReader::TLinkAllDataEx shape(m_pDBTools->GetReaderPtr());
    if (!shape.m_pPoints ||
        !m_pDBTools->GetLinkDrawData(uint32(link.GetUUID()), &shape, uint32(link.GetUUID() >> 32), kShapePointsMask) ||
        shape.m_nNumPoints <= 0)
        return;
    const pz::Vec2<int> end = link.GetInverse() ? shape.m_pPoints[0] : shape.m_pPoints[shape.m_nNumPoints - 1];
    TruncateAt(*data, merge, CutCoordinate(end), to);
}

void CRouteCalculationModule_Regular::SearchAndTruncateToMergePosition(const IBaseRoute& oldRoute, CBaseRoute& route,
                                                                       CRouteWaypoint& to, bool seekEnd) const
{
    CBaseRoute::CRCData* data = route.GetRCData();
    const IRouteDescription* description = oldRoute.GetDescription();
    if (!data || data->m_links.size() <= 1 || !description)
        return;
    TLinks& links = data->m_links;
    // A reverse walk: step back, then read the link the iterator stands on.
    IRDRevIterRLEx it = description->rbeginRLEx(IRouteDescription::kRLExWholeRoute);
    const IRDRevIterRLEx end = description->rendRLEx(0);
    if (seekEnd) {
        // The old route may run on past the new destination: start where the new route ends.
        bool found = false;
        while (!found && it != end) {
            const IRDRouteLink* link = (--it).operator->();
            found = link && SameLink(links.back(), link->GetUUID(), link->GetInverse());
        }
        if (!found)
            return;
        // Back to the base after the match, so that the walk below reads it first.
        ++it;
    }
    struct TMatch {
        size_t position = kNoPosition;
        // The last shape point of the matching route link; none when it has no shape.
        bool hasPoint = false;
        pz::Vec2<int> point;
    } allowed, fallback;
    for (size_t i = links.size() - 1; i > 0 && it != end; --i) {
        const IRDRouteLink* link = (--it).operator->();
        if (!link || !SameLink(links[i], link->GetUUID(), link->GetInverse()))
            break;
        TMatch match;
        match.position = i;
        const pz::vector<ICoordinate*>& geometry = link->GetGeometryRaw();
        match.hasPoint = !geometry.empty();
        if (match.hasPoint)
            match.point = geometry.back()->Vec2iN();
        if (link->GetRecalculationAllowed())
            allowed = match;
        fallback = match;
    }
    const TMatch& merge = allowed.position != kNoPosition ? allowed : fallback;
    // A route link without shape gives no cut, as an unreadable map link does in the links form.
    if (merge.position == kNoPosition || !merge.hasPoint)
        return;
    TruncateAt(*data, merge.position, CutCoordinate(merge.point), to);
}
