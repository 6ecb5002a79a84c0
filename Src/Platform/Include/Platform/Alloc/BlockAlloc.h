#pragma once
// Seam: the block allocator manager and its arenas are built with the block allocator itself;
// until then only the names that the per-thread records refer to exist here.
namespace pz {
class BlockAllocMgr {
public:
    class PAllocator;
};
} // namespace pz
