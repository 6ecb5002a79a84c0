// The model node and its containers over the OpenGL back end and the recording GL: the image's
// depth decides the format reaching glTexImage2D, every part is read with a stride of 8 floats and
// the normal at float 5, and a lost context or a destruction makes no GL call.
#include <Sphere/BasicObject.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>
#include <Platform/Graphics/Offscreen.h>
#include <support/CameraViewFixture.h>
#include <support/OpenGLBackEndTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {
namespace BasicObjectGLCalls_test {

using Strings = std::vector<std::string>;
using R = renderer::IRenderer;

// The back end with its own draw path, over the recording GL.
class DrawingBackEnd : public renderer::COpenGLRenderer {
public:
    explicit DrawingBackEnd(const qortest::RecordingGL&) {}
};

struct SeeingNotifier : ISceneUpdateNotifier {
    bool GetDepthTest(Camera*, pz::Vec3<double>&, int) override { return true; }
};

class ModelGLCalls : public qortest::OpenGLBackEndTest<DrawingBackEnd> {
protected:
    void TearDown() override
    {
        m_image.reset();
        qortest::OpenGLBackEndTest<DrawingBackEnd>::TearDown();
    }
    std::unique_ptr<pz::Offscreen> m_image;
};

TEST_F(ModelGLCalls, TheImagesDepthDecidesTheFormatReachingGL)
{
    m_image.reset(new pz::Offscreen(2, 2, pz::Offscreen::clrDepthRGB, pz::Offscreen::otMemory, pz::Offscreen::ctRGB, 0));
    pz::BinMem bmp;
    ASSERT_TRUE(m_image->SaveBMP(bmp));
    struct Case {
        const char* name;
        std::unique_ptr<TextureContainer> texture;
        const char* format;
    };
    Case cases[] = {{"24-bit image", std::make_unique<TextureContainer>(m_image.get()), "GL_RGB"},
                    {"bytes decoded to 32 bits", std::make_unique<TextureContainer>(bmp), "GL_RGBA"}};
    for (Case& c : cases) {
        gl.ClearCalls();
        ASSERT_NE(c.texture->GetTexture(&B()), 0xFFFFFFFFu) << c.name;
        const Strings uploads = gl.CallsOf("glTexImage2D");
        ASSERT_EQ(uploads.size(), 1u) << c.name;
        EXPECT_NE(uploads[0].find(std::string(", ") + c.format + ", GL_UNSIGNED_BYTE"), std::string::npos)
            << c.name << ": " << uploads[0];
    }
    std::unique_ptr<ShaderContainer> shader(new ShaderContainer("void main(){}", "void main(){}", "lit"));
    ASSERT_NE(shader->GetShaderProgram(&B()), nullptr);
    gl.ClearCalls();
    cases[0].texture.reset();
    cases[1].texture.reset();
    shader.reset();
    EXPECT_EQ(gl.Calls(), Strings{}) << "no GL call from a destructor";
}

class ModelNodeGLCalls : public ModelGLCalls {
protected:
    void SetUp() override
    {
        ModelGLCalls::SetUp();
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(256, 256));
        pz::Vec3<double> p(1.5, 0, 0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_view->ComputeCamera());
        gl.script.activeAttributes = {"avPosition", "avTexCoord", "avNormal"};
        gl.script.locations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avNormal", 2}};
        const std::string text = "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nvt 0 0\nvn 0 1 0\nf 1/1/1 2/1/1 3/1/1\no b\nf 3/1/1 2/1/1 1/1/1\n";
        pz::BinMem bytes;
        bytes.Write(text.data(), (unsigned long)text.size());
        m_node.reset(new BasicObject(1));
        m_node->SetSceneNotifier(&m_notifier);
        m_node->SetShaderContainer(pz::make_shared<ShaderContainer>("void main(){}", "void main(){}", "worldDefaultObjectLight"));
        m_node->SetMeshSource(
            pz::make_shared<ObjLoaderFromFileToGPU>(pz::shared_ptr<MeshObjectFile>(pz::make_shared<ObjMeshFile>(bytes))));
        m_node->SetPosition(pz::Vec3<double>(1, 0, 0));
    }
    void TearDown() override
    {
        if (m_node)
            m_node->NotifyCameraViewErased(m_view.get());
        m_node.reset();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        ModelGLCalls::TearDown();
    }
    void Frame()
    {
        m_node->InitGraphics(&B(), nullptr, m_view.get());
        m_node->Render(&B(), m_view.get(), m_camera.get());
    }
    SeeingNotifier m_notifier;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    std::unique_ptr<BasicObject> m_node;
};

TEST_F(ModelNodeGLCalls, EveryPartIsReadWithStrideEightFloatsAndTheNormalAtFloatFive)
{
    Frame();
    const Strings pointers = gl.CallsOf("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 6u) << "three attributes for each of the two parts";
    const Strings expected = {"glVertexAttribPointer(0, 3, GL_FLOAT, 0, 32, (nil))",
                              "glVertexAttribPointer(1, 2, GL_FLOAT, 0, 32, 0xc)",
                              "glVertexAttribPointer(2, 3, GL_FLOAT, 0, 32, 0x14)"};
    for (int part = 0; part < 2; ++part) {
        Strings got(pointers.begin() + 3 * part, pointers.begin() + 3 * part + 3);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << "part " << part;
    }
    EXPECT_EQ(gl.CallsOf("glDrawElements").size(), 2u);
}

TEST_F(ModelNodeGLCalls, ContextResetMakesNoGLCall)
{
    Frame();
    gl.ClearCalls();
    m_node->ContextReset();
    EXPECT_EQ(gl.Calls(), Strings{});
    // The next frame builds and uploads again.
    Frame();
    EXPECT_EQ(gl.CallsOf("glCreateProgram").size(), 1u);
    EXPECT_EQ(gl.CallsOf("glGenBuffers").size(), 3u) << "one vertex and two index buffers";
}

} // namespace BasicObjectGLCalls_test
} // namespace
