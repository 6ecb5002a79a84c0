// The image comparison the drawing tests share: tolerance per channel, sizes, pixel layouts, and
// the three PNGs a mismatch leaves behind.
#include "support/ImageCompare.h"

#include <QImage>
#include <QString>
#include <cstdlib>
#include <cstring>

namespace qortest {
namespace ImageCompare_test {

TEST(ImageCompare, ToleranceIsPerChannelAndInclusive)
{
    RgbaImage expected(3, 2, 100, 100, 100);
    RgbaImage actual = expected;
    actual.At(2, 1)[1] = 102; // 2 off in green
    EXPECT_TRUE(ImagesMatch(actual, expected, 2));
    actual.At(0, 1)[3] = 252; // 3 off in alpha
    const ImageDifference d = CompareImages(actual, expected, 2);
    EXPECT_EQ(d.maxDelta, 3);
    EXPECT_EQ(d.pixelsOff, 1);
    EXPECT_EQ(d.firstX, 0);
    EXPECT_EQ(d.firstY, 1);
    EXPECT_TRUE(ImagesMatch(actual, expected, 3));
    EXPECT_FALSE(ImagesMatch(actual, expected, 0, "ImageCompare.Tolerance"));
}

TEST(ImageCompare, SizesMustAgree)
{
    // The smaller image agrees pixel for pixel with the larger one's corner: only the size differs.
    const auto r = ImagesMatch(RgbaImage(2, 2), RgbaImage(2, 3), 255, "ImageCompare.Sizes");
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("size 2x2, expected 2x3"), std::string::npos) << r.message();
}

TEST(ImageCompare, MismatchWritesActualExpectedAndDifference)
{
    const std::string dir = ::testing::TempDir() + "qor-image-compare-test";
    ::setenv("QOR_IMAGE_DIFF_DIR", dir.c_str(), 1);
    RgbaImage expected(4, 3, 255, 255, 255);
    RgbaImage actual = expected;
    actual.At(1, 2)[0] = 0;
    const auto r = ImagesMatch(actual, expected, 2, "case");
    ::unsetenv("QOR_IMAGE_DIFF_DIR");
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("first at (1, 2): rgba(0,255,255,255), expected rgba(255,255,255,255)"),
              std::string::npos)
        << r.message();

    QImage a(QString::fromStdString(dir + "/case-actual.png")), e(QString::fromStdString(dir + "/case-expected.png")),
        d(QString::fromStdString(dir + "/case-difference.png"));
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(e.isNull());
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(a.size(), QSize(4, 3));
    EXPECT_EQ(qRed(a.pixel(1, 2)), 0);
    EXPECT_EQ(qRed(e.pixel(1, 2)), 255);
    EXPECT_GT(qRed(d.pixel(1, 2)), 128);   // the off pixel is red
    EXPECT_EQ(d.pixel(0, 0), qRgb(0, 0, 0)); // equal pixels are black
}

TEST(ImageCompare, PixelLayouts)
{
    struct Case {
        PixelFormat format;
        std::vector<unsigned char> bytes; // one pixel
        unsigned r, g, b, a;
    };
    const Case cases[] = {
        {PixelFormat::Gray8, {0x40}, 0x40, 0x40, 0x40, 255},
        {PixelFormat::RGB24, {1, 2, 3}, 1, 2, 3, 255},
        {PixelFormat::BGR24, {1, 2, 3}, 3, 2, 1, 255},
        {PixelFormat::RGBA32, {1, 2, 3, 4}, 1, 2, 3, 4},
        {PixelFormat::BGRA32, {1, 2, 3, 4}, 3, 2, 1, 4},
        {PixelFormat::RGBX32, {1, 2, 3, 4}, 1, 2, 3, 255},
        {PixelFormat::BGRX32, {1, 2, 3, 4}, 3, 2, 1, 255},
        // 0xF81F: red and blue full, green zero; 0x07E0: green full.
        {PixelFormat::RGB565, {0x1F, 0xF8}, 0xF8, 0, 0xF8, 255},
        {PixelFormat::RGB565, {0xE0, 0x07}, 0, 0xFC, 0, 255},
    };
    for (const Case& c : cases) {
        // Two rows with a stride longer than the row: the second row's pixel is read after the gap.
        std::vector<unsigned char> rows(32, 0xEE);
        std::memcpy(rows.data() + 16, c.bytes.data(), c.bytes.size());
        const RgbaImage img = ToRgba(rows.data(), 1, 2, 16, c.format);
        ASSERT_EQ(img.width, 1);
        ASSERT_EQ(img.height, 2);
        const unsigned char* p = img.At(0, 1);
        EXPECT_EQ((std::vector<unsigned>{p[0], p[1], p[2], p[3]}), (std::vector<unsigned>{c.r, c.g, c.b, c.a}))
            << "format " << int(c.format);
    }
}

} // namespace ImageCompare_test
} // namespace qortest
