#pragma once
// Helpers the image's source files share: the platform heap (absent after shut-down) and the
// error record of a refused value.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

namespace pz {
namespace offscreen_detail {

inline MemMgr* Heap()
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr : nullptr;
}

// Realloc of the platform heap (a null block allocates); null on failure, the block untouched.
inline void* HeapResize(void* block, unsigned long size)
{
    MemMgr* heap = Heap();
    return heap ? heap->Realloc(block, size) : nullptr;
}

inline void AdjustTotal(int64 delta)
{
    if (MemMgr* heap = Heap())
        heap->AdjustTotalAllocatedSize(long(delta));
}

// Error type 9, "Invalid value or parameter", in the calling thread's record.
inline void InvalidValue(const char* file)
{
    PZ_SET_LAST_ERROR(Exception::eInvalidValue, 0, file, nullptr);
}

// A platform heap block freed on every way out; null when size is 0 or the heap refuses.
class PHeapBlock {
public:
    explicit PHeapBlock(std::size_t size) : m_p(size ? static_cast<byte*>(HeapResize(nullptr, size)) : nullptr) {}
    ~PHeapBlock()
    {
        if (m_p)
            if (MemMgr* heap = Heap())
                heap->Free(m_p);
    }
    PHeapBlock(const PHeapBlock&) = delete;
    PHeapBlock& operator=(const PHeapBlock&) = delete;
    byte* Get() const { return m_p; }

private:
    byte* m_p;
};

} // namespace offscreen_detail
} // namespace pz
