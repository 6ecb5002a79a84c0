// A model node under real GL: a unit cube read by the OBJ reader, lit and textured, drawn into a
// 128 x 128 framebuffer and compared with a software rasterisation of the same cube written here
// with the lit program's formula; the same cube hidden in a second view.
#include <Sphere/BasicObject.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/MainController.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Renderer/IShaderProgram.h>
#include <support/CubeObj.h>
#include <support/ModelNodeGL.h>
#include <support/RendererGLTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace BasicObjectGL_test {

// Draws a model node through the real renderer and holds the picture against Reference, which
// projects, depth-tests, textures and lights the same mesh on the CPU. Both sides take their input
// from the fixture: the views made from one camera, the loaded mesh, the 2 x 2 texture and the
// scale and orientation of m_node. A change to the node's set-up therefore has to be matched in
// Reference wherever it hard-codes a value, such as the position (1, 0, 0). Frame makes the GL
// picture, and ExpectClose compares the two with a small tolerance.
constexpr int kSize = 128;
// Has to agree with the 0.25 and 0.75 written out in kFragment, as FixtureShade computes the same
// formula with it.
constexpr double kAmbient = 0.25;

// The normal is transformed with w = 0, so that a translation in the matrix cannot bend it.
const char kVertex[] = R"(
#ifdef GL_ES
precision highp float;
#endif
attribute vec3 avPosition;
attribute vec2 avTexCoord;
attribute vec3 avNormal;
uniform mat4 umTransfMatrix;
uniform mat4 umNormalMatrix;
varying vec2 vTex;
varying vec3 vNormal;
void main() {
    vTex = avTexCoord;
    vNormal = (umNormalMatrix * vec4(avNormal, 0.0)).xyz;
    gl_Position = umTransfMatrix * vec4(avPosition, 1.0);
})";
// uvLightPosition is used as a direction and is not normalised here; Reference assumes unit
// length. The result is also multiplied by uColor, which FixtureShade leaves out, so the two agree
// only while the node's colour is white.
const char kFragment[] = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D usTexSampler;
uniform vec3 uvLightPosition;
uniform vec4 uColor;
varying vec2 vTex;
varying vec3 vNormal;
void main() {
    float diffuse = max(dot(normalize(vNormal), uvLightPosition), 0.0);
    vec4 texel = texture2D(usTexSampler, vTex);
    gl_FragColor = vec4(texel.rgb * uColor.rgb * (0.25 + 0.75 * diffuse), 1.0);
})";

// Answers every depth question with true, so that the pictures do not depend on a depth read-back.
struct SeeingNotifier : ISceneUpdateNotifier {
    bool GetDepthTest(Camera*, pz::Vec3<double>&, int) override { return true; }
};

using qortest::model_gl::Times;

class BasicObjectGL : public qortest::RendererGLTest {
protected:
    BasicObjectGL() : qortest::RendererGLTest(kSize) {}
    void SetUp() override
    {
        qortest::RendererGLTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function; without this check the code
        // below would go on without a working renderer.
        if (HasFatalFailure())
            return;
        m_camera = pz::make_shared<Camera>();
        // Both views share one camera and one size, so the same node looks alike in both and only
        // hiding can make a difference.
        for (auto* v : {&m_view, &m_other}) {
            v->reset(new C3DCameraView(m_camera));
            ASSERT_TRUE((*v)->Init(kSize, kSize));
        }
        // Looking down at (1, 0, 0) tilted, so that three faces show.
        ASSERT_TRUE(qortest::model_gl::PlaceTiltedCamera(*m_camera));
        // The camera must be placed first: the views compute their matrices from it here, and
        // Reference reads those matrices later.
        for (auto* v : {&m_view, &m_other})
            ASSERT_TRUE((*v)->ComputeCamera());

        // Texels: red, green / blue, yellow (row 0 first).
        m_texture.reset(new pz::Offscreen(2, 2, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 0));
        const unsigned char texels[2][2][3] = {{{230, 40, 40}, {40, 200, 60}}, {{50, 60, 220}, {220, 210, 50}}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    m_texture->GetImage()[y * m_texture->GetStride() + 3 * x + ch] = texels[y][x][ch];

        const std::string text = qortest::CubeObj();
        pz::BinMem bytes;
        bytes.Write(text.data(), (unsigned long)text.size());
        m_mesh = pz::make_shared<ObjLoaderFromFileToGPU>(pz::shared_ptr<MeshObjectFile>(pz::make_shared<ObjMeshFile>(bytes)));
        m_node.reset(new BasicObject(1));
        m_node->SetSceneNotifier(&m_notifier);
        // The untextured and the textured slot get the same sources. The fixture's node has a
        // texture, and the built-in program test further down is the one that tells the two slots
        // apart.
        m_node->SetShaderContainer(pz::make_shared<ShaderContainer>(kVertex, kFragment, "worldDefaultObjectLight"));
        m_node->SetShaderContainerWithTexture(pz::make_shared<ShaderContainer>(kVertex, kFragment, "texturedObjectLight"));
        m_node->SetMeshSource(m_mesh);
        m_node->AddTexture(0, pz::make_shared<TextureContainer>(m_texture.get()), 0);
        m_node->SetPosition(pz::Vec3<double>(1, 0, 0));
        m_node->SetOrientation(pz::Quat<double>());
        // A diagonal of 0.2 radii: edges of 0.2 / sqrt 3.
        m_node->SceneNode::SetScale(0.2);
    }
    void TearDown() override
    {
        // SetUp may have stopped before the node existed. Otherwise the node is told about both
        // views while they and the renderer are still alive.
        if (m_node && m_renderer) {
            m_node->NotifyCameraViewErased(m_view.get());
            m_node->NotifyCameraViewErased(m_other.get());
        }
        // The node goes first, as it uses the mesh and the texture, and the base class goes last,
        // as it owns what the GL resources depend on.
        m_node.reset();
        m_mesh = pz::shared_ptr<ObjLoaderFromFileToGPU>();
        m_texture.reset();
        m_view.reset();
        m_other.reset();
        m_camera = pz::shared_ptr<Camera>();
        qortest::RendererGLTest::TearDown();
    }
    // One frame of view with node (the cube of the fixture when none): cleared to grey, depth
    // tested, the view's projection on the stack.
    qortest::RgbaImage Frame(C3DCameraView* view, BasicObject* node = nullptr)
    {
        if (!node)
            node = m_node.get();
        qortest::model_gl::DrawNode(Renderer(), *view, *node, *m_camera, renderer::TColor(30, 30, 30, 255));
        return Read();
    }

    // A pixel's channel from its texel's channel and the face's diffuse term.
    using Shade = std::function<double(double texel, double diffuse, int channel)>;
    // With a texel of 0.8, a face turned away from the light gives 0.2 and one facing it gives
    // 0.8. The channel is unused; it is there to fit Shade.
    static double FixtureShade(double texel, double diffuse, int)
    {
        return texel * (kAmbient + (1 - kAmbient) * diffuse);
    }

    // The cube rasterised in double precision: each visible pixel's face, texel (bilinear with
    // clamped edges, perspective-correct coordinates) and light as the program computes them.
    qortest::RgbaImage Reference(C3DCameraView* view, const Shade& shade = FixtureShade)
    {
        qortest::RgbaImage image(kSize, kSize, 30, 30, 30, 255);
        // Starts beyond the largest depth that is accepted, 1, so the first triangle at a pixel
        // always passes.
        std::vector<double> depth(std::size_t(kSize * kSize), 2.0);
        MeshObjectFile& file = *m_mesh->getMeshObjectFile();
        const float* v = file.GetVerticesArrayForMeshPart(0, BufferTypeMain);
        const uint16* idx = file.GetIndicesArrayForMeshPart(0, BufferTypeMain);
        const int indexCount = file.GetIndicesArraySizeForMeshPart(0, BufferTypeMain);
        const pz::Vec3<double> lo = m_mesh->GetMinVertexValue(), hi = m_mesh->GetMaxVertexValue();
        // Scales the diagonal of the model to the node's scale. For a unit cube the diagonal is
        // sqrt 3, so g is 0.2 / 1.732, about 0.1155.
        const double g = m_node->GetScale() / (hi - lo).Length();
        // The node is moved outwards by the scaled depth of the model below its origin. With a
        // lowest y of -0.5 that is about 0.058, so p becomes (1.058, 0, 0).
        const double lift = std::fabs(g * lo.y);
        const pz::Vec3<double> p = pz::Vec3<double>(1, 0, 0) * (1.0 + lift);
        // The light shines from the camera's direction, as seen from the origin, and is brought to
        // unit length.
        pz::Vec3<double> light = m_camera->GetPosition();
        light = light * (1.0 / light.Length());
        const pz::Mat4<double>& modelView = view->GetModelViewd();
        const pz::Mat4<double>& projection = view->GetPerspectived();
        // The node's world orientation turns the model before it is placed.
        pz::Mat4<double> turn = pz::Mat4<double>::Ident();
        turn.ApplyRotation(m_node->GetOrientation(), false);
        for (int t = 0; t + 2 < indexCount; t += 3) {
            struct Corner {
                double x, y, z, w, u, vv;
            } c[3];
            double normal[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                // A vertex is eight floats: position, texture coordinates, normal.
                const float* q = v + 8 * idx[t + k];
                const pz::Vec3<double> model = turn * pz::Vec3<double>(q[0], q[1], q[2]);
                const std::array<double, 4> world = {p.x + g * model.x, p.y + g * model.y, p.z + g * model.z, 1.0};
                const std::array<double, 4> clip = Times(projection, Times(modelView, world));
                // Clip space to pixels after the division by w: -1 becomes 0, 0 becomes 64 and 1
                // becomes 128. w is kept for the perspective correction.
                c[k] = {(clip[0] / clip[3] + 1) * 0.5 * kSize, (clip[1] / clip[3] + 1) * 0.5 * kSize, clip[2] / clip[3],
                        clip[3], q[3], q[4]};
                const pz::Vec3<double> n = turn * pz::Vec3<double>(q[5], q[6], q[7]);
                // Each corner overwrites the last one's normal, which is enough because the faces
                // are flat.
                normal[0] = n.x, normal[1] = n.y, normal[2] = n.z;
            }
            const double diffuse = std::max(0.0, normal[0] * light.x + normal[1] * light.y + normal[2] * light.z);
            // Twice the signed area. Both windings are drawn, since the weights below are divided
            // by it and so come out positive inside either way; only a zero area is skipped,
            // before it could be a divisor.
            const double area = (c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y);
            if (area == 0)
                continue;
            for (int py = 0; py < kSize; ++py)
                for (int px = 0; px < kSize; ++px) {
                    // Sampled at the pixel's centre, as GL does.
                    const double x = px + 0.5, y = py + 0.5;
                    double b[3];
                    for (int k = 0; k < 3; ++k) {
                        const Corner& e0 = c[(k + 1) % 3];
                        const Corner& e1 = c[(k + 2) % 3];
                        // The weight of corner k, measured from the edge opposite to it; all three
                        // are non-negative inside the triangle and add up to 1.
                        b[k] = ((e1.x - e0.x) * (y - e0.y) - (x - e0.x) * (e1.y - e0.y)) / area;
                    }
                    if (b[0] < 0 || b[1] < 0 || b[2] < 0)
                        continue;
                    // Depth after the division by w is linear on the screen, so it needs no
                    // correction, unlike the texture coordinates below.
                    const double z = b[0] * c[0].z + b[1] * c[1].z + b[2] * c[2].z;
                    double& d = depth[std::size_t(py * kSize + px)];
                    if (z < -1 || z > 1 || z >= d)
                        continue;
                    d = z;
                    double iw = 0, u = 0, vv = 0;
                    for (int k = 0; k < 3; ++k) {
                        // u / w and 1 / w are linear on the screen where u is not; their quotient
                        // gives the perspective-correct coordinate.
                        iw += b[k] / c[k].w;
                        u += b[k] * c[k].u / c[k].w;
                        vv += b[k] * c[k].vv / c[k].w;
                    }
                    double texel[3];
                    Sample(u / iw, vv / iw, texel);
                    // GL counts rows from the bottom and the image from the top, so py 0 goes to
                    // row 127.
                    unsigned char* out = image.At(px, kSize - 1 - py);
                    for (int ch = 0; ch < 3; ++ch)
                        out[ch] = (unsigned char)std::lround(std::min(1.0, shade(texel[ch], diffuse, ch)) * 255.0);
                    out[3] = 255;
                }
        }
        return image;
    }
    void Sample(double u, double v, double* rgb) const
    {
        const auto texel = [&](int x, int y, int ch) {
            x = std::min(1, std::max(0, x));
            y = std::min(1, std::max(0, y));
            return m_texture->GetImage()[y * m_texture->GetStride() + 3 * x + ch] / 255.0;
        };
        // Texel centres lie at 0.25 and 0.75. u = 0.25 gives x = 0, the first texel alone; u = 0.5
        // gives 0.5, an even mix; u = 1 gives 1.5, where both neighbours clamp to the second
        // texel.
        const double x = u * 2 - 0.5, y = v * 2 - 0.5;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] = (texel(x0, y0, ch) * (1 - fx) + texel(x0 + 1, y0, ch) * fx) * (1 - fy) +
                      (texel(x0, y0 + 1, ch) * (1 - fx) + texel(x0 + 1, y0 + 1, ch) * fx) * fy;
    }

    SeeingNotifier m_notifier;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view, m_other;
    std::unique_ptr<pz::Offscreen> m_texture;
    pz::shared_ptr<ObjLoaderFromFileToGPU> m_mesh;
    std::unique_ptr<BasicObject> m_node;
};

// Pixels beyond 3 per channel may only be edge pixels, at most 1 % of the picture.
void ExpectClose(const qortest::RgbaImage& actual, const qortest::RgbaImage& expected, const std::string& name)
{
    const qortest::ImageDifference diff = qortest::CompareImages(actual, expected, 3);
    // The limit is 163 of 16384 pixels. Beyond it ImagesMatch, which does not know this allowance,
    // reports the failure; within it only the actual picture is written.
    if (diff.pixelsOff > kSize * kSize / 100)
        EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 3, name));
    else
        qortest::WritePng(actual, qortest::ImageOutputFolder() + "/" + name + "_actual.png");
}

TEST_F(BasicObjectGL, LitTexturedCubeMatchesTheSoftwareRasterisation)
{
    const qortest::RgbaImage actual = Frame(m_view.get());
    const qortest::RgbaImage expected = Reference(m_view.get());
    // The cube covers a good part of the picture, else the comparison says little.
    long covered = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            covered += expected.At(x, y)[0] != 30 || expected.At(x, y)[2] != 30;
    // At least 820 pixels must differ from the grey background in red or blue.
    EXPECT_GT(covered, kSize * kSize / 20);
    ExpectClose(actual, expected, "LitTexturedCube");
}

TEST_F(BasicObjectGL, HiddenInOneViewDrawnInTheOther)
{
    m_node->HideObjectFromView(m_other.get(), true);
    const qortest::RgbaImage hidden = Frame(m_other.get());
    const qortest::RgbaImage background(kSize, kSize, 30, 30, 30, 255);
    // Tolerance 0: a hidden node must not change a single pixel.
    EXPECT_TRUE(qortest::ImagesMatch(hidden, background, 0, "HiddenView"));
    // The same node is drawn right after, so hiding must be remembered per view and not on the
    // node as a whole.
    const qortest::RgbaImage shown = Frame(m_view.get());
    ExpectClose(shown, Reference(m_view.get()), "ShownView");
}

// The controller's own lit programs on the cube, untextured and textured. The untextured one never
// reads its texture coordinates, so GL drops that attribute: the draw must leave it out rather
// than hand GL its location of -1.
TEST_F(BasicObjectGL, BuiltInLitProgramsDrawWithoutAGLError)
{
    std::unique_ptr<MainController> controller(new MainController);
    controller->AddDefaultShaders();
    // Gives an empty pointer for an unknown name, so that the ASSERT below fails instead of the
    // end iterator being read.
    const auto program = [&](const char* name) {
        auto found = controller->GetShaders().find(pz::StringA(name));
        return found == controller->GetShaders().end() ? pz::shared_ptr<ShaderContainer>() : found->second;
    };
    const pz::shared_ptr<ShaderContainer> plain = program("worldDefaultObjectLight");
    const pz::shared_ptr<ShaderContainer> textured = program("texturedObjectLight");
    ASSERT_TRUE(plain && textured);
    renderer::IShaderProgram* built = plain->GetShaderProgram(&Renderer());
    ASSERT_NE(built, nullptr);
    EXPECT_LT(built->GetAttributeIndex("avTexCoord"), 0) << "the case under test needs the dropped attribute";
    EXPECT_GE(built->GetAttributeIndex("avPosition"), 0);
    EXPECT_GE(built->GetAttributeIndex("avNormal"), 0);

    const struct {
        const char* what;
        bool withTexture;
    } cases[] = {{"worldDefaultObjectLight", false}, {"texturedObjectLight", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node per case, so that no texture carries over. Both programs are set each time,
        // and whether a texture was added decides which one draws.
        BasicObject node(2);
        node.SetSceneNotifier(&m_notifier);
        node.SetShaderContainer(plain);
        node.SetShaderContainerWithTexture(textured);
        node.SetMeshSource(m_mesh);
        if (c.withTexture)
            node.AddTexture(0, pz::make_shared<TextureContainer>(m_texture.get()), 0);
        node.SetColor(pz::Vec4<double>(0.2, 0.6, 1.0, 1.0));
        // Position, orientation and scale repeat those of SetUp, because Reference reads them from
        // m_node or hard-codes them and never sees this node.
        node.SetPosition(pz::Vec3<double>(1, 0, 0));
        node.SetOrientation(pz::Quat<double>());
        node.SceneNode::SetScale(0.2);
        const qortest::RgbaImage image = Frame(m_view.get(), &node);
        EXPECT_EQ(Harness().Gl().glGetError(), GLenum(GL_NO_ERROR));
        // The Lambert term times the colour, times the texel when textured.
        const double colour[3] = {0.2, 0.6, 1.0};
        const bool withTexture = c.withTexture;
        ExpectClose(image, Reference(m_view.get(), [&](double texel, double diffuse, int ch) {
                        // No ambient part here: a face turned away from the light is black. Fully
                        // lit and untextured, green is 0.6, or 153.
                        return (withTexture ? texel : 1.0) * diffuse * colour[ch];
                    }),
                    std::string("BuiltIn_") + c.what);
        // The node ends with this pass while the view lives on, so it is told to let go of the
        // view while the renderer is still there.
        node.NotifyCameraViewErased(m_view.get());
    }
}

} // namespace BasicObjectGL_test
} // namespace
