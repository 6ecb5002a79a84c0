#pragma once
// The API canvas: an area of a screen, placed by fractions of it, that owns one view of the
// screen's controller and reports to the application's listener. The base of the map views.
// No lock of its own: every call comes under the global SDK lock.
#include <API/Canvas.h>
#include <Engine/ApiImpl/CanvasListener.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Sphere/ITouchControllerObserver.h>

class IView;
class MainController;

namespace pz {
class Offscreen;
}

namespace qorImpl {

class CMapView;

class CCanvas : public virtual qor::ICanvas {
public:
    // The observer the canvas registers with its view's touch controller: every gesture goes to
    // the listener holder as the matching listener call. Nothing is answered to the controller.
    class CTouchControllerListener : public ITouchControllerObserver, public pzAlloc {
    public:
        explicit CTouchControllerListener(CanvasListener listener) : m_listener(std::move(listener)) {}

        void OnPointerDown(long id, pz::Vec2<int> position) override;
        void OnPointerMove(long id, pz::Vec2<int> position) override;
        void OnPointerUp(long id, pz::Vec2<int> position) override;
        void OnAllPointersUp() override;
        void OnTouch(pz::Vec2<int> position) override;
        void OnLongDown(pz::Vec2<int> position) override;
        void OnDoubleTouch(pz::Vec2<int> position) override;
        void OnTwoPointersTouch(pz::Vec2<int> midpoint) override;
        void OnTwoPointersDoubleTouch(pz::Vec2<int> midpoint) override;
        // The press point is not passed on.
        void OnMove(pz::Vec2<int> down, pz::Vec2<int> previous, pz::Vec2<int> current) override;
        void OnTouchMove(pz::Vec2<int> previous, pz::Vec2<int> current) override;
        void OnSwipe(int dx, int dy, double speed) override;
        void StopSwipe() override;
        void OnPinchSwipe(pz::Vec2<int> centre, double zoomDirection, double rotationSpeed) override;
        // The two press points are not passed on.
        void OnPinch(pz::Vec2<int> downL, pz::Vec2<int> downH, pz::Vec2<int> previousL, pz::Vec2<int> previousH,
                     pz::Vec2<int> currentL, pz::Vec2<int> currentH, pz::Vec2<int> pivot) override;
        void OnShove(double value, pz::Vec2<int> down, pz::Vec2<int> previous, pz::Vec2<int> current) override;
        void OnTouchPinch(pz::Vec2<int> previousL, pz::Vec2<int> previousH, pz::Vec2<int> currentL,
                          pz::Vec2<int> currentH) override;

        // The holder, for a map view to set its hook listener in.
        CanvasListener& GetCanvasListener() { return m_listener; }

    private:
        CanvasListener m_listener;
    };

    explicit CCanvas(qor::Listener<qor::ICanvasListener> listener = {});
    ~CCanvas() override;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    // A plain canvas and 0; null and -14 when it cannot be initialised.
    static std::pair<CCanvas*, int> Produce(qor::Listener<qor::ICanvasListener> listener);

    // The screen must be an engine screen (-15 otherwise). While GL work must wait for the
    // screen's render thread the attachment is queued there and answers 0; the real answer is the
    // screen's next Render's. -1 when the screen has no controller.
    int AttachRenderingArea(const qor::IScreen& screen, qor::RectType<float> area) override;
    void DetachRenderingArea() override;
    bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action) override;
    int Resize(float left, float top, float right, float bottom) override;
    CScreen* GetScreen() const override { return m_screen; }
    // The map view this canvas is, without a cross-cast on every walk over a screen's views.
    virtual CMapView* AsMapView() { return nullptr; }
    qor::RectType<int> GetViewport() const override { return GetViewport(true, false); }
    qor::RectType<float> GetViewportF() const override;
    void Release() override;

    virtual bool Init();
    // Attached to a live, registered screen with a view.
    virtual bool IsValid() const;
    // The screen's size changed: a frame is asked for and the listener told the new viewport.
    virtual void ScreenResized();
    // Hooks around a capture; nothing in a plain canvas. EndCapture follows every BeginCapture.
    virtual void BeginCapture() const {}
    virtual void EndCapture() const {}

    // Draws the whole screen once and hands the rect of it (framebuffer pixels, origin at the top
    // left of the renderer's viewport; all zeros: the whole viewport) to consumer as an image whose
    // first row is the top. The consumer's answer; 0 without capturing on a canvas that is not
    // attached; -1 when the host refuses its context; -14 without pixel memory; -15 for a negative
    // size.
    int CaptureAsImage(pz::function<int, pz::Offscreen&> consumer, const qor::RectType<int>& rect) const;
    // A JPEG file of quality 80: 0, or the system I/O error code.
    int CaptureAsImage(const qor::IString& path, const qor::RectType<int>& rect) override;
    // JPEG bytes of quality 80 given to out: 0, or -14 when they cannot be written.
    int CaptureAsImage(qor::IDataBuffer& out, const qor::RectType<int>& rect) override;
    // A new icon of the image, owned by the caller: 0, or -14 when none can be made.
    int CaptureAsImage(qor::IIcon*& out, const qor::RectType<int>& rect) override;

    // In screen pixels (times the pixel ratio with physicalPixels); the origin at the bottom left
    // with flipY, else at the top left. (0, 0, 0, 0) without a screen.
    qor::RectType<int> GetViewport(bool flipY, bool physicalPixels) const;
    // A screen rectangle or point (origin at the top left) relative to the canvas's viewport; with
    // clip the rectangle is first cut to the viewport. The origin taken off is GetViewport()'s: the
    // area's fractions run bottom-up, as the views' GL viewports, so the flipped rows are where the
    // canvas stands counted from the screen's top.
    pz::Envelope<int> ScreenToViewport(const qor::RectType<int>& rect, bool clip) const;
    pz::Vec2<int> ScreenToViewport(const qor::XyType<int>& point) const;
    IView* GetSphereView() const { return m_view.get(); }
    // The screen's values; 0 without a screen.
    int GetDPI() const;
    double GetPixelRatio() const;
    void NotifyNeedsRender();
    // Queues work for the screen's render thread. The work is dropped, and false answered, when the
    // canvas has no screen or no API handle; it never runs once the handle is gone (the batch then
    // answers -39).
    bool AddDelayedInitBatch(pz::procedure<int> work);

    // The screen is being destroyed: every canvas pointing at it, attached or attaching, lets go.
    static void DetachAllFrom(const CScreen* screen);

protected:
    // The engine screen that an attach to area of screen goes to; null with refusal -15 for an
    // area off the screen (left and top in [0, 1), right and bottom in (0, 1]) or a screen that is
    // not the engine's, -35 when the canvas's view already shows that area there.
    CScreen* PlacedScreen(const qor::IScreen& screen, qor::RectType<float> area, int& refusal) const;

    CScreen* m_screen = nullptr;
    pz::shared_ptr<IView> m_view;
    unsigned int m_screenId = ~0u;
    unsigned int m_viewId = ~0u;
    float m_area[4] = {0, 0, 0, 0};
    CTouchControllerListener* m_touchListener = nullptr;
    pz::shared_ptr<MainController> m_mainController;
    CanvasListener m_listener;

private:
    void Render(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    void ForgetScreen();
    // The screen whose controller holds m_view; null without a view.
    CScreen* ScreenOfView() const;
};

} // namespace qorImpl
