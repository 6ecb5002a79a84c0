#pragma once
// Walking the predecessor chains of settled edges, shared by the meet tracker and the composer.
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

} // namespace djkchain
