// The tile render target under real GL: a fake layer fills the tile's pooled texture with a known
// pattern, and the tile's flat and terrain meshes lay it on the screen where the same mesh, carried
// through the same matrices and sampled on the CPU as GL samples (bilinear, clamped), puts it.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/MeshCreator.h>
#include <Sphere/TileRender.h>
#include <support/RendererGLTest.h>
#include <support/TileRenderFakes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace TileRenderGL_test {

using R = renderer::IRenderer;

constexpr int kSide = 256; // the view and the tile's texture
constexpr uint64 kLevel12 = 0x80000000ull;
const pz::Envelope<int> kEnvelope(0, 0, 320000, 320000, false); // 0.1 degree square at (0, 0)
const unsigned char kBackground[3] = {40, 0, 90};

// Texel (x, y), y counted from the texture's first row: smooth in both directions so that a
// sub-texel difference between GL's interpolation and the CPU's stays within a unit.
void PatternTexel(int x, int y, unsigned char out[3])
{
    out[0] = (unsigned char)x;
    out[1] = (unsigned char)y;
    out[2] = (unsigned char)(255 - (x + y) / 2);
}

// Draws the pattern texture over the whole bound target, texel for pixel (nearest, identity
// matrices): the tile's framebuffer then holds the pattern exactly.
class PatternLayer : public qortest::TileLayer {
public:
    PatternLayer(R& r, uint32 pattern) : m_r(r), m_pattern(pattern) {}
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& c, C3DCameraView* view,
                         TRenderBufferData* data) override
    {
        qortest::TileLayer::RenderToTexture(size, c, view, data);
        for (int m = 0; m < 3; ++m) {
            m_r.PushMatrix(R::TMatrixType(m));
            m_r.LoadMatrix(R::TMatrixType(m), pz::Mat4<float>::Ident());
        }
        m_r.ResetFlag(R::EFlg_Blend);
        m_r.SetFlag(R::EFlg_Textured);
        m_r.SetColor(renderer::TColor(255, 255, 255, 255));
        m_r.SetActiveTexture(m_pattern);
        const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        const R::TPolygonUnpacked_2D quad = {4, positions, texCoords, nullptr, nullptr, 0, nullptr};
        m_r.DrawTriangleStrip(quad);
        m_r.FlushDrawCalls();
        m_r.ResetFlag(R::EFlg_Textured);
        for (int m = 2; m >= 0; --m)
            m_r.PopMatrix(R::TMatrixType(m));
    }

private:
    R& m_r;
    uint32 m_pattern;
};

// A pixel of the CPU's picture: the colour, and whether a triangle covers its centre.
struct Expected {
    qortest::RgbaImage image{kSide, kSide, kBackground[0], kBackground[1], kBackground[2]};
    qortest::RgbaImage loose{kSide, kSide, kBackground[0], kBackground[1], kBackground[2]};
    std::vector<char> covered = std::vector<char>(kSide * kSide, 0);
    std::vector<char> nearCovered = std::vector<char>(kSide * kSide, 0);
};

// The pattern at (s, t) as GL's linear filter reads it with clamp to edge.
void Sample(double s, double t, unsigned char out[4])
{
    const double u = s * kSide - 0.5, v = t * kSide - 0.5;
    const int i0 = int(std::floor(u)), j0 = int(std::floor(v));
    const double fu = u - i0, fv = v - j0;
    double sum[3] = {0, 0, 0};
    for (int dj = 0; dj < 2; ++dj)
        for (int di = 0; di < 2; ++di) {
            const int i = std::min(std::max(i0 + di, 0), kSide - 1), j = std::min(std::max(j0 + dj, 0), kSide - 1);
            const double w = (di ? fu : 1 - fu) * (dj ? fv : 1 - fv);
            unsigned char texel[3];
            PatternTexel(i, j, texel);
            for (int c = 0; c < 3; ++c)
                sum[c] += w * texel[c];
        }
    for (int c = 0; c < 3; ++c)
        out[c] = (unsigned char)std::lround(sum[c]);
    out[3] = 255;
}

// The mesh's triangles in index order as GL draws them without a depth test: the vertex times
// model-view times projection, the viewport, counter-clockwise fronts only (the back culled),
// texture coordinates interpolated perspective-correctly at pixel centres. Pixels within a pixel
// and a half of a triangle get a value too (loose), for the rasteriser's choice at the outline.
void Rasterize(const std::vector<float>& vertices, const std::vector<unsigned short>& indices,
               const pz::Mat4<float>& modelView, const pz::Mat4<float>& projection, Expected& out)
{
    const pz::Mat4<float> mvp = modelView * projection;
    struct Window {
        double x, y, w, s, t;
    };
    std::vector<Window> win(vertices.size() / 5);
    for (size_t v = 0; v < win.size(); ++v) {
        const float* p = &vertices[v * 5];
        double clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = double(p[0]) * mvp.m[c] + double(p[1]) * mvp.m[4 + c] + double(p[2]) * mvp.m[8 + c] +
                      double(mvp.m[12 + c]);
        win[v] = {(clip[0] / clip[3] + 1) * 0.5 * kSide, (clip[1] / clip[3] + 1) * 0.5 * kSide, clip[3], p[3], p[4]};
    }
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const Window& a = win[indices[k]];
        const Window& b = win[indices[k + 1]];
        const Window& c = win[indices[k + 2]];
        if (a.w <= 0 || b.w <= 0 || c.w <= 0)
            continue;
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area <= 0)
            continue;
        const double lab = std::hypot(b.x - a.x, b.y - a.y), lbc = std::hypot(c.x - b.x, c.y - b.y),
                     lca = std::hypot(a.x - c.x, a.y - c.y);
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}) - 2)));
        const int x1 = std::min(kSide - 1, int(std::ceil(std::max({a.x, b.x, c.x}) + 2)));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}) - 2)));
        const int y1 = std::min(kSide - 1, int(std::ceil(std::max({a.y, b.y, c.y}) + 2)));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double x = px + 0.5, y = py + 0.5;
                // Edge functions: twice the sub-areas, positive inside.
                const double ea = (b.x - x) * (c.y - y) - (c.x - x) * (b.y - y);
                const double eb = (c.x - x) * (a.y - y) - (a.x - x) * (c.y - y);
                const double ec = area - ea - eb;
                const bool inside = ea >= 0 && eb >= 0 && ec >= 0;
                const bool near = ea / lbc >= -1.5 && eb / lca >= -1.5 && ec / lab >= -1.5;
                if (!near)
                    continue;
                const double pa = ea / area / a.w, pb = eb / area / b.w, pc = ec / area / c.w, sum = pa + pb + pc;
                unsigned char colour[4];
                Sample((pa * a.s + pb * b.s + pc * c.s) / sum, (pa * a.t + pb * b.t + pc * c.t) / sum, colour);
                // Window rows count upwards, the read-back image's rows downwards.
                const int row = kSide - 1 - py;
                const size_t at = size_t(row) * kSide + size_t(px);
                std::copy(colour, colour + 4, out.loose.At(px, row));
                out.nearCovered[at] = 1;
                if (inside) {
                    std::copy(colour, colour + 4, out.image.At(px, row));
                    out.covered[at] = 1;
                }
            }
    }
}

bool Within(const unsigned char* a, const unsigned char* b, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance)
            return false;
    return true;
}

// The expected picture with the tile's outline given one pixel of play: where the coverage
// changes within a pixel, GL's tie rules may light a pixel or not, so the background or the
// pattern extended from the nearest triangle is taken there as well.
qortest::RgbaImage WithEdgePlay(const Expected& e, const qortest::RgbaImage& actual, int tolerance)
{
    qortest::RgbaImage out = e.image;
    for (int row = 0; row < kSide; ++row)
        for (int px = 0; px < kSide; ++px) {
            bool mixed = false;
            const char own = e.covered[size_t(row) * kSide + size_t(px)];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int y = row + dy, x = px + dx;
                    if (x >= 0 && y >= 0 && x < kSide && y < kSide && e.covered[size_t(y) * kSide + size_t(x)] != own)
                        mixed = true;
                }
            if (!mixed)
                continue;
            const unsigned char* a = actual.At(px, row);
            const bool loose = e.nearCovered[size_t(row) * kSide + size_t(px)] && Within(a, e.loose.At(px, row), tolerance);
            if (loose || Within(a, kBackground, tolerance))
                std::copy(a, a + 4, out.At(px, row));
        }
    return out;
}

class TileRenderGL : public qortest::RendererGLTest {
protected:
    TileRenderGL() : RendererGLTest(kSide) {}

    void SetUp() override
    {
        qortest::RendererGLTest::SetUp();
        if (HasFatalFailure())
            return;
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(kSide, kSide));
        // South of the tile, 21 km up, looking north 35 degrees from straight down: the whole tile
        // in view, its far edge foreshortened.
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0.05, -0.05));
        p.SetLength(1 + 21000.0 / 6371000.0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_camera->SetYawPitchRoll(0, 35, 0, false));
        ASSERT_TRUE(m_view->ComputeCamera());
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&Renderer());
        ASSERT_TRUE(m_pool->Create());
        std::vector<unsigned char> texels(size_t(kSide) * kSide * 4, 255);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                PatternTexel(x, y, &texels[(size_t(y) * kSide + size_t(x)) * 4]);
        R::TTextureParam param;
        param.width = param.height = kSide;
        param.minFilter = param.magFilter = R::EFilter_Nearest;
        const void* layers[1] = {texels.data()};
        m_pattern = Renderer().LoadTexture(param, layers);
        ASSERT_NE(CTileRender::kNoObject, m_pattern);
        m_layer.reset(new PatternLayer(Renderer(), m_pattern));
    }
    void TearDown() override
    {
        if (m_pattern != CTileRender::kNoObject)
            Renderer().DeleteTexture(m_pattern);
        m_layer.reset();
        if (m_pool)
            m_pool->Dispose();
        m_pool.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_globe.reset();
        qortest::RendererGLTest::TearDown();
    }

    // Draws the tile (its mesh already built) as the frame steps do: upload, render the layers
    // into the texture, then the textured mesh over the background. The read-back picture.
    qortest::RgbaImage Draw(CTileRender& tile)
    {
        pz::shared_ptr<qortest::TileComponent> component = pz::make_shared<qortest::TileComponent>();
        component->m_pLayer = m_layer.get();
        component->m_tileId = tile.GetId();
        tile.GetGraphicComponents().push_back(component);
        tile.UploadComponents(kSide);
        tile.UploadMeshToGPU();
        tile.RenderToTexture(tile.GetTextureSize(), m_view.get(), 0, nullptr);
        EXPECT_EQ(1u, m_layer->textured.size());
        Renderer().SetViewport(0, 0, kSide, kSide);
        Renderer().SetClearColor(renderer::TColor(kBackground[0], kBackground[1], kBackground[2], 255));
        Renderer().ClearBuffers();
        Renderer().ResetFlag(R::EFlg_DepthTest);
        Renderer().ResetFlag(R::EFlg_Blend);
        Renderer().LoadMatrix(R::EMatrix_Projection, m_view->GetPerspective());
        Renderer().LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        Renderer().SetColor(renderer::TColor(255, 255, 255, 255));
        tile.RenderMeshOnScreen(m_view.get(), m_camera.get(), nullptr);
        return Read();
    }

    std::unique_ptr<CTileRender> Tile()
    {
        std::unique_ptr<CTileRender> tile(new CTileRender(m_globe.get(), &Renderer(), nullptr, m_pool.get()));
        tile->SetId(kLevel12);
        pz::Envelope<int> envelope = kEnvelope;
        tile->Init(envelope);
        return tile;
    }

    std::unique_ptr<CSphere> m_globe;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    uint32 m_pattern = CTileRender::kNoObject;
    std::unique_ptr<PatternLayer> m_layer;
};

// A ramp rising 3 km from the west edge to the east edge over an 8 x 8 grid.
int32 RampHeight(int x, int) { return x * 12000; }

TEST_F(TileRenderGL, PatternOnFlatAndRampMeshesMatchesTheCpuMapping)
{
    const int d = 8;
    pz::shared_ptr<int[]> ramp(new int[size_t((d + 1) * (d + 1))], [](int* p) { delete[] p; });
    for (int y = 0; y <= d; ++y)
        for (int x = 0; x <= d; ++x)
            ramp.get()[x + (d + 1) * y] = RampHeight(x, y);
    const struct {
        const char* name;
        pz::shared_ptr<int[]> heights;
    } cases[] = {{"TileRenderGL_Flat", pz::shared_ptr<int[]>()}, {"TileRenderGL_Ramp", ramp}};
    pz::Vec2<int> corners[4] = {pz::Vec2<int>(kEnvelope.left, kEnvelope.top), pz::Vec2<int>(kEnvelope.right, kEnvelope.top),
                                pz::Vec2<int>(kEnvelope.left, kEnvelope.bottom),
                                pz::Vec2<int>(kEnvelope.right, kEnvelope.bottom)};
    pz::Vec3<double> centre = m_globe->TransformShiftedToCartesian(
        pz::Vec2<int>((kEnvelope.left + kEnvelope.right) / 2, (kEnvelope.top + kEnvelope.bottom) / 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer->textured.clear();
        std::unique_ptr<CTileRender> tile = Tile();
        tile->CreateMesh(c.heights, d, 12);
        const qortest::RgbaImage actual = Draw(*tile);
        // The same mesh on the CPU.
        pz::vector<float> vertices;
        pz::vector<unsigned short> indices;
        if (c.heights)
            CMeshCreator::MakeMesh3D(m_globe.get(), corners, d, c.heights.get(), vertices, indices, nullptr, true, &centre,
                                     12);
        else
            CMeshCreator::MakeMesh2D(m_globe.get(), corners, tile->GetMeshDivision(), vertices, indices, 0, &centre);
        Expected expected;
        const pz::Mat4<float> modelView = qortest::TileCentreModelView(m_view->GetModelViewd(), centre);
        Rasterize(std::vector<float>(vertices.begin(), vertices.end()),
                  std::vector<unsigned short>(indices.begin(), indices.end()), modelView, m_view->GetPerspective(),
                  expected);
        // The tile fills a good part of the view, with background round it.
        const long covered = std::count(expected.covered.begin(), expected.covered.end(), 1);
        EXPECT_GT(covered, kSide * kSide / 5);
        EXPECT_LT(covered, kSide * kSide * 9 / 10);
        EXPECT_TRUE(qortest::ImagesMatch(actual, WithEdgePlay(expected, actual, 2), 2, c.name));
    }
}

// The mesh is drawn from a plain copy of the finished framebuffer, taken again at every redraw
// and given back with the framebuffer: a stale copy would show the tile's earlier picture.
TEST_F(TileRenderGL, FinishedTileIsDrawnFromACopyKeptInStepWithItsFramebuffer)
{
    std::unique_ptr<CTileRender> tile = Tile();
    tile->CreateMesh(pz::shared_ptr<int[]>(), 0, 0);
    Draw(*tile);
    const uint32 drawn = tile->GetDrawnTexture();
    ASSERT_NE(CTileRender::kNoObject, drawn);
    ASSERT_NE(tile->GetTexture(), drawn);
    ASSERT_EQ(1u, m_pool->Textures().size());
    EXPECT_TRUE(qortest::ImagesMatch(ReadTexture(drawn, kSide, kSide), ReadTexture(tile->GetTexture(), kSide, kSide),
                                     0, "TileRenderGL_Copy"));

    const unsigned char orange[4] = {255, 128, 0, 255};
    std::vector<unsigned char> texels(4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
        std::copy(orange, orange + 4, &texels[i]);
    R::TTextureParam param;
    param.width = param.height = 4;
    const void* layers[1] = {texels.data()};
    const uint32 solid = Renderer().LoadTexture(param, layers);
    ASSERT_NE(CTileRender::kNoObject, solid);
    PatternLayer other(Renderer(), solid);
    tile->GetGraphicComponents()[0]->m_pLayer = &other;
    tile->SetRedraw(false);
    tile->RenderToTexture(kSide, m_view.get(), 0, nullptr);
    EXPECT_EQ(drawn, tile->GetDrawnTexture()) << "the same copy, drawn again";
    const qortest::RgbaImage again = ReadTexture(drawn, kSide, kSide);
    for (int y = 0; y < kSide; y += 17)
        for (int x = 0; x < kSide; x += 17)
            ASSERT_TRUE(std::equal(orange, orange + 3, again.At(x, y))) << x << "," << y;

    // Another size: the copy goes with the framebuffer, and comes anew with the next picture.
    tile->UploadComponents(kSide / 2);
    EXPECT_EQ(tile->GetTexture(), tile->GetDrawnTexture());
    EXPECT_TRUE(m_pool->Textures().empty());
    tile->RenderToTexture(kSide / 2, m_view.get(), 0, nullptr);
    EXPECT_NE(tile->GetTexture(), tile->GetDrawnTexture());
    EXPECT_TRUE(std::equal(orange, orange + 3, ReadTexture(tile->GetDrawnTexture(), kSide / 2, kSide / 2).At(5, 5)));
    tile->Release();
    EXPECT_EQ(CTileRender::kNoObject, tile->GetDrawnTexture());
    EXPECT_TRUE(m_pool->Textures().empty());
    EXPECT_TRUE(m_pool->Framebuffers().empty());
    tile->GetGraphicComponents().clear();
    Renderer().DeleteTexture(solid);
}

} // namespace TileRenderGL_test
} // namespace
