#pragma once
// The API screen: one host GL surface with its renderers and its screen controller in the
// rendering core, the entry of every frame and of the surface's input. Canvases are its views.
// No lock of its own: every call comes under the global SDK lock.
#include <API/Canvas.h>
#include <API/Screen.h>
#include <Engine/ApiImpl/OpenGLContext.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>

class IScreen;
class MainController;

namespace renderer {
class IFontRenderer;
class IRenderer;
} // namespace renderer

namespace qorImpl {

class CCanvas;
class CMapView;

class CScreen : public qor::IScreen, public pz::enable_shared_from_this<CScreen> {
public:
    explicit CScreen(qor::Listener<qor::IOpenGLContext> host = {});
    ~CScreen() override;
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    // The new screen and 0; null and the creation's code on failure (-15 without a host, -14
    // without a rendering core or renderers). A host that wants delayed initialisation gets 0 and
    // a screen that registers at its first Render.
    static std::pair<CScreen*, int> Produce(qor::Listener<qor::IOpenGLContext> host);
    // The creation step; queued to the render thread when GL work must wait for it.
    int InitInstance();

    int SetRenderingRule(qor::ERenderRule rule) override;
    qor::ERenderRule GetRenderingRule() const override { return m_renderingRule; }
    int Resize(const qor::SizeType<int>& size) override;
    int HandleTouchEvent(qor::ETouchEvent event, long pointerId, const qor::XyType<int>& point) override;
    int ScrollEvent(int delta, const qor::XyType<int>& point) override;
    qor::RectType<int> GetViewport() const override;
    int Render() override;
    void NeedsRender() override;
    qor::ICanvas* HitTest(const qor::XyType<int>& point) override;
    qor::ICanvas* HitTest(const qor::XyType<float>& point) override;
    CCanvas* HitTestCanvas(const qor::XyType<int>& point);
    CCanvas* HitTestCanvas(const qor::XyType<float>& point);
    void ResetContext(bool contextLost) override;
    qor::Listener<qor::IOpenGLContext> GetOpenGLContext() const override { return m_context.GetListener(); }
    void IterateCanvases(std::function<bool(qor::ICanvas*)> action) const override;
    void Release() override;

    // What makes a surface's renderer: the GL back end's ProduceModule unless replaced (null puts
    // it back), so that the order of a frame's renderer calls can be watched without GL.
    using TRendererMaker = renderer::IRenderer* (*)(pz::function<bool> isRenderThread);
    static void SetRendererMaker(TRendererMaker maker);

    // Renders every screen under rule 1 with a frame pending (the SDK's per-tick work).
    static void RenderPendingScreens();
    // Every registered screen; stops when the action answers false.
    static void IterateScreenServices(pz::function<bool, CScreen*> action);
    // Stops and answers false when the action does; true otherwise and while unregistered.
    bool IterateMapViews(pz::function<bool, CMapView*> action) const;
    bool IterateCanvases(pz::function<bool, CCanvas*> action) const;

    // The first registered screen in id order; null when none.
    static CScreen* GetPrimaryScreen();
    // The map view of the first screen whose first view (lowest id) belongs to one; null when none.
    static CMapView* GetPrimaryMapView();
    // The screen that shows view through its canvas; null when it is on none.
    static CScreen* GetScreenOf(const CMapView* view);

    // The screen controller's density; 0 while unregistered or without a host.
    virtual int GetDPI() const;
    // 0 while unregistered or without a host.
    double GetPixelRatio() const;
    // The texture scale the renderer applies; 1.0 without a renderer.
    virtual double GetIconsScaleFactor() const;
    // The font renderer's custom modifiers; null without a font renderer.
    virtual const qor::FontModifiers* GetFontModifiers() const;
    bool GetVerticalFlip() const;
    // The GL renderer the screen draws with; null until registered.
    virtual renderer::IRenderer* GetRenderer() const { return m_renderer; }

    // Called by a canvas that detaches; the last one takes the surface's GL objects with it.
    void RemoveCanvas(unsigned int viewId);
    // Work for the render thread before the next frame.
    void AddRenderThreadWork(pz::procedure<int> work) { m_renderThreadQueue.push_back(std::move(work)); }
    // Whether work waits for the render thread (a deferred attach among it).
    bool HasRenderThreadWork() const { return !m_renderThreadQueue.empty(); }
    // The GPU text renderer the screen draws with; null until registered.
    renderer::IFontRenderer* GetFontRenderer() const { return m_fontRenderer; }
    bool IsRegistered() const { return m_screenId != kUnregistered; }
    unsigned int GetScreenId() const { return m_screenId; }
    const OpenGLContext& GetContext() const { return m_context; }

private:
    static constexpr unsigned int kUnregistered = ~0u;

    // Unregistered or host gone: the operations that need both answer -2.
    bool IsUsable() const { return IsRegistered() && !m_context.IsGone(); }
    pz::shared_ptr<::IScreen> Controller() const;
    // Calls action with the owning canvas of every view in view-id order; false when it stopped.
    // A template: the walk runs once per view of every notice, an indirect call apiece would show.
    template <class Action> bool ForEachCanvas(const Action& action) const;
    void ApplyDisplayParams(bool& changed);
    // The host's answer, or fallback without a host.
    template <class R, class Call> R AskHost(R fallback, Call call) const;

    pz::shared_ptr<MainController> m_mainController;
    int m_rect[4] = {0, 0, 0, 0};
    OpenGLContext m_context;
    renderer::IRenderer* m_renderer = nullptr;
    renderer::IFontRenderer* m_fontRenderer = nullptr;
    qor::ERenderRule m_renderingRule = qor::ERR_Host;
    bool m_renderPending = false;
    unsigned int m_screenId = kUnregistered;
    // A deque: a postponed view queues one repetition per setter, one at a time, and a vector
    // moved every queued procedure again at each of its 1000-element steps.
    pz::deque<pz::procedure<int>> m_renderThreadQueue;
    mutable qor::FontModifiers m_fontModifiers;
};

} // namespace qorImpl
