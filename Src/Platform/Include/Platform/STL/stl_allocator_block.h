#pragma once
// Arena providers: memory from a block allocator (arena), never freed per block; all of it goes
// with the arena.
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/Utils/System.h>

namespace pz {

// Arenas count in 32 bits: a larger request must not wrap to a small block.
inline bool _block_fits(std::size_t bytes) { return bytes <= 0xFFFFFFFFu; }

// Owns its arena; created on the platform heap so that one arena can be shared by reference.
class _ptr_provider_block : public pzAlloc {
public:
    _ptr_provider_block() : _arena(false) {}
    _ptr_provider_block(const _ptr_provider_block&) = delete;
    _ptr_provider_block& operator=(const _ptr_provider_block&) = delete;

    void* get_ptr(std::size_t bytes)
    {
        void* p = _block_fits(bytes) ? _arena.Malloc(static_cast<unsigned int>(bytes)) : nullptr;
        _alloc_failed = p == nullptr;
        return p;
    }
    void release_ptr(void*) {}
    BlockAllocMgr::PAllocator& arena() { return _arena; }

    bool _alloc_failed = false;

private:
    BlockAllocMgr::PAllocator _arena;
};

// A caller-owned arena reached through a pointer; the caller keeps it alive.
class _ptr_provider_block_p {
public:
    explicit _ptr_provider_block_p(BlockAllocMgr::PAllocator* arena = nullptr) : _allocator(arena) {}

    void* get_ptr(std::size_t bytes)
    {
        if (!_allocator) {
            // The flag is left as it was: no request reached an arena.
            System::Assert(false, "_allocator != nullptr",
                           ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
                           "Platform/Include/Platform/STL/stl_allocator_block", 50);
            return nullptr;
        }
        void* p = _block_fits(bytes) ? _allocator->Malloc(static_cast<unsigned int>(bytes)) : nullptr;
        _alloc_failed = p == nullptr;
        return p;
    }
    void release_ptr(void*) {}

    bool _alloc_failed = false;
    BlockAllocMgr::PAllocator* _allocator;
};

} // namespace pz
