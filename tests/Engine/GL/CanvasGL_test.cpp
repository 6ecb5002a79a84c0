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
