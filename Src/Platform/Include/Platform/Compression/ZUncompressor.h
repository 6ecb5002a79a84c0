#pragma once
// Incremental inflate of zlib, gzip or raw deflate data: pieces through the buffer form, or a
// whole stream into a memory stream.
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
    // One inflate call: dstLen becomes the bytes produced, srcLen the bytes consumed (both 0 when
    // nothing was left to do). False on corrupt data.
    bool Uncompress(const void* src, uint32& srcLen, void* dst, uint32& dstLen);
    // Inflates a whole compressed stream of srcLen bytes into out at its position; bytes after its
    // end are ignored. False on corrupt data, when out takes fewer bytes than offered, or when the
    // stream is cut short (what could be decoded is in out; last error eFileCorrupted). Pieces of
    // a stream go through the buffer form above.
    bool Uncompress(const void* src, uint32 srcLen, BinMem& out);
    // The same, failing (last error eFileCorrupted) once the stream would write more than maxOut
    // bytes: a bound for outside data, which deflate can expand about a thousandfold.
    bool Uncompress(const void* src, uint32 srcLen, BinMem& out, uint64 maxOut);

    // The largest piece written to the stream at once.
    static constexpr unsigned long kPieceSize = 102400;

private:
    static bool ReportCut();

    z_stream_s* m_pStream = nullptr;
};

} // namespace pz
