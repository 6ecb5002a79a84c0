// The API screen: creation (at once or on the render thread), the frame, rules and input.
#include <Engine/ApiImpl/ScreenImpl.h>

#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/FontRenderer.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/MainController.h>
#include <Sphere/ScreenController.h>
#include <Sphere/View.h>

#include <cstdlib>

namespace qorImpl {

namespace {

// A macro rather than a function, so that __FILE__ and __LINE__ name the place that logs.
#define SCREEN_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

// Half away from zero, then toward zero.
int Nearest(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// Only 1 and 2 are cast through; a host value such as 7 becomes CommonDisplay.
renderer::IFontRenderer::TDisplay DisplayOf(int hostType)
{
    return hostType == 1 || hostType == 2 ? static_cast<renderer::IFontRenderer::TDisplay>(hostType)
                                          : renderer::IFontRenderer::CommonDisplay;
}

// The cast is unchecked, so a view's custom data must be either null or a CCanvas pointer.
CCanvas* OwningCanvas(const pz::shared_ptr<View>& view)
{
    return view ? static_cast<CCanvas*>(view->GetCustomData()) : nullptr;
}

CMapView* MapViewOf(CCanvas* canvas)
{
    return canvas != nullptr ? canvas->AsMapView() : nullptr;
}

// A function-local static is initialised on first use, so the maker is ready whatever the order of
// static initialisation. All screens share it.
CScreen::TRendererMaker& RendererMaker()
{
    static CScreen::TRendererMaker maker = &renderer::IRenderer::ProduceModule;
    return maker;
}

} // namespace

// Null restores the default maker. Screens that already have a renderer keep it, since the maker
// is called only in InitInstance.
void CScreen::SetRendererMaker(TRendererMaker maker)
{
    RendererMaker() = maker != nullptr ? maker : &renderer::IRenderer::ProduceModule;
}

// Keeps the host locked for the length of the call and answers with the fallback if it is gone, so
// callers need no null test.
template <class R, class Call> R CScreen::AskHost(R fallback, Call call) const
{
    std::shared_ptr<qor::IOpenGLContext> hold;
    qor::IOpenGLContext* host = m_context.Lock(hold);
    return host != nullptr ? call(*host) : fallback;
}

// Does no work that can fail; InitInstance does that and can return a code.
CScreen::CScreen(qor::Listener<qor::IOpenGLContext> host) : m_context(std::move(host)) {}

CScreen::~CScreen()
{
    // Other threads' walks reach this screen through its controller: withdrawn first, which waits
    // for a walk inside it, so that none reaches it or its canvases while they go.
    if (pz::shared_ptr<::IScreen> controller = Controller())
        controller->SetCustomData(nullptr);
    // Made current before canvases are detached and the controller's screen is deleted, and
    // released only after both.
    m_context.MakeCurrent();
    // A canvas outliving its screen must not reach it again.
    CCanvas::DetachAllFrom(this);
    // A screen whose delayed creation never ran has no registration to remove.
    if (m_mainController && IsRegistered())
        m_mainController->DeleteScreen(m_screenId);
    m_mainController.reset();
    m_context.DoneCurrent();
    if (m_renderer != nullptr)
        m_renderer->ResetContext(true);
    m_renderThreadQueue.clear();
    // Goes before the renderer, because it was constructed with a pointer to it.
    delete m_fontRenderer;
    delete m_renderer;
}

std::pair<CScreen*, int> CScreen::Produce(qor::Listener<qor::IOpenGLContext> host)
{
    CScreen* screen = new CScreen(std::move(host));
    const int result = screen->InitInstance();
    // The destructor copes with a half-built screen, so a failure at any step of InitInstance can
    // be cleaned up by a plain delete.
    if (result != 0) {
        delete screen;
        return {nullptr, result};
    }
    return {screen, 0};
}

int CScreen::InitInstance()
{
    if (m_context.IsGone())
        return -15;
    // Success here means only that creation is queued: Produce hands out the screen, and a later
    // failure comes back from Render. If the delay is still required when the work runs, it queues
    // itself once more.
    if (m_context.IsDelayedInitRequired()) {
        // Runs on the render thread at the next Render; the screen stays unregistered until then.
        m_renderThreadQueue.push_back(pz::procedure<int>([this] { return InitInstance(); }));
        return 0;
    }
    SCREEN_LOG(eDebug).LogA("<%s><%s> Create screen begin (%p)", "SDK", PZ_FUNC_NAME, static_cast<void*>(this));

    const qor::RectType<int> viewport = AskHost(qor::RectType<int>{}, [](qor::IOpenGLContext& h) { return h.viewport(); });
    // The origin is kept at zero whatever the host's viewport says. With the host gone the size is
    // zero too.
    m_rect[0] = m_rect[1] = 0;
    m_rect[2] = viewport.width;
    m_rect[3] = viewport.height;

    m_mainController = SDK::GetSphereRender(true).first;
    if (!m_mainController)
        return -14;
    m_context.MakeCurrent();

    delete m_renderer;
    // The predicate tells the renderer whether it is on the render thread. It captures this, so
    // the renderer must not outlive the screen; the destructor deletes it.
    m_renderer = RendererMaker()(
        pz::function<bool>([this] { return m_context.GetRenderThread() == pz::System::GetThreadID(); }));
    // A screen without renderers can never register: that is a failed creation, not a success.
    if (m_renderer == nullptr) {
        m_mainController.reset();
        return -14;
    }
    renderer::IFontRenderer* fontRenderer = renderer::CFontRenderer::Produce();
    if (fontRenderer == nullptr || !fontRenderer->Construct(m_renderer)) {
        // A font renderer that failed to construct is still stored, so the destructor frees it.
        // Dropping the main controller makes Controller() return empty.
        delete m_fontRenderer;
        m_fontRenderer = fontRenderer;
        m_mainController.reset();
        return -14;
    }
    delete m_fontRenderer;
    m_fontRenderer = fontRenderer;

    bool changed = false;
    // Uses both renderers without null tests, so it can't move above their creation. The changed
    // flag matters only to ResetContext.
    ApplyDisplayParams(changed);
    m_renderer->BindFramebuffer(m_renderer->GetScreenFramebuffer());

    const int dpi = m_context.GetDpi();
    const float pixelRatio = AskHost(1.0f, [](qor::IOpenGLContext& h) { return h.getPixelRatio(); });
    MainController::TScreenRecord record =
        m_mainController->CreateScreen(static_cast<unsigned>(std::abs(m_rect[2] - m_rect[0])),
                                       static_cast<unsigned>(std::abs(m_rect[3] - m_rect[1])),
                                       static_cast<unsigned>(dpi), pixelRatio, m_renderer, m_fontRenderer);
    // The second value is either a positive screen id or a code. A 3 gives code 0 and id 3, while
    // -5 gives code -5.
    const int code = record.second <= 0 ? record.second : 0;
    if (record.first) {
        // Set before the screen is published below, so a walk from another thread doesn't find it
        // without its flip.
        record.first->SetVerticalFlip(GetVerticalFlip());
        m_screenId = static_cast<unsigned int>(record.second);
        // Last: from here the walks of other threads reach this screen.
        record.first->SetCustomData(this);
    }
    const int result = SDK::GetQorFromSphereError(code);
    if (result != 0) {
        m_mainController.reset();
        return result;
    }
    SCREEN_LOG(eInfo).LogA("<%s><%s> Create screen %u (%p), %u width, %u height, %u dpi", "SDK", PZ_FUNC_NAME,
                           m_screenId, static_cast<void*>(this), static_cast<unsigned>(m_rect[2]),
                           static_cast<unsigned>(m_rect[3]), static_cast<unsigned>(dpi));
    return 0;
}

void CScreen::ApplyDisplayParams(bool& changed)
{
    const qor::FontModifiers modifiers = m_context.GetFontModifiers();
    changed = m_fontRenderer->SetDisplayParams(DisplayOf(m_context.GetDisplayType()),
                                               pz::pair<float, bool>{modifiers.factor, modifiers.bold});
    m_renderer->SetTextureCustomScaleFactor(m_context.GetTextureScaleFactor());
}

pz::shared_ptr<::IScreen> CScreen::Controller() const
{
    // An unregistered screen yields an empty pointer, which callers must test. The returned
    // pointer holds the controller while they use it.
    if (!m_mainController || !IsRegistered())
        return {};
    return m_mainController->GetScreen(m_screenId).first;
}

void CScreen::Release()
{
    SCREEN_LOG(eInfo).LogA("<%s><%s> Release screen %u (%p)", "SDK", PZ_FUNC_NAME, m_screenId, static_cast<void*>(this));
    // The object is gone after this, so the caller must not touch it again. With the SDK no longer
    // valid, the call only logs.
    if (SDK::IsValid())
        delete this;
}

int CScreen::Render()
{
    // Recorded before the queue runs, because delayed creation hands the renderer a predicate that
    // compares against this thread.
    m_context.SetRenderThread(pz::System::GetThreadID());
    if (!m_renderThreadQueue.empty()) {
        // Returns before the swap, so the queued work stays in place.
        if (m_context.IsGone())
            return -2;
        // The queue may grow while it runs (a batch queuing more): run what was there.
        pz::deque<pz::procedure<int>> queue;
        queue.swap(m_renderThreadQueue);
        int result = 0;
        for (const pz::procedure<int>& work : queue) {
            // A failure doesn't stop the rest, and the last nonzero answer wins: 0, -14, 0 returns
            // -14.
            const int answer = work();
            if (answer != 0)
                result = answer;
        }
        queue.clear();
        if (result != 0)
            return result;
    }
    if (!IsUsable())
        return -2;
    // Tested after the queue, so delayed creation still completes under a rule that forbids
    // drawing.
    if (m_renderingRule == qor::ERR_NoRender)
        return -17;
    pz::shared_ptr<::IScreen> controller = Controller();
    // Nothing to draw is a success, and m_renderPending is left set so that a later tick tries
    // again.
    if (!controller || controller->GetViews().empty())
        return 0;

    // Cleared before drawing, so a NeedsRender made during the frame sets it again and isn't lost.
    m_renderPending = false;
    if (m_context.IsFirstFrame())
        SCREEN_LOG(eDebug).LogA("<%s><%s> First frame begin", "SDK", PZ_FUNC_NAME);
    if (!m_context.MakeCurrent())
        return -1;
    // Asked for at each frame rather than once, so a framebuffer the host has switched is picked
    // up.
    m_renderer->SetScreenFramebuffer(m_renderer->GetSystemActiveFrameBuffer());
    m_renderer->LoadDefaultState();
    m_renderer->BeginFrame(false);
    const uint32 framebuffer = m_renderer->GetActiveFramebuffer();

    // The comma expression discards the call's result and returns true, so the walk goes on to the
    // next view.
    IterateMapViews(pz::function<bool, CMapView*>([](CMapView* view) { return view->BeginRenderFrame(), true; }));
    const int code = controller->Render();
    // Even on an error the host gets its binding back and the frame is closed.
    m_renderer->SetActiveFramebuffer(framebuffer);
    m_renderer->EndFrame();
    const bool released = m_context.DoneCurrent();
    // A drawing error takes precedence over a failed release of the context. EndRenderFrame is
    // reached only when both succeeded, so a view can see a begin without an end.
    if (code != 0)
        return SDK::GetQorFromSphereError(code);
    if (!released)
        return -1;
    IterateMapViews(pz::function<bool, CMapView*>([](CMapView* view) { return view->EndRenderFrame(), true; }));
    if (m_context.IsFirstFrame()) {
        m_context.SetFirstFrame(false);
        SCREEN_LOG(eDebug).LogA("<%s><%s> First frame end", "SDK", PZ_FUNC_NAME);
    }
    return 0;
}

// Under the host rule the request goes straight to the host. Otherwise it only raises a flag,
// which RenderPendingScreens acts on for screens drawn on tick.
void CScreen::NeedsRender()
{
    if (m_renderingRule == qor::ERR_Host)
        AskHost(false, [](qor::IOpenGLContext& h) { return h.needsRender(); });
    else
        m_renderPending = true;
}

void CScreen::RenderPendingScreens()
{
    IterateScreenServices(pz::function<bool, CScreen*>([](CScreen* screen) {
        if (screen->GetRenderingRule() == qor::ERR_OnTick && screen->m_renderPending)
            screen->Render();
        return true;
    }));
}

int CScreen::SetRenderingRule(qor::ERenderRule rule)
{
    if (!IsUsable())
        return -2;
    if (rule == m_renderingRule)
        return 0;
    switch (rule) {
    // Raised so that the first tick under the new rule draws a frame.
    case qor::ERR_OnTick: m_renderPending = true; break;
    case qor::ERR_NoRender:
        m_renderPending = false;
        m_renderingRule = rule;
        return 0;
    case qor::ERR_Host: break;
    // An unknown value leaves the current rule untouched.
    default: return -15;
    }
    SCREEN_LOG(eInfo).LogA("<%s><%s> Screen %u with rule %u!", "SDK", PZ_FUNC_NAME, m_screenId, static_cast<unsigned>(rule));
    m_renderingRule = rule;
    return 0;
}

void CScreen::ResetContext(bool contextLost)
{
    if (!IsUsable())
        return;
    // A lost context resets the renderer before the views refresh. Otherwise only the host's
    // display settings are read again, and views are told only if the font settings changed.
    if (contextLost) {
        m_renderer->ResetContext(false);
        IterateMapViews(pz::function<bool, CMapView*>([](CMapView* view) { return view->RefreshView(), true; }));
    } else {
        bool changed = false;
        ApplyDisplayParams(changed);
        if (changed)
            IterateMapViews(pz::function<bool, CMapView*>(
                [](CMapView* view) { return view->NotifyParentScreenContextReset(), true; }));
    }
    NeedsRender();
    SCREEN_LOG(eInfo).LogA("<%s><%s> Screen %u reset context, context lost %d!", "SDK", PZ_FUNC_NAME, m_screenId,
                           contextLost ? 1 : 0);
}

int CScreen::Resize(const qor::SizeType<int>& size)
{
    if (!IsUsable())
        return -2;
    m_context.MakeCurrent();
    m_rect[2] = size.width;
    m_rect[3] = size.height;
    // This code stands if the screen has no controller.
    int result = -1;
    if (pz::shared_ptr<::IScreen> controller = Controller()) {
        // The new ratio is set ahead of the resize, so the controller already has it when the size
        // changes.
        controller->SetPixelRatio(AskHost(1.0f, [](qor::IOpenGLContext& h) { return h.getPixelRatio(); }));
        result = SDK::GetQorFromSphereError(
            controller->ResizeScreen(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height)));
    }
    // The viewport and the views follow only a resize the controller accepted.
    if (result == 0) {
        m_renderer->SetViewport(0, 0, m_rect[2], m_rect[3]);
        IterateMapViews(pz::function<bool, CMapView*>([](CMapView* view) { return view->ScreenResized(), true; }));
    }
    m_context.DoneCurrent();
    return result;
}

qor::RectType<int> CScreen::GetViewport() const
{
    return {m_rect[0], m_rect[1], m_rect[2] - m_rect[0], m_rect[3] - m_rect[1]};
}

int CScreen::HandleTouchEvent(qor::ETouchEvent event, long pointerId, const qor::XyType<int>& point)
{
    pz::shared_ptr<::IScreen> controller = IsUsable() ? Controller() : nullptr;
    if (!controller)
        return -2;
    // The controller's origin is the bottom left.
    const int height = std::abs(m_rect[3] - m_rect[1]);
    // With a height of 600, a host y of 10 becomes 590.
    return SDK::GetQorFromSphereError(controller->HandleTouchEvent(
        static_cast<TTchEvt>(event), pointerId, static_cast<unsigned>(point.x), static_cast<unsigned>(height - point.y)));
}

int CScreen::ScrollEvent(int delta, const qor::XyType<int>& point)
{
    pz::shared_ptr<::IScreen> controller = IsUsable() ? Controller() : nullptr;
    if (!controller)
        return -2;
    // Flips y in the same way as HandleTouchEvent.
    const int height = std::abs(m_rect[3] - m_rect[1]);
    return SDK::GetQorFromSphereError(controller->ScrollEvent(static_cast<float>(delta), static_cast<unsigned>(point.x),
                                                              static_cast<unsigned>(height - point.y)));
}

CCanvas* CScreen::HitTestCanvas(const qor::XyType<int>& point)
{
    pz::shared_ptr<::IScreen> controller = IsUsable() ? Controller() : nullptr;
    if (!controller)
        return nullptr;
    pz::shared_ptr<IView> view = controller->HitTest(static_cast<unsigned>(point.x), static_cast<unsigned>(point.y));
    return view ? static_cast<CCanvas*>(view->GetCustomData()) : nullptr;
}

CCanvas* CScreen::HitTestCanvas(const qor::XyType<float>& point)
{
    // The point is a fraction of the screen: 0.5 on a width of 1080 gives pixel 540.
    const qor::XyType<int> pixel{Nearest(std::abs(m_rect[2] - m_rect[0]) * double(point.x)),
                                 Nearest(std::abs(m_rect[3] - m_rect[1]) * double(point.y))};
    return HitTestCanvas(pixel);
}

qor::ICanvas* CScreen::HitTest(const qor::XyType<int>& point) { return HitTestCanvas(point); }
qor::ICanvas* CScreen::HitTest(const qor::XyType<float>& point) { return HitTestCanvas(point); }

int CScreen::GetDPI() const
{
    pz::shared_ptr<::IScreen> controller = IsUsable() ? Controller() : nullptr;
    // Zero means there is no controller to ask, not a real density.
    return controller ? controller->GetDPI() : 0;
}

double CScreen::GetPixelRatio() const
{
    pz::shared_ptr<::IScreen> controller = IsUsable() ? Controller() : nullptr;
    return controller ? controller->GetPixelRatio() : 0.0;
}

double CScreen::GetIconsScaleFactor() const
{
    // Without a renderer the neutral factor 1.0 is returned.
    return m_renderer != nullptr ? m_renderer->GetTextureCustomScaleFactor() : 1.0;
}

// The result points into this screen and is overwritten by the next call, so copy it to keep it.
// It is null until a font renderer exists.
const qor::FontModifiers* CScreen::GetFontModifiers() const
{
    if (m_fontRenderer == nullptr)
        return nullptr;
    const pz::pair<double, bool> custom = m_fontRenderer->GetCustomModifiers();
    m_fontModifiers.factor = static_cast<float>(custom.first);
    m_fontModifiers.bold = custom.second;
    return &m_fontModifiers;
}

bool CScreen::GetVerticalFlip() const
{
    return AskHost(false, [](qor::IOpenGLContext& h) { return h.getVerticalFlip(); });
}

void CScreen::RemoveCanvas(unsigned int viewId)
{
    pz::shared_ptr<::IScreen> controller = Controller();
    if (!controller)
        return;
    controller->DeleteView(viewId);
    // Checked after the deletion, so removing the last view also resets the renderer.
    if (controller->GetViews().empty() && m_renderer != nullptr)
        m_renderer->ResetContext(true);
}

void CScreen::IterateScreenServices(pz::function<bool, CScreen*> action)
{
    pz::shared_ptr<MainController> core = SDK::GetSphereRender(true).first;
    if (!core)
        return;
    for (const auto& entry : core->GetScreens()) {
        if (!entry.second)
            continue;
        // Lives through the action, so the screen can't be withdrawn by its destructor while the
        // action uses it.
        const ScreenController::OwnerHold owner(*entry.second);
        CScreen* screen = static_cast<CScreen*>(owner.Get());
        // A controller without an owner is skipped, and an action returning false ends the whole
        // walk.
        if (screen != nullptr && !action(screen))
            return;
    }
}

CScreen* CScreen::GetPrimaryScreen()
{
    CScreen* primary = nullptr;
    // Returning false stops the walk at the first screen found. Its hold ends there, so the caller
    // must know that the screen stays alive.
    IterateScreenServices(pz::function<bool, CScreen*>([&primary](CScreen* screen) { return primary = screen, false; }));
    return primary;
}

CMapView* CScreen::GetPrimaryMapView()
{
    pz::shared_ptr<MainController> core = SDK::GetSphereRender(false).first;
    if (!core)
        return nullptr;
    for (const auto& entry : core->GetScreens()) {
        if (!entry.second || entry.second->GetViews().empty())
            continue;
        // Only the first view of each screen is looked at; if it isn't a map view, the next screen
        // is tried.
        if (CMapView* view = MapViewOf(OwningCanvas(entry.second->GetViews().begin()->second)))
            return view;
    }
    return nullptr;
}

CScreen* CScreen::GetScreenOf(const CMapView* view)
{
    // A runtime-checked cast: null, or a map view that isn't a CCanvas, gives no screen.
    const CCanvas* canvas = dynamic_cast<const CCanvas*>(view);
    return canvas != nullptr ? canvas->GetScreen() : nullptr;
}

// False means that the action stopped the walk. A screen without a controller counts as fully
// walked and gives true.
template <class Action> bool CScreen::ForEachCanvas(const Action& action) const
{
    pz::shared_ptr<::IScreen> controller = IsUsable() ? Controller() : nullptr;
    if (!controller)
        return true;
    for (const auto& entry : controller->GetViews()) {
        CCanvas* canvas = OwningCanvas(entry.second);
        if (canvas != nullptr && !action(canvas))
            return false;
    }
    return true;
}

bool CScreen::IterateMapViews(pz::function<bool, CMapView*> action) const
{
    return ForEachCanvas([&action](CCanvas* canvas) {
        CMapView* view = MapViewOf(canvas);
        // A canvas that isn't a map view answers true, so it is passed over without ending the
        // walk.
        return view == nullptr || action(view);
    });
}

bool CScreen::IterateCanvases(pz::function<bool, CCanvas*> action) const
{
    return ForEachCanvas([&action](CCanvas* canvas) { return action(canvas); });
}

// The action can still stop the walk by returning false, but the caller isn't told.
void CScreen::IterateCanvases(std::function<bool(qor::ICanvas*)> action) const
{
    ForEachCanvas([&action](CCanvas* canvas) { return action(canvas); });
}

} // namespace qorImpl
