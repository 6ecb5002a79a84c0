#pragma once
// Turns a found path, held only as predecessor links between settled edges, into the ordered
// list of directed link ids from the route's first link to its last. One composer per search.
#include <Routing/Dijkstra/RutSearchRecords.h>

class CRoutingDjkLinkPathComposer {
public:
    CRoutingDjkLinkPathComposer() = default;
    CRoutingDjkLinkPathComposer(const CRoutingDjkLinkPathComposer&) = delete;
    CRoutingDjkLinkPathComposer& operator=(const CRoutingDjkLinkPathComposer&) = delete;

    // The whole route through an edge both sides reached: the forward side's first edge first,
    // the backward side's first edge last. The list is the composer's, valid until the next
    // compose; null when a predecessor chain is broken (the list must then not be used).
    pz::deque<SEdgeDirID>* ComposeLinkIDList(const SSetlEdge* meetEdge);
    // The path of one side from its first edge to edge, in that order; null on a broken chain.
    pz::deque<SEdgeDirID>* ComposeLinkIDList(const SSetlEdge* edge, bool forward);

    // Puts edge's forward ancestors (not edge itself) in front of list, the first edge of the
    // forward side ending up first.
    bool ComposeLinkIDList_Forward(const SSetlEdge* edge, pz::deque<SEdgeDirID>& list);
    // Appends edge and then its backward ancestors, the backward side's first edge last.
    bool ComposeLinkIDList_Backward(const SSetlEdge* edge, pz::deque<SEdgeDirID>& list);
    // A path of one link holds it twice, as the path link array generation expects. True.
    bool ComposeLinkIDList_PostProcess(pz::deque<SEdgeDirID>& list);

    pz::deque<SEdgeDirID> m_linkIdList;
};
