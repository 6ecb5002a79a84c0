#include <Platform/Containers/buffer_heap.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>
#include <cstring>

namespace pz {

void* _buffer_realloc(void* p, std::size_t count, std::size_t size)
{
    std::size_t bytes;
    // A wrapped product would hand out a block smaller than the elements written into it.
    if (__builtin_mul_overflow(count, size, &bytes))
        return nullptr;
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr->Realloc(p, bytes) : nullptr;
}

namespace {

// Realloc keeps the old block when it fails; the buffer's failure rule drops it instead.
bool DropOnFailure(_buffer_state& s)
{
    if (s.items)
        HeapFree(s.items);
    s.items = nullptr;
    s.count = 0;
    return false;
}

} // namespace

bool _mbuffer_resize(_buffer_state& s, std::size_t n, std::size_t size)
{
    if (n == 0) {
        DropOnFailure(s);
        return true;
    }
    if (n == s.count)
        return true;
    void* items = _buffer_realloc(s.items, n, size);
    if (!items)
        return DropOnFailure(s);
    s.items = items;
    s.count = n;
    return true;
}

bool _mbuffer_set(_buffer_state& s, const void* src, std::size_t n, std::size_t size)
{
    if (n == 0 || !src) {
        DropOnFailure(s);
        return true;
    }
    const unsigned char* from = static_cast<const unsigned char*>(src);
    unsigned char* own = static_cast<unsigned char*>(s.items);
    // The count is exact, so the array is count × size bytes (no overflow: it was allocated).
    bool inside = own && from >= own && from < own + s.count * size;
    if (n == s.count) {
        std::memmove(own, from, n * size);
        return true;
    }
    if (inside) {
        // A reallocation may move the block away under src: copy into a fresh block first.
        void* items = _buffer_realloc(nullptr, n, size);
        if (!items)
            return DropOnFailure(s);
        std::memcpy(items, from, n * size);
        HeapFree(s.items);
        s.items = items;
        s.count = n;
        return true;
    }
    void* items = _buffer_realloc(s.items, n, size);
    if (!items)
        return DropOnFailure(s);
    std::memcpy(items, from, n * size);
    s.items = items;
    s.count = n;
    return true;
}

} // namespace pz
