#include "dynamiciconview.h"

#include "iconview.h"

namespace Qorvane {

DynamicIconView::DynamicIconView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(QQuickItem::ItemHasContents);
    setSize(QSizeF(64, 64));
}

void DynamicIconView::setIcon(const DynamicIcon& icon)
{
    if (icon == m_icon)
        return;
    m_textureWidth = m_textureHeight = -1;
    m_icon = icon;
    emit iconChanged(m_icon);
    update();
}

void DynamicIconView::setColour(QColor& field, const QColor& colour, void (DynamicIconView::*changed)(const QColor&))
{
    if (field == colour)
        return;
    field = colour;
    emit(this->*changed)(field);
    m_textureWidth = m_textureHeight = -1;
    update();
}

void DynamicIconView::setArrowInner(const QColor& arrowInner)
{
    setColour(m_arrowInner, arrowInner, &DynamicIconView::arrowInnerChanged);
}

void DynamicIconView::setArrowOuter(const QColor& arrowOuter)
{
    setColour(m_arrowOuter, arrowOuter, &DynamicIconView::arrowOuterChanged);
}

void DynamicIconView::setSlotInner(const QColor& slotInner)
{
    setColour(m_slotInner, slotInner, &DynamicIconView::slotInnerChanged);
}

void DynamicIconView::setSlotOuter(const QColor& slotOuter)
{
    setColour(m_slotOuter, slotOuter, &DynamicIconView::slotOuterChanged);
}

QSGNode* DynamicIconView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const DynamicIcon icon = m_icon;
    const QColor colours[4] = {m_arrowInner, m_arrowOuter, m_slotInner, m_slotOuter};
    const bool coloured = colours[0].isValid() && colours[1].isValid() && colours[2].isValid() && colours[3].isValid();
    return iconTextureNode(*this, oldNode, m_textureWidth, m_textureHeight, [&](const QSize& size) {
        return coloured ? icon.image(size, colours[0], colours[1], colours[2], colours[3]) : icon.image(size);
    });
}

} // namespace Qorvane
