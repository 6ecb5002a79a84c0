// The TGA reader: colour-mapped and true-colour images, uncompressed and run-length, converted row
// by row into the requested layout.
#include "../OffscreenPrivate.h"
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/Log.h>

#include <algorithm>
#include <cstring>

namespace pz {
namespace tga_detail {

struct TgaHeader {
    uint8 nIdLength = 0;
    uint8 nColorMapType = 0;
    uint8 nImageType = 0;
    uint16 nMapFirst = 0;
    uint16 nMapLength = 0;
    uint8 nMapEntryBits = 0;
    uint16 nX = 0;
    uint16 nY = 0;
    uint16 nWidth = 0;
    uint16 nHeight = 0;
    uint8 nBits = 0;
    uint8 nDescriptor = 0;
};

void LogTga(const char* function, const char* message)
{
    LogHelper(Log::eError, __FILE__, __LINE__, "E").LogA_("<%s><%s> %s", "Platform", function, message);
}

void Failed()
{
    PZ_SET_LAST_ERROR(Exception::eResultCode, 0, __FILE__, nullptr);
}

bool ReadHeader(Stream& f, TgaHeader& h)
{
    byte b[18];
    if (f.Read(b, sizeof(b)) != sizeof(b))
        return false;
    auto w = [&b](int i) { return uint16(b[i] | b[i + 1] << 8); };
    h.nIdLength = b[0];
    h.nColorMapType = b[1];
    h.nImageType = b[2];
    h.nMapFirst = w(3);
    h.nMapLength = w(5);
    h.nMapEntryBits = b[7];
    h.nX = w(8);
    h.nY = w(10);
    h.nWidth = w(12);
    h.nHeight = w(14);
    h.nBits = b[16];
    h.nDescriptor = b[17];
    return true;
}

// A 5-5-5 word (top bit an attribute) as B, G, R, A bytes, each field shifted up by 3.
void Split555(uint32 w, byte* e)
{
    e[0] = byte((w & 0x1F) << 3);
    e[1] = byte(((w >> 5) & 0x1F) << 3);
    e[2] = byte(((w >> 10) & 0x1F) << 3);
    e[3] = 0;
}

class PRowReader {
public:
    PRowReader(Stream& f, int32 width, int32 pixelBytes, const char* function)
        : m_File(f), m_nWidth(width), m_nPixelBytes(pixelBytes), m_pFunction(function)
    {
    }

    bool Plain(byte* row)
    {
        const uint32 n = uint32(m_nWidth) * uint32(m_nPixelBytes);
        return m_File.Read(row, n) == n;
    }

    bool RunLength(byte* row)
    {
        for (int32 count = 0; count < m_nWidth;) {
            byte packet;
            if (m_File.Read(&packet, 1) != 1) {
                LogTga(m_pFunction, "Could not read RLE header");
                return false;
            }
            const int32 n = (packet & 0x7F) + 1;
            if (count + n > m_nWidth) {
                LogTga(m_pFunction, "Too many pixels read");
                return false;
            }
            byte* out = row + std::ptrdiff_t(count) * m_nPixelBytes;
            if (packet & 0x80) {
                if (m_File.Read(out, uint32(m_nPixelBytes)) != uint32(m_nPixelBytes)) {
                    LogTga(m_pFunction, "Could not read from file");
                    return false;
                }
                for (int32 i = 1; i < n; ++i)
                    std::memcpy(out + std::ptrdiff_t(i) * m_nPixelBytes, out, std::size_t(m_nPixelBytes));
            } else if (m_File.Read(out, uint32(n * m_nPixelBytes)) != uint32(n * m_nPixelBytes)) {
                LogTga(m_pFunction, "Could not open the image data");
                return false;
            }
            count += n;
        }
        return true;
    }

private:
    Stream& m_File;
    int32 m_nWidth;
    int32 m_nPixelBytes;
    const char* m_pFunction;
};

} // namespace tga_detail

bool LoadTGA(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
             Offscreen::PColorTypes colourType, int32 padding)
{
    namespace td = tga_detail;
    const char* function = PZ_FUNC_NAME;
    BinFile file;
    if (!path || !file.Open(path, BinFile::eRead)) {
        td::LogTga(function, "Could not open the image file");
        return false;
    }
    td::TgaHeader h;
    if (!td::ReadHeader(file, h)) {
        td::LogTga(function, "Could not read file header");
        return false;
    }
    const bool mapped = h.nImageType == 1 || h.nImageType == 9;
    const bool trueColour = h.nImageType == 2 || h.nImageType == 10;
    const int32 bits = h.nBits;
    // Depths the converters read: indexes of 1, 4 or 8 bits, true colour of 16 (5-5-5 here), 24, 32.
    const bool bitsOk = mapped ? (bits == 8) : (bits == 15 || bits == 16 || bits == 24 || bits == 32);
    const int32 pixelBytes = (bits + 7) / 8;
    const int64 rowBytes = int64(h.nWidth) * pixelBytes;
    // No image larger than the file can hold is made. A run-length packet is a header byte and at
    // least one pixel, and gives at most 128 pixels; the packets follow the header, the
    // identification and the colour map.
    const int64 fileSize = file.GetSize();
    const int64 pixels = int64(h.nWidth) * h.nHeight;
    const bool runLength = h.nImageType >= 9;
    const uint32 entryBytes = h.nMapEntryBits ? (h.nMapEntryBits - 1u) / 8 + 1 : 0;
    const int64 dataStart = 18 + int64(h.nIdLength) + int64(entryBytes) * h.nMapLength;
    const int64 packets = fileSize > dataStart ? (fileSize - dataStart) / (1 + pixelBytes) : 0;
    if (h.nWidth == 0 || h.nHeight == 0 || rowBytes * h.nHeight > (int64(1) << 31) ||
        (runLength ? pixels > 128 * packets : rowBytes * h.nHeight > fileSize)) {
        td::Failed();
        return false;
    }
    // Sizes are checked on the depth they are read in: an unknown type or depth makes no image.
    if ((!mapped && !trueColour) || !bitsOk) {
        td::Failed();
        return false;
    }
    if (type == Offscreen::otSystem) {
        if (!image.SysCreate(h.nWidth, h.nHeight, depth))
            return false;
        colourType = Offscreen::ctBGR;
    } else if (!image.Create(h.nWidth, h.nHeight, depth, colourType, padding)) {
        return false;
    }
    Offscreen::PLock lock(image);
    offscreen_detail::PHeapBlock row{std::size_t(rowBytes)};
    if (!row.Get()) {
        td::Failed();
        return false;
    }

    // Every index of the pixel depth has an entry; the ones past the stored map read as black.
    byte table[256 * 4] = {};
    if (mapped) {
        if (h.nMapEntryBits != 15 && h.nMapEntryBits != 16 && h.nMapEntryBits != 24 && h.nMapEntryBits != 32) {
            PZ_ASSERT(false);
            return false;
        }
        offscreen_detail::PHeapBlock map{std::size_t(h.nMapLength) * entryBytes};
        const uint32 mapBytes = uint32(h.nMapLength) * entryBytes;
        if (!map.Get() || !file.Seek(18 + h.nIdLength, Stream::eSeekStart) || file.Read(map.Get(), mapBytes) != mapBytes) {
            td::Failed();
            return false;
        }
        // The first stored entry belongs to index nMapFirst.
        for (uint32 i = 0; i < h.nMapLength && h.nMapFirst + i < 256; ++i) {
            const byte* s = map.Get() + std::size_t(i) * entryBytes;
            byte* e = table + 4 * std::size_t(h.nMapFirst + i);
            if (entryBytes == 2)
                td::Split555(uint32(s[0] | s[1] << 8), e);
            else
                std::memcpy(e, s, entryBytes == 3 ? 3 : 4);
        }
    }
    // A true-colour file may carry a map too: the pixels follow it.
    if (!file.Seek(long(dataStart), Stream::eSeekStart)) {
        td::Failed();
        return false;
    }

    // 16-bit true colour is 5-5-5: each row is widened into the converters' 5-6-5 words.
    const int32 srcBits = bits == 15 ? 16 : bits;
    Offscreen::PConvertScanlinesData d;
    d.nSrcDepth = srcBits;
    d.nSrcStep = srcBits / 8;
    d.nSrcRowInc = 0;
    d.pSrcColorTable = table;
    d.nDstDepth = image.GetColorDepth();
    d.nDstStep = d.nDstDepth / 8;
    d.nDstRowInc = image.GetPaddingBytes();
    d.nColumns = h.nWidth;
    d.nRows = 1;
    d.bSwap = colourType != Offscreen::ctBGR;
    const bool topDown = (h.nDescriptor & 0x20) != 0;
    td::PRowReader reader(file, h.nWidth, pixelBytes, function);
    for (int32 y = 0; y < h.nHeight; ++y) {
        if (!(runLength ? reader.RunLength(row.Get()) : reader.Plain(row.Get()))) {
            td::Failed();
            return false;
        }
        if (srcBits == 16)
            for (int32 x = 0; x < h.nWidth; ++x) {
                byte* p = row.Get() + 2 * std::ptrdiff_t(x);
                const uint32 w = uint32(p[0] | p[1] << 8);
                const uint32 v = (w & 0x7FE0) << 1 | (w & 0x1F);
                p[0] = byte(v);
                p[1] = byte(v >> 8);
            }
        const int32 target = topDown ? y : h.nHeight - 1 - y;
        d.pSrc = row.Get();
        d.pDst = image.GetImage() + std::ptrdiff_t(target) * image.GetStride();
        if (!Offscreen::ConvertScanlines(d)) {
            td::Failed();
            return false;
        }
    }
    return true;
}

} // namespace pz
