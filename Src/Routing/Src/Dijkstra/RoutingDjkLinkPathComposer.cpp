/*
 * Turns predecessor chains of settled edges into an ordered list of directed link ids. For a meet
 * edge the forward chain goes in front and the edge with its backward chain follows, giving one
 * route from start to destination; the other overload lists one side from its start to the given
 * edge. Both fill m_linkIdList, so the next call replaces what a returned pointer shows.
 */
#include <Routing/Dijkstra/RoutingDjkLinkPathComposer.h>

#include "RoutingDjkEdgeChain.h"

#include <algorithm>

using djkchain::IsInvalidPrev;

namespace {

// The side's predecessor, or false when the edge holds nothing of that side.
bool SidePrev(const SSetlEdge* e, bool forward, const SSetlEdge*& prev)
{
    if (!djkchain::HasSide(e, forward))
        return false;
    prev = e->GetPrev(forward);
    return true;
}

// Appends or prepends, telling a failed node allocation from success by the size.
bool PushId(pz::deque<SEdgeDirID>& list, const SEdgeDirID& id, bool front)
{
    const std::size_t before = list.size();
    if (front)
        list.insert(list.begin(), id);
    else
        list.push_back(id);
    return list.size() != before;
}

} // namespace

// Leaves out edge itself. With the chain S, A, M and M given, A is prepended, then S, which leaves
// S, A.
bool CRoutingDjkLinkPathComposer::ComposeLinkIDList_Forward(const SSetlEdge* edge, pz::deque<SEdgeDirID>& list)
{
    const SSetlEdge* prev = nullptr;
    if (!edge || !SidePrev(edge, true, prev))
        return false;
    while (prev) {
        if (IsInvalidPrev(prev) || !PushId(list, prev->m_id, true))
            return false;
        if (!SidePrev(prev, true, prev))
            return false;
    }
    return true;
}

// Includes edge, so the meet link enters the route once, from this half.
bool CRoutingDjkLinkPathComposer::ComposeLinkIDList_Backward(const SSetlEdge* edge, pz::deque<SEdgeDirID>& list)
{
    for (const SSetlEdge* cur = edge; cur;) {
        if (IsInvalidPrev(cur) || !PushId(list, cur->m_id, false))
            return false;
        if (!SidePrev(cur, false, cur))
            return false;
    }
    return true;
}

bool CRoutingDjkLinkPathComposer::ComposeLinkIDList_PostProcess(pz::deque<SEdgeDirID>& list)
{
    // A single link is listed twice, since callers get null for fewer than two entries; that size
    // check also catches a failed push here.
    if (list.size() == 1) {
        const SEdgeDirID only = list.front();
        PushId(list, only, false);
    }
    return true;
}

pz::deque<SEdgeDirID>* CRoutingDjkLinkPathComposer::ComposeLinkIDList(const SSetlEdge* meetEdge)
{
    m_linkIdList.clear();
    if (!ComposeLinkIDList_Forward(meetEdge, m_linkIdList) || !ComposeLinkIDList_Backward(meetEdge, m_linkIdList))
        return nullptr;
    ComposeLinkIDList_PostProcess(m_linkIdList);
    return m_linkIdList.size() >= 2 ? &m_linkIdList : nullptr;
}

pz::deque<SEdgeDirID>* CRoutingDjkLinkPathComposer::ComposeLinkIDList(const SSetlEdge* edge, bool forward)
{
    m_linkIdList.clear();
    if (!edge)
        return nullptr;
    if (forward) {
        if (!PushId(m_linkIdList, edge->m_id, false) || !ComposeLinkIDList_Forward(edge, m_linkIdList))
            return nullptr;
    } else {
        if (!ComposeLinkIDList_Backward(edge, m_linkIdList))
            return nullptr;
        // The chain runs from edge to the side's start; reversing it puts edge last, as in the
        // forward case.
        std::reverse(m_linkIdList.begin(), m_linkIdList.end());
    }
    ComposeLinkIDList_PostProcess(m_linkIdList);
    return m_linkIdList.size() >= 2 ? &m_linkIdList : nullptr;
}
