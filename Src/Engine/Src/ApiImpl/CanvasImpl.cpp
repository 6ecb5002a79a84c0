// The API canvas: placement on a screen (at once or on its render thread), its view's drawing
// callback, the conversions between screen and canvas pixels and the render-thread batches.
#include <Engine/ApiImpl/CanvasImpl.h>

#include <Engine/ApiImpl/SDKImpl.h>

#include <Platform/IO/Log.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qorImpl {

namespace {

// Ties an API canvas to a view inside an engine screen. Attaching checks the area, leaves the
// previous screen, creates the view and hooks up drawing and touch; if the context still awaits
// delayed initialisation, the same call is queued for the render thread instead. The view's
// callback then leads through Render to the listener's onRender. The area is kept as four edge
// fractions of the screen, from which pixel rectangles are computed on demand. A list of living
// canvases lets a departing screen make those that refer to it drop their pointers.
#define CANVAS_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

// Marks a canvas that has no view or screen id in the engine.
constexpr unsigned int kNoId = ~0u;

// Every canvas alive, so that a screen going away can reach those that point at it.
std::vector<CCanvas*>& Canvases()
{
    static std::vector<CCanvas*> canvases;
    return canvases;
}

// Half away from zero, then toward zero, in the precision of v.
template <class T> int Nearest(T v) { return static_cast<int>(v < 0 ? v - T(0.5) : v + T(0.5)); }

// Range for a left or top edge: 0 is allowed, 1 is not, as nothing would remain beyond it. A NaN
// fails the comparisons and is rejected.
bool InHalfOpen(float v) { return v >= 0.f && v < 1.f; }
// Range for a right or bottom edge: 1 is allowed, 0 is not.
bool InUpperClosed(float v) { return v > 0.f && v <= 1.f; }

} // namespace

CCanvas::CCanvas(qor::Listener<qor::ICanvasListener> listener) : m_listener(std::move(listener))
{
    Canvases().push_back(this);
}

CCanvas::~CCanvas()
{
    // Only this class's own detachment: a derived one is gone by now.
    CCanvas::DetachRenderingArea();
    m_mainController.reset();
    m_listener.Reset();
    // Detaching keeps the view if its screen or context was already gone, so it is let go here,
    // ahead of the touch listener that was registered with it.
    m_view.reset();
    delete m_touchListener;
    std::vector<CCanvas*>& canvases = Canvases();
    canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
}

std::pair<CCanvas*, int> CCanvas::Produce(qor::Listener<qor::ICanvasListener> listener)
{
    CCanvas* canvas = new CCanvas(std::move(listener));
    if (!canvas->Init()) {
        // The destructor also takes the canvas back out of the list its constructor entered it in.
        delete canvas;
        return {nullptr, -14};
    }
    return {canvas, 0};
}

// Can run again on an attached canvas: the new touch listener is built and registered before the
// old one is deleted.
bool CCanvas::Init()
{
    CTouchControllerListener* made = new CTouchControllerListener(m_listener);
    if (made == nullptr)
        return false;
    // An attached view must not keep calling the observer that goes.
    if (m_view) {
        m_view->UnregisterTouchEventListener(m_touchListener);
        m_view->RegisterTouchEventListener(made);
    }
    delete m_touchListener;
    m_touchListener = made;
    return true;
}

void CCanvas::Release()
{
    CANVAS_LOG(eInfo).LogA("<%s><%s> Canvas deleted (%p)", "SDK", PZ_FUNC_NAME, static_cast<void*>(this));
    // With the SDK no longer valid the canvas is left undeleted.
    if (SDK::IsValid())
        delete this;
}

int CCanvas::AttachRenderingArea(const qor::IScreen& screen, qor::RectType<float> area)
{
    // The caller gives origin and size, the rest of the class works with edges: {0.5, 0, 0.5, 1}
    // becomes 0.5, 0, 1, 1 and is accepted, while a zero width at x 0 gives right 0 and is
    // refused.
    const float left = area.x, top = area.y, right = area.x + area.width, bottom = area.y + area.height;
    if (!InHalfOpen(left) || !InHalfOpen(top) || !InUpperClosed(right) || !InUpperClosed(bottom))
        return -15;
    CScreen* target = const_cast<CScreen*>(dynamic_cast<const CScreen*>(&screen));
    if (target == nullptr)
        return -15;
    // Unchanged only where the canvas's view is: a canvas on its way to target names it before its
    // view leaves the old screen.
    if (target == m_screen && m_view && m_screenId == target->GetScreenId() && left == m_area[0] &&
        top == m_area[1] && right == m_area[2] && bottom == m_area[3])
        return -35;

    if (target->GetContext().IsDelayedInitRequired()) {
        // The view is made on the render thread; its answer is that frame's.
        CScreen* previous = m_screen;
        // Set before queuing because AddDelayedInitBatch queues on m_screen; put back if queuing
        // fails. m_screenId still names the old screen, which is how the rerun sees that the view
        // has yet to move.
        m_screen = target;
        if (!AddDelayedInitBatch(pz::procedure<int>([this, target, area] { return AttachRenderingArea(*target, area); }))) {
            m_screen = previous;
            return -1;
        }
        // Means queued, not attached: onReady comes when the batch has made the view.
        return 0;
    }

    // Must precede the assignments below, since it finds the old view through the old controller,
    // screen id and view id. It also clears those fields, so they are all filled anew.
    DetachRenderingArea();
    m_mainController = SDK::GetSphereRender(true).first;
    m_screen = target;
    m_area[0] = left;
    m_area[1] = top;
    m_area[2] = right;
    m_area[3] = bottom;
    m_screenId = target->GetScreenId();

    pz::shared_ptr<::IScreen> controller =
        m_mainController && target->IsRegistered() ? m_mainController->GetScreen(m_screenId).first : nullptr;
    if (!controller)
        return -1;
    ::IScreen::TViewRecord made = controller->CreateView(left, top, right - left, bottom - top, 1);
    // The second member is an error code when no view was made, and the view's id otherwise.
    if (!made.first)
        return SDK::GetQorFromSphereError(made.second);
    m_view = made.first;
    m_viewId = static_cast<unsigned int>(made.second);

    m_view->RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>(
        [this](renderer::IRenderer* r, renderer::IFontRenderer* f) { Render(r, f); }));
    m_view->SetCustomData(static_cast<CCanvas*>(this), nullptr);
    m_view->RegisterTouchEventListener(m_touchListener);

    // The listener hears onReady first, then its first onViewportResized from ScreenResized, both
    // before this call returns.
    m_listener.Notify([](qor::ICanvasListener& l) { l.onReady(); });
    ScreenResized();
    return 0;
}

void CCanvas::Render(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer)
{
    // Keeps the host's context alive for as long as the listener is drawing with it.
    std::shared_ptr<qor::IOpenGLContext> hold;
    qor::IOpenGLContext* context = m_screen != nullptr ? m_screen->GetContext().Lock(hold) : nullptr;
    if (context == nullptr)
        return;
    // Drawing code run from the listener finds the renderers by the context's address.
    renderer::IRenderer::RegisterCurrentModule(renderer, fontRenderer, reinterpret_cast<uint64>(context));
    m_listener.Notify([context](qor::ICanvasListener& l) { l.onRender(*context); });
    // Withdraws the registration, so the renderers can be found this way only during onRender.
    renderer::IRenderer::RegisterCurrentModule(nullptr, nullptr, 0);
}

// Finds the screen through the engine and its custom data instead of m_screen, because the two
// differ while a deferred move is pending. Null without a view or controller.
CScreen* CCanvas::ScreenOfView() const
{
    pz::shared_ptr<::IScreen> controller =
        m_view && m_mainController ? m_mainController->GetScreen(m_screenId).first : nullptr;
    return controller ? static_cast<CScreen*>(controller->GetCustomData()) : nullptr;
}

void CCanvas::DetachRenderingArea()
{
    // The view leaves the screen that holds it, which m_screen no longer names while the canvas
    // moves to another screen; otherwise this is the canvas being valid.
    CScreen* holder = ScreenOfView();
    if (holder != nullptr && !holder->GetContext().IsGone()) {
        // The controller deletes a view only once nobody else holds it.
        m_view.reset();
        // Needs m_viewId, so the ids are reset only after this.
        holder->RemoveCanvas(m_viewId);
        // During a move this drops the new screen's name as well; AttachRenderingArea sets it
        // again right after.
        m_screen = nullptr;
        CANVAS_LOG(eInfo).LogA("<%s><%s> Canvas %p detached from %u !", "SDK", PZ_FUNC_NAME, static_cast<void*>(this),
                               m_screenId);
    }
    m_mainController.reset();
    m_screenId = m_viewId = kNoId;
}

// Drops every link without asking the screen to remove the view, for use when the screen itself is
// going. The listener is not told.
void CCanvas::ForgetScreen()
{
    m_view.reset();
    m_screen = nullptr;
    m_mainController.reset();
    m_screenId = m_viewId = kNoId;
}

void CCanvas::DetachAllFrom(const CScreen* screen)
{
    // Two tests are needed: a canvas moving from screen A to B already names B while its view is
    // still in A, so A finds it by its view and B by m_screen. ForgetScreen leaves the list alone,
    // so the loop may go on.
    for (CCanvas* canvas : Canvases())
        if (canvas->m_screen == screen || (screen->IsRegistered() && canvas->ScreenOfView() == screen))
            canvas->ForgetScreen();
}

bool CCanvas::IsValid() const
{
    return m_screen != nullptr && m_screen->IsRegistered() && !m_screen->GetContext().IsGone() && m_view;
}

// Takes four edges, not origin and size as AttachRenderingArea does. Answers -2 when not attached
// and -35, without notifying, when nothing changes.
int CCanvas::Resize(float left, float top, float right, float bottom)
{
    if (!IsValid())
        return -2;
    if (!InHalfOpen(left) || !InHalfOpen(top) || right < 0.f || right > 1.f || bottom < 0.f || bottom > 1.f)
        return -15;
    if (left == m_area[0] && top == m_area[1] && right == m_area[2] && bottom == m_area[3])
        return -35;
    // Stored before ScreenResized, which computes the reported viewport from these fields.
    m_area[0] = left;
    m_area[1] = top;
    m_area[2] = right;
    m_area[3] = bottom;
    if (m_mainController)
        if (pz::shared_ptr<::IScreen> controller = m_mainController->GetScreen(m_screenId).first)
            controller->ResizeView(m_viewId, left, top, right - left, bottom - top);
    ScreenResized();
    return 0;
}

void CCanvas::ScreenResized()
{
    if (m_screen != nullptr)
        m_screen->NeedsRender();
    // Reported in logical pixels with y counted from the bottom: on a screen 600 high, a canvas
    // covering the top quarter is told y 450, height 150.
    const qor::RectType<int> viewport = GetViewport(true, false);
    m_listener.Notify([&viewport](qor::ICanvasListener& l) { l.onViewportResized(viewport); });
}

qor::RectType<int> CCanvas::GetViewport(bool flipY, bool physicalPixels) const
{
    if (m_screen == nullptr)
        return {};
    const qor::RectType<int> screen = m_screen->GetViewport();
    const float l = m_area[0], t = m_area[1], r = m_area[2], b = m_area[3];
    int x0, x1, y0, y1;
    if (physicalPixels) {
        // The ratio is applied before rounding, so errors are not scaled up: width 101 at ratio
        // 1.5 puts an edge of 0.5 at 75.75, thus 76.
        const double ratio = m_screen->GetPixelRatio();
        const double w = screen.width * ratio, h = screen.height * ratio;
        x0 = Nearest(w * l);
        x1 = Nearest(w * r);
        y0 = Nearest(flipY ? h * (1.0 - b) : h * t);
        y1 = Nearest(flipY ? h * (1.0 - t) : h * b);
    } else {
        const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
        x0 = Nearest(w * l);
        x1 = Nearest(w * r);
        // Flipping also swaps the roles of top and bottom, so y0 stays the smaller value and the
        // height positive.
        y0 = Nearest(flipY ? h * (1.f - b) : h * t);
        y1 = Nearest(flipY ? h * (1.f - t) : h * b);
    }
    // Sizes are differences of rounded edges, so neighbours meet without gap or overlap: two
    // halves of a width of 101 become 0 to 51 and 51 to 101.
    return {x0, y0, x1 - x0, y1 - y0};
}

qor::RectType<float> CCanvas::GetViewportF() const
{
    return {m_area[0], m_area[1], m_area[2] - m_area[0], m_area[3] - m_area[1]};
}

// Moves a screen rectangle into the canvas's own coordinates. With a viewport at (100, 50) sized
// 200 by 100, the rectangle {80, 60, 50, 20} clips to left 100 and comes out as 0, 10, 30, 30;
// unclipped, its left would be -20.
pz::Envelope<int> CCanvas::ScreenToViewport(const qor::RectType<int>& rect, bool clip) const
{
    const qor::RectType<int> viewport = GetViewport();
    pz::Envelope<int> out(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, false);
    if (clip) {
        out.left = std::max(out.left, viewport.x);
        out.top = std::max(out.top, viewport.y);
        out.right = std::min(out.right, viewport.x + viewport.width);
        out.bottom = std::min(out.bottom, viewport.y + viewport.height);
        // Crossed edges mean the rectangle lies wholly outside the viewport.
        if (out.left > out.right || out.top > out.bottom)
            return pz::Envelope<int>(0, 0, 0, 0, false);
        // Touching edges: an empty result, unshifted.
        if (out.left == out.right || out.top == out.bottom)
            return out;
    }
    out.left -= viewport.x;
    out.right -= viewport.x;
    out.top -= viewport.y;
    out.bottom -= viewport.y;
    return out;
}

pz::Vec2<int> CCanvas::ScreenToViewport(const qor::XyType<int>& point) const
{
    const qor::RectType<int> viewport = GetViewport();
    // Not clipped: a point left of or above the canvas gives negative coordinates.
    return pz::Vec2<int>(point.x - viewport.x, point.y - viewport.y);
}

int CCanvas::GetDPI() const { return m_screen != nullptr ? m_screen->GetDPI() : 0; }

// 0 stands for no screen, so check it before dividing by the result.
double CCanvas::GetPixelRatio() const { return m_screen != nullptr ? m_screen->GetPixelRatio() : 0.0; }

bool CCanvas::HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action)
{
    // The validity test comes first because it also guarantees that m_view can be dereferenced.
    return IsValid() && m_view->HandleKeyboardEvent(key, action);
}

void CCanvas::NotifyNeedsRender()
{
    if (m_screen != nullptr)
        m_screen->NeedsRender();
}

bool CCanvas::AddDelayedInitBatch(pz::procedure<int> work)
{
    std::weak_ptr<qor::Canvas> handle;
    try {
        // If this throws, the handle stays empty and the check below refuses the work.
        handle = GetApiHandle();
    } catch (const std::bad_weak_ptr&) {
    }
    // Without a handle there is nothing to tell whether the canvas still lives when the batch runs.
    if (handle.expired() || m_screen == nullptr) {
        CANVAS_LOG(eError).LogA("<%s><%s> Canvas %p: render-thread work dropped (%s)", "SDK", PZ_FUNC_NAME,
                                static_cast<void*>(this), m_screen == nullptr ? "no screen" : "no handle");
        return false;
    }
    // The batch holds a weak handle, so waiting in the queue does not prolong the canvas's life;
    // if the canvas has gone by then, the work is skipped and -39 returned.
    m_screen->AddRenderThreadWork(pz::procedure<int>([handle, work] {
        if (handle.expired())
            return -39;
        return work();
    }));
    return true;
}

} // namespace qorImpl
