/*
 * Checks the debug text and the matrix set-up behind it without a graphics device. A font renderer
 * stores each line it is asked to draw, and a render recorder logs the calls and keeps the matrix
 * stacks. The fixture initialises the handler a second time with these two, so whatever the
 * handler draws ends up in their lists for the tests to read.
 */
#include <support/GestureHandlerFixture.h>
#include <support/NullFontRenderer.h>

#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace GestureHandlerOverlay_test {

// Text 10 px high; every line drawn with the colour of the state it was drawn in.
class RecordingFontRenderer : public qortest::NullFontRenderer {
public:
    // The colour is copied from the text state at the moment of drawing, because the state changes
    // from line to line and would later show the last colour for all of them.
    struct Line {
        std::u16string text;
        float x, y;
        uint32 colour;
        float dirX, dirY;
        int length;
        float width;
    };
    // The expected positions follow from this value: the first line sits at 314, which is 30 x 10
    // plus 14, and each further line lies 10 lower.
    int GetTextHeight() override { return 10; }
    void DrawString(const char16_t* text, const TPosition& pos, const pz::Vec2<float>& dir, int length,
                    float width) override
    {
        lines.push_back(Line{text, pos.x, pos.y, m_State.m_color.value, dir.x, dir.y, length, width});
    }
    std::vector<Line> lines;
};

// The recorder with a 600 x 800 viewport.
class ViewportRecorder : public qortest::GlobeRenderRecorder {
public:
    void GetViewport(int32& x, int32& y, int32& width, int32& height) const override
    {
        x = y = 0;
        width = 600;
        height = 800;
    }
};

class OverlayTest : public qortest::GestureHandlerTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the calls below already use the handler, the
        // camera and the scene.
        GestureHandlerTest::SetUp();
        pz::shared_ptr<NCLabeller> none;
        m_handler->Init(600, 800, &m_recorder, m_camera.get(), m_sharedView, &m_scene, m_touch, &m_font, none);
        Place(10, 20, 5000, 30, 40);
    }
    std::vector<std::string> MatrixCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& s : m_recorder.log)
            if (s.find("Matrix") != std::string::npos)
                calls.push_back(s);
        return calls;
    }
    // The handler gets the addresses of both objects in SetUp, so they must live for as long as it
    // draws.
    ViewportRecorder m_recorder;
    RecordingFontRenderer m_font;
};

TEST_F(OverlayTest, DebugInfoDrawsFiveLinesBelowThirtyTextHeights)
{
    m_handler->DrawDebugInfo();
    ASSERT_EQ(5u, m_font.lines.size());
    const float ys[] = {314, 324, 334, 344, 354};
    const uint32 colours[] = {0xff8080ffu, 0xff80ff80u, 0xffffdd80u, 0xffffff80u, 0xff8080ffu};
    const char16_t* starts[] = {u"time msec ", u"lon360,lat( ", u"topometers,camalt meters( ", u"viewed pitchdeg ",
                                u"active camera ID "};
    for (size_t i = 0; i < 5; ++i) {
        const RecordingFontRenderer::Line& l = m_font.lines[i];
        EXPECT_EQ(2.0f, l.x) << i;
        EXPECT_EQ(ys[i], l.y) << i;
        EXPECT_EQ(colours[i], l.colour) << i;
        // Only the start of each line is compared, since the values behind it depend on the time
        // and the pose.
        EXPECT_EQ(0u, l.text.find(starts[i])) << i;
        EXPECT_EQ(1.0f, l.dirX);
        EXPECT_EQ(0.0f, l.dirY);
        EXPECT_EQ(0, l.length);
        EXPECT_EQ(-1.0f, l.width);
    }
    EXPECT_NE(std::u16string::npos, m_font.lines[4].text.find(u" active camera view ID "));
    EXPECT_EQ(16, m_font.GetTextState().m_fontSize);
    EXPECT_EQ(0xff000000u, m_font.GetTextState().m_outlineColor.value);

    // The stacks come back as they were.
    const std::vector<std::string> calls = MatrixCalls();
    // With at least six calls, the first three and the last three cannot overlap. Each number
    // names a stack of its own, so the pops need not come in reverse order.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"PushMatrix(2)", "PushMatrix(1)", "PushMatrix(0)"}),
              std::vector<std::string>(calls.begin(), calls.begin() + 3));
    EXPECT_EQ((std::vector<std::string>{"PopMatrix(2)", "PopMatrix(1)", "PopMatrix(0)"}),
              std::vector<std::string>(calls.end() - 3, calls.end()));
}

TEST_F(OverlayTest, PixelModeMapsTheViewportCornersToClipSpaceAndClearRestores)
{
    using R = renderer::IRenderer;
    m_handler->Set2DDrawMode(true);
    // The view scales the renderer's eighths of a pixel down to pixels.
    const pz::Mat4<float>& view = m_recorder.TopMatrix(R::EMatrix_View);
    // Expects 1/8 on the diagonal, 1 in its last element and 0 elsewhere, so that w is not scaled
    // along with x, y and z.
    for (uint32 i = 0; i < 4; ++i)
        for (uint32 j = 0; j < 4; ++j)
            EXPECT_EQ(i != j ? 0.0f : i == 3 ? 1.0f : 0.125f, view(i, j)) << i << j;
    const pz::Mat4<float>& projection = m_recorder.TopMatrix(R::EMatrix_Projection);
    struct Corner {
        float x, y, wantX, wantY;
    };
    // Pixels count from the top left, while clip space has y pointing up: (0, 0) must land on (-1,
    // 1) and (600, 800) on (1, -1).
    for (const Corner& c : {Corner{0, 0, -1, 1}, Corner{600, 800, 1, -1}, Corner{300, 400, 0, 0}}) {
        const float v[4] = {c.x, c.y, 0, 1};
        // As a row vector, the layout of the transposed projection.
        float out[4] = {0, 0, 0, 0};
        for (uint32 i = 0; i < 4; ++i)
            for (uint32 k = 0; k < 4; ++k)
                out[i] += v[k] * projection(k, i);
        EXPECT_NEAR(c.wantX, out[0] / out[3], 1e-6) << c.x << ", " << c.y;
        EXPECT_NEAR(c.wantY, out[1] / out[3], 1e-6) << c.x << ", " << c.y;
    }
    m_handler->Clear2DDrawMode();
    pz::Mat4<float> zero;
    for (float& v : zero.m)
        v = 0;
    for (R::TMatrixType t : {R::EMatrix_Projection, R::EMatrix_View, R::EMatrix_Model})
        EXPECT_EQ(0, std::memcmp(zero.m, m_recorder.TopMatrix(t).m, sizeof zero.m)) << "back to the bottom matrix";

    // Without pixel mode all three are the identity.
    m_handler->Set2DDrawMode(false);
    pz::Mat4<float> identity;
    identity.Identity();
    for (R::TMatrixType t : {R::EMatrix_Projection, R::EMatrix_View, R::EMatrix_Model})
        EXPECT_EQ(0, std::memcmp(identity.m, m_recorder.TopMatrix(t).m, sizeof identity.m)) << t;
    m_handler->Clear2DDrawMode();
}

TEST_F(OverlayTest, WriteAppendToFileHasNoEffect)
{
    const size_t logged = m_recorder.log.size();
    m_handler->WriteAppendToFile("text");
    m_handler->WriteAppendToFile(nullptr);
    EXPECT_EQ(logged, m_recorder.log.size());
    EXPECT_TRUE(m_font.lines.empty());
}

} // namespace GestureHandlerOverlay_test
} // namespace
