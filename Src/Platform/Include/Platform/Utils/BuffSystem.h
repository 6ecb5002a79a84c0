#pragma once
// A pool of reusable heap buffers of about one size: a returned buffer goes on a free list and is
// handed out again unchanged, with a flag telling the taker whether its memory is new (so that
// objects built in a reused buffer need not be built again). Optionally locked.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>

namespace pz {

class ThreadSync;

class BuffSystem {
public:
    // The 16 bytes in front of every buffer's data.
    struct PItem {
        uint64 m_nSize;    // usable bytes after the header
        int32 m_nIndex;    // position in the item list; never changes
        int32 m_nNextFree; // next free buffer while this one is free; -1 ends the list

        // A block of size + 16 bytes with its size set and next free -1 (index not set); null
        // when memory runs out.
        static PItem* Create(uint64 size);
        uint8* Data() { return reinterpret_cast<uint8*>(this + 1); }
    };

    // What AllocBuffer hands out: the data address (null on failure) and whether its memory was
    // allocated or reallocated by that call.
    struct PBuffer {
        void* m_pData;
        bool m_bFresh;
    };

    // An empty pool that neither grows nor locks; AllocBuffer fails until Create.
    BuffSystem() = default;
    BuffSystem(const BuffSystem&) = delete;
    BuffSystem& operator=(const BuffSystem&) = delete;
    ~BuffSystem();

    // Destroys the contents and builds count buffers of size bytes (handed out 0, 1, 2 ...).
    // canGrow: a request with no free buffer makes a new one of max(size, request) bytes.
    // growBy: the least step by which a too small buffer is enlarged. False when memory runs out.
    bool Create(uint32 count, uint64 size, uint64 growBy, bool canGrow, bool threadSafe);
    // A buffer of at least size bytes, the most recently freed first; {null, false} when none.
    PBuffer AllocBuffer(uint64 size);
    // Puts a buffer of this pool that is in use back on the free list; null does nothing.
    void Free(void* buffer);
    // The buffer with at least size bytes (moved if it had to grow), still in use; null buffer:
    // AllocBuffer(size). Null when memory runs out, the old buffer staying valid.
    void* Realloc(void* buffer, uint64 size);
    // Usable size of a buffer; 0 for null.
    uint64 AllocSize(void* buffer);
    // At least one buffer exists.
    bool IsValid() const;
    uint32 GetBuffCount() const;
    uint32 GetFreeBuffCount() const;
    // Buffers in use.
    uint32 GetAllocBuffCount() const;
    // Sum of the usable sizes of all buffers, headers not counted.
    uint64 GetUsedMemSize() const;
    // Frees every buffer (in use or not) and the lock; the growth settings stay.
    void Destroy();

    // Marks a pool that does not grow.
    static constexpr uint64 kNoGrowth = 0x7FFFFFFFFFFFFFFFull;

private:
    static PItem* Header(void* data) { return reinterpret_cast<PItem*>(data) - 1; }
    // Enlarges item to max(its size + growBy, size); null (item unchanged) when memory runs out.
    PItem* Enlarge(PItem* item, uint64 size);
    uint32 CountFree() const;

    deque<PItem*> m_items;
    int32 m_nFirstFree = -1;
    uint64 m_nGrowBy = 0;
    uint64 m_nNewBuffSize = kNoGrowth;
    ThreadSync* m_pSync = nullptr;
};

} // namespace pz
