/*
 * Keeps reference-counted pixel surfaces and small drawing contexts that hold one, and converts
 * pixels between 16, 24 and 32-bit layouts. A surface either owns its pixel block or borrows the
 * caller's, and the last destroy frees only an owned one. Conversions go through
 * pz_simple_surface_copy, which picks a converter by the two formats, or are called directly; they
 * share one loop that covers just the area both surfaces have. The counts are plain increments and
 * decrements without locking, so sharing a surface between threads needs outside synchronisation.
 */
#include <Platform/Graphics/SimpleDC.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pz {

namespace simple_surface_detail {

// Rows and pixels two surfaces share: the common height, and the common width cut further to
// what each row holds in the bytes per pixel the converter steps by.
struct PCommonArea {
    uint32 nRows = 0;
    uint32 nColumns = 0;
};

// A missing surface or pixel block gives an empty area, so the converters do nothing with it.
PCommonArea Common(const _SimpleSurface* dst, uint32 dstBytes, const _SimpleSurface* src, uint32 srcBytes)
{
    PCommonArea area;
    if (!dst || !src || !dst->pData || !src->pData)
        return area;
    area.nRows = std::min(dst->nHeight, src->nHeight);
    // The strides limit the width as well, because a converter called directly doesn't check the
    // formats. A stride of 10 bytes read at 3 bytes per pixel holds 3 pixels.
    area.nColumns = std::min({dst->nWidth, src->nWidth, dst->nStride / dstBytes, src->nStride / srcBytes});
    return area;
}

// One pass over the common area; op(dstPixel, srcPixel) converts one pixel.
template <uint32 DstBytes, uint32 SrcBytes, class Op>
void ForEachPixel(_SimpleSurface* dst, const _SimpleSurface* src, Op op)
{
    const PCommonArea area = Common(dst, DstBytes, src, SrcBytes);
    for (uint32 i = 0; i < area.nRows; ++i) {
        // Each row is found from its stride, so padding at the row's end is skipped.
        byte* d = dst->pData + std::size_t(i) * dst->nStride;
        const byte* s = src->pData + std::size_t(i) * src->nStride;
        for (uint32 j = 0; j < area.nColumns; ++j, d += DstBytes, s += SrcBytes)
            op(d, s);
    }
}

// Put together byte by byte, low byte first, so neither the host's byte order nor the address's
// alignment matters.
inline uint32 Word(const byte* s)
{
    return uint32(s[0]) | uint32(s[1]) << 8;
}

// The three bytes of a 5-6-5 word, high field first when bgr is set.
inline void Widen565(byte* d, uint32 v, bool bgr)
{
    // The low bits stay zero instead of repeating the high ones, so a full field of 31 becomes
    // 248, not 255.
    const byte hi = byte(((v >> 11) & 0x1F) << 3);
    const byte lo = byte((v & 0x1F) << 3);
    d[0] = bgr ? hi : lo;
    d[1] = byte(((v >> 5) & 0x3F) << 2);
    d[2] = bgr ? lo : hi;
}

// Copies whole rows, as the layouts are equal. memmove allows the source and target row to
// overlap.
void Copy24(_SimpleSurface* dst, const _SimpleSurface* src)
{
    const PCommonArea area = Common(dst, 3, src, 3);
    for (uint32 i = 0; i < area.nRows; ++i)
        std::memmove(dst->pData + std::size_t(i) * dst->nStride, src->pData + std::size_t(i) * src->nStride,
                     std::size_t(area.nColumns) * 3);
}

} // namespace simple_surface_detail

// Formats not listed here, 5-6-5 among them, count as 16 bits.
uint32 SimpleSurfaceBitsPerPixel(uint32 format)
{
    switch (format) {
    case kSurfaceRGBA:
        return 32;
    case kSurfaceRGB:
        return 24;
    case kSurfaceIndex8:
        return 8;
    default:
        return 16;
    }
}

_SimpleSurface* pz_simple_surface_create(uint32 format, uint32 width, uint32 height)
{
    const uint32 bpp = SimpleSurfaceBitsPerPixel(format);
    // Rows are packed without padding. The product is taken in 64 bits so that a large width shows
    // up in the check below instead of wrapping.
    const uint64 stride = uint64(width) * (bpp / 8);
    const uint64 size = stride * height;
    // The record's stride is 32 bits, and the pixel block's size must fit the address space.
    if (stride > 0xFFFFFFFFull || (height && size / height != stride))
        return nullptr;
    _SimpleSurface* s = static_cast<_SimpleSurface*>(std::malloc(sizeof(_SimpleSurface)));
    if (!s)
        return nullptr;
    // A surface without pixels still gets a block, so that its pointer is never null.
    byte* pixels = static_cast<byte*>(std::malloc(size ? std::size_t(size) : 1));
    if (!pixels) {
        std::free(s);
        return nullptr;
    }
    // New pixels start with all bytes 255, which is white, and fully opaque where there is an
    // alpha byte.
    std::memset(pixels, 0xFF, std::size_t(size));
    *s = _SimpleSurface{pixels, width, height, uint32(stride), format, bpp, 1, 1};
    return s;
}

// Wraps pixels the caller keeps: they must outlive the surface and be packed without row padding,
// since the stride is worked out from the width. Destroying the surface leaves them alone.
_SimpleSurface* pz_simple_surface_create_for_data(byte* data, uint32 format, uint32 width, uint32 height)
{
    const uint32 bpp = SimpleSurfaceBitsPerPixel(format);
    const uint64 stride = uint64(width) * (bpp / 8);
    if (!data || stride > 0xFFFFFFFFull)
        return nullptr;
    _SimpleSurface* s = static_cast<_SimpleSurface*>(std::malloc(sizeof(_SimpleSurface)));
    if (!s)
        return nullptr;
    *s = _SimpleSurface{data, width, height, uint32(stride), format, bpp, 1, 0};
    return s;
}

_SimpleSurface* pz_simple_surface_reference(_SimpleSurface* surface)
{
    if (surface)
        ++surface->nRefCount;
    return surface;
}

void pz_simple_surface_destroy(_SimpleSurface* surface)
{
    // The count drops inside the condition, so each call gives up one reference and only the last
    // goes on to free.
    if (!surface || --surface->nRefCount > 0)
        return;
    if (surface->bOwnsData)
        std::free(surface->pData);
    std::free(surface);
}

// The getters read the record directly and need a non-null surface, unlike the reference and
// destroy calls.
byte* pz_simple_surface_get_data(const _SimpleSurface* surface)
{
    return surface->pData;
}

uint32 pz_simple_surface_get_format(const _SimpleSurface* surface)
{
    return surface->nFormat;
}

uint32 pz_simple_surface_get_width(const _SimpleSurface* surface)
{
    return surface->nWidth;
}

uint32 pz_simple_surface_get_height(const _SimpleSurface* surface)
{
    return surface->nHeight;
}

uint32 pz_simple_surface_get_stride(const _SimpleSurface* surface)
{
    return surface->nStride;
}

void pz_simple_surface_convert_rgb565_to_rgb(_SimpleSurface* dst, const _SimpleSurface* src, bool bgr)
{
    simple_surface_detail::ForEachPixel<3, 2>(dst, src, [bgr](byte* d, const byte* s) { simple_surface_detail::Widen565(d, simple_surface_detail::Word(s), bgr); });
}

void pz_simple_surface_convert_rgb565_to_rgba(_SimpleSurface* dst, const _SimpleSurface* src, bool bgr)
{
    simple_surface_detail::ForEachPixel<4, 2>(dst, src, [bgr](byte* d, const byte* s) {
        simple_surface_detail::Widen565(d, simple_surface_detail::Word(s), bgr);
        // A 5-6-5 pixel has no alpha, so the result is made opaque.
        d[3] = 255;
    });
}

void pz_simple_surface_convert_rgba_to_rgb(_SimpleSurface* dst, const _SimpleSurface* src, bool swap)
{
    simple_surface_detail::ForEachPixel<3, 4>(dst, src, [swap](byte* d, const byte* s) {
        d[0] = swap ? s[2] : s[0];
        d[1] = s[1];
        d[2] = swap ? s[0] : s[2];
    });
}

void pz_simple_surface_convert_rgba_to_rgb565(_SimpleSurface* dst, const _SimpleSurface* src, bool swap)
{
    simple_surface_detail::ForEachPixel<2, 4>(dst, src, [swap](byte* d, const byte* s) {
        const uint32 hi = swap ? s[0] : s[2];
        const uint32 lo = swap ? s[2] : s[0];
        // Keeps the top 5, 6 and 5 bits. Without swap, the bytes 255, 128, 0 give 0 | 32 << 5 | 31
        // = 0x041F, stored as 0x1F, 0x04. This is the field order Widen565 reads when bgr is
        // false.
        const uint32 v = (hi >> 3) << 11 | (uint32(s[1]) >> 2) << 5 | (lo >> 3);
        d[0] = byte(v);
        d[1] = byte(v >> 8);
    });
}

void pz_simple_surface_convert_rgb_to_bgr(_SimpleSurface* dst, const _SimpleSurface* src)
{
    simple_surface_detail::ForEachPixel<3, 3>(dst, src, [](byte* d, const byte* s) {
        // The first byte is saved before it is overwritten, so a surface can be converted onto
        // itself.
        const byte b0 = s[0];
        d[0] = s[2];
        d[1] = s[1];
        d[2] = b0;
    });
}

// The flag swaps the first and third colour channels. Pairs not listed, and null surfaces, end in
// the assertion without any pixels copied.
void pz_simple_surface_copy(_SimpleSurface* dst, const _SimpleSurface* src, bool flag)
{
    const uint32 from = src ? src->nFormat : ~0u;
    const uint32 to = dst ? dst->nFormat : ~0u;
    if (from == kSurfaceRGB565 && to == kSurfaceRGB)
        pz_simple_surface_convert_rgb565_to_rgb(dst, src, flag);
    else if (from == kSurfaceRGB565 && to == kSurfaceRGBA)
        pz_simple_surface_convert_rgb565_to_rgba(dst, src, flag);
    else if (from == kSurfaceRGB && to == kSurfaceRGB && !flag)
        simple_surface_detail::Copy24(dst, src);
    else if (from == kSurfaceRGB && to == kSurfaceRGB)
        pz_simple_surface_convert_rgb_to_bgr(dst, src);
    else if (from == kSurfaceRGBA && to == kSurfaceRGB)
        pz_simple_surface_convert_rgba_to_rgb(dst, src, flag);
    else if (from == kSurfaceRGBA && to == kSurfaceRGB565)
        pz_simple_surface_convert_rgba_to_rgb565(dst, src, flag);
    else
        PZ_ASSERT(false);
}

// The context takes its own reference, so the caller still has to destroy the one it holds. A null
// surface is accepted and leaves the context without one.
_SimpleDC* pz_simpledc_create(_SimpleSurface* surface)
{
    _SimpleDC* dc = static_cast<_SimpleDC*>(std::malloc(sizeof(_SimpleDC)));
    if (!dc)
        return nullptr;
    dc->pSurface = pz_simple_surface_reference(surface);
    dc->nRefCount = 1;
    return dc;
}

_SimpleDC* pz_simpledc_reference(_SimpleDC* dc)
{
    if (dc)
        ++dc->nRefCount;
    return dc;
}

void pz_simpledc_use_surface(_SimpleDC* dc, _SimpleSurface* surface)
{
    if (dc)
        dc->pSurface = pz_simple_surface_reference(surface);
}

void pz_simpledc_release_surface(_SimpleDC* dc)
{
    if (!dc)
        return;
    if (dc->pSurface && dc->pSurface->nRefCount > 0)
        --dc->pSurface->nRefCount;
    dc->pSurface = nullptr;
}

void pz_simpledc_destroy(_SimpleDC* dc)
{
    if (!dc || --dc->nRefCount > 0)
        return;
    // Gives back the context's reference; the surface lives on if others still hold it, and a null
    // one is ignored.
    pz_simple_surface_destroy(dc->pSurface);
    std::free(dc);
}

} // namespace pz
