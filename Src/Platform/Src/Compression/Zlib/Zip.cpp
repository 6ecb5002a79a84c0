/*
 * Compresses and expands whole buffers, either between memory blocks of the caller or through the
 * buffer the object owns. The plain forms use zlib's own format, while the gzip forms run a
 * temporary stream record for a single call. In the fixed-buffer calls dstLen brings the capacity
 * in and takes the produced length out, and it stays unchanged on failure. GrowBuffer guards the
 * owned buffer, with m_nDataLen telling how much of it is data.
 */
#include "ZStreamRecord.h"
#include <Platform/Compression/Zip.h>
#include <Platform/Utils/System.h>
#include <cstring>
#include <zlib.h>

namespace pz {
namespace zip_buffers_detail {

bool GzipDeflate(const void* src, uint32 srcLen, void* dst, uint32& dstLen, int level)
{
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    bool ok = false;
    if (deflateInit2(strm, level, Z_DEFLATED, zlib_detail::kGzipSmallWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
        strm->next_in = static_cast<Bytef*>(const_cast<void*>(src));
        strm->avail_in = srcLen;
        strm->next_out = static_cast<Bytef*>(dst);
        strm->avail_out = dstLen;
        // One call: a stream that does not end here did not fit.
        if (deflate(strm, Z_FINISH) == Z_STREAM_END) {
            dstLen = static_cast<uint32>(strm->total_out);
            ok = true;
        }
        // Runs only after a successful deflateInit2, whereas the record itself is freed on both
        // paths.
        deflateEnd(strm);
    }
    HeapFree(strm);
    return ok;
}

bool GzipInflate(const void* src, uint32 srcLen, void* dst, uint32& dstLen)
{
    z_stream* strm = zlib_detail::NewStreamRecord();
    if (!strm)
        return false;
    bool ok = false;
    if (inflateInit2(strm, zlib_detail::kGzipSmallWindowBits) == Z_OK) {
        strm->next_in = static_cast<Bytef*>(const_cast<void*>(src));
        strm->avail_in = srcLen;
        strm->next_out = static_cast<Bytef*>(dst);
        strm->avail_out = dstLen;
        // Only the end of the stream is success: anything short of it is cut or did not fit.
        if (inflate(strm, Z_FINISH) == Z_STREAM_END) {
            dstLen = static_cast<uint32>(strm->total_out);
            ok = true;
        }
        inflateEnd(strm);
    }
    HeapFree(strm);
    return ok;
}

} // namespace zip_buffers_detail

Zip::Zip()
{
    m_ZipBaseFolder[0] = 0;
    m_UnzipBaseFolder[0] = 0;
}

Zip::~Zip()
{
    // Releases just the chunk stream; the archive handles close themselves in their own
    // destructors.
    FreeZStream(true);
}

// Maps the enum by its position, so value 3 gives zlib level 5. The unsigned cast turns a negative
// value into a large one, and anything outside the table gives -1, zlib's default level.
int32 Zip::ZLibCompressLevel(PCompressLevels level)
{
    static const int32 kLevels[] = {1, 1, 2, 5, 9};
    const unsigned index = static_cast<unsigned>(level);
    return index < sizeof kLevels / sizeof kLevels[0] ? kLevels[index] : -1;
}

bool Zip::Compress(const void* src, uint32 srcLen, void* dst, uint32& dstLen, PCompressLevels level, bool gzip)
{
    if (gzip)
        return zip_buffers_detail::GzipDeflate(src, srcLen, dst, dstLen, ZLibCompressLevel(level));
    if (!src || !dst)
        System::Assert(false, "pSrcBuff != nullptr && pDstBuff != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    uLongf len = dstLen;
    if (compress2(static_cast<Bytef*>(dst), &len, static_cast<const Bytef*>(src), srcLen, ZLibCompressLevel(level)) != Z_OK)
        return false;
    dstLen = static_cast<uint32>(len);
    return true;
}

// zlibResult is written on the zlib path alone; with gzip it keeps what the caller put there.
bool Zip::Uncompress(const void* src, uint32 srcLen, void* dst, uint32& dstLen, bool gzip, int32* zlibResult)
{
    if (gzip)
        return zip_buffers_detail::GzipInflate(src, srcLen, dst, dstLen);
    if (!src || !dst)
        System::Assert(false, "pSrcBuff != nullptr && pDstBuff != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    uLongf len = dstLen;
    const int r = uncompress(static_cast<Bytef*>(dst), &len, static_cast<const Bytef*>(src), srcLen);
    if (zlibResult)
        *zlibResult = r;
    if (r != Z_OK)
        return false;
    dstLen = static_cast<uint32>(len);
    return true;
}

// Makes the buffer hold at least n bytes and never shrinks it. The size may therefore exceed the
// data, and m_nDataLen is the measure to use for reading.
bool Zip::GrowBuffer(unsigned long n)
{
    if (m_Data.size() >= n)
        return true;
    if (m_Data.set(n))
        return true;
    // The buffer is gone: a length over it would send readers past its end.
    m_nDataLen = 0;
    return false;
}

bool Zip::CompressFrom(const void* src, uint32 srcLen, PCompressLevels level)
{
    if (!src)
        System::Assert(false, "pBuff != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    if (!GrowBuffer(static_cast<unsigned long>(srcLen) + 64))
        return false;
    // The capacity is what the buffer holds: a uint32 count of it is all zlib can be offered.
    uLongf len = m_Data.size() > 0xFFFFFFFFul ? 0xFFFFFFFFul : static_cast<uLongf>(m_Data.size());
    if (compress2(m_Data.data(), &len, static_cast<const Bytef*>(src), srcLen, ZLibCompressLevel(level)) != Z_OK)
        return false;
    m_nDataLen = static_cast<uint32>(len);
    return true;
}

bool Zip::CompressTo(void* dst, uint32& dstLen, PCompressLevels level) const
{
    if (!dst)
        System::Assert(false, "pBuff != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    // A length beyond the buffer would make zlib read past its end.
    if (m_nDataLen > m_Data.size())
        return false;
    uLongf len = dstLen;
    if (compress2(static_cast<Bytef*>(dst), &len, m_Data.data(), m_nDataLen, ZLibCompressLevel(level)) != Z_OK)
        return false;
    dstLen = static_cast<uint32>(len);
    return true;
}

// expectedSize is the least capacity, not a limit: a buffer already larger from earlier use is
// offered whole, and the true length is kept afterwards.
bool Zip::UncompressFrom(const void* src, uint32 srcLen, uint32 expectedSize)
{
    if (!src)
        System::Assert(false, "pBuff != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    if (!GrowBuffer(expectedSize))
        return false;
    uLongf len = m_Data.size() > 0xFFFFFFFFul ? 0xFFFFFFFFul : static_cast<uLongf>(m_Data.size());
    if (uncompress(m_Data.data(), &len, static_cast<const Bytef*>(src), srcLen) != Z_OK)
        return false;
    m_nDataLen = static_cast<uint32>(len);
    return true;
}

bool Zip::UncompressTo(void* dst, uint32& dstLen, bool gzip) const
{
    if (!dst)
        System::Assert(false, "pBuff != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    if (m_nDataLen > m_Data.size())
        return false;
    if (gzip)
        return zip_buffers_detail::GzipInflate(m_Data.data(), m_nDataLen, dst, dstLen);
    uLongf len = dstLen;
    if (uncompress(static_cast<Bytef*>(dst), &len, m_Data.data(), m_nDataLen) != Z_OK)
        return false;
    dstLen = static_cast<uint32>(len);
    return true;
}

bool Zip::SetBuffer(void* src, uint32 length)
{
    // A source inside the buffer itself must survive the reallocation: copy from its offset.
    const uint8* begin = m_Data.data();
    const uint8* from = static_cast<const uint8*>(src);
    // With a buffer of 1000 bytes, a source at offset 900 and a length of 200 would end at 1100,
    // so it is refused before anything changes.
    const bool inside = from && begin && from >= begin && from < begin + m_Data.size();
    const std::size_t offset = inside ? static_cast<std::size_t>(from - begin) : 0;
    if (inside && offset + length > m_Data.size())
        return false;
    if (!GrowBuffer(static_cast<unsigned long>(length) + 64))
        return false;
    // Source and target may overlap here, which memcpy does not allow. The data pointer is fetched
    // anew because GrowBuffer may have moved the buffer.
    if (inside)
        std::memmove(m_Data.data(), m_Data.data() + offset, length);
    else if (from && length)
        std::memcpy(m_Data.data(), from, length);
    // A null source copies nothing but still sets the length, which leaves the caller to fill the
    // bytes.
    m_nDataLen = length;
    return true;
}

// With end false only the record is freed, so zlib must hold no live state for it by then. The
// pointer is cleared, which makes a second call harmless.
void Zip::FreeZStream(bool end)
{
    if (!m_pChunkStream)
        return;
    if (end)
        inflateEnd(m_pChunkStream);
    HeapFree(m_pChunkStream);
    m_pChunkStream = nullptr;
}

} // namespace pz
