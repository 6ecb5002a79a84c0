// A canvas's capture without GL: a recording renderer in place of the GL back end, a recording
// host and canvas hooks share one log, so that the order of the capture's steps, the rectangle
// read, the pixel format, the consumers and where each failure stops can be seen.
#include "support/GlobeRenderRecorder.h"
#include "support/NeutralView.h"
#include "support/RecordedScreenFixture.h"
#include "support/RecordingGLHost.h"
#include <API/Icon.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Icon/StreamIconImpl.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Renderer/TextureAtlas.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CanvasCapture_test {

// Points at the renderer's own log while a test body runs and is null the rest of the time. The
// renderer's entries and those made through Note therefore land in one vector, in the order they
// happened.
std::vector<std::string>* g_log = nullptr;
// Set by the Recorder's constructor and cleared by its destructor, so the fixture can reach a
// renderer it does not construct itself. SetUp checks it before taking the log's address.
qortest::GlobeRenderRecorder* g_renderer = nullptr;

// Drops the step while g_log is null, so the host and the canvas may call it freely during set-up
// and tear-down.
void Note(const std::string& step)
{
    if (g_log != nullptr)
        g_log->push_back(step);
}

class Recorder : public qortest::GlobeRenderRecorder {
public:
    Recorder()
    {
        recordFrames = true;
        g_renderer = this;
    }
    ~Recorder() override { g_renderer = nullptr; }
    // The font renderer's atlas, on this renderer's textures.
    bool Produce(renderer::ITextureAtlas*& atlas) override { return atlas = new renderer::CTextureAtlas(this), true; }
};

class Host : public qortest::RecordingGLHost {
public:
    Host() { viewportRect = {0, 0, 800, 600}; }
    // Read from the field at each call, so a test can change the encoding between two captures on
    // the same attached canvas.
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(pixelEncoding); }
    // The comma operator logs the attempt before the base answers. A refused makeCurrent therefore
    // still shows as a step, which RefusedContextStillEndsTheCapture expects.
    bool makeCurrent() override { return Note("makeCurrent"), RecordingGLHost::makeCurrent(); }
    bool doneCurrent() override { return Note("doneCurrent"), RecordingGLHost::doneCurrent(); }
    // Answers 1 for capability 1 while tellReads is set, and 0 for every other capability.
    int getCapability(qor::ECapability c) const override { return static_cast<int>(c) == 1 && tellReads; }
    // The action's number goes into the log because the two calls around a read differ in nothing
    // else: 0 comes before it, 1 after it.
    int doAction(qor::EAction a) override { return Note("doAction(" + std::to_string(int(a)) + ")"), 1; }
    int pixelEncoding = 6;
    bool tellReads = false;
};

class DrawingListener : public qor::ICanvasListener {
public:
    // Marks where the application's drawing falls: after the redraw mark and before the pixels are
    // read.
    void onRender(const qor::IOpenGLContext&) override { Note("draw"); }
};

// Watches the capture's redraw mark on the canvas's view.
class RedrawView : public qortest::NeutralView {
public:
    void SetForceRedrawFlag() override { Note("SetForceRedrawFlag"); }
};

// A map view canvas, so that the map views' frame hooks would show if a capture called them.
class CaptureCanvas : public qorImpl::CCanvas, public qorImpl::CMapView {
public:
    // The listener is passed as a plain pointer, so it has to outlive the canvas. The fixture
    // keeps it as a member and destroys the canvas in TearDown.
    explicit CaptureCanvas(qor::ICanvasListener& listener) : qorImpl::CCanvas(qor::Listener<qor::ICanvasListener>(&listener)) {}
    // Does nothing, because the fixture's unique_ptr owns the canvas and deletes it.
    void Release() override {}
    // Steps() keeps this name and the one below, but neither kOpening nor kClosing holds it. A
    // capture that called either hook would fail the comparison of the steps.
    void BeginRenderFrame() override { Note("BeginRenderFrame"); }
    void EndRenderFrame() override { Note("EndRenderFrame"); }
    void BeginCapture() const override { Note("BeginCapture"); }
    void EndCapture() const override { Note("EndCapture"); }
    // The capture marks a recording view; the controller still draws the real one.
    void WatchRedraw()
    {
        // The real view has to be saved before m_view is overwritten. m_real then keeps it alive
        // until Unwatch puts it back.
        m_real = m_view;
        m_view = pz::make_shared<RedrawView>();
    }
    void Unwatch()
    {
        // Without a saved view there is nothing to put back. m_real stays set afterwards, so a
        // second call, as when a test has already detached the canvas before TearDown, assigns the
        // same view again.
        if (m_real)
            m_view = m_real;
    }
    using qorImpl::CCanvas::CaptureAsImage;

private:
    pz::shared_ptr<IView> m_real;
};

// What the consumer was given.
struct Received {
    // Counts the calls, so a test can tell a consumer that was not reached from one that got an
    // empty image.
    int calls = 0;
    // These start at -1 because 0 is a real answer: a rectangle of zero width arrives with width
    // 0.
    int width = -1, height = -1, depth = -1, colourType = -1;
    // Copies of the bytes, so they can be checked after the capture has returned. They stay empty
    // when the image has no pixels or no rows.
    std::vector<uint8_t> firstRow, lastRow;
};

// Attaches a canvas to a screen on the recording host and replaces its view with the redraw
// watcher. Tests call Capture, which clears the log first, and then compare Steps() or StepsOf()
// with the expected order.
class CanvasCapture : public qortest::RecordedScreenTest<Recorder> {
protected:
    void SetUp() override
    {
        qortest::RecordedScreenTest<Recorder>::SetUp();
        // The pair holds the screen and an error code, 0 for success. m_screen takes ownership
        // once the code has been checked.
        const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&m_host));
        ASSERT_EQ(made.second, 0);
        m_screen.reset(made.first);
        m_canvas = std::make_unique<CaptureCanvas>(m_listener);
        ASSERT_TRUE(m_canvas->Init());
        ASSERT_EQ(m_canvas->AttachRenderingArea(*m_screen, {0.f, 0.f, 1.f, 1.f}), 0);
        // Has to follow the attach, so that the view saved in m_real is the one the attached
        // canvas uses.
        m_canvas->WatchRedraw();
        ASSERT_NE(g_renderer, nullptr);
        // One log for the renderer, the host and the canvas.
        g_log = &g_renderer->log;
    }
    void TearDown() override
    {
        // Comes first because the log belongs to the renderer. Host and canvas calls made during
        // the detach and the destruction below must not write through a pointer to a log that may
        // be gone.
        g_log = nullptr;
        if (m_canvas) {
            // The real view goes back before the detach, so that the detach works on the view the
            // attach set up and not on the watcher.
            m_canvas->Unwatch();
            m_canvas->DetachRenderingArea();
        }
        // The canvas goes before the screen it was attached to, and both go before the base
        // fixture is torn down.
        m_canvas.reset();
        m_screen.reset();
        qortest::RecordedScreenTest<Recorder>::TearDown();
    }

    // The capture's steps, without the drawing's own renderer calls.
    std::vector<std::string> Steps() const
    {
        // Entries are matched by prefix, so "ReadPixels" keeps "ReadPixels(0,0,800,600 0x4200)"
        // with its arguments. A step whose name is not listed is dropped silently, so a new one
        // must be added here before a test can see it.
        static const char* const kept[] = {"BeginCapture", "EndCapture", "makeCurrent", "doneCurrent", "doAction",
                                           "GetSystemActiveFrameBuffer", "SetScreenFramebuffer", "LoadDefaultState",
                                           "BeginFrame", "GetActiveFramebuffer", "SetForceRedrawFlag", "draw",
                                           "ReadPixels", "consumer", "SetActiveFramebuffer", "EndFrame",
                                           "BeginRenderFrame", "EndRenderFrame"};
        std::vector<std::string> out;
        // Dereferences g_log, so this may be called only between the end of SetUp and the start of
        // TearDown.
        for (const std::string& step : *g_log)
            for (const char* name : kept)
                if (step.compare(0, std::strlen(name), name) == 0) {
                    // The break keeps one log entry from being added twice if two listed names
                    // were both prefixes of it.
                    out.push_back(step);
                    break;
                }
        return out;
    }
    std::vector<std::string> StepsOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // Filters what Steps() has already kept, so a prefix outside its list gives an empty
        // result even when the renderer logged such calls.
        for (const std::string& step : Steps())
            if (step.compare(0, prefix.size(), prefix) == 0)
                out.push_back(step);
        return out;
    }

    // Captures rect, keeping what the consumer receives; the consumer answers answer.
    int Capture(const qor::RectType<int>& rect, Received& got, int answer = 0)
    {
        // Cleared for each capture, so a test that captures in a loop compares the steps of the
        // current round alone.
        g_log->clear();
        return m_canvas->CaptureAsImage(pz::function<int, pz::Offscreen&>([&got, answer](pz::Offscreen& image) {
                                            // Logged through the same Note as the host's calls,
                                            // which shows that the consumer runs after the read
                                            // and before the old framebuffer is set back.
                                            Note("consumer");
                                            ++got.calls;
                                            got.width = image.GetWidth();
                                            got.height = image.GetHeight();
                                            got.depth = image.GetColorDepth();
                                            got.colourType = image.GetColorType();
                                            const byte* p = image.GetImage();
                                            const int row = image.GetStride();
                                            // Without the height check, an image of no rows would
                                            // give GetHeight() - 1 = -1 and a last-row pointer
                                            // outside the buffer.
                                            if (p != nullptr && image.GetHeight() > 0) {
                                                got.firstRow.assign(p, p + row);
                                                // The cast makes the product a std::size_t. For 100
                                                // x 50 pixels at 32 bits the last row starts at 400
                                                // * 49 = 19600.
                                                const byte* last = p + std::size_t(row) * (image.GetHeight() - 1);
                                                got.lastRow.assign(last, last + row);
                                            }
                                            // The capture hands this answer on as its own result.
                                            // StepsInOrderAroundOneRead uses 7 to tell it from the
                                            // capture's own codes.
                                            return answer;
                                        }),
                                        rect);
    }

    // The screen holds a plain pointer to the host and the canvas one to the listener. Both are
    // declared before their users, so they are destroyed after them.
    Host m_host;
    DrawingListener m_listener;
    std::unique_ptr<qorImpl::CScreen> m_screen;
    std::unique_ptr<CaptureCanvas> m_canvas;
};

// The steps up to and including the application's drawing. They come before the request for pixel
// memory, so a capture refused that memory still logs all of them.
const std::vector<std::string> kOpening = {"BeginCapture", "makeCurrent", "GetSystemActiveFrameBuffer",
                                           "SetScreenFramebuffer(5)", "LoadDefaultState", "BeginFrame(false)",
                                           "GetActiveFramebuffer", "SetForceRedrawFlag", "draw"};
// The way out once a frame has begun. The same four steps are expected after a good read, after
// refused memory and when doneCurrent itself is refused.
const std::vector<std::string> kClosing = {"SetActiveFramebuffer(9)", "EndFrame", "doneCurrent", "EndCapture"};

// The first list is taken by value, so kOpening and kClosing stay unchanged and calls can be
// nested.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(CanvasCapture, StepsInOrderAroundOneRead)
{
    // Capability 1 tells the host around the read, and only around it.
    for (const bool tell : {false, true}) {
        m_host.tellReads = tell;
        Received got;
        // The consumer's 7 comes back as the result, and the closing steps are still expected
        // below: a non-zero answer does not cut the frame short.
        EXPECT_EQ(Capture({0, 0, 0, 0}, got, 7), 7) << tell;
        std::vector<std::string> read = {"ReadPixels(0,0,800,600 0x4200)"};
        if (tell)
            read = {"doAction(0)", read[0], "doAction(1)"};
        // Added after the optional pair, so the host is told that the read is over before the
        // consumer sees the pixels.
        read.push_back("consumer");
        EXPECT_EQ(Steps(), Join(Join(kOpening, read), kClosing)) << tell;
    }
}

TEST_F(CanvasCapture, RectangleAndFormatOfTheRead)
{
    // The logged rectangle is left, bottom, right, top in GL coordinates. For {10, 20, 100, 50}
    // the right edge is 10 + 100 = 110 and the rows run from 530 up to, but not including, 580.
    // The picture's first row is therefore GL row 579, whose low byte is 67, and its last is row
    // 530, low byte 18.
    const struct {
        qor::RectType<int> rect;
        int encoding;
        const char* read;
        int width, height, depth, colourType;
        // -1 skips the row checks, for an image whose rows hold no bytes.
        int firstRowByte, lastRowByte; // the GL row number's low byte the recorder wrote
    } cases[] = {
        // All zeros: the renderer's viewport, the top row first.
        {{0, 0, 0, 0}, 6, "ReadPixels(0,0,800,600 0x4200)", 800, 600, 32, 0, 599 & 0xFF, 0},
        // GL rows count from the bottom: top 600 - 20 - 50, bottom 600 - 20.
        {{10, 20, 100, 50}, 6, "ReadPixels(10,530,110,580 0x4200)", 100, 50, 32, 0, 579 & 0xFF, 530 & 0xFF},
        {{10, 20, 100, 50}, 1, "ReadPixels(10,530,110,580 0x3180)", 100, 50, 24, 0, 579 & 0xFF, 530 & 0xFF},
        {{10, 20, 100, 50}, 5, "ReadPixels(10,530,110,580 0x3100)", 100, 50, 16, 1, 579 & 0xFF, 530 & 0xFF},
        {{10, 20, 100, 50}, 0, "ReadPixels(10,530,110,580 0x4200)", 100, 50, 32, 0, 579 & 0xFF, 530 & 0xFF},
        // Only all zeros means the whole viewport: a zero width is used as given.
        {{0, 0, 0, 40}, 6, "ReadPixels(0,560,0,600 0x4200)", 0, 40, 32, 0, -1, -1},
    };
    for (const auto& c : cases) {
        m_host.pixelEncoding = c.encoding;
        Received got;
        // The encoding is part of the name because encodings 6 and 0 lead to the same read text
        // for the same rectangle.
        const std::string name = c.read + std::string(" encoding ") + std::to_string(c.encoding);
        EXPECT_EQ(Capture(c.rect, got), 0) << name;
        // Comparing the whole list also checks that there was exactly one read.
        EXPECT_EQ(StepsOf("ReadPixels"), std::vector<std::string>{c.read}) << name;
        ASSERT_EQ(got.calls, 1) << name;
        EXPECT_EQ(got.width, c.width) << name;
        EXPECT_EQ(got.height, c.height) << name;
        EXPECT_EQ(got.depth, c.depth) << name;
        EXPECT_EQ(got.colourType, c.colourType) << name;
        if (c.firstRowByte >= 0) {
            // A row is as long as its pixels need: 400 bytes for 100 pixels at 32 bits, 300 at 24
            // and 200 at 16.
            ASSERT_EQ(got.firstRow.size(), std::size_t(c.width * c.depth / 8)) << name;
            // Every byte of a row carries its GL row number, so this comparison fails if the
            // picture is upside down or shifted by a row.
            EXPECT_EQ(got.firstRow, std::vector<uint8_t>(got.firstRow.size(), uint8_t(c.firstRowByte))) << name;
            EXPECT_EQ(got.lastRow, std::vector<uint8_t>(got.lastRow.size(), uint8_t(c.lastRowByte))) << name;
        }
    }
}

TEST_F(CanvasCapture, NotAttachedCapturesNothing)
{
    // The real view goes back first, as in TearDown, which will run the same two calls once more.
    m_canvas->Unwatch();
    m_canvas->DetachRenderingArea();
    Received got;
    // The consumer would answer 7, so the 0 comes from the capture itself: a canvas without a
    // rendering area reports success and does nothing.
    EXPECT_EQ(Capture({0, 0, 0, 0}, got, 7), 0);
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(Steps().empty());
}

TEST_F(CanvasCapture, NegativeSizeRefusedBeforeDrawing)
{
    for (const qor::RectType<int> rect : {qor::RectType<int>{0, 0, -1, 10}, qor::RectType<int>{0, 0, 10, -5}}) {
        Received got;
        // A negative width and a negative height give the same code. The empty log shows that the
        // check comes before BeginCapture and before the context is made current.
        EXPECT_EQ(Capture(rect, got), -15);
        EXPECT_EQ(got.calls, 0);
        EXPECT_TRUE(Steps().empty()) << Steps().size();
    }
}

TEST_F(CanvasCapture, WithoutPixelMemoryTheFrameStillEnds)
{
    const struct {
        const char* name;
        qor::RectType<int> rect;
        // The size in bytes from which requests are refused. Smaller ones still succeed, so the
        // drawing can run. In the second case a size cut to 32 bits would be only 262144 bytes and
        // would be granted, and the test would fail on the result.
        unsigned long refuseFrom;
    } cases[] = {
        {"whole screen", {0, 0, 0, 0}, 800ul * 600 * 4},
        // 4 x 65536 x 65537 bytes: 2^18 once cut to 32 bits, which would let the read overrun.
        {"beyond 32 bits", {0, 0, 65536, 65537}, 1ul << 32},
    };
    for (const auto& c : cases) {
        Received got;
        int result = 0;
        {
            // Lives in its own block, so the heap works normally again before the checks below
            // allocate their strings and vectors.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(c.refuseFrom));
            result = Capture(c.rect, got);
        }
        EXPECT_EQ(result, -14) << c.name;
        EXPECT_EQ(got.calls, 0) << c.name;
        // No ReadPixels and no consumer stand between the two halves, yet the framebuffer is set
        // back, the frame is ended and the context is released.
        EXPECT_EQ(Steps(), Join(kOpening, kClosing)) << c.name;
    }
}

// Rows of a rectangle reaching past the framebuffer are not written by the read: they must be
// zeros, not what the heap held before.
TEST_F(CanvasCapture, PixelsTheReadLeavesAreZero)
{
    // Makes the recorder leave rows outside the viewport unwritten, so that whatever the pixel
    // memory held before the read can be seen.
    g_renderer->readOnlyViewport = true;
    // 64000 bytes, the size of the pixels of the 800 x 20 capture below. The heap can then hand it
    // the block just filled with 0xAB and freed.
    const std::size_t bytes = 800u * 20 * 4;
    for (int round = 0; round < 3; ++round) {
        void* dirty = Mem()->Malloc(bytes);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xAB, bytes);
        Mem()->Free(dirty);
        Received got;
        // GL rows 590 to 610: the top ten lie above the framebuffer.
        ASSERT_EQ(Capture({0, -10, 800, 20}, got), 0);
        EXPECT_EQ(StepsOf("ReadPixels"), std::vector<std::string>{"ReadPixels(0,590,800,610 0x4200)"});
        // The first row is GL row 609, above the framebuffer, so its bytes must be zeros and not
        // 0xAB. The last row is GL row 590, which the read does write, with low byte 78.
        EXPECT_EQ(got.firstRow, std::vector<uint8_t>(800 * 4, 0)) << round;
        EXPECT_EQ(got.lastRow, std::vector<uint8_t>(800 * 4, 590 & 0xFF)) << round;
    }
}

TEST_F(CanvasCapture, RefusedContextStillEndsTheCapture)
{
    const struct {
        const char* name;
        bool makeCurrent, doneCurrent;
        // When makeCurrent is refused no frame begins and doneCurrent is not called, but
        // EndCapture still pairs with BeginCapture. When doneCurrent is refused, all the work has
        // already been done.
        std::vector<std::string> steps;
    } cases[] = {
        {"makeCurrent refused", false, true, {"BeginCapture", "makeCurrent", "EndCapture"}},
        {"doneCurrent refused", true, false,
         Join(Join(kOpening, {"ReadPixels(0,0,800,600 0x4200)", "consumer"}), kClosing)},
    };
    for (const auto& c : cases) {
        m_host.current = c.makeCurrent;
        m_host.done = c.doneCurrent;
        Received got;
        // In the second case the consumer has run and answered 0, and the capture still returns
        // -1: the failed release replaces that success.
        EXPECT_EQ(Capture({0, 0, 0, 0}, got), -1) << c.name;
        EXPECT_EQ(Steps(), c.steps) << c.name;
    }
}

class CanvasCaptureConsumers : public CanvasCapture {
protected:
    void SetUp() override
    {
        CanvasCapture::SetUp();
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X's in
        // place.
        char dir[] = "/tmp/canvascaptureXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        CanvasCapture::TearDown();
    }
    static qorImpl::CString Path(const std::string& path)
    {
        // Widens each char to one UTF-16 unit, which is right for ASCII paths only. The folder and
        // file names used here are ASCII.
        const std::u16string wide(path.begin(), path.end());
        return qorImpl::CString(wide.c_str(), static_cast<int>(wide.size()));
    }
    // The JPEG decoded as 32-bit pixels; the grey of its first and last rows.
    static void Decode(pz::Offscreen& image, int& top, int& bottom)
    {
        const byte* p = image.GetImage();
        // One byte is enough: the recorder fills a whole row with the same value, so the colour
        // channels of a pixel are equal.
        top = p[0];
        bottom = p[std::size_t(image.GetStride()) * (image.GetHeight() - 1)];
    }
    std::string m_dir;
};

TEST_F(CanvasCaptureConsumers, JpegFileOfTheRectangle)
{
    const std::string file = m_dir + "/shot.jpg";
    EXPECT_EQ(m_canvas->CaptureAsImage(Path(file), {10, 20, 100, 50}), 0);
    pz::Offscreen image;
    const std::u16string wide(file.begin(), file.end());
    ASSERT_TRUE(image.Load(wide.c_str(), pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1));
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 50);
    int top = 0, bottom = 0;
    Decode(image, top, bottom);
    // JPEG is lossy, hence the tolerance. The expected greys are 67 and 18, far enough apart for a
    // flipped picture to fail.
    EXPECT_NEAR(top, 579 & 0xFF, 8);
    EXPECT_NEAR(bottom, 530 & 0xFF, 8);
}

TEST_F(CanvasCaptureConsumers, MissingFolderAnswersTheIoErrorAndReleasesTheContext)
{
    // Taken beforehand because attaching the canvas may already have released the context, so the
    // test checks the increase and not the total.
    const int done = m_host.doneCurrentCalls;
    g_log->clear();
    // The whole screen is captured before the file fails to open, so the frame and the context
    // still have to be closed on this path.
    EXPECT_EQ(m_canvas->CaptureAsImage(Path(m_dir + "/missing/shot.jpg"), {0, 0, 0, 0}), -6);
    EXPECT_EQ(m_host.doneCurrentCalls, done + 1);
    ASSERT_FALSE(Steps().empty());
    EXPECT_EQ(Steps().back(), "EndCapture");
}

TEST_F(CanvasCaptureConsumers, JpegBytesIntoTheBuffer)
{
    qorImpl::CDataBuffer buffer;
    // The cast selects the overload that takes the data buffer interface.
    EXPECT_EQ(m_canvas->CaptureAsImage(static_cast<qor::IDataBuffer&>(buffer), {10, 20, 100, 50}), 0);
    // Fatal on failure, because the next lines read the first two bytes.
    ASSERT_GT(buffer.GetSize(), 2);
    const auto* bytes = static_cast<const unsigned char*>(buffer.GetBytes());
    // FF D8 is the marker that starts a JPEG stream.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    pz::Offscreen image;
    ASSERT_TRUE(image.LoadJPG(bytes, unsigned(buffer.GetSize()), pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGBA,
                              pz::Offscreen::ctRGB, 1));
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 50);

    // An image of zero width cannot be written as JPEG.
    qorImpl::CDataBuffer empty;
    // The capture answers -14 here, the code it also gives for refused pixel memory, and the
    // buffer stays empty.
    EXPECT_EQ(m_canvas->CaptureAsImage(static_cast<qor::IDataBuffer&>(empty), {0, 0, 0, 40}), -14);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST_F(CanvasCaptureConsumers, NewIconOwnedByTheCaller)
{
    qor::IIcon* icon = nullptr;
    // The icon pointer is passed by reference. The capture sets it on success, and the caller then
    // has to delete the icon.
    EXPECT_EQ(m_canvas->CaptureAsImage(icon, {10, 20, 100, 50}), 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetSize().width, 100);
    EXPECT_EQ(icon->GetSize().height, 50);
    // Without an SDK a release leaves the icon to its owner.
    delete icon;
}

// The icon keeps a copy of the pixels: when a request that large is refused, either the capture
// fails without an icon or the icon holds the picture, never an empty icon answered as success.
TEST_F(CanvasCaptureConsumers, IconWithoutMemoryForItsPixelsIsRefused)
{
    // 20000 bytes, the size of 100 x 50 pixels at 32 bits. Smaller requests made on the way to the
    // icon still succeed.
    pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(100ul * 50 * 4);
    plan.skip = 1; // the capture's own pixels
    qor::IIcon* icon = nullptr;
    int result = 0;
    uint64 refused = 0;
    {
        qortest::ScopedHeapFaults faults(plan);
        result = m_canvas->CaptureAsImage(icon, {10, 20, 100, 50});
        // Read while the faults are still in force, before the block's end removes them.
        refused = pz::MemMgr::GetRefusedCount();
    }
    // Proves that a large request really was refused. Without it the test could pass with the
    // fault having hit nothing.
    EXPECT_GE(refused, 1u);
    if (result == 0) {
        const auto* made = dynamic_cast<icon::StreamIconImpl*>(icon);
        ASSERT_NE(made, nullptr);
        // Checks both the image and its pixel pointer, because an image object can exist without
        // pixels.
        EXPECT_TRUE(made->GetImage() && made->GetImage()->GetImage() != nullptr);
    } else {
        EXPECT_EQ(result, -14);
        EXPECT_EQ(icon, nullptr);
    }
    // Covers both outcomes: deleting the null pointer of the refused case does nothing.
    delete icon;
}

} // namespace CanvasCapture_test
} // namespace
