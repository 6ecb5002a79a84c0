#pragma once
// The item arrays of the map-database tiles: vectors on the tile's arena, reserved once by the
// reader with the record's count and never grown past it.
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/Types.h>

namespace dp {
namespace arena_items {

using TArena = pz::allocator<pz::_ptr_provider_block_p>;

inline TArena ArenaOf(pz::BlockAllocMgr::PAllocator* arena)
{
    TArena alloc;
    alloc._allocator = arena;
    return alloc;
}

// Room for count items: max(count, old + min(old, 1000)); false, items unchanged, when the arena
// cannot give it. The count comes from the record: the items must fit one arena block.
template <class TItems> bool Reserve(TItems& items, uint32 count)
{
    if (items.capacity() >= count)
        return true;
    if (count > pz::BlockAllocMgr::PBlock::kMaxSize / sizeof(typename TItems::value_type))
        return false;
    items.reserve(count);
    return items.capacity() >= count;
}

// A new item at the end, built from args; null when the room of the last Reserve is used up.
template <class TItems, class... Args> typename TItems::value_type* Append(TItems& items, Args&&... args)
{
    if (items.size() >= items.capacity())
        return nullptr;
    items.emplace_back(static_cast<Args&&>(args)...);
    return &items.back();
}

} // namespace arena_items
} // namespace dp
