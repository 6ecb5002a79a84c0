// The cursor's crosshair: its 32 points and 32 segments at two scales, the pen, the flags and the
// screen renderer's matrices put back, over a renderer that records.
#include "support/GlobeRenderRecorder.h"
#include <Engine/ApiImpl/MapViewCursor.h>
#include <Renderer/ScreenRenderer.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace MapViewCursor_test {

namespace {

// The arms' outlines as drawn, left, top, right, bottom, relative to the centre at scale 1.
const int kArms[32][2] = {
    {-5, -2}, {-7, -2}, {-7, -1}, {-20, -1}, {-20, 1}, {-7, 1}, {-7, 2}, {-5, 2},   // left
    {2, -5}, {2, -7}, {1, -7}, {1, -20}, {-1, -20}, {-1, -7}, {-2, -7}, {-2, -5},   // top
    {5, -2}, {7, -2}, {7, -1}, {20, -1}, {20, 1}, {7, 1}, {7, 2}, {5, 2},           // right
    {2, 5}, {2, 7}, {1, 7}, {1, 20}, {-1, 20}, {-1, 7}, {-2, 7}, {-2, 5},           // bottom
};

struct Drawn {
    qortest::GlobeRenderRecorder gl;
    NCScreenRenderer screen{&gl, nullptr};

    explicit Drawn(const pz::Vec2<int>& pos, float scale)
    {
        gl.recordFrames = true; // answers the viewport set
        gl.SetViewport(0, 0, 256, 256);
        qorImpl::RenderCursor(&screen, pos, pz::Envelope<int>(0, 0, 256, 256, false), scale);
    }
    // Segment i's end (0 or 1).
    pz::Vec2<float> End(int segment, int end) const
    {
        const std::vector<float>& p = gl.lines.at(0).points;
        const size_t at = size_t(2 * segment + end) * 3;
        return pz::Vec2<float>(p.at(at), p.at(at + 1));
    }
};

TEST(MapViewCursor, ScaleOneIsTheOutlineTableOnPixelCentres)
{
    const Drawn d(pz::Vec2<int>(100, 60), 1.0f);
    ASSERT_EQ(d.gl.packedCounts, (std::vector<std::pair<int, int>>{{32, 64}}));
    ASSERT_EQ(d.gl.lines.size(), 1u);
    ASSERT_EQ(d.gl.lines[0].points.size(), 64u * 3);
    for (int arm = 0; arm < 4; ++arm)
        for (int k = 0; k < 8; ++k) {
            const int from = arm * 8 + k, to = arm * 8 + (k + 1) % 8; // each arm closes on itself
            const int segment = arm * 8 + k;
            EXPECT_EQ(d.End(segment, 0), pz::Vec2<float>(100 + kArms[from][0] + 0.5f, 60 + kArms[from][1] + 0.5f))
                << segment;
            EXPECT_EQ(d.End(segment, 1), pz::Vec2<float>(100 + kArms[to][0] + 0.5f, 60 + kArms[to][1] + 0.5f))
                << segment;
        }
    // The left arm's outer end at centre - 20, its foot at centre - 5.
    EXPECT_EQ(d.End(3, 0).x, 80.5f);
    EXPECT_EQ(d.End(0, 0).x, 95.5f);
    EXPECT_EQ(d.gl.lines[0].colour, 0xFF000000u);
    EXPECT_EQ(d.gl.penWidth, 1.0f);
}

TEST(MapViewCursor, ScaledPointsRoundHalfAwayFromZero)
{
    const Drawn d(pz::Vec2<int>(0, 0), 1.5f);
    // -7.5 and -3.0 give (-8, -3); -10.5 and -1.5 give (-11, -2); -20 x 1.5 is -30.
    EXPECT_EQ(d.End(0, 0), pz::Vec2<float>(-7.5f, -2.5f));
    EXPECT_EQ(d.End(1, 0), pz::Vec2<float>(-10.5f, -2.5f));
    EXPECT_EQ(d.End(2, 0), pz::Vec2<float>(-10.5f, -1.5f));
    EXPECT_EQ(d.End(3, 0), pz::Vec2<float>(-29.5f, -1.5f));
    // The bottom arm mirrors the top one: its outer end 30 below.
    EXPECT_EQ(d.End(27, 0), pz::Vec2<float>(2.5f, 30.5f));
}

TEST(MapViewCursor, StateAroundTheDrawing)
{
    const Drawn d(pz::Vec2<int>(10, 10), 1.0f);
    const std::vector<std::string> steps = d.gl.Of("");
    std::vector<std::string> kept;
    for (const std::string& line : steps)
        if (line.rfind("LoadMatrix", 0) == 0 || line.rfind("ResetFlag", 0) == 0)
            kept.push_back(line);
    EXPECT_EQ(kept, (std::vector<std::string>{"LoadMatrix(0)", "LoadMatrix(1)", "LoadMatrix(2)", "ResetFlag(16)",
                                              "ResetFlag(1)", "LoadMatrix(0)", "LoadMatrix(1)", "LoadMatrix(2)"}));
    // What is left loaded is the screen renderer's own.
    qortest::GlobeRenderRecorder fresh;
    fresh.recordFrames = true;
    fresh.SetViewport(0, 0, 256, 256);
    NCScreenRenderer screen(&fresh, nullptr);
    screen.LoadMatrices();
    for (auto type : {renderer::IRenderer::EMatrix_Projection, renderer::IRenderer::EMatrix_View,
                      renderer::IRenderer::EMatrix_Model})
        EXPECT_EQ(d.gl.TopMatrix(type), fresh.TopMatrix(type)) << int(type);
}

} // namespace

} // namespace MapViewCursor_test
} // namespace
