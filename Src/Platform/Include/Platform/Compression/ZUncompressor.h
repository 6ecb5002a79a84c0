#pragma once
// Incremental inflate of zlib, gzip or raw deflate data that may arrive in any number of pieces.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

struct z_stream_s;

namespace pz {

class BinMem;

class ZUncompressor : public pzAlloc {
public:
    ZUncompressor() = default;
    ZUncompressor(const ZUncompressor&) = delete;
    ZUncompressor& operator=(const ZUncompressor&) = delete;
    ~ZUncompressor();

    // The first call prepares the inflater (zlib or gzip detected from the data, or raw deflate);
    // later calls reset it and keep the first choice.
    bool Init(bool autoDetect);
    // One inflate call: dstLen becomes the bytes produced, srcLen the bytes consumed.
    bool Uncompress(const void* src, uint32& srcLen, void* dst, uint32& dstLen);
    // Inflates all srcLen bytes into out at its position; bytes after the end of the compressed
    // stream are ignored. False on corrupt data or when out takes fewer bytes than offered.
    bool Uncompress(const void* src, uint32 srcLen, BinMem& out);

    // The largest piece written to the stream at once.
    static constexpr unsigned long kPieceSize = 102400;

private:
    z_stream_s* m_pStream = nullptr;
};

} // namespace pz
