// Style changes on a real GL screen over the library's own layer factory: two style files of the
// style writer that differ only in their background colour, switched on a tiny globe view; each
// frame's read-back shows the style's colour wherever the globe fills the view, which at the
// default camera is all of it.
#include "support/ImageCompare.h"
#include "support/MapViewGLFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <StyleWriter/StyleWriter.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {
namespace MapViewStylesGL_test {

struct Style {
    const char* name;
    uint32_t colour; // 0xAABBGGRR
    bool bytes;      // handed over as bytes, else by path
};

class MapViewStylesGL : public qortest::MapViewGLTest {
protected:
    void SetUp() override
    {
        qortest::MapViewGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        MakeScene(true);
        AdoptApiHandle();
        ASSERT_TRUE(m_dir.isValid());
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

    QTemporaryDir m_dir;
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
