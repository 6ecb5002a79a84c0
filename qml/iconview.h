#pragma once
// A Qt Quick item that paints one engine icon as a texture at the item's size and the window's
// device pixel ratio; the texture is made again only when the size or the icon changes.
#include "icon.h"

#include <QQuickItem>

#include <functional>

namespace Qorvane {

class IconView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(Qorvane::Icon iconSource READ iconSource WRITE setIcon NOTIFY iconChanged)
public:
    explicit IconView(QQuickItem* parent = nullptr);

    Icon iconSource() const { return m_icon; }

public slots:
    void setIcon(const Qorvane::Icon& icon);

signals:
    void iconChanged(const Qorvane::Icon& icon);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    Icon m_icon;
    // The item size of the last texture; -1: make a new one.
    qreal m_textureWidth = -1;
    qreal m_textureHeight = -1;
};

// The pixel size of an item of width x height at ratio: each side rounded, scaled and rounded
// again, halves away from zero.
QSize iconPixelSize(qreal width, qreal height, qreal ratio);
// The texture node of an icon item: oldNode kept while the item's size is that of the last
// texture, else a new node over the image that draw gives for the pixel size; width and height
// remember the size.
QSGNode* iconTextureNode(QQuickItem& item, QSGNode* oldNode, qreal& width, qreal& height,
                         const std::function<QImage(const QSize&)>& draw);

} // namespace Qorvane
