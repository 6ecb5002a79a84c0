// API canvases on real screens: placement at once and on the render thread, the listener's
// notices, viewport arithmetic, render-thread batches, screens going before their canvases, and
// two canvases drawing the two halves of a surface.
#include "support/CanvasGLFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/MainController.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace CanvasGL_test {

using LogListener = qortest::CanvasNoticeLog;
using CanvasGL = qortest::CanvasGLTest;

TEST_F(CanvasGL, AttachingAtOnceMakesOneViewAndTellsTheListener)
{
    qorImpl::CScreen* screen = Make(Host(false));
    ASSERT_NE(screen, nullptr);
    LogListener listener;
    qorImpl::CCanvas* canvas = Canvas(&listener);
    EXPECT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_TRUE(canvas->IsValid());
    EXPECT_EQ(Views(*screen), 1u);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"ready", "resized 0 0 64 48"}));
    EXPECT_EQ(canvas->GetScreen(), screen);
    EXPECT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), -35);
    EXPECT_EQ(Views(*screen), 1u);
    EXPECT_EQ(screen->HitTest(qor::XyType<float>{0.5f, 0.5f}), static_cast<qor::ICanvas*>(canvas));

    // The drawing callback is the only time the current module is set.
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_EQ(listener.log.back(), "render with module");
    std::shared_ptr<qor::IOpenGLContext> hold;
    const auto after = renderer::IRenderer::GetCurrentRegisteredModule(
        reinterpret_cast<uint64>(screen->GetContext().Lock(hold)));
    EXPECT_EQ(after.first, nullptr);

    // Attaching elsewhere first leaves the old place: still one view.
    EXPECT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, .5f, 1.f}), 0);
    EXPECT_EQ(Views(*screen), 1u);
    canvas->DetachRenderingArea();
    EXPECT_FALSE(canvas->IsValid());
    EXPECT_EQ(Views(*screen), 0u);
    EXPECT_EQ(canvas->Resize(0.f, 0.f, 1.f, 1.f), -2);
    EXPECT_FALSE(canvas->HandleKeyboardEvent(qor::eKeyA, qor::eKeyPressed));
}

TEST_F(CanvasGL, AreasAreCheckedByTheirEdges)
{
    qorImpl::CScreen* screen = Make(Host(false));
    ASSERT_NE(screen, nullptr);
    const struct {
        qor::RectType<float> area;
        int result;
    } cases[] = {
        {{1.f, 0.f, .5f, .5f}, -15},    // x not below 1
        {{.6f, 0.f, .5f, 1.f}, -15},    // right edge 1.1
        {{0.f, -.1f, .5f, .5f}, -15},   // y below 0
        {{0.f, 0.f, 0.f, 1.f}, -15},    // right edge 0
        {{.5f, .5f, -.25f, -.25f}, 0},  // edges in range, in any order
    };
    for (const auto& c : cases) {
        qorImpl::CCanvas* canvas = Canvas();
        EXPECT_EQ(canvas->AttachRenderingArea(*screen, c.area), c.result)
            << c.area.x << " " << c.area.y << " " << c.area.width << " " << c.area.height;
    }
    const qor::RectType<float> f = m_canvases.back()->GetViewportF();
    EXPECT_EQ(f, (qor::RectType<float>{.5f, .5f, -.25f, -.25f}));

    // Resizing: the edges' own ranges, right below left accepted, the same edges refused.
    qorImpl::CCanvas& canvas = *m_canvases.back();
    EXPECT_EQ(canvas.Resize(1.f, 0.f, 1.f, 1.f), -15);
    EXPECT_EQ(canvas.Resize(0.f, 0.f, 1.1f, 1.f), -15);
    EXPECT_EQ(canvas.Resize(.2f, .2f, .1f, .1f), 0);
    EXPECT_EQ(canvas.Resize(.2f, .2f, .1f, .1f), -35);
    EXPECT_EQ(canvas.GetViewportF().width, .1f - .2f);
}

TEST_F(CanvasGL, ViewportsInScreenPixels)
{
    qortest::RecordingGLHost& host = Host(false, 800, 600);
    host.pixelRatio = 2.f;
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    qorImpl::CCanvas* canvas = Canvas();
    ASSERT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, .5f, .25f}), 0);
    EXPECT_EQ(canvas->GetViewport(true, false), (qor::RectType<int>{0, 450, 400, 150}));
    EXPECT_EQ(canvas->GetViewport(), (qor::RectType<int>{0, 450, 400, 150}));
    EXPECT_EQ(canvas->GetViewport(false, false), (qor::RectType<int>{0, 0, 400, 150}));
    EXPECT_EQ(canvas->GetViewport(true, true), (qor::RectType<int>{0, 900, 800, 300}));
    EXPECT_EQ(canvas->GetDPI(), 160);
    EXPECT_EQ(canvas->GetPixelRatio(), 2.0);

    // A viewport of (100, 100, 50, 50) with the bottom-left origin.
    ASSERT_EQ(screen->Resize({200, 200}), 0);
    ASSERT_EQ(canvas->Resize(.5f, .25f, .75f, .5f), 0);
    ASSERT_EQ(canvas->GetViewport(), (qor::RectType<int>{100, 100, 50, 50}));
    const struct {
        qor::RectType<int> rect;
        bool clip;
        pz::Envelope<int> expected;
    } cases[] = {
        {{10, 10, 5, 5}, true, {0, 0, 0, 0, false}},        // outside
        {{120, 130, 10, 10}, true, {20, 30, 30, 40, false}},
        {{10, 10, 5, 5}, false, {-90, -90, -85, -85, false}},
        {{90, 120, 10, 10}, true, {100, 120, 100, 130, false}}, // touching: empty, unshifted
    };
    for (const auto& c : cases) {
        const pz::Envelope<int> e = canvas->ScreenToViewport(c.rect, c.clip);
        EXPECT_TRUE(e == c.expected) << c.rect.x << "," << c.rect.y << " clip " << c.clip << ": " << e.left << " "
                                     << e.top << " " << e.right << " " << e.bottom;
    }
    const pz::Vec2<int> p = canvas->ScreenToViewport(qor::XyType<int>{120, 130});
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);
}

TEST_F(CanvasGL, ADelayedHostAttachesAtTheNextFrame)
{
    qorImpl::CScreen* screen = Make(Host(true));
    ASSERT_NE(screen, nullptr);
    LogListener listener;
    qorImpl::CCanvas* canvas = Canvas(&listener);
    EXPECT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_FALSE(canvas->IsValid());
    EXPECT_EQ(canvas->GetScreen(), screen);
    EXPECT_TRUE(listener.log.empty());
    // The queue registers the screen, then attaches the canvas, and the frame draws it.
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_TRUE(canvas->IsValid());
    EXPECT_EQ(listener.log, (std::vector<std::string>{"ready", "resized 0 0 64 48", "render with module"}));
}

// A canvas moved to a screen whose host wants delayed initialisation keeps its view on the old
// screen until the new screen's frame moves it. The view then leaves the old screen (not the new
// one, where a view of the same id belongs to another canvas), and the same area on the new screen
// is a new placement, not an unchanged one.
TEST_F(CanvasGL, MovingToADelayedScreenLeavesTheOldOne)
{
    for (const qor::RectType<float> area : {qor::RectType<float>{.5f, 0.f, .5f, 1.f}, {.5f, 0.f, .25f, 1.f}}) {
        qorImpl::CScreen* first = Make(Host(false));
        qorImpl::CScreen* second = Make(Host(true));
        ASSERT_TRUE(first != nullptr && second != nullptr);
        LogListener listener;
        qorImpl::CCanvas* moved = Canvas(&listener);
        qorImpl::CCanvas* other = Canvas();
        ASSERT_EQ(moved->AttachRenderingArea(*first, {.5f, 0.f, .5f, 1.f}), 0);
        ASSERT_EQ(other->AttachRenderingArea(*second, {0.f, 0.f, .5f, 1.f}), 0);
        ASSERT_EQ(moved->AttachRenderingArea(*second, area), 0);
        listener.log.clear();
        EXPECT_EQ(second->Render(), 0) << area.width;
        EXPECT_EQ(Views(*first), 0u) << area.width;
        EXPECT_EQ(Views(*second), 2u) << area.width;
        EXPECT_EQ(first->HitTest(qor::XyType<float>{.6f, .5f}), nullptr) << area.width;
        EXPECT_EQ(second->HitTest(qor::XyType<float>{.25f, .5f}), static_cast<qor::ICanvas*>(other)) << area.width;
        EXPECT_EQ(second->HitTest(qor::XyType<float>{.6f, .5f}), static_cast<qor::ICanvas*>(moved)) << area.width;
        ASSERT_FALSE(listener.log.empty());
        EXPECT_EQ(listener.log.front(), "ready") << area.width;
        m_handles.clear();
        m_canvases.clear();
        DropScreens();
    }
}

// Work queued for a canvas gone before the frame never runs; that frame answers -39 and the next
// one draws. Without a handle or a screen the work is dropped at once.
TEST_F(CanvasGL, BatchesOfACanvasThatIsGone)
{
    qorImpl::CScreen* screen = Make(Host(true));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Render(), 0); // registered; the test's thread renders
    qorImpl::CCanvas* canvas = Canvas();
    ASSERT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    int runs = 0;
    EXPECT_TRUE(canvas->AddDelayedInitBatch(pz::procedure<int>([&runs] { return ++runs, 0; })));
    EXPECT_TRUE(canvas->AddDelayedInitBatch(pz::procedure<int>([&runs] { return ++runs, 0; })));
    m_handles.clear();
    EXPECT_EQ(screen->Render(), -39);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(screen->Render(), 0);

    qorImpl::CCanvas bare;
    EXPECT_FALSE(bare.AddDelayedInitBatch(pz::procedure<int>([&runs] { return ++runs, 0; }))) << "no screen";
    qorImpl::CCanvas* unheld = qorImpl::CCanvas::Produce({}).first;
    m_canvases.emplace_back(unheld);
    ASSERT_EQ(unheld->AttachRenderingArea(*screen, {0.f, 0.f, .5f, .5f}), 0);
    EXPECT_FALSE(unheld->AddDelayedInitBatch(pz::procedure<int>([&runs] { return ++runs, 0; }))) << "no handle";
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_EQ(runs, 0);
}

// A screen released before its canvases: they let go of it, attached or still attaching, and
// later calls never reach the freed screen (AddressSanitizer shows any that would).
TEST_F(CanvasGL, AScreenGoneBeforeItsCanvasesDetachesThem)
{
    qorImpl::CScreen* screen = Make(Host(false));
    qorImpl::CScreen* delayed = Make(Host(true));
    ASSERT_TRUE(screen != nullptr && delayed != nullptr);
    qorImpl::CCanvas* attached = Canvas();
    qorImpl::CCanvas* attaching = Canvas();
    ASSERT_EQ(attached->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    ASSERT_EQ(attaching->AttachRenderingArea(*delayed, {0.f, 0.f, 1.f, 1.f}), 0);
    ASSERT_EQ(attaching->GetScreen(), delayed);
    DropScreens();
    for (qorImpl::CCanvas* canvas : {attached, attaching}) {
        EXPECT_EQ(canvas->GetScreen(), nullptr);
        EXPECT_FALSE(canvas->IsValid());
        EXPECT_EQ(canvas->GetViewport(), (qor::RectType<int>{}));
        EXPECT_EQ(canvas->Resize(.1f, .1f, .5f, .5f), -2);
        EXPECT_EQ(canvas->GetDPI(), 0);
        canvas->NotifyNeedsRender();
        canvas->DetachRenderingArea();
    }
}

// Two canvases clear the left half red and the right half blue: the surface is exactly that.
TEST_F(CanvasGL, TwoCanvasesDrawTheirHalves)
{
    qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
    ASSERT_NE(screen, nullptr);
    LogListener left, right;
    left.clear = right.clear = true;
    left.red = right.blue = 1.f;
    ASSERT_EQ(Canvas(&left)->AttachRenderingArea(*screen, {0.f, 0.f, .5f, 1.f}), 0);
    ASSERT_EQ(Canvas(&right)->AttachRenderingArea(*screen, {.5f, 0.f, .5f, 1.f}), 0);
    ASSERT_EQ(screen->Render(), 0);

    qortest::RgbaImage expected(kSize, kSize, 255, 0, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = kSize / 2; x < kSize; ++x) {
            unsigned char* p = expected.At(x, y);
            p[0] = 0, p[2] = 255;
        }
    EXPECT_TRUE(qortest::ImagesMatch(Harness().ReadPixels(), expected, 0));
}

// Clears its canvas to one colour and, when given a screen point, lights the canvas pixel that
// ScreenToViewport makes of it, counted from the canvas's top left as screen points are.
class MarkingListener : public qor::ICanvasListener {
public:
    MarkingListener(unsigned char r, unsigned char g, unsigned char b) : red(r), green(g), blue(b) {}
    void onRender(const qor::IOpenGLContext&) override
    {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(red / 255.f, green / 255.f, blue / 255.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        if (canvas == nullptr || !marked)
            return;
        // GL's viewport and scissor count rows from the bottom.
        GLint viewport[4], scissor[4];
        gl->glGetIntegerv(GL_VIEWPORT, viewport);
        gl->glGetIntegerv(GL_SCISSOR_BOX, scissor);
        const GLboolean scissored = gl->glIsEnabled(GL_SCISSOR_TEST);
        const pz::Vec2<int> at = canvas->ScreenToViewport(point);
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(viewport[0] + at.x, viewport[1] + viewport[3] - 1 - at.y, 1, 1);
        gl->glClearColor(1.f, 1.f, 1.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        if (!scissored)
            gl->glDisable(GL_SCISSOR_TEST);
    }
    unsigned char red, green, blue;
    qorImpl::CCanvas* canvas = nullptr;
    qor::XyType<int> point{};
    bool marked = false;
};

// Canvases at the top, the middle and the bottom of a 64 x 64 screen by their areas' numbers. A
// view's area runs bottom-up, as GL's viewport, so the first canvas covers screen rows 48..63, the
// middle one rows 24..39 and the last rows 0..15 (rows counted from the top, as screen points are).
// A point in each, made canvas-relative, lights exactly that screen pixel.
TEST_F(CanvasGL, AScreenPointLandsOnTheCanvasPixelUnderIt)
{
    qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
    ASSERT_NE(screen, nullptr);
    const struct {
        qor::RectType<float> area;
        unsigned char r, g, b;
        int firstRow;               // the screen rows it covers, from the top
        qor::XyType<int> point;     // a screen point inside it
        qor::RectType<int> viewport; // GetViewport(): where the canvas stands in screen pixels
    } cases[] = {
        {{0.f, 0.f, 1.f, .25f}, 255, 0, 0, 48, {5, 50}, {0, 48, 64, 16}},
        {{0.f, .375f, 1.f, .25f}, 0, 255, 0, 24, {30, 37}, {0, 24, 64, 16}},
        {{0.f, .75f, 1.f, .25f}, 0, 0, 255, 0, {60, 2}, {0, 0, 64, 16}},
    };
    std::vector<std::unique_ptr<MarkingListener>> listeners;
    // The screen's rows no canvas covers keep the surface's clear, transparent black.
    qortest::RgbaImage plain(kSize, kSize, 0, 0, 0, 0), marked;
    for (const auto& c : cases) {
        listeners.push_back(std::make_unique<MarkingListener>(c.r, c.g, c.b));
        MarkingListener& l = *listeners.back();
        l.canvas = Canvas(&l);
        l.point = c.point;
        ASSERT_EQ(l.canvas->AttachRenderingArea(*screen, c.area), 0);
        EXPECT_EQ(l.canvas->GetViewport(), c.viewport) << c.area.y;
        for (int y = c.firstRow; y < c.firstRow + 16; ++y)
            for (int x = 0; x < kSize; ++x) {
                unsigned char* p = plain.At(x, y);
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
            }
    }
    // The canvases stand where the table says before any point is marked.
    ASSERT_EQ(screen->Render(), 0);
    ASSERT_TRUE(qortest::ImagesMatch(Harness().ReadPixels(), plain, 0, "CanvasGL_Placed"));

    marked = plain;
    for (size_t i = 0; i < listeners.size(); ++i) {
        listeners[i]->marked = true;
        unsigned char* p = marked.At(cases[i].point.x, cases[i].point.y);
        p[0] = p[1] = p[2] = 255;
    }
    ASSERT_EQ(screen->Render(), 0);
    EXPECT_TRUE(qortest::ImagesMatch(Harness().ReadPixels(), marked, 0, "CanvasGL_PointsMarked"));
    for (const auto& c : cases) {
        const qorImpl::CCanvas* canvas = listeners[&c - cases]->canvas;
        const pz::Vec2<int> at = canvas->ScreenToViewport(c.point);
        EXPECT_EQ(at.x, c.point.x) << c.area.y;
        EXPECT_EQ(at.y, c.point.y - c.firstRow) << c.area.y;
        // The rectangle form takes the same origin off, clipped or not.
        const pz::Envelope<int> pixel(at.x, at.y, at.x + 1, at.y + 1, false);
        EXPECT_TRUE(canvas->ScreenToViewport(qor::RectType<int>{c.point.x, c.point.y, 1, 1}, true) == pixel) << c.area.y;
        EXPECT_TRUE(canvas->ScreenToViewport(qor::RectType<int>{c.point.x, c.point.y, 1, 1}, false) == pixel) << c.area.y;
    }
}

// One log of a frame's steps: the host's context, the map views' frame hooks and the drawing.
struct FrameLog {
    std::vector<std::string> steps;
};

class LoggingHost : public qortest::RecordingGLHost {
public:
    explicit LoggingHost(FrameLog& log) : m_log(log) { viewportRect = {0, 0, 64, 48}; }
    bool makeCurrent() override { return m_log.steps.push_back("makeCurrent"), RecordingGLHost::makeCurrent(); }
    bool doneCurrent() override { return m_log.steps.push_back("doneCurrent"), RecordingGLHost::doneCurrent(); }
    FrameLog& m_log;
};

class NamedListener : public qor::IMapViewListener {
public:
    NamedListener(FrameLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void onRender(const qor::IOpenGLContext&) override { m_log.steps.push_back("draw " + m_name); }
    FrameLog& m_log;
    std::string m_name;
};

// A map view that is a canvas, as the map views are.
class MapCanvas : public qorImpl::CMapView {
public:
    MapCanvas(NamedListener& listener)
        : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>(&listener)), m_named(listener)
    {
    }
    void Release() override {}
    void BeginRenderFrame() override { m_named.m_log.steps.push_back("begin " + m_named.m_name); }
    void EndRenderFrame() override { m_named.m_log.steps.push_back("end " + m_named.m_name); }
    NamedListener& m_named;
};

// The frame's steps in order: the context made current, every map view told the frame begins in
// view-id order, every canvas drawn, the context released, every map view told it ended.
TEST_F(CanvasGL, AFrameTellsTheMapViewsAroundTheDrawing)
{
    FrameLog log;
    LoggingHost host(log);
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    NamedListener a(log, "a"), plain(log, "plain"), b(log, "b");
    MapCanvas first(a), last(b);
    qorImpl::CCanvas* middle = Canvas(&plain);
    ASSERT_TRUE(first.Init() && last.Init());
    ASSERT_EQ(first.AttachRenderingArea(*screen, {0.f, 0.f, .5f, .5f}), 0);
    ASSERT_EQ(middle->AttachRenderingArea(*screen, {.5f, 0.f, .5f, .5f}), 0);
    ASSERT_EQ(last.AttachRenderingArea(*screen, {0.f, .5f, .5f, .5f}), 0);
    log.steps.clear();
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"makeCurrent", "begin a", "begin b", "draw a", "draw plain",
                                                   "draw b", "doneCurrent", "end a", "end b"}));
    first.DetachRenderingArea();
    last.DetachRenderingArea();
    DropScreens();
}

} // namespace CanvasGL_test
} // namespace
