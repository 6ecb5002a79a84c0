#pragma once
// Incremental deflate, gzip-wrapped or raw, into a caller buffer or straight into a memory
// stream's block. One deflate stream per object; a later Init only resets it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Compression/Zip.h>

struct z_stream_s;

namespace pz {

class BinMem;

class ZCompressor : public pzAlloc {
public:
    ZCompressor() = default;
    ZCompressor(const ZCompressor&) = delete;
    ZCompressor& operator=(const ZCompressor&) = delete;
    ~ZCompressor();

    // The first call prepares the deflater (gzip framing with a 32 KiB window, or raw deflate);
    // later calls reset it and keep the first level and framing. False when it cannot be prepared.
    bool Init(Zip::PCompressLevels level, bool gzip);
    // One deflate call into dst of dstLen bytes; on success dstLen becomes the total output since
    // Init. Succeeds only when the total input since Init equals srcLen.
    bool Compress(const void* src, uint32 srcLen, void* dst, uint32& dstLen, bool finish);
    // Deflates into out at its position, reserving room 1024 bytes at a time; finish ends the
    // compressed stream. False on a deflate error or when the stream cannot take more room.
    bool Compress(const void* src, uint32 srcLen, BinMem& out, bool finish);
    // Emits everything held back, ending on a sync-flush marker; the stream stays open.
    bool Flush(BinMem& out);
    // zlib's bound of the compressed size of srcLen bytes; 0 before Init.
    unsigned long GetDstBuffMaxBound(uint32 srcLen);

private:
    bool Deflate(const void* src, uint32 srcLen, BinMem& out, int flush);

    z_stream_s* m_pStream = nullptr;
};

} // namespace pz
