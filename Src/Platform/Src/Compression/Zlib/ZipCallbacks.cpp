// Deflate and inflate driven by an observer that supplies input blocks and takes the output.
#include "ZStreamRecord.h"
#include <Platform/Compression/Zip.h>
#include <zlib.h>

namespace pz {
namespace zip_callbacks_detail {

// Returns 0 or a negative code for the step that failed. The two buffers stay the same for the
// whole run, so the observer must refill and drain them in place; only the sizes are asked for
// anew.
int32 RunDeflate(Zip::IZLibObserver* observer, z_stream* strm, uint8* input, uint8* output)
{
    for (;;) {
        bool isLast = false;
        if (!observer->ReadInput(isLast))
            return -2;
        strm->next_in = input;
        strm->avail_in = observer->GetInputSize();
        // Z_FINISH makes zlib write out all it still holds plus the stream's end, so the last
        // block may be empty.
        const int flush = isLast ? Z_FINISH : Z_NO_FLUSH;
        int r = Z_OK;
        // A full buffer means more may be pending. With room 100 and 250 bytes due, the passes
        // write 100, 100 and 50, and the 50 bytes left free end the loop.
        do {
            const uint32 room = observer->GetOutputSize();
            // No room at all would make every call a no-op: the loop would never end.
            if (room == 0)
                return -3;
            strm->next_out = output;
            strm->avail_out = room;
            r = deflate(strm, flush);
            if (r == Z_STREAM_ERROR)
                return -3;
            if (!observer->WriteOutput(room - strm->avail_out))
                return -4;
        } while (strm->avail_out == 0);
        if (strm->avail_in != 0)
            return -5;
        if (flush == Z_FINISH)
            return r == Z_STREAM_END ? 0 : -6;
    }
}

// Unlike RunDeflate, this asks for the buffers on each pass, so the observer may hand out
// different ones. Success comes only from zlib reaching the end of the compressed data.
int32 RunInflate(Zip::IZLibObserver* observer, z_stream* strm)
{
    for (;;) {
        bool isLast = false;
        if (!observer->ReadInput(isLast))
            return -2;
        const uint32 size = observer->GetInputSize();
        if (size == 0)
            return -9;
        strm->next_in = observer->GetInputBuffer();
        strm->avail_in = size;
        int r = Z_OK;
        do {
            const uint32 room = observer->GetOutputSize();
            strm->next_out = observer->GetOutputBuffer();
            strm->avail_out = room;
            r = inflate(strm, Z_NO_FLUSH);
            // Output that filled up just as the block ran out leaves nothing to do: more input.
            if (r == Z_BUF_ERROR && room != 0 && strm->avail_in == 0)
                break;
            switch (r) {
            // This code is positive in zlib, so the r < 0 test below would miss it.
            case Z_NEED_DICT:
                return -3;
            case Z_DATA_ERROR:
                return -4;
            case Z_MEM_ERROR:
                return -5;
            case Z_STREAM_ERROR:
                return -6;
            default:
                // Z_BUF_ERROR with room 0 ends up here and returns zlib's own value, -5, the same
                // number as for Z_MEM_ERROR.
                if (r < 0)
                    return r;
            }
            if (!observer->WriteOutput(room - strm->avail_out))
                return -7;
        } while (strm->avail_out == 0);
        if (r == Z_STREAM_END)
            return 0;
    }
}

} // namespace zip_callbacks_detail

int32 Zip::Deflate(IZLibObserver* observer, int32 level, bool gzip)
{
    if (!observer)
        return -1;
    uint8* input = observer->GetInputBuffer();
    uint8* output = observer->GetOutputBuffer();
    // zlib refuses levels outside -1 to 9, so -7 becomes -1 (its default level) and 12 becomes 9.
    if (level < 0)
        level = -1;
    else if (level > 9)
        level = 9;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return -1;
    const int init = gzip ? deflateInit2(strm, level, Z_DEFLATED, zlib_detail::kGzipSmallWindowBits, 8, Z_DEFAULT_STRATEGY)
                          : deflateInit(strm, level);
    // A failed init leaves no zlib state behind, so only the record is freed.
    if (init != Z_OK) {
        HeapFree(strm);
        return -1;
    }
    const int32 result = zip_callbacks_detail::RunDeflate(observer, strm, input, output);
    // Must precede HeapFree, as zlib finds its internal state through the record.
    deflateEnd(strm);
    HeapFree(strm);
    return result;
}

int32 Zip::Inflate(IZLibObserver* observer, bool gzip)
{
    if (!observer)
        return -1;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return -1;
    // Without gzip, only zlib's own header is accepted: gzip data then fails in RunInflate with
    // -4.
    const int init = gzip ? inflateInit2(strm, zlib_detail::kGzipSmallWindowBits) : inflateInit(strm);
    if (init != Z_OK) {
        HeapFree(strm);
        return -1;
    }
    const int32 result = zip_callbacks_detail::RunInflate(observer, strm);
    inflateEnd(strm);
    HeapFree(strm);
    return result;
}

} // namespace pz
