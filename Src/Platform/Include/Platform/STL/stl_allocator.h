#pragma once
// The allocator of every foundation container: pz::allocator<P> over a pointer provider P that
// decides where the bytes come from. No container throws: a failed request yields null and sets
// the provider's allocation-failed flag, which the container reads to report the failure.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>

namespace pz {

// The platform heap; each block is freed at once (left to process exit once the platform is gone).
class _ptr_provider_heap {
public:
    void* get_ptr(std::size_t bytes)
    {
        Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
        void* p = data ? data->m_pMemMgr->Malloc(bytes) : nullptr;
        _alloc_failed = p == nullptr;
        return p;
    }
    void release_ptr(void* p)
    {
        if (p)
            HeapFree(p);
    }

    bool _alloc_failed = false;
};

// The calling thread's current arena; nothing is freed per block.
class _ptr_provider_curr_block {
public:
    void* get_ptr(std::size_t bytes)
    {
        void* p = Platform::BlockAlloc(bytes);
        _alloc_failed = p == nullptr;
        return p;
    }
    void release_ptr(void* p) { Platform::BlockFree(p); }

    bool _alloc_failed = false;
};

template <class P> class allocator : public P {
public:
    bool is_alloc_failed() const { return this->_alloc_failed; }
    void set_alloc_failed(bool failed) { this->_alloc_failed = failed; }
};

// A free list of fixed-size blocks in front of a provider: released blocks wait for reuse, most
// recent first, until the list holds PoolLimit bytes; beyond that they go back to the provider.
template <class P, std::size_t BlockSize, std::size_t PoolLimit, std::size_t = 0, std::size_t = BlockSize>
class chunks_pool_allocator : public P {
    static_assert(BlockSize >= sizeof(void*), "a free block links to the next one");

public:
    chunks_pool_allocator() = default;
    // A copy starts with an empty free list: the blocks belong to one pool.
    chunks_pool_allocator(const chunks_pool_allocator& other) : P(other) {}
    chunks_pool_allocator& operator=(const chunks_pool_allocator&) = delete;
    ~chunks_pool_allocator()
    {
        while (void* block = _free_head) {
            _free_head = *static_cast<void**>(block);
            HeapFree(block);
        }
    }

    // Serves exactly one block whatever is asked.
    void* get_ptr(std::size_t)
    {
        if (void* block = _free_head) {
            _free_head = *static_cast<void**>(block);
            _pooled -= BlockSize;
            return block;
        }
        return P::get_ptr(BlockSize);
    }
    void release_ptr(void* p)
    {
        if (!p)
            return;
        if (_pooled >= PoolLimit) {
            P::release_ptr(p);
            return;
        }
        *static_cast<void**>(p) = _free_head;
        _free_head = p;
        _pooled += BlockSize;
    }
    bool is_alloc_failed() const { return this->_alloc_failed; }
    void set_alloc_failed(bool failed) { this->_alloc_failed = failed; }
    std::size_t pooled_bytes() const { return _pooled; }

private:
    void* _free_head = nullptr;
    std::size_t _pooled = 0;
};

} // namespace pz
