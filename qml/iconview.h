#pragma once
// A Qt Quick item that paints one engine icon as a texture at the item's size and the window's
// device pixel ratio; the texture is made again only when the size or the icon changes.
#include "icon.h"

#include <QQuickItem>

#include <functional>

namespace Qorvane {

// What both icon items share: they start at 64 x 64 with contents, and make their texture again
// only after their size or what they draw changed.
class IconTextureItem : public QQuickItem {
protected:
    explicit IconTextureItem(QQuickItem* parent);
    // A setter's work: when value differs from field, store it, report it through changed and
    // have the next paint make a new texture.
    template <class T, class Item> void change(T& field, const T& value, void (Item::*changed)(const T&))
    {
        if (value == field)
            return;
        m_textureWidth = m_textureHeight = -1;
        field = value;
        emit(static_cast<Item*>(this)->*changed)(field);
        update();
    }
    // oldNode while the item's size is that of the last texture, else a new node over the image
    // that draw gives for the item's pixel size.
    QSGNode* textureNode(QSGNode* oldNode, const std::function<QImage(const QSize&)>& draw);

private:
    // The item size of the last texture; -1: make a new one.
    qreal m_textureWidth = -1;
    qreal m_textureHeight = -1;
};

class IconView : public IconTextureItem {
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
};

// The pixel size of an item of width x height at ratio: each side rounded, scaled and rounded
// again, halves away from zero.
QSize iconPixelSize(qreal width, qreal height, qreal ratio);

} // namespace Qorvane
