/*
 * Paints an icon as a scene graph texture and reuses that texture between frames. A changed icon
 * or size makes textureNode drop the old node, ask the draw callback for an image in device pixels
 * and wrap it in a new node. Otherwise only the rectangle is refreshed.
 */
#include "iconview.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>

#include <cmath>

namespace Qorvane {

QSize iconPixelSize(qreal width, qreal height, qreal ratio)
{
    // At ratio 1.5 a width of 10.4 becomes 10 and then 15, where scaling it directly would give
    // 15.6 and so 16.
    return QSize(int(std::lround(double(std::lround(width)) * ratio)),
                 int(std::lround(double(std::lround(height)) * ratio)));
}

IconTextureItem::IconTextureItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(QQuickItem::ItemHasContents);
    setSize(QSizeF(64, 64));
}

QSGNode* IconTextureItem::textureNode(QSGNode* oldNode, const std::function<QImage(const QSize&)>& draw)
{
    const qreal w = width(), h = height();
    auto* node = static_cast<QSGSimpleTextureNode*>(oldNode);
    if (node && !(qFuzzyCompare(w, m_textureWidth) && qFuzzyCompare(h, m_textureHeight))) {
        delete node;
        node = nullptr;
    }
    if (!node) {
        QQuickWindow* window = this->window();
        node = new QSGSimpleTextureNode();
        const QImage image = draw(iconPixelSize(w, h, window->effectiveDevicePixelRatio()));
        node->setTexture(window->createTextureFromImage(image));
        // The node deletes its texture with itself, so deleting an outdated node frees both.
        node->setOwnsTexture(true);
        m_textureWidth = w;
        m_textureHeight = h;
    }
    node->setRect(boundingRect());
    return node;
}

IconView::IconView(QQuickItem* parent) : IconTextureItem(parent) {}

void IconView::setIcon(const Icon& icon) { change(m_icon, icon, &IconView::iconChanged); }

QSGNode* IconView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const Icon icon = m_icon;
    return textureNode(oldNode, [&icon](const QSize& size) { return icon.image(size); });
}

} // namespace Qorvane
