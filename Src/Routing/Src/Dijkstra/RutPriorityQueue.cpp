#include <Routing/Dijkstra/RutPriorityQueue.h>

#include <utility>

void CRutPriorityQueue::Swap(uint32 a, uint32 b) { std::swap(m_heap[a], m_heap[b]); }

SQueuedEdge* CRutPriorityQueue::InsertNewSegment(unsigned key)
{
    SQueuedEdge blank{};
    blank.m_id = SEdgeDirID();
    blank.m_key = key;
    const std::size_t before = m_heap.size();
    m_heap.push_back(blank);
    if (m_heap.size() == before)
        return nullptr;
    uint32 c = uint32(before);
    while (c > 0) {
        const uint32 p = c / 2;
        // Only a strictly lower key climbs: equal keys keep their queueing order.
        if (Difference(p, c) <= 0)
            break;
        Swap(c, p);
        c = p;
    }
    return &m_heap[c];
}

void CRutPriorityQueue::_Heapify(int i)
{
    const uint32 n = uint32(m_heap.size());
    uint32 at = uint32(i);
    for (;;) {
        // The root's only child is slot 1; on equal child keys the left one wins.
        const uint32 left = at == 0 ? 1 : 2 * at;
        const uint32 right = at == 0 ? n : 2 * at + 1;
        uint32 best = at;
        if (left < n && Before(left, best))
            best = left;
        if (right < n && Before(right, best))
            best = right;
        if (best == at)
            return;
        Swap(at, best);
        at = best;
    }
}

bool CRutPriorityQueue::Pop(SQueuedEdge& top)
{
    if (m_heap.empty())
        return false;
    top = m_heap[0];
    m_heap[0] = m_heap.back();
    m_heap.pop_back();
    _Heapify(0);
    return true;
}
