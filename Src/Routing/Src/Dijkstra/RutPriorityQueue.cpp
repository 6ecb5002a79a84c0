#include <Routing/Dijkstra/RutPriorityQueue.h>

namespace {

// Keys compare by their signed 32-bit difference.
inline int32 Difference(uint32 a, uint32 b) { return int32(a - b); }

} // namespace

SQueuedEdge* CRutPriorityQueue::InsertNewSegment(unsigned key)
{
    SQueuedEdge blank{};
    blank.m_id = SEdgeDirID();
    blank.m_key = key;
    const std::size_t before = m_heap.size();
    m_heap.push_back(blank);
    if (m_heap.size() == before)
        return nullptr;
    // The parents the new entry passes move down one place each; the entry is written once.
    SQueuedEdge* heap = m_heap.data();
    uint32 c = uint32(before);
    while (c > 0) {
        const uint32 p = c / 2;
        // Only a strictly lower key climbs: equal keys keep their queueing order.
        if (Difference(heap[p].m_key, key) <= 0)
            break;
        heap[c] = heap[p];
        c = p;
    }
    heap[c] = blank;
    return &heap[c];
}

void CRutPriorityQueue::_Heapify(int i)
{
    SQueuedEdge* heap = m_heap.data();
    const uint32 n = uint32(m_heap.size());
    uint32 at = uint32(i);
    if (at >= n)
        return;
    const SQueuedEdge sinking = heap[at];
    for (;;) {
        // The root's only child is slot 1; on equal child keys the left one wins.
        const uint32 left = at == 0 ? 1 : 2 * at;
        const uint32 right = at == 0 ? n : 2 * at + 1;
        uint32 best = n;
        uint32 bestKey = sinking.m_key;
        if (left < n && Difference(heap[left].m_key, bestKey) < 0) {
            best = left;
            bestKey = heap[left].m_key;
        }
        if (right < n && Difference(heap[right].m_key, bestKey) < 0)
            best = right;
        if (best == n)
            break;
        heap[at] = heap[best];
        at = best;
    }
    heap[at] = sinking;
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
