#pragma once
// Portable filter kernels for 8-bit single-channel images and float arrays: 3x3 dilation and
// erosion, 3x3 Sobel gradients, 3x3 and 5x5 correlation, float-to-short conversion and the
// integral image. Callers reach them through the table of Platform/Math/VCMS.h.
//
// Images: pointer to pixel (0, 0), width, height and a row stride; pixel (x, y) is element
// y*stride + x. Strides count elements, except the integral image's output stride (bytes).
// The 3x3 kernels write rows and columns 1 .. size-2 only, the 5x5 kernel 2 .. size-3; every other
// output element is left as it was, and an image too small for the kernel gets nothing written.
// A stride shorter than the row (width, or width + 1 ints for the integral image) is refused with
// an assertion and nothing is written. Input and output images must not overlap.
namespace pz {

// Round half away from zero, then clamp to -32768..32767; NaN gives 0.
inline short saturate(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // In double the half is added exactly (a float's 24 bits leave room), so no false carry.
    const double d = double(v);
    return short(d < 0 ? -int(0.5 - d) : int(d + 0.5));
}

// Clamp to 0..255.
inline unsigned char saturate(int v)
{
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Maximum (dilate) or minimum (erode) under the structuring element: shape 1 is the cross of the
// pixel and its four edge neighbours, any other value the full 3x3 square.
void dilate_3x3_c(const unsigned char* src, unsigned char* dst, unsigned width, unsigned height,
                  unsigned srcStride, unsigned dstStride, int shape);
void erode_3x3_c(const unsigned char* src, unsigned char* dst, unsigned width, unsigned height,
                 unsigned srcStride, unsigned dstStride, int shape);

// gx = right column minus left column, gy = row below minus row above, weights 1 2 1; unscaled
// (-1020..1020).
void sobel_3x3_planar16_c(const unsigned char* src, short* gx, short* gy, unsigned width, unsigned height,
                          unsigned srcStride, unsigned dstStride);
// Each gradient g becomes clamp(trunc((short)(bias + g) * (1/div)), 0, 255) in single precision.
// A divisor of 0 saturates: 255 for a positive sum, 0 for zero or a negative one.
void sobel_3x3_planar8_bias_div_c(const unsigned char* src, unsigned char* gx, unsigned char* gy,
                                  unsigned width, unsigned height, unsigned srcStride, unsigned dstStride,
                                  short div, short bias);

// Correlation with row-major coefficients (not flipped); the sum's low 16 bits are stored.
void convolve_3x3_c(const unsigned char* src, short* dst, const short* kernel, unsigned width, unsigned height,
                    unsigned srcStride, unsigned dstStride);
void convolve_5x5_c(const unsigned char* src, short* dst, const short* kernel, unsigned width, unsigned height,
                    unsigned srcStride, unsigned dstStride);
// The 3x3 sum through bias and divisor as for the 8-bit Sobel (divisor 0 saturates likewise).
void convolve_3x3_bias_div_c(const unsigned char* src, unsigned char* dst, const short* kernel, unsigned width,
                             unsigned height, unsigned srcStride, unsigned dstStride, short div, short bias);

// dst[i] = saturate(params[1] * src[i] + params[0]) (offset first, then scale); NaN gives 0.
void convert_c(const float* src, short* dst, unsigned count, const float* params);

// dst gets height + 1 rows of width + 1 ints: dst[y][x] is the sum of the pixels above and left
// of (x, y), exclusive; row 0 and column 0 are 0. Sums are unsigned 32-bit, stored as their bit
// pattern: beyond 8421504 pixels of 255 they wrap instead of overflowing. Any byte stride works
// (rows need not be int-aligned).
void integrate_c(const unsigned char* src, int* dst, unsigned width, unsigned height, unsigned srcStride,
                 unsigned dstStrideBytes);

} // namespace pz
