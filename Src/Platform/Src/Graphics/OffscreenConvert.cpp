// Depth and channel-order conversion of images: Convert, the scanline converters it drives (also
// called by the file readers) and the raw copy between images of one layout.
#include <Platform/Graphics/Offscreen.h>
#include "OffscreenPrivate.h"
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>

namespace pz {

static const char* const kOffscreenConvertSrc = "Src/Platform/Src/Graphics/OffscreenConvert";

namespace offscreen_convert_detail {

void Refuse()
{
    offscreen_detail::InvalidValue(kOffscreenConvertSrc);
}

inline uint32 Word16(const byte* s)
{
    return uint32(s[0]) | uint32(s[1]) << 8;
}

inline void PutWord16(byte* d, uint32 v)
{
    d[0] = byte(v);
    d[1] = byte(v >> 8);
}

// Runs row over every row of the run: row(source row, destination row). The source moves on past
// the last byte a row touched (a 1- or 4-bit row may end inside a byte) plus its row increment;
// the destination by its row bytes plus its increment, less the back step of a bottom-up run.
template <class Row> void WalkRows(Offscreen::PConvertScanlinesData& d, int32 dstBytes, Row row)
{
    const int32 firstBit = d.nSrcDepth < 8 ? d.nSrcFirstBit : 0;
    const int64 srcBits = int64(firstBit) + int64(d.nColumns) * d.nSrcDepth;
    const std::ptrdiff_t srcAdvance = std::ptrdiff_t((srcBits + 7) / 8) + d.nSrcRowInc;
    const std::ptrdiff_t dstAdvance = std::ptrdiff_t(d.nColumns) * dstBytes + d.nDstRowInc - d.nBackStep;
    const byte* s = d.pSrc;
    byte* o = d.pDst;
    for (int32 y = 0; y < d.nRows; ++y) {
        row(s, o);
        // The pointers stop on the last row: a bottom-up run would step before the first one.
        if (y + 1 < d.nRows) {
            s += srcAdvance;
            o += dstAdvance;
        }
    }
    d.pSrc = s;
    d.pDst = o;
}

bool IsIndexDepth(int32 depth)
{
    return depth == 1 || depth == 4 || depth == 8;
}

// Calls out(index) for the columns of a row of 1-, 4- or 8-bit indexes (leftmost pixel in the
// high bits of a byte).
template <class Out> inline void ForEachIndex(const byte* row, int32 depth, int32 firstBit, int32 columns, Out out)
{
    if (depth == 8) {
        for (int32 x = 0; x < columns; ++x)
            out(row[x]);
        return;
    }
    const uint32 mask = (1u << depth) - 1;
    for (int32 x = 0, bit = firstBit; x < columns; ++x, bit += depth)
        out((uint32(row[bit >> 3]) >> (8 - depth - (bit & 7))) & mask);
}

// The three channel bytes of a 24- or 32-bit pixel, exchanged 0 <-> 2 with Swap; a 32-bit
// destination gets the source alpha (32-bit sources) or alphaValue.
template <int SrcBytes, int DstBytes, bool Swap>
void ChannelRow(const byte* s, byte* d, int32 columns, byte alphaValue)
{
    if (SrcBytes == DstBytes && !Swap) {
        std::memcpy(d, s, std::size_t(columns) * DstBytes);
        return;
    }
    if (SrcBytes == 3 && DstBytes == 4 && columns > 0) {
        // Four-byte loads of three-byte pixels; the last pixel is read byte by byte so that no
        // load reaches past the row.
        const uint32 a = uint32(alphaValue) << 24;
        int32 x = 0;
        for (; x + 1 < columns; ++x) {
            uint32 p;
            std::memcpy(&p, s + 3 * x, 4);
            p = Swap ? ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF) : p & 0xFFFFFF;
            p |= a;
            std::memcpy(d + 4 * x, &p, 4);
        }
        s += 3 * x;
        d += 4 * x;
        columns -= x;
    }
    for (int32 x = 0; x < columns; ++x, s += SrcBytes, d += DstBytes) {
        const byte c0 = s[0], c1 = s[1], c2 = s[2];
        d[0] = Swap ? c2 : c0;
        d[1] = c1;
        d[2] = Swap ? c0 : c2;
        if (DstBytes == 4)
            d[3] = SrcBytes == 4 ? s[3] : alphaValue;
    }
}

template <int SrcBytes, int DstBytes>
void ChannelRows(Offscreen::PConvertScanlinesData& d, byte alphaValue)
{
    const int32 n = d.nColumns;
    if (d.bSwap)
        WalkRows(d, DstBytes, [&](const byte* s, byte* o) { ChannelRow<SrcBytes, DstBytes, true>(s, o, n, alphaValue); });
    else
        WalkRows(d, DstBytes, [&](const byte* s, byte* o) { ChannelRow<SrcBytes, DstBytes, false>(s, o, n, alphaValue); });
}

// 5-6-5 words widened by shifting: bits 0-4 to byte 0, 5-10 to byte 1, 11-15 to byte 2 (0 and 2
// exchanged with Swap); the low bits stay 0.
template <int DstBytes, bool Swap> void Widen565Row(const byte* s, byte* d, int32 columns, byte alphaValue)
{
    for (int32 x = 0; x < columns; ++x, s += 2, d += DstBytes) {
        const uint32 v = Word16(s);
        const byte lo = byte((v & 0x1F) << 3), hi = byte(((v >> 11) & 0x1F) << 3);
        d[0] = Swap ? hi : lo;
        d[1] = byte(((v >> 5) & 0x3F) << 2);
        d[2] = Swap ? lo : hi;
        if (DstBytes == 4)
            d[3] = alphaValue;
    }
}

template <int DstBytes> void Widen565Rows(Offscreen::PConvertScanlinesData& d, byte alphaValue)
{
    const int32 n = d.nColumns;
    if (d.bSwap)
        WalkRows(d, DstBytes, [&](const byte* s, byte* o) { Widen565Row<DstBytes, true>(s, o, n, alphaValue); });
    else
        WalkRows(d, DstBytes, [&](const byte* s, byte* o) { Widen565Row<DstBytes, false>(s, o, n, alphaValue); });
}

// Channel bytes narrowed to 5-6-5: byte 2 in bits 11-15 and byte 0 in bits 0-4, or the reverse
// with Swap.
template <int SrcBytes, bool Swap> void Narrow565Row(const byte* s, byte* d, int32 columns)
{
    if (SrcBytes == 4) {
        // Whole words: the fields are cut out of the little-endian pixel with shifts and masks,
        // four pixels a step in vector registers, then one at a time.
        typedef uint32 Words __attribute__((vector_size(16)));
        typedef uint16 Halves __attribute__((vector_size(8)));
        int32 x = 0;
        for (; x + 4 <= columns; x += 4) {
            Words p;
            std::memcpy(&p, s + 4 * x, 16);
            const Words v = Swap ? ((p << 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 19) & 0x1F)
                                 : ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x1F);
            const Halves w = __builtin_convertvector(v, Halves);
            std::memcpy(d + 2 * x, &w, 8);
        }
        for (; x < columns; ++x) {
            uint32 p;
            std::memcpy(&p, s + 4 * x, 4);
            const uint32 v = Swap ? ((p << 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 19) & 0x1F)
                                  : ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x1F);
            const uint16 w = uint16(v);
            std::memcpy(d + 2 * x, &w, 2);
        }
        return;
    }
    for (int32 x = 0; x < columns; ++x, s += SrcBytes, d += 2) {
        const uint32 hi = Swap ? s[0] : s[2], lo = Swap ? s[2] : s[0];
        PutWord16(d, (hi >> 3) << 11 | (uint32(s[1]) >> 2) << 5 | (lo >> 3));
    }
}

template <int SrcBytes> void Narrow565Rows(Offscreen::PConvertScanlinesData& d)
{
    const int32 n = d.nColumns;
    if (d.bSwap)
        WalkRows(d, 2, [&](const byte* s, byte* o) { Narrow565Row<SrcBytes, true>(s, o, n); });
    else
        WalkRows(d, 2, [&](const byte* s, byte* o) { Narrow565Row<SrcBytes, false>(s, o, n); });
}

// Index sources: the destination pixel of each table entry is made once per run, so the rows are
// a lookup per pixel. The table must hold 2^depth entries.
template <int DstBytes> void IndexRows(Offscreen::PConvertScanlinesData& d, const byte (*pixels)[4])
{
    const int32 depth = d.nSrcDepth, firstBit = d.nSrcFirstBit, n = d.nColumns;
    WalkRows(d, DstBytes, [&](const byte* s, byte* o) {
        ForEachIndex(s, depth, firstBit, n, [&](uint32 index) {
            std::memcpy(o, pixels[index], DstBytes);
            o += DstBytes;
        });
    });
}

} // namespace offscreen_convert_detail

int32 Offscreen::PConvertScanlinesData::GetScanlineInc(const Offscreen& image, int32 columns)
{
    return (image.m_Info.nWidth - columns) * (image.m_Info.ColorDepth / 8) + image.GetPaddingBytes();
}

bool Offscreen::ConvertScanlines(PConvertScanlinesData& data)
{
    switch (data.nDstDepth) {
    case clrDepth256:
        return ConvertScanlines256(data);
    case clrDepth64k:
        return ConvertScanlines64k(data);
    case clrDepthRGB:
        return ConvertScanlinesRGB(data, false, 0);
    case clrDepthRGBA:
        return ConvertScanlinesRGB(data, true, 255);
    default:
        offscreen_convert_detail::Refuse();
        return false;
    }
}

bool Offscreen::ConvertScanlines256(PConvertScanlinesData& data)
{
    namespace cd = offscreen_convert_detail;
    const int32 n = data.nColumns;
    switch (data.nSrcDepth) {
    case clrDepth256:
        // The indexes as they are; the colour table is the caller's business.
        cd::WalkRows(data, 1, [n](const byte* s, byte* o) { std::memcpy(o, s, std::size_t(n)); });
        return true;
    case clrDepthRGBA:
        // The alpha channel.
        cd::WalkRows(data, 1, [n](const byte* s, byte* o) {
            for (int32 x = 0; x < n; ++x)
                o[x] = s[4 * x + 3];
        });
        return true;
    case clrDepth64k:
        // 255 for any pixel that is not black; two pixels a step, then an odd last one.
        cd::WalkRows(data, 1, [n](const byte* s, byte* o) {
            auto lit = [](const byte* w) { return byte((w[0] | w[1]) ? 255 : 0); };
            int32 x = 0;
            for (; x + 1 < n; x += 2) {
                o[x] = lit(s + 2 * x);
                o[x + 1] = lit(s + 2 * x + 2);
            }
            if (x < n)
                o[x] = lit(s + 2 * x);
        });
        return true;
    default:
        cd::Refuse();
        return false;
    }
}

bool Offscreen::ConvertScanlines64k(PConvertScanlinesData& data)
{
    namespace cd = offscreen_convert_detail;
    const int32 depth = data.nSrcDepth;
    if (cd::IsIndexDepth(depth)) {
        if (!data.pSrcColorTable) {
            cd::Refuse();
            return false;
        }
        byte words[256][4];
        for (int32 i = 0; i < (1 << depth); ++i) {
            const byte* e = data.pSrcColorTable + 4 * i;
            const uint32 hi = data.bSwap ? e[0] : e[2], lo = data.bSwap ? e[2] : e[0];
            cd::PutWord16(words[i], (hi >> 3) << 11 | (uint32(e[1]) >> 2) << 5 | (lo >> 3));
        }
        cd::IndexRows<2>(data, words);
        return true;
    }
    const int32 n = data.nColumns;
    switch (depth) {
    case clrDepth64k:
        if (!data.bSwap)
            cd::WalkRows(data, 2, [n](const byte* s, byte* o) { std::memcpy(o, s, 2 * std::size_t(n)); });
        else
            cd::WalkRows(data, 2, [n](const byte* s, byte* o) {
                for (int32 x = 0; x < n; ++x) {
                    const uint32 v = cd::Word16(s + 2 * x);
                    cd::PutWord16(o + 2 * x, (v & 0x07E0) | (v >> 11) | (v & 0x1F) << 11);
                }
            });
        return true;
    case clrDepthRGB:
        cd::Narrow565Rows<3>(data);
        return true;
    case clrDepthRGBA:
        cd::Narrow565Rows<4>(data);
        return true;
    default:
        cd::Refuse();
        return false;
    }
}

bool Offscreen::ConvertScanlinesRGB(PConvertScanlinesData& data, bool alpha, uint8 alphaValue)
{
    namespace cd = offscreen_convert_detail;
    const int32 depth = data.nSrcDepth;
    if (cd::IsIndexDepth(depth)) {
        if (!data.pSrcColorTable) {
            cd::Refuse();
            return false;
        }
        byte pixels[256][4];
        for (int32 i = 0; i < (1 << depth); ++i) {
            const byte* e = data.pSrcColorTable + 4 * i;
            pixels[i][0] = data.bSwap ? e[2] : e[0];
            pixels[i][1] = e[1];
            pixels[i][2] = data.bSwap ? e[0] : e[2];
            pixels[i][3] = alphaValue;
        }
        if (alpha)
            cd::IndexRows<4>(data, pixels);
        else
            cd::IndexRows<3>(data, pixels);
        return true;
    }
    switch (depth) {
    case clrDepth64k:
        alpha ? cd::Widen565Rows<4>(data, alphaValue) : cd::Widen565Rows<3>(data, alphaValue);
        return true;
    case clrDepthRGB:
        alpha ? cd::ChannelRows<3, 4>(data, alphaValue) : cd::ChannelRows<3, 3>(data, alphaValue);
        return true;
    case clrDepthRGBA:
        alpha ? cd::ChannelRows<4, 4>(data, alphaValue) : cd::ChannelRows<4, 3>(data, alphaValue);
        return true;
    default:
        cd::Refuse();
        return false;
    }
}

bool Offscreen::Convert(const Offscreen& source, PTypes type, PColorDepth depth, bool flip, const Envelope<int>* rect,
                        PColorTypes colourType, int32 padding)
{
    if (&source == this) {
        // The creation below would drop the pixels being read: convert into a copy first.
        Offscreen converted;
        if (!converted.Convert(source, type, depth, flip, rect, colourType, padding))
            return false;
        converted.m_TrColor = m_TrColor;
        Swap(converted);
        return true;
    }
    if (!source.m_pData || (type != otSystem && type != otMemory)) {
        offscreen_convert_detail::Refuse();
        return false;
    }
    int32 left = 0, top = 0, width = source.m_Info.nWidth, height = source.m_Info.nHeight;
    if (rect) {
        const int32 l = std::min(rect->left, rect->right), r = std::max(rect->left, rect->right);
        const int32 t = std::min(rect->top, rect->bottom), b = std::max(rect->top, rect->bottom);
        if (r > source.m_Info.nWidth || l < 0 || b > source.m_Info.nHeight || t < 0)
            return false;
        left = l;
        top = t;
        width = r - l;
        height = b - t;
    }
    const bool system = type == otSystem;
    const bool keep = m_pData && system == IsSysOffscreen() && m_Info.nWidth == width && m_Info.nHeight == height &&
                      m_Info.ColorDepth == depth;
    if (!keep) {
        Empty();
        if (!(system ? SysCreate(width, height, depth) : Create(width, height, depth, colourType, padding)))
            return false;
    }
    PLock lockThis(*this), lockSource(source);

    // An index source whose table is short (or missing) reads the entries it lacks as black.
    const int32 srcDepth = source.m_Info.ColorDepth;
    const byte* table = source.m_Info.pColorTable;
    byte fullTable[256 * 4];
    if (offscreen_convert_detail::IsIndexDepth(srcDepth) && (!table || source.m_Info.nColorTableSize < (1 << srcDepth))) {
        std::memset(fullTable, 0, sizeof(fullTable));
        if (table && source.m_Info.nColorTableSize > 0)
            std::memcpy(fullTable, table, 4 * std::size_t(source.m_Info.nColorTableSize));
        table = fullTable;
    }

    PConvertScanlinesData d;
    const int32 srcStride = source.GetStride(), dstStride = GetStride();
    const int64 leftBits = int64(left) * srcDepth;
    d.pSrc = source.m_pData + std::ptrdiff_t(top) * srcStride + std::ptrdiff_t(leftBits / 8);
    d.nSrcDepth = srcDepth;
    d.nSrcStep = srcDepth / 8;
    d.nSrcFirstBit = srcDepth < 8 ? int32(leftBits % 8) : 0;
    // Past the last byte the row touched to the start of the next row.
    d.nSrcRowInc = srcStride - int32((d.nSrcFirstBit + int64(width) * srcDepth + 7) / 8);
    d.pSrcColorTable = table;
    // The converted area lands at the destination's origin, whatever the rectangle's position.
    d.pDst = m_pData + (flip && height > 0 ? std::ptrdiff_t(height - 1) * dstStride : 0);
    d.nDstDepth = depth;
    d.nDstStep = depth / 8;
    d.nDstRowInc = GetPaddingBytes() + (m_Info.nWidth - width) * (depth / 8);
    d.nBackStep = flip ? 2 * dstStride : 0;
    d.nRows = height;
    d.nColumns = width;
    // A kept image keeps its own colour type: the channels follow it.
    d.bSwap = GetColorType() != source.GetColorType();
    if (!ConvertScanlines(d))
        return false;
    return srcDepth != depth || SetColorTable(source.m_Info);
}

bool Offscreen::QuickCopyData(const Offscreen& Screen)
{
    if (!m_pData || !Screen.m_pData) {
        offscreen_convert_detail::Refuse();
        return false;
    }
    const bool same = m_Info.nWidth == Screen.m_Info.nWidth && m_Info.nHeight == Screen.m_Info.nHeight &&
                      m_Info.ColorDepth == Screen.m_Info.ColorDepth &&
                      m_Info.nColorTableSize == Screen.m_Info.nColorTableSize && m_Info.nData == Screen.m_Info.nData;
    PZ_ASSERT(m_Info.nWidth == Screen.m_Info.nWidth && m_Info.nHeight == Screen.m_Info.nHeight && m_Info.ColorDepth == Screen.m_Info.ColorDepth && m_Info.nColorTableSize == Screen.m_Info.nColorTableSize && m_Info.nData == Screen.m_Info.nData);
    // Blocks of another layout are not copied: either side could be overrun.
    if (!same)
        return false;
    if (&Screen == this)
        return true;
    PLock lockThis(*this), lockSource(Screen);
    std::memcpy(m_pData, Screen.m_pData, std::size_t(m_Info.nHeight) * std::size_t(GetStride()));
    return true;
}

} // namespace pz
