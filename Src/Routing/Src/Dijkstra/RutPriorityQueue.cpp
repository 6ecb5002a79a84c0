#include <Routing/Dijkstra/RutPriorityQueue.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>

namespace {

// Keys compare by their signed 32-bit difference.
inline int32 Difference(uint32 a, uint32 b) { return int32(a - b); }

} // namespace

CRutPriorityQueue::~CRutPriorityQueue() { pz::HeapFree(m_begin); }

bool CRutPriorityQueue::Grow()
{
    const uint32 step = m_capacity >= 1000 ? 1000 : (m_capacity ? m_capacity : 1);
    if (m_capacity > ~uint32(0) - step)
        return false;
    const uint32 capacity = m_capacity + step;
    pz::Platform::PPlatformData* platform = pz::Platform::GetPlatformDataPtr();
    // On failure the old block stays as it was.
    void* block = platform ? platform->m_pMemMgr->Realloc(m_begin, uint64(capacity) * sizeof(SQueuedEdge)) : nullptr;
    if (!block)
        return false;
    m_begin = static_cast<SQueuedEdge*>(block);
    m_capacity = capacity;
    return true;
}

SQueuedEdge* CRutPriorityQueue::InsertNewSegment(unsigned key)
{
    if (m_size == m_capacity && !Grow())
        return nullptr;
    SQueuedEdge blank{};
    blank.m_id = SEdgeDirID();
    blank.m_key = key;
    // The parents the new entry passes move down one place each; the entry is written once.
    SQueuedEdge* heap = m_begin;
    uint32 c = m_size++;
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
    SQueuedEdge* heap = m_begin;
    const uint32 n = m_size;
    uint32 at = uint32(i);
    if (at >= n)
        return;
    const uint32 top = at;
    const SQueuedEdge sinking = heap[at];
    // The hole goes down the path of smaller children to a leaf, one comparison a level (the
    // root's only child is slot 1; on equal child keys the left one wins)...
    for (;;) {
        const uint32 left = at == 0 ? 1 : 2 * at;
        if (left >= n)
            break;
        const uint32 right = at == 0 ? n : left + 1;
        const uint32 child = right < n && Difference(heap[right].m_key, heap[left].m_key) < 0 ? right : left;
        heap[at] = heap[child];
        at = child;
    }
    // ...then climbs back over the children that are not below the sinking entry: it ends where
    // a sift comparing each level with it would have stopped, the path's keys only growing.
    while (at != top) {
        const uint32 parent = at == 1 ? 0 : at / 2;
        if (Difference(heap[parent].m_key, sinking.m_key) < 0)
            break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = sinking;
}

bool CRutPriorityQueue::Pop(SQueuedEdge& top)
{
    if (m_size == 0)
        return false;
    top = m_begin[0];
    m_begin[0] = m_begin[--m_size];
    _Heapify(0);
    return true;
}
