/*
 * Draws a turn image into a fresh transparent bitmap, either in four colours or without any. Both
 * ways check validity first and then render under the global engine lock. The four-colour way
 * packs its colours into a byte record and publishes the engine's result, while the plain way
 * drops it.
 */
#include "dynamicicon.h"

#include "bitmapimage.h"
#include "icon.h"
#include "xqmanager.h"

#include <API/Error.h>

#include <cstdint>

namespace Qorvane {

namespace {

// An invalid colour is 0, 0, 0, 0: the engine keeps its own colour for it.
void putColour(uint8_t* at, const QColor& colour)
{
    // Qt reports alpha 255 for an invalid QColor, so the check is what makes all four bytes zero.
    // Opaque red gives 255, 0, 0, 255.
    const bool valid = colour.isValid();
    at[0] = valid ? uint8_t(colour.red()) : 0;
    at[1] = valid ? uint8_t(colour.green()) : 0;
    at[2] = valid ? uint8_t(colour.blue()) : 0;
    at[3] = valid ? uint8_t(colour.alpha()) : 0;
}

} // namespace

bool DynamicIcon::isValid() const
{
    const qor::IIcon* held = m_image.getConst();
    return held && held->IsValid();
}

QImage DynamicIcon::image(const QSize& size, const QColor& arrowInner, const QColor& arrowOuter,
                          const QColor& slotInner, const QColor& slotOuter) const
{
    // Guards the use of m_image below; returning here leaves the last API result untouched.
    if (!isValid())
        return QImage();
    BitmapImage bitmap = transparentBitmap(size);
    ServicesManagerLocker locker;
    // Four colours, each red, green, blue, alpha.
    uint8_t record[16];
    putColour(record + 0, arrowInner);
    putColour(record + 4, arrowOuter);
    putColour(record + 8, slotInner);
    putColour(record + 12, slotOuter);
    // For any encoding but 3 and 6 the engine is not called: -4 becomes the last API result and
    // the bitmap stays transparent.
    const int encoding = int(bitmap.encoding());
    // Only the 32-bit encodings carry the colours' alpha.
    const int result = encoding == 3 || encoding == 6 ? m_image->Render(bitmap, record) : -4;
    qor::TypedApiError<int>::setError(result, false);
    return bitmap.image();
}

QImage DynamicIcon::image(const QSize& size) const
{
    if (!isValid())
        return QImage();
    BitmapImage bitmap = transparentBitmap(size);
    renderLocked(*m_image, bitmap);
    return bitmap.image();
}

bool DynamicIcon::operator==(const DynamicIcon& other) const
{
    return iconsEqual(m_image.getConst(), other.m_image.getConst());
}

} // namespace Qorvane
