// A canvas's capture on real GL: a 1280 x 720 screen whose canvas clears a red top band and a blue
// bottom band, read back through the renderer in each host encoding, as JPEG decoded by djpeg, and
// kept as a PNG in the build folder.
#include "support/CanvasGLFixture.h"
#include "support/ImageCompare.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Platform/Graphics/Offscreen.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace CanvasCaptureGL_test {

constexpr int kWidth = 1280, kHeight = 720;

// Clears the top half red and the bottom half blue (GL rows count from the bottom).
class BandsListener : public qor::ICanvasListener {
public:
    void onRender(const qor::IOpenGLContext&) override
    {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(0, kHeight / 2, kWidth, kHeight / 2);
        gl->glClearColor(1.f, 0.f, 0.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glScissor(0, 0, kWidth, kHeight / 2);
        gl->glClearColor(0.f, 0.f, 1.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glDisable(GL_SCISSOR_TEST);
    }
};

class EncodingHost : public qortest::RecordingGLHost {
public:
    explicit EncodingHost(int encoding) : m_encoding(encoding) { viewportRect = {0, 0, kWidth, kHeight}; }
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(m_encoding); }

private:
    int m_encoding;
};

qortest::RgbaImage Bands()
{
    qortest::RgbaImage image(kWidth, kHeight, 255, 0, 0);
    for (int y = kHeight / 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = image.At(x, y);
            p[0] = 0, p[2] = 255;
        }
    return image;
}

// A binary PPM (P6, maxval 255) as djpeg writes it; empty on a format it does not expect.
qortest::RgbaImage ReadPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    qortest::RgbaImage image;
    if (magic != "P6" || max != 255 || w <= 0 || h <= 0)
        return image;
    std::string rgb(std::size_t(w) * h * 3, '\0');
    in.read(&rgb[0], std::streamsize(rgb.size()));
    if (!in)
        return image;
    return qortest::ToRgba(reinterpret_cast<const unsigned char*>(rgb.data()), w, h, std::ptrdiff_t(w) * 3,
                           qortest::PixelFormat::RGB24);
}

class CanvasCaptureGL : public qortest::CanvasGLTest {
protected:
    void SetUp() override
    {
        qortest::CanvasGLTest::SetUp();
        // A framebuffer of the screen's size in place of the harness's small one.
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(kWidth, kHeight);
        ASSERT_TRUE(m_fbo->isValid() && m_fbo->bind());
    }
    void TearDown() override
    {
        DropScreens();
        qortest::CanvasGLTest::TearDown();
        m_fbo.reset();
    }
    // A host of the encoding, kept until after the screens are gone.
    EncodingHost& Host(int encoding)
    {
        m_hosts.push_back(std::make_unique<EncodingHost>(encoding));
        return *m_hosts.back();
    }
    // The whole screen captured on a host of the encoding, as RGBA.
    qortest::RgbaImage CaptureOn(EncodingHost& host, int& depth, const qor::RectType<int>& rect = {0, 0, 0, 0})
    {
        qorImpl::CScreen* screen = Make(host);
        qortest::RgbaImage out;
        if (screen == nullptr)
            return out;
        qorImpl::CCanvas* canvas = Canvas(&m_listener);
        EXPECT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
        EXPECT_EQ(canvas->CaptureAsImage(pz::function<int, pz::Offscreen&>([&](pz::Offscreen& image) {
                                             depth = image.GetColorDepth();
                                             out = qortest::ToRgba(image);
                                             return 0;
                                         }),
                                         rect),
                  0);
        return out;
    }

    BandsListener m_listener;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    std::vector<std::unique_ptr<EncodingHost>> m_hosts;
};

TEST_F(CanvasCaptureGL, FirstRowIsTheTopInEveryEncoding)
{
    const struct {
        int encoding, depth, tolerance;
    } cases[] = {{6, 32, 0}, {1, 24, 0}, {5, 16, 8}};
    for (const auto& c : cases) {
        int depth = 0;
        const qortest::RgbaImage image = CaptureOn(Host(c.encoding), depth);
        EXPECT_EQ(depth, c.depth) << c.encoding;
        const std::string name = "CanvasCaptureGL_encoding" + std::to_string(c.encoding);
        EXPECT_TRUE(qortest::ImagesMatch(image, Bands(), c.tolerance, name)) << c.encoding;
        if (c.encoding == 6) {
            EXPECT_TRUE(qortest::WritePng(image, qortest::ImageOutputFolder() + "/canvas_capture.png"));
        }
        DropScreens();
    }
}

// An odd width and a height that no number of whole rows divides, across the band edge: each
// encoding reads the same rows and columns in the same places.
TEST_F(CanvasCaptureGL, RectangleAcrossTheBandEdgeInEveryEncoding)
{
    const qor::RectType<int> rect{7, kHeight / 2 - 10, 1001, 13};
    qortest::RgbaImage expected(rect.width, rect.height, 255, 0, 0);
    for (int y = 10; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            unsigned char* p = expected.At(x, y);
            p[0] = 0, p[2] = 255;
        }
    const struct {
        int encoding, tolerance;
    } cases[] = {{6, 0}, {1, 0}, {5, 8}};
    for (const auto& c : cases) {
        int depth = 0;
        const qortest::RgbaImage image = CaptureOn(Host(c.encoding), depth, rect);
        EXPECT_TRUE(qortest::ImagesMatch(image, expected, c.tolerance,
                                         "CanvasCaptureGL_rect_encoding" + std::to_string(c.encoding)))
            << c.encoding;
        DropScreens();
    }
}

TEST_F(CanvasCaptureGL, JpegDecodedByDjpegMatchesTheBands)
{
    qorImpl::CScreen* screen = Make(Host(6));
    ASSERT_NE(screen, nullptr);
    qorImpl::CCanvas* canvas = Canvas(&m_listener);
    ASSERT_EQ(canvas->AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);

    char dir[] = "/tmp/canvascaptureglXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string jpeg = std::string(dir) + "/shot.jpg", ppm = std::string(dir) + "/shot.ppm";
    const std::u16string wide(jpeg.begin(), jpeg.end());
    EXPECT_EQ(canvas->CaptureAsImage(qorImpl::CString(wide.c_str(), int(wide.size())), {0, 0, 0, 0}), 0);
    // Without smoothing: djpeg's interpolated chroma upsampling would blend the two bands' colours
    // across the edge, which is the decoder's choice, not the picture's.
    const std::string command = "djpeg -nosmooth -pnm -outfile '" + ppm + "' '" + jpeg + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(qortest::ImagesMatch(ReadPpm(ppm), Bands(), 8));
    std::filesystem::remove_all(dir);
}

} // namespace CanvasCaptureGL_test
} // namespace
