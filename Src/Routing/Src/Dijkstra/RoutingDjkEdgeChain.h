#pragma once
// Walking the predecessor chains of settled edges and reading their links, shared by the meet
// tracker, the composer and the A* object.
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

#include <cstdint>

namespace djkchain {

// The all-ones predecessor: a parent that is not valid, never to be read.
inline bool IsInvalidPrev(const SSetlEdge* e)
{
    return e == reinterpret_cast<const SSetlEdge*>(~uintptr_t(0));
}

// The edge holds the side: its compact form is that side's, or it holds both.
inline bool HasSide(const SSetlEdge* e, bool forward)
{
    return (e->m_flags & (kSetlExt | (forward ? kSetlFwd : kSetlBwd))) != 0;
}

// The routing record of the edge's link (no elevation samples); false when it cannot be read or
// its tile is not available, where the record holds nothing but the marker id.
inline bool ReadEdgeLink(CDBTools& tools, const SSetlEdge& edge, DBReader::TLinkRoutingData& record)
{
    record.pElvSamples = nullptr;
    record.unElvSampleCount = 0;
    return tools.ReadLinkRouteData(&record, int64(edge.m_id.GetLinkId())) &&
           DBReader::HasRoutingData(record);
}

} // namespace djkchain
