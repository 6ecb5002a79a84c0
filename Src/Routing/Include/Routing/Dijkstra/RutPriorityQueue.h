#pragma once
// A side's queue of links to settle: a binary min-heap of queue entries on their keys, compared
// through signed differences. Slot 0 is the root with the single child 1; slot i >= 1 has the
// children 2i and 2i + 1. An entry never moves above one queued earlier with the same key.
#include <Routing/Dijkstra/RutSearchRecords.h>

class CRutPriorityQueue {
public:
    CRutPriorityQueue() = default;
    CRutPriorityQueue(const CRutPriorityQueue&) = delete;
    CRutPriorityQueue& operator=(const CRutPriorityQueue&) = delete;
    ~CRutPriorityQueue();

    // Queues a blank entry (id empty, everything else 0) with the key and returns the slot it
    // ended in, for the caller to fill. A full array grows first, doubling up to 1000 entries
    // and by 1000 at a time beyond; when it cannot, null and the queue is unchanged.
    SQueuedEdge* InsertNewSegment(unsigned key);
    // Sifts the entry at slot i down.
    void _Heapify(int i);
    // Takes the entry with the lowest key out into top; false on an empty queue.
    bool Pop(SQueuedEdge& top);

    // The entry with the lowest key; null on an empty queue.
    SQueuedEdge* Top() { return m_size ? m_begin : nullptr; }
    uint32 Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    uint32 Capacity() const { return m_capacity; }
    SQueuedEdge& operator[](uint32 i) { return m_begin[i]; }
    // Drops every entry; the memory is kept for the next search.
    void Clear() { m_size = 0; }
    // Drops every entry and gives the memory back.
    void Release();

private:
    bool Grow();
    // Sifts sinking down from slot at, whose own content is overwritten.
    void SiftDown(uint32 at, const SQueuedEdge& sinking);

    // Platform heap; resized in place where the heap can, which spares large queues the copy
    // that each of their 1000-entry steps would otherwise make.
    SQueuedEdge* m_begin = nullptr;
    uint32 m_size = 0;
    uint32 m_capacity = 0;
};
