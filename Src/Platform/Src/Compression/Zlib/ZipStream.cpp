// The chunked deflate stream: one raw deflate stream whose window is the chunk size, flushed after
// every chunk, with the chunk positions kept by the caller.
//
//   input   |<--- C --->|<--- C --->|<- rest ->|
//   output  |chunk 0 ..F|chunk 1 ..F|chunk 2 .F|        F: full or sync flush marker
//   offsets 0           o1          o2         o3 (end)
#include "ZStreamRecord.h"
#include <Platform/Compression/Zip.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Utils/System.h>
#include <zlib.h>

namespace pz {
namespace zip_stream_detail {

const char* const kZipStreamSrc = "Src/Platform/Src/Compression/Zlib/Zip";

// Raw deflate takes windows of 2^9 to 2^15; 2^8 is refused for raw streams.
bool ValidChunkBits(uint32 bits) { return bits >= 9 && bits <= 15; }

// Ends and frees a stream record on every exit.
class StreamGuard {
public:
    StreamGuard(z_stream* strm, bool deflater) : m_pStream(strm), m_bDeflater(deflater) {}
    ~StreamGuard()
    {
        if (!m_pStream)
            return;
        if (m_bInit)
            m_bDeflater ? deflateEnd(m_pStream) : inflateEnd(m_pStream);
        HeapFree(m_pStream);
    }
    StreamGuard(const StreamGuard&) = delete;
    StreamGuard& operator=(const StreamGuard&) = delete;
    void SetInit() { m_bInit = true; }

private:
    z_stream* m_pStream;
    bool m_bDeflater;
    bool m_bInit = false;
};

// Inflates size bytes of one chunk into out (room C bytes). Returns the bytes produced, or -1
// when the library refuses them or does not take them all (a chunk never holds more than C
// bytes of data, so unread input is corrupt data).
long InflateChunk(z_stream* strm, uint8* src, unsigned long size, uint8* dst, unsigned long C, int flush)
{
    strm->next_in = src;
    strm->avail_in = static_cast<uInt>(size);
    strm->next_out = dst;
    strm->avail_out = static_cast<uInt>(C);
    const int r = inflate(strm, flush);
    // An empty chunk (no bytes) makes no progress: zlib's buffer error then means nothing to do.
    if (r < 0 && !(r == Z_BUF_ERROR && size == 0))
        return -1;
    if (strm->avail_in != 0)
        return -1;
    return static_cast<long>(C - strm->avail_out);
}

} // namespace zip_stream_detail

bool Zip::CompressStream(Stream& in, Stream& out, uint32 chunkBits, mbuffer<long>& offsets, PCompressLevels level,
                         bool fullFlush)
{
    using namespace zip_stream_detail;
    if (!ValidChunkBits(chunkBits))
        return false;
    const unsigned long C = 1ul << chunkBits;
    const long S = in.GetSize();
    // The table is sized from the whole stream: only input read from its start fills it.
    if (S < 0 || in.Tell() != 0) {
        PZ_SET_LAST_ERROR(Exception::eInvalidValue, 0, kZipStreamSrc, nullptr);
        return false;
    }
    const std::size_t entries = static_cast<std::size_t>((S - 1) / static_cast<long>(C) + 2);
    if (!offsets.set(entries))
        return false;
    mbuffer<uint8> inBuf;
    mbuffer<uint8> outBuf;
    if (!inBuf.set(C) || !outBuf.set(C))
        return false;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    StreamGuard guard(strm, true);
    if (deflateInit2(strm, ZLibCompressLevel(level), Z_DEFLATED, -static_cast<int>(chunkBits), 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    guard.SetInit();
    if (!out.SeekStart())
        return false;
    const int flush = fullFlush ? Z_FULL_FLUSH : Z_SYNC_FLUSH;
    std::size_t index = 0;
    for (;;) {
        const unsigned long n = in.Read(inBuf.data(), C);
        if (n > C)
            return false;
        if (n == 0)
            break;
        // The last entry marks the end: a chunk beyond the table means the stream grew meanwhile.
        if (index + 1 >= entries) {
            PZ_SET_LAST_ERROR(Exception::eInvalidValue, 0, kZipStreamSrc, nullptr);
            return false;
        }
        offsets[index++] = out.Tell();
        strm->next_in = inBuf.data();
        strm->avail_in = static_cast<uInt>(n);
        // Input that does not compress takes more than C bytes with its marker: go on until the
        // flush is complete rather than cut the chunk.
        do {
            strm->next_out = outBuf.data();
            strm->avail_out = static_cast<uInt>(C);
            const int r = deflate(strm, flush);
            // A repeat after an exactly filled buffer may find nothing left to do: zlib's buffer error.
            if (r == Z_BUF_ERROR)
                break;
            if (r < 0) {
                PZ_SET_LAST_ERROR(Exception::eBufferOverflow, 0, kZipStreamSrc, nullptr);
                return false;
            }
            const unsigned long produced = C - strm->avail_out;
            if (produced && out.Write(outBuf.data(), produced) != produced) {
                PZ_SET_LAST_ERROR(Exception::eFileWrite, 0, kZipStreamSrc, nullptr);
                return false;
            }
        } while (strm->avail_out == 0);
    }
    // A short read before the end leaves entries unset: the table would not describe the stream.
    const std::size_t expected = S == 0 ? 0 : entries - 1;
    if (index != expected) {
        PZ_SET_LAST_ERROR(Exception::eFileRead, 0, kZipStreamSrc, nullptr);
        return false;
    }
    offsets[index] = out.Tell();
    if (S == 0)
        offsets[1] = offsets[0];
    return true;
}

bool Zip::DecompressStream(Stream& in, Stream& out, uint32 chunkBits, const mbuffer<long>& offsets, bool fullFlush)
{
    using namespace zip_stream_detail;
    if (!ValidChunkBits(chunkBits))
        return false;
    const unsigned long C = 1ul << chunkBits;
    mbuffer<uint8> inBuf;
    mbuffer<uint8> outBuf;
    if (!inBuf.set(C) || !outBuf.set(C))
        return false;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    StreamGuard guard(strm, false);
    if (inflateInit2(strm, -static_cast<int>(chunkBits)) != Z_OK)
        return false;
    guard.SetInit();
    if (!out.SeekStart())
        return false;
    const int flush = fullFlush ? Z_FULL_FLUSH : Z_SYNC_FLUSH;
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
        const long size = offsets[i + 1] - offsets[i];
        if (size < 0) {
            PZ_SET_LAST_ERROR(Exception::eInvalidValue, 0, kZipStreamSrc, nullptr);
            return false;
        }
        // A chunk that did not compress is longer than C; it can be no longer than what is left.
        if (static_cast<unsigned long>(size) > inBuf.size()) {
            const long left = in.GetSize() - in.Tell();
            if (size > left)
                return false;
            if (!inBuf.set(static_cast<std::size_t>(size)))
                return false;
        }
        const unsigned long got = in.Read(inBuf.data(), static_cast<unsigned long>(size));
        if (got > static_cast<unsigned long>(size))
            return false;
        const long produced = InflateChunk(strm, inBuf.data(), got, outBuf.data(), C, flush);
        // A cut chunk may not inflate whole: what it gave is still written before failing.
        if (produced < 0 && got == static_cast<unsigned long>(size)) {
            PZ_SET_LAST_ERROR(Exception::eBufferOverflow, 0, kZipStreamSrc, nullptr);
            return false;
        }
        const unsigned long written = produced > 0 ? static_cast<unsigned long>(produced)
                                                   : static_cast<unsigned long>(C - strm->avail_out);
        if (written && out.Write(outBuf.data(), written) != written) {
            PZ_SET_LAST_ERROR(Exception::eFileWrite, 0, kZipStreamSrc, nullptr);
            return false;
        }
        // The compressed stream ended before the table did: a cut stream is no success.
        if (got < static_cast<unsigned long>(size)) {
            PZ_SET_LAST_ERROR(Exception::eFileRead, 0, kZipStreamSrc, nullptr);
            return false;
        }
    }
    return true;
}

bool Zip::InitDecompressStream(uint32 chunkBits)
{
    FreeZStream(true);
    if (!zip_stream_detail::ValidChunkBits(chunkBits))
        return false;
    m_nChunkSize = 1u << chunkBits;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    // The buffer becomes the chunk scratch: whatever data it held is no longer there.
    m_Data.clear();
    m_nDataLen = 0;
    if (!m_Data.set(m_nChunkSize)) {
        HeapFree(strm);
        return false;
    }
    if (inflateInit2(strm, -static_cast<int>(chunkBits)) != Z_OK) {
        HeapFree(strm);
        return false;
    }
    m_pChunkStream = strm;
    return true;
}

uint32 Zip::DecompressStreamChunk(Stream& in, const mbuffer<long>& offsets, uint32 index, uint8* dst, bool fullFlush)
{
    if (!m_pChunkStream || !dst || static_cast<std::size_t>(index) + 1 >= offsets.size())
        return 0;
    const long size = offsets[index + 1] - offsets[index];
    if (size < 0 || offsets[index] < 0)
        return 0;
    if (!in.Seek(offsets[index], Stream::eSeekStart))
        return 0;
    // A chunk that did not compress is longer than one chunk size; never more than the stream holds.
    if (static_cast<unsigned long>(size) > m_Data.size()) {
        if (size > in.GetSize() - offsets[index] || !m_Data.set(static_cast<std::size_t>(size)))
            return 0;
    }
    if (in.Read(m_Data.data(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size))
        return 0;
    const long produced = zip_stream_detail::InflateChunk(m_pChunkStream, m_Data.data(), static_cast<unsigned long>(size),
                                                          dst, m_nChunkSize, fullFlush ? Z_FULL_FLUSH : Z_SYNC_FLUSH);
    return produced < 0 ? 0 : static_cast<uint32>(produced);
}

} // namespace pz
