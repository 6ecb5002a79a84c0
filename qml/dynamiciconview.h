/*
 * Declares the icon and the four colours as bindable properties, each with a getter, a setter slot
 * and a change signal. Bindings write through the setters, and the scene graph later asks
 * updatePaintNode for a node made from the stored values. The work on the texture itself is left
 * to the base class.
 */
#pragma once
// A Qt Quick item that paints one turn image as a texture in four colours: drawn once all four are
// set, transparent until then.
#include "dynamicicon.h"
#include "iconview.h"

#include <QColor>

namespace Qorvane {

class DynamicIconView : public IconTextureItem {
    Q_OBJECT
    Q_PROPERTY(Qorvane::DynamicIcon iconSource READ iconSource WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QColor arrowInner READ arrowInner WRITE setArrowInner NOTIFY arrowInnerChanged)
    Q_PROPERTY(QColor arrowOuter READ arrowOuter WRITE setArrowOuter NOTIFY arrowOuterChanged)
    Q_PROPERTY(QColor slotInner READ slotInner WRITE setSlotInner NOTIFY slotInnerChanged)
    Q_PROPERTY(QColor slotOuter READ slotOuter WRITE setSlotOuter NOTIFY slotOuterChanged)
public:
    explicit DynamicIconView(QQuickItem* parent = nullptr);

    DynamicIcon iconSource() const { return m_icon; }
    QColor arrowInner() const { return m_arrowInner; }
    QColor arrowOuter() const { return m_arrowOuter; }
    QColor slotInner() const { return m_slotInner; }
    QColor slotOuter() const { return m_slotOuter; }

public slots:
    // The namespace is spelled out here and in the signal and property because Qt's meta-object
    // system matches types by their written name.
    void setIcon(const Qorvane::DynamicIcon& icon);
    void setArrowInner(const QColor& arrowInner);
    void setArrowOuter(const QColor& arrowOuter);
    void setSlotInner(const QColor& slotInner);
    void setSlotOuter(const QColor& slotOuter);

signals:
    void iconChanged(const Qorvane::DynamicIcon& icon);
    void arrowInnerChanged(const QColor& arrowInner);
    void arrowOuterChanged(const QColor& arrowOuter);
    void slotInnerChanged(const QColor& slotInner);
    void slotOuterChanged(const QColor& slotOuter);

protected:
    // With a threaded render loop Qt Quick calls this on the render thread while the GUI thread
    // waits, so it can read the members without a lock.
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    DynamicIcon m_icon;
    // A default QColor is invalid, which is how a colour not yet set is recognised.
    QColor m_arrowInner, m_arrowOuter, m_slotInner, m_slotOuter;
};

} // namespace Qorvane
