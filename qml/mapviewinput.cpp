// The map item's input: Qt's mouse, wheel and touch events handed to the engine screen, whose gesture handling
// pans, zooms, rotates and tilts the camera. Nothing is recognised here but the tap, by time alone.
#include "mapview.h"

#include "mapservicedata.h"
#include "xqmanager.h"

#include <API/Error.h>
#include <Platform/Math/SaturatingCast.h>

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace Qorvane {

namespace {

// The engine's pointer id of the mouse, apart from any touch point's.
constexpr long kMousePointer = -231;
// A press and release closer than this are a tap.
constexpr quint64 kTapMs = 250;

enum PointerKind { Down = 0, Move = 1, Up = 2 };

// Halves away from zero, as every rounded position of the item.
qor::XyType<int> Rounded(const QPointF& p)
{
    return {pz::SaturateToInt32(std::round(p.x())), pz::SaturateToInt32(std::round(p.y()))};
}

// The difference is taken unsigned: a release stamped before its press counts as long ago.
bool IsTap(quint64 release, quint64 press)
{
    return release - press < kTapMs;
}

} // namespace

void MapView::setGesturesEnabled(bool enabled)
{
    if (enabled == m_gesturesEnabled)
        return;
    m_gesturesEnabled = enabled;
    emit gesturesEnabledChanged(enabled);
}

void MapView::setAutoFocus(bool autoFocus)
{
    if (autoFocus == m_autoFocus)
        return;
    m_autoFocus = autoFocus;
    emit autoFocusChanged();
}

void MapView::takeFocus()
{
    if (m_autoFocus && !hasFocus())
        setFocus(true, Qt::MouseFocusReason);
}

// The screen stays the shared data's for the call; the lock keeps the render thread out of the engine.
void MapView::sendPointer(int kind, long id, const qor::XyType<int>& point)
{
    ServicesManagerLocker locker;
    if (qor::IScreen* screen = m_data->screen())
        qor::RecordResult(screen->HandleTouchEvent(static_cast<qor::ETouchEvent>(kind), id, point));
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    takeFocus();
    if (!m_gesturesEnabled) {
        QQuickFramebufferObject::mousePressEvent(event);
        return;
    }
    event->accept();
    m_pressTime = event->timestamp();
    sendPointer(Down, kMousePointer, Rounded(event->localPos()));
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_gesturesEnabled) {
        QQuickFramebufferObject::mouseMoveEvent(event);
        return;
    }
    event->accept();
    sendPointer(Move, kMousePointer, Rounded(event->localPos()));
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_gesturesEnabled) {
        QQuickFramebufferObject::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const qor::XyType<int> point = Rounded(event->localPos());
    // The cursor moves before the engine sees the pointer go up.
    if (IsTap(event->timestamp(), m_pressTime))
        setCursorPosition(QPointF(point.x, point.y));
    sendPointer(Up, kMousePointer, point);
}

void MapView::wheelEvent(QWheelEvent* event)
{
    if (!m_gesturesEnabled) {
        QQuickFramebufferObject::wheelEvent(event);
        return;
    }
    event->accept();
    // One axis, in eighths of a degree: the larger component, the vertical one on a tie.
    const QPoint angle = event->angleDelta();
    const int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    ServicesManagerLocker locker;
    if (qor::IScreen* screen = m_data->screen())
        qor::RecordResult(screen->ScrollEvent(delta, Rounded(event->position())));
}

void MapView::touchEvent(QTouchEvent* event)
{
    takeFocus();
    if (!m_gesturesEnabled) {
        QQuickFramebufferObject::touchEvent(event);
        return;
    }
    event->accept();
    const QList<QTouchEvent::TouchPoint>& points = event->touchPoints();
    // Only a one-finger touch is a tap. A second finger makes it a gesture for good: the last finger up comes
    // alone in its event, as quickly as a tap's.
    const bool single = points.size() == 1;
    if (!single && !points.isEmpty())
        m_multiTouch = true;
    for (const QTouchEvent::TouchPoint& point : points) {
        const qor::XyType<int> at{pz::SaturateToInt32(point.pos().x()), pz::SaturateToInt32(point.pos().y())};
        switch (point.state()) {
        case Qt::TouchPointPressed:
            if (single) {
                m_pressTime = event->timestamp();
                m_multiTouch = false;
            }
            sendPointer(Down, point.id(), at);
            break;
        case Qt::TouchPointMoved:
            sendPointer(Move, point.id(), at);
            break;
        case Qt::TouchPointReleased:
            if (single && !m_multiTouch && IsTap(event->timestamp(), m_pressTime))
                setCursorPosition(point.pos());
            sendPointer(Up, point.id(), at);
            break;
        default:
            break;
        }
    }
}

} // namespace Qorvane
