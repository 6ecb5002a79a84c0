// A scene view's frame of a fixed 1280 x 720 scene (one object drawing 10^4 textured quads in one
// call) through the direct path (a redraw of an opaque view) and the composited path (opacity 0.5:
// drawn into the view framebuffer, then one textured quad over the host), against raw GL drawing
// the same quads with the same texture into the host framebuffer. Each frame ends with glFinish.
// Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/QuickBench.h"

#include <Platform/Math/Matrices/Matrix4.h>
#include <Renderer/IRenderer.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/SceneView.h>

#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Both sides draw the same static TQuads arrays into the framebuffer of a GLBenchTarget. ViewFrame
// goes through a SceneView whose QuadsScene issues one DrawTriangles call, and its flag chooses
// opacity 1 or 0.5; RawFrame uses its own shader program and plain GL calls. Everything needs a
// current GL context, so RegisterAll registers nothing if none can be made, and each function
// skips with an error if its target fails.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kColumns = 125;
constexpr int kRows = 80; // 10^4 quads
constexpr int kTexture = 16;

// The quads of both sides: a grid over the view, each with the whole texture.
struct TQuads {
    std::vector<float> positions, texCoords;
    // 16 bits are enough for 10^4 quads of 4 vertices, whose highest index is 39,999. Beyond
    // 16,384 quads the indices would wrap.
    std::vector<uint16> indices;
    std::vector<uint8_t> texels;
    TQuads()
    {
        // A cell is 1280 / 125 = 10.24 by 720 / 80 = 9 pixels. Each quad is inset by one pixel on
        // every side, so it covers 8.24 x 7 and neighbours never overlap.
        const float w = float(kWidth) / kColumns, h = float(kHeight) / kRows;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const float x = c * w, y = r * h;
                // Read before the new corners are inserted: two floats make a vertex, so the third
                // quad finds 16 floats and starts at vertex 8.
                const uint16 base = uint16(positions.size() / 2);
                const float p[] = {x + 1, y + 1, x + w - 1, y + 1, x + 1, y + h - 1, x + w - 1, y + h - 1};
                const float t[] = {0, 0, 1, 0, 0, 1, 1, 1};
                positions.insert(positions.end(), p, p + 8);
                texCoords.insert(texCoords.end(), t, t + 8);
                // The two triangles share the edge between corners 1 and 2 and wind the same way.
                const uint16 i[] = {base, uint16(base + 1), uint16(base + 2), uint16(base + 2), uint16(base + 1),
                                    uint16(base + 3)};
                indices.insert(indices.end(), i, i + 6);
            }
        for (int i = 0; i < kTexture * kTexture; ++i) {
            // Row and column are 0 to 15, so their XOR times 16 is at most 240 and fits the byte.
            // Row 3, column 5 gives 6 * 16 = 96 for red and 159 for green.
            const uint8_t v = uint8_t(((i / kTexture) ^ (i % kTexture)) * 16);
            const uint8_t px[] = {v, uint8_t(255 - v), 128, 255};
            texels.insert(texels.end(), px, px + 4);
        }
    }
};

// Built at the first call. Both benchmarks call it while setting up their texture, so the
// construction stays out of the timing.
const TQuads& Quads()
{
    static const TQuads quads;
    return quads;
}

class QuadsScene : public CSceneNew {
public:
    QuadsScene() : CSceneNew(0) {}
    // ViewFrame stores the loaded texture's id here before the first Render.
    uint32 texture = 0xFFFFFFFF;
    bool Render(renderer::IRenderer* r, C3DCameraView*, Camera*) override
    {
        // The projection spans the view in pixels and the other two matrices are identity, so the
        // quads' pixel positions are used as they are and the camera passed in has no effect.
        pz::Mat4<float> projection, identity;
        projection.SetOrtographic(0.0f, float(kWidth), 0.0f, float(kHeight), 0.0f, 1.0f, true);
        identity.Identity();
        r->LoadMatrix(renderer::IRenderer::EMatrix_Projection, projection);
        r->LoadMatrix(renderer::IRenderer::EMatrix_View, identity);
        r->LoadMatrix(renderer::IRenderer::EMatrix_Model, identity);
        for (int flag : {0x01, 0x02, 0x04, 0x20})
            r->ResetFlag(flag);
        r->SetFlag(0x10);
        r->EnableShaderAutoselect();
        r->SetActiveTextureUnit(0);
        r->SetActiveTexture(texture);
        r->SetColor(renderer::TColor(0xFFFFFFFFu));
        const TQuads& q = Quads();
        renderer::IRenderer::TPolygonUnpacked_2D polygon{int32(q.positions.size() / 2), q.positions.data(),
                                                         q.texCoords.data(), nullptr, nullptr,
                                                         int32(q.indices.size()), q.indices.data()};
        r->DrawTriangles(polygon);
        return true;
    }
};

void ViewFrame(benchmark::State& state, bool composited)
{
    // Declared first and so destroyed last, after the renderer that draws into it.
    qorbench::GLBenchTarget target;
    if (!target.Make(kWidth, kHeight)) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    std::unique_ptr<renderer::IRenderer> gl(renderer::IRenderer::ProduceModule(pz::function<bool>()));
    if (!gl) {
        state.SkipWithError("no renderer");
        return;
    }
    // The target was bound before the renderer was made, and the framebuffer the renderer reports
    // as active now becomes its screen.
    gl->SetScreenFramebuffer(gl->GetSystemActiveFrameBuffer());
    gl->LoadDefaultState();
    QOpenGLFunctions* f = qorbench::GLBenchTarget::TheGL()->functions();
    {
        // The scene is declared before the view that points to it, so the view is destroyed first;
        // both go before the renderer.
        QuadsScene scene;
        renderer::IRenderer::TTextureParam param;
        param.width = param.height = kTexture;
        const void* layers[1] = {Quads().texels.data()};
        scene.texture = gl->LoadTexture(param, layers);
        SceneView view(1, 0, 0, kWidth, kHeight, &scene, gl.get(), nullptr, 96, 1.0, nullptr, false);
        pz::shared_ptr<ICamera> c = scene.CreateCamera(pz::Vec3<double>(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        // The pointer made here shares ownership with c while pointing at the Camera, so no second
        // owner of the same object arises.
        view.Init(gl.get(), nullptr, pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get())), 96);
        view.SetOpacity(composited ? 0.5f : 1.0f);
        for (auto _ : state) {
            gl->BeginFrame(false);
            gl->SetViewport(0, 0, kWidth, kHeight);
            // Requested in every frame because nothing in the scene changes between them, and the
            // redraw is what is measured.
            view.SetForceRedrawFlag();
            view.Render();
            gl->FlushDrawCalls();
            gl->EndFrame();
            // Waits until the GL has finished, so the time covers the drawing and not only the
            // handing over of commands.
            f->glFinish();
        }
        gl->DeleteTexture(scene.texture);
    }
}

void RawFrame(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    if (!target.Make(kWidth, kHeight)) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    QOpenGLFunctions* f = qorbench::GLBenchTarget::TheGL()->functions();
    QOpenGLShaderProgram program;
    // pos * scale - 1 takes pixels to clip space: x = 0 gives -1 and x = 1280 gives 1280 * 2 /
    // 1280 - 1 = 1.
    program.addShaderFromSourceCode(QOpenGLShader::Vertex,
                                    "attribute highp vec2 pos; attribute highp vec2 uv; uniform highp vec2 scale;\n"
                                    "varying highp vec2 v;\n"
                                    "void main() { v = uv; gl_Position = vec4(pos * scale - 1.0, 0.0, 1.0); }");
    program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                    "uniform sampler2D tex; varying highp vec2 v;\n"
                                    "void main() { gl_FragColor = texture2D(tex, v); }");
    // Attribute locations take effect at link time, so they are bound before link().
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("uv", 1);
    if (!program.link()) {
        state.SkipWithError("no program");
        return;
    }
    const TQuads& q = Quads();
    GLuint texture = 0;
    f->glGenTextures(1, &texture);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, q.texels.data());
    // The default minifying filter wants mipmaps; with only level 0 uploaded, the texture would be
    // incomplete without this line.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (auto _ : state) {
        f->glViewport(0, 0, kWidth, kHeight);
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        program.bind();
        program.setUniformValue("scale", 2.0f / kWidth, 2.0f / kHeight);
        program.setUniformValue("tex", 0);
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glEnableVertexAttribArray(0);
        f->glEnableVertexAttribArray(1);
        // No buffer object is bound here, so these are addresses in client memory, read at each
        // glDrawElements; the static arrays stay alive throughout.
        f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, q.positions.data());
        f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, q.texCoords.data());
        f->glDrawElements(GL_TRIANGLES, GLsizei(q.indices.size()), GL_UNSIGNED_SHORT, q.indices.data());
        f->glDisableVertexAttribArray(0);
        f->glDisableVertexAttribArray(1);
        program.release();
        f->glFinish();
    }
    f->glDeleteTextures(1, &texture);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // The raw side does the same work under both names, which gives each path of the view its own
    // counterpart.
    for (const char* path : {"direct", "composited"}) {
        const bool composited = std::string(path) == "composited";
        benchmark::RegisterBenchmark((std::string("Frame/rawgl/") + path).c_str(), RawFrame)
            ->Unit(benchmark::kMicrosecond);
        // The flag is captured by value because the loop variable is gone by the time the
        // benchmark runs.
        benchmark::RegisterBenchmark((std::string("Frame/view/") + path).c_str(),
                                     [composited](benchmark::State& s) { ViewFrame(s, composited); })
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "rawgl", "view", RegisterAll); }
