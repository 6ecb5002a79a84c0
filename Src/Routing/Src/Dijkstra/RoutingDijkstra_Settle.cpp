// Link settling: a popped queue entry becomes its directed link's settled edge when it improves
// on what its side knew, with the link's cost, its turn from the predecessor and the penalties of
// its restriction kinds; the links that may follow it are queued.
#include <Routing/Dijkstra/RoutingDijkstra.h>

#include <Platform/IO/Log.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingUFUtil.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <cstddef>
#include <cstring>

namespace {

// The verdict that refuses a link for the way the search passes through it.
constexpr uint32 kVerdictBlocked = 8;
constexpr uint32 kLinkWordMask = 0x7FFFFFFF;
// The queue bits of the three kinds: inside a stretch of each, and a link not of it further on.
constexpr uint16 kQueueInsideKinds = kQueueInRestricted | kQueueInNoRouting | kQueueInAvoided;
constexpr uint16 kQueueLaterNotKinds =
    kQueueLaterNotRestricted | kQueueLaterNotNoRouting | kQueueLaterNotAvoided;

// Levels 0 and 1, or no class at all (255): what the enter-traffic penalty takes for a major road.
bool IsMajorRoad(const DBReader::TLinkRoutingData& rec)
{
    return rec.nbRoadClass < 2 || rec.nbLinkDrawType == 255;
}

// The turn cost the dead-end U-turn's own connection entry carries.
constexpr uint8 kUTurnTurnCost = 20;
// The U-turn is offered only while a side is young: a dead end near a waypoint.
constexpr uint32 kUTurnMaxQueued = 10;
constexpr uint32 kUTurnMaxRead = 99;

// The three restriction kinds of a link: the queue bit saying the path is inside such a link, the
// bit saying a link not of the kind lies between this one and the destination, the verdict bit
// (which is also the penalty kind asked for) and the fallback method that permits entering.
struct TRestrictionKind {
    uint16 inside;
    uint16 laterNot;
    IRoutingParameters::TRestriction kind;
    uint32 method;
};
constexpr TRestrictionKind kRestrictionKinds[] = {
    {kQueueInRestricted, kQueueLaterNotRestricted, IRoutingParameters::eRestrictionRestricted, kFallbackEnterRestricted},
    {kQueueInNoRouting, kQueueLaterNotNoRouting, IRoutingParameters::eRestrictionNoRouting, kFallbackEnterNoRouting},
    {kQueueInAvoided, kQueueLaterNotAvoided, IRoutingParameters::eRestrictionAvoided, kFallbackEnterAvoided},
};

} // namespace

void CRoutingDijkstra::PrefetchTop(bool forward)
{
    if (const SQueuedEdge* top = GetPQ(forward)->Top()) {
        m_linkRecords.Prefetch(top->m_id.GetLinkId());
        m_hashTable.PrefetchLink(top->m_id);
    }
}

void CRoutingDijkstra::TakeRecord(CRutLinkRecordCache::THead& head)
{
    if (!head.kept)
        return;
    CRutLinkRecordCache::CopyOut(head, m_linkData);
    head = CRutLinkRecordCache::HeadOf(m_linkData);
}

bool CRoutingDijkstra::DoDijkstra_SettleLink(bool forward, SQueuedEdge& entry, SSetlEdge*& settled, uint32 methods)
{
    settled = nullptr;
    if (!LinkReadAllowed(forward, entry.m_level))
        return false;
    // The edge's slot and its predecessor's are cache misses in a large table: loaded while the
    // record is read (a null predecessor is no fault for a prefetch).
    m_hashTable.PrefetchLink(entry.m_id);
    _rut_ht::Prefetch(entry.m_prev);
    // A shortcut already reached the other way round as cheaply is not read: its components
    // were, or will be, travelled from the other end.
    const bool shortcut = m_pUFUtil->IsUnifiedLevel(entry.m_id);
    if (shortcut) {
        SSetlEdge* reverse = m_hashTable.Find(entry.m_id.Opposite());
        if (reverse && reverse->GetCost(forward) <= entry.m_cost)
            return false;
    }

    // A kept record is looked at where it lies up to the stale test; only an entry that goes on
    // takes its copy into m_linkData.
    DBReader::TLinkRoutingData& rec = m_linkData;
    const uint64 linkId = entry.m_id.GetLinkId();
    CRutLinkRecordCache::THead head;
    if (!(m_pTools && m_linkRecords.Find(linkId, head))) {
        if (!ReadLinkRouteData(&rec, linkId, false))
            return false;
        head = CRutLinkRecordCache::HeadOf(rec);
    }
    if (uint32(head.linkId) == 0x7FFFFFFFu) { // no routing data
        ++m_missingDataCount;
        return false;
    }
    m_limits.OnReadLink(forward, head.roadClass);
    // A shortcut whose components the map cannot give counts as missing data.
    if (m_verifyShortcuts && shortcut) {
        TakeRecord(head);
        const CDBTools::TUFValidity validity = m_pTools->VerifyUFLink(&rec, int64(linkId));
        if (validity == 1 || (validity == 2 && !m_pUFUtil->VerifyUFLinkComponents(rec))) {
            ++m_missingDataCount;
            return false;
        }
    }

    // The node the link was entered at: a predecessor found among the link's connections tells,
    // otherwise the queued direction does. Travelling first to second, the forward side enters at
    // the first node and the backward side, running against travel, at the second (read the
    // forward way on both sides, a backward U-turn would come back as the edge it turned from).
    // The direction is then rewritten to the one the link is travelled in.
    const uint32 firstCount = head.startCount;
    const uint32 connCount = firstCount + head.endCount;
    const DBReader::TLinkConnectedLinks* const conns = head.connections;
    uint32 fromConn = connCount; // the predecessor's connection; connCount: none
    const bool queuedAtFirst = forward == entry.m_id.IsFirstToSecond();
    bool enteredAtFirst = queuedAtFirst;
    if (entry.m_prev) {
        const SEdgeDirID& prevId = entry.m_prev->m_id;
        const int unified = m_pUFUtil->GetUnifiedLevel();
        const int lq = entry.m_id.GetTileLevel();
        const int lp = prevId.GetTileLevel();
        if (lq != unified || (lp == unified && ((entry.m_id.m_linkDir ^ prevId.m_linkDir) & 3) == 0)) {
            const uint32 prevWord = prevId.m_linkDir & kLinkWordMask;
            uint32 s = 0;
            while (s < connCount && (conns[s].unOffset != prevWord || conns[s].unTileId != prevId.m_tileId))
                ++s;
            if (s < connCount) {
                fromConn = s;
                enteredAtFirst = s < firstCount;
            } else {
                // A U-turn on the link itself enters it where its queued direction says.
                enteredAtFirst = prevId.GetLinkId() == linkId && queuedAtFirst;
            }
        } else {
            // A shortcut entered from a map link (or from one of another selector) is entered by
            // the end its queued flag names, on either side.
            enteredAtFirst = entry.m_id.IsFirstToSecond();
        }
        const bool dir = forward ? enteredAtFirst : !enteredAtFirst;
        // Both words in one store: the table's probe reads them as one value next, and a load
        // across a narrower store just made waits for it to retire.
        uint64 idWords;
        static_assert(sizeof idWords == sizeof entry.m_id, "an id is two words");
        std::memcpy(&idWords, &entry.m_id, sizeof idWords);
        const uint64 dirBit = uint64(SEdgeDirID::kDirBit) << (8 * offsetof(SEdgeDirID, m_linkDir));
        idWords = dir ? idWords | dirBit : idWords & ~dirBit;
        std::memcpy(static_cast<void*>(&entry.m_id), &idWords, sizeof idWords);
    }

    // The edge is looked up before the link is priced (and created after, if the restrictions
    // let the path in). Costs only grow along a link, every addend being unsigned, so an entry
    // that starts at or above what its side holds at the link's end cannot improve it: where
    // pricing leaves nothing behind, it is dropped unpriced, the search going on as if the
    // pricing and the restriction checks had run. A newest table without room (a table to open
    // first) and a blocked manoeuvre path to hand back take the whole way.
    bool found = false;
    SSetlEdge* edge = nullptr;
    const bool probed = m_hashTable.NewestHasRoom();
    if (probed) {
        edge = m_hashTable.Probe(entry.m_id, found);
        if (found && m_dropStaleUnpriced && edge->GetCost(forward) <= entry.m_cost &&
            !((edge->m_flags & kSetlExt) && edge->m_ext->m_cdmBlockMark != 0)) {
            m_pCDMEval->UpdateVPElappsedTimeOrDistance(forward, entry.m_cost);
            return false;
        }
    }

    TakeRecord(head);
    // The node the link is left at: its estimate's memo slot is a cache miss in a long search.
    if (m_pAStar)
        m_pAStar->PrefetchEstimate(enteredAtFirst ? rec.ptEnd : rec.ptStart, forward);
    uint32 cost = DoDijkstra_SettleLink_GetCostAtEndOfLink(forward, entry);
    uint32 fromPenalty = 0;
    if (fromConn < connCount) {
        fromPenalty = m_pLinkEval->GetConnectionPenalty_ConnectFromLink(forward, rec.arrConnections[fromConn],
                                                                        (entry.m_flags & kQueueAfterFerry) != 0,
                                                                        (rec.unAttributes & kLinkFerry) != 0);
        cost += fromPenalty;
    }
    m_pCDMEval->UpdateVPElappsedTimeOrDistance(forward, entry.m_cost);

    uint32 restrictionWord = 0;
    const uint32 verdict = DoDijkstra_SettleLink_HandleRestrictions(forward, entry, enteredAtFirst, restrictionWord);
    if (verdict & kVerdictBlocked)
        return false;
    // Only the largest penalty of the kinds entered counts.
    uint32 restrictionPenalty = 0;
    for (const TRestrictionKind& k : kRestrictionKinds) {
        if (!(verdict & k.kind))
            continue;
        if (!(methods & k.method))
            return false;
        const uint32 p = m_pLinkEval->GetConnectionPenalty_ToRestrictedLink(k.kind);
        if (p > restrictionPenalty)
            restrictionPenalty = p;
    }
    cost += restrictionPenalty;

    if (!probed)
        edge = m_hashTable.FindCreate(entry.m_id, found);
    else if (edge && !found)
        m_hashTable.Claim(edge, entry.m_id);
    if (!edge) {
        SetError(m_limits.IsSwitchedOff()                      ? kRouteErrStoreFullNoLimits
                 : m_pPrefs && m_pPrefs->GetAvoidMotorways() ? kRouteErrStoreFullAvoidMotorways
                                                             : kRouteErrLinkLimit);
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Failed to insert edge", "Routing", PZ_FUNC_NAME);
        return false;
    }
    if (found && edge->GetCost(forward) <= cost) {
        if ((edge->m_flags & kSetlExt) && edge->m_ext->m_cdmBlockMark != 0)
            m_complexCDM.OnResettleBlockedCDMPathLink(forward, entry, edge, edge->m_ext->m_cdmBlockMark);
        return false;
    }
    if (!edge->Update(forward, cost, entry.m_prev, m_extStore)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Not enough memory for route, aborting operation", "Routing", PZ_FUNC_NAME);
        SetError(kRouteErrNoMemory);
        return false;
    }
    settled = edge;
    if (edge->m_flags & kSetlExt) {
        uint32 linkCost = m_lastLinkCost;
        if (!entry.m_prev) {
            // A waypoint entry's cost holds the approach to its link too; the link's share does not.
            const auto& approaches = forward ? m_approachFwd : m_approachBwd;
            const auto a = approaches.find(linkId);
            if (a != approaches.end())
                linkCost -= a->second;
        }
        edge->m_ext->m_linkCost = linkCost;
    }
    if (cost > kMaxSearchCost)
        return true;
    const uint32 queueFlags = restrictionWord | (entry.m_flags & kQueueInRoadblock);
    DoDijkstra_SettleLink_HandleConnections(forward, entry, settled, enteredAtFirst, queueFlags, fromPenalty);
    return true;
}

uint32 CRoutingDijkstra::DoDijkstra_SettleLink_GetCostAtEndOfLink(bool forward, SQueuedEdge& entry)
{
    uint32 c = entry.m_cost;
    if (!entry.m_prev) {
        // A waypoint entry already holds its part of the link.
        m_lastLinkCost = c;
        return c;
    }
    const DBReader::TLinkRoutingData& rec = m_linkData;
    const bool dir = entry.m_id.IsFirstToSecond();
    m_costListener.m_roadblockMet = false;
    m_costListener.m_entry = &entry;
    const uint32 linkCost = m_pLinkEval->GetLinkCost(rec, dir, forward, m_costListener);
    if (m_costListener.m_roadblockMet)
        entry.m_flags |= kQueueInRoadblock;
    else
        entry.m_flags &= uint16(~kQueueInRoadblock);
    c += linkCost;

    const bool enterFlag =
        forward ? (rec.unAttributes & kLinkMotorway) != 0 : (entry.m_flags & kQueueAfterMotorway) != 0;
    if (m_pLinkEval->IsEnterTrafficPenaltyEnabled(enterFlag)) {
        const bool levelFlag = forward ? IsMajorRoad(rec) : (entry.m_flags & kQueueAfterLowLevel) != 0;
        SEdgeDirID prevId = entry.m_prev->m_id;
        // The node at which the link is left in driving direction.
        c += m_pLinkEval->GetConnectionPenalty_ConnectToTraffic(prevId, forward, levelFlag,
                                                                dir ? rec.ptEnd : rec.ptStart);
    }

    if (m_pLinkEval->IsNoThroughTrafficPenaltyApplied(forward)) {
        const bool afterNoThrough = (entry.m_flags & kQueueAfterNoThrough) != 0;
        const bool noThrough = m_pLinkEval->IsNoThroughTraffic(rec);
        if (forward) {
            // Staying inside the area costs nothing; entering it, or leaving through an escape, does.
            if (noThrough && !(afterNoThrough && !m_pLinkEval->IsNoThroughTrafficEscape(rec, dir)))
                c += m_pLinkEval->GetConnectionPenalty_ToNoThroughTraffic(!afterNoThrough);
        } else if (afterNoThrough) {
            if (!(noThrough && !m_pLinkEval->IsNoThroughTrafficEscape(rec, !dir)))
                c += m_pLinkEval->GetConnectionPenalty_ToNoThroughTraffic(!noThrough);
        }
    }
    m_lastLinkCost = linkCost;
    return c;
}

uint32 CRoutingDijkstra::DoDijkstra_SettleLink_HandleRestrictions(bool forward, SQueuedEdge& entry, bool enteredAtFirst,
                                                                   uint32& restrictionWord)
{
    restrictionWord = 0;
    const DBReader::TLinkRoutingData& rec = m_linkData;
    if (m_useRestrictions && m_pLinkEval->LinkEntranceIsRestricted(forward, rec, enteredAtFirst))
        return kVerdictBlocked;
    bool restricted = false, noRouting = false, avoided = false;
    m_pLinkEval->LinkIsRestrictedByType(rec, restricted, noRouting, avoided);
    const bool is[] = {restricted, noRouting, avoided};
    const bool considered[] = {true, m_useRestrictions, true};
    const uint32 flags = entry.m_flags;
    uint32 verdict = 0;
    for (uint32 i = 0; i < 3; ++i) {
        const TRestrictionKind& k = kRestrictionKinds[i];
        if (!considered[i])
            continue;
        if (forward) {
            // Forward, the link entered from one not of its kind pays.
            if (is[i]) {
                restrictionWord |= k.inside;
                if (!(flags & k.inside))
                    verdict |= k.kind;
            }
        } else if (is[i]) {
            restrictionWord |= k.inside | (flags & k.laterNot);
        } else {
            // Backward, a stretch of the kind pays where it is entered in driving direction, and
            // only when the path leaves it again before the destination.
            restrictionWord |= k.laterNot;
            if ((flags & k.inside) && (flags & k.laterNot))
                verdict |= k.kind;
        }
    }
    return verdict;
}

bool CRoutingDijkstra::DoDijkstra_SettleLink_HandleConnections(bool forward, SQueuedEdge& entry, SSetlEdge*& settled,
                                                               bool enteredAtFirst, uint32 queueFlags,
                                                               uint32 fromPenalty)
{
    const DBReader::TLinkRoutingData& rec = m_linkData;
    // Reached by the other side already: once the restrictions across the meet hold, that side
    // goes on from here.
    if (m_calcType != 1 && entry.m_prev && settled->GetCost(!forward) != kNoSearchCost &&
        m_meetTracker.OnBidiMeet_CheckCDMs(settled))
        return true;

    int visitFirst = 1, visitSecond = 1;
    m_pLinkEval->GetAllowedVisit(forward, rec, visitFirst, visitSecond);
    // Only the node opposite the entry node is left from.
    (enteredAtFirst ? visitFirst : visitSecond) = 0;

    // Into the link's shortcut, from a path outside every restricted stretch, while the side
    // still takes shortcuts at this link's level. The shortcut stands in for this link too: it
    // is queued at this link's own key and cost.
    SEdgeDirID shortcut;
    uint8 shortcutLevel = 0;
    // Most links lead into no shortcut: that is asked first.
    if (rec.unUFLinkRef != 0xFFFFFFFFu && m_limits.CanDecomposeUFLink(forward, entry.m_level) && entry.m_prev &&
        !(entry.m_flags & kQueueInsideKinds) &&
        m_pUFUtil->GetShortcutEntry(m_linkData, enteredAtFirst, shortcut, shortcutLevel)) {
        if (SQueuedEdge* e = InsertQueueEntry(forward, entry.m_key)) {
            e->m_cost = entry.m_cost + fromPenalty;
            e->m_id = shortcut;
            e->m_prev = entry.m_prev;
            e->m_flags = uint16((entry.m_flags & kQueueInsideKinds) | (queueFlags & kQueueLaterNotKinds));
            e->m_level = shortcutLevel;
        } else {
            return true;
        }
    }

    if (rec.unAttributes & kLinkFerry)
        queueFlags |= kQueueAfterFerry;
    if (!visitFirst && !visitSecond)
        return true;

    SRutDjkConnInf info{settled, &rec, nullptr, SEdgeDirID(), queueFlags};
    TConnFrom from = ConnFromOf(forward, info);
    const uint32 firstCount = rec.nbConnStartCount;
    const uint32 counts[2] = {firstCount, rec.nbConnEndCount};
    const bool visits[2] = {visitFirst != 0, visitSecond != 0};
    uint32 offered = 0;
    for (uint32 g = 0; g < 2; ++g) {
        if (!visits[g])
            continue;
        offered += counts[g];
        // One estimate per node group.
        uint32 astar = 0;
        const DBReader::TLinkConnectedLinks* conn = rec.arrConnections + (g ? firstCount : 0);
        for (uint32 i = 0; i < counts[g]; ++i, ++conn) {
            info.m_conn = conn;
            info.m_toId = SEdgeDirID{conn->unTileId, conn->unOffset};
            if (!QueueConnection(forward, info, g == 0, astar, 0, from) &&
                GetError() == kRouteErrNoMemory)
                return true;
        }
    }

    // A dead end near a waypoint: turn back into the same link. A shortcut that joins no other
    // where it ends is no dead end (its last component goes on into the map), and turned back
    // it could not be expanded: its components would have to join themselves.
    if (offered == 0 && entry.m_prev && !m_pUFUtil->IsUnifiedLevel(entry.m_id) &&
        GetPQ(forward)->Size() <= kUTurnMaxQueued &&
        m_limits.GetSide(forward).m_total <= kUTurnMaxRead) {
        DBReader::TLinkConnectedLinks self;
        self.unOffset = entry.m_id.m_linkDir & kLinkWordMask;
        self.unTileId = entry.m_id.m_tileId;
        self.nbRoadClass = rec.nbRoadClass;
        self.nbTurnCost = kUTurnTurnCost;
        info.m_conn = &self;
        info.m_toId = entry.m_id.Opposite();
        uint32 astar = 0;
        QueueConnection(forward, info, !entry.m_id.IsFirstToSecond(), astar, m_pLinkEval->GetUTurnPenalty(), from);
    }
    return true;
}

CRoutingDijkstra::TConnFrom CRoutingDijkstra::ConnFromOf(bool forward, const SRutDjkConnInf& info) const
{
    const DBReader::TLinkRoutingData& rec = *info.m_linkData;
    uint32 flags = info.m_queueFlags;
    if (IsMajorRoad(rec))
        flags |= kQueueAfterLowLevel;
    if (rec.unAttributes & kLinkMotorway)
        flags |= kQueueAfterMotorway;
    if (m_pLinkEval->IsNoThroughTraffic(rec))
        flags |= kQueueAfterNoThrough;
    return TConnFrom{flags, info.m_from->GetCost(forward)};
}

bool CRoutingDijkstra::DoDijkstra_SettleLink_HandleConnections_Conn(bool forward, const SRutDjkConnInf& info,
                                                                    bool firstNode, uint32& astar, uint32 penalty)
{
    TConnFrom from = ConnFromOf(forward, info);
    return QueueConnection(forward, info, firstNode, astar, penalty, from);
}

bool CRoutingDijkstra::QueueConnection(bool forward, const SRutDjkConnInf& info, bool firstNode, uint32& astar,
                                       uint32 penalty, TConnFrom& from)
{
    const DBReader::TLinkConnectedLinks& conn = *info.m_conn;
    const DBReader::TLinkRoutingData& rec = *info.m_linkData;
    if (!LinkReadAllowed(forward, conn.nbRoadClass))
        return false;
    if (m_useRestrictions && !(info.m_queueFlags & kQueueInRestricted)) {
        const int count = rec.nCdmCount < int(DBReader::kLinkMaxCdm) ? rec.nCdmCount : int(DBReader::kLinkMaxCdm);
        for (int i = 0; i < count; ++i) {
            const DBReader::TLinkCdmRecord& cdm = rec.arrCdm[i];
            const bool complex = (cdm.unFlags & kCdmComplex) != 0;
            if (complex) {
                const uint32 depth = uint32(cdm.unFlags) >> kCdmParentDepthShift;
                if (depth > m_pCDMEval->GetMaxComplexDepth())
                    m_pCDMEval->SetMaxComplexDepth(depth);
            }
            if (m_pCDMEval->CDMBelongsToContext(cdm, info.m_toId, forward, info.m_from, nullptr, 0, false) &&
                m_pCDMEval->CDMRestrictionActive(cdm)) {
                if (complex) {
                    m_complexCDM.OnConnBlockedByComplexCDM(forward, cdm, info);
                    // It re-queues and re-marks paths: the edge's cost is read again after it.
                    from.fromCost = info.m_from->GetCost(forward);
                }
                return false;
            }
        }
    }
    const uint32 cost = from.fromCost + penalty + m_pLinkEval->GetConnectionPenalty_ConnectToLink(forward, conn);
    if (astar == 0)
        astar = m_pAStar->GetAstarCost(forward, rec, firstNode);
    // A queue that cannot grow would lose this path: error 7 ends the search.
    SQueuedEdge* e = InsertQueueEntry(forward, cost + astar);
    if (!e)
        return false;
    e->m_cost = cost;
    e->m_prev = info.m_from;
    e->m_id = info.m_toId;
    e->m_level = conn.nbRoadClass;
    e->m_flags = uint16(from.entryFlags);
    return true;
}

void CRoutingDijkstra::RequestForceConnect(bool forward, const SRutDjkConnInf& conn)
{
    uint32 astar = 0;
    DoDijkstra_SettleLink_HandleConnections_Conn(forward, conn, false, astar, 0);
}
