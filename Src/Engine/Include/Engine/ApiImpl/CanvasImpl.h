#pragma once
// The API canvas: an area of a screen, placed by fractions of it, that owns one view of the
// screen's controller and reports to the application's listener. The base of the map views.
// No lock of its own: every call comes under the global SDK lock.
#include <API/Canvas.h>
#include <Engine/ApiImpl/CanvasListener.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Sphere/ITouchControllerObserver.h>

class IView;
class MainController;

namespace qorImpl {

class CCanvas : public virtual qor::ICanvas {
public:
    // The observer the canvas registers with its view's touch controller.
    class CTouchControllerListener : public ITouchControllerObserver {
    public:
        explicit CTouchControllerListener(CanvasListener listener) : m_listener(std::move(listener)) {}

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
    qor::RectType<int> GetViewport() const override { return GetViewport(true, false); }
    qor::RectType<float> GetViewportF() const override;
    void Release() override;

    virtual bool Init();
    // Attached to a live, registered screen with a view.
    virtual bool IsValid() const;
    // The screen's size changed: a frame is asked for and the listener told the new viewport.
    virtual void ScreenResized();
    // Hooks around a capture; nothing in a plain canvas.
    virtual void BeginCapture() {}
    virtual void EndCapture() {}

    // In screen pixels (times the pixel ratio with physicalPixels); the origin at the bottom left
    // with flipY, else at the top left. (0, 0, 0, 0) without a screen.
    qor::RectType<int> GetViewport(bool flipY, bool physicalPixels) const;
    // A screen rectangle or point relative to the canvas's viewport; with clip the rectangle is
    // first cut to the viewport.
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
