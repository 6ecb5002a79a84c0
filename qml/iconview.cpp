#include "iconview.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>

namespace Qorvane {

QSize iconPixelSize(qreal width, qreal height, qreal ratio)
{
    return QSize(int(std::lround(double(std::lround(width)) * ratio)),
                 int(std::lround(double(std::lround(height)) * ratio)));
}

QSGNode* iconTextureNode(QQuickItem& item, QSGNode* oldNode, qreal& width, qreal& height,
                         const std::function<QImage(const QSize&)>& draw)
{
    const qreal w = item.width(), h = item.height();
    auto* node = static_cast<QSGSimpleTextureNode*>(oldNode);
    if (node && !(qFuzzyCompare(w, width) && qFuzzyCompare(h, height))) {
        delete node;
        node = nullptr;
    }
    if (!node) {
        QQuickWindow* window = item.window();
        node = new QSGSimpleTextureNode();
        const QImage image = draw(iconPixelSize(w, h, window->effectiveDevicePixelRatio()));
        node->setTexture(window->createTextureFromImage(image));
        node->setOwnsTexture(true);
        width = w;
        height = h;
    }
    node->setRect(item.boundingRect());
    return node;
}

IconView::IconView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(QQuickItem::ItemHasContents);
    setSize(QSizeF(64, 64));
}

void IconView::setIcon(const Icon& icon)
{
    if (icon == m_icon)
        return;
    m_textureWidth = m_textureHeight = -1;
    m_icon = icon;
    emit iconChanged(m_icon);
    update();
}

QSGNode* IconView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const Icon icon = m_icon;
    return iconTextureNode(*this, oldNode, m_textureWidth, m_textureHeight,
                           [&icon](const QSize& size) { return icon.image(size); });
}

} // namespace Qorvane
