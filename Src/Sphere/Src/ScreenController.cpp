/*
 * Keeps a screen's views in a map ordered by id, where a higher id lies on top, and passes frames
 * and input on to them. Drawing and input walk the map from the top down, while frames are painted
 * from the bottom up. The screen size is held in device pixels and each view's place as fractions
 * of it, so a resize can lay all views out again. Views are shared with callers, and deletion is
 * refused while someone else still holds one. Set the renderers before creating views, which
 * receive them in their constructors.
 */
#include <Sphere/ScreenController.h>

#include <Sphere/IViewListener.h>
#include <Sphere/SceneView.h>
#include <Sphere/SimpleView.h>

#include <Renderer/IRenderer.h>

#include <Platform/STL/stl_deque.h>

#include <cmath>

namespace {

// A view's size ratios keep x in left, height in top, width in right and y in bottom.
pz::Envelope<float> Ratios(float x, float y, float width, float height)
{
    pz::Envelope<float> r;
    r.left = x;
    r.top = height;
    r.right = width;
    r.bottom = y;
    return r;
}

// Half-open, so that two views sharing an edge never both claim a point on it.
bool Contains(View const& view, float x, float y)
{
    // This envelope holds edges, not the position and size that Ratios packs. With views spanning
    // 0 to 100 and 100 to 200, x = 100 belongs to the second alone.
    const pz::Envelope<float> r = view.GetViewRectangle();
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Visits the views from the highest id down, skipping empty entries, until visit answers true.
// An event handed to a view may run the host's code, which may delete views: the visited one is
// held for the call, so that it is refused as still referenced and its entry stays valid.
template <class F> void WalkDown(IScreen::TViews const& views, F visit)
{
    // The loop steps back before its first test, and stepping back from the end of an empty map is
    // undefined.
    if (views.empty())
        return;
    IScreen::TViews::iterator it = views.end();
    do {
        --it;
        const pz::shared_ptr<View> view = it->second;
        if (view && visit(view))
            return;
    } while (it != views.begin());
}

} // namespace

// The size arrives in logical pixels and is stored in device pixels: 400 wide at a ratio of 2.5 is
// kept as 1000.
ScreenController::ScreenController(unsigned int width, unsigned int height, unsigned int dpi, float pixelRatio)
    : m_fScreenWidth(static_cast<float>(width) * pixelRatio), m_fScreenHeight(static_cast<float>(height) * pixelRatio),
      m_nDPI(dpi), m_dPixelRatio(pixelRatio)
{
}

ScreenController::~ScreenController() = default;

// Existing views are not told, so this call reaches only views created after it.
void ScreenController::SetGLWrappers(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer)
{
    m_pRenderer = renderer;
    m_pFontRenderer = fontRenderer;
}

// Gathers the views worth drawing, then draws them. Returns -6, without touching the renderer,
// when either side is one pixel or less.
int ScreenController::Render()
{
    const int w = GetWidth();
    const int h = GetHeight();
    if (w <= 1 || h <= 1)
        return -6;
    if (m_pRenderer)
        m_pRenderer->SetViewport(0, 0, w, h);

    // From the top down, so that a view is tested only against the views above it that are drawn;
    // inserting at the front leaves the list in ascending id order.
    pz::deque<pz::shared_ptr<View>> visible;
    // Coverage is tested against one view at a time. A full-screen view hidden by two half-screen
    // views together is still drawn, since neither covers it alone.
    WalkDown(m_Views, [&](pz::shared_ptr<View> const& view) {
        for (pz::shared_ptr<View> const& above : visible)
            if (view->IsFullyCoveredBy(*above))
                return false;
        visible.insert(visible.begin(), view); // a refused entry leaves the view out
        // False keeps the walk going, as the lower views must be tested too.
        return false;
    });

    // Ascending ids let higher views paint over lower ones. The list's shared pointers keep each
    // view alive through the pass, even if a listener's code tries to delete it.
    for (pz::shared_ptr<View> const& view : visible) {
        if (IViewListener* listener = view->GetListener())
            listener->ActivateStateChanged(true);
        view->Update();
        view->Render();
        // Asked again: the frame may have changed the owner.
        if (IViewListener* listener = view->GetListener())
            listener->ActivateStateChanged(false);
    }
    return 0;
}

// Takes device pixels. The walk ends at the first view containing the point, which is the topmost;
// null means that no view lies there.
pz::shared_ptr<View> ScreenController::TopViewAt(float x, float y) const
{
    pz::shared_ptr<View> found;
    WalkDown(m_Views, [&](pz::shared_ptr<View> const& view) {
        if (Contains(*view, x, y))
            found = view;
        return found != nullptr;
    });
    return found;
}

pz::shared_ptr<IView> ScreenController::HitTest(unsigned int x, unsigned int y)
{
    const float px = static_cast<float>(x * m_dPixelRatio);
    const float py = static_cast<float>(y * m_dPixelRatio);
    return pz::shared_ptr<IView>(TopViewAt(px, py));
}

int ScreenController::ScrollEvent(float delta, unsigned int x, unsigned int y)
{
    // Cut to whole device pixels, unlike in HitTest: at a ratio of 1.5, x = 3 gives 4 here but 4.5
    // there.
    const float px = static_cast<float>(static_cast<int>(x * m_dPixelRatio));
    const float py = static_cast<float>(static_cast<int>(y * m_dPixelRatio));
    pz::shared_ptr<View> top = TopViewAt(px, py);
    if (!top || delta == 0.0f)
        return 0;
    View& view = *top;
    // The point is made relative to the view's own corner. A zero delta has no direction and was
    // turned away above.
    float args[4] = {delta, 0.0f, px - view.GetX(), py - view.GetY()};
    // 5 zooms in, 6 zooms out, toward the point.
    view.ExecuteCommandN(delta > 0.0f ? 5 : 6, args, 4, false);
    return 0;
}

// Answers 0 whether or not a view took the event.
int ScreenController::HandleTouchEvent(TTchEvt event, long pointerId, unsigned int x, unsigned int y)
{
    ProcessNewTouchEvent(event, pointerId, static_cast<int>(x), static_cast<int>(y));
    return 0;
}

// Takes logical pixels. Events other than up and cancel go only to the topmost view at the point
// and are dropped if there is none; up and cancel may reach several views.
void ScreenController::ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y)
{
    const float px = static_cast<float>(x * m_dPixelRatio);
    const float py = static_cast<float>(y * m_dPixelRatio);
    if (event != eTchUp && event != eTchCancel) {
        // The local shared pointer holds the view during the call, so DeleteView refuses it if the
        // handler's code asks for its deletion.
        if (pz::shared_ptr<View> top = TopViewAt(px, py))
            top->ProcessNewTouchEvent(event, pointerId, static_cast<int>(px - top->GetX()),
                                      static_cast<int>(py - top->GetY()));
        return;
    }
    // A view above the one under the point may hold the pointer's gesture: it learns that the
    // pointer ended outside it.
    WalkDown(m_Views, [&](pz::shared_ptr<View> const& view) {
        if (Contains(*view, px, py)) {
            view->ProcessNewTouchEvent(event, pointerId, static_cast<int>(px - view->GetX()),
                                       static_cast<int>(py - view->GetY()));
            return true;
        }
        view->ProcessNewTouchEvent(event, pointerId, -1, -1);
        return false;
    });
}

// Turns raw points into view commands by comparing them with the points of the previous call. The
// points are matched against the view rectangles unscaled, so they count as device pixels, and the
// first point alone selects the views.
void ScreenController::HandleTouchInput(eTouch_Type type, pz::vector<pz::Vec2<int>> const& points)
{
    if (!points.empty()) {
        const float px = static_cast<float>(points[0].x);
        const float py = static_cast<float>(points[0].y);
        WalkDown(m_Views, [&](pz::shared_ptr<View> const& view) {
            if (!Contains(*view, px, py))
                return false;
            const pz::Envelope<float> r = view->GetViewRectangle();
            const float relX = px - r.left;
            const float relY = py - r.top;
            if (type == eTouch_Down) {
                float tap[2] = {relX, relY};
                view->ExecuteCommandN(0, tap, 2, false);
                // The stored points are those of the previous call, whatever its type. A Down on
                // exactly the same pixel adds command 3 with 0.1; one pixel off sends only command
                // 0.
                if (!m_vLastTouchPoints.empty() && m_vLastTouchPoints[0].x == points[0].x &&
                    m_vLastTouchPoints[0].y == points[0].y) {
                    float zoom[2] = {0.1f, 1.0f};
                    view->ExecuteCommandN(3, zoom, 2, false);
                }
            } else if (type == eTouch_Move && m_vLastTouchPoints.size() == 1) {
                // Old and new position, both relative to the view's corner. For a view at (100,
                // 50), a move from (120, 80) to (130, 85) sends 20, 30, 30, 35.
                float pan[4] = {static_cast<float>(m_vLastTouchPoints[0].x) - r.left,
                                static_cast<float>(m_vLastTouchPoints[0].y) - r.top, relX, relY};
                view->ExecuteCommandN(1, pan, 4, false);
            } else if (type == eTouch_Move && m_vLastTouchPoints.size() == 2 && points.size() == 2) {
                auto distance = [](pz::Vec2<int> const& a, pz::Vec2<int> const& b) {
                    const double dx = double(b.x) - double(a.x);
                    const double dy = double(b.y) - double(a.y);
                    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
                };
                const int c = distance(points[0], points[1]);
                const int p = distance(m_vLastTouchPoints[0], m_vLastTouchPoints[1]);
                const int w = static_cast<int>(std::fabs(r.right - r.left));
                const int h = static_cast<int>(std::fabs(r.bottom - r.top));
                const int d = static_cast<int>(std::sqrt(double(w) * w + double(h) * h));
                // The change in finger distance as a share of the view's diagonal. In a 300 by 400
                // view the diagonal is 500, so spreading from 100 to 150 pixels gives 0.1; closing
                // the fingers gives a negative value. Distances are whole pixels, so smaller
                // changes may come out as 0 and send nothing.
                const float f = static_cast<float>(c - p) / static_cast<float>(d);
                if (f != 0.0f) {
                    float pinch[2] = {f, 0.0f};
                    view->ExecuteCommandN(3, pinch, 2, false);
                }
            }
            // False continues the walk, so views stacked under the point receive the commands too,
            // not just the top one.
            return false;
        });
    }
    // A copy that cannot be had leaves the list empty.
    m_vLastTouchPoints = points;
}

int ScreenController::ResizeScreen(unsigned int width, unsigned int height)
{
    m_fScreenWidth = static_cast<float>(width * m_dPixelRatio);
    m_fScreenHeight = static_cast<float>(height * m_dPixelRatio);
    for (auto& entry : m_Views) {
        if (!entry.second)
            continue;
        // Must be read the way Ratios packs it. On a 1000 by 800 screen, x 0.5, y 0, width 0.5 and
        // height 1 become Resize(500, 0, 500, 800).
        const pz::Envelope<float> r = entry.second->GetSizeRatioFromScreen();
        entry.second->Resize(r.left * m_fScreenWidth, r.bottom * m_fScreenHeight, r.right * m_fScreenWidth,
                             r.top * m_fScreenHeight, static_cast<float>(m_dPixelRatio));
    }
    return 0;
}

// Position and size are fractions of the screen, not pixels. They are saved in the view as well as
// applied, so that the next ResizeScreen keeps the new layout. An unknown id gives -1.
int ScreenController::ResizeView(unsigned int id, float x, float y, float width, float height)
{
    TViews::iterator it = m_Views.find(id);
    if (it == m_Views.end() || !it->second)
        return -1;
    it->second->SetSizeRatioFromScreen(Ratios(x, y, width, height));
    it->second->Resize(x * m_fScreenWidth, y * m_fScreenHeight, width * m_fScreenWidth, height * m_fScreenHeight,
                       static_cast<float>(m_dPixelRatio));
    return 0;
}

pz::shared_ptr<View> ScreenController::MakeSceneView(unsigned int id, float x, float y, float width, float height)
{
    return pz::make_shared<SceneView>(id, x * m_fScreenWidth, y * m_fScreenHeight, width * m_fScreenWidth,
                                      height * m_fScreenHeight, nullptr, m_pRenderer, m_pFontRenderer,
                                      static_cast<int>(m_nDPI), m_dPixelRatio, static_cast<IScreenSize*>(this),
                                      m_bVerticalFlip);
}

// The ratios are set before the view enters the map, so ResizeScreen finds them there. Success is
// read from the map's size, which stays the same when the id is taken or the insertion fails.
bool ScreenController::Store(unsigned int id, pz::shared_ptr<View> const& view, float x, float y, float width,
                             float height)
{
    view->SetSizeRatioFromScreen(Ratios(x, y, width, height));
    const std::size_t before = m_Views.size();
    m_Views.insert(TViews::value_type(id, view));
    return m_Views.size() != before;
}

// Makes a scene view whatever the last argument says. The record's number is 0 on success, -4 when
// the id is taken and -5 when the view cannot be made or stored.
IScreen::TViewRecord ScreenController::CreateView(unsigned int id, float x, float y, float width, float height, int)
{
    if (m_Views.find(id) != m_Views.end())
        return TViewRecord(pz::shared_ptr<IView>(), -4);
    pz::shared_ptr<View> view = MakeSceneView(id, x, y, width, height);
    if (!view || !Store(id, view, x, y, width, height))
        return TViewRecord(pz::shared_ptr<IView>(), -5);
    return TViewRecord(pz::shared_ptr<IView>(view), 0);
}

// Kind 0 makes a scene view and kind 1 a simple view; other kinds give -5. On success the record's
// number is the new id, not 0 as in the overload that is given an id.
IScreen::TViewRecord ScreenController::CreateView(float x, float y, float width, float height, int kind)
{
    // Ids freed below the highest are not reused; the highest comes back once deleted.
    unsigned int id = 1;
    if (!m_Views.empty()) {
        TViews::iterator last = m_Views.end();
        --last;
        // With ids 1 and 7 the next is 8; if 7 is deleted first, it is 2.
        id = last->first + 1;
    }
    pz::shared_ptr<View> view;
    if (kind == 0)
        view = MakeSceneView(id, x, y, width, height);
    else if (kind == 1)
        view = pz::make_shared<SimpleView>(id, x * m_fScreenWidth, y * m_fScreenHeight, width * m_fScreenWidth,
                                           height * m_fScreenHeight, m_pRenderer, m_pFontRenderer,
                                           static_cast<int>(m_nDPI), m_dPixelRatio, nullptr);
    if (!view || !Store(id, view, x, y, width, height))
        return TViewRecord(pz::shared_ptr<IView>(), -5);
    return TViewRecord(pz::shared_ptr<IView>(view), static_cast<int>(id));
}

// On success the caller's handle is emptied. It is left alone on -1, for a null or unknown view,
// and on -2, for a view held elsewhere.
int ScreenController::DeleteView(pz::shared_ptr<IView>& view)
{
    if (!view)
        return -1;
    for (TViews::iterator it = m_Views.begin(); it != m_Views.end(); ++it) {
        if (it->second.get() != view.get())
            continue;
        // The list and the caller's handle.
        if (it->second.use_count() > 2)
            return -2;
        // Once the handle lets go, the map entry is the last owner, so the erase destroys the
        // view.
        view.reset();
        m_Views.erase(it);
        return 0;
    }
    return -1;
}

int ScreenController::DeleteView(unsigned int id)
{
    TViews::iterator it = m_Views.find(id);
    if (it == m_Views.end())
        return -1;
    // The caller brings no handle here, so the map's own reference is the only one allowed. A
    // record from GetView that is still held is enough for -2.
    if (it->second.use_count() > 1)
        return -2;
    m_Views.erase(it);
    return 0;
}

IScreen::TViewRecord ScreenController::GetView(unsigned int id) const
{
    TViews::iterator it = m_Views.find(id);
    if (it == m_Views.end())
        return TViewRecord(pz::shared_ptr<IView>(), -1);
    return TViewRecord(pz::shared_ptr<IView>(it->second), 0);
}

// The lowest id, which is the view at the bottom of the stack.
IScreen::TViewRecord ScreenController::GetView() const
{
    if (m_Views.empty())
        return TViewRecord(pz::shared_ptr<IView>(), -1);
    return TViewRecord(pz::shared_ptr<IView>(m_Views.begin()->second), 0);
}

// Files the view under its own id and replaces a view already there, dropping the map's hold on
// the old one. Store is not used, so the view keeps the size ratios it came with.
int ScreenController::InsertSceneView(pz::shared_ptr<SceneView>& view)
{
    if (!view)
        return -1;
    const unsigned int id = view->GetId();
    TViews::iterator it = m_Views.find(id);
    if (it != m_Views.end()) {
        it->second = view;
        return 0;
    }
    const std::size_t before = m_Views.size();
    m_Views.insert(TViews::value_type(id, pz::shared_ptr<View>(view)));
    return m_Views.size() != before ? 0 : -5;
}

// The raw pointer does not count as a holder for DeleteView, so it goes stale once the view is
// deleted.
View* ScreenController::GetViewAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Views.size())
        return nullptr;
    TViews::iterator it = m_Views.find(static_cast<unsigned int>(index));
    return it == m_Views.end() ? nullptr : it->second.get();
}
