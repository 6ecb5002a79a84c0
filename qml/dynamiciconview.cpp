/*
 * Turns the current icon and its four colours into a texture node. Each setter hands its member,
 * the new value and the matching signal to change. Painting reads all members afresh, so the order
 * in which they are set does not matter.
 */
#include "dynamiciconview.h"

namespace Qorvane {

DynamicIconView::DynamicIconView(QQuickItem* parent) : IconTextureItem(parent) {}

void DynamicIconView::setIcon(const DynamicIcon& icon) { change(m_icon, icon, &DynamicIconView::iconChanged); }

void DynamicIconView::setArrowInner(const QColor& arrowInner)
{
    change(m_arrowInner, arrowInner, &DynamicIconView::arrowInnerChanged);
}

void DynamicIconView::setArrowOuter(const QColor& arrowOuter)
{
    change(m_arrowOuter, arrowOuter, &DynamicIconView::arrowOuterChanged);
}

void DynamicIconView::setSlotInner(const QColor& slotInner)
{
    change(m_slotInner, slotInner, &DynamicIconView::slotInnerChanged);
}

void DynamicIconView::setSlotOuter(const QColor& slotOuter)
{
    change(m_slotOuter, slotOuter, &DynamicIconView::slotOuterChanged);
}

QSGNode* DynamicIconView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const DynamicIcon icon = m_icon;
    const QColor colours[4] = {m_arrowInner, m_arrowOuter, m_slotInner, m_slotOuter};
    // One invalid colour is enough to choose the plain drawing: with three set and slotOuter unset
    // the item stays transparent.
    const bool coloured = colours[0].isValid() && colours[1].isValid() && colours[2].isValid() && colours[3].isValid();
    // The lambda refers to the locals above, so it must not be run after this method has returned.
    return textureNode(oldNode, [&](const QSize& size) {
        return coloured ? icon.image(size, colours[0], colours[1], colours[2], colours[3]) : icon.image(size);
    });
}

} // namespace Qorvane
