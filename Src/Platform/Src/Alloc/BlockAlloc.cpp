/*
 * Lends memory blocks from one locked pool to arenas, which cut small pieces off them and hand
 * their blocks back together. The manager keeps its blocks in one list: free ones lead, by rising
 * size, and lent ones follow, so searches and truncation stop at the first lent block. New blocks
 * are carved from an optional external buffer while it has room, else taken from the platform
 * heap. An optional timer calls TruncateEx to shrink the free part. Lock order matters: the
 * timer's guard comes before the manager's lock, which its holder may enter again.
 */
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_list.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <climits>
#include <new>

namespace pz {

namespace blockalloc {

// The source position that reports and recorded errors name.
const char kSrc[] = "Src/Platform/Src/Alloc/BlockAlloc";
constexpr uint32 kAutoTruncPeriodMs = 1000;
// An arena block with this many free bytes or fewer goes to the end of the arena's list.
constexpr uint32 kFullBlockBytes = 16;

// An arena's record of a block lent to it.
struct PAllocBlock {
    // Points at the manager's list node. Relinking changes only links, so the position stays valid
    // until the block is released.
    BlockAllocMgr::PPosition block;
    // Bytes not yet handed out. They form the block's tail, as Malloc cuts pieces from the low end
    // upwards.
    uint32 free;
};

using PBlockList = list<BlockAllocMgr::PBlock>;
using PBlockNode = _list_node<BlockAllocMgr::PBlock>;
using PArenaList = list<PAllocBlock>;
using PArenaNode = _list_node<PAllocBlock>;

// Holds a lock for a scope.
class PLock {
public:
    explicit PLock(ThreadSync* s) : m_pSync(s) { m_pSync->StartSync(); }
    ~PLock() { m_pSync->StopSync(); }
    // A copy would stop the sync a second time when it went out of scope.
    PLock(const PLock&) = delete;
    PLock& operator=(const PLock&) = delete;

private:
    ThreadSync* m_pSync;
};

// Unlinks n and links it again just before `before` (the sentinel: at the end). The count does
// not change.
template <class N> void Relink(N* n, N* before)
{
    // Already in place. The test is also needed for correctness: when n sits next to `before`, the
    // steps below would read links that the unlinking has just changed.
    if (n == before || n->_next == before)
        return;
    n->_prev->_next = n->_next;
    n->_next->_prev = n->_prev;
    n->_next = before;
    n->_prev = before->_prev;
    before->_prev->_next = n;
    before->_prev = n;
}

// Moves the run first..last (linked in that order) just before `before`, which is not in it.
template <class N> void RelinkRun(N* first, N* last, N* before)
{
    if (last->_next == before)
        return;
    first->_prev->_next = last->_next;
    last->_next->_prev = first->_prev;
    first->_prev = before->_prev;
    last->_next = before;
    before->_prev->_next = first;
    before->_prev = last;
}

// Null while there is no platform data; NewBlockAtFront then fails as it does when memory runs
// out.
MemMgr* Heap()
{
    Platform::PPlatformData* d = Platform::GetPlatformDataPtr();
    return d ? d->m_pMemMgr : nullptr;
}

// The number passed in tells the failure cases apart in the recorded error; it is not taken from
// the calling line.
void RecordAllocError(unsigned line)
{
    PZ_SET_LAST_ERROR_AT(Exception::eAllocMemory, 0, line, kSrc, nullptr);
}

} // namespace blockalloc

using blockalloc::PAllocBlock;
using blockalloc::PArenaList;
using blockalloc::PArenaNode;
using blockalloc::PBlockList;
using blockalloc::PBlockNode;
using blockalloc::PLock;

// ---- automatic truncation ----

// Runs the manager's TruncateEx at each firing. Owned by the manager through a shared pointer and
// registered by weak reference, so that a firing in progress keeps it alive; the manager detaches
// itself before it lets go, and a detached timer truncates nothing.
class BlockAllocMgr::AutoTruncate : public EmulTimer, public enable_shared_from_this<BlockAllocMgr::AutoTruncate> {
public:
    AutoTruncate(MultiTimer* multiTimer, BlockAllocMgr* mgr, float ratio, unsigned long minSize)
        : EmulTimer(multiTimer), m_pMgr(mgr), m_fRatio(ratio), m_nMinSize(minSize)
    {
    }

    void TimerEvent() override
    {
        // The guard is held for the whole truncation, which is what lets Detach wait for it.
        // TruncateEx takes the manager's lock inside, so code that holds that lock must not call
        // Detach.
        EmulTimer::TimerEvent();
        m_Guard.StartSync();
        if (m_pMgr)
            m_pMgr->TruncateEx(m_fRatio, m_nMinSize);
        m_Guard.StopSync();
    }
    shared_ptr<EmulTimer> GetSafeRef() const override
    {
        // Works only for an object already owned by a shared pointer, hence the make_shared in
        // StartAutoTrunc.
        return shared_ptr<EmulTimer>(const_cast<AutoTruncate*>(this)->shared_from_this());
    }

    // Waits for a firing in progress; no later firing reaches the manager.
    void Detach()
    {
        m_Guard.StartSync();
        m_pMgr = nullptr;
        m_Guard.StopSync();
    }

    float GetRatio() const { return m_fRatio; }
    unsigned long GetMinSize() const { return m_nMinSize; }

    // Timers whose multi-timer was destroyed before them (see PImpl::DropAutoTrunc).
    static AutoTruncate* s_pOrphans;
    AutoTruncate* m_pNextOrphan = nullptr;
    // Set only on an orphan: the reference to itself keeps its count above zero, so it is never
    // destroyed.
    shared_ptr<AutoTruncate> m_Self;

private:
    ThreadSync m_Guard;
    BlockAllocMgr* m_pMgr;
    float m_fRatio;
    unsigned long m_nMinSize;
};

BlockAllocMgr::AutoTruncate* BlockAllocMgr::AutoTruncate::s_pOrphans = nullptr;

// ---- list access ----

struct BlockAllocMgr::PImpl {
    static_assert(sizeof(PBlockList) <= sizeof(PListStorage) && alignof(PBlockList) <= alignof(PListStorage),
                  "the block list fits its storage");
    static_assert(sizeof(PArenaList) <= sizeof(PListStorage) && alignof(PArenaList) <= alignof(PListStorage),
                  "the arena list fits its storage");

    // The lists live in raw bytes inside their owners. The constructors build them with placement
    // new and the destructors end them by hand, so these accessors are valid only between the two.
    static PBlockList& Blocks(BlockAllocMgr& m) { return *std::launder(reinterpret_cast<PBlockList*>(m.m_Blocks.bytes)); }
    static const PBlockList& Blocks(const BlockAllocMgr& m)
    {
        return *std::launder(reinterpret_cast<const PBlockList*>(m.m_Blocks.bytes));
    }
    static PArenaList& Arena(PAllocator& a) { return *std::launder(reinterpret_cast<PArenaList*>(a.m_Blocks.bytes)); }
    static const PArenaList& Arena(const PAllocator& a)
    {
        return *std::launder(reinterpret_cast<const PArenaList*>(a.m_Blocks.bytes));
    }

    static PBlockNode* Node(PPosition p) { return static_cast<PBlockNode*>(p.m_pNode); }
    static PPosition Pos(PBlockNode* n) { return PPosition(n); }
    // The list is circular through this node: its _next is the first element, and linking before
    // it appends at the end.
    static PBlockNode* Sentinel(PBlockList& l) { return l.end()._node; }
    static PArenaNode* Sentinel(PArenaList& l) { return l.end()._node; }

    // Takes the timer's ownership out of t. The background timer is destroyed before the manager
    // at shut-down; a timer whose multi-timer is gone cannot unregister from it, so it is kept
    // (reachable, never destroyed) instead of being destroyed against a dead multi-timer.
    static void DropAutoTrunc(shared_ptr<AutoTruncate>& t)
    {
        if (!t)
            return;
        // Comes first in both cases, so that the manager may go away even if the timer object
        // stays.
        t->Detach();
        Platform::PPlatformData* d = Platform::GetPlatformDataPtr();
        if (d && d->m_pBckTimer && d->m_pBckTimer == t->GetMultiTimer()) {
            t->Stop();
        } else {
            t->m_Self = t;
            t->m_pNextOrphan = AutoTruncate::s_pOrphans;
            AutoTruncate::s_pOrphans = t.get();
        }
        t.reset();
    }
};

// Needs a real position: there is no test for none.
BlockAllocMgr::PBlock& BlockAllocMgr::PPosition::operator*() const
{
    return static_cast<PBlockNode*>(m_pNode)->_value;
}

// ---- manager ----

BlockAllocMgr::BlockAllocMgr(unsigned char* extBuff, unsigned int extSize, unsigned int blockSize,
                             unsigned long maxSize)
    : m_nBlockSize(blockSize), m_nMaxSize(maxSize), m_pExtBuff(extBuff), m_nExtSize(extBuff ? extSize : 0)
{
    ::new (static_cast<void*>(m_Blocks.bytes)) PBlockList();
}

// Once the pointer is moved out, Alloc finds no timer to start again.
void BlockAllocMgr::StopAutoTrunc()
{
    shared_ptr<AutoTruncate> timer;
    {
        PLock lock(GetSync(0));
        timer = std::move(m_pAutoTrunc);
    }
    // Outside the lock: a firing in progress holds the timer's guard and waits for our lock.
    PImpl::DropAutoTrunc(timer);
}

BlockAllocMgr::~BlockAllocMgr()
{
    // Must precede the clean-up below, since a firing would otherwise walk a list that is being
    // destroyed.
    StopAutoTrunc();

    PBlockList& blocks = PImpl::Blocks(*this);
    {
        PLock lock(GetSync(0));
        bool leaks = false;
        for (PBlock& b : blocks) {
            if (!b.IsFree())
                leaks = true;
            // Lent blocks are freed too, so memory still held by an arena dies here. Blocks from
            // the external buffer are only forgotten; the buffer is not freed.
            if (b.IsHeap())
                HeapFree(b.data);
        }
        blocks.clear();
        m_nHeapHeld = m_nBuffHeld = m_nHeapFree = m_nBuffFree = 0;
        if (leaks)
            LogHelper(Log::eFatal, blockalloc::kSrc, 88, "E")
                .LogA_("<%s><%s> Block allocator leaks detected", "Platform", PZ_FUNC_NAME);
    }
    blocks.~PBlockList();
}

// The argument is ignored: one lock guards the list, the counters and the settings.
ThreadSync* BlockAllocMgr::GetSync(int) const { return &m_Sync; }

// Adds a block of exactly want bytes, marked as lent, at the head of the list. Lent blocks belong
// at the end, so the caller must hold the lock and move it there before releasing it; otherwise
// scans would stop at once and miss the free blocks. On failure the list and counters are as
// before, and nodeFailed tells a missing list node from missing memory.
BlockAllocMgr::PPosition BlockAllocMgr::NewBlockAtFront(uint32 want, bool& nodeFailed)
{
    nodeFailed = false;
    PBlockList& blocks = PImpl::Blocks(*this);
    // The node comes before the memory, so a failure here leaves nothing to give back.
    PBlockList::iterator it = blocks.emplace(blocks.begin(), PBlock{nullptr, 0});
    if (it == blocks.end()) {
        blocks.set_alloc_failed(false);
        nodeFailed = true;
        return PPosition();
    }
    // The size shares the flags word with the heap and free bits, so a larger value would not fit
    // beside them.
    if (want > PBlock::kMaxSize) {
        blocks.erase(it);
        return PPosition();
    }
    // The sum is made in 64 bits so that it cannot wrap. With a buffer of 1000 bytes and 600 used,
    // a request for 300 is carved at offset 600, while one for 500 goes to the heap and leaves the
    // last 400 for smaller blocks.
    if (m_pExtBuff && static_cast<uint64>(m_nExtUsed) + want <= m_nExtSize) {
        it->data = m_pExtBuff + m_nExtUsed;
        it->flags = want;
        m_nExtUsed += want;
        m_nBuffHeld += want;
    } else {
        MemMgr* heap = blockalloc::Heap();
        void* mem = heap ? heap->Malloc(want) : nullptr;
        if (!mem) {
            blocks.erase(it);
            return PPosition();
        }
        it->data = static_cast<unsigned char*>(mem);
        it->flags = want | PBlock::kHeap;
        m_nHeapHeld += want;
    }
    return PImpl::Pos(it._node);
}

// Lends the smallest free block that is large enough, or else a new one. The block is lent whole
// and may exceed the request, so callers read its Size. None is returned when the limit or memory
// stops it.
BlockAllocMgr::PPosition BlockAllocMgr::Alloc(unsigned int size)
{
    PLock lock(GetSync(0));
    // StartAutoTrunc only stores the timer; the first Alloc after it sets it running, and a timer
    // found stopped is started again here.
    if (m_pAutoTrunc && !m_pAutoTrunc->IsRunning())
        m_pAutoTrunc->Start(blockalloc::kAutoTruncPeriodMs, false, false);

    uint32 want = size > m_nBlockSize ? size : m_nBlockSize;
    PBlockList& blocks = PImpl::Blocks(*this);
    PBlockNode* found = nullptr;
    // Free blocks are sorted by rising size, so the first that fits is also the tightest fit.
    for (PBlockList::iterator it = blocks.begin(); it != blocks.end() && it->IsFree(); ++it) {
        if (it->Size() >= want) {
            found = it._node;
            break;
        }
    }
    if (found) {
        (found->_value.IsHeap() ? m_nHeapFree : m_nBuffFree) -= found->_value.Size();
    } else {
        // A limit of 0 means no limit. Free blocks count as held even if too small to use: with a
        // limit of 100, 90 held and 16 wanted, 106 exceeds 100 and the call fails.
        if (m_nMaxSize && m_nMaxSize < static_cast<uint64>(m_nHeapHeld) + m_nBuffHeld + want)
            return PPosition();
        bool nodeFailed;
        PPosition made = NewBlockAtFront(want, nodeFailed);
        if (made.IsNone())
            return PPosition();
        found = PImpl::Node(made);
    }
    // Serves both cases: a reused block leaves the free part, and a new one leaves the head where
    // it was made.
    blockalloc::Relink(found, PImpl::Sentinel(blocks));
    found->_value.flags &= ~PBlock::kFree;
    return PImpl::Pos(found);
}

// Puts the block back in the sorted free part at the front; its memory is kept for reuse. None is
// ignored, and a block that is already free changes nothing, so the counters are not raised twice.
void BlockAllocMgr::Free(PPosition pos)
{
    if (pos.IsNone())
        return;
    PLock lock(GetSync(0));
    PBlockNode* n = PImpl::Node(pos);
    PBlock& b = n->_value;
    if (b.IsFree()) {
        PZ_ASSERT(!b.IsFree());
        return;
    }
    b.flags |= PBlock::kFree;
    (b.IsHeap() ? m_nHeapFree : m_nBuffFree) += b.Size();
    PBlockList& blocks = PImpl::Blocks(*this);
    PBlockNode* before = PImpl::Sentinel(blocks);
    // Stops at the first lent block or the first free one at least as large. With free sizes 16,
    // 32 and 64, a returned 32 goes before the old 32 and is the next to be lent. The block itself
    // already carries the free mark, so it must be skipped.
    for (PBlockList::iterator it = blocks.begin(); it != blocks.end(); ++it) {
        if (it._node == n)
            continue;
        if (!it->IsFree() || it->Size() >= b.Size()) {
            before = it._node;
            break;
        }
    }
    blockalloc::Relink(n, before);
}

// Lends enough blocks to cover size and returns them as one contiguous run at the end of the list.
// It may cover less: on a shortage the error is recorded and the blocks gathered so far are still
// returned. The caller must hold the lock while it walks the run, because other calls relink the
// nodes.
BlockAllocMgr::PRange BlockAllocMgr::Reserve(int size)
{
    PRange range;
    if (size <= 0)
        return range;
    PLock lock(GetSync(0));
    PBlockList& blocks = PImpl::Blocks(*this);
    PBlockNode* sentinel = PImpl::Sentinel(blocks);
    const uint64 need = static_cast<uint64>(size);
    uint64 got = 0;
    uint32 count = 0;
    PBlockNode* runFirst = nullptr;
    PBlockNode* runLast = nullptr;

    // Takes free blocks from the front, smallest first. For 100 bytes with free blocks of 32 and
    // 32 and a block size of 64, both are taken, then one new block is added: the run is 64, 32,
    // 32, three blocks with 128 bytes.
    for (PBlockNode* n = sentinel->_next; got < need && n != sentinel && n->_value.IsFree(); n = n->_next) {
        PBlock& b = n->_value;
        b.flags &= ~PBlock::kFree;
        (b.IsHeap() ? m_nHeapFree : m_nBuffFree) -= b.Size();
        got += b.Size();
        ++count;
        if (!runFirst)
            runFirst = n;
        runLast = n;
    }
    while (got < need) {
        // A block size of 0 would add nothing to got, and the loop would never end.
        if (m_nBlockSize == 0 ||
            (m_nMaxSize && m_nMaxSize < static_cast<uint64>(m_nHeapHeld) + m_nBuffHeld + m_nBlockSize)) {
            blockalloc::RecordAllocError(218);
            break;
        }
        bool nodeFailed;
        PPosition made = NewBlockAtFront(m_nBlockSize, nodeFailed);
        if (made.IsNone()) {
            blockalloc::RecordAllocError(nodeFailed ? 223 : 226);
            break;
        }
        // New blocks go in front of the ones taken so far, which keeps the run contiguous.
        runFirst = PImpl::Node(made);
        // If no free block was taken, the first new block is also the end of the run, since later
        // ones go in front of it.
        if (!runLast)
            runLast = runFirst;
        got += m_nBlockSize;
        ++count;
    }
    if (count == 0)
        return range;
    // The run still sits at the head, already marked as lent. Moving it to the end restores the
    // order that the other scans rely on.
    blockalloc::RelinkRun(runFirst, runLast, sentinel);
    range.first = PImpl::Pos(runFirst);
    range.count = count;
    return range;
}

// Does not know where a range ends: past the last block it yields whatever node follows, so
// callers count with PRange::count.
BlockAllocMgr::PPosition BlockAllocMgr::NextInRange(PPosition pos)
{
    return pos.IsNone() ? PPosition() : PImpl::Pos(PImpl::Node(pos)->_next);
}

// Removes a block from the list for good. It must be free and the lock held, because its size is
// taken off the free total as well as the held one. For a buffer block only the node goes; its
// bytes can be carved again only after Truncate lowers m_nExtUsed.
void BlockAllocMgr::ReleaseBlock(PPosition pos)
{
    PBlockNode* n = PImpl::Node(pos);
    PBlock& b = n->_value;
    if (b.IsHeap()) {
        HeapFree(b.data);
        m_nHeapHeld -= b.Size();
        m_nHeapFree -= b.Size();
    } else {
        m_nBuffHeld -= b.Size();
        m_nBuffFree -= b.Size();
    }
    PBlockList& blocks = PImpl::Blocks(*this);
    // Comes last, as b refers into the node that is erased.
    blocks.erase(PBlockList::const_iterator(n));
}

void BlockAllocMgr::RecordTruncateStamp()
{
    Time now;
    now.SetLocalTime();
    m_nLastTruncStamp = static_cast<unsigned int>(now.GetTimestamp());
}

// Releases every free block, whatever limits TruncateEx would apply, and leaves lent blocks alone.
void BlockAllocMgr::Truncate()
{
    PLock lock(GetSync(0));
    PBlockList& blocks = PImpl::Blocks(*this);
    PBlockNode* sentinel = PImpl::Sentinel(blocks);
    for (PBlockNode* n = sentinel->_next; n != sentinel && n->_value.IsFree();) {
        // Read before the release, which destroys the node.
        PBlockNode* next = n->_next;
        ReleaseBlock(PImpl::Pos(n));
        n = next;
    }
    // The buffer's tail beyond the last remaining buffer block can be carved again.
    uint64 used = 0;
    // Carving only moves forward, so a gap below a lent block stays closed. With a free block at 0
    // to 64 and a lent one at 64 to 128, the used mark stays at 128; once the second is released
    // too, it drops to 0.
    for (const PBlock& b : blocks) {
        if (b.IsHeap())
            continue;
        uint64 end = static_cast<uint64>(b.data - m_pExtBuff) + b.Size();
        if (end > used)
            used = end;
    }
    m_nExtUsed = static_cast<unsigned int>(used);
    RecordTruncateStamp();
}

// Shrinks the free part to about ratio times the lent part without aiming below minSize held in
// total. With 100 held, 40 lent, 60 free, ratio 0.5 and minSize 70: 60/40 is above 0.5, 20 may
// stay, so 40 should go, but only 30 lie above minSize, and 30 is the target.
void BlockAllocMgr::TruncateEx(double ratio, unsigned long minSize)
{
    PLock lock(GetSync(0));
    // Only heap blocks are released here, so without them there is nothing to do.
    if (m_nHeapHeld == 0)
        return;
    const uint64 held = static_cast<uint64>(m_nHeapHeld) + m_nBuffHeld;
    if (held <= minSize)
        return;
    const uint64 free = static_cast<uint64>(m_nHeapFree) + m_nBuffFree;
    const uint64 used = held - free;
    // With nothing lent the division is skipped: keep becomes 0, and minSize alone limits the
    // release.
    if (used > 0 && static_cast<double>(free) / static_cast<double>(used) <= ratio)
        return;
    const uint64 keep = static_cast<uint64>(static_cast<double>(used) * ratio);
    int64 release = static_cast<int64>(free - keep);
    const int64 aboveMin = static_cast<int64>(held - minSize);
    if (aboveMin < release)
        release = aboveMin;

    PBlockList& blocks = PImpl::Blocks(*this);
    PBlockNode* sentinel = PImpl::Sentinel(blocks);
    // Goes from the smallest free block up and passes over buffer blocks. Blocks go whole, so the
    // last may overshoot the target: 30 with blocks of 16 releases 32. That is why release is
    // signed.
    for (PBlockNode* n = sentinel->_next; release > 0 && n != sentinel && n->_value.IsFree();) {
        PBlockNode* next = n->_next;
        if (n->_value.IsHeap()) {
            release -= static_cast<int64>(n->_value.Size());
            ReleaseBlock(PImpl::Pos(n));
        }
        n = next;
    }
    RecordTruncateStamp();
}

// Replaces any earlier timer. On false the earlier one stays as it was.
bool BlockAllocMgr::StartAutoTrunc(float ratio, unsigned long minSize)
{
    MultiTimer* bck = Platform::GetPlatformDataPtr() ? Platform::GetBckTimer(true) : nullptr;
    if (!bck)
        return false;
    shared_ptr<AutoTruncate> timer = make_shared<AutoTruncate>(bck, this, ratio, minSize);
    if (!timer)
        return false;
    {
        PLock lock(GetSync(0));
        // After the swap the local pointer holds the previous timer, or null, which DropAutoTrunc
        // ignores.
        std::swap(timer, m_pAutoTrunc);
    }
    // The previous one, outside the lock (see the destructor).
    PImpl::DropAutoTrunc(timer);
    return true;
}

// Limits growth only: blocks already held above the new limit stay.
void BlockAllocMgr::SetMaxAllocSize(unsigned long size)
{
    PLock lock(GetSync(0));
    m_nMaxSize = size;
}

unsigned long BlockAllocMgr::GetMaxAllocSize() const
{
    PLock lock(GetSync(0));
    return m_nMaxSize;
}

// Everything held, lent and free together.
unsigned long BlockAllocMgr::GetAllocSize() const
{
    PLock lock(GetSync(0));
    return m_nHeapHeld + m_nBuffHeld;
}

unsigned long BlockAllocMgr::GetFreeSize() const
{
    PLock lock(GetSync(0));
    return m_nHeapFree + m_nBuffFree;
}

// The start of the part of the buffer not carved yet, not of the buffer itself; it moves with
// Alloc, Reserve and Truncate.
unsigned char* BlockAllocMgr::GetExtBuff() const
{
    PLock lock(GetSync(0));
    return m_pExtBuff ? m_pExtBuff + m_nExtUsed : nullptr;
}

unsigned int BlockAllocMgr::GetExtBuffSize() const
{
    PLock lock(GetSync(0));
    return m_nExtSize - m_nExtUsed;
}

unsigned int BlockAllocMgr::GetLastTruncateStamp() const
{
    PLock lock(GetSync(0));
    return m_nLastTruncStamp;
}

// Holds the lock throughout, so that the lines and totals describe one state. Blocks appear in
// list order, free ones first.
void BlockAllocMgr::ReportAllocStatus() const
{
    PLock lock(GetSync(0));
    const PBlockList& blocks = PImpl::Blocks(*this);
    const char* kSrc = blockalloc::kSrc;
    const char* fn = PZ_FUNC_NAME;
    LogHelper(Log::eInfo, kSrc, 430, "E").LogA_("<%s><%s> Block allocator manager report", "Platform", fn);
    LogHelper(Log::eInfo, kSrc, 431, "E")
        .LogA_("<%s><%s> Total chunks no.: %d", "Platform", fn, static_cast<int>(blocks.size()));
    int number = 0;
    int lentCount = 0, freeCount = 0;
    uint64 lentSize = 0, freeSize = 0;
    for (const PBlock& b : blocks) {
        ++number;
        const char* kind = b.IsHeap() ? "heap" : "buffer";
        if (b.IsFree()) {
            ++freeCount;
            freeSize += b.Size();
            LogHelper(Log::eInfo, kSrc, 439, "E")
                .LogA_("<%s><%s> %d. %d ( free / %s)", "Platform", fn, number, static_cast<int>(b.Size()), kind);
        } else {
            ++lentCount;
            lentSize += b.Size();
            LogHelper(Log::eInfo, kSrc, 446, "E")
                .LogA_("<%s><%s> %d. %d ( alloc / %s )", "Platform", fn, number, static_cast<int>(b.Size()), kind);
        }
    }
    LogHelper(Log::eInfo, kSrc, 450, "E")
        .LogA_("<%s><%s> Total allocated chunks: %d Size: %d ", "Platform", fn, lentCount, static_cast<int>(lentSize));
    LogHelper(Log::eInfo, kSrc, 451, "E")
        .LogA_("<%s><%s> Total free chunks: %d Size: %d ", "Platform", fn, freeCount, static_cast<int>(freeSize));
}

// ---- arena ----

BlockAllocMgr::PAllocator::PAllocator(BlockAllocMgr* mgr, bool autoFree) : m_pMgr(mgr), m_bAutoFree(autoFree)
{
    ::new (static_cast<void*>(m_Blocks.bytes)) PArenaList();
    // Without a manager, Malloc returns null and Reserve returns 0.
    PZ_ASSERT(m_pMgr != nullptr);
}

BlockAllocMgr::PAllocator::PAllocator(bool autoFree)
    : PAllocator(Platform::GetPlatformDataPtr() ? Platform::GetBlockAllocMgr() : nullptr, autoFree)
{
}

// Free comes first, since destroying the list alone would leave its blocks marked as lent in the
// manager.
BlockAllocMgr::PAllocator::~PAllocator()
{
    Free();
    PImpl::Arena(*this).~PArenaList();
}

// Cuts the next piece from the leading block, borrowing a new block when neither the leader nor
// its replacement has room. Pieces are not freed one by one; they last until Free. The arena's
// list has no lock of its own, so one arena must not be used by two threads at once.
void* BlockAllocMgr::PAllocator::Malloc(unsigned int size)
{
    if (!m_pMgr || size > PBlock::kMaxSize)
        return nullptr;
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays. A size of 0 uses no room, so the
    // next call may get the same address.
    const uint32 want = (size + 7u) & ~7u;
    PArenaList& blocks = PImpl::Arena(*this);
    PArenaNode* sentinel = PImpl::Sentinel(blocks);
    PArenaNode* use = nullptr;
    if (!blocks.empty()) {
        PArenaNode* first = sentinel->_next;
        if (first->_value.free >= want) {
            // With free room of 40, 200, 120 and 16 and 64 wanted, the 40 moves before the 16,
            // giving 200, 120, 40, 16, and the 200 serves the request. Only this new leader is
            // tried; the rest are not searched.
            use = first;
        } else if (blocks.size() > 1 && first->_next->_value.free > first->_value.free) {
            // The first block goes behind the blocks with more room, so the roomiest leads.
            PArenaNode* before = sentinel;
            for (PArenaNode* n = first->_next; n != sentinel; n = n->_next) {
                if (n->_value.free <= first->_value.free) {
                    before = n;
                    break;
                }
            }
            blockalloc::Relink(first, before);
            if (sentinel->_next->_value.free >= want)
                use = sentinel->_next;
        }
    }
    if (!use) {
        // The record is made before a block is borrowed, so if it fails there is no block to
        // return.
        PArenaList::iterator it = blocks.emplace(blocks.begin(), PAllocBlock{PPosition(), 0});
        if (it == blocks.end()) {
            blocks.set_alloc_failed(false);
            return nullptr;
        }
        PPosition pos = m_pMgr->Alloc(want);
        if (pos.IsNone()) {
            blocks.erase(PArenaList::const_iterator(it._node));
            return nullptr;
        }
        it->block = pos;
        // The whole lent size, which can be more than was asked for.
        it->free = pos->Size();
        use = it._node;
    }
    PAllocBlock& ab = use->_value;
    const PBlock& b = *ab.block;
    // The used bytes are the offset: a block of 1024 with 1000 free hands out from byte 24.
    unsigned char* p = b.data + (b.Size() - ab.free);
    ab.free -= want;
    // Nearly full blocks gather at the end, where they do not get in the way of the leader and
    // where GetFreeSize stops counting.
    if (ab.free <= blockalloc::kFullBlockBytes && use->_next != sentinel)
        blockalloc::Relink(use, sentinel);
    return p;
}

// Borrows blocks ahead of later Malloc calls and returns the bytes gained, which can be more or
// less than size. The room is spread over separate blocks, so one piece as large as the total may
// still need a new block.
unsigned int BlockAllocMgr::PAllocator::Reserve(unsigned int size)
{
    if (!m_pMgr || size == 0)
        return 0;
    const int request = size > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    PArenaList& blocks = PImpl::Arena(*this);
    uint64 total = 0;
    // Held across the walk: the range's links are the manager's and change under its lock.
    PLock lock(m_pMgr->GetSync(0));
    PRange range = m_pMgr->Reserve(request);
    PPosition pos = range.first;
    for (uint32 i = 0; i < range.count; ++i) {
        // Fetched while pos is still in the run; the same order matters more in the clean-up
        // below, where Free moves pos to the free part and its link no longer leads along the
        // range.
        PPosition next = i + 1 < range.count ? NextInRange(pos) : PPosition();
        PArenaList::iterator it = blocks.emplace(blocks.begin(), PAllocBlock{pos, pos->Size()});
        if (it == blocks.end()) {
            blocks.set_alloc_failed(false);
            blockalloc::RecordAllocError(592);
            // Blocks recorded so far stay with the arena; this one and the rest go back, as
            // nothing else would remember them.
            for (; i < range.count; ++i) {
                PPosition after = i + 1 < range.count ? NextInRange(pos) : PPosition();
                m_pMgr->Free(pos);
                pos = after;
            }
            break;
        }
        total += pos->Size();
        pos = next;
    }
    return total > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(total);
}

// Returns all blocks at once, which ends the life of every piece Malloc gave out. No destructors
// run for objects placed there.
void BlockAllocMgr::PAllocator::Free()
{
    PArenaList& blocks = PImpl::Arena(*this);
    if (blocks.empty() || !m_pMgr)
        return;
    {
        // One lock for the whole batch; each inner Free enters it again.
        PLock lock(m_pMgr->GetSync(0));
        for (PAllocBlock& ab : blocks)
            m_pMgr->Free(ab.block);
    }
    blocks.clear();
}

// Exchanges the blocks only, not the managers or the auto-free settings. Both arenas must share
// one manager, or blocks would later be returned to the wrong one.
void BlockAllocMgr::PAllocator::Swap(PAllocator& other)
{
    PImpl::Arena(*this).swap(PImpl::Arena(other));
}

// Leaves out the tails of 16 bytes or fewer, relying on Malloc having moved such blocks to the
// end.
unsigned long BlockAllocMgr::PAllocator::GetFreeSize() const
{
    unsigned long total = 0;
    for (const PAllocBlock& ab : PImpl::Arena(*this)) {
        if (ab.free <= blockalloc::kFullBlockBytes)
            break;
        total += ab.free;
    }
    return total;
}

// Counts rounded sizes: a 13-byte request adds 16.
unsigned long BlockAllocMgr::PAllocator::GetTotalAllocSize() const
{
    unsigned long total = 0;
    for (const PAllocBlock& ab : PImpl::Arena(*this))
        total += ab.block->Size() - ab.free;
    return total;
}

unsigned long BlockAllocMgr::PAllocator::GetTotalReservedSize() const
{
    unsigned long total = 0;
    for (const PAllocBlock& ab : PImpl::Arena(*this))
        total += ab.block->Size();
    return total;
}

// Also true after Reserve alone, before any piece is cut.
bool BlockAllocMgr::PAllocator::HasAllocations() const { return !PImpl::Arena(*this).empty(); }

void BlockAllocMgr::PAllocator::ReportAllocStatus(unsigned long& totalFree) const
{
    const PArenaList& blocks = PImpl::Arena(*this);
    const char* kSrc = blockalloc::kSrc;
    const char* fn = PZ_FUNC_NAME;
    LogHelper(Log::eInfo, kSrc, 679, "E")
        .LogA_("<%s><%s> Total chunks no.: %d", "Platform", fn, static_cast<int>(blocks.size()));
    int number = 0;
    unsigned long allocSize = 0, freeSize = 0;
    for (const PAllocBlock& ab : blocks) {
        ++number;
        const uint32 used = ab.block->Size() - ab.free;
        allocSize += used;
        freeSize += ab.free;
        LogHelper(Log::eInfo, kSrc, 684, "E")
            .LogA_("<%s><%s> Block %d: Alloc size: %d , Free size: %d", "Platform", fn, number, static_cast<int>(used),
                   static_cast<int>(ab.free));
    }
    LogHelper(Log::eInfo, kSrc, 690, "E").LogA_("<%s><%s> Total alloc size: %lu", "Platform", fn, allocSize);
    LogHelper(Log::eInfo, kSrc, 691, "E").LogA_("<%s><%s> Total free size: %lu", "Platform", fn, freeSize);
    // Added to, not set, so one variable can sum several arenas; the caller gives it its starting
    // value. Unlike GetFreeSize, the sum includes the small tails.
    totalFree += freeSize;
}

// ---- selector ----

BlockAllocMgr::PAllocatorSelector::PAllocatorSelector(PAllocator* pAlloc) : m_pAlloc(pAlloc)
{
    PZ_ASSERT(pAlloc != nullptr);
    // The previous arena is kept for the destructor, so selectors must end in the reverse order of
    // their creation.
    m_pPrevious = Platform::SetCurrentBlockAlloc(pAlloc);
}

BlockAllocMgr::PAllocatorSelector::~PAllocatorSelector()
{
    // An auto-free arena is emptied when the scope ends, so pieces taken from it must not outlive
    // the selector.
    if (m_pAlloc && m_pAlloc->IsAutoFree())
        m_pAlloc->Free();
    Platform::SetCurrentBlockAlloc(m_pPrevious);
}

} // namespace pz
