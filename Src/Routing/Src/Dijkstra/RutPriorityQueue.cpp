#include <Routing/Dijkstra/RutPriorityQueue.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>

#include <cstddef>
#include <cstring>

namespace {

// Keys compare by their signed 32-bit difference.
inline int32 Difference(uint32 a, uint32 b) { return int32(a - b); }

// Entries move whole, padding included, in two aligned halves: a copy of the fields alone is two
// overlapping moves (bytes 0-15 and 11-26), and a later whole-entry load across them cannot take
// its data from the stores.
inline void Move(SQueuedEdge& to, const SQueuedEdge& from) { std::memcpy(&to, &from, sizeof to); }

} // namespace

CRutPriorityQueue::~CRutPriorityQueue() { pz::HeapFree(m_begin); }

void CRutPriorityQueue::Release()
{
    pz::HeapFree(m_begin);
    m_begin = nullptr;
    m_size = 0;
    m_capacity = 0;
}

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
    // The parents the new entry passes move down one place each; the entry is written once.
    SQueuedEdge* heap = m_begin;
    uint32 c = m_size++;
    while (c > 0) {
        const uint32 p = c / 2;
        // Only a strictly lower key climbs: equal keys keep their queueing order.
        if (Difference(heap[p].m_key, key) <= 0)
            break;
        Move(heap[c], heap[p]);
        c = p;
    }
    // The blank entry (id empty, all else 0, padding too) in four stores straight to its slot: one
    // built on the stack and copied would be read back across the stores that built it, which
    // stalls the load until they retire.
    static_assert(offsetof(SQueuedEdge, m_id) == 8 && sizeof(SEdgeDirID) == 8, "the empty id is the second word");
    uint8* slot = reinterpret_cast<uint8*>(&heap[c]);
    const uint64 keyWord = key, empty = ~uint64(0), zero = 0;
    std::memcpy(slot, &keyWord, 8);
    std::memcpy(slot + 8, &empty, 8);
    std::memcpy(slot + 16, &zero, 8);
    std::memcpy(slot + 24, &zero, 8);
    return &heap[c];
}

void CRutPriorityQueue::_Heapify(int i)
{
    if (uint32(i) >= m_size)
        return;
    SQueuedEdge sinking;
    Move(sinking, m_begin[i]);
    SiftDown(uint32(i), sinking);
}

void CRutPriorityQueue::SiftDown(uint32 at, const SQueuedEdge& sinking)
{
    SQueuedEdge* heap = m_begin;
    const uint32 n = m_size;
    const uint32 top = at;
    // The hole goes down the path of smaller children to a leaf, one comparison a level (the
    // root's only child is slot 1; on equal child keys the left one wins). The choice is
    // arithmetic, not a branch: which child is smaller is a coin toss that a branch would
    // mispredict at every other level. Where the grandchildren exist, their keys load with the
    // children's, so that two levels wait for one load.
    if (at == 0 && n > 1) {
        Move(heap[0], heap[1]);
        at = 1;
    }
    if (at != 0) {
        for (uint64 left = 2 * uint64(at); 2 * left + 3 < n; left = 2 * uint64(at)) {
            const uint32 l = uint32(left);
            const SQueuedEdge* grand = heap + 2 * left;
            const uint32 g0 = grand[0].m_key, g1 = grand[1].m_key, g2 = grand[2].m_key, g3 = grand[3].m_key;
            const bool right = Difference(heap[l + 1].m_key, heap[l].m_key) < 0;
            const uint32 child = l + uint32(right);
            const uint32 a = right ? g2 : g0;
            const uint32 b = right ? g3 : g1;
            const uint32 next = 2 * child + uint32(Difference(b, a) < 0);
            Move(heap[at], heap[child]);
            Move(heap[child], heap[next]);
            at = next;
        }
        // The last levels one at a time; without a right child the left one stands in for it.
        for (uint64 left = 2 * uint64(at); left < n; left = 2 * uint64(at)) {
            const uint32 l = uint32(left);
            const uint32 r = left + 1 < n ? l + 1 : l;
            const uint32 child = l + uint32(Difference(heap[r].m_key, heap[l].m_key) < 0);
            Move(heap[at], heap[child]);
            at = child;
        }
    }
    // ...then climbs back over the children that are not below the sinking entry: it ends where
    // a sift comparing each level with it would have stopped, the path's keys only growing.
    while (at != top) {
        const uint32 parent = at == 1 ? 0 : at / 2;
        if (Difference(heap[parent].m_key, sinking.m_key) < 0)
            break;
        Move(heap[at], heap[parent]);
        at = parent;
    }
    Move(heap[at], sinking);
}

bool CRutPriorityQueue::Pop(SQueuedEdge& top)
{
    if (m_size == 0)
        return false;
    top = m_begin[0];
    // The last entry sinks from the root without being stored there first: read back at once,
    // that store would stall the sift's first load.
    const uint32 last = --m_size;
    if (last > 0) {
        SQueuedEdge sinking;
        Move(sinking, m_begin[last]);
        SiftDown(0, sinking);
    }
    return true;
}
