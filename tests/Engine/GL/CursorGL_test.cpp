// The cursor's crosshair under real GL in a 256 x 256 framebuffer, set beside the same segments
// drawn by the software line drawing: only the line ends, which GL leaves to its rasteriser, may
// differ.
#include "support/ImageCompare.h"
#include "support/RendererGLTest.h"
#include <Engine/ApiImpl/MapViewCursor.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Renderer/ScreenRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace CursorGL_test {

constexpr int kSize = 256;
// The left arm's outline in units of the scale; the other arms are it turned.
const int kLeftArm[8][2] = {{-5, -2}, {-7, -2}, {-7, -1}, {-20, -1}, {-20, 1}, {-7, 1}, {-7, 2}, {-5, 2}};

struct Segment {
    pz::Vec2<int> a, b;
};

// The 32 segments of the crosshair in whole pixels, worked out apart from the drawing code.
std::vector<Segment> Segments(const pz::Vec2<int>& c, double s)
{
    const auto r = [](double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
    std::vector<Segment> out;
    for (int arm = 0; arm < 4; ++arm) {
        std::vector<pz::Vec2<int>> p;
        for (const auto& k : kLeftArm) {
            const double x = k[0], y = k[1];
            const double tx = arm == 0 ? x : arm == 1 ? -y : arm == 2 ? -x : -y;
            const double ty = arm == 0 ? y : arm == 1 ? x : arm == 2 ? y : -x;
            p.push_back(pz::Vec2<int>(c.x + r(tx * s), c.y + r(ty * s)));
        }
        for (size_t i = 0; i < p.size(); ++i)
            out.push_back({p[i], p[(i + 1) % p.size()]});
    }
    return out;
}

class CursorGL : public qortest::RendererGLTest {
protected:
    CursorGL() : RendererGLTest(kSize) {}

    qortest::RgbaImage Drawn(const pz::Vec2<int>& centre, float scale)
    {
        Renderer().SetClearColor(renderer::TColor(255, 255, 255, 255));
        Renderer().ClearBuffers();
        NCScreenRenderer screen(&Renderer(), nullptr);
        screen.LoadMatrices();
        qorImpl::RenderCursor(&screen, centre, pz::Envelope<int>(0, 0, kSize, kSize, false), scale);
        return Read();
    }
    static qortest::RgbaImage Software(const std::vector<Segment>& segments)
    {
        pz::SoftDrawContext32 dc;
        EXPECT_TRUE(dc.Create(kSize, kSize, pz::Offscreen::otMemory));
        {
            pz::Offscreen::PLock lock(dc);
            std::memset(dc.GetImage(), 0xFF, size_t(dc.GetStride()) * size_t(dc.GetHeight()));
        }
        dc.SetPen(pz::DrawContext::psSolid, 1, 0x000000, pz::DrawContext::pcsFlat, pz::DrawContext::pjsMiter);
        for (const Segment& s : segments)
            dc.Line(s.a, s.b);
        return qortest::ToRgba(dc);
    }
};

TEST_F(CursorGL, CrosshairMatchesTheSoftwareLinesAtBothScales)
{
    const struct {
        float scale;
        const char* name;
    } cases[] = {{1.0f, "CursorGL_Scale1"}, {1.5f, "CursorGL_Scale1_5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pz::Vec2<int> centre(128, 100);
        const std::vector<Segment> segments = Segments(centre, c.scale);
        const qortest::RgbaImage actual = Drawn(centre, c.scale);
        const qortest::RgbaImage expected = Software(segments);
        ASSERT_EQ(actual.width, expected.width);
        // Each differing pixel must lie on a segment, at most two on any one of them.
        std::vector<int> perSegment(segments.size(), 0);
        long long stray = 0, dark = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                dark += actual.At(x, y)[0] < 128;
                int delta = 0;
                for (int k = 0; k < 3; ++k)
                    delta = std::max(delta, std::abs(int(actual.At(x, y)[k]) - int(expected.At(x, y)[k])));
                if (delta <= 8)
                    continue;
                size_t i = 0;
                for (; i < segments.size(); ++i) {
                    const Segment& s = segments[i];
                    if (x >= std::min(s.a.x, s.b.x) && x <= std::max(s.a.x, s.b.x) && y >= std::min(s.a.y, s.b.y) &&
                        y <= std::max(s.a.y, s.b.y))
                        break;
                }
                if (i == segments.size())
                    ++stray;
                else
                    ++perSegment[i];
            }
        bool fits = stray == 0;
        for (int n : perSegment)
            fits = fits && n <= 2;
        EXPECT_GT(dark, 100); // the crosshair is there at all
        EXPECT_EQ(stray, 0);
        EXPECT_TRUE(fits);
        if (!fits) {
            EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 8, c.name)); // writes the PNGs
        }
    }
}

} // namespace CursorGL_test
} // namespace
