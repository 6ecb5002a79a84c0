#pragma once
// The kernel table: one pointer per image filter and array maths kernel, so a caller pays one
// indirect call per image or array. Platform start-up fills it with the portable implementations
// (Platform/Math/ImageKernels.h and the array kernels vsinf_c ... vatan2f_c); until then every
// pointer is null.
namespace pz {

typedef void (*PMorph3x3Func)(const unsigned char* src, unsigned char* dst, unsigned width, unsigned height,
                              unsigned srcStride, unsigned dstStride, int shape);
typedef void (*PSobel16Func)(const unsigned char* src, short* gx, short* gy, unsigned width, unsigned height,
                             unsigned srcStride, unsigned dstStride);
typedef void (*PSobel8Func)(const unsigned char* src, unsigned char* gx, unsigned char* gy, unsigned width,
                            unsigned height, unsigned srcStride, unsigned dstStride, short div, short bias);
typedef void (*PConvolve16Func)(const unsigned char* src, short* dst, const short* kernel, unsigned width,
                                unsigned height, unsigned srcStride, unsigned dstStride);
typedef void (*PConvolve8Func)(const unsigned char* src, unsigned char* dst, const short* kernel, unsigned width,
                               unsigned height, unsigned srcStride, unsigned dstStride, short div, short bias);
typedef void (*PConvertFunc)(const float* src, short* dst, unsigned count, const float* params);
typedef void (*PIntegrateFunc)(const unsigned char* src, int* dst, unsigned width, unsigned height,
                               unsigned srcStride, unsigned dstStrideBytes);
typedef void (*PArrayFunc)(const float* in, float* out, unsigned count);
typedef void (*PArraySinCosFunc)(const float* in, float* sines, float* cosines, unsigned count);
typedef void (*PArray2Func)(const float* a, const float* b, float* out, unsigned count);

extern PMorph3x3Func dilate_3x3;
extern PMorph3x3Func erode_3x3;
extern PSobel16Func sobel_3x3_planar16;
extern PSobel8Func sobel_3x3_planar8_bias_div;
extern PConvolve16Func convolve_3x3;
extern PConvolve8Func convolve_3x3_bias_div;
extern PConvolve16Func convolve_5x5;
extern PConvertFunc convert;
extern PIntegrateFunc integrate;
extern PArrayFunc vsinf;
extern PArrayFunc vcosf;
extern PArraySinCosFunc vsincosf;
extern PArray2Func vpowf;    // (base, exponent, out, count)
extern PArrayFunc vlogf;
extern PArray2Func vatan2f;  // (x, y, out, count): the x array first

// Fills the kernel table; once, last in platform start-up.
void VCMSInitFunctions();

} // namespace pz
