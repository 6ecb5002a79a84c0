#pragma once
// A side's queue of links to settle: a binary min-heap of queue entries on their keys, compared
// through signed differences. Slot 0 is the root with the single child 1; slot i >= 1 has the
// children 2i and 2i + 1. An entry never moves above one queued earlier with the same key.
#include <Platform/STL/stl_vector.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CRutPriorityQueue {
public:
    // Queues a blank entry (id empty, everything else 0) with the key and returns the slot it
    // ended in, for the caller to fill. Null when the array cannot grow: the queue is unchanged.
    SQueuedEdge* InsertNewSegment(unsigned key);
    // Sifts the entry at slot i down.
    void _Heapify(int i);
    // Takes the entry with the lowest key out into top; false on an empty queue.
    bool Pop(SQueuedEdge& top);

    // The entry with the lowest key; null on an empty queue.
    SQueuedEdge* Top() { return m_heap.empty() ? nullptr : &m_heap[0]; }
    uint32 Size() const { return uint32(m_heap.size()); }
    bool Empty() const { return m_heap.empty(); }
    uint32 Capacity() const { return uint32(m_heap.capacity()); }
    SQueuedEdge& operator[](uint32 i) { return m_heap[i]; }
    // Drops every entry; the memory is kept for the next search.
    void Clear() { m_heap.resize(0); }

private:
    // Grows by doubling up to 1000 entries, then by 1000 at a time.
    pz::vector<SQueuedEdge> m_heap;
};
