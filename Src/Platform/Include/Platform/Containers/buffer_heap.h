#pragma once
// The platform-heap requests shared by the owning buffers (mbuffer, obuffer, fifo_buffer): written
// once here, out of line, so that each buffer template stays a thin typed wrapper.
#include <Platform/Types.h>

namespace pz {

// Resizes p (null allocates) to count elements of size bytes with the platform's Realloc. Returns
// null when count × size does not fit in size_t, when the platform is not running or when the heap
// refuses; p is then still valid and unchanged, and the caller decides what to do with it.
void* _buffer_realloc(void* p, std::size_t count, std::size_t size);

// The array and element count of an mbuffer, passed by value to the untyped code below.
struct _buffer_state {
    void* items;
    std::size_t count;
};

// mbuffer::set for elements of size bytes that are copied as bytes. src may point into the buffer
// itself. On failure the buffer is released and left empty; false.
bool _mbuffer_set(_buffer_state& s, const void* src, std::size_t n, std::size_t size);
// mbuffer::set(n): resizes to n elements, keeping the first min(n, count); the new ones are
// uninitialised. On failure the buffer is released and left empty; false.
bool _mbuffer_resize(_buffer_state& s, std::size_t n, std::size_t size);

} // namespace pz
