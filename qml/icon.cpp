/*
 * Renders engine icons into transparent bitmaps and builds their provider URLs. The free functions
 * for the bitmap, the locked rendering and the equality carry no Icon state, so other icon values
 * can use them too. Icon adds the validity checks before it touches its engine object.
 */
#include "icon.h"

#include "bitmapimage.h"
#include "iconimageprovider.h"
#include "xqmanager.h"

namespace Qorvane {

BitmapImage transparentBitmap(const QSize& size)
{
    BitmapImage bitmap(size, QImage::Format_RGBA8888);
    // QImage leaves new pixels uninitialised, so the fill has to come before any drawing.
    bitmap.fill(Qt::transparent);
    return bitmap;
}

int renderLocked(const qor::IIcon& icon, BitmapImage& bitmap)
{
    ServicesManagerLocker locker;
    return icon.Render(bitmap);
}

bool iconsEqual(const qor::IIcon* a, const qor::IIcon* b)
{
    if (!a || !b)
        return a == b;
    // The same object is equal without asking the engine.
    return a == b || a->Equals(*b);
}

QUrl Icon::url() const
{
    // The uid is read through the handle, so validity has to be tested first.
    if (!isValid())
        return QUrl();
    return iconUrl(static_cast<unsigned>(m_image->GetUid()));
}

bool Icon::isValid() const
{
    const qor::IIcon* held = m_image.getConst();
    return held && held->IsValid();
}

QImage Icon::image(const QSize& size) const
{
    BitmapImage bitmap = transparentBitmap(size);
    if (isValid())
        renderLocked(*m_image, bitmap);
    return bitmap.image();
}

bool Icon::operator==(const Icon& other) const { return iconsEqual(m_image.getConst(), other.m_image.getConst()); }

} // namespace Qorvane
