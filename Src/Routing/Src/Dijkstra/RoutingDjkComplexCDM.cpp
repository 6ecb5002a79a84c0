/*
 * Finds a way round a blocked connection whose condition spans several links. The connection is
 * stored in m_records, its 1-based number is put as a mark on nearby edges of the path, and other
 * settled edges leading into that path are offered to the search through RequestForceConnect. When
 * a marked edge is then reached from another predecessor, the path from it up to the blocked
 * connection is cloned behind that predecessor and the connection is requested from the last
 * clone. The original edges keep their costs and predecessors. SetInfo must run before the other
 * calls.
 */
#include <Routing/Dijkstra/RoutingDjkComplexCDM.h>

#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Dijkstra/RutHashTable.h>

#include "RoutingDjkEdgeChain.h"

// Named: the unity build puts this file beside others with helpers of the same names.
namespace cpxcdm {

// The all-ones value that djkchain::IsInvalidPrev tests for. A null predecessor is different: it
// is the normal end of a chain.
SSetlEdge* const kInvalidPrev = reinterpret_cast<SSetlEdge*>(~uintptr_t(0));

// The side's predecessor; false when the edge does not hold the side.
bool SidePrev(const SSetlEdge* edge, bool forward, SSetlEdge*& prev)
{
    if (!djkchain::HasSide(edge, forward))
        return false;
    prev = edge->GetPrev(forward);
    return true;
}

// Clears the direction bit so that both directions of a link give one id: tile 2 with offset 5
// gives 0x200000005 whether or not the bit is set.
uint64 LinkIdOf(const DBReader::TLinkConnectedLinks& c)
{
    return (uint64(c.unTileId) << 32) | (c.unOffset & ~SEdgeDirID::kDirBit);
}

// The first entry of the record's connection list (both parts) naming link; null when none.
const DBReader::TLinkConnectedLinks* FindConnection(const DBReader::TLinkRoutingData& rec, uint64 link,
                                                    bool* inSecondPart = nullptr)
{
    const uint32 first = rec.nbConnStartCount;
    uint32 count = first + rec.nbConnEndCount;
    if (count > DBReader::kLinkMaxConnections)
        count = DBReader::kLinkMaxConnections;
    for (uint32 i = 0; i < count; ++i)
        if (LinkIdOf(rec.arrConnections[i]) == link) {
            if (inSecondPart)
                *inSecondPart = i >= first;
            return &rec.arrConnections[i];
        }
    return nullptr;
}

// A read can succeed for a tile that is not available, leaving only a marker id, so HasRoutingData
// has to agree as well.
bool ReadRecord(CDBTools* tools, uint64 link, DBReader::TLinkRoutingData& rec)
{
    rec.pElvSamples = nullptr;
    rec.unElvSampleCount = 0;
    return tools && tools->ReadLinkRouteData(&rec, int64(link)) && DBReader::HasRoutingData(rec);
}

} // namespace cpxcdm

bool CRoutingDjkComplexCDM::SetInfo(CDBTools* tools, CRoutingDijkstra* dijkstra, const IRoutePreferencesData* prefs,
                                    CRutHashTable* hashTable, CRutPriorityQueue* queueFwd,
                                    CRutPriorityQueue* queueBwd, SSetlEdge::TExtStore* extStore)
{
    m_pDBTools = tools;
    m_pDijkstra = dijkstra;
    m_pPrefs = prefs;
    m_pHashTable = hashTable;
    m_pQueueFwd = queueFwd;
    m_pQueueBwd = queueBwd;
    m_pExtRecords = extStore;
    // Pointers to old clones end here, so no edge or queue entry that refers to one may be used
    // afterwards. The extended records stay in the caller's store and are not cleared.
    m_records.clear();
    m_clones.clear();
    m_reinserting = false;
    return true;
}

// Edges keep the returned pointer as m_ext, so the store must not move its records when it grows.
// Null means there is no store or the allocation failed.
SSetlEdge::_SExtEdgeInf* CRoutingDjkComplexCDM::AppendExt(const SSetlEdge::_SExtEdgeInf& ext)
{
    if (!m_pExtRecords)
        return nullptr;
    const std::size_t before = m_pExtRecords->size();
    m_pExtRecords->push_back(ext);
    return m_pExtRecords->size() == before ? nullptr : &m_pExtRecords->back();
}

// Moves a compact edge, which has room for one side, to a record with room for both. The side it
// lacked gets kInvalidPrev and kNoSearchCost. HasSide is true for both sides of an extended edge,
// so callers must test for these values before using that side.
bool CRoutingDjkComplexCDM::MakeExtended(SSetlEdge* edge)
{
    if (edge->m_flags & kSetlExt)
        return true;
    SSetlEdge::_SExtEdgeInf ext;
    const bool fwd = (edge->m_flags & kSetlFwd) != 0, bwd = (edge->m_flags & kSetlBwd) != 0;
    // Copied out first: the packed record's pointer may sit unaligned.
    SSetlEdge* const inlinePrev = edge->m_prev;
    ext.m_prevFwd = fwd ? inlinePrev : cpxcdm::kInvalidPrev;
    ext.m_costFwd = fwd ? edge->m_flags & kSetlCostMask : kNoSearchCost;
    ext.m_prevBwd = bwd ? inlinePrev : cpxcdm::kInvalidPrev;
    ext.m_costBwd = bwd ? edge->m_flags & kSetlCostMask : kNoSearchCost;
    ext.m_linkCost = 0;
    ext.m_cdmBlockMark = 0;
    // Stored before the edge is touched, so on failure the edge keeps its compact form.
    SSetlEdge::_SExtEdgeInf* stored = AppendExt(ext);
    if (!stored)
        return false;
    edge->m_ext = stored;
    edge->m_flags = (edge->m_flags & kSetlKeptBits) | kSetlExt;
    return true;
}

// Writes one side and preserves the other: an edge that already holds the opposite side is
// extended first.
bool CRoutingDjkComplexCDM::SetSide(SSetlEdge* edge, bool forward, uint32 cost, SSetlEdge* prev)
{
    const uint32 other = forward ? kSetlBwd : kSetlFwd;
    if ((edge->m_flags & other) && !MakeExtended(edge))
        return false;
    if (edge->m_flags & kSetlExt) {
        if (forward) {
            edge->m_ext->m_prevFwd = prev;
            edge->m_ext->m_costFwd = cost;
        } else {
            edge->m_ext->m_prevBwd = prev;
            edge->m_ext->m_costBwd = cost;
        }
        return true;
    }
    edge->m_prev = prev;
    // The compact cost shares its word with the flags, so a larger cost is capped instead of
    // spilling into them; the extended form stores the full value.
    edge->m_flags = (edge->m_flags & kSetlKeptBits) | (cost > kSetlCostMask ? kSetlCostMask : cost) |
                    (forward ? kSetlFwd : kSetlBwd);
    return true;
}

// The record is added first because its position gives the mark: the first record gets 1, and 0
// stays free to mean no mark. A record whose chain cannot be walked stays in the list, but its
// number is put on no edge.
bool CRoutingDjkComplexCDM::OnConnBlockedByComplexCDM(bool forward, const DBReader::TLinkCdmRecord& record,
                                                      const SRutDjkConnInf& conn)
{
    const std::size_t before = m_records.size();
    m_records.push_back(_SCpxCdm());
    if (m_records.size() == before)
        return false;
    _SCpxCdm& rec = m_records.back();
    if (!SetCpxCdmInfo(rec, forward, record, conn))
        return false;
    const uint32 depth = uint32(record.unFlags) >> kCdmParentDepthShift;
    // Past the 16-bit marks a wrapped number would pick another record: such a record only
    // blocks, as a shallow one does.
    const std::size_t mark = m_records.size();
    if (mark > kMaxMark)
        return true;
    if (!MarkBlockedPathEdges(forward, depth, conn, uint16(mark)))
        return false;
    // If RequestForceConnect leads back here, the nested call still records and marks but starts
    // no reinsertion. That bounds the recursion and keeps the outer loop's scratch records from
    // being overwritten.
    if (m_reinserting)
        return true;
    m_reinserting = true;
    const bool ok = ReinsertNonOptimalConnections(forward, depth, conn);
    m_reinserting = false;
    return ok;
}

bool CRoutingDjkComplexCDM::SetCpxCdmInfo(_SCpxCdm& rec, bool forward, const DBReader::TLinkCdmRecord& record,
                                          const SRutDjkConnInf& conn)
{
    rec.m_fwd = forward;
    // The data pointers are dropped because they can refer to reused scratch records, as those
    // from ReinsertCheckEdge do. The detour reads the link again from its id.
    rec.m_blockedConn.m_from = conn.m_from;
    rec.m_blockedConn.m_linkData = nullptr;
    rec.m_blockedConn.m_conn = nullptr;
    rec.m_blockedConn.m_toId = conn.m_toId;
    rec.m_blockedConn.m_queueFlags = conn.m_queueFlags;
    const uint32 depth = uint32(record.unFlags) >> kCdmParentDepthShift;
    // Both ends count: depth 2 covers m_from and two predecessors, so 3 edges. If the side starts
    // sooner, the walk ends with m_chainStart null and still succeeds.
    rec.m_chainLen = depth + 1;
    rec.m_chainEnd = rec.m_chainStart = conn.m_from;
    for (uint32 i = 0; i < depth && rec.m_chainStart; ++i) {
        SSetlEdge* prev = nullptr;
        if (!cpxcdm::SidePrev(rec.m_chainStart, forward, prev) || djkchain::IsInvalidPrev(prev)) {
            rec.m_chainStart = cpxcdm::kInvalidPrev;
            return false;
        }
        rec.m_chainStart = prev;
    }
    return true;
}

// Depth 3 marks m_from and its predecessor; depth 0 or 1 marks nothing. An edge has room for one
// mark, so a later record replaces an earlier one.
bool CRoutingDjkComplexCDM::MarkBlockedPathEdges(bool forward, uint32 depth, const SRutDjkConnInf& conn, uint16 mark)
{
    if (depth <= 1)
        return true;
    // The expanded edge and its depth - 2 nearest predecessors.
    SSetlEdge* edge = conn.m_from;
    for (uint32 i = 0; i + 1 < depth && edge; ++i) {
        // The mark lives in the extended record, so a compact edge has to be converted to carry
        // one.
        if (!MakeExtended(edge))
            return false;
        edge->m_ext->m_cdmBlockMark = mark;
        SSetlEdge* prev = nullptr;
        if (!cpxcdm::SidePrev(edge, forward, prev) || djkchain::IsInvalidPrev(prev))
            return false;
        edge = prev;
    }
    return true;
}

// Looks for other ways into the path. An edge whose link cannot be read is passed over, and
// reaching the start of the side is no error.
bool CRoutingDjkComplexCDM::ReinsertNonOptimalConnections(bool forward, uint32 depth, const SRutDjkConnInf& conn)
{
    if (depth <= 1 || !conn.m_from)
        return true;
    SSetlEdge* x = nullptr;
    if (!cpxcdm::SidePrev(conn.m_from, forward, x))
        return false;
    // The depth - 1 nearest predecessors of the expanded edge, nearest first.
    for (uint32 i = 0; i + 1 < depth; ++i) {
        if (djkchain::IsInvalidPrev(x))
            return false;
        if (!x)
            return true;
        // ReinsertCheckEdge takes the record of x from m_scratchPathEdge, so this read must come
        // directly before it.
        if (cpxcdm::ReadRecord(m_pDBTools, x->m_id.GetLinkId(), m_scratchPathEdge))
            ReinsertCheckEdge(forward, x);
        // Leaves before fetching a predecessor that no further round would use, so a broken chain
        // beyond this point is no failure.
        if (i + 2 == depth)
            return true;
        SSetlEdge* prev = nullptr;
        if (!cpxcdm::SidePrev(x, forward, prev))
            return false;
        x = prev;
    }
    return true;
}

bool CRoutingDjkComplexCDM::ReinsertCheckEdge(bool forward, SSetlEdge* x)
{
    SSetlEdge* p = nullptr;
    if (!cpxcdm::SidePrev(x, forward, p) || djkchain::IsInvalidPrev(p))
        return false;
    if (!p)
        return true;
    const DBReader::TLinkRoutingData& rec = m_scratchPathEdge;
    // The node at which the side enters x: its first node travelling first to second on the
    // forward side; the backward side comes in at the node where x is left in driving direction.
    const bool atFirst = forward == x->m_id.IsFirstToSecond();
    // With 3 start and 2 end connections, a forward x running first to second scans entries 0 to
    // 2; running the other way it scans 3 and 4.
    uint32 begin = atFirst ? 0 : rec.nbConnStartCount;
    uint32 end = atFirst ? rec.nbConnStartCount : rec.nbConnStartCount + rec.nbConnEndCount;
    if (end > DBReader::kLinkMaxConnections)
        end = DBReader::kLinkMaxConnections;
    if (begin > end)
        begin = end;
    // A copy: the search may read other records while a connection is requested.
    DBReader::TLinkConnectedLinks around[DBReader::kLinkMaxConnections];
    const uint32 count = end - begin;
    for (uint32 i = 0; i < count; ++i)
        around[i] = rec.arrConnections[begin + i];
    const uint64 xLink = x->m_id.GetLinkId();
    const uint64 pLink = p->m_id.GetLinkId();
    for (uint32 i = 0; i < count; ++i) {
        const uint64 yLink = cpxcdm::LinkIdOf(around[i]);
        // x already has p as its predecessor, so this connection would offer nothing new.
        if (yLink == pLink)
            continue;
        DBReader::TLinkRoutingData& y = m_scratchNeighbour;
        if (!cpxcdm::ReadRecord(m_pDBTools, yLink, y) || y.nbConnStartCount + y.nbConnEndCount == 0)
            continue;
        bool inSecond = false;
        const DBReader::TLinkConnectedLinks* toX = cpxcdm::FindConnection(y, xLink, &inSecond);
        if (!toX)
            continue;
        // The side leaves y at the node it shares with x: forward, y then runs first to second
        // when that is its second node; backward, when it is its first.
        const bool dir = forward ? inSecond : !inSecond;
        const SEdgeDirID yId{uint32(yLink >> 32), uint32(yLink & ~SEdgeDirID::kDirBit) | (dir ? SEdgeDirID::kDirBit : 0)};
        SSetlEdge* yEdge = m_pHashTable ? m_pHashTable->Find(yId) : nullptr;
        // An extended edge passes HasSide even for a side it was never given, so cost and
        // predecessor are tested too. A null predecessor is accepted, as y may start the side.
        if (!yEdge || !djkchain::HasSide(yEdge, forward) || yEdge->GetCost(forward) == kNoSearchCost ||
            djkchain::IsInvalidPrev(yEdge->GetPrev(forward)))
            continue;
        // The connection points into m_scratchNeighbour and holds only until the next neighbour is
        // read.
        SRutDjkConnInf c{yEdge, &y, toX, x->m_id, 0};
        if (m_pDijkstra)
            m_pDijkstra->RequestForceConnect(forward, c);
    }
    return true;
}

// Clones the path, hangs it behind entry.m_prev and requests the blocked connection from the last
// clone. Clones made before a later step fails stay in m_clones.
bool CRoutingDjkComplexCDM::OnResettleBlockedCDMPathLink(bool forward, SQueuedEdge& entry, SSetlEdge* edge,
                                                         unsigned mark)
{
    // A waypoint entry has no predecessor to hang a detour on.
    if (!entry.m_prev || djkchain::IsInvalidPrev(entry.m_prev) || !edge || mark == 0 || mark > m_records.size())
        return false;
    // Mark 1 reads record 0. Both sides share an edge's single mark, hence the check that the
    // record belongs to this side.
    const _SCpxCdm rec = m_records[mark - 1];
    if (rec.m_fwd != forward)
        return false;
    // Behind the edge's own predecessor the clones would be the blocked path again.
    SSetlEdge* own = nullptr;
    if (cpxcdm::SidePrev(edge, forward, own) && own == entry.m_prev)
        return false;
    SSetlEdge* first = nullptr;
    SSetlEdge* last = nullptr;
    if (!CreateDetour(forward, rec, entry, edge, first, last))
        return false;
    if (!LinkDetour(forward, entry, first, last))
        return false;

    if (!cpxcdm::ReadRecord(m_pDBTools, last->m_id.GetLinkId(), m_scratchData))
        return false;
    const DBReader::TLinkConnectedLinks* c = cpxcdm::FindConnection(m_scratchData, rec.m_blockedConn.m_toId.GetLinkId());
    if (!c)
        return false;
    SRutDjkConnInf conn{last, &m_scratchData, c, rec.m_blockedConn.m_toId, rec.m_blockedConn.m_queueFlags};
    if (!m_pDijkstra)
        return false;
    m_pDijkstra->RequestForceConnect(forward, conn);
    return true;
}

// Leaves the clones with costs relative to the entry into edge and the first one without a
// predecessor, so LinkDetour must follow. If the path costs 130, 150 and 190 and the edge before
// it 100, the clones hold 30, 50 and 90.
bool CRoutingDjkComplexCDM::CreateDetour(bool forward, const _SCpxCdm& rec, const SQueuedEdge&, SSetlEdge* edge,
                                         SSetlEdge*& first, SSetlEdge*& last)
{
    if (rec.m_chainLen == 0 || !rec.m_chainEnd || djkchain::IsInvalidPrev(rec.m_chainEnd))
        return false;
    // Edges from edge to the chain end. A marked edge lies a few links before the chain end; the
    // bound only keeps a chain that never reaches it from walking a whole tree.
    std::size_t count = 1;
    for (SSetlEdge* e = rec.m_chainEnd; e != edge; ++count) {
        SSetlEdge* prev = nullptr;
        if (count > kMaxMark || !cpxcdm::SidePrev(e, forward, prev) || !prev || djkchain::IsInvalidPrev(prev))
            return false;
        e = prev;
    }
    SSetlEdge* before = nullptr;
    if (!cpxcdm::SidePrev(edge, forward, before) || !before || djkchain::IsInvalidPrev(before))
        return false;
    const uint32 base = before->GetCost(forward);

    const std::size_t at = m_clones.size();
    // Clones point to one another and are handed to the search, so growing m_clones must not move
    // existing ones.
    m_clones.resize(at + count);
    if (m_clones.size() != at + count)
        return false;
    SSetlEdge* e = rec.m_chainEnd;
    // The walk runs from the chain end backwards, so filling the slots from last to first puts
    // them in path order.
    for (std::size_t i = count; i-- > 0;) {
        SSetlEdge& clone = m_clones[at + i];
        clone.m_id = e->m_id;
        clone.m_prev = e->m_prev;
        clone.m_flags = e->m_flags;
        if (e->m_flags & kSetlExt) {
            // Each clone needs its own extended record; with a shared one, SetSide would overwrite
            // the original edge.
            clone.m_ext = AppendExt(*e->m_ext);
            if (!clone.m_ext)
                return false;
        }
        SSetlEdge* prev = nullptr;
        cpxcdm::SidePrev(e, forward, prev);
        e = prev;
    }
    // Path order: each clone behind the one before it, its cost counted from the entry into edge.
    SSetlEdge* previous = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        SSetlEdge* clone = &m_clones[at + i];
        if (!SetSide(clone, forward, clone->GetCost(forward) - base, previous))
            return false;
        previous = clone;
    }
    first = &m_clones[at];
    last = &m_clones[at + count - 1];
    return true;
}

// Turns relative costs into real ones by adding the cost of y: with y at 120, clones at 30, 50 and
// 90 become 150, 170 and 210.
bool CRoutingDjkComplexCDM::LinkDetour(bool forward, const SQueuedEdge& entry, SSetlEdge* first, SSetlEdge* last)
{
    SSetlEdge* y = entry.m_prev;
    // Must come before the loop, which ends on reaching y; with the null predecessor left by
    // CreateDetour it would fail at the first clone.
    if (!SetSide(first, forward, first->GetCost(forward), y))
        return false;
    const uint32 c = djkchain::HasSide(y, forward) ? y->GetCost(forward) : kNoSearchCost;
    for (SSetlEdge* e = last; e != y;) {
        if (!e || djkchain::IsInvalidPrev(e) || !djkchain::HasSide(e, forward))
            return false;
        SSetlEdge* prev = e->GetPrev(forward);
        if (!SetSide(e, forward, e->GetCost(forward) + c, prev))
            return false;
        e = prev;
    }
    return true;
}
