/*
 * Deflates data through one zlib stream that the object keeps between calls. Init creates the
 * stream or resets it, and the compressing methods fail until that has succeeded. Output goes to a
 * fixed buffer in one call, or to a BinMem that grows as needed and can take the data piece by
 * piece.
 */
#include "ZStreamRecord.h"
#include <Platform/Compression/ZCompressor.h>
#include <Platform/IO/MemStream.h>

namespace pz {

ZCompressor::~ZCompressor()
{
    if (m_pStream) {
        deflateEnd(m_pStream);
        HeapFree(m_pStream);
    }
}

bool ZCompressor::Init(Zip::PCompressLevels level, bool gzip)
{
    // A second Init only resets the existing stream: level and gzip keep the values of the first
    // successful call.
    if (m_pStream)
        return deflateReset(m_pStream) == Z_OK;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    // 31: gzip header and trailer; -15: raw deflate; both with a 32 KiB window.
    if (deflateInit2(strm, Zip::ZLibCompressLevel(level), Z_DEFLATED, gzip ? 31 : -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        HeapFree(strm);
        return false;
    }
    m_pStream = strm;
    return true;
}

// One-shot form. zlib's totals run from the last Init, so both the returned length and the final
// check fit a buffer that is the first since then.
bool ZCompressor::Compress(const void* src, uint32 srcLen, void* dst, uint32& dstLen, bool finish)
{
    if (!m_pStream)
        return false;
    m_pStream->next_in = static_cast<Bytef*>(const_cast<void*>(src));
    m_pStream->avail_in = srcLen;
    m_pStream->next_out = static_cast<Bytef*>(dst);
    m_pStream->avail_out = dstLen;
    const int r = deflate(m_pStream, finish ? Z_FINISH : Z_NO_FLUSH);
    if (r != (finish ? Z_STREAM_END : Z_OK))
        return false;
    dstLen = static_cast<uint32>(m_pStream->total_out);
    return m_pStream->total_in == srcLen;
}

bool ZCompressor::Deflate(const void* src, uint32 srcLen, BinMem& out, int flush)
{
    if (!m_pStream)
        return false;
    m_pStream->next_in = static_cast<Bytef*>(const_cast<void*>(src));
    m_pStream->avail_in = srcLen;
    for (;;) {
        // Room is what lies between the position and the allocated end, so the data is deflated
        // straight into out without a copy.
        unsigned long room = out.GetMemSize() - static_cast<unsigned long>(out.Tell());
        if (room == 0) {
            if (!out.AllocReserve(1024))
                return false;
            room = out.GetMemSize() - static_cast<unsigned long>(out.Tell());
        }
        const uInt offered = room > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uInt>(room);
        m_pStream->next_out = out.GetBuffer() + out.Tell();
        m_pStream->avail_out = offered;
        const int r = deflate(m_pStream, flush);
        // Z_BUF_ERROR only says that there was nothing to do (no input, nothing pending).
        if (r < 0 && r != Z_BUF_ERROR)
            return false;
        const unsigned long produced = offered - m_pStream->avail_out;
        // The bytes are already in place: advance over them without clearing them as a gap.
        if (produced && !out.AdvanceWrite(produced, true))
            return false;
        // Space left over means zlib has nothing more to give; a full output may hide pending
        // bytes, so the loop goes round again.
        if (m_pStream->avail_out != 0)
            return true;
    }
}

bool ZCompressor::Compress(const void* src, uint32 srcLen, BinMem& out, bool finish)
{
    return Deflate(src, srcLen, out, finish ? Z_FINISH : Z_NO_FLUSH);
}

bool ZCompressor::Flush(BinMem& out) { return Deflate(nullptr, 0, out, Z_SYNC_FLUSH); }

unsigned long ZCompressor::GetDstBuffMaxBound(uint32 srcLen)
{
    return m_pStream ? deflateBound(m_pStream, srcLen) : 0;
}

} // namespace pz
