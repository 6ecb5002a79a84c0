/*
 * Turns an icon id from a QML image URL into a picture. requestImage reads the id, fetches the
 * icon from the engine's database under the global lock and renders it into a bitmap, whose image
 * it returns. iconUrl builds the URLs that lead there.
 */
#include "iconimageprovider.h"

#include "bitmapimage.h"
#include "icon.h"
#include "xqmanager.h"

#include <API/Image.h>
#include <API/Sdk.h>

#include <QQmlEngine>

namespace Qorvane {

IconProvider::IconProvider() : QQuickImageProvider(QQmlImageProviderBase::Image), m_manager(XqManager::instance()) {}

void IconProvider::addImageProvider(QQmlEngine* engine)
{
    engine->addImageProvider(QStringLiteral("XQ_ICON"), new IconProvider());
}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QSize chosen = requestedSize.width() >= 0 && requestedSize.height() >= 0
                             ? requestedSize
                             : QSize(m_defaultSize, m_defaultSize);
    const unsigned iconId = id.toUInt();

    // Declared before icon and bitmap, so it is destroyed after them and the icon's reference is
    // dropped under the lock.
    ServicesManagerLocker locker;
    // Looked up at the first request and then kept; while there is no SDK, each request tries
    // again.
    if (!m_pIconDatabase)
        if (qor::ISdk* sdk = m_manager->manager())
            m_pIconDatabase = sdk->IconDatabase();
    if (!m_pIconDatabase)
        return QImage();
    qor::IIcon* found = nullptr;
    const int result = m_pIconDatabase->GetIconById(found, iconId);
    // The handle takes the new icon's one reference, also when the answer is a failure.
    const qor::Image icon(found, qor::AdoptTag());
    if (result != 0 || !found)
        return QImage();

    BitmapImage bitmap = transparentBitmap(chosen);
    if (renderLocked(*found, bitmap) != 0)
        return QImage();
    if (size)
        *size = chosen;
    return bitmap.image();
}

QUrl iconUrl(unsigned id)
{
    if (id == 0xFFFFFFFFu)
        return QUrl();
    return QUrl(QStringLiteral("image://XQ_ICON/") + QString::number(id), QUrl::TolerantMode);
}

} // namespace Qorvane
