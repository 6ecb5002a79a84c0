// The screen renderer over a renderer that records its draws: the stored 1/8-pixel points and
// texture coordinates, the point order, the pipeline flags around textured draws and the matrices.
#include <Renderer/ScreenRenderer.h>
#include <support/FakeRenderer.h>
#include <support/NullFontRenderer.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {
namespace ScreenRenderer_test {

// One recorded draw: the state in force when it was issued plus raw copies of its vertex and index
// bytes, so a test can examine it after the caller's buffers are gone.
struct TDraw {
    bool lines;
    int flags;
    uint32 texture;
    uint32 texAttr, colorAttr;
    int stride;
    std::vector<unsigned char> vertices;
    std::vector<uint16> indices;

    short X(int k) const { return Short(k, 0); }
    short Y(int k) const { return Short(k, 2); }
    // Texture coordinates follow the two position shorts, so U and V are meaningful only for
    // textured records. With a plain record of two shorts, offset 4 already belongs to the next
    // vertex.
    unsigned short U(int k) const { return (unsigned short)Short(k, 4); }
    unsigned short V(int k) const { return (unsigned short)Short(k, 6); }
    short Short(int k, int offset) const
    {
        short s;
        // Copying the two bytes avoids reading a short through an unsigned char buffer, which
        // would break the aliasing rules.
        std::memcpy(&s, vertices.data() + k * stride + offset, 2);
        return s;
    }
};

class RecordingRenderer : public qortest::FakeRenderer {
public:
    void DrawLines(const renderer::IPackedPolygon& p) override { Record(true, p); }
    void DrawTriangles(const renderer::IPackedPolygon& p) override { Record(false, p); }
    void SetActiveTexture(uint32 texture) override { m_Texture = texture; }
    // LoadMatricesSetsTheScreenProjection depends on these numbers. The offset is not zero and the
    // sides differ, so mixing up an origin, a width or a height changes the expected matrix.
    void GetViewport(int32& x, int32& y, int32& w, int32& h) const override
    {
        x = 10, y = 20, w = 200, h = 100;
    }
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override { m_Matrices[type] = m; }
    // Rebuilds the flag word by probing bits 0x01 to 0x80 one at a time. A flag at 0x100 or above
    // would not show up in a recorded draw.
    int Flags() const
    {
        int f = 0;
        for (int bit = 1; bit < 0x100; bit <<= 1)
            f |= IsFlagSet(bit) ? bit : 0;
        return f;
    }

    std::vector<TDraw> m_Draws;
    uint32 m_Texture = 0;
    pz::Mat4<float> m_Matrices[3];

private:
    void Record(bool lines, const renderer::IPackedPolygon& p)
    {
        // Flags and texture are sampled here, inside the draw call, because the screen renderer
        // resets its flags before returning and a later look would miss them.
        TDraw d{lines, Flags(), m_Texture, p.GetTexCoordAttribute(), p.GetColorAttribute(), p.GetVertexSize(), {}, {}};
        const auto* v = static_cast<const unsigned char*>(p.vertices);
        d.vertices.assign(v, v + p.vertexCount * d.stride);
        // A draw without indices leaves the vector empty, which is how
        // LineIsTwoVerticesWithoutIndices recognises one.
        if (p.indices)
            d.indices.assign(p.indices, p.indices + p.indexCount);
        m_Draws.push_back(d);
    }
};

class ScreenRendererTest : public ::testing::Test {
protected:
    RecordingRenderer m_R;
    qortest::NullFontRenderer m_Fonts;
    // Declared after the two fakes because it takes their addresses: members are built in
    // declaration order and destroyed in reverse, so both outlive it.
    NCScreenRenderer m_S{&m_R, &m_Fonts};

    // The stored points of the last draw in pixels, vertex order.
    std::vector<pz::Vec2<float>> Points() const
    {
        std::vector<pz::Vec2<float>> out;
        // Needs at least one recorded draw, since back() on an empty vector is undefined.
        const TDraw& d = m_R.m_Draws.back();
        for (int k = 0; k < int(d.vertices.size()) / d.stride; ++k)
            out.push_back(pz::Vec2<float>(d.X(k) / 8.0f, d.Y(k) / 8.0f));
        return out;
    }
};

// Each quad's record puts its fields where its descriptor's attribute words say (bits 24-31 the
// byte offset), so the draw path reads what the quad wrote.
TEST(ScreenRendererVertices, RecordsSitWhereTheirDescriptorsSay)
{
    using renderer::vertexStructSelectorNoConstructor;
    using TPlainRecord = vertexStructSelectorNoConstructor<2, short, 0, float, 0, float, 0, float>;
    using TTexturedRecord = vertexStructSelectorNoConstructor<2, short, 2, unsigned short, 0, float, 0, float>;
    using TColouredRecord = vertexStructSelectorNoConstructor<2, short, 2, unsigned short, 4, unsigned char, 0, float>;
    static_assert(std::is_same<NCScreenRenderer::TPlainVertex, TPlainRecord>::value, "plain");
    static_assert(std::is_same<NCScreenRenderer::TTexturedVertex, TTexturedRecord>::value, "textured");
    static_assert(std::is_same<NCScreenRenderer::TColouredVertex, TColouredRecord>::value, "coloured");
    using TTextured = NCScreenRenderer::TTexturedVertex;
    using TColoured = NCScreenRenderer::TColouredVertex;
    // Built with no vertices, as only the descriptor words and the record size are queried.
    const NCScreenRenderer::TTexturedPolygon textured(0, nullptr);
    const NCScreenRenderer::TColouredPolygon coloured(0, nullptr);
    EXPECT_EQ(textured.GetTexCoordAttribute() >> 24, offsetof(TTextured, u));
    // The attribute word gives one offset for the coordinate pair, so v has to sit directly behind
    // u, two bytes on.
    EXPECT_EQ(offsetof(TTextured, v), offsetof(TTextured, u) + 2);
    EXPECT_EQ(coloured.GetTexCoordAttribute() >> 24, offsetof(TColoured, u));
    EXPECT_EQ(coloured.GetColorAttribute() >> 24, offsetof(TColoured, colour));
    EXPECT_EQ(textured.GetVertexSize(), sizeof(TTextured));
    EXPECT_EQ(coloured.GetVertexSize(), sizeof(TColoured));
    EXPECT_EQ(NCScreenRenderer::TPlainPolygon(0, nullptr).GetVertexSize(), sizeof(NCScreenRenderer::TPlainVertex));
}

TEST_F(ScreenRendererTest, OutlineIsALoopOnTheInnerPixels)
{
    m_S.DrawRect(pz::Envelope<int>(10, 20, 30, 40, false), false);
    ASSERT_EQ(m_R.m_Draws.size(), 1u);
    const TDraw& d = m_R.m_Draws[0];
    EXPECT_TRUE(d.lines);
    EXPECT_EQ(d.indices, (std::vector<uint16>{0, 1, 1, 2, 2, 3, 3, 0}));
    // The right and bottom edges move in by one pixel: 29 * 8 = 232 and 39 * 8 = 312, while left
    // and top stay at 10 * 8 = 80 and 20 * 8 = 160.
    const short expected[4][2] = {{80, 312}, {232, 312}, {232, 160}, {80, 160}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.X(k), expected[k][0]) << k;
        EXPECT_EQ(d.Y(k), expected[k][1]) << k;
    }
    // The float form keeps the half pixels.
    m_S.DrawRect(pz::Envelope<float>(10, 20, 30, 40, false), false);
    // 84 is 10.5 * 8 and 316 is 39.5 * 8. The draw is indexed afresh because the second push_back
    // may have reallocated the vector and left d dangling.
    EXPECT_EQ(m_R.m_Draws[1].X(0), 84);
    EXPECT_EQ(m_R.m_Draws[1].Y(0), 316);
}

TEST_F(ScreenRendererTest, FilledRectIsTwoTrianglesInPointOrder)
{
    m_S.DrawRect(pz::Envelope<int>(1, 2, 3, 4, false), true);
    const TDraw& d = m_R.m_Draws.back();
    EXPECT_FALSE(d.lines);
    // The triangles share the edge between vertices 1 and 2. Taking it as 2, 1 in the second one
    // gives both the same winding, so face culling would treat them alike.
    EXPECT_EQ(d.indices, (std::vector<uint16>{0, 1, 2, 2, 1, 3}));
    // Vertices P1, P2, P0, P3.
    const short expected[4][2] = {{8, 32}, {24, 32}, {8, 16}, {24, 16}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.X(k), expected[k][0]) << k;
        EXPECT_EQ(d.Y(k), expected[k][1]) << k;
    }
}

// Rounding half away from zero; beyond the int16 range of eighths a point saturates instead of
// wrapping to the other side of the screen.
TEST(ScreenRendererStore, EighthsRoundAndSaturate)
{
    // 0.0625 * 8 is exactly 0.5 and shows the rounding direction. 4095.875 is the last value that
    // fits, at 32767, whereas -4096 still fits at -32768. The 1e30 cases need the clamp before the
    // integer conversion, which is undefined for a float out of range.
    const struct {
        float v;
        short stored;
    } cases[] = {{-2.3f, -18}, {2.3f, 18}, {0.0625f, 1}, {-0.0625f, -1}, {4095.875f, 32767}, {4096.0f, 32767},
                 {5000.0f, 32767}, {-4096.0f, -32768}, {-4100.0f, -32768}, {1e30f, 32767}, {-1e30f, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(NCScreenRenderer::ToEighths(c.v), c.stored) << c.v;
    // Here 1.0 maps to 65535, not 65536, so it fits 16 bits. 0.5 gives 32767.5, which rounds up to
    // 32768.
    const struct {
        float t;
        unsigned short stored;
    } tex[] = {{0.0f, 0}, {1.0f, 65535}, {0.5f, 32768}, {0.25f, 16384}};
    for (const auto& c : tex)
        EXPECT_EQ(NCScreenRenderer::ToTexCoord(c.t), c.stored) << c.t;
}

TEST_F(ScreenRendererTest, LineIsTwoVerticesWithoutIndices)
{
    m_S.DrawLine(pz::Vec2<int>(1, 2), pz::Vec2<int>(5000, -3));
    const TDraw& d = m_R.m_Draws.back();
    EXPECT_TRUE(d.lines);
    EXPECT_TRUE(d.indices.empty());
    ASSERT_EQ(d.vertices.size(), 2u * d.stride);
    EXPECT_EQ(d.X(0), 8);
    EXPECT_EQ(d.Y(0), 16);
    // 5000 * 8 = 40000 exceeds a short, so the end point is held at 32767.
    EXPECT_EQ(d.X(1), 32767);
    EXPECT_EQ(d.Y(1), -24);
}

TEST_F(ScreenRendererTest, TexturedDrawsSetAndResetTheirFlags)
{
    unsigned colour = 0x80402010;
    m_S.DrawTexturedRect(pz::Envelope<int>(0, 0, 10, 10, false), 7, pz::Envelope<float>(0, 0, 1, 1, false), &colour);
    ASSERT_EQ(m_R.m_Draws.size(), 1u);
    EXPECT_EQ(m_R.m_Draws[0].flags, 0x11);
    EXPECT_EQ(m_R.m_Draws[0].texture, 7u);
    // The low byte of the colour word is nonzero for a record that carries a colour and zero for
    // the one without, as the DrawTexture call below shows.
    EXPECT_NE(m_R.m_Draws[0].colorAttr & 0xFF, 0u);
    // The TColor word's bytes in memory order, the same on every vertex.
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m_R.m_Draws[0].vertices[k * m_R.m_Draws[0].stride + 8 + c], 0x10 << c) << k << " " << c;
    EXPECT_EQ(m_R.Flags(), 0);

    // Colour mode 2 (texture alpha) stays and 0x10 is left alone; blending goes off.
    m_R.SetFlag(0x20);
    m_S.DrawTexture(pz::Envelope<int>(0, 0, 10, 10, false), 3);
    // 0x20 was set beforehand and 0x01 is added for the draw. Afterwards only 0x20 remains, so the
    // reset must clear single bits and not the whole word.
    EXPECT_EQ(m_R.m_Draws[1].flags, 0x21);
    EXPECT_EQ(m_R.m_Draws[1].colorAttr & 0xFF, 0u);
    EXPECT_EQ(m_R.Flags(), 0x20);
}

TEST_F(ScreenRendererTest, TextureCoordinatesFollowThePoints)
{
    // Vertices P1 (left, bottom), P2 (right, bottom), P0 (left, top), P3 (right, top).
    const pz::Vec2<double> extent(0.5, 0.25);
    m_S.DrawTexture(pz::Envelope<int>(0, 0, 10, 20, false), 1, &extent);
    // The texture rectangle (left 0.25, top 0.125, right 0.75, bottom 0.5) on the same corners.
    unsigned colour = 0x80402010;
    const pz::Envelope<float> texRect(0.25f, 0.125f, 0.75f, 0.5f, false);
    m_S.DrawTexturedRect(pz::Envelope<int>(0, 0, 10, 10, false), 7, texRect, &colour);
    // Products with 65535, rounded: 0.25 gives 16384, 0.75 gives 49151 (from 49151.25) and 0.125
    // gives 8192 (from 8191.875). The first draw starts at 0 because only an extent was passed.
    const unsigned short uv[2][4][2] = {{{0, 16384}, {32768, 16384}, {0, 0}, {32768, 0}},
                                        {{16384, 32768}, {49151, 32768}, {16384, 8192}, {49151, 8192}}};
    ASSERT_EQ(m_R.m_Draws.size(), 2u);
    for (int call = 0; call < 2; ++call) {
        const TDraw& d = m_R.m_Draws[call];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(d.U(k), uv[call][k][0]) << call << " " << k;
            EXPECT_EQ(d.V(k), uv[call][k][1]) << call << " " << k;
        }
    }
}

TEST_F(ScreenRendererTest, RotatedRectTurnsAboutItsCentre)
{
    // Upright: the default coordinates put the image upright (vertex P1 is bottom-right).
    m_S.DrawTexturedRotatedRect(pz::Envelope<int>(0, 0, 40, 20, false), 1, pz::Vec2<float>(0, 1), nullptr);
    std::vector<pz::Vec2<float>> p = Points();
    const float upright[4][2] = {{40, 20}, {40, 0}, {0, 20}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(p[k].x, upright[k][0]) << k;
        EXPECT_FLOAT_EQ(p[k].y, upright[k][1]) << k;
    }
    const TDraw& d = m_R.m_Draws.back();
    EXPECT_EQ(d.U(0), 65535);
    EXPECT_EQ(d.V(0), 65535);

    // A quarter turn: the 40 x 20 rectangle about (20, 10) spans 10..30 x -10..30.
    m_S.DrawTexturedRotatedRect(pz::Envelope<int>(0, 0, 40, 20, false), 1, pz::Vec2<float>(float(M_PI / 2), FLT_MAX),
                                nullptr);
    p = Points();
    // About the centre, an offset (x, y) becomes (y, -x). Vertex 0 at (40, 20) has offset (20,
    // 10), which turns to (10, -20) and lands on (30, -10).
    const float turned[4][2] = {{30, -10}, {10, -10}, {30, 30}, {10, 30}};
    for (int k = 0; k < 4; ++k) {
        // The tolerance is one stored step of an eighth, because float pi/2 is inexact and a
        // coordinate may round to the neighbouring step.
        EXPECT_NEAR(p[k].x, turned[k][0], 0.125) << k;
        EXPECT_NEAR(p[k].y, turned[k][1], 0.125) << k;
    }
}

TEST_F(ScreenRendererTest, LoadMatricesSetsTheScreenProjection)
{
    m_S.LoadMatrices();
    pz::Mat4<float> ortho;
    // Left 10, right 10 + 200, bottom 20 + 100, top 20, all from the fake viewport. Bottom is the
    // larger value, so y grows downwards as in the rectangles.
    ortho.SetOrtographic(10, 210, 120, 20, -1, 1, true);
    const float* m = m_R.m_Matrices[0].GetData();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], ortho.GetData()[i]) << i;
    // Column-major: the viewport's top-left corner maps to (-1, 1).
    EXPECT_FLOAT_EQ(m[0] * 10 + m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[5] * 20 + m[13], 1.0f);
    // The diagonal of 0.125 turns stored eighths back into pixels, so 80 becomes 10. Element 15
    // stays 1, otherwise the scale would cancel out in the divide by w.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_R.m_Matrices[1].GetData()[i], i == 15 ? 1.0f : i % 5 == 0 ? 0.125f : 0.0f) << i;
    EXPECT_TRUE(m_R.m_Matrices[2] == pz::Mat4<float>::Ident());
    // Fonts are given the inverse of that 0.125 scale, so their points match the same matrices.
    EXPECT_EQ(m_Fonts.m_Factor, 8.0f);
    // 4000 * 8 = 32000 stays inside the 16-bit range, so text within these limits does not
    // saturate.
    EXPECT_EQ(m_Fonts.m_Req.m_minCoordinate, -4000.0f);
    EXPECT_EQ(m_Fonts.m_Req.m_maxCoordinate, 4000.0f);
    // Half of an eighth, the largest error that rounding to the nearest stored step can cause.
    EXPECT_EQ(m_Fonts.m_Req.m_precision, 0.0625f);
}

} // namespace ScreenRenderer_test
} // namespace
