#pragma once
// The SDK's callback records over our types: a pz::Stream as input or output, a collector as
// output, and the platform heap as allocator. Each record starts with the SDK's function table,
// since the SDK hands that address back as the object.
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/StreamBase.h>
#include <lzma/Types.h>

namespace pz {
namespace lzma_detail {

// Blocks from the platform memory manager (null without a platform); freeing a null block does
// nothing, and one freed after shut-down goes to the orphan report.
ISzAlloc* MemAlloc();

// Reads never fail: a stream that stops delivering looks like the end of the input.
struct PStreamIn {
    explicit PStreamIn(Stream& stream);
    ISeqInStream vt;
    Stream* m_pStream;
};

// Reports the count the stream took.
struct PStreamOut {
    explicit PStreamOut(Stream& stream);
    ISeqOutStream vt;
    Stream* m_pStream;
};

// All bytes when the collector accepts them, none when it refuses.
struct PCollectorOut {
    explicit PCollectorOut(const lzma_util::TCollector& collector);
    ISeqOutStream vt;
    const lzma_util::TCollector* m_pCollector;
};

inline uint64 ReadLE64(const unsigned char* p)
{
    uint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline uint32 ReadLE32(const unsigned char* p)
{
    return static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8 | static_cast<uint32>(p[2]) << 16 |
           static_cast<uint32>(p[3]) << 24;
}

} // namespace lzma_detail
} // namespace pz
