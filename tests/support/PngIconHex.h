#pragma once
// Style icons for the layer tests: a PNG of one colour, as an icon container's blob (kind byte 2,
// then the file) in the style writer's hex.
#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cstdio>
#include <string>

namespace qortest {

// An image as a style icon's blob (kind byte 2, then its PNG file) in hex.
inline std::string PngIconHex(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string hex = "02";
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

// A PNG of the given size and one colour, as a style icon's blob.
inline std::string PngIconHex(int width, int height, QColor colour = QColor(200, 40, 40, 255))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return PngIconHex(image);
}

} // namespace qortest
