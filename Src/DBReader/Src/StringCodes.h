#pragma once
// What the string reader's sources share: packed code words (first letter lowest) and raw blocks
// of the platform heap.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {
namespace strcodes {

constexpr int32 kLatn = 'L' | 'a' << 8 | 't' << 16 | 'n' << 24;
constexpr int32 kQaa = 'q' | 'a' << 8 | 'a' << 16;
constexpr int32 kZZZ = 'Z' | 'Z' << 8 | 'Z' << 16;

// Null for 0 bytes or without memory; released with pz::HeapFree.
inline void* Alloc(uint64 bytes)
{
    pz::MemMgr* mem = pz::MemMgr::Instance();
    return mem && bytes > 0 ? mem->Malloc((unsigned long)bytes) : nullptr;
}

} // namespace strcodes
} // namespace DBReader
