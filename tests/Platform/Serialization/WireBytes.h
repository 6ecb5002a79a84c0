#pragma once
// Wire bytes of the codec tests: a byte vector and the content of a memory stream as one.
#include <Platform/IO/MemStream.h>

#include <vector>

namespace qortest {

using Bytes = std::vector<unsigned char>;

inline Bytes Content(const pz::BinMem& mem)
{
    return Bytes(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize());
}

} // namespace qortest
