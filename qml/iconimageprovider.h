#pragma once
// The "XQ_ICON" image provider: QML Image elements show engine icons through URLs
// "image://XQ_ICON/<id>", each drawn by the engine at the requested size.
#include <QQuickImageProvider>
#include <QUrl>

#include <memory>

class QQmlEngine;

namespace qor {
class IIconDatabase;
}

namespace Qorvane {

class XqManager;

class IconProvider : public QQuickImageProvider {
public:
    IconProvider();

    // A new provider added to engine under "XQ_ICON"; the engine owns it.
    static void addImageProvider(QQmlEngine* engine);

    // The icon of the decimal id (text that is no number asks for icon 0) at requestedSize, or
    // 64 x 64 unless both dimensions are given. Unknown ids and failed draws give a null image
    // and leave size untouched.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    qor::IIconDatabase* m_pIconDatabase = nullptr;
    int m_defaultSize = 64;
    // Keeps the engine alive as long as a QML engine may still ask for icons.
    std::shared_ptr<XqManager> m_manager;
};

// "image://XQ_ICON/<id>", or an empty URL for the id of no icon (0xFFFFFFFF).
QUrl iconUrl(unsigned id);

} // namespace Qorvane
