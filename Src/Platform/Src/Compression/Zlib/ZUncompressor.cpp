#include "ZStreamRecord.h"
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>

namespace pz {

ZUncompressor::~ZUncompressor()
{
    if (m_pStream) {
        inflateEnd(m_pStream);
        HeapFree(m_pStream);
    }
}

bool ZUncompressor::Init(bool autoDetect)
{
    if (m_pStream)
        return inflateReset(m_pStream) == Z_OK;
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    // 47: a zlib or a gzip header, told apart by the data; -15: raw deflate.
    if (inflateInit2(strm, autoDetect ? 47 : -15) != Z_OK) {
        HeapFree(strm);
        return false;
    }
    m_pStream = strm;
    return true;
}

bool ZUncompressor::Uncompress(const void* src, uint32& srcLen, void* dst, uint32& dstLen)
{
    if (!m_pStream)
        return false;
    m_pStream->next_in = static_cast<Bytef*>(const_cast<void*>(src));
    m_pStream->avail_in = srcLen;
    m_pStream->next_out = static_cast<Bytef*>(dst);
    m_pStream->avail_out = dstLen;
    const int r = inflate(m_pStream, Z_NO_FLUSH);
    // zlib's buffer error only says no progress was possible (nothing left, or an output filled
    // exactly by the previous call): a piecewise caller goes on with more input.
    if (r < 0 && r != Z_BUF_ERROR)
        return false;
    dstLen -= m_pStream->avail_out;
    srcLen -= m_pStream->avail_in;
    return true;
}

bool ZUncompressor::Uncompress(const void* src, uint32 srcLen, BinMem& out)
{
    return Uncompress(src, srcLen, out, ~uint64(0));
}

bool ZUncompressor::Uncompress(const void* src, uint32 srcLen, BinMem& out, uint64 maxOut)
{
    if (!m_pStream)
        return false;
    auto_thread_buff_ptr<unsigned char> piece(kPieceSize);
    if (!piece.get())
        return false;
    m_pStream->next_in = static_cast<Bytef*>(const_cast<void*>(src));
    m_pStream->avail_in = srcLen;
    for (;;) {
        m_pStream->next_out = piece.get();
        m_pStream->avail_out = static_cast<uInt>(kPieceSize);
        const uInt before = m_pStream->avail_in;
        // All the input is here: a stream that ends within this piece needs no sliding window
        // (zlib neither allocates nor fills one); one that does not goes on as without the flag.
        int r = inflate(m_pStream, Z_FINISH);
        // The flag's buffer error only says the stream has not ended yet; without progress, all
        // input is taken, nothing is pending, and the end never came.
        if (r == Z_BUF_ERROR) {
            if (m_pStream->avail_out == kPieceSize && m_pStream->avail_in == before)
                return ReportCut();
            r = Z_OK;
        }
        // A stream that asks for a preset dictionary cannot go on; without this it would spin.
        if (r < 0 || r == Z_NEED_DICT)
            return false;
        const unsigned long produced = kPieceSize - m_pStream->avail_out;
        if (produced > maxOut)
            return ReportCut();
        maxOut -= produced;
        if (produced && out.Write(piece.get(), produced) != produced)
            return false;
        if (r == Z_STREAM_END)
            return true;
        // The input ran out inside the stream: what it held is delivered, but the data is cut.
        if (m_pStream->avail_in == 0 && m_pStream->avail_out != 0)
            return ReportCut();
    }
}

bool ZUncompressor::ReportCut()
{
    PZ_SET_LAST_ERROR(Exception::eFileCorrupted, 0, "Src/Platform/Src/Compression/Zlib/ZUncompressor", nullptr);
    return false;
}

} // namespace pz
