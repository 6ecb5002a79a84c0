// The canvas's touch-controller observer: each recognised gesture becomes the matching canvas
// listener call, told to the application's listener and then to the hook listener.
#include <Engine/ApiImpl/CanvasImpl.h>

namespace qorImpl {

namespace {

// The same two int32 values, the listener's point type.
qor::XyType<int> Xy(const pz::Vec2<int>& p) { return {p.x, p.y}; }

} // namespace

using Observer = CCanvas::CTouchControllerListener;

// The lambda captures id and p by reference, so it is valid only until this method returns: Notify
// has to run it during the call. The other methods here that capture rely on the same rule.
void Observer::OnPointerDown(long id, pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onPointerDown(id, Xy(p)); });
}

void Observer::OnPointerMove(long id, pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onPointerMove(id, Xy(p)); });
}

void Observer::OnPointerUp(long id, pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onPointerUp(id, Xy(p)); });
}

// No id or position comes with this event, so the lambda captures nothing; the listener's name for
// it is onAllTouchesUp.
void Observer::OnAllPointersUp()
{
    m_listener.Notify([](qor::ICanvasListener& l) { l.onAllTouchesUp(); });
}

void Observer::OnTouch(pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onTouch(Xy(p)); });
}

void Observer::OnLongDown(pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onLongDown(Xy(p)); });
}

void Observer::OnDoubleTouch(pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onDoubleTouch(Xy(p)); });
}

// One point stands for both pointers: the listener gets the single position p and no pointer ids.
void Observer::OnTwoPointersTouch(pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onTwoTouches(Xy(p)); });
}

void Observer::OnTwoPointersDoubleTouch(pz::Vec2<int> p)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onTwoDoubleTouches(Xy(p)); });
}

// The unnamed first point is dropped, because onMove takes just the step from previous to current.
// OnShove, by contrast, does forward its down point.
void Observer::OnMove(pz::Vec2<int>, pz::Vec2<int> previous, pz::Vec2<int> current)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onMove(Xy(previous), Xy(current)); });
}

// Kept apart from OnMove: it has no extra first point and ends in a different listener call.
void Observer::OnTouchMove(pz::Vec2<int> previous, pz::Vec2<int> current)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onTouchMove(Xy(previous), Xy(current)); });
}

// dx and dy are plain numbers, not a position, so they go through without Xy.
void Observer::OnSwipe(int dx, int dy, double speed)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onSwipe(dx, dy, speed); });
}

void Observer::StopSwipe()
{
    m_listener.Notify([](qor::ICanvasListener& l) { l.stopSwipe(); });
}

void Observer::OnPinchSwipe(pz::Vec2<int> centre, double zoomDirection, double rotationSpeed)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onPinchSwipe(Xy(centre), zoomDirection, rotationSpeed); });
}

// Seven points arrive and five go on: the two unnamed ones are dropped, and the previous pair, the
// current pair and the pivot keep their order. All are the same type, so a swapped pair would
// still compile.
void Observer::OnPinch(pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int> previousL, pz::Vec2<int> previousH,
                       pz::Vec2<int> currentL, pz::Vec2<int> currentH, pz::Vec2<int> pivot)
{
    m_listener.Notify([&](qor::ICanvasListener& l) {
        l.onPinch(Xy(previousL), Xy(previousH), Xy(currentL), Xy(currentH), Xy(pivot));
    });
}

void Observer::OnShove(double value, pz::Vec2<int> down, pz::Vec2<int> previous, pz::Vec2<int> current)
{
    m_listener.Notify([&](qor::ICanvasListener& l) { l.onShove(value, Xy(down), Xy(previous), Xy(current)); });
}

// Like OnPinch but with no pivot, so the listener gets just the previous and current pairs.
void Observer::OnTouchPinch(pz::Vec2<int> previousL, pz::Vec2<int> previousH, pz::Vec2<int> currentL,
                            pz::Vec2<int> currentH)
{
    m_listener.Notify([&](qor::ICanvasListener& l) {
        l.onTouchPinch(Xy(previousL), Xy(previousH), Xy(currentL), Xy(currentH));
    });
}

} // namespace qorImpl
