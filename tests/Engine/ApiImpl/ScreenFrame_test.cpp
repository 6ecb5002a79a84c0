// A frame's steps in one log, without GL: the host's context, the renderer's frame calls (a
// recording renderer in place of the GL back end), the map views' frame hooks and the canvases'
// drawing; and how a refused context or a failed draw cuts the frame short.
#include "support/GlobeRenderRecorder.h"
#include "support/RecordedScreenFixture.h"
#include "support/RecordingGLHost.h"
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Renderer/TextureAtlas.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace ScreenFrame_test {

// Shared by the host, the renderer, the listeners and the canvases, so that their steps interleave
// in one sequence. It points at the fixture's m_log between SetUp and TearDown and is null
// outside. Only the renderer checks for null; the others write straight to it and may be called
// only within that window.
std::vector<std::string>* g_log = nullptr;

// The recorder with the frame's own calls written to the shared log as well.
class FrameRecorder : public qortest::GlobeRenderRecorder {
public:
    // The font renderer's atlas, on this renderer's textures.
    bool Produce(renderer::ITextureAtlas*& atlas) override { return atlas = new renderer::CTextureAtlas(this), true; }
    // The comma expression logs the step and then yields the value. The 5 must come back in
    // SetScreenFramebuffer(5), and the 9 of GetActiveFramebuffer in SetActiveFramebuffer(9), which
    // shows that the frame restores the buffer it read at its start.
    uint32 GetSystemActiveFrameBuffer() override { return Note("GetSystemActiveFrameBuffer"), 5; }
    void SetScreenFramebuffer(uint32 id) override { Note("SetScreenFramebuffer(" + std::to_string(id) + ")"); }
    void LoadDefaultState() override { Note("LoadDefaultState"); }
    void BeginFrame(bool clear) override { Note(clear ? "BeginFrame(clear)" : "BeginFrame"); }
    uint32 GetActiveFramebuffer() const override { return Note("GetActiveFramebuffer"), 9; }
    void SetActiveFramebuffer(uint32 id) override { Note("SetActiveFramebuffer(" + std::to_string(id) + ")"); }
    void EndFrame() override { Note("EndFrame"); }

private:
    // A step is dropped while no log is set: the base fixture's SetUp and TearDown run with g_log
    // null.
    static void Note(const std::string& step)
    {
        if (g_log != nullptr)
            g_log->push_back(step);
    }
};

class LoggingHost : public qortest::RecordingGLHost {
public:
    LoggingHost() { viewportRect = {0, 0, 64, 48}; }
    // The step is logged before the host answers, so a refused context still leaves its
    // "makeCurrent" entry.
    bool makeCurrent() override { return g_log->push_back("makeCurrent"), RecordingGLHost::makeCurrent(); }
    bool doneCurrent() override { return g_log->push_back("doneCurrent"), RecordingGLHost::doneCurrent(); }
};

class NamedListener : public qor::ICanvasListener {
public:
    explicit NamedListener(std::string name) : m_name(std::move(name)) {}
    void onRender(const qor::IOpenGLContext&) override { g_log->push_back("draw " + m_name); }
    std::string m_name;
};

// A map view that is a canvas, as the map views are.
class MapCanvas : public qorImpl::CCanvas, public qorImpl::CMapView {
public:
    explicit MapCanvas(NamedListener& listener)
        : qorImpl::CCanvas(qor::Listener<qor::ICanvasListener>(&listener)), m_name(listener.m_name)
    {
    }
    // Does nothing, because the test keeps these views on the stack and their scope ends them.
    void Release() override {}
    void BeginRenderFrame() override { g_log->push_back("begin " + m_name); }
    void EndRenderFrame() override { g_log->push_back("end " + m_name); }
    std::string m_name;
};

class ScreenFrame : public qortest::RecordedScreenTest<FrameRecorder> {
protected:
    void SetUp() override
    {
        qortest::RecordedScreenTest<FrameRecorder>::SetUp();
        g_log = &m_log;
    }
    void TearDown() override
    {
        g_log = nullptr;
        qortest::RecordedScreenTest<FrameRecorder>::TearDown();
    }
    std::vector<std::string> m_log;
};

TEST_F(ScreenFrame, StepsInOrderAndWhereEachFailureStops)
{
    const std::vector<std::string> opening = {"makeCurrent", "GetSystemActiveFrameBuffer", "SetScreenFramebuffer(5)",
                                              "LoadDefaultState", "BeginFrame", "GetActiveFramebuffer",
                                              "begin a", "begin b"};
    // The plain canvas shows up only here, since it has no frame hooks. It stands between a and b
    // because drawing follows the order in which the areas were attached.
    const std::vector<std::string> drawing = {"draw a", "draw plain", "draw b"};
    const std::vector<std::string> closing = {"SetActiveFramebuffer(9)", "EndFrame", "doneCurrent"};
    // The last three flags choose which pieces follow the opening. With doneCurrent refused, for
    // example, the log is opening, drawing and closing without "end a" and "end b", and Render
    // answers -1. A failed draw leaves out the drawing but still restores the framebuffer and
    // gives the context back.
    const struct {
        const char* name;
        bool makeCurrent, doneCurrent, failedDraw;
        int result;
        bool drawn, closed, ended;
    } cases[] = {
        {"whole frame", true, true, false, 0, true, true, true},
        {"makeCurrent refused", false, true, false, -1, false, false, false},
        {"doneCurrent refused", true, false, false, -1, true, true, false},
        {"draw failed", true, true, true, -1, false, true, false},
    };
    for (const auto& c : cases) {
        LoggingHost host;
        host.current = c.makeCurrent;
        host.done = c.doneCurrent;
        const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host));
        ASSERT_EQ(made.second, 0) << c.name;
        std::unique_ptr<qorImpl::CScreen> screen(made.first);
        NamedListener a("a"), plain("plain"), b("b");
        MapCanvas first(a), last(b);
        std::unique_ptr<qorImpl::CCanvas> middle(qorImpl::CCanvas::Produce(qor::Listener<qor::ICanvasListener>(&plain)).first);
        ASSERT_TRUE(first.Init() && last.Init());
        ASSERT_EQ(first.AttachRenderingArea(*screen, {0.f, 0.f, .5f, .5f}), 0);
        ASSERT_EQ(middle->AttachRenderingArea(*screen, {.5f, 0.f, .5f, .5f}), 0);
        ASSERT_EQ(last.AttachRenderingArea(*screen, {0.f, .5f, .5f, .5f}), 0);
        // A surface of one pixel is too small for the controller to draw.
        if (c.failedDraw) {
            ASSERT_EQ(screen->Resize({1, 1}), 0);
        }
        // Whatever the set-up logged is dropped, so that only the steps of Render are compared.
        m_log.clear();
        EXPECT_EQ(screen->Render(), c.result) << c.name;

        std::vector<std::string> expected = c.makeCurrent ? opening : std::vector<std::string>{"makeCurrent"};
        if (c.drawn)
            expected.insert(expected.end(), drawing.begin(), drawing.end());
        if (c.closed)
            expected.insert(expected.end(), closing.begin(), closing.end());
        if (c.ended)
            expected.insert(expected.end(), {"end a", "end b"});
        EXPECT_EQ(m_log, expected) << c.name;
        // Both views outlive the screen, which is deleted explicitly below, so they have to leave
        // it first.
        first.DetachRenderingArea();
        last.DetachRenderingArea();
        middle.reset();
        screen.reset();
    }
}

} // namespace ScreenFrame_test
} // namespace
