#pragma once
// The simple surface: a reference-counted block of pixels in plain process memory, the "system"
// bitmap under a system image, with a C-style interface (format converters, a copy by format pair)
// and a minimal drawing-context handle that holds one surface. Records and pixels come from the C
// heap, not from the platform memory manager; counts are plain integers (one thread at a time).
#include <Platform/Types.h>

namespace pz {

// Pixel formats of a surface.
enum : uint32 {
    kSurfaceRGBA = 0,   // four bytes, the fourth alpha
    kSurfaceRGB = 1,    // three bytes
    kSurfaceIndex8 = 2, // one byte
    kSurfaceWord16 = 3, // a 16-bit word no converter takes
    kSurfaceRGB565 = 4, // 5-6-5 word
};

struct _SimpleSurface {
    byte* pData;         // first pixel of the top row
    uint32 nWidth;
    uint32 nHeight;
    uint32 nStride;      // width x bytes per pixel: rows are not padded
    uint32 nFormat;
    uint32 nBitsPerPixel;
    int32 nRefCount;
    int32 bOwnsData;     // 1 when the surface allocated pData and frees it
};
typedef _SimpleSurface SimpleSurface;

struct _SimpleDC {
    _SimpleSurface* pSurface;
    int32 nRefCount;
};

// Bits per pixel of a format code (unknown codes are taken as 16).
uint32 SimpleSurfaceBitsPerPixel(uint32 format);

// Pixels all bytes 0xFF, one reference, owning its pixels. Null when the C heap cannot supply the
// record or the pixels, or the size does not fit: never a record without pixels.
_SimpleSurface* pz_simple_surface_create(uint32 format, uint32 width, uint32 height);
// A record over caller memory (not freed by the surface); null for null data or a failed record.
_SimpleSurface* pz_simple_surface_create_for_data(byte* data, uint32 format, uint32 width, uint32 height);
_SimpleSurface* pz_simple_surface_reference(_SimpleSurface* surface);
// One reference less; at 0 the owned pixels and the record are freed. Null is ignored.
void pz_simple_surface_destroy(_SimpleSurface* surface);
byte* pz_simple_surface_get_data(const _SimpleSurface* surface);
uint32 pz_simple_surface_get_format(const _SimpleSurface* surface);
uint32 pz_simple_surface_get_width(const _SimpleSurface* surface);
uint32 pz_simple_surface_get_height(const _SimpleSurface* surface);
uint32 pz_simple_surface_get_stride(const _SimpleSurface* surface);

// The converters and the copy work on the width and height the two surfaces have in common, and
// never step past either surface's row.
// 5-6-5 to three bytes: with bgr true (v >> 11, v >> 5, v) in that byte order, else reversed.
void pz_simple_surface_convert_rgb565_to_rgb(_SimpleSurface* dst, const _SimpleSurface* src, bool bgr);
// As above with alpha 255 in the fourth byte.
void pz_simple_surface_convert_rgb565_to_rgba(_SimpleSurface* dst, const _SimpleSurface* src, bool bgr);
// Four bytes to three, alpha dropped; with swap bytes 0 and 2 exchanged.
void pz_simple_surface_convert_rgba_to_rgb(_SimpleSurface* dst, const _SimpleSurface* src, bool swap);
// Four bytes to 5-6-5: byte 2 in the high field without swap, byte 0 with it.
void pz_simple_surface_convert_rgba_to_rgb565(_SimpleSurface* dst, const _SimpleSurface* src, bool swap);
void pz_simple_surface_convert_rgb_to_bgr(_SimpleSurface* dst, const _SimpleSurface* src);
// By (source, destination) format: 565 to 24 or 32, 24 to 24 (a copy, or swapped with flag),
// 32 to 24 or 565. Any other pair logs the assertion "false" and copies nothing.
void pz_simple_surface_copy(_SimpleSurface* dst, const _SimpleSurface* src, bool flag);

// A handle with one reference that adds one to the surface; null when the record cannot be had.
_SimpleDC* pz_simpledc_create(_SimpleSurface* surface);
_SimpleDC* pz_simpledc_reference(_SimpleDC* dc);
// Adds a reference to surface and makes it the handle's; the previous surface keeps its reference.
void pz_simpledc_use_surface(_SimpleDC* dc, _SimpleSurface* surface);
// Lowers the surface's count unless it is 0 (never frees it) and clears the handle's surface.
void pz_simpledc_release_surface(_SimpleDC* dc);
// One reference less; at 0 the surface is released as pz_simple_surface_destroy does and the
// handle freed.
void pz_simpledc_destroy(_SimpleDC* dc);

} // namespace pz
