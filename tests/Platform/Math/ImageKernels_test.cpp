/*
 * Checks the plain C image kernels of pz against results worked out beforehand, and checks that
 * start-up points the function table at them. Image buffers end exactly at their last pixel, and
 * helpers fill them with a pattern, a vertical step or nine given values. The border test runs a
 * list of kernels over several sizes and looks for disturbed canaries; the later groups pin
 * arithmetic such as rounding, wrapping and saturation. Outside the table test the kernels are
 * called by their _c names, so those results do not depend on what the table holds. The stride
 * test also counts log messages, so its capture must be alive during the calls.
 */
#include <Platform/Math/ImageKernels.h>
#include <Platform/Math/SinglePrecision.h>
#include <Platform/Math/VCMS.h>
#include <Platform/Utils/Platform.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace ImageKernels_test {

namespace {

// An image buffer of exactly the size its dimensions declare: (height - 1) rows of stride
// elements and a last row of width, so that any read or write past it reaches ASan.
template <class T> struct Plane {
    // The stride counts elements, not bytes, and may exceed the width. A 7x6 plane with stride 10
    // holds 5 * 10 + 7 = 57 elements: the last row has no padding after it. A height of 0 gives an
    // empty buffer, which also keeps height - 1 from wrapping.
    unsigned w, h, stride;
    std::vector<T> px;
    Plane(unsigned width, unsigned height, unsigned str, T fill = T())
        : w(width), h(height), stride(str), px(height ? std::size_t(height - 1) * str + width : 0, fill)
    {
    }
    // There is no range check: an x between width and stride reaches the row's padding, and the
    // last row has none.
    T& at(unsigned x, unsigned y) { return px[std::size_t(y) * stride + x]; }
    T at(unsigned x, unsigned y) const { return px[std::size_t(y) * stride + x]; }
};

using Bytes = Plane<unsigned char>;
using Shorts = Plane<short>;

// Pixel values 0..200 in a pattern without symmetry.
Bytes Pattern(unsigned w, unsigned h, unsigned stride)
{
    // Padding elements keep the fill value 0, since the loops stop at the width. The modulus 201
    // caps pixels at 200, which keeps them below the 8-bit canary 0xEE (238).
    Bytes img(w, h, stride);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            img.at(x, y) = (unsigned char)((x * 37 + y * 91 + x * y * 13) % 201);
    return img;
}

// A 3x3 image from nine values, row by row.
Bytes Image3x3(std::initializer_list<int> v)
{
    // The list must hold no more than nine values, as the index is not checked; a shorter list
    // leaves the remaining pixels 0.
    Bytes img(3, 3, 3);
    unsigned i = 0;
    for (int p : v)
        img.px[i++] = (unsigned char)p;
    return img;
}

// Coefficients are stored row by row, so the centre of a 3x3 kernel is index 3 * 1 + 1 = 4.
const short kIdentity3[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};

TEST(KernelsTable, StartUpFillsEveryEntry)
{
    // The pointers are cleared first so that a match below can only come from Initialize, not from
    // a value left by an earlier start-up. An entry that start-up forgets stays null and fails its
    // own comparison.
    pz::dilate_3x3 = nullptr;
    pz::erode_3x3 = nullptr;
    pz::sobel_3x3_planar16 = nullptr;
    pz::sobel_3x3_planar8_bias_div = nullptr;
    pz::convolve_3x3 = nullptr;
    pz::convolve_3x3_bias_div = nullptr;
    pz::convolve_5x5 = nullptr;
    pz::convert = nullptr;
    pz::integrate = nullptr;
    pz::vsinf = nullptr;
    pz::vcosf = nullptr;
    pz::vsincosf = nullptr;
    pz::vpowf = nullptr;
    pz::vlogf = nullptr;
    pz::vatan2f = nullptr;
    ASSERT_TRUE(pz::Platform::Initialize(false));
    EXPECT_EQ(pz::dilate_3x3, &pz::dilate_3x3_c);
    EXPECT_EQ(pz::erode_3x3, &pz::erode_3x3_c);
    EXPECT_EQ(pz::sobel_3x3_planar16, &pz::sobel_3x3_planar16_c);
    EXPECT_EQ(pz::sobel_3x3_planar8_bias_div, &pz::sobel_3x3_planar8_bias_div_c);
    EXPECT_EQ(pz::convolve_3x3, &pz::convolve_3x3_c);
    EXPECT_EQ(pz::convolve_3x3_bias_div, &pz::convolve_3x3_bias_div_c);
    EXPECT_EQ(pz::convolve_5x5, &pz::convolve_5x5_c);
    EXPECT_EQ(pz::convert, &pz::convert_c);
    EXPECT_EQ(pz::integrate, &pz::integrate_c);
    EXPECT_EQ(pz::vsinf, &vsinf_c);
    EXPECT_EQ(pz::vcosf, &vcosf_c);
    EXPECT_EQ(pz::vsincosf, &vsincosf_c);
    EXPECT_EQ(pz::vpowf, &vpowf_c);
    EXPECT_EQ(pz::vlogf, &vlogf_c);
    EXPECT_EQ(pz::vatan2f, &vatan2f_c);
    // Pairs with the Initialize above. A failed ASSERT_TRUE returns before this line, while the
    // EXPECT checks in between let it run.
    pz::Platform::Uninitialize(false);
}

// ---- Borders: every kernel on images of several sizes, output pre-filled with a canary that no
// kernel can produce from the pattern; only the interior may change.

constexpr unsigned char kCanary8 = 0xEE; // above the pattern's 200 and the outputs derived from it
// 0x7777 is 30583. Sobel sums of 8-bit pixels stay within 4 * 255 = 1020 either way, and the
// identity kernels give at most 200.
constexpr short kCanary16 = 0x7777;      // beyond the Sobel range

// Each run gets all four planes, whether or not its kernel uses them, so one set of checks fits
// kernels with one or two outputs of either pixel size.
struct Outputs {
    Bytes a8, b8;
    Shorts a16, b16;
    Outputs(unsigned w, unsigned h, unsigned stride)
        : a8(w, h, stride, kCanary8), b8(w, h, stride, kCanary8), a16(w, h, stride, kCanary16),
          b16(w, h, stride, kCanary16)
    {
    }
};

// The radius is the width of the frame the kernel must leave alone: 1 for a 3x3 neighbourhood, 2
// for 5x5. A plane whose flag is false must come back entirely untouched.
struct BorderCase {
    const char* name;
    unsigned radius;
    bool a8, b8, a16, b16; // the planes the kernel writes
    std::function<void(const Bytes&, Outputs&)> run;
};

// The centre of a 5x5 kernel is index 5 * 2 + 2 = 12.
const short kIdentity5[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::vector<BorderCase> BorderCases()
{
    return {
        {"dilate cross", 1, true, false, false, false,
         [](const Bytes& s, Outputs& o) { pz::dilate_3x3_c(s.px.data(), o.a8.px.data(), s.w, s.h, s.stride, o.a8.stride, 1); }},
        {"erode square", 1, true, false, false, false,
         [](const Bytes& s, Outputs& o) { pz::erode_3x3_c(s.px.data(), o.a8.px.data(), s.w, s.h, s.stride, o.a8.stride, 0); }},
        {"sobel16", 1, false, false, true, true,
         [](const Bytes& s, Outputs& o) {
             pz::sobel_3x3_planar16_c(s.px.data(), o.a16.px.data(), o.b16.px.data(), s.w, s.h, s.stride, o.a16.stride);
         }},
        {"sobel8", 1, true, true, false, false,
         [](const Bytes& s, Outputs& o) {
             // The divisor 8 keeps results clear of the canary: with pixels up to 200 a gradient
             // is at most 4 * 200 = 800, which gives 100, and negative ones clamp to 0. A small
             // divisor could yield 238 and make a written pixel look unwritten.
             pz::sobel_3x3_planar8_bias_div_c(s.px.data(), o.a8.px.data(), o.b8.px.data(), s.w, s.h, s.stride,
                                              o.a8.stride, 8, 0);
         }},
        {"convolve3", 1, false, false, true, false,
         [](const Bytes& s, Outputs& o) {
             pz::convolve_3x3_c(s.px.data(), o.a16.px.data(), kIdentity3, s.w, s.h, s.stride, o.a16.stride);
         }},
        {"convolve3 bias div", 1, true, false, false, false,
         [](const Bytes& s, Outputs& o) {
             pz::convolve_3x3_bias_div_c(s.px.data(), o.a8.px.data(), kIdentity3, s.w, s.h, s.stride, o.a8.stride, 1, 0);
         }},
        {"convolve5", 2, false, false, true, false,
         [](const Bytes& s, Outputs& o) {
             pz::convolve_5x5_c(s.px.data(), o.a16.px.data(), kIdentity5, s.w, s.h, s.stride, o.a16.stride);
         }},
    };
}

// Walks the raw buffer rather than the image, so row padding is checked too: there x is at least
// the width and counts as outside the interior.
template <class T>
void ExpectFrame(const Plane<T>& p, T canary, bool written, unsigned r, const std::string& what)
{
    for (std::size_t i = 0; i < p.px.size(); ++i) {
        const unsigned x = unsigned(i % p.stride), y = unsigned(i / p.stride);
        // Adding r on the left avoids w - r, which would wrap for unsigned sizes smaller than the
        // radius. For 2x5 and r = 1, x = 0 fails the first test and x = 1 fails 1 + 1 < 2, so
        // nothing is interior and the whole plane must still be canary.
        const bool interior = x >= r && x + r < p.w && y >= r && y + r < p.h;
        if (written && interior)
            EXPECT_NE(p.px[i], canary) << what << " left (" << x << ", " << y << ") unwritten";
        else
            EXPECT_EQ(p.px[i], canary) << what << " wrote (" << x << ", " << y << ")";
    }
}

TEST(KernelsBorders, OnlyTheInteriorIsWritten)
{
    // 3x3 and 4x4 have an interior for radius 1 but none for radius 2. 5x5 leaves one pixel for
    // the 5x5 kernel, and 7x6 leaves 3 * 2. The sizes 2x5, 5x2, 1x1 and 0x0 have no interior for
    // either radius, so the kernels must return without writing.
    const unsigned sizes[][2] = {{3, 3}, {2, 5}, {5, 2}, {4, 4}, {5, 5}, {7, 6}, {1, 1}, {0, 0}};
    for (const BorderCase& c : BorderCases())
        for (const auto& sz : sizes) {
            const unsigned w = sz[0], h = sz[1];
            // Source and output strides differ from each other and from the width, so a kernel
            // that mixes them up writes at the wrong offsets and disturbs the frame.
            const Bytes src = Pattern(w, h, w + 3);
            Outputs out(w, h, w + 2);
            c.run(src, out);
            const std::string what = std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h);
            ExpectFrame(out.a8, kCanary8, c.a8, c.radius, what);
            ExpectFrame(out.b8, kCanary8, c.b8, c.radius, what);
            ExpectFrame(out.a16, kCanary16, c.a16, c.radius, what);
            ExpectFrame(out.b16, kCanary16, c.b16, c.radius, what);
        }
}

// ---- Dilation and erosion.

TEST(KernelsMorphology, ShapeOneIsTheCrossAnyOtherTheSquare)
{
    // Dilation takes the largest value and erosion the smallest. The cross sees the centre and its
    // four edge neighbours, so the corner 200 is missed with shape 1 but found with 0 or 7, while
    // the 200 below the centre is found with shape 1. For erosion the corner 9 is likewise seen by
    // the square alone.
    const Bytes corner = Image3x3({0, 0, 0, 0, 0, 0, 0, 0, 200});
    const Bytes edge = Image3x3({0, 0, 0, 0, 0, 0, 0, 200, 0});
    const Bytes darkCorner = Image3x3({9, 50, 50, 50, 50, 50, 50, 50, 50});
    struct Case {
        const Bytes* img;
        bool dilate;
        int shape;
        int centre;
    } cases[] = {
        {&corner, true, 1, 0},     {&corner, true, 0, 200},     {&corner, true, 7, 200},
        {&edge, true, 1, 200},     {&darkCorner, false, 1, 50}, {&darkCorner, false, 0, 9},
        {&darkCorner, false, -1, 9},
    };
    for (const Case& c : cases) {
        // The fill 0xAA (170) is none of the expected centres, so an unwritten pixel cannot pass.
        Bytes out(3, 3, 3, 0xAA);
        auto fn = c.dilate ? pz::dilate_3x3_c : pz::erode_3x3_c;
        fn(c.img->px.data(), out.px.data(), 3, 3, 3, 3, c.shape);
        EXPECT_EQ(out.at(1, 1), c.centre) << (c.dilate ? "dilate" : "erode") << " shape " << c.shape;
    }
}

TEST(KernelsMorphology, StridesAddressRows)
{
    // A 4x3 image with a wide source stride: the bright pixel (3, 0) reaches (2, 1) only.
    Bytes src(4, 3, 9, 0);
    src.at(3, 0) = 120;
    Bytes out(4, 3, 6, 0xAA);
    pz::dilate_3x3_c(src.px.data(), out.px.data(), 4, 3, src.stride, out.stride, 0);
    // The neighbourhood of (1, 1) spans columns 0 to 2 and stops short of column 3. With output
    // stride 6, (2, 1) is read at element 6 + 2 = 8, so writing with the source's stride 9 would
    // miss it.
    EXPECT_EQ(out.at(1, 1), 0);
    EXPECT_EQ(out.at(2, 1), 120);
}

// ---- Sobel.

// A vertical step: columns below `edge` hold lo, the others hi.
Bytes Step(unsigned w, unsigned h, unsigned edge, unsigned char lo, unsigned char hi)
{
    Bytes img(w, h, w);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            img.at(x, y) = x < edge ? lo : hi;
    return img;
}

TEST(KernelsSobel, StepGivesFullScale)
{
    struct Case {
        unsigned char lo, hi;
        short gx16;
        unsigned char gx8;
    } cases[] = {{0, 255, 1020, 255}, {255, 0, -1020, 0}};
    for (const Case& c : cases) {
        // Columns 0 and 1 hold lo, 2 and 3 hold hi. Both interior pixels straddle the step: x = 1
        // compares columns 0 and 2, x = 2 compares columns 1 and 3, each giving (1 + 2 + 1) * 255
        // = 1020. Rows are identical, so gy is 0.
        const Bytes src = Step(4, 3, 2, c.lo, c.hi);
        Shorts gx(4, 3, 4, kCanary16), gy(4, 3, 4, kCanary16);
        pz::sobel_3x3_planar16_c(src.px.data(), gx.px.data(), gy.px.data(), 4, 3, 4, 4);
        Bytes gx8(4, 3, 4, kCanary8), gy8(4, 3, 4, kCanary8);
        // Dividing by 4 maps 1020 to 255, the top of a byte; the falling step gives -255, which
        // clamps to 0.
        pz::sobel_3x3_planar8_bias_div_c(src.px.data(), gx8.px.data(), gy8.px.data(), 4, 3, 4, 4, 4, 0);
        for (unsigned x = 1; x <= 2; ++x) {
            EXPECT_EQ(gx.at(x, 1), c.gx16);
            EXPECT_EQ(gy.at(x, 1), 0);
            EXPECT_EQ(gx8.at(x, 1), c.gx8);
            EXPECT_EQ(gy8.at(x, 1), 0);
        }
    }
}

TEST(KernelsSobel, WeightsAndSigns)
{
    // One pixel of 10 at each place of the neighbourhood: right minus left, below minus above.
    const short gxAt[9] = {-10, 0, 10, -20, 0, 20, -10, 0, 10};
    const short gyAt[9] = {-10, -20, -10, 0, 0, 0, 10, 20, 10};
    // With stride 3 the index i is also the neighbourhood position, row * 3 + column. For i = 5,
    // right of the centre, the weight 2 gives gx = 20 and gy = 0.
    for (unsigned i = 0; i < 9; ++i) {
        Bytes src(3, 3, 3, 0);
        src.px[i] = 10;
        Shorts gx(3, 3, 3), gy(3, 3, 3);
        pz::sobel_3x3_planar16_c(src.px.data(), gx.px.data(), gy.px.data(), 3, 3, 3, 3);
        EXPECT_EQ(gx.at(1, 1), gxAt[i]) << "pixel " << i;
        EXPECT_EQ(gy.at(1, 1), gyAt[i]) << "pixel " << i;
    }
}

TEST(KernelsSobel, BiasWrapsToSixteenBitsAndDivisorTruncates)
{
    // gx of the step is 1020 (or -1020 falling); gy is 0, so gy shows the bias alone.
    struct Case {
        // The bias is added first, the sum is reduced to 16 bits, then divided with truncation,
        // and last clamped to 0..255. For {true, 200, 32000}, gx is 1020 + 32000 = 33020, which
        // wraps to -32516, divides to -162 and clamps to 0. Dividing before adding, or clamping
        // before the wrap, would change these rows.
        bool rising;
        short div, bias;
        int gx, gy;
    } cases[] = {
        {true, 4, 0, 255, 0},
        {true, 4, -1013, 1, 0},        // 7 / 4 truncates to 1
        {true, 1, -1000, 20, 0},
        {true, 1, 32000, 0, 255},      // 33020 wraps to -32516
        {true, 200, 32000, 0, 160},    // 32000 / 200
        {false, -4, 0, 255, 0},        // a negative divisor turns -1020 into 255
        {false, 4, 1017, 0, 254},      // -3 / 4 truncates to 0; 1017 / 4 to 254
        {true, 0, 0, 255, 0},          // divisor 0: positive saturates, zero gives 0
        {false, 0, 0, 0, 0},           // and negative gives 0
        {false, 0, 5, 0, 255},
    };
    for (const Case& c : cases) {
        const Bytes src = c.rising ? Step(3, 3, 1, 0, 255) : Step(3, 3, 1, 255, 0);
        Bytes gx(3, 3, 3, kCanary8), gy(3, 3, 3, kCanary8);
        pz::sobel_3x3_planar8_bias_div_c(src.px.data(), gx.px.data(), gy.px.data(), 3, 3, 3, 3, c.div, c.bias);
        EXPECT_EQ(gx.at(1, 1), c.gx) << "div " << c.div << " bias " << c.bias;
        EXPECT_EQ(gy.at(1, 1), c.gy) << "div " << c.div << " bias " << c.bias;
    }
}

// ---- Convolution.

TEST(KernelsConvolve, IdentityCopiesTheInterior)
{
    // Strides of 8 for the source and 7, 7 and 6 for the outputs make sure that each image is
    // stepped by its own.
    const Bytes src = Pattern(6, 5, 8);
    Shorts out16(6, 5, 7, kCanary16), out5(6, 5, 7, kCanary16);
    Bytes out8(6, 5, 6, kCanary8);
    pz::convolve_3x3_c(src.px.data(), out16.px.data(), kIdentity3, 6, 5, 8, 7);
    pz::convolve_3x3_bias_div_c(src.px.data(), out8.px.data(), kIdentity3, 6, 5, 8, 6, 1, 0);
    pz::convolve_5x5_c(src.px.data(), out5.px.data(), kIdentity5, 6, 5, 8, 7);
    for (unsigned y = 1; y < 4; ++y)
        for (unsigned x = 1; x < 5; ++x) {
            EXPECT_EQ(out16.at(x, y), src.at(x, y));
            EXPECT_EQ(out8.at(x, y), src.at(x, y));
        }
    // In a 6x5 image the 5x5 kernel has a single interior row, y = 2, with x = 2 and 3.
    for (unsigned x = 2; x < 4; ++x)
        EXPECT_EQ(out5.at(x, 2), src.at(x, 2));
}

TEST(KernelsConvolve, CorrelatesWithoutFlipping)
{
    // A single coefficient picks the pixel at its offset: k[3r + c] weighs (r - 1, c - 1).
    struct Case {
        // For size 5 and index 14, row 14 / 5 = 2 and column 14 % 5 = 4, so the offset from the
        // centre is (2, 0). A kernel that flipped its coefficients would read (-2, 0) instead,
        // where the pattern holds a different value.
        unsigned size, index;
        int dx, dy;
    } cases[] = {{3, 0, -1, -1}, {3, 5, 1, 0}, {3, 7, 0, 1}, {5, 1, -1, -2}, {5, 14, 2, 0}, {5, 20, -2, 2}};
    const Bytes src = Pattern(7, 7, 7);
    for (const Case& c : cases) {
        // The array is large enough for both sizes; the cases of size 3 set an index below 9.
        short k[25] = {};
        k[c.index] = 1;
        Shorts out(7, 7, 7, kCanary16);
        (c.size == 3 ? pz::convolve_3x3_c : pz::convolve_5x5_c)(src.px.data(), out.px.data(), k, 7, 7, 7, 7);
        EXPECT_EQ(out.at(3, 3), src.at(unsigned(3 + c.dx), unsigned(3 + c.dy))) << c.size << "x" << c.size << " k[" << c.index << "]";
    }
}

// Unlike the variant with bias and divisor, these kernels do not saturate: 75200265 - 1147 * 65536
// = 30473. The products must be summed in more than 16 bits or reduced modulo 65536 throughout.
TEST(KernelsConvolve, SixteenBitOutputKeepsTheLowBits)
{
    struct Case {
        short coefficient;
        unsigned size;
        short expected;
    } cases[] = {
        {32767, 3, 30473},   // 9 * 32767 * 255 = 75200265
        {-32768, 3, -32768}, // -75202560
        {1000, 5, 18008},    // 25 * 1000 * 255 = 6375000
    };
    for (const Case& c : cases) {
        // The image is exactly as large as the kernel, so there is one interior pixel, at size / 2
        // on both axes.
        const Bytes src(c.size, c.size, c.size, 255);
        std::vector<short> k(c.size * c.size, c.coefficient);
        Shorts out(c.size, c.size, c.size);
        (c.size == 3 ? pz::convolve_3x3_c : pz::convolve_5x5_c)(src.px.data(), out.px.data(), k.data(), c.size,
                                                                c.size, c.size, c.size);
        EXPECT_EQ(out.at(c.size / 2, c.size / 2), c.expected) << c.coefficient;
    }
}

TEST(KernelsConvolve, BiasAndDivisor)
{
    // The box sums the flat image to 900, so a bias of 90 gives 990 / 9 = 110. On the step, 600 -
    // 345 = 255 gives 85 with divisor 3, and 600 - 900 = -300 gives 100 with divisor -3. With
    // divisor 0, a positive sum gives 255 and a zero sum gives 0.
    const short box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const short edge[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
    const Bytes flat(3, 3, 3, 100);
    const Bytes step = Step(3, 3, 1, 0, 200); // edge sum 600
    struct Case {
        const Bytes* img;
        const short* k;
        short div, bias;
        int expected;
    } cases[] = {
        {&flat, box, 9, 0, 100},   {&flat, box, 9, 90, 110}, {&flat, box, 1, 0, 255}, {&step, edge, 3, -345, 85},
        {&step, edge, -3, -900, 100}, {&step, edge, 0, 0, 255}, {&step, edge, 0, -600, 0},
        {&step, edge, 1, 32767, 0}, // 33367 wraps negative
    };
    for (const Case& c : cases) {
        Bytes out(3, 3, 3, kCanary8);
        pz::convolve_3x3_bias_div_c(c.img->px.data(), out.px.data(), c.k, 3, 3, 3, 3, c.div, c.bias);
        EXPECT_EQ(out.at(1, 1), c.expected) << "div " << c.div << " bias " << c.bias;
    }
}

// ---- Conversion.

TEST(KernelsConvert, RoundsHalfAwayAndSaturates)
{
    // The result is in * scale + offset, rounded and then clamped to the range of short: 1 * 2 +
    // 10 = 12, and 1 * -4 + 0.5 = -3.5 gives -4. The inputs 0.49999997 catch rounding done by
    // adding 0.5 in float and truncating, since that sum is already 1.0.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, offset, scale;
        short out;
    } cases[] = {
        {40000.0f, 0, 1, 32767}, {-40000.0f, 0, 1, -32768}, {2.5f, 0, 1, 3},        {-2.5f, 0, 1, -3},
        {0.49999997f, 0, 1, 0},  {-0.49999997f, 0, 1, 0},   {32766.5f, 0, 1, 32767}, {-32768.4f, 0, 1, -32768},
        {1e30f, 0, 1, 32767},    {-3e9f, 0, 1, -32768},     {inf, 0, 1, 32767},      {-inf, 0, 1, -32768},
        {1.0f, 10, 2, 12},       {1.25f, 0, 2, 3},          {-1.0f, 0.5f, 1, -1},    {1.0f, 0.5f, -4, -4},
        {std::numeric_limits<float>::quiet_NaN(), 0, 1, 0}, // open case: NaN gives 0
    };
    for (const Case& c : cases) {
        // The order in the array is offset first, then scale.
        const float params[2] = {c.offset, c.scale};
        std::vector<short> dst(1, kCanary16);
        pz::convert_c(&c.in, dst.data(), 1, params);
        EXPECT_EQ(dst[0], c.out) << c.in << " * " << c.scale << " + " << c.offset;
    }
}

TEST(KernelsConvert, WholeArrayAndEmpty)
{
    const std::vector<float> src = {0.5f, 1.5f, -7.25f, 100.0f};
    const float params[2] = {-0.5f, 3.0f};
    std::vector<short> dst(4, kCanary16);
    pz::convert_c(src.data(), dst.data(), 4, params);
    // The third value is -7.25 * 3 - 0.5 = -22.25, giving -22; the fourth is 299.5, which rounds
    // up to 300.
    EXPECT_EQ(dst, (std::vector<short>{1, 4, -22, 300}));
    // With a count of 0 neither pointer may be read or written, so null is accepted.
    pz::convert_c(nullptr, nullptr, 0, params);
}

TEST(KernelsConvert, SaturateHelpers)
{
    // The float overload rounds half away from zero and limits to 16 bits, while the int overload
    // limits to 0..255. The argument's type therefore picks the range.
    EXPECT_EQ(pz::saturate(-0.5f), -1);
    EXPECT_EQ(pz::saturate(32767.49f), 32767);
    EXPECT_EQ(pz::saturate(-1), 0);
    EXPECT_EQ(pz::saturate(256), 255);
    EXPECT_EQ(pz::saturate(128), 128);
}

// ---- Integral image.

// The integral image's ints at byte offsets, read without assuming their alignment.
int IntAt(const std::vector<unsigned char>& buf, std::size_t offset)
{
    // A byte stride of 13 starts row 1 at byte 13, where reading through an int pointer would be
    // misaligned.
    int v;
    std::memcpy(&v, buf.data() + offset, sizeof v);
    return v;
}

TEST(KernelsIntegral, SumsAboveAndLeftWithAByteStride)
{
    // The 99s sit in the source's padding and would show up in the sums if the kernel ran past the
    // width of 2.
    const Bytes src = Image3x3({1, 2, 99, 3, 4, 99, 0, 0, 0}); // the 2x2 image (1, 2; 3, 4), stride 3
    // The output is one larger than the image on both axes. Entry (x, y) sums the pixels strictly
    // above and to the left, so row 0 and column 0 are 0 and the last entry is the total, 1 + 2 +
    // 3 + 4 = 10.
    const int expected[3][3] = {{0, 0, 0}, {0, 1, 3}, {0, 4, 10}};
    // 12 is the tightest stride for three ints, 20 adds padding, and 13 leaves the ints of later
    // rows unaligned.
    for (unsigned strideBytes : {12u, 20u, 13u}) {
        // Exactly 2 strides and one row of 3 ints; the padding between rows holds a canary.
        std::vector<unsigned char> dst(2 * strideBytes + 12, 0xEE);
        pz::integrate_c(src.px.data(), reinterpret_cast<int*>(dst.data()), 2, 2, 3, strideBytes);
        for (unsigned y = 0; y < 3; ++y) {
            for (unsigned x = 0; x < 3; ++x)
                EXPECT_EQ(IntAt(dst, y * strideBytes + 4 * x), expected[y][x]) << "stride " << strideBytes;
            // The last row has no padding in the buffer, hence y < 2.
            for (unsigned b = 12; y < 2 && b < strideBytes; ++b)
                EXPECT_EQ(dst[y * strideBytes + b], 0xEE) << "stride " << strideBytes << " padding";
        }
    }
}

TEST(KernelsIntegral, EmptyDimensions)
{
    // Filling with -1 tells a written 0 from an untouched element. The zero row has width + 1 = 4
    // entries, and no pixel is read, so a null source is fine.
    std::vector<int> row(4, -1);
    pz::integrate_c(nullptr, row.data(), 3, 0, 3, 16); // row 0 only
    EXPECT_EQ(row, (std::vector<int>{0, 0, 0, 0}));
    const Bytes src(1, 3, 1, 7);
    std::vector<int> column(4, -1);
    // Width 0 still leaves one int per row, so the smallest stride is 4 bytes, and height + 1 = 4
    // rows are cleared.
    pz::integrate_c(src.px.data(), column.data(), 0, 3, 1, 4); // column 0 only
    EXPECT_EQ(column, (std::vector<int>{0, 0, 0, 0}));
}

TEST(KernelsIntegral, TotalBeyondTwoToThe31WrapsInsteadOfOverflowing)
{
    // 2902 x 2902 pixels of 255 sum to 2147509020, past the int range: the stored bits are the
    // unsigned sum's.
    const unsigned n = 2902;
    const Bytes src(n, n, n, 255);
    std::vector<int> dst(std::size_t(n + 1) * (n + 1), -1);
    pz::integrate_c(src.px.data(), dst.data(), n, n, n, (n + 1) * 4);
    // The neighbour one column to the left lacks the last pixel column and still fits in an int,
    // which shows that the wrap starts only where the total passes 2147483647.
    EXPECT_EQ(dst[std::size_t(n) * (n + 1) + n - 1], 2146769010); // n * (n - 1) * 255: still in range
    EXPECT_EQ(dst.back(), -2147458276); // 2147509020 - 2^32
}

// ---- Strides shorter than a row are refused.

class KernelsStrides : public qortest::PlatformTest {};

TEST_F(KernelsStrides, ShortStrideAssertsAndWritesNothing)
{
    // The refusals are logged and the calls return, so the test can go on to count them. The
    // capture has to exist before the first kernel call.
    qortest::ScopedCaptureLog log;
    const Bytes src = Pattern(5, 4, 5);
    Bytes out(5, 4, 5, kCanary8);
    // Here the output stride 4 is below the width 5; in the next call it is the source stride.
    // Both must be checked before the first write.
    pz::dilate_3x3_c(src.px.data(), out.px.data(), 5, 4, 5, 4, 0);
    pz::convolve_3x3_bias_div_c(src.px.data(), out.px.data(), kIdentity3, 5, 4, 4, 5, 1, 0);
    EXPECT_EQ(out.px, std::vector<unsigned char>(out.px.size(), kCanary8));
    std::vector<int> dst(30, -1);
    // A width of 5 needs (5 + 1) * 4 = 24 bytes per output row, so 20 is refused. It would have
    // been enough for five ints, which guards against forgetting the extra column.
    pz::integrate_c(src.px.data(), dst.data(), 5, 4, 5, 20);
    EXPECT_EQ(dst, std::vector<int>(30, -1));
    EXPECT_EQ(log.Matching("srcStride >= width && dstStride >= width").size(), 2u);
    EXPECT_EQ(log.Matching("dstStrideBytes >= (width + 1) * 4").size(), 1u);
    // The message also carries the qualified function name, so a refusal can be traced to its
    // kernel.
    EXPECT_EQ(log.Matching("pz::dilate_3x3_c").size(), 1u);
}

} // namespace

} // namespace ImageKernels_test
} // namespace
