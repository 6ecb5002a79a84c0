/*
 * Draws icons straight through their own Render into test bitmaps and checks the result code, how
 * often pixel access was begun and ended, and the bytes left behind. The tests follow a draw from
 * the outside in: a bitmap without area is turned away before its pixels are asked for, a database
 * icon with no service gives the same -15, and a resource icon that fails after access began gives
 * -4 but still ends the access. The last test compares successful draws with the image layer, so
 * both must use the same stride.
 */
#include "Icon/IconTestSupport.h"
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Icon/IconContainer.h>
#include <Icon/IconImpl.h>

namespace {
namespace IconRender_test {

using namespace qortest::icons;
using icon::CProtofileIcon;
using icon::IconImpl;
using O = pz::Offscreen;

class IconRenderTest : public qortest::PlatformTest {};

TEST_F(IconRenderTest, BitmapsWithoutAreaAreRefusedWithTheLine)
{
    // With no service in this fixture a database icon returns -15 for a good bitmap too, as the
    // next test shows. The result alone therefore doesn't prove the size check; the log line does.
    const IconImpl database(3);
    const CProtofileIcon resource(PngIcon(8, 8), 31, 0, 0);
    struct Case {
        int w, h;
    };
    const Case sizes[] = {{0, 10}, {10, 0}, {-3, 5}, {0, 0}};
    for (const Case& s : sizes) {
        // The casts give both list elements one pointer type, without which the type of the braced
        // list could not be deduced.
        for (const icon::IIconBase* icon : {static_cast<const icon::IIconBase*>(&database),
                                            static_cast<const icon::IIconBase*>(&resource)}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            TestBitmap bitmap(s.w, s.h, 3, 1, 32);
            // A new capture for each draw keeps the count of one line per refusal, not per test.
            qortest::ScopedCaptureLog log;
            EXPECT_EQ(icon->Render(bitmap), -15);
            EXPECT_EQ(bitmap.m_nBegun, 0) << "the pixels are not touched";
            const std::vector<qortest::LogLine> lines = log.Matching("Invalid bmp size");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, int(pz::Log::eError));
            const std::string text = qortest::LoggedMessage(lines[0]);
            const std::string method = icon == &database ? "IconImpl::Render" : "CProtofileIcon::Render";
            EXPECT_EQ(text.rfind("<Icon><", 0), 0u) << text;
            // For the case {-3, 5} the text must hold "Invalid bmp size: -3, 5": the sizes are
            // logged as given, sign included.
            EXPECT_NE(text.find(method + "> Invalid bmp size: " + std::to_string(s.w) + ", " + std::to_string(s.h)),
                      std::string::npos)
                << text;
        }
    }
}

TEST_F(IconRenderTest, DatabaseIconsWithoutAServiceDrawNothing)
{
    TestBitmap bitmap(8, 8, 3, 1, 32);
    EXPECT_EQ(IconImpl(3).Render(bitmap), -15);
    EXPECT_EQ(IconImpl(0xFFFFFFFFu).Render(bitmap), -15);
    // With no service to measure the icon, the size is a fixed 50 x 50, whatever the uid's picture
    // would be.
    EXPECT_EQ(IconImpl(3).GetSize(), (qor::SizeType<int>{50, 50}));
    qortest::ScopedFakeSdk sdk; // which frees the container's clone
    EXPECT_EQ(icon::CIconContainer(IconImpl(3)).Render(bitmap), -15) << "a container forwards";
}

TEST_F(IconRenderTest, ResourceIconsGiveThePixelsBackAndFailWithMinus4)
{
    struct Case {
        const char* name;
        pz::Icon icon;
        int encoding;
        bool noPixels;
        int result;
    };
    const Case cases[] = {
        {"a PNG", PngIcon(6, 6), 3, false, 0},
        {"a corrupt PNG", IconOf({0x89, 'P', 'N', 'G', 1, 2}, pz::BlobData::eBlobPNG), 3, false, -4},
        {"no bytes", IconOf({}, pz::BlobData::eBlobPNG), 3, false, -4},
        {"a bitmap without pixel memory", PngIcon(6, 6), 3, true, -4},
        {"a pixel format without depth", PngIcon(6, 6), 4, false, -4},
        {"an unknown pixel format", PngIcon(6, 6), 9, false, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap bitmap(6, 6, c.encoding, 1, 32);
        bitmap.m_bNoPixels = c.noPixels;
        EXPECT_EQ(CProtofileIcon(c.icon, 31, 0, 0).Render(bitmap), c.result);
        // The count is 1 for the unknown format and the missing pixel memory as well, so these
        // failures are found after access has begun.
        EXPECT_EQ(bitmap.m_nBegun, 1);
        EXPECT_EQ(bitmap.m_nEnded, 1) << "end() gives the pixels back, drawn or not";
    }
}

// A PNG drawn into API bitmaps of every 24- and 32-bit format and row alignment equals the same
// PNG drawn by the image layer into an image of that layout, row for row and byte for byte.
TEST_F(IconRenderTest, PixelsEqualTheImageLayersDrawing)
{
    struct Case {
        int w, h;
        int encoding;
        int bits;
        O::PColorDepth depth;
        O::PColorTypes type;
        int alignment;
    };
    const Case cases[] = {
        {20, 20, 1, 24, O::clrDepthRGB, O::ctRGB, 1},   {20, 20, 2, 24, O::clrDepthRGB, O::ctBGR, 1},
        {20, 20, 3, 32, O::clrDepthRGBA, O::ctRGB, 1},  {20, 20, 6, 32, O::clrDepthRGBA, O::ctBGR, 1},
        // Padded rows: 63 bytes of pixels in rows of 64, 84 in rows of 88.
        {21, 21, 1, 24, O::clrDepthRGB, O::ctRGB, 4},   {21, 20, 2, 24, O::clrDepthRGB, O::ctBGR, 4},
        {21, 21, 6, 32, O::clrDepthRGBA, O::ctBGR, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " + std::to_string(c.encoding) +
                     " alignment " + std::to_string(c.alignment));
        // The PNG stays 20 x 20, so the 21-wide targets also cover an icon whose size differs from
        // its bitmap.
        const pz::Icon png = PngIcon(20, 20);
        TestBitmap bitmap(c.w, c.h, c.encoding, c.alignment, c.bits);
        ASSERT_EQ(CProtofileIcon(png, 31, 0, 0).Render(bitmap), 0);

        O expected;
        ASSERT_TRUE(expected.Create(c.w, c.h, c.depth, c.type, c.alignment));
        // Equal strides come first: with different row lengths the row comparison below would say
        // little about the drawing.
        ASSERT_EQ(expected.GetStride(), bitmap.m_nStride);
        ASSERT_TRUE(png.Render(expected, true));
        for (int y = 0; y < c.h; ++y) {
            SCOPED_TRACE(y);
            ASSERT_EQ(bitmap.Row(y, c.bits), Row(expected, y));
        }
    }
}

} // namespace IconRender_test
} // namespace
