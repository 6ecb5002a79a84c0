#pragma once
// The image the engine draws icons into: a QImage whose own pixel buffer is handed to the engine
// as its bitmap, so that what is drawn needs no copy to reach Qt.
#include <API/OpenGLContext.h>

#include <QImage>

namespace Qorvane {

class BitmapImage : public QImage, public qor::IBitmap {
public:
    // An image of size in format, its viewport the whole image. Pixels are left as QImage leaves
    // them; a size QImage cannot allocate gives a null image of 0 x 0, which the engine refuses.
    BitmapImage(const QSize& size, QImage::Format format);

    // 3: four bytes a pixel, red, green, blue, alpha, the layout of QImage::Format_RGBA8888.
    qor::EPixelFormat encoding() const override;
    qor::RectType<int> viewport() const override { return m_viewport; }
    void* begin() override { return bits(); }
    void end() override {}
    qor::SizeType<int> size() const override { return {width(), height()}; }
    // QImage starts every row on a 4-byte boundary.
    int alignment() const override { return 4; }

    // The QImage part, for callers that hold a BitmapImage and hand on the image.
    const QImage& image() const { return *this; }

private:
    qor::RectType<int> m_viewport;
};

} // namespace Qorvane
