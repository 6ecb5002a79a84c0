#pragma once
// Client storage growth shared by the primitive buffers: whole steps, so that a tile's many small
// additions cost few reallocations.
#include <Platform/Alloc/MemMgr.h>

#include <cstdint>

namespace primitive_storage {

// Grows storage in whole steps until need elements fit; false (storage unchanged) when refused.
template <class T> bool Grow(T*& storage, unsigned& capacity, uint64_t need, unsigned step)
{
    if (need <= capacity)
        return true;
    if (step == 0)
        return false;
    const uint64_t grown = capacity + (need - capacity + step - 1) / step * step;
    if (grown > 0xFFFFFFFFull)
        return false;
    void* p = pz::MemMgr::Instance()->Realloc(storage, (unsigned long)(grown * sizeof(T)));
    if (!p)
        return false;
    storage = static_cast<T*>(p);
    capacity = unsigned(grown);
    return true;
}

} // namespace primitive_storage
