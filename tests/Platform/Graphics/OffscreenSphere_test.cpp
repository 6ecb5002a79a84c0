/*
 * Draws a textured globe with an optional halo ring and compares the result with a per-pixel model
 * computed from squared distances. The fixture supplies the two inputs every blit here needs: a
 * projection with centre, radius and viewing position, and a mapping that spreads the whole world
 * over a texture. Both use integer angles in the same unit. Further tests cover the seam at 180
 * degrees, refused arguments, and a globe that lies wholly outside the image.
 */
#include "GraphicsTest.h"
#include <Platform/Math/OrthoMappingi.h>

namespace {
namespace OffscreenSphere_test {

using namespace pz;

namespace {

// Angles are integers in this unit. The largest one used, 360 x 100000 = 36000000, fits an int
// with room to spare.
constexpr int kUnits = 100000; // per degree

class OffscreenSphere : public qortest::GraphicsTest {
protected:
    // Takes the centre and radius in pixels and the viewed longitude and latitude in degrees,
    // which are scaled to integer units and truncated.
    static OrthoMappingi Globe(int cx, int cy, int r, double lon = 0, double lat = 0)
    {
        OrthoMappingi m(false, true, kUnits);
        m.Initialize(Vec2<int>(cx, cy), r, Vec2<int>(int(lon * kUnits), int(lat * kUnits)));
        return m;
    }
    // The whole world on a texture of w x h pixels, north on top.
    static TextureMapping<int, int> World(int w, int h)
    {
        TextureMapping<int, int> t;
        t.x0 = -180 * kUnits, t.x1 = 180 * kUnits, t.y0 = -90 * kUnits, t.y1 = 90 * kUnits;
        t.geoWidth = 360 * kUnits, t.geoHeight = 180 * kUnits;
        t.texWidth = w, t.texHeight = h;
        // Latitudes run from south (y0) to north (y1) while image rows run downwards, so the rows
        // have to be flipped.
        t.bMirrorY = true;
        return t;
    }
    static const byte* At(const Img& img, int x, int y)
    {
        return img.GetImage() + y * img.GetStride() + x * (img.GetColorDepth() / 8);
    }
};

// Every disc pixel takes the texture (full and rim squares alike), the ring blends the halo at
// 200/256 on the rim down to nothing at its outer edge, and nothing beyond changes.
TEST_F(OffscreenSphere, DiscRingAndOutsideOfAUniformTexture)
{
    struct Case {
        Img::PColorDepth depth;
        int r, halo;
        Img::PInterpolationMethod method;
    } cases[] = {{Img::clrDepth64k, 50, 6, Img::interpNearest}, {Img::clrDepth64k, 150, 0, Img::interpBilinear},
        {Img::clrDepthRGBA, 50, 6, Img::interpBicubic}, {Img::clrDepthRGB, 150, 9, Img::interpNearest},
        {Img::clrDepthRGB, 1400, 0, Img::interpNearest}};
    for (const Case& c : cases) {
        // The image leaves a margin around the ring, and the centre is 3 pixels lower than the
        // middle, so mixing up x and y would show.
        const int size = 2 * (c.r + c.halo) + 20, cx = size / 2, cy = size / 2 + 3;
        Img tex, dst;
        FilledImage(tex, 64, 32, c.depth, Img::ctBGR, 0xC6);
        FilledImage(dst, size, size, c.depth, Img::ctBGR, 0x00);
        // Seen from latitude 75 the north pole is on the visible side, so the disc includes the
        // point where the meridians meet.
        OrthoMappingi globe = Globe(cx, cy, c.r, 10, 75);
        TextureMapping<int, int> world = World(64, 32);
        ASSERT_TRUE(dst.SphereBlt(tex, globe, world, c.method, c.halo, 0xFFFFFF));
        const int bpp = c.depth / 8;
        const int64 r2 = int64(c.r) * c.r, o2 = int64(c.r + c.halo) * (c.r + c.halo);
        // Wrong pixels are counted, so a bad case gives one message instead of one for each pixel.
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int64 d2 = int64(x - cx) * (x - cx) + int64(y - cy) * (y - cy);
                const byte* p = At(dst, x, y);
                byte expected[3] = {0, 0, 0};
                if (d2 < r2) {
                    std::memcpy(expected, At(tex, 0, 0), 3);
                } else if (d2 < o2) {
                    // White over black leaves the blend weight itself. At the rim this is 200 x
                    // 255 >> 8 = 199, halfway through the ring in squared distance 100 x 255 >> 8
                    // = 99. With halo 0, o2 equals r2 and this branch is not reached, so the
                    // division has no zero divisor.
                    const int e = int((o2 - d2) * 200 / (o2 - r2) * 255 >> 8);
                    // Packs the grey as 5-6-5 bits: 199 gives 0xC000 | 0x0620 | 0x18 = 0xC638.
                    const uint16 w = uint16(((e << 8) & 0xF800) | ((e << 3) & 0x07E0) | (e >> 3));
                    if (bpp == 2)
                        std::memcpy(expected, &w, 2);
                    else
                        std::memset(expected, e, 3);
                }
                wrong += std::memcmp(p, expected, std::size_t(std::min(bpp, 3))) != 0;
                if (bpp == 4)
                    wrong += p[3] != 0; // the fourth byte is kept
            }
        EXPECT_EQ(wrong, 0) << "depth " << c.depth << ", radius " << c.r << ", halo " << c.halo;
    }
}

// Around the seam a square's texture positions run the short way: only columns near the
// texture's edges are sampled.
TEST_F(OffscreenSphere, SquaresAcrossTheSeamWrapTheShortWay)
{
    Img tex, dst;
    ASSERT_TRUE(tex.Create(200, 100, Img::clrDepthRGB, Img::ctBGR, 1));
    {
        Img::PLock lock(tex);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                byte* p = const_cast<byte*>(At(tex, x, y));
                // Byte 0 records the column, which fits since the width is 200, and 0x77 marks
                // pixels that came from the texture.
                p[0] = byte(x), p[1] = byte(y), p[2] = 0x77;
            }
    }
    FilledImage(dst, 200, 200, Img::clrDepthRGB, Img::ctBGR, 0);
    // The view is centred on longitude 180, where the texture's left and right edges meet.
    OrthoMappingi globe = Globe(100, 100, 90, 180, 0);
    TextureMapping<int, int> world = World(200, 100);
    ASSERT_TRUE(dst.SphereBlt(tex, globe, world, Img::interpNearest, 0, 0));
    for (int y = 80; y <= 120; ++y)
        for (int x = 95; x <= 105; ++x) {
            const int column = At(dst, x, y)[0];
            // Five pixels from the centre at radius 90 is about 3 degrees, or 2 of the 200
            // columns, so the limit of 10 is generous. Interpolating the long way round would pass
            // through the middle columns.
            EXPECT_TRUE(column < 10 || column >= 190) << x << "," << y << " sampled column " << column;
            // An undrawn pixel holds 0 and would pass as column 0 above; this marker shows that it
            // was really drawn.
            EXPECT_EQ(At(dst, x, y)[2], 0x77);
        }
}

TEST_F(OffscreenSphere, BadArgumentsAreErrorNineAndDrawNothing)
{
    Img tex16, tex24, dst, dst8;
    FilledImage(tex16, 64, 32, Img::clrDepth64k, Img::ctBGR, 0x11);
    FilledImage(tex24, 64, 32, Img::clrDepthRGB, Img::ctBGR, 0x11);
    FilledImage(dst, 60, 60, Img::clrDepth64k, Img::ctBGR, 0);
    FilledImage(dst8, 60, 60, Img::clrDepth256, Img::ctBGR, 0);
    OrthoMappingi globe = Globe(30, 30, 20);
    TextureMapping<int, int> world = World(64, 32), tooWide = World(65, 32), flat = World(64, 32);
    flat.geoHeight = 4999;
    struct Case {
        const char* what;
        // The cases hold references, so they use the images and mappings above without copying
        // them.
        Img& to;
        const Img& from;
        TextureMapping<int, int>& mapping;
        Img::PInterpolationMethod method;
    } cases[] = {{"interpBox", dst, tex16, world, Img::interpBox},
        {"depth pair", dst, tex24, world, Img::interpNearest},
        {"8-bit destination", dst8, tex16, world, Img::interpNearest},
        {"mapping wider than the texture", dst, tex16, tooWide, Img::interpNearest},
        {"geographic height under 5000", dst, tex16, flat, Img::interpNearest}};
    for (const Case& c : cases) {
        ClearError();
        const auto before = Rows(c.to);
        EXPECT_FALSE(c.to.SphereBlt(c.from, globe, c.mapping, c.method, 3, 0xFF)) << c.what;
        EXPECT_EQ(LastError(), pz::Exception::eInvalidValue) << c.what;
        EXPECT_EQ(Rows(c.to), before) << c.what;
    }
    // With radius 20 and halo 3 this globe starts at pixel 477, far outside the 60 x 60 image.
    // Drawing nothing counts as success here, not as an error.
    OrthoMappingi away = Globe(500, 500, 20);
    const auto before = Rows(dst);
    EXPECT_TRUE(dst.SphereBlt(tex16, away, world, Img::interpNearest, 3, 0xFF));
    EXPECT_EQ(Rows(dst), before);
}

} // namespace

} // namespace OffscreenSphere_test
} // namespace
