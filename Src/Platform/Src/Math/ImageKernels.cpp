/*
 * Runs scalar filters over 8-bit single-channel images, and also converts float arrays to short
 * and builds integral images. The neighbourhood filters share one path: HasInterior checks size
 * and strides, ForInterior visits the pixels whose whole window lies inside the image, and a small
 * lambda computes and stores each result. Border pixels of the destination are never written, so
 * the caller must fill them if they matter. Destination strides count elements, except in
 * integrate_c, where they count bytes. No state is kept between calls.
 */
#include <Platform/Math/ImageKernels.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pz {
namespace kernels_detail {

// The low 16 bits of v as a signed value, without the implementation-defined narrowing.
inline int Low16(int v)
{
    // 40000 comes back as 40000 - 65536 = -25536, while -1 masks to 65535 and comes back as -1.
    const int u = v & 0xffff;
    return u >= 0x8000 ? u - 0x10000 : u;
}

// clamp(trunc(t * f), 0, 255) in single precision. Written so that an infinite f (divisor 0)
// saturates and a NaN product (0 * infinity) gives 0, never an out-of-range conversion.
inline unsigned char ScaleToByte(int t, float f)
{
    const float p = float(t) * f;
    // The negated comparison is what catches NaN, for which p <= 0 would be false. Otherwise the
    // fraction is cut: 7 * 0.25 = 1.75 gives 1.
    if (!(p > 0.0f))
        return 0;
    if (p >= 255.0f)
        return 255;
    return (unsigned char)int(p);
}

// The caller's __PRETTY_FUNCTION__ and __FUNCTION__, named only when an assertion needs them.
#define PZ_KERNEL_SITE __PRETTY_FUNCTION__, __FUNCTION__

// Interior of a kernel of radius r: false (nothing to do) when the image is too small, and false
// with an assertion when a stride is shorter than a row.
inline bool HasInterior(unsigned width, unsigned height, unsigned srcStride, unsigned dstStride, unsigned r,
                        const char* pretty, const char* plain)
{
    // Radius 1 needs at least 3 x 3 pixels and radius 2 needs 5 x 5. Size is tested first, so an
    // image that is too small returns quietly even when its strides are wrong.
    if (width < 2 * r + 1 || height < 2 * r + 1)
        return false;
    if (srcStride < width || dstStride < width) {
        System::Assert(false, "srcStride >= width && dstStride >= width", ConvertFuncName(pretty, plain), __FILE__,
                       __LINE__);
        // Callers rely on false to skip the image, should the assertion return.
        return false;
    }
    return true;
}

// Calls fn(centre, x, y) for every interior pixel, centre pointing at the source pixel.
template <class Fn>
void ForInterior(const unsigned char* src, unsigned width, unsigned height, unsigned srcStride, unsigned r, Fn fn)
{
    // Adding r to y avoids height - r, which would wrap for a small unsigned height. y is handed
    // on as size_t so that the callers' row offsets are also computed in that width.
    for (unsigned y = r; y + r < height; ++y) {
        const unsigned char* row = src + std::size_t(y) * srcStride;
        for (unsigned x = r; x + r < width; ++x)
            fn(row + x, std::size_t(y), x);
    }
}

// Sum of coefficient times pixel over the (2r+1)^2 window, row-major coefficients. Fits in int:
// 25 * 32768 * 255 < 2^31.
inline int Correlate(const unsigned char* centre, std::ptrdiff_t stride, const short* kernel, int r)
{
    int s = 0;
    const int n = 2 * r + 1;
    // The kernel is not flipped: coefficient 0 meets the upper left pixel, and the centre is
    // coefficient 4 for r = 1 or 12 for r = 2. stride must be signed, because dy * stride is
    // negative for the rows above.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            s += int(kernel[(dy + r) * n + (dx + r)]) * int(centre[dy * stride + dx]);
    return s;
}

// Horizontal and vertical gradient of one pixel. Each lies within -1020..1020, since the weights
// on either side sum to 4 and 4 * 255 = 1020, so both fit a short.
struct SobelPair {
    int gx;
    int gy;
};

inline SobelPair Sobel(const unsigned char* c, std::ptrdiff_t s)
{
    // gx is positive when the right side is brighter, and gy when the row below is.
    const int gx = (c[-s + 1] + 2 * c[1] + c[s + 1]) - (c[-s - 1] + 2 * c[-1] + c[s - 1]);
    const int gy = (c[s - 1] + 2 * c[s] + c[s + 1]) - (c[-s - 1] + 2 * c[-s] + c[-s + 1]);
    return {gx, gy};
}

// Max (dilation) or min (erosion) of the cross or the square around c.
template <bool kMax> unsigned char Morph(const unsigned char* c, std::ptrdiff_t s, bool cross)
{
    auto pick = [](unsigned char a, unsigned char b) { return kMax ? (a > b ? a : b) : (a < b ? a : b); };
    // The cross is the pixel and its four direct neighbours; the square adds the four diagonal
    // ones to that result.
    unsigned char v = pick(pick(c[0], c[-1]), pick(c[1], pick(c[-s], c[s])));
    if (!cross)
        v = pick(v, pick(pick(c[-s - 1], c[-s + 1]), pick(c[s - 1], c[s + 1])));
    return v;
}

// dst must not be src: results are stored while later pixels still have to read the original
// neighbours.
template <bool kMax>
void MorphImage(const unsigned char* src, unsigned char* dst, unsigned width, unsigned height, unsigned srcStride,
                unsigned dstStride, int shape, const char* pretty, const char* plain)
{
    if (!HasInterior(width, height, srcStride, dstStride, 1, pretty, plain))
        return;
    const std::ptrdiff_t s = srcStride;
    ForInterior(src, width, height, srcStride, 1, [&](const unsigned char* c, std::size_t y, unsigned x) {
        // Only shape 1 selects the cross; every other value means the full square.
        dst[y * dstStride + x] = Morph<kMax>(c, s, shape == 1);
    });
}

// Correlation of radius r with the low 16 bits of each sum stored.
inline void ConvolveImage(const unsigned char* src, short* dst, const short* kernel, unsigned width, unsigned height,
                          unsigned srcStride, unsigned dstStride, unsigned r, const char* pretty, const char* plain)
{
    if (!HasInterior(width, height, srcStride, dstStride, r, pretty, plain))
        return;
    ForInterior(src, width, height, srcStride, r, [&](const unsigned char* c, std::size_t y, unsigned x) {
        // A sum beyond the short range wraps instead of saturating: 40000 is stored as -25536.
        dst[y * dstStride + x] = short(Low16(Correlate(c, std::ptrdiff_t(srcStride), kernel, int(r))));
    });
}

// Rows of the integral image are int-sized but need not be int-aligned.
inline std::uint32_t LoadU32(const unsigned char* p)
{
    // memcpy reads the four bytes without requiring alignment, which a cast to an int pointer
    // would.
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreU32(unsigned char* p, std::uint32_t v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace kernels_detail


void dilate_3x3_c(const unsigned char* src, unsigned char* dst, unsigned width, unsigned height,
                  unsigned srcStride, unsigned dstStride, int shape)
{
    // The site macro is expanded here so that a failed check names this function and not the
    // shared helper.
    kernels_detail::MorphImage<true>(src, dst, width, height, srcStride, dstStride, shape, PZ_KERNEL_SITE);
}

void erode_3x3_c(const unsigned char* src, unsigned char* dst, unsigned width, unsigned height,
                 unsigned srcStride, unsigned dstStride, int shape)
{
    kernels_detail::MorphImage<false>(src, dst, width, height, srcStride, dstStride, shape, PZ_KERNEL_SITE);
}

void sobel_3x3_planar16_c(const unsigned char* src, short* gx, short* gy, unsigned width, unsigned height,
                          unsigned srcStride, unsigned dstStride)
{
    using namespace kernels_detail;
    if (!HasInterior(width, height, srcStride, dstStride, 1, PZ_KERNEL_SITE))
        return;
    ForInterior(src, width, height, srcStride, 1, [&](const unsigned char* c, std::size_t y, unsigned x) {
        const SobelPair g = Sobel(c, std::ptrdiff_t(srcStride));
        // No Low16 is needed, as a Sobel value always fits a short.
        gx[y * dstStride + x] = short(g.gx);
        gy[y * dstStride + x] = short(g.gy);
    });
}

void sobel_3x3_planar8_bias_div_c(const unsigned char* src, unsigned char* gx, unsigned char* gy,
                                  unsigned width, unsigned height, unsigned srcStride, unsigned dstStride,
                                  short div, short bias)
{
    using namespace kernels_detail;
    if (!HasInterior(width, height, srcStride, dstStride, 1, PZ_KERNEL_SITE))
        return;
    // A div of 0 makes f infinite, so positive sums become 255 and all others 0.
    const float f = 1.0f / float(div);
    ForInterior(src, width, height, srcStride, 1, [&](const unsigned char* c, std::size_t y, unsigned x) {
        const SobelPair g = Sobel(c, std::ptrdiff_t(srcStride));
        // The bias is added before scaling, which lets negative gradients survive: with bias 1020
        // and div 8, gradients -1020, 0 and 1020 become 0, 127 and 255.
        gx[y * dstStride + x] = ScaleToByte(Low16(bias + g.gx), f);
        gy[y * dstStride + x] = ScaleToByte(Low16(bias + g.gy), f);
    });
}

void convolve_3x3_c(const unsigned char* src, short* dst, const short* kernel, unsigned width, unsigned height,
                    unsigned srcStride, unsigned dstStride)
{
    kernels_detail::ConvolveImage(src, dst, kernel, width, height, srcStride, dstStride, 1, PZ_KERNEL_SITE);
}

void convolve_5x5_c(const unsigned char* src, short* dst, const short* kernel, unsigned width, unsigned height,
                    unsigned srcStride, unsigned dstStride)
{
    kernels_detail::ConvolveImage(src, dst, kernel, width, height, srcStride, dstStride, 2, PZ_KERNEL_SITE);
}

void convolve_3x3_bias_div_c(const unsigned char* src, unsigned char* dst, const short* kernel, unsigned width,
                             unsigned height, unsigned srcStride, unsigned dstStride, short div, short bias)
{
    using namespace kernels_detail;
    if (!HasInterior(width, height, srcStride, dstStride, 1, PZ_KERNEL_SITE))
        return;
    const float f = 1.0f / float(div);
    ForInterior(src, width, height, srcStride, 1, [&](const unsigned char* c, std::size_t y, unsigned x) {
        // The sum wraps to 16 bits before it is scaled, so a biased sum of 40000 turns into -25536
        // and, with a positive div, ends as 0 and not 255.
        dst[y * dstStride + x] = ScaleToByte(Low16(bias + Correlate(c, std::ptrdiff_t(srcStride), kernel, 1)), f);
    });
}

void convert_c(const float* src, short* dst, unsigned count, const float* params)
{
    // params holds the offset first and the scale second, and both are read even when count is 0.
    const float offset = params[0];
    const float scale = params[1];
    for (unsigned i = 0; i < count; ++i) {
        // Two statements so that the product is rounded to float before the offset is added.
        float v = scale * src[i];
        v += offset;
        dst[i] = saturate(v);
    }
}

void integrate_c(const unsigned char* src, int* dst, unsigned width, unsigned height, unsigned srcStride,
                 unsigned dstStrideBytes)
{
    using namespace kernels_detail;
    // Computed in 64 bits so that width + 1 cannot wrap for the largest width.
    const std::uint64_t rowBytes = (std::uint64_t(width) + 1) * sizeof(std::uint32_t);
    // With no rows only the zero row is written, so the strides do not matter then.
    if (height > 0 && (srcStride < width || dstStrideBytes < rowBytes)) {
        System::Assert(false, "srcStride >= width && dstStrideBytes >= (width + 1) * 4", PZ_FUNC_NAME, __FILE__,
                       __LINE__);
        return;
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(dst);
    // dst needs height + 1 rows. The zero row on top and the zero column on the left let each
    // entry hold the sum of all pixels above and to the left of it, without special cases at the
    // edges.
    std::memset(out, 0, std::size_t(rowBytes));
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* in = src + std::size_t(y) * srcStride;
        const unsigned char* above = out + std::size_t(y) * dstStrideBytes;
        unsigned char* row = out + (std::size_t(y) + 1) * dstStrideBytes;
        StoreU32(row, 0);
        std::uint32_t rowSum = 0;
        for (unsigned x = 0; x < width; ++x) {
            rowSum += in[x];
            const std::size_t at = (std::size_t(x) + 1) * sizeof(std::uint32_t);
            // Each entry is the one above plus this row's running sum: pixel rows 1 2 and 3 4 give
            // 0 1 3 and 0 4 10. The addition is unsigned, so a very large image wraps modulo 2^32
            // in a defined way.
            StoreU32(row + at, LoadU32(above + at) + rowSum);
        }
    }
}


#undef PZ_KERNEL_SITE

} // namespace pz
