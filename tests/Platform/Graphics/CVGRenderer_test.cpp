// The vector-graphics renderer and manager: surface sizes, the background, the operation loop's
// errors, post-processing, collections in files and memory, sizes, extraction, and the cairo
// objects released by every load.
#include "CVGTest.h"

#include <functional>

#include <Platform/Compression/Zip.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Strings/DString.h>

#include <cstdio>
#include <thread>
#include <string>

namespace qortest {
namespace CVGRenderer_test {
namespace {

using W = CvgWriter;
using E = pz::IElement;

// Red sits in the low byte and blue in the third, the order in which Pixel returns colours below
// its alpha byte. Opaque red therefore reads as 0xFF0000FF.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

pz::StringW WidePath(const std::string& s)
{
    // Each byte becomes one UTF-16 unit without any decoding, so the path has to be ASCII.
    const std::u16string w(s.begin(), s.end());
    return pz::StringW(w.c_str());
}

// TempDir() ends with a path separator, so the name can be appended directly.
std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

void WriteFile(const std::string& path, const W::Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves just this helper; the calling test records the failure and carries
    // on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A nominal w x h image filled with one colour.
W::Bytes Filled(double w, double h, uint32_t colour, int kind = 1)
{
    // The rectangle covers the whole nominal size, so a target pixel without the colour points to
    // sizing or placement, not to the picture.
    W img(kind);
    img.Size(w, h).FillRect(0, 0, w, h, colour).End();
    return img.Image();
}

// An empty 32-bit memory image: loads without sysImage keep the target's depth.
void Make32(pz::Offscreen& img) { ASSERT_TRUE(img.Create(1, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 0)); }

using CVGRenderer = CVGTest;

TEST_F(CVGRenderer, SizedSurfacesRoundAndScale)
{
    Img target;
    Make32(target);
    ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0));
    ASSERT_TRUE(LoadSized(target, Filled(10, 10, kRed), 24.4f, 24.6f));
    EXPECT_EQ(target.GetWidth(), 24);
    EXPECT_EQ(target.GetHeight(), 25);
    // Scaled by 24.4 / 10 and 24.6 / 10, the picture covers the whole surface.
    EXPECT_EQ(Pixel(target, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(target, 23, 23), 0xFF0000FFu);
    // The last row holds 0.6 of a pixel of the picture: red, straightened, at that coverage.
    EXPECT_EQ(Pixel(target, 23, 24) & 0xFFFFFF, 0x0000FFu);
    // 0.6 * 255 = 153, with one step allowed for rounding of the coverage.
    EXPECT_NEAR(Pixel(target, 23, 24) >> 24, 153, 1);
}

TEST_F(CVGRenderer, ScaledAndRotatedSurfaces)
{
    struct Case {
        double angle;
        int size;
    };
    // The side is 16 * 2 = 32 times |cos| + |sin|: unchanged by a quarter turn, and at 45 degrees
    // 32 * 1.414 = 45.25, rounded to 45.
    for (const Case& c : {Case{0, 32}, Case{M_PI / 2, 32}, Case{M_PI / 4, 45}}) {
        SCOPED_TRACE(c.angle);
        Img target;
        Make32(target);
        ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0));
        ASSERT_TRUE(LoadScaled(target, Filled(16, 16, kRed), 2, 2, c.angle));
        EXPECT_EQ(target.GetWidth(), c.size);
        EXPECT_EQ(target.GetHeight(), c.size);
        // Centred: the middle is covered, and for 45 degrees the corners are not.
        EXPECT_EQ(Pixel(target, c.size / 2, c.size / 2), 0xFF0000FFu);
        if (c.size == 45) {
            EXPECT_EQ(Pixel(target, 0, 0), 0x00FFFFFFu);
        }
    }
}

TEST_F(CVGRenderer, RotationTurnsClockwiseAboutTheImageCentre)
{
    // Left half red, right half blue; a quarter turn puts red on top.
    W img;
    img.Size(16, 16).FillRect(0, 0, 8, 16, kRed).FillRect(8, 0, 8, 16, kBlue).End();
    Img target;
    Make32(target);
    ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0));
    // With y pointing down, a positive angle turns clockwise on screen: the old left columns
    // become the top rows. Row 2 then samples red and row 13 blue, both well away from the border
    // between the halves.
    ASSERT_TRUE(LoadScaled(target, img.Image(), 1, 1, M_PI / 2));
    EXPECT_EQ(Pixel(target, 8, 2), 0xFF0000FFu);
    EXPECT_EQ(Pixel(target, 8, 13), 0xFFFF0000u);
}

TEST_F(CVGRenderer, FreshSurfacesHoldTransparentWhite)
{
    W empty;
    empty.Size(5, 3).End();
    for (Img::PColorTypes type : {Img::ctRGB, Img::ctBGR}) {
        for (int padding : {0, 16}) {
            SCOPED_TRACE(type * 100 + padding);
            Img target;
            Make32(target);
            ASSERT_TRUE(target.Create(2, 2, Img::clrDepthRGBA, type, padding));
            // Leftovers of the target's earlier content must not show.
            {
                // The lock lives in a block of its own so that it is released before the load
                // works on the target. Two strides cover both rows of the 2 x 2 image, padding
                // included.
                Img::PLock lock(target);
                std::memset(target.GetImage(), 0x5A, std::size_t(target.GetStride()) * 2);
            }
            ASSERT_TRUE(LoadScaled(target, empty.Image(), 1, 1, 0));
            ASSERT_EQ(target.GetWidth(), 5);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    ASSERT_EQ(Pixel(target, x, y), 0x00FFFFFFu) << x << "," << y;
        }
    }
}

// The background is the calling thread's: a fresh surface holds it, post-processing takes it
// back out of a half-covered pixel, and a load on another thread meanwhile still sees white.
TEST_F(CVGRenderer, BackgroundIsTheCallingThreadsOwn)
{
    // A 2 x 1 picture whose right pixel is half covered by a straight red.
    W half;
    half.Size(2, 1).FillRect(1, 0, 0.5, 1, kRed).End();
    // Used on both threads: it writes to nothing but the target it is given and reads the shared
    // picture, which is complete by then.
    auto load = [&](Img& target) {
        Make32(target);
        return LoadSized(target, half.Image(), 2, 1);
    };
    Img white, fresh;
    ASSERT_TRUE(load(white));
    W empty;
    empty.Size(1, 1).End();
    EXPECT_EQ(Pixel(white, 1, 0) & 0xFFFFFF, kRed);

    constexpr uint32_t kGrey = 0x808080;
    // The top byte is set on purpose, to show that it is dropped.
    pz::CCVGRenderer::SetBackground(0xFF000000u | kGrey);
    EXPECT_EQ(pz::CCVGRenderer::GetBackground(), kGrey) << "RGB only";
    Img grey, other;
    bool otherLoaded = false;
    // Joined at once, so the two loads never overlap and the result depends on whose background is
    // used, not on timing. The new thread starts after the grey was set here and must still see
    // white.
    std::thread([&] { otherLoaded = load(other); }).join();
    const bool greyLoaded = load(grey);
    Make32(fresh);
    const bool freshLoaded = LoadSized(fresh, empty.Image(), 1, 1);
    // Restored before the fatal assertions: one that failed earlier would leave the test with grey
    // still set for whatever runs next on this thread.
    pz::CCVGRenderer::SetBackground(pz::CCVGRenderer::kBackground);
    ASSERT_TRUE(greyLoaded);
    ASSERT_TRUE(otherLoaded);
    ASSERT_TRUE(freshLoaded);
    EXPECT_EQ(Pixel(fresh, 0, 0), kGrey) << "a fresh surface holds the background at alpha 0";
    EXPECT_EQ(Pixel(other, 0, 0), Pixel(white, 0, 0));
    EXPECT_EQ(Pixel(other, 1, 0), Pixel(white, 1, 0));
    // The half-covered pixel comes out of the grey blend, whose rounding differs from white's.
    EXPECT_EQ(Pixel(grey, 1, 0) >> 24, Pixel(white, 1, 0) >> 24);
    EXPECT_EQ(Pixel(grey, 1, 0) & 0xFF, 0xFFu);
    // Alpha and red would also match if the grey had been ignored. The difference in the other
    // channels is what shows that the load blended over grey.
    EXPECT_NE(Pixel(grey, 1, 0), Pixel(white, 1, 0)) << std::hex << Pixel(grey, 1, 0);
}

TEST_F(CVGRenderer, TargetsMustBeThirtyTwoBitsDeep)
{
    Img target;
    Make32(target);
    ASSERT_TRUE(target.Create(4, 4, Img::clrDepthRGB, Img::ctRGB, 0));
    EXPECT_FALSE(LoadSized(target, Filled(4, 4, kRed), 4, 4));
    EXPECT_FALSE(LoadScaled(target, Filled(4, 4, kRed), 1, 1, 0));
    // A system image is made 32 bits deep whatever it was.
    EXPECT_TRUE(LoadSized(target, Filled(4, 4, kRed), 4, 4, true));
    EXPECT_TRUE(target.IsSysOffscreen());
    EXPECT_EQ(target.GetColorDepth(), Img::clrDepthRGBA);
}

TEST_F(CVGRenderer, ScaledSurfacesBeyondCairosSizesAreRefused)
{
    // Nominal sizes come from outside: a surface cairo cannot take is refused before the
    // target is made for it.
    for (double w : {1e6, 8192.0, double(NAN), double(INFINITY), -1e30}) {
        SCOPED_TRACE(w);
        W img(0);
        img.Size(w, 2).End();
        Img target;
        Make32(target);
        // Refuses blocks of 1 MiB and more from here to the end of the round. A refused block
        // could make the load fail too, so the count must stay 0 to show that the size was turned
        // down before memory was asked for. 1e6 x 2 pixels would need 8 MB; 8192 x 2 needs 64 KB,
        // so there the return value alone decides.
        ScopedHeapFaults noHugeBlocks(ScopedHeapFaults::AtLeast(1u << 20));
        EXPECT_FALSE(LoadScaled(target, img.Image(), 1, 1, 0));
        EXPECT_EQ(noHugeBlocks.Refused(), 0u);
    }
}

TEST_F(CVGRenderer, OperationLoopErrors)
{
    struct Case {
        const char* name;
        std::function<void(W&)> body;
        bool ok;
        // Null when the load succeeds and no message is looked for.
        const char* message;
    };
    // The number in a message is the operation's code, 21 for roRect and 7 for roMoveTo; with
    // nothing to read it is 0. A complete rectangle at the end of the data fails under its own
    // code, just like one whose operands are missing.
    const Case cases[] = {
        {"ends with 31, bytes after it ignored", [](W& w) { w.FillRect(0, 0, 2, 2, kRed).End().U8(200).U8(7); }, true,
         nullptr},
        {"last rectangle without 31", [](W& w) { w.FillRect(0, 0, 2, 2, kRed); }, false,
         "> Error parsing operation type: 21"},
        {"code above 31", [](W& w) { w.U8(40); }, false, "> Error reading (handeling )operation type 40"},
        {"path command outside a path", [](W& w) { w.U8(E::roMoveTo).Nums({1, 1}).End(); }, false,
         "> Error handling operation type 7"},
        {"failing element", [](W& w) { w.U8(E::roRect).U16(0); }, false, "> Error parsing operation type: 21"},
        {"no operation at all", [](W&) {}, false, "> Error reading (handeling )operation type 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W img;
        img.Size(4, 4);
        c.body(img);
        Img target;
        Make32(target);
        ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0));
        ScopedCaptureLog log;
        EXPECT_EQ(LoadSized(target, img.Image(), 4, 4), c.ok);
        if (c.message) {
            EXPECT_EQ(log.Matching(c.message).size(), 1u);
            // Counts the platform's messages of every text, so a second report of the same failure
            // would show up here.
            EXPECT_EQ(log.Matching("<Platform><").size(), 1u);
        }
    }
}

TEST_F(CVGRenderer, PostProcessingStraightensAlpha)
{
    struct Case {
        const char* name;
        // Four bytes a pixel with alpha last, so the width passed below is the byte count divided
        // by 4.
        std::vector<unsigned char> before, after; // one row of pixels
    };
    // Over white, a channel c at alpha 128 becomes (c - 127) * 255 / 128: 127 gives 0 and 255
    // stays 255. A channel of 0 gives about -253, which has to end as 0. In the last case the
    // middle pixel lies between red and blue and takes blue, its alpha staying 0.
    const Case cases[] = {
        {"translucent red over white", {255, 127, 127, 128}, {255, 0, 0, 128}},
        {"opaque kept", {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"transparent kept", {1, 2, 3, 0}, {1, 2, 3, 0}},
        // Darker than the background allows: clamped, not wrapped to its low 8 bits.
        {"clamped at 0", {0, 0, 0, 128}, {0, 0, 0, 128}},
        {"transparent pixel takes the later neighbour",
         {255, 127, 127, 128, 9, 9, 9, 0, 127, 127, 255, 128},
         {255, 0, 0, 128, 0, 0, 255, 0, 0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> px = c.before;
        ASSERT_TRUE(Renderer().PostProcess(px.data(), Mgr::TSize{float(px.size() / 4), 1}));
        EXPECT_EQ(px, c.after);
    }
}

TEST_F(CVGRenderer, PostProcessingColoursTransparentNeighboursInEveryDirection)
{
    // 3 x 3, a translucent centre: its four neighbours take its colour, corners keep theirs.
    std::vector<unsigned char> px(36, 0);
    const unsigned char centre[4] = {255, 127, 127, 128};
    // Byte 16 is pixel 4, the centre of the 3 x 3 block.
    std::memcpy(&px[16], centre, 4);
    ASSERT_TRUE(Renderer().PostProcess(px.data(), Mgr::TSize{3, 3}));
    for (int i : {1, 3, 5, 7}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(px[4 * i], 255);
        EXPECT_EQ(px[4 * i + 1], 0);
        EXPECT_EQ(px[4 * i + 3], 0);
    }
    // Corners touch the centre only diagonally. They would also change if an edge pixel passed on
    // the colour it had just been given.
    for (int i : {0, 2, 6, 8})
        EXPECT_EQ(px[4 * i], 0);
}

TEST_F(CVGRenderer, PostProcessingStepsByTheTargetsStride)
{
    // Rows of 3 pixels 16 bytes apart: every pixel of a translucent fill comes out the same.
    W img;
    // Leaving kDefFillOpacity out of the defaults means the opacity has to be written, after the
    // rectangle and the colour.
    img.Size(3, 3).Shape(E::roRect, W::kFillColor | W::kStrokeNone | (W::kAllDefaults & ~W::kDefFillOpacity))
        .Nums({0, 0, 3, 3})
        .U32(kRed)
        .Num(0.5)
        .End();
    Img target;
    Make32(target);
    ASSERT_TRUE(target.Create(3, 3, Img::clrDepthRGBA, Img::ctRGB, 16));
    // Guards the test itself: without the 4 spare bytes a row it would prove nothing. Stepping by
    // 12 bytes would treat the first 36 of 48 bytes, leaving the last two pixels, at bytes 36 and
    // 40, as cairo blended them.
    ASSERT_EQ(target.GetStride(), 16);
    ASSERT_TRUE(LoadSized(target, img.Image(), 3, 3));
    const uint32_t first = Pixel(target, 0, 0);
    EXPECT_EQ(first & 0xFFFFFF, 0x0000FFu);
    EXPECT_NEAR(first >> 24, 128, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(target, x, y), first) << x << "," << y;
}

TEST_F(CVGRenderer, RotatedEnvelope)
{
    pz::Envelope<float> box(0, 0, 10, 20, false);
    // Changes the box in place. Its centre (5, 10) stays put while the half sizes 5 and 10 swap,
    // giving x from 5 - 10 to 5 + 10 and y from 10 - 5 to 10 + 5.
    Mgr::ComputeRotatedEnvelope(box, M_PI / 2);
    EXPECT_NEAR(box.left, -5, 1e-5);
    EXPECT_NEAR(box.top, 5, 1e-5);
    EXPECT_NEAR(box.right, 15, 1e-5);
    EXPECT_NEAR(box.bottom, 15, 1e-5);
}

TEST_F(CVGRenderer, SizesAreReadInTheHeadersCoding)
{
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        W img(kind);
        img.Size(24.5, 32).End();
        pz::BinMem stream;
        Fill(stream, img.Image());
        float w = 0, h = 0;
        ASSERT_TRUE(Mgr::ReadCVGSize(stream, w, h));
        // Exact comparison works because 24.5 and 32 are both representable as floats, so a coding
        // that lost the half would be noticed.
        EXPECT_EQ(w, 24.5f);
        EXPECT_EQ(h, 32.0f);
    }
    pz::BinMem junk;
    Fill(junk, {1, 2, 3});
    float w, h;
    EXPECT_FALSE(Mgr::ReadCVGSize(junk, w, h));
}

TEST_F(CVGRenderer, EveryKindLoads)
{
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        Img target;
        Make32(target);
        ASSERT_TRUE(target.Create(1, 1, Img::clrDepthRGBA, Img::ctRGB, 0));
        ASSERT_TRUE(LoadSized(target, Filled(8, 8, kGreen, kind), 8, 8));
        EXPECT_EQ(Pixel(target, 4, 4), 0xFF00FF00u);
        // The renderer is kept between loads, so each round has to replace the image stream that
        // the round before left behind.
        EXPECT_EQ(Renderer().GetImgStreamKind(), kind);
    }
    // Other kinds leave no image stream, and the next load makes one again.
    W bad(5);
    bad.Size(8, 8).End();
    Img target;
    Make32(target);
    ScopedCaptureLog log;
    EXPECT_FALSE(LoadSized(target, bad.Image(), 8, 8));
    // The failure may be logged in either of two forms; together they must appear exactly once.
    EXPECT_EQ(log.Matching("|false").size() + log.Matching("> false").size(), 1u);
    EXPECT_TRUE(LoadSized(target, Filled(8, 8, kGreen), 8, 8));
}

TEST_F(CVGRenderer, EachLoadReleasesItsCairoObjects)
{
    W broken;
    // Without End() the operation loop fails after the rectangle is drawn, so this image takes the
    // error path with a surface and context already in use.
    broken.Size(4, 4).FillRect(0, 0, 4, 4, kRed);
    ScopedCaptureLog log;
    for (const W::Bytes& image : {Filled(4, 4, kRed), broken.Image()}) {
        Img target;
        Make32(target);
        // The result is ignored because one of the two images is meant to fail; what counts is
        // that nothing is left held either way.
        LoadSized(target, image, 4, 4);
        EXPECT_EQ(Renderer().GetCairoMgr().GetSurface(), nullptr);
        EXPECT_EQ(Renderer().GetCairoMgr().GetContext(), nullptr);
        LoadScaled(target, image, 1, 1, 0);
        EXPECT_EQ(Renderer().GetCairoMgr().GetSurface(), nullptr);
    }
}

class CVGCollections : public CVGTest {
protected:
    // Index 0 is red in kind 1, index 1 green in kind 0 and index 2 blue in kind 2, so that moving
    // between indexes also changes the kind. The extraction test relies on index 2 being kind 2.
    static W::Bytes Three()
    {
        W blue(2);
        blue.Size(4, 4).FillRect(0, 0, 4, 4, kBlue).End();
        return CvgCollection({Filled(4, 4, kRed), Filled(4, 4, kGreen, 0), blue.Image()});
    }
};

TEST_F(CVGCollections, MemoryIndexes)
{
    const W::Bytes mvg = Three();
    pz::BinMem source;
    Fill(source, mvg);
    const uint32_t colours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (uint16_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        Img target;
        Make32(target);
        Mgr mgr;
        const bool ok = mgr.LoadCVG(target, source, uint32_t(mvg.size()), index, Mgr::TSize{4, 4}, false);
        ASSERT_EQ(ok, index < 3) << "an index equal to the count fails";
        if (ok) {
            EXPECT_EQ(Pixel(target, 1, 1), colours[index]);
        }
    }
    // A size beyond the memory fails; a size that cuts the last image off fails that image only.
    Img target;
    Make32(target);
    Mgr mgr;
    EXPECT_FALSE(mgr.LoadCVG(target, source, uint32_t(mvg.size() + 1), 0, Mgr::TSize{4, 4}, false));
    // Image 2 ends at the collection's last byte, so one byte less cuts it while image 1 stays
    // whole.
    EXPECT_TRUE(mgr.LoadCVG(target, source, uint32_t(mvg.size() - 1), 1, Mgr::TSize{4, 4}, false));
    EXPECT_FALSE(mgr.LoadCVG(target, source, uint32_t(mvg.size() - 1), 2, Mgr::TSize{4, 4}, false));
}

TEST_F(CVGCollections, EntriesMustLieWithinTheCollection)
{
    W::Bytes mvg = CvgCollection({Filled(4, 4, kRed)});
    // Comes to 24, where the single image's record starts: a 4-byte offset, then a 4-byte size.
    // The image itself follows at 32 and runs to the end, which gives realOffset and realSize.
    const std::size_t entry = 4 + 10 + 8 + 2;
    struct Case {
        const char* name;
        uint32_t offset, size;
    };
    const uint32_t realOffset = uint32_t(entry + 8), realSize = uint32_t(mvg.size() - entry - 8);
    const Case cases[] = {
        {"size past the end", realOffset, realSize + 1},
        {"offset past the end", uint32_t(mvg.size() + 10), 4},
        {"wrapping sum", realOffset, 0xFFFFFFF0u},
    };
    // In the wrapping case 32 + 0xFFFFFFF0 is 16 in 32 bits, which lies inside the collection; a
    // check on the plain 32-bit sum would let it through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W::Bytes bad = mvg;
        std::memcpy(&bad[entry], &c.offset, 4);
        std::memcpy(&bad[entry + 4], &c.size, 4);
        pz::BinMem source;
        Fill(source, bad);
        Img target;
        Make32(target);
        Mgr mgr;
        EXPECT_FALSE(mgr.LoadCVG(target, source, uint32_t(bad.size()), 0, Mgr::TSize{4, 4}, false));
    }
}

TEST_F(CVGCollections, CompressedCollection)
{
    const W::Bytes mvg = Three();
    const W::Bytes z = W::Zlib(mvg);
    pz::BinMem source;
    Fill(source, z);
    Img target;
    Make32(target);
    Mgr mgr;
    // The size given is that of the inflated collection, not of the compressed bytes in the
    // stream.
    ASSERT_TRUE(mgr.LoadCompressedCVG(target, source, uint32_t(mvg.size()), 2, Mgr::TSize{4, 4}, false));
    EXPECT_EQ(Pixel(target, 1, 1), 0xFFFF0000u);
    EXPECT_TRUE(mgr.LoadCompressedCVG(target, source, uint32_t(mvg.size()), 0, Mgr::TScale{2, 2}, false));
    EXPECT_EQ(target.GetWidth(), 8);
    EXPECT_FALSE(mgr.LoadCompressedCVG(target, source, uint32_t(mvg.size() - 1), 0, Mgr::TSize{4, 4}, false))
        << "room too small for the inflated bytes";
    EXPECT_FALSE(mgr.LoadCompressedCVG(target, source, 0xFFFFFFFFu, 0, Mgr::TSize{4, 4}, false));
}

TEST_F(CVGCollections, FilesCountsReplacementAndExtraction)
{
    const std::string path = TempPath("cvg_collection.mvg");
    WriteFile(path, Three());
    Mgr mgr;
    uint16_t count = 0;
    Img target;
    Make32(target);
    EXPECT_FALSE(mgr.GetCVGCount(count)) << "no collection open";
    EXPECT_FALSE(mgr.LoadCVG(target, 0, Mgr::TSize{4, 4}, false));
    ASSERT_TRUE(mgr.Open(WidePath(path)));
    ASSERT_TRUE(mgr.GetCVGCount(count));
    EXPECT_EQ(count, 3);

    // The replacement holds for this call alone: the same index loaded next without colours is red
    // again.
    ASSERT_TRUE(mgr.LoadCVG(target, 0, kRed, kGreen | 0xFF000000u, Mgr::TSize{4, 4}, false));
    EXPECT_EQ(Pixel(target, 1, 1), 0xFF00FF00u) << "red drawn as green";
    ASSERT_TRUE(mgr.LoadCVG(target, 0, Mgr::TSize{4, 4}, false));
    EXPECT_EQ(Pixel(target, 1, 1), 0xFF0000FFu) << "the standard manager again";
    ASSERT_TRUE(mgr.LoadCVG(target, 1, Mgr::TScale{3, 3}, false));
    EXPECT_EQ(target.GetWidth(), 12);

    // A kind-2 image extracted as stored loads back.
    const std::string one = TempPath("cvg_extracted.cvg");
    ASSERT_TRUE(mgr.ExtractCVG(2, WidePath(one)));
    // Index 3 equals the count and fails. It names the file just written, and the loads below
    // still need that file's contents, so the refusal must not disturb it.
    EXPECT_FALSE(mgr.ExtractCVG(3, WidePath(one)));
    Img back;
    Make32(back);
    // Takes a path to a single image instead of an index, while the collection is still open in
    // the same manager.
    ASSERT_TRUE(mgr.LoadCVG(back, WidePath(one), Mgr::TSize{4, 4}, false));
    EXPECT_EQ(Pixel(back, 1, 1), 0xFFFF0000u);
    ASSERT_TRUE(mgr.LoadCVG(back, WidePath(one), Mgr::TScale{2, 2}, false));
    EXPECT_EQ(back.GetWidth(), 8);
    std::remove(one.c_str());
    std::remove(path.c_str());
}

} // namespace
} // namespace CVGRenderer_test
} // namespace qortest
