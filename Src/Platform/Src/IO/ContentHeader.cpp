#include <Platform/IO/ContentHeader.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <cstring>

namespace pz {
namespace Products {
namespace content_header_detail {

const char kSignature[3] = {'Q', '4', '7'};

// Copies 64 bytes at offset into window; false when fewer are there.
bool ReadWindow(Stream& stream, long offset, unsigned char (&window)[kContentHeaderSize])
{
    if (!stream.Seek(offset, Stream::eSeekStart))
        return false;
    return stream.Read(window, kContentHeaderSize) == kContentHeaderSize;
}

bool HasSignature(const unsigned char (&window)[kContentHeaderSize])
{
    return std::memcmp(window, kSignature, sizeof kSignature) == 0;
}

} // namespace content_header_detail

bool LoadContentHeader(Stream& stream, TContentHeader& header)
{
    using namespace content_header_detail;
    // The nine fields in order after the signature; stops at the first that fails.
    auto readFields = [](BinMem& m, TContentHeader& h) {
        if (!m.Seek(sizeof kSignature, Stream::eSeekStart))
            return false;
        long size = 0;
        const bool ok = m.Read(h.contentType) && m.Read(h.itemId) && m.Read(h.flags) && m.Read(h.versionHigh) &&
                        m.Read(h.versionLow) && m.Read(size) && m.Read(h.reserved32) && m.Read(h.reserved16a) &&
                        m.Read(h.reserved16b);
        h.contentSize = size;
        return ok;
    };

    unsigned char window[kContentHeaderSize];
    if (!ReadWindow(stream, 0, window))
        return false;
    if (!HasSignature(window)) {
        header.contentType = 0;
        return false;
    }
    BinMem first(window, sizeof window, false);
    if (!readFields(first, header))
        return false;
    const long streamSize = stream.GetSize();
    if (streamSize == header.contentSize)
        header.flags |= kContentComplete;
    else
        header.flags &= ~kContentComplete;

    if (!(header.flags & (kContentSelfContained | kContentComplete)) && header.contentSize < streamSize) {
        // The first part ends at contentSize; the part that completes it opens with its own header.
        if (header.contentSize < 0 || !ReadWindow(stream, static_cast<long>(header.contentSize), window))
            return false;
        if (!HasSignature(window)) {
            header.contentType = 0;
            return false;
        }
        TContentHeader appended;
        BinMem second(window, sizeof window, false);
        if (!readFields(second, appended) || !(appended.flags & kContentSelfContained))
            return false;
        int64 total = 0;
        if (!__builtin_add_overflow(appended.contentSize, header.contentSize, &total) && total == streamSize) {
            header.flags |= kContentComplete;
            header.versionHigh = appended.versionHigh;
            header.versionLow = appended.versionLow;
        } else {
            header.flags &= ~kContentComplete;
        }
    }
    return stream.Seek(static_cast<long>(kContentHeaderSize), Stream::eSeekStart);
}

bool SaveContentHeader(Stream& stream, const TContentHeader& header)
{
    using namespace content_header_detail;
    unsigned char block[kContentHeaderSize] = {};
    BinMem m(block, sizeof block, true);
    const long size = header.contentSize;
    const bool ok = m.Write(kSignature, sizeof kSignature) == sizeof kSignature && m.Write(header.contentType) &&
                    m.Write(header.itemId) && m.Write(header.flags) && m.Write(header.versionHigh) &&
                    m.Write(header.versionLow) && m.Write(size) && m.Write(header.reserved32) &&
                    m.Write(header.reserved16a) && m.Write(header.reserved16b);
    if (!ok || !stream.SeekStart())
        return false;
    return stream.Write(block, sizeof block) == sizeof block;
}

} // namespace Products
} // namespace pz
