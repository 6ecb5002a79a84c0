/*
 * Turns pixel buffers of several layouts into packed RGBA bytes, compares two such images channel
 * by channel, and reports a mismatch as a test failure with PNGs to look at. Both ToRgba forms end
 * in the same RgbaImage, so CompareImages needs no knowledge of the source layout. ImagesMatch
 * drives the rest: it compares first and touches the disk only on a mismatch, when it writes the
 * two inputs and a difference picture. No state is kept between calls; the output folder and
 * default name are worked out anew for each failure.
 */
#include "support/ImageCompare.h"

#include <Platform/Graphics/Offscreen.h>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace qortest {

// A negative width or height counts as 0 for the buffer but stays in the fields, so such an image
// has no pixels. A 2 x 3 image takes 24 bytes.
RgbaImage::RgbaImage(int w, int h, unsigned r, unsigned g, unsigned b, unsigned a)
    : width(w), height(h), px(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * 4)
{
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = (unsigned char)r;
        px[i + 1] = (unsigned char)g;
        px[i + 2] = (unsigned char)b;
        px[i + 3] = (unsigned char)a;
    }
}

RgbaImage ToRgba(const unsigned char* data, int width, int height, std::ptrdiff_t stride, PixelFormat format)
{
    // Every pixel starts with alpha 255, so the cases below that leave d[3] alone (grey, 24-bit
    // and 5-6-5) give opaque pixels.
    RgbaImage out(width, height);
    for (int y = 0; y < height; ++y) {
        // The signed stride lets rows run backwards in memory: with a negative one, data must
        // point at the row that is to be y = 0.
        const unsigned char* s = data + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            unsigned char* d = out.At(x, y);
            switch (format) {
            case PixelFormat::Gray8:
                d[0] = d[1] = d[2] = s[x];
                break;
            case PixelFormat::RGB24:
            case PixelFormat::BGR24: {
                const unsigned char* p = s + 3 * x;
                const bool bgr = format == PixelFormat::BGR24;
                d[0] = p[bgr ? 2 : 0];
                d[1] = p[1];
                d[2] = p[bgr ? 0 : 2];
                break;
            }
            case PixelFormat::RGBA32:
            case PixelFormat::BGRA32:
            case PixelFormat::RGBX32:
            case PixelFormat::BGRX32: {
                const unsigned char* p = s + 4 * x;
                const bool bgr = format == PixelFormat::BGRA32 || format == PixelFormat::BGRX32;
                d[0] = p[bgr ? 2 : 0];
                d[1] = p[1];
                d[2] = p[bgr ? 0 : 2];
                d[3] = (format == PixelFormat::RGBA32 || format == PixelFormat::BGRA32) ? p[3] : 255;
                break;
            }
            case PixelFormat::RGB565: {
                // The word is put together from its bytes, low one first, so neither the host's
                // byte order nor the row's alignment matters.
                const unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
                // Widened the way the image converters do: the top bits shifted up, low bits zero.
                d[0] = (unsigned char)(((v >> 11) & 0x1F) << 3);
                // White does not reach 255 this way: 0xFFFF becomes 248, 252, 248, so an expected
                // image needs those values or a tolerance of at least 7.
                d[1] = (unsigned char)(((v >> 5) & 0x3F) << 2);
                d[2] = (unsigned char)((v & 0x1F) << 3);
                break;
            }
            }
        }
    }
    return out;
}

RgbaImage ToRgba(const pz::Offscreen& image, bool withAlpha)
{
    // Held until the function returns, so the lock also covers the pixel copy made by the last
    // call.
    pz::Offscreen::PLock lock(image);
    const bool bgr = image.GetColorType() == pz::Offscreen::ctBGR;
    PixelFormat format;
    switch (image.GetColorDepth()) {
    case pz::Offscreen::clrDepth64k:
        format = PixelFormat::RGB565;
        break;
    case pz::Offscreen::clrDepthRGB:
        format = bgr ? PixelFormat::BGR24 : PixelFormat::RGB24;
        break;
    case pz::Offscreen::clrDepthRGBA:
        format = withAlpha ? (bgr ? PixelFormat::BGRA32 : PixelFormat::RGBA32)
                           : (bgr ? PixelFormat::BGRX32 : PixelFormat::RGBX32);
        break;
    default:
        return RgbaImage();
    }
    if (!image.GetImage())
        return RgbaImage();
    return ToRgba(image.GetImage(), image.GetWidth(), image.GetHeight(), image.GetStride(), format);
}

// Looks only at the overlap of the two images, counted from the top left corner; a difference in
// size is not reported here, so the caller has to check it. maxDelta also takes in differences
// within the tolerance, so it can be above 0 while pixelsOff is 0.
ImageDifference CompareImages(const RgbaImage& actual, const RgbaImage& expected, int tolerance)
{
    ImageDifference diff;
    const int w = std::min(actual.width, expected.width), h = std::min(actual.height, expected.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* a = actual.At(x, y);
            const unsigned char* e = expected.At(x, y);
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(a[c]) - int(e[c])));
            diff.maxDelta = std::max(diff.maxDelta, worst);
            if (worst > tolerance) {
                // True only for the first pixel off, in row order from the top; later ones just
                // raise the count.
                if (diff.pixelsOff++ == 0) {
                    diff.firstX = x;
                    diff.firstY = y;
                }
            }
        }
    return diff;
}

bool WritePng(const RgbaImage& image, const std::string& path)
{
    if (image.width <= 0 || image.height <= 0)
        return false;
    // QImage uses these bytes in place without copying them, so image must outlive q. The explicit
    // row length matches the packed rows.
    QImage q(image.px.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
    return q.save(QString::fromStdString(path), "PNG");
}

namespace imagecompare_detail {

std::string OutputFolder()
{
    const char* env = std::getenv("QOR_IMAGE_DIFF_DIR");
    // A variable that is set but empty counts as unset. Only the last folder of the path is made,
    // and a failure here shows up later as a PNG that cannot be written.
    std::string dir = env && *env ? env : ::testing::TempDir() + "qor-image-diff";
    ::mkdir(dir.c_str(), 0777);
    return dir;
}

std::string DefaultName()
{
    // Null when no test is running, for instance in code outside a test body; the name is then
    // "image".
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "image";
    // Parameterised names carry '/', which would make folders.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// Off pixels in red (brighter the further off), close ones in dim grey, equal ones black.
RgbaImage DifferenceImage(const RgbaImage& actual, const RgbaImage& expected, int tolerance)
{
    // The larger of each dimension, so that parts present in only one image show up too.
    const int w = std::max(actual.width, expected.width), h = std::max(actual.height, expected.height);
    RgbaImage out(w, h, 0, 0, 0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* d = out.At(x, y);
            if (x >= actual.width || y >= actual.height || x >= expected.width || y >= expected.height) {
                d[2] = 255; // outside one of the two: blue
                continue;
            }
            // Alpha counts here as well, so a pixel can be red though its colours agree. With
            // tolerance 2, a worst difference of 10 gives red 138, and from 127 on it stays at
            // 255.
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(actual.At(x, y)[c]) - int(expected.At(x, y)[c])));
            if (worst > tolerance)
                d[0] = (unsigned char)std::min(255, 128 + worst);
            else if (worst > 0)
                d[0] = d[1] = d[2] = 64;
        }
    return out;
}

} // namespace imagecompare_detail

std::string ImageOutputFolder() { return imagecompare_detail::OutputFolder(); }

::testing::AssertionResult ImagesMatch(const RgbaImage& actual, const RgbaImage& expected, int tolerance,
                                       const std::string& name)
{
    const bool sameSize = actual.width == expected.width && actual.height == expected.height;
    // Runs even when the sizes differ, so the message can describe the common part too. Without
    // the size test below, a 10 x 10 image would match the top of a 10 x 12 one.
    const ImageDifference diff = CompareImages(actual, expected, tolerance);
    if (sameSize && diff.pixelsOff == 0)
        return ::testing::AssertionSuccess();

    std::ostringstream msg;
    if (!sameSize)
        msg << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
            << expected.height << "; ";
    msg << diff.pixelsOff << " pixel(s) more than " << tolerance << " off, worst by " << diff.maxDelta;
    // The first position is -1, -1 when only the size differs; a count above 0 means it lies
    // inside both images.
    if (diff.pixelsOff > 0) {
        const unsigned char* a = actual.At(diff.firstX, diff.firstY);
        const unsigned char* e = expected.At(diff.firstX, diff.firstY);
        msg << "; first at (" << diff.firstX << ", " << diff.firstY << "): rgba(" << int(a[0]) << "," << int(a[1])
            << "," << int(a[2]) << "," << int(a[3]) << "), expected rgba(" << int(e[0]) << "," << int(e[1]) << ","
            << int(e[2]) << "," << int(e[3]) << ")";
    }
    // Only the default name has its '/' replaced; a given name goes into the path as it stands.
    const std::string base =
        imagecompare_detail::OutputFolder() + "/" + (name.empty() ? imagecompare_detail::DefaultName() : name);
    // Stops at the first PNG that fails, so an empty actual image leaves none of the three
    // written.
    const bool written = WritePng(actual, base + "-actual.png") && WritePng(expected, base + "-expected.png") &&
                         WritePng(imagecompare_detail::DifferenceImage(actual, expected, tolerance),
                                  base + "-difference.png");
    msg << (written ? "; images: " : "; images could not all be written: ") << base
        << "-{actual,expected,difference}.png";
    return ::testing::AssertionFailure() << msg.str();
}

} // namespace qortest
