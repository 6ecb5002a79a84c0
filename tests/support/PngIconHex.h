#pragma once
// A style icon's blob for tests: a PNG of one colour (kind byte 2, then the file) in hex, as the
// style writer's binary values take it.
#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cstdio>
#include <string>

namespace qortest {

inline std::string PngIconHex(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40, 255));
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

} // namespace qortest
