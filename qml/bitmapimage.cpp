/*
 * Builds the QImage first, so the viewport takes the size that was really allocated.
 */
#include "bitmapimage.h"

namespace Qorvane {

BitmapImage::BitmapImage(const QSize& size, QImage::Format format)
    : QImage(size, format), m_viewport{0, 0, width(), height()}
{
}

qor::EPixelFormat BitmapImage::encoding() const { return static_cast<qor::EPixelFormat>(3); }

} // namespace Qorvane
