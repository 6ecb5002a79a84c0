/*
 * Routes the image and array-maths kernels through global function pointers, which stay null until
 * VCMSInitFunctions points each one at its _c routine.
 */
#include <Platform/Math/VCMS.h>

#include <Platform/Math/ImageKernels.h>
#include <Platform/Math/SinglePrecision.h>

namespace pz {

// Null is a constant initialiser, in place before constructors of globals run; such a constructor
// can't call a kernel unless VCMSInitFunctions has run first.
PMorph3x3Func dilate_3x3 = nullptr;
PMorph3x3Func erode_3x3 = nullptr;
PSobel16Func sobel_3x3_planar16 = nullptr;
PSobel8Func sobel_3x3_planar8_bias_div = nullptr;
PConvolve16Func convolve_3x3 = nullptr;
PConvolve8Func convolve_3x3_bias_div = nullptr;
PConvolve16Func convolve_5x5 = nullptr;
PConvertFunc convert = nullptr;
PIntegrateFunc integrate = nullptr;
PArrayFunc vsinf = nullptr;
PArrayFunc vcosf = nullptr;
PArraySinCosFunc vsincosf = nullptr;
PArray2Func vpowf = nullptr;
PArrayFunc vlogf = nullptr;
PArray2Func vatan2f = nullptr;

// Run this before other threads read the pointers, as the stores are plain and unsynchronised.
// Running it again stores the same addresses.
void VCMSInitFunctions()
{
    // A pointer added above needs its own assignment here, or it stays null.
    dilate_3x3 = dilate_3x3_c;
    erode_3x3 = erode_3x3_c;
    sobel_3x3_planar16 = sobel_3x3_planar16_c;
    sobel_3x3_planar8_bias_div = sobel_3x3_planar8_bias_div_c;
    convolve_3x3 = convolve_3x3_c;
    convolve_3x3_bias_div = convolve_3x3_bias_div_c;
    convolve_5x5 = convolve_5x5_c;
    convert = convert_c;
    integrate = integrate_c;
    vsinf = vsinf_c;
    vcosf = vcosf_c;
    vsincosf = vsincosf_c;
    vpowf = vpowf_c;
    vlogf = vlogf_c;
    vatan2f = vatan2f_c;
}

} // namespace pz
