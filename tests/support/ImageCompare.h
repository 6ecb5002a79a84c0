#pragma once
// Pixel comparison of drawn images: an actual image beside the expected one, each channel within a
// tolerance. A mismatch writes actual, expected and difference PNGs so the fault can be seen; the
// folder is $QOR_IMAGE_DIFF_DIR when set, else the test temporary folder.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace pz {
class Offscreen;
}

namespace qortest {

// Byte layouts of source pixels. The X forms carry a fourth byte that is not compared (read as 255).
enum class PixelFormat { Gray8, RGB24, BGR24, RGBA32, BGRA32, RGBX32, BGRX32, RGB565 };

// An image of R, G, B, A bytes per pixel, rows packed.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> px;

    RgbaImage() = default;
    RgbaImage(int w, int h, unsigned r = 0, unsigned g = 0, unsigned b = 0, unsigned a = 255);
    unsigned char* At(int x, int y) { return px.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; }
    const unsigned char* At(int x, int y) const
    {
        return px.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
};

// Rows of pixels in a given layout, stride bytes apart (a 5-6-5 word is little-endian, red on top).
RgbaImage ToRgba(const unsigned char* data, int width, int height, std::ptrdiff_t stride, PixelFormat format);
// A 16-, 24- or 32-bit image in its channel order; the fourth byte of a 32-bit image is compared
// only when withAlpha. Other depths give an empty image (which never matches a non-empty one).
RgbaImage ToRgba(const pz::Offscreen& image, bool withAlpha = false);

struct ImageDifference {
    int maxDelta = 0;          // largest channel difference
    long long pixelsOff = 0;   // pixels with a channel beyond the tolerance
    int firstX = -1, firstY = -1;
};
ImageDifference CompareImages(const RgbaImage& actual, const RgbaImage& expected, int tolerance);

// Success when the sizes agree and no channel is more than tolerance off. On failure the message
// names the worst difference, the first pixel off with both values, and the three PNGs written
// under name (default: the running test's suite and name).
::testing::AssertionResult ImagesMatch(const RgbaImage& actual, const RgbaImage& expected, int tolerance,
                                       const std::string& name = std::string());

// Writes the image as a PNG; false when it cannot.
bool WritePng(const RgbaImage& image, const std::string& path);
// The folder the comparison's PNGs go to (made when missing), for a test that keeps a picture.
std::string ImageOutputFolder();

} // namespace qortest
