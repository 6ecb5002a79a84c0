// The model node's frame steps over a recording renderer: visibility per view, the size and lift
// of the drawn model, textures per part, the draw description, GPU state per renderer across
// erased views and lost contexts, refused buffers, and models without extent.
#include <Sphere/BasicObject.h>
#include <Sphere/GLTFMeshFile.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>
#include <Platform/Graphics/Offscreen.h>
#include <support/CameraViewFixture.h>
#include <support/ModelRenderRecorder.h>
#include <support/RecordingGL.h>
#include <support/GlbWriter.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <memory>
#include <string>

namespace {
namespace BasicObjectRender_test {

using Strings = std::vector<std::string>;
using R = renderer::IRenderer;

// Every point can be seen.
struct SeeingNotifier : ISceneUpdateNotifier {
    bool GetDepthTest(Camera*, pz::Vec3<double>&, int) override { return true; }
};

// The node with its flags reachable.
class Node : public BasicObject {
public:
    Node() : BasicObject(5) {}
    using BasicObject::m_textures;
};

const char kUniforms[][16] = {"uColor", "usTexSampler", "uvLightPosition", "umTransfMatrix", "umNormalMatrix"};

// The camera stands 0.5 radii above (1, 0, 0); the node sits at (1, 0, 0).
class BasicObjectRender : public qortest::CameraViewTest {
protected:
    void SetUp() override
    {
        qortest::CameraViewTest::SetUp();
        PoseRadii(0, 0, 0.5, 0, 0);
        m_second.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_second->Init(640, 480));
        for (int u = 0; u < 5; ++u) {
            m_gl.script.uniformLocations[kUniforms[u]] = u + 1;
            for (qortest::ModelRenderRecorder* r : {&m_r, &m_r2})
                r->modelShaders.uniformNames[u + 1] = kUniforms[u];
        }
        for (qortest::ModelRenderRecorder* r : {&m_r, &m_r2})
            for (int m = 0; m < 3; ++m)
                r->LoadMatrix(R::TMatrixType(m), pz::Mat4<float>::Ident());
        m_lit = pz::make_shared<ShaderContainer>("v", "f", "worldDefaultObjectLight");
        m_textured = pz::make_shared<ShaderContainer>("v", "f", "texturedObjectLight");
        m_node.reset(new Node);
        m_node->SetSceneNotifier(&m_notifier);
        m_node->SetShaderContainer(m_lit);
        m_node->SetShaderContainerWithTexture(m_textured);
        m_node->SetPosition(pz::Vec3<double>(1, 0, 0));
        m_node->SceneNode::SetScale(1.0);
    }
    void TearDown() override
    {
        m_node.reset();
        m_mesh = pz::shared_ptr<ObjLoaderFromFileToGPU>();
        m_lit = m_textured = pz::shared_ptr<ShaderContainer>();
        // The recorders' programs hold engine memory: freed before the platform goes.
        m_r.modelShaders.Forget();
        m_r2.modelShaders.Forget();
        m_image.reset();
        m_second.reset();
        qortest::CameraViewTest::TearDown();
    }
    void Model(const std::string& text)
    {
        pz::BinMem bytes;
        bytes.Write(text.data(), (unsigned long)text.size());
        m_mesh = pz::make_shared<ObjLoaderFromFileToGPU>(pz::shared_ptr<MeshObjectFile>(pz::make_shared<ObjMeshFile>(bytes)));
        m_node->SetMeshSource(m_mesh);
    }
    // One frame of the view on r.
    void Frame(qortest::ModelRenderRecorder& r, C3DCameraView* view)
    {
        m_node->InitGraphics(&r, nullptr, view);
        m_node->Render(&r, view, m_camera.get());
    }
    std::size_t Draws(const qortest::ModelRenderRecorder& r) const { return r.drawn.size(); }
    // The values of the last upload of a uniform.
    std::vector<double> Uniform(const qortest::ModelRenderRecorder& r, const std::string& name) const
    {
        const Strings ups = r.Of(name + "=");
        std::vector<double> out;
        if (ups.empty())
            return out;
        std::string values = ups.back().substr(name.size() + 1);
        std::size_t at = 0;
        while (at < values.size()) {
            std::size_t next = values.find(',', at);
            out.push_back(std::stod(values.substr(at, next - at)));
            at = next == std::string::npos ? values.size() : next + 1;
        }
        return out;
    }

    qortest::RecordingGL m_gl;
    qortest::ModelRenderRecorder m_r, m_r2;
    SeeingNotifier m_notifier;
    std::unique_ptr<C3DCameraView> m_second;
    pz::shared_ptr<ShaderContainer> m_lit, m_textured;
    pz::shared_ptr<ObjLoaderFromFileToGPU> m_mesh;
    std::unique_ptr<Node> m_node;
    std::unique_ptr<pz::Offscreen> m_image;
};

const char kQuad[] = "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nvt 0 1\nvt 1 1\nvt 1 0\nvt 0 0\nvn 0 1 0\n"
                     "f 1/1/1 2/2/1 3/3/1\nf 4/4/1 1/1/1 3/3/1\n";
const char kTwoParts[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 1\no a\nf 1 2 3\no b\nf 1 3 4\n";

TEST_F(BasicObjectRender, NotAutomaticallyVisibleIsHiddenInEveryNewViewUntilShown)
{
    Model(kQuad);
    m_node->SetObjectAutomaticallyVisibleInAllViews(false);
    Frame(m_r, m_view.get());
    Frame(m_r, m_second.get());
    EXPECT_EQ(Draws(m_r), 0u);
    EXPECT_TRUE(m_node->IsObjectFromViewHidden(m_view.get()));
    m_node->HideObjectFromView(m_view.get(), false);
    Frame(m_r, m_view.get());
    Frame(m_r, m_second.get());
    EXPECT_EQ(Draws(m_r), 1u) << "shown in the first view only";

    // Hide wins over every per-view entry.
    m_node->Hide(true);
    Frame(m_r, m_view.get());
    EXPECT_EQ(Draws(m_r), 1u);
    m_node->Hide(false);
    Frame(m_r, m_view.get());
    EXPECT_EQ(Draws(m_r), 2u);
}

TEST_F(BasicObjectRender, NothingDrawnWithoutModelOrProgramContainer)
{
    Frame(m_r, m_view.get());
    Model(kQuad);
    m_node->SetShaderContainer(pz::shared_ptr<ShaderContainer>());
    Frame(m_r, m_view.get());
    EXPECT_EQ(Draws(m_r), 0u);
    EXPECT_EQ(m_r.Count("CreateVertexBuffer"), 0u) << "nothing loaded either";
}

// The built-in quad's diagonal of 2 sqrt 2 drawn as 1 globe radius at scale 1: the normal matrix
// carries g = 1 / (2 sqrt 2); each part is described with stride 8 floats, the texture
// coordinate at float 3 and the normal at float 5, from its vertex and index buffers.
TEST_F(BasicObjectRender, QuadIsNormalisedToItsDiagonalAndDescribedFromItsBuffers)
{
    Model(kQuad);
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 1u);
    const std::vector<double> n = Uniform(m_r, "umNormalMatrix");
    ASSERT_EQ(n.size(), 16u);
    const double g = 1.0 / std::sqrt(8.0);
    EXPECT_NEAR(n[0], g, 1e-7);
    EXPECT_NEAR(n[5], g, 1e-7);
    EXPECT_NEAR(n[10], g, 1e-7);
    EXPECT_NEAR(n[0] * 2.0 * std::sqrt(2.0), 1.0, 1e-6);

    const R::TMeshDesc& mesh = m_r.drawn[0];
    EXPECT_EQ(mesh.primitive, R::EPrim_Triangles);
    EXPECT_EQ(mesh.indexCount, 6);
    EXPECT_EQ(mesh.indexBuffer, 1000u);
    // The recording programs answer the attribute names below.
    const renderer::IShaderProgram* program = m_r.modelShaders.Program("worldDefaultObjectLight");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(m_r.Of("SetActiveProgramId"), Strings{"SetActiveProgramId(" + std::to_string(program->GetHandle()) + ")"});
    (void)program;
}

TEST_F(BasicObjectRender, AttributesComeFromTheProgramOrTheFixedSlots)
{
    Model(kQuad);
    m_r.modelShaders.attributes = {{"avPosition", 4}, {"avTexCoord", 6}, {"avNormal", 5}};
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 1u);
    const R::TMeshDesc& mesh = m_r.drawn[0];
    const struct {
        int slot, size;
        uintptr_t offset;
    } expected[] = {{4, 3, 0}, {6, 2, 12}, {5, 3, 20}};
    for (const auto& e : expected) {
        const R::TAttributeDesc& a = mesh.attributes[e.slot];
        EXPECT_EQ(a.upload.size, e.size) << e.slot;
        EXPECT_EQ(a.upload.stride, 32) << e.slot;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.upload.data), e.offset) << e.slot;
        EXPECT_EQ(a.upload.type, renderer::ESto_Float) << e.slot;
        EXPECT_EQ(a.buffer, 1u) << e.slot;
    }
    EXPECT_EQ(m_r.Count("DisableShaderAutoselect"), 1u);

    // A program that does not build: automatic selection and slots 0, 1, 2.
    Model(kQuad);
    qortest::ModelRenderRecorder& r = m_r2;
    r.modelShaders.refuse.insert("worldDefaultObjectLight");
    Frame(r, m_view.get());
    ASSERT_EQ(Draws(r), 1u);
    EXPECT_EQ(r.drawn[0].attributes[0].upload.size, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.drawn[0].attributes[1].upload.data), 12u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.drawn[0].attributes[2].upload.data), 20u);
    EXPECT_EQ(r.Count("DisableShaderAutoselect"), 0u);
    EXPECT_EQ(r.Count("umTransfMatrix="), 0u);
}

TEST_F(BasicObjectRender, AutoScaleTimesTheAspectBecomesTheScale)
{
    // dx = 4, dz = 2: aspect 1/2; the function answers 2.
    Model("v -2 0 -1\nv 2 0 -1\nv 2 0 1\nf 1 2 3\n");
    m_node->RegisterAutoScaleFunction([](const ICamera*, const IView*, const pz::Vec3<double>&) { return 2.0; });
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 1u);
    EXPECT_DOUBLE_EQ(m_node->GetScale(), 1.0);
}

// A model that stands only upright (dx = dz = 0) has the aspect of a square footprint, not
// 0 / 0: the scale and the box corners stay finite.
TEST_F(BasicObjectRender, AutoScaleOfAnUprightModelStaysFinite)
{
    Model("v 0 0 0\nv 0 1 0\nv 0 0.5 0\nf 1 2 3\n");
    m_node->RegisterAutoScaleFunction([](const ICamera*, const IView*, const pz::Vec3<double>&) { return 2.0; });
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 1u);
    EXPECT_DOUBLE_EQ(m_node->GetScale(), 2.0);
    pz::Vec3<double> corners[8];
    ASSERT_TRUE(m_node->GetBBoxCorners(corners, corners + 4, m_view.get()));
    for (const pz::Vec3<double>& c : corners)
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

// min.y = -0.5 after scaling (box diagonal 3, scale 3): the node is drawn 0.5 further out along
// its position, as the view translation shows.
TEST_F(BasicObjectRender, LowestPointIsLiftedOntoTheSurface)
{
    Model("v -1 -0.5 -1\nv 1 0.5 -1\nv 1 0 1\nf 1 2 3\n");
    m_node->SceneNode::SetScale(3.0);
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 1u);
    pz::Mat4<double> view4;
    m_view->GetModelViewd().Transpose(view4);
    const pz::Vec3<double> c = view4 * pz::Vec3<double>(1.5, 0, 0);
    const pz::Mat4<float>& t = m_r.loaded[R::EMatrix_View];
    EXPECT_NEAR(t.m[12], c.x, 1e-6);
    EXPECT_NEAR(t.m[13], c.y, 1e-6);
    EXPECT_NEAR(t.m[14], c.z, 1e-6);
}

TEST_F(BasicObjectRender, DelTexturesOfAnAbsentUnitStillReloads)
{
    Model(kQuad);
    Frame(m_r, m_view.get());
    EXPECT_EQ(m_r.Count("CreateVertexBuffer"), 1u);
    Frame(m_r, m_view.get());
    EXPECT_EQ(m_r.Count("CreateVertexBuffer"), 1u) << "loaded once";
    m_node->DelTextures(7, 0);
    Frame(m_r, m_view.get());
    EXPECT_EQ(m_r.Count("CreateVertexBuffer"), 2u) << "unloaded and loaded again";
    EXPECT_EQ(m_r.Count("DeleteBuffer"), 0u) << "the reload forgets the ids only";
}

TEST_F(BasicObjectRender, TexturesBindPerPartAndAPartBeyondTheModelNeverBinds)
{
    Model(kTwoParts);
    m_image.reset(new pz::Offscreen(2, 2, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 0));
    m_node->AddTexture(0, pz::make_shared<TextureContainer>(m_image.get()), 3);
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 2u);
    EXPECT_EQ(m_r.Count("SetActiveTextureUnit"), 0u) << "no texture for parts 0 and 1";
    EXPECT_NE(m_r.modelShaders.Program("texturedObjectLight"), nullptr) << "a textured node draws textured";

    m_node->AddTexture(2, pz::make_shared<TextureContainer>(m_image.get()), 1);
    m_node->AddTexture(1, pz::make_shared<TextureContainer>(m_image.get()), 1);
    m_r.log.clear();
    Frame(m_r, m_view.get());
    EXPECT_EQ(m_r.Of("SetActiveTextureUnit"), (Strings{"SetActiveTextureUnit(1)", "SetActiveTextureUnit(2)"}))
        << "part 1's units in ascending order";
}

// Drawing leaves the texture table as it was: once the last texture is deleted the node draws
// with the plain program again.
TEST_F(BasicObjectRender, DeletingTheLastTextureDrawsUntexturedAgain)
{
    Model(kTwoParts);
    m_image.reset(new pz::Offscreen(2, 2, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 0));
    m_node->AddTexture(0, pz::make_shared<TextureContainer>(m_image.get()), 0);
    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 2u);
    EXPECT_EQ(m_node->m_textures.size(), 1u) << "the draw adds no entry for part 1";
    m_node->DelTextures(0, 0);
    EXPECT_TRUE(m_node->m_textures.empty());
    Frame(m_r, m_view.get());
    ASSERT_NE(m_r.modelShaders.Program("worldDefaultObjectLight"), nullptr) << "the plain program is used";
}

// Top and bottom faces of the quad at (1, 0, 0): position + corner / (2 sqrt 2), orientation identity.
TEST_F(BasicObjectRender, BoxCornersFillOnlyTheArraysGiven)
{
    Model(kQuad);
    pz::Vec3<double> bottom[4];
    m_node->SetPosition(pz::Vec3<double>(1, 0, 0));
    EXPECT_FALSE(m_node->GetBBoxCorners(nullptr, bottom, m_view.get())) << "not parsed yet: an empty box";
    m_mesh->LoadObject(&m_r, true);
    ASSERT_TRUE(m_node->GetBBoxCorners(nullptr, bottom, m_view.get()));
    const double k = 1.0 / std::sqrt(8.0);
    const pz::Vec3<double> expected[4] = {{1 - k, 0, -k}, {1 + k, 0, -k}, {1 - k, 0, -k}, {1 + k, 0, -k}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(bottom[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(bottom[i].y, expected[i].y, 1e-12) << i;
        EXPECT_NEAR(bottom[i].z, expected[i].z, 1e-12) << i;
    }
    pz::Vec3<double> top[4];
    ASSERT_TRUE(m_node->GetBBoxCorners(top, nullptr, m_view.get()));
    EXPECT_NEAR(top[0].z, k, 1e-12);

    // Turned, the corners turn as the drawn model does: the world orientation acts on the model
    // before it is placed.
    pz::Quat<double> q;
    q.FromAxisAngle(0.7, pz::Vec3<double>(0.0, 0.6, 0.8));
    m_node->SceneNode::SetOrientation(q);
    pz::Mat4<double> turn = pz::Mat4<double>::Ident();
    turn.ApplyRotation(q, false);
    ASSERT_TRUE(m_node->GetBBoxCorners(top, bottom, m_view.get()));
    const pz::Vec3<double> corner = pz::Vec3<double>(1, 0, 0) + turn * pz::Vec3<double>(-k, 0, k);
    EXPECT_NEAR(top[0].x, corner.x, 1e-12);
    EXPECT_NEAR(top[0].y, corner.y, 1e-12);
    EXPECT_NEAR(top[0].z, corner.z, 1e-12);
}

// A box without extent: 1 / 0 would reach the matrices and the integer screen rectangle.
TEST_F(BasicObjectRender, ModelWithoutExtentDrawsNothingAndHasNoCorners)
{
    Model("v 0.5 0.5 0.5\nf 1 1 1\n");
    Frame(m_r, m_view.get());
    EXPECT_EQ(Draws(m_r), 0u);
    EXPECT_EQ(m_r.Count("PushMatrix"), 0u);
    pz::Vec3<double> corners[8];
    EXPECT_FALSE(m_node->GetBBoxCorners(corners, corners + 4, m_view.get()));
    pz::Envelope<int> rect;
    EXPECT_TRUE(m_node->GetScreenRect(rect, m_view.get()));
}

// A part on a refused buffer would be read from client memory at the attribute offsets.
TEST_F(BasicObjectRender, PartsOnRefusedBuffersAreSkipped)
{
    Model(kQuad);
    m_r.refuseVertexBuffers = true;
    Frame(m_r, m_view.get());
    EXPECT_EQ(Draws(m_r), 0u);
    EXPECT_EQ(m_r.Count("PopMatrix"), 2u) << "the frame is still closed";

    // An index buffer refused alone: the indices would be read from address 0.
    struct IndexRefuser : qortest::ModelRenderRecorder {
        uint32 CreateIndexBuffer(const void*, uint32) override { return 0xFFFFFFFF; }
    } r;
    Model(kTwoParts);
    Frame(r, m_view.get());
    EXPECT_EQ(r.Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(Draws(r), 0u);
    m_node.reset(); // it leaves r's listeners while r lives
}

TEST_F(BasicObjectRender, GPUStateGoesWithTheLastViewOfARenderer)
{
    Model(kQuad);
    Frame(m_r, m_view.get());
    Frame(m_r, m_second.get());
    Frame(m_r2, m_second.get());
    EXPECT_EQ(m_r2.Count("CreateVertexBuffer"), 1u) << "a second renderer loads its own set";
    // m_second now draws with m_r2: m_r keeps only m_view.
    m_node->NotifyCameraViewErased(m_second.get());
    EXPECT_EQ(m_r2.Count("DeleteBuffer"), 2u);
    EXPECT_EQ(m_r2.Count("UnloadProgram"), 1u) << "the one program built there";
    EXPECT_EQ(m_r.Count("DeleteBuffer"), 0u);

    Frame(m_r, m_second.get());
    m_node->NotifyCameraViewErased(m_view.get());
    EXPECT_EQ(m_r.Count("DeleteBuffer"), 0u) << "the other view still uses the renderer";
    EXPECT_EQ(m_r.Count("UnloadProgram"), 0u);
    m_node->NotifyCameraViewErased(m_second.get());
    EXPECT_EQ(m_r.Of("DeleteBuffer"), (Strings{"DeleteBuffer(1)", "DeleteBuffer(1000)"}));
    EXPECT_EQ(m_r.Count("UnloadProgram"), 1u);
    EXPECT_EQ(m_r.Of("UnloadProgram").back().back(), ')');
    EXPECT_NE(m_r.Of("UnloadProgram").back().find(",0)"), std::string::npos) << "the GL program goes too";
}

// The model's own picture is uploaded again once the context that held it is gone: the
// texture of the lost context is not bound in the new one.
TEST_F(BasicObjectRender, EmbeddedImageIsUploadedAgainAfterALostContext)
{
    qortest::GlbWriter w;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 10));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const int texture = w.AddTexture(w.AddImage(std::string(png.constData(), size_t(png.size())), "image/png"));
    const nlohmann::json attributes = {{"POSITION", w.AddFloats({-1, 0, -1, 1, 0, -1, 1, 0, 1}, 3, true)},
                                       {"NORMAL", w.AddFloats({0, 1, 0, 0, 1, 0, 0, 1, 0}, 3)},
                                       {"TEXCOORD_0", w.AddFloats({0, 0, 1, 0, 1, 1}, 2)}};
    w.AddMesh({{{"attributes", attributes}, {"indices", w.AddIndices16({0, 1, 2})}, {"mode", 4}}});
    w.doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}}};
    const std::string bytes = w.Bytes();
    pz::BinMem held;
    held.Write(bytes.data(), (unsigned long)bytes.size());
    m_mesh = pz::make_shared<ObjLoaderFromFileToGPU>(pz::shared_ptr<MeshObjectFile>(pz::make_shared<GLTFMeshFile>(held)));
    m_node->SetMeshSource(m_mesh);

    Frame(m_r, m_view.get());
    ASSERT_EQ(Draws(m_r), 1u);
    ASSERT_EQ(m_r.Count("LoadTexture"), 1u);
    m_node->ContextReset();
    m_r.modelShaders.Forget();
    Frame(m_r, m_view.get());
    EXPECT_EQ(Draws(m_r), 2u);
    EXPECT_EQ(m_r.Count("LoadTexture"), 2u) << "uploaded anew in the new context";
    EXPECT_EQ(m_r.Count("DeleteTexture"), 0u) << "the old texture went with its context";
}

TEST_F(BasicObjectRender, ContextResetForgetsWithoutGLCalls)
{
    Model(kQuad);
    Frame(m_r, m_view.get());
    m_gl.ClearCalls();
    m_r.log.clear();
    m_node->ContextReset();
    EXPECT_EQ(m_gl.Calls(), Strings{});
    EXPECT_EQ(m_r.Count("DeleteBuffer"), 0u);
    EXPECT_EQ(m_r.Of("UnloadProgram").size(), 1u);
    EXPECT_NE(m_r.Of("UnloadProgram")[0].find(",1)"), std::string::npos) << "bookkeeping only";
    m_r.modelShaders.Forget();
    Frame(m_r, m_view.get());
    EXPECT_EQ(m_r.Count("CreateVertexBuffer"), 1u) << "everything loaded anew";
    EXPECT_EQ(Draws(m_r), 2u);
}

TEST_F(BasicObjectRender, DestructionLeavesTheRenderersWithoutGLCalls)
{
    Model(kQuad);
    Frame(m_r, m_view.get());
    EXPECT_FALSE(m_r.observers.empty());
    m_gl.ClearCalls();
    m_node.reset();
    EXPECT_TRUE(m_r.observers.empty());
    EXPECT_EQ(m_gl.Calls(), Strings{});
    EXPECT_EQ(m_r.Count("DeleteBuffer"), 0u);
}

} // namespace BasicObjectRender_test
} // namespace
