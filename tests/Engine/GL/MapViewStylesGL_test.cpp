// Style changes on a real GL screen over the library's own layer factory: two style files of the
// style writer that differ only in their background colour, switched on a tiny globe view; each
// frame's read-back shows the style's colour wherever the globe fills the view, which at the
// default camera is all of it.
#include "support/DefaultApiCamera.h"
#include "support/ImageCompare.h"
#include "support/ScreenGLFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>
#include <StyleWriter/StyleWriter.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {
namespace MapViewStylesGL_test {

class OwnedMapView : public qorImpl::CMapView {
public:
    void Release() override {}
};

struct Style {
    const char* name;
    uint32_t colour; // 0xAABBGGRR
    bool bytes;      // handed over as bytes, else by path
};

class MapViewStylesGL : public qortest::ScreenGLTest {
protected:
    void SetUp() override
    {
        qortest::ScreenGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        m_core = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_core);
        m_scene = m_core->CreateScene(true).first;
        ASSERT_TRUE(m_scene);
        m_camera = qortest::MakeDefaultApiCamera(*m_scene);
        ASSERT_TRUE(m_camera);
        m_view = std::make_unique<OwnedMapView>();
        ASSERT_TRUE(m_view->Init());
        m_handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
        m_view->SetApiHandle(m_handle);
    }
    void TearDown() override
    {
        if (m_view)
            m_view->DetachRenderingArea();
        m_handle.reset();
        m_view.reset();
        DropScreens();
        m_camera.reset();
        m_scene.reset();
        m_core.reset();
        qortest::ScreenGLTest::TearDown();
    }
    int SetStyle(const Style& style)
    {
        std::string bytes, error;
        EXPECT_TRUE(stylewriter::WriteStyle(stylewriter::BackgroundStyleDescription(style.colour), bytes, error)) << error;
        if (style.bytes)
            return m_view->SetMapStyle(qorImpl::CDataBuffer(bytes.data(), bytes.size()), false);
        const QString path = m_dir.filePath(QString::fromLatin1(style.name) + ".style");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
        file.close();
        return m_view->SetMapStyleByPath(qorImpl::CString(reinterpret_cast<const char16_t*>(path.utf16()), path.size()),
                                         false);
    }
    // Frames until four in a row read the same (the tiles are drawn), bounded.
    qortest::RgbaImage SettledFrame(qorImpl::CScreen& screen)
    {
        qortest::RgbaImage last;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int same = 0;
        while (std::chrono::steady_clock::now() < end) {
            m_view->RefreshView();
            EXPECT_EQ(screen.Render(), 0);
            qortest::RgbaImage image = Harness().ReadPixels();
            same = image.px == last.px ? same + 1 : 0;
            last = std::move(image);
            if (same >= 3)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return last;
    }

    QTemporaryDir m_dir;
    pz::shared_ptr<MainController> m_core;
    pz::shared_ptr<IScene> m_scene;
    std::shared_ptr<qorImpl::CCamera> m_camera;
    std::unique_ptr<OwnedMapView> m_view;
    std::shared_ptr<qor::MapView> m_handle;
};

TEST_F(MapViewStylesGL, EachStylesBackgroundColourFillsTheGlobe)
{
    qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
    ASSERT_TRUE(m_view->IsValid());
    // The crosshair would cover the middle of so small a view.
    m_view->GetRenderState()->m_cursorRenderEnabled = 0;
    const Style styles[] = {{"teal", 0xFF806020u, false}, {"sand", 0xFF40A0E0u, true}, {"teal again", 0xFF806020u, false}};
    for (const Style& style : styles) {
        SCOPED_TRACE(style.name);
        ASSERT_EQ(SetStyle(style), 0);
        const qortest::RgbaImage frame = SettledFrame(*screen);
        // The reference: the colour alone, as the style gives it.
        const qortest::RgbaImage expected(kSize, kSize, style.colour & 0xFF, style.colour >> 8 & 0xFF,
                                          style.colour >> 16 & 0xFF);
        EXPECT_TRUE(qortest::ImagesMatch(frame, expected, 0, std::string("MapViewStylesGL_") + style.name));
    }
}

} // namespace MapViewStylesGL_test
} // namespace
