// The Qt image adapter: decoded Qt images become images of the requested layout, and images become
// Qt images to be encoded.
#include "OffscreenPrivate.h"
#include <Platform/Graphics/QtImage.h>
#include <Platform/IO/StreamBase.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pz {
namespace offscreen_qt_detail {

// Qt's image for a requested depth (0: its own when the image can take it); null when none fits.
QImage ToDepth(const QImage& decoded, int32& depth, bool& keptFormat)
{
    keptFormat = false;
    switch (depth) {
    case 0:
        switch (decoded.format()) {
        case QImage::Format_Mono:
            depth = 1;
            keptFormat = true;
            return decoded;
        case QImage::Format_RGB16:
            depth = 16;
            keptFormat = true;
            return decoded;
        case QImage::Format_RGB888:
            depth = 24;
            keptFormat = true;
            return decoded;
        case QImage::Format_RGBA8888:
            depth = 32;
            keptFormat = true;
            return decoded;
        default:
            depth = 32;
            keptFormat = true;
            return decoded.convertToFormat(QImage::Format_RGBA8888);
        }
    case 1:
        return decoded.convertToFormat(QImage::Format_Mono);
    case 8:
        return decoded.convertToFormat(QImage::Format_Grayscale8);
    case 16:
        return decoded.convertToFormat(QImage::Format_RGB16);
    case 24:
        return decoded.convertToFormat(QImage::Format_RGB888);
    case 32:
        return decoded.convertToFormat(QImage::Format_RGBA8888);
    default:
        return QImage();
    }
}

// Copies rows between Qt's layout and the image's: one block when the layouts agree.
void CopyRows(byte* dst, int32 dstStride, const uchar* src, int32 srcStride, int32 height, qsizetype srcTotal)
{
    if (srcStride == dstStride && srcTotal == qsizetype(height) * dstStride) {
        std::memcpy(dst, src, std::size_t(srcTotal));
        return;
    }
    const std::size_t n = std::size_t(std::min(srcStride, dstStride));
    for (int32 y = 0; y < height; ++y)
        std::memcpy(dst + std::ptrdiff_t(y) * dstStride, src + std::ptrdiff_t(y) * srcStride, n);
}

bool SetQImage(const QImage& decoded, Offscreen& image, Offscreen::PTypes type, int32 depth,
               Offscreen::PColorTypes colourType, int32 padding)
{
    if (decoded.isNull())
        return false;
    bool keptFormat = false;
    QImage q = ToDepth(decoded, depth, keptFormat);
    if (q.isNull())
        return false;
    if (keptFormat)
        colourType = Offscreen::ctRGB;
    if (type == Offscreen::otSystem)
        colourType = Offscreen::ctBGR;
    // RGB16 has red in the top field, the image's ctBGR layout: ctRGB words are its swap. The
    // byte formats are R, G, B(, A): ctBGR swaps.
    if ((depth == 16 && colourType == Offscreen::ctRGB) || (depth >= 24 && colourType == Offscreen::ctBGR))
        q = q.rgbSwapped();
    const Offscreen::PColorDepth d = Offscreen::PColorDepth(depth);
    if (!(type == Offscreen::otSystem ? image.SysCreate(q.width(), q.height(), d)
                                      : image.Create(q.width(), q.height(), d, colourType, padding)))
        return false;
    Offscreen::PLock lock(image);
    CopyRows(image.GetImage(), image.GetStride(), q.constBits(), q.bytesPerLine(), q.height(), q.sizeInBytes());
    return true;
}

QImage ToQImage(const Offscreen& image)
{
    QImage::Format format;
    switch (image.GetColorDepth()) {
    case Offscreen::clrDepth2:
        format = QImage::Format_Mono;
        break;
    case Offscreen::clrDepth64k:
        format = QImage::Format_RGB16;
        break;
    case Offscreen::clrDepthRGB:
        format = QImage::Format_RGB888;
        break;
    case Offscreen::clrDepthRGBA:
        format = QImage::Format_RGBA8888;
        break;
    default:
        return QImage();
    }
    if (!image.IsValid())
        return QImage();
    QImage q(image.GetWidth(), image.GetHeight(), format);
    if (q.isNull())
        return q;
    {
        Offscreen::PLock lock(image);
        const int32 stride = image.GetStride(), qStride = int32(q.bytesPerLine());
        const std::size_t n = std::size_t(std::min(stride, qStride));
        for (int32 y = 0; y < image.GetHeight(); ++y)
            std::memcpy(q.scanLine(y), image.GetImage() + std::ptrdiff_t(y) * stride, n);
    }
    const int32 depth = image.GetColorDepth();
    const bool bgr = image.GetColorType() == Offscreen::ctBGR;
    if ((depth == 16 && !bgr) || (depth >= 24 && bgr))
        q = q.rgbSwapped();
    return q;
}

bool Encode(const Offscreen& image, const char* format, int32 quality, QByteArray& out)
{
    const QImage q = ToQImage(image);
    if (q.isNull())
        return false;
    QBuffer buffer(&out);
    return buffer.open(QIODevice::WriteOnly) && q.save(&buffer, format, quality);
}

bool SaveToMem(byte* dst, uint32& size, const Offscreen& image, const char* format, int32 quality)
{
    QByteArray bytes;
    if (!Encode(image, format, quality, bytes))
        return false;
    if (dst)
        std::memcpy(dst, bytes.constData(), std::min<std::size_t>(size, std::size_t(bytes.size())));
    size = uint32(bytes.size());
    return true;
}

bool SaveToStream(Stream& stream, const Offscreen& image, const char* format, int32 quality)
{
    QByteArray bytes;
    return Encode(image, format, quality, bytes) &&
           stream.Write(bytes.constData(), uint32(bytes.size())) == uint32(bytes.size());
}

QString Path(const char16_t* path)
{
    return path ? QString::fromUtf16(path) : QString();
}

// Pictures larger than this are refused before Qt makes room for them: a few bytes of header can
// announce gigabytes of pixels.
constexpr qint64 kMaxDecodedPixels = qint64(1) << 26;
// The longest side of a picture when no current GL context tells its maximum texture size: what
// desktop drivers commonly allow (Mesa's llvmpipe among them). Pictures become textures, and a
// side GL cannot take only costs memory.
constexpr int kMaxImageSideWithoutGL = 16384;

int MaxImageSide()
{
    if (QOpenGLContext* gl = QOpenGLContext::currentContext()) {
        GLint side = 0;
        gl->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        if (side > 0)
            return int(side);
    }
    return kMaxImageSideWithoutGL;
}

bool TooLarge(qint64 width, qint64 height, int maxSide)
{
    return width > maxSide || height > maxSide || width * height > kMaxDecodedPixels;
}

// An image of zeros over fresh zeroed memory: a header alone can claim the largest size allowed,
// and its pages cost nothing until a reader writes them, where clearing them would make them all
// resident before the reader finds the data missing.
QImage ClearedImage(const QSize& size, QImage::Format format)
{
    const qint64 bytesPerLine = (qint64(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    if (bytesPerLine <= 0 || bytesPerLine > INT32_MAX)
        return QImage();
    void* bits = std::calloc(std::size_t(size.height()), std::size_t(bytesPerLine));
    if (!bits)
        return QImage();
    const QImageCleanupFunction release = [](void* p) { std::free(p); };
    QImage image(static_cast<uchar*>(bits), size.width(), size.height(), int(bytesPerLine), format, release, bits);
    if (image.isNull())
        std::free(bits);
    return image;
}

QImage Decode(QImageReader& reader)
{
    const QSize size = reader.size();
    const int maxSide = MaxImageSide();
    // An empty size is no picture, and no bound on what the reader will make room for.
    if (!size.isValid() || size.isEmpty() || TooLarge(size.width(), size.height(), maxSide))
        return QImage();
    // Qt's GIF reader makes room for the logical screen, which its size need not report; a side of
    // 0 there is taken from the frames, which the size reports.
    const QByteArray head = reader.device() ? reader.device()->peek(10) : QByteArray();
    if (head.size() == 10 && head.startsWith("GIF")) {
        const auto u16 = [&head](int i) { return qint64(uchar(head[i]) | uchar(head[i + 1]) << 8); };
        if (TooLarge(std::max<qint64>(u16(6), size.width()), std::max<qint64>(u16(8), size.height()), maxSide))
            return QImage();
    }
    // Some readers (BMP) stop at the end of the data and still report success, leaving the rows
    // they never reached as they found them. Given a cleared image of the size and format they
    // will make, they fill it in place, so that those rows read as zeros. (A reader that fails on
    // the header can report a format outside the enumeration.)
    QImage out;
    const QImage::Format format = reader.imageFormat();
    if (format > QImage::Format_Invalid && format < QImage::NImageFormats) {
        out = ClearedImage(size, format);
        if (out.isNull())
            return QImage();
    }
    return reader.read(&out) ? out : QImage();
}

QImage FromData(const byte* data, uint32 size, const char* format)
{
    if (!data || size > uint32(INT32_MAX))
        return QImage();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, format);
    return Decode(reader);
}

QImage FromPath(const char16_t* path)
{
    QImageReader reader(Path(path));
    return Decode(reader);
}

bool SaveToPath(const char16_t* path, const Offscreen& image, int32 quality)
{
    const QImage q = ToQImage(image);
    return !q.isNull() && path && q.save(Path(path), nullptr, quality);
}

} // namespace offscreen_qt_detail

namespace qt {
bool LoadImage(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
               Offscreen::PColorTypes colourType, int32 padding)
{
    namespace d = offscreen_qt_detail;
    return path && d::SetQImage(d::FromPath(path), image, type, depth, colourType, padding);
}

bool LoadImage(const byte* data, uint32 size, Offscreen& image, Offscreen::PTypes type,
               Offscreen::PColorDepth depth, Offscreen::PColorTypes colourType, int32 padding)
{
    namespace d = offscreen_qt_detail;
    return d::SetQImage(d::FromData(data, size, nullptr), image, type, depth, colourType, padding);
}
} // namespace qt

namespace jpeg {
bool LoadJPGFromFile(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
                     Offscreen::PColorTypes colourType, int32 padding)
{
    return qt::LoadImage(path, image, type, depth, colourType, padding);
}

bool LoadJPGFromBuffer(const byte* data, uint32 size, Offscreen& image, Offscreen::PTypes type,
                       Offscreen::PColorDepth depth, Offscreen::PColorTypes colourType, int32 padding)
{
    namespace d = offscreen_qt_detail;
    return d::SetQImage(d::FromData(data, size, "JPG"), image, type, depth, colourType, padding);
}

bool LoadJPGHeaderFromFile(const char16_t*, Offscreen::POffscreenInfo&)
{
    return false;
}

bool LoadJPGHeaderFromBuffer(const byte*, uint32, Offscreen::POffscreenInfo&)
{
    return false;
}

bool SaveJPGToFile(const char16_t* path, const Offscreen& image, int32 quality)
{
    return offscreen_qt_detail::SaveToPath(path, image, quality);
}

bool SaveJPGToBuffer(byte* buffer, uint32& size, const Offscreen& image, int32 quality)
{
    return offscreen_qt_detail::SaveToMem(buffer, size, image, "JPG", quality);
}

bool SaveJPGToStream(Stream& stream, const Offscreen& image, int32 quality)
{
    return offscreen_qt_detail::SaveToStream(stream, image, "JPG", quality);
}
} // namespace jpeg

namespace png {
bool LoadPNG(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
             Offscreen::PColorTypes colourType, int32 padding)
{
    return qt::LoadImage(path, image, type, depth, colourType, padding);
}

bool LoadMemPNG(const byte* data, uint32 size, Offscreen& image, Offscreen::PTypes type,
                Offscreen::PColorDepth depth, Offscreen::PColorTypes colourType, int32 padding)
{
    namespace d = offscreen_qt_detail;
    return d::SetQImage(d::FromData(data, size, "PNG"), image, type, depth, colourType, padding);
}

bool LoadPNGHeaderFromBuffer(const byte* data, uint32 size, Offscreen::POffscreenInfo& info)
{
    Offscreen decoded;
    if (!LoadMemPNG(data, size, decoded, Offscreen::otMemory, Offscreen::clrDepthRGBA, Offscreen::ctBGR, 1))
        return false;
    info = decoded.GetInfo();
    return true;
}

bool SavePNG(const char16_t* path, const Offscreen& image)
{
    return offscreen_qt_detail::SaveToPath(path, image, -1);
}

bool SaveMemPNG(byte* buffer, uint32& size, const Offscreen& image)
{
    return offscreen_qt_detail::SaveToMem(buffer, size, image, "PNG", -1);
}

bool SaveMemPNG(Stream& stream, const Offscreen& image)
{
    return offscreen_qt_detail::SaveToStream(stream, image, "PNG", 100);
}
} // namespace png

} // namespace pz
