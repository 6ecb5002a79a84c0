#pragma once
// The decoders' memory for one call: storage from a block arena, all of it given back at once
// when the allocator goes.
#include <DBReader/DBReaderTypes.h>

#include <Platform/Alloc/BlockAlloc.h>

namespace DBReader {

struct _TReaderAllocator : IAllocator {
    // Null when the arena cannot grow.
    void* Alloc(uint32 byteCount) override { return m_Arena.Malloc(byteCount); }

    pz::BlockAllocMgr::PAllocator m_Arena{true};
};

} // namespace DBReader
