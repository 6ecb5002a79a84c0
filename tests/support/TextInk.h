#pragma once
// Text drawn two ways, set side by side by its ink rather than pixel by pixel: the GPU and the
// software glyph paths rasterise the same outlines a little differently. Light ink on a dark
// ground, read in the red channel.
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qortest {

// The ink of one channel: its bounding box (of values above 32), its sum, and the coverage-weighted
// sums of x and y that place its centroid.
struct TInk {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    long long sum = 0, sumX = 0, sumY = 0;
    double CentreX() const { return sum > 0 ? double(sumX) / double(sum) : 0.0; }
    double CentreY() const { return sum > 0 ? double(sumY) / double(sum) : 0.0; }
};

inline TInk InkOf(const RgbaImage& image, int channel)
{
    TInk ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int v = image.At(x, y)[channel];
            ink.sum += v;
            ink.sumX += (long long)x * v;
            ink.sumY += (long long)y * v;
            if (v > 32) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
    return ink;
}

// Box within 1 pixel, coverage within 2 % and centroid within 0.2 pixel (the box and the sum
// cannot see a glyph shifted or blurred by half a texel); otherwise the three PNGs under name.
inline ::testing::AssertionResult SameInk(const RgbaImage& actual, const RgbaImage& expected,
                                   const std::string& name)
{
    const TInk a = InkOf(actual, 0), e = InkOf(expected, 0);
    WritePng(actual, ImageOutputFolder() + "/" + name + ".png");
    const bool box = std::abs(a.left - e.left) <= 1 && std::abs(a.right - e.right) <= 1 &&
                     std::abs(a.top - e.top) <= 1 && std::abs(a.bottom - e.bottom) <= 1;
    const bool sum = e.sum > 0 && std::llabs(a.sum - e.sum) * 50 <= e.sum;
    const bool centre = std::fabs(a.CentreX() - e.CentreX()) <= 0.2 && std::fabs(a.CentreY() - e.CentreY()) <= 0.2;
    if (box && sum && centre)
        return ::testing::AssertionSuccess();
    // The per-pixel comparison writes actual, expected and difference.
    (void)ImagesMatch(actual, expected, 255 - 1, name);
    RgbaImage diff(actual.width, actual.height);
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            diff.At(x, y)[0] = diff.At(x, y)[1] = diff.At(x, y)[2] =
                (unsigned char)std::abs(int(actual.At(x, y)[0]) - int(expected.At(x, y)[0]));
    const std::string folder = ImageOutputFolder() + "/" + name;
    WritePng(actual, folder + "-actual.png");
    WritePng(expected, folder + "-expected.png");
    WritePng(diff, folder + "-diff.png");
    return ::testing::AssertionFailure() << name << ": box (" << a.left << "," << a.top << ")-(" << a.right << ","
                                         << a.bottom << ") expected (" << e.left << "," << e.top << ")-(" << e.right
                                         << "," << e.bottom << "), coverage " << a.sum << " expected " << e.sum
                                         << ", centroid (" << a.CentreX() << "," << a.CentreY() << ") expected ("
                                         << e.CentreX() << "," << e.CentreY() << ")"
                                         << "; PNGs in " << ImageOutputFolder();
}

} // namespace qortest
