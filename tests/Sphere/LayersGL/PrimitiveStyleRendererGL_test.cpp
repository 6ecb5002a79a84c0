// The primitive renderers under real GL, in both contexts: every program compiles and links, and
// each scene drawn into a 256 x 256 framebuffer matches a reference drawn another way, cairo
// filling the buffer's own triangles or the blur ramp computed here, within 2 per channel away
// from a one-pixel band along the edges.
#include "Platform/IO/FileTestUtil.h"
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/MapSchemeResource.h>
#include <support/ImageCompare.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {
namespace PrimitiveStyleRendererGL_test {

using R = renderer::IRenderer;
using P = pz::Vec2<int>;
using mapcustomization::CMapSchemeResource;

constexpr int kSide = 256;
// Tile units to the pixel.
constexpr int kUnits = 32;
constexpr int kTile = kSide * kUnits;

// A mesh's client data, kept before the upload frees it.
struct Mesh {
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    unsigned floatsPerVertex;
    unsigned Colour(unsigned i) const
    {
        unsigned c;
        std::memcpy(&c, &vertices[i * floatsPerVertex + 2], 4);
        return c;
    }
    // Image coordinates: the tile's y = 0 is the framebuffer's bottom row.
    double X(unsigned i) const { return double(vertices[i * floatsPerVertex]) / kUnits; }
    double Y(unsigned i) const { return kSide - double(vertices[i * floatsPerVertex + 1]) / kUnits; }
};

// The reference of plain fills: cairo filling each triangle with its first vertex's colour.
qortest::RgbaImage CairoFill(const std::vector<Mesh>& meshes, std::vector<bool>& covered)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    for (const Mesh& m : meshes)
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const unsigned c = m.Colour(m.indices[t]);
            cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, 1.0);
            for (int k = 0; k < 3; ++k)
                (k ? cairo_line_to : cairo_move_to)(cr, m.X(m.indices[t + k]), m.Y(m.indices[t + k]));
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    qortest::RgbaImage out = qortest::ToRgba(cairo_image_surface_get_data(s), kSide, kSide,
                                             cairo_image_surface_get_stride(s), qortest::PixelFormat::BGRX32);
    covered.assign(kSide * kSide, false);
    for (int i = 0; i < kSide * kSide; ++i) {
        const unsigned char* p = &out.px[std::size_t(i) * 4];
        covered[i] = p[0] || p[1] || p[2];
    }
    cairo_surface_destroy(s);
    return out;
}

// Pixels next to a change of coverage are the rasterisers' to disagree on: there the expected
// image takes the actual pixel.
void AcceptEdgeBand(const qortest::RgbaImage& actual, qortest::RgbaImage& expected, const std::vector<bool>& band)
{
    for (int i = 0; i < kSide * kSide; ++i)
        if (band[i])
            std::memcpy(&expected.px[std::size_t(i) * 4], &actual.px[std::size_t(i) * 4], 4);
}

std::vector<bool> EdgesOf(const std::vector<bool>& covered)
{
    std::vector<bool> band(covered.size(), false);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kSide && ny < kSide && covered[ny * kSide + nx] != covered[y * kSide + x])
                        band[y * kSide + x] = true;
                }
    return band;
}

// Each pixel centre inside a triangle of the mesh, in triangle order (later ones overwrite, as GL
// draws them), with the interpolation of the vertices' float k at that centre.
void EachPixel(const Mesh& mesh, const std::function<void(int, int, unsigned, const std::function<double(unsigned)>&)>& at)
{
    const unsigned n = mesh.floatsPerVertex;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const unsigned i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const double x0 = mesh.X(i[0]), y0 = mesh.Y(i[0]), x1 = mesh.X(i[1]), y1 = mesh.Y(i[1]), x2 = mesh.X(i[2]),
                     y2 = mesh.Y(i[2]);
        const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        if (area == 0)
            continue;
        for (int py = 0; py < kSide; ++py)
            for (int px = 0; px < kSide; ++px) {
                const double x = px + 0.5, y = py + 0.5;
                const double b1 = ((x - x0) * (y2 - y0) - (x2 - x0) * (y - y0)) / area;
                const double b2 = ((x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)) / area;
                const double b0 = 1 - b1 - b2;
                if (b0 < 0 || b1 < 0 || b2 < 0)
                    continue;
                at(px, py, i[0], [&](unsigned k) {
                    return b0 * mesh.vertices[i[0] * n + k] + b1 * mesh.vertices[i[1] * n + k] +
                           b2 * mesh.vertices[i[2] * n + k];
                });
            }
    }
}

// GL's linear filter at texel-space (s, t), texel centres at .5; texel(i, j, c) answers channel c
// of texel (i, j), clamped or wrapped as the texture is.
double Bilinear(const std::function<double(int, int, int)>& texel, double s, double t, int c)
{
    s -= 0.5;
    t -= 0.5;
    const int s0 = int(std::floor(s)), t0 = int(std::floor(t));
    const double a = s - s0, b = t - t0;
    return (1 - a) * (1 - b) * texel(s0, t0, c) + a * (1 - b) * texel(s0 + 1, t0, c) +
           (1 - a) * b * texel(s0, t0 + 1, c) + a * b * texel(s0 + 1, t0 + 1, c);
}

// The vertex colour (RGBA word, red lowest) times the filtered texel, as the line programs draw.
void Modulate(const std::function<double(int, int, int)>& texel, double s, double t, unsigned colour, unsigned char* p)
{
    for (int k = 0; k < 4; ++k)
        p[k] = (unsigned char)std::lround(Bilinear(texel, s, t, k) * ((colour >> (8 * k)) & 0xFF) / 255.0);
}

class PrimitiveRenderersGL : public qortest::RendererGLTest {
protected:
    PrimitiveRenderersGL() : RendererGLTest(kSide) {}
    void SetUp() override
    {
        RendererGLTest::SetUp();
        qortest::ClearMapSchemeStatics();
        creator.SetCosArcMedian(1.f);
    }
    void TearDown() override
    {
        atlas.reset();
        m_pScheme.reset();
        qortest::ClearMapSchemeStatics();
        RendererGLTest::TearDown();
    }
    CMapTexture* Atlas()
    {
        if (!atlas) {
            const std::string path = m_dir / "MapScheme.proto";
            qortest::WriteText(path, qortest::MapTextureScheme::File());
            m_pScheme = CMapSchemeResource::Instance(qortest::U16(path).c_str());
            atlas.reset(new CMapTexture);
        }
        return atlas.get();
    }
    // Tile units into the framebuffer, as a layer maps its own tile.
    void TileMatrices()
    {
        pz::Mat4<float> view = pz::Mat4<float>::Ident();
        view.m[0] = view.m[5] = 2.0f / kTile;
        view.m[12] = view.m[13] = -1.0f;
        Renderer().LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>::Ident());
        Renderer().LoadMatrix(R::EMatrix_View, view);
        Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
    }
    // A side x side texture of those RGBA texels, rows from t = 0; 0xFFFFFFFF when refused.
    uint32 Texture(int side, const unsigned char* rgba, R::TWrapType wrapT = R::EWrap_ClampToEdge)
    {
        R::TTextureParam param;
        param.width = param.height = side;
        param.wrapT = wrapT;
        const void* layers[1] = {rgba};
        return Renderer().LoadTexture(param, layers);
    }
    uint32 Texel(const unsigned char (&rgba)[4]) { return Texture(1, rgba); }
    // Transparent black, and what is drawn written as it is: the alpha the programs give shows.
    void ClearUnblended()
    {
        Renderer().SetClearColor(renderer::TColor(0, 0, 0, 0));
        Renderer().ClearBuffers();
        Renderer().ResetFlag(R::EFlg_Blend);
    }
    // A white texel on unit 1, standing for the atlas the layers bind there.
    uint32 WhiteOnUnit1()
    {
        const unsigned char white[4] = {255, 255, 255, 255};
        Renderer().SetActiveTextureUnit(1);
        const uint32 id = Texel(white);
        Renderer().SetActiveTexture(id);
        Renderer().SetActiveTextureUnit(0);
        return id;
    }
    // A line through pts built as a plain strip; the outer mesh's client data is kept in mesh.
    std::unique_ptr<PrimitiveBufferPolyLine> Line(const std::vector<P>& pts, float width, unsigned colour, float blur,
                                                  Mesh& mesh)
    {
        std::unique_ptr<PrimitiveBufferPolyLine> b(new PrimitiveBufferPolyLine);
        b->SetMarginPointsCreator(&creator);
        b->SetBlur(blur > 0.0f);
        b->Setup(-1, -1, nullptr);
        PrimitiveDataPolyLine line(1.0f);
        line.SetPoints(pts.data(), unsigned(pts.size()));
        line.SetOuterWidth(width);
        line.SetInnerWidth(0.0f);
        line.SetColors(colour, colour);
        line.SetBlur(blur);
        const pz::Envelope<int> origin(0, 0, 0, 0, false);
        b->AddPolyLineToBuffer(&line, 12, false, &origin,
                               CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType), nullptr);
        mesh.floatsPerVertex = 7;
        mesh.vertices.assign(b->GetVertices(true), b->GetVertices(true) + b->GetFloatsUsed(true));
        mesh.indices.assign(b->GetIndices(true), b->GetIndices(true) + b->GetIndexSize(true));
        EXPECT_TRUE(b->LoadBufferToGPU(&Renderer()));
        return b;
    }

    // A white line without caps through pts in a pattern layout of that type, uploaded; the
    // outer mesh's client data is kept in mesh.
    std::unique_ptr<PrimitiveBufferPolyLine> PatternLine(const std::vector<P>& pts, float width,
                                                         CMapTexture::TTextureType type, CMapTexture* atlas, Mesh& mesh)
    {
        std::unique_ptr<PrimitiveBufferPolyLine> b(new PrimitiveBufferPolyLine);
        b->SetMarginPointsCreator(&creator);
        b->Setup(-1, -1, nullptr);
        PrimitiveDataPolyLine line(1.0f);
        line.SetPoints(pts.data(), unsigned(pts.size()));
        line.SetOuterWidth(width);
        line.SetInnerWidth(0.0f);
        line.SetColors(0xFFFFFFFFu, 0xFFFFFFFFu);
        const pz::Envelope<int> origin(0, 0, 0, 0, false);
        b->AddPolyLineToBuffer(&line, 12, true, &origin, type, atlas);
        mesh.floatsPerVertex = 7;
        mesh.vertices.assign(b->GetVertices(true), b->GetVertices(true) + b->GetFloatsUsed(true));
        mesh.indices.assign(b->GetIndices(true), b->GetIndices(true) + b->GetIndexSize(true));
        EXPECT_TRUE(b->LoadBufferToGPU(&Renderer()));
        return b;
    }

    // The framebuffer against cairo filling the mesh's triangles, outside a band along the edges.
    ::testing::AssertionResult MatchesCairo(const Mesh& mesh, const char* name)
    {
        const qortest::RgbaImage actual = Read();
        std::vector<bool> covered;
        qortest::RgbaImage expected = CairoFill({mesh}, covered);
        AcceptEdgeBand(actual, expected, EdgesOf(covered));
        return qortest::ImagesMatch(actual, expected, 2, name);
    }

    // A plain line of width 8 through pts drawn by renderers in mode 0 over a white atlas, against
    // cairo's fill of its triangles.
    void ExpectPlainLine(PrimitivesRenderer& renderers, const std::vector<P>& pts, const char* name)
    {
        const uint32 white = WhiteOnUnit1();
        ClearOpaqueBlack();
        TileMatrices();
        Mesh mesh;
        auto line = Line(pts, 8.0f, 0xFF20D0A0u, 0.0f, mesh);
        EXPECT_FALSE(mesh.indices.empty());
        renderers.RenderBuffer(line.get());
        EXPECT_TRUE(MatchesCairo(mesh, name));
        line->Release(&Renderer(), true);
        Renderer().DeleteTexture(white);
    }

    qortest::FileScratch m_dir;
    pz::shared_ptr<CMapSchemeResource> m_pScheme;
    std::unique_ptr<CMapTexture> atlas;
    CMarginPointsCreator creator;
};

TEST_F(PrimitiveRenderersGL, EveryProgramCompilesAndLinks)
{
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    for (int kind : {1, 2}) {
        CPrimitiveRenderer* r = renderers.GetSpecificPrimitiveRenderer(kind);
        for (TPrimitiveShaderMode mode : {EPrimitiveShaderDefault, EPrimitiveShaderBlur, EPrimitiveShaderPattern}) {
            const CPrimitiveRenderer::PrimitiveShader* shader = r->FindShader(mode);
            if (kind == 2 && mode == EPrimitiveShaderBlur) {
                EXPECT_EQ(shader, nullptr);
                continue;
            }
            ASSERT_NE(shader, nullptr) << kind << " " << mode;
            EXPECT_NE(shader->GetProgramHandle(), CPrimitiveRenderer::kNoProgram) << kind << " " << mode;
            EXPECT_LT(shader->GetPositionLocation(), 8) << kind << " " << mode;
            EXPECT_LT(shader->GetColorLocation(), 8) << kind << " " << mode;
        }
    }
    // The polyline programs all read the blur coordinate but the pattern one.
    const CPrimitiveRenderer* lines = renderers.GetSpecificPrimitiveRenderer(1);
    EXPECT_LT(lines->FindShader(EPrimitiveShaderBlur)->GetBlurCoordinateLocation(), 8);
    EXPECT_EQ(lines->FindShader(EPrimitiveShaderPattern)->GetBlurCoordinateLocation(), 255);
    CPrimitiveRenderer* polygons = renderers.GetSpecificPrimitiveRenderer(2);
    polygons->SetShaderMode(EPrimitiveShaderBlur);
    polygons->InitShader(&Renderer(), nullptr);
    EXPECT_NE(polygons->FindShader(EPrimitiveShaderBlur)->GetProgramHandle(), CPrimitiveRenderer::kNoProgram);
}

// Two squares through a polygon buffer: solid over the atlas (mode 0), or through a layer's
// pattern texture (mode 2), whose texel then gives the colour.
TEST_F(PrimitiveRenderersGL, TwoSquaresThroughAPolygonBuffer)
{
    const unsigned char texel[4] = {10, 200, 90, 255};
    const uint32 pattern = Texel(texel);
    ASSERT_NE(pattern, 0xFFFFFFFFu);
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured);
        PrimitivesRenderer renderers;
        renderers.Init(&Renderer());
        ClearOpaqueBlack();
        PrimitiveBufferPolygon b;
        b.Setup(-1, -1, nullptr);
        pz::Envelope<int> rect(0, 0, kTile, kTile, false);
        struct Square {
            int x, y, side;
            unsigned colour;
        } const squares[] = {{20, 30, 90, 0xFF2040E0u}, {140, 120, 70, 0xFF10C060u}};
        Mesh mesh{{}, {}, 5};
        for (const Square& s : squares) {
            const int x = s.x * kUnits, y = s.y * kUnits, d = s.side * kUnits;
            const P pts[5] = {{x, y}, {x + d, y}, {x + d, y + d}, {x, y + d}, {x, y}};
            PrimitiveDataPolygon polygon(EPrimitivePolygon);
            polygon.SetPoints(pts, 5);
            polygon.SetInnerColor(s.colour);
            b.AddPolygonToBuffer(&polygon, Atlas(), &rect, P(0, 0), false);
        }
        mesh.vertices.assign(b.GetVertices(), b.GetVertices() + b.GetFloatsUsed());
        mesh.indices.assign(b.GetIndices(), b.GetIndices() + b.GetIndexSize());
        ASSERT_EQ(mesh.indices.size(), 12u);
        b.SetMapTexture(Atlas());
        b.SetRect(rect);
        b.SetTexCoordinate(pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));
        ASSERT_TRUE(b.LoadBufferToGPU(&Renderer()));
        if (textured) {
            static_cast<PrimitivePolygonRenderer*>(renderers.GetSpecificPrimitiveRenderer(2))->SetTextureID(int(pattern));
            const unsigned word = 0xFF000000u | unsigned(texel[2]) << 16 | unsigned(texel[1]) << 8 | texel[0];
            for (std::size_t v = 0; v < mesh.vertices.size(); v += 5)
                std::memcpy(&mesh.vertices[v + 2], &word, 4);
        }
        renderers.RenderBuffer(&b);
        EXPECT_TRUE(MatchesCairo(mesh, textured ? "textured squares" : "solid squares"));
        b.Release(&Renderer(), true);
    }
    Renderer().DeleteTexture(pattern);
}

// The pattern program samples where the clip-space position times 8 points, (8 x, -8 y): a 2 x 2
// texture, clamped at its edges, spans the 16 pixels right of and above the centre and its edge
// texels fill the rest of the square; the texel's alpha is multiplied by the vertex alpha.
TEST_F(PrimitiveRenderersGL, PatternPolygonSamplesAtEightTimesItsClipPosition)
{
    const unsigned char texels[16] = {250, 20, 20, 255, 20, 250, 20, 255, 20, 20, 250, 200, 240, 240, 30, 255};
    const uint32 pattern = Texture(2, texels);
    ASSERT_NE(pattern, 0xFFFFFFFFu);
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    ClearUnblended();
    PrimitiveBufferPolygon b;
    b.Setup(-1, -1, nullptr);
    pz::Envelope<int> rect(0, 0, kTile, kTile, false);
    const int x = 96 * kUnits, d = 80 * kUnits;
    const P pts[5] = {{x, x}, {x + d, x}, {x + d, x + d}, {x, x + d}, {x, x}};
    PrimitiveDataPolygon polygon(EPrimitivePolygon);
    polygon.SetPoints(pts, 5);
    polygon.SetInnerColor(0x80FFFFFFu);
    b.AddPolygonToBuffer(&polygon, nullptr, &rect, P(0, 0), false);
    Mesh mesh{{b.GetVertices(), b.GetVertices() + b.GetFloatsUsed()}, {b.GetIndices(), b.GetIndices() + b.GetIndexSize()}, 5};
    b.SetRect(rect);
    b.SetTexCoordinate(pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));
    ASSERT_TRUE(b.LoadBufferToGPU(&Renderer()));
    static_cast<PrimitivePolygonRenderer*>(renderers.GetSpecificPrimitiveRenderer(2))->SetTextureID(int(pattern));
    renderers.RenderBuffer(&b);
    const qortest::RgbaImage actual = Read();

    std::vector<bool> covered;
    CairoFill({mesh}, covered);
    const auto texel = [&](int i, int j, int c) {
        i = std::min(1, std::max(0, i));
        j = std::min(1, std::max(0, j));
        return double(texels[(j * 2 + i) * 4 + c]);
    };
    qortest::RgbaImage expected(kSide, kSide, 0, 0, 0, 0);
    for (int py = 0; py < kSide; ++py)
        for (int px = 0; px < kSide; ++px) {
            if (!covered[py * kSide + px])
                continue;
            const double cx = (px + 0.5) * 2.0 / kSide - 1.0, cy = 1.0 - (py + 0.5) * 2.0 / kSide;
            const double s = 8.0 * cx * 2, t = -8.0 * cy * 2;
            unsigned char* p = expected.At(px, py);
            for (int k = 0; k < 4; ++k) {
                const double sample = Bilinear(texel, s, t, k);
                p[k] = (unsigned char)std::lround(k == 3 ? sample * 0x80 / 255.0 : sample);
            }
        }
    AcceptEdgeBand(actual, expected, EdgesOf(covered));
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "pattern polygon"));
    b.Release(&Renderer(), true);
    Renderer().DeleteTexture(pattern);
}

TEST_F(PrimitiveRenderersGL, PlainPolylineWithCaps)
{
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    const uint32 white = WhiteOnUnit1();
    ClearOpaqueBlack();
    TileMatrices();
    Mesh mesh;
    auto line = Line({{40 * kUnits, 60 * kUnits}, {200 * kUnits, 90 * kUnits}, {210 * kUnits, 200 * kUnits}}, 6.0f,
                     0xFF3080F0u, 0.0f, mesh);
    ASSERT_FALSE(mesh.indices.empty());
    renderers.RenderBuffer(line.get());
    const qortest::RgbaImage actual = Read();
    std::vector<bool> covered;
    qortest::RgbaImage expected = CairoFill({mesh}, covered);
    const long long drawn = std::count(covered.begin(), covered.end(), true);
    EXPECT_GT(drawn, 2000);
    EXPECT_LT(drawn, 8000);
    AcceptEdgeBand(actual, expected, EdgesOf(covered));
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
    line->Release(&Renderer(), true);
    Renderer().DeleteTexture(white);
}

// Views on one renderer share the programs by name. The second view's records join programs the
// first one already prepared; once the first view is gone, the second must still upload its
// matrix rather than draw with whatever the program last held.
TEST_F(PrimitiveRenderersGL, SecondViewDrawsAfterTheFirstIsGone)
{
    std::unique_ptr<PrimitivesRenderer> first(new PrimitivesRenderer);
    first->Init(&Renderer());
    PrimitivesRenderer second;
    second.Init(&Renderer());
    first.reset();
    ExpectPlainLine(second, {{40 * kUnits, 60 * kUnits}, {200 * kUnits, 90 * kUnits}}, "second view");
}

// A lost context drops every program and buffer: the next draw makes the programs again and the
// line, uploaded again, comes out as before.
TEST_F(PrimitiveRenderersGL, LineDrawsAgainAfterALostContext)
{
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round)
            Renderer().ResetContext(true);
        ExpectPlainLine(renderers, {{30 * kUnits, 200 * kUnits}, {220 * kUnits, 40 * kUnits}}, "line after a lost context");
        EXPECT_FALSE(renderers.NeedsInit());
    }
}

TEST_F(PrimitiveRenderersGL, BlurredLineRampsItsAlphaAcrossTheBand)
{
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    const uint32 white = WhiteOnUnit1();
    ClearUnblended();
    TileMatrices();
    Mesh mesh;
    auto line = Line({{50 * kUnits, 128 * kUnits}, {206 * kUnits, 128 * kUnits}}, 24.0f, 0xFFC08040u, 1.0f,
                     mesh);
    ASSERT_FALSE(mesh.indices.empty());
    renderers.GetSpecificPrimitiveRenderer(1)->SetShaderMode(EPrimitiveShaderBlur);
    renderers.RenderBuffer(line.get());
    const qortest::RgbaImage actual = Read();

    // The ramp: each pixel centre's interpolated blur value and coordinate, triangles in order.
    qortest::RgbaImage expected(kSide, kSide, 0, 0, 0, 0);
    std::vector<bool> covered(kSide * kSide, false), band;
    std::vector<bool> step(kSide * kSide, false);
    int capPixels = 0;
    EachPixel(mesh, [&](int px, int py, unsigned first, const std::function<double(unsigned)>& at) {
        const double blur = at(5), coordinate = at(6);
        const double f = coordinate <= 1.0 ? (1.0 - std::fabs(0.5 - coordinate) * 2.0) / blur : 0.3;
        capPixels += coordinate > 1.0;
        const unsigned c = mesh.Colour(first);
        unsigned char* p = expected.At(px, py);
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
        p[3] = (unsigned char)std::lround(std::min(1.0, std::max(0.0, ((c >> 24) / 255.0) * f)) * 255.0);
        covered[py * kSide + px] = true;
        // Where f jumps from the ramp to the caps' 0.3, rounding decides the side.
        step[py * kSide + px] = step[py * kSide + px] || std::fabs(coordinate - 1.0) < 0.05;
    });
    EXPECT_GT(capPixels, 0);
    // The band (about 48 pixels across) and its caps, not the whole framebuffer.
    const long long drawn = std::count(covered.begin(), covered.end(), true);
    EXPECT_GT(drawn, 5000);
    EXPECT_LT(drawn, 20000);

    band = EdgesOf(covered);
    for (int k = 0; k < kSide * kSide; ++k)
        band[k] = band[k] || step[k];
    AcceptEdgeBand(actual, expected, band);
    // The band's middle carries the full alpha, its sides fade out.
    EXPECT_GE(actual.At(128, 128)[3], 240);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
    line->Release(&Renderer(), true);
    Renderer().DeleteTexture(white);
}

TEST_F(PrimitiveRenderersGL, DashPathLineThroughTheAtlas)
{
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    Renderer().SetClearColor(renderer::TColor(0, 0, 0, 0));
    Renderer().ClearBuffers();
    TileMatrices();
    // The pedestrian pattern repeats within its rows of the atlas (the blur value, its bottom).
    Mesh mesh;
    auto b = PatternLine({{40 * kUnits, 120 * kUnits}, {216 * kUnits, 136 * kUnits}}, 12.0f,
                         CMapTexture::ETexturePedestrian, Atlas(), mesh);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_GT(mesh.vertices[5], 0.0f);
    Atlas()->PrepareMapTexture(&Renderer(), 0, 0, 0);
    Renderer().ResetFlag(R::EFlg_Blend);
    renderers.RenderBuffer(b.get());
    Atlas()->UnprepareMapTexture(&Renderer());
    const qortest::RgbaImage actual = Read();

    // The atlas sampled linearly at (u, fract(v) x blur value): s clamped, t repeating.
    const qortest::RgbaImage atlasImage = qortest::MapTextureScheme::Atlas(0);
    const int w = atlasImage.width, h = atlasImage.height;
    const auto texel = [&](int x, int y, int c) {
        x = std::min(w - 1, std::max(0, x));
        y = ((y % h) + h) % h;
        return double(atlasImage.At(x, y)[c]);
    };
    qortest::RgbaImage expected(kSide, kSide, 0, 0, 0, 0);
    std::vector<bool> covered(kSide * kSide, false), band;
    std::vector<bool> wrap(kSide * kSide, false);
    EachPixel(mesh, [&](int px, int py, unsigned first, const std::function<double(unsigned)>& at) {
        const double v = at(4), blur = at(5);
        const double s = at(3) * w, t = (v - std::floor(v)) * blur * h;
        Modulate(texel, s, t, mesh.Colour(first), expected.At(px, py));
        covered[py * kSide + px] = true;
        // Where fract wraps, the neighbouring pixels sample rows far apart.
        const double f = v - std::floor(v);
        wrap[py * kSide + px] = f < 0.06 || f > 0.94;
    });
    band = EdgesOf(covered);
    for (int k = 0; k < kSide * kSide; ++k)
        band[k] = band[k] || wrap[k];
    // The pattern shows: dashes and gaps both take room.
    int opaque = 0, clear = 0;
    for (int k = 0; k < kSide * kSide; ++k)
        if (covered[k] && !band[k]) {
            opaque += actual.px[std::size_t(k) * 4 + 3] > 200;
            clear += actual.px[std::size_t(k) * 4 + 3] < 50;
        }
    EXPECT_GT(opaque, 300);
    EXPECT_GT(clear, 300);
    AcceptEdgeBand(actual, expected, band);
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2));
    b->Release(&Renderer(), true);
}

// A patterned line in mode 2 through a layer's texture: colour times the texel at (u, 1 - v),
// s clamped, t repeating, against the texture sampled here.
TEST_F(PrimitiveRenderersGL, PatternLineSamplesItsTextureUpsideDown)
{
    const unsigned char texels[16] = {250, 30, 30, 255, 30, 250, 30, 255, 30, 30, 250, 255, 240, 240, 30, 180};
    const uint32 pattern = Texture(2, texels, R::EWrap_Repeat);
    ASSERT_NE(pattern, 0xFFFFFFFFu);
    PrimitivesRenderer renderers;
    renderers.Init(&Renderer());
    ClearUnblended();
    TileMatrices();
    Mesh mesh;
    auto b = PatternLine({{40 * kUnits, 100 * kUnits}, {216 * kUnits, 150 * kUnits}}, 16.0f,
                         CMapTexture::ETextureConstruction, nullptr, mesh);
    ASSERT_FALSE(mesh.indices.empty());
    auto* lines = static_cast<PrimitivePolyLineRenderer*>(renderers.GetSpecificPrimitiveRenderer(1));
    lines->SetShaderMode(EPrimitiveShaderPattern);
    lines->SetTexture(pattern);
    renderers.RenderBuffer(b.get());
    const qortest::RgbaImage actual = Read();

    const auto texel = [&](int i, int j, int c) {
        i = std::min(1, std::max(0, i));
        j = ((j % 2) + 2) % 2;
        return double(texels[(j * 2 + i) * 4 + c]);
    };
    qortest::RgbaImage expected(kSide, kSide, 0, 0, 0, 0);
    std::vector<bool> covered(kSide * kSide, false);
    double vMin = 1e9, vMax = -1e9;
    EachPixel(mesh, [&](int px, int py, unsigned first, const std::function<double(unsigned)>& at) {
        const double u = at(3), v = 1.0 - at(4);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
        const double s = u * 2, t = v * 2;
        Modulate(texel, s, t, mesh.Colour(first), expected.At(px, py));
        covered[py * kSide + px] = true;
    });
    // Along the line v runs over the texture's height: both rows show, so a missing flip would.
    EXPECT_GT(vMax - vMin, 0.9);
    AcceptEdgeBand(actual, expected, EdgesOf(covered));
    EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 2, "pattern line"));
    EXPECT_FALSE(lines->HasTexture());
    b->Release(&Renderer(), true);
    Renderer().DeleteTexture(pattern);
}

TEST_F(PrimitiveRenderersGL, LayerTextureOutlivesTheRenderer)
{
    const unsigned char texel[4] = {10, 20, 30, 255};
    const uint32 texture = Texel(texel);
    ASSERT_NE(texture, 0xFFFFFFFFu);
    {
        PrimitivesRenderer renderers;
        renderers.Init(&Renderer());
        static_cast<PrimitivePolygonRenderer*>(renderers.GetSpecificPrimitiveRenderer(2))->SetTextureID(int(texture));
    }
    Renderer().FlushDrawCalls();
    Renderer().BeginFrame(false); // deletions queued to the render thread happen here
    EXPECT_TRUE(Harness().Gl().glIsTexture(texture));
    Renderer().DeleteTexture(texture);
}

} // namespace PrimitiveStyleRendererGL_test
} // namespace
