// One 1920 x 1080 NV12 frame a frame, uploaded and drawn over a canvas of the same size by the
// canvas frame renderer (its two textures refilled in place, one quad through the video shaders),
// ms per frame under llvmpipe in an OpenGL ES context; against raw GL through QOpenGLFunctions
// doing the same two texture uploads and quad with the same conversion, and against libswscale
// converting the frame to RGBA on the CPU (bilinear chroma, as the textures are sampled). Each GL
// frame ends with glFinish. Nearly all of a GL frame is llvmpipe's compiled fragment code (a
// profile of ours: 83 % in its JIT code, 0.5 % in the benchmark and the engine), so the ratio to
// libswscale follows the load on the cores llvmpipe rasterises with. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"

#include <API/Canvas.h>
#include <APIExtensions/BufferRenderer.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <support/YuvFrames.h>

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

const qortest::YuvFrame& Frame()
{
    static const qortest::YuvFrame frame = qortest::GradientFrame(kWidth, kHeight);
    return frame;
}

// A canvas of the frame's size on no screen: nothing asks for frames.
class FullCanvas : public qorImpl::CCanvas {
public:
    qor::RectType<int> GetViewport() const override { return {0, 0, kWidth, kHeight}; }
    void Release() override {}
};

void Ours(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    std::unique_ptr<renderer::IRenderer> r = qorbench::MakeTargetRenderer(target, kWidth, kHeight);
    if (!r) {
        state.SkipWithError("no GL");
        return;
    }
    r->SetViewport(0, 0, kWidth, kHeight);
    FullCanvas canvas;
    const auto handle = std::make_shared<qor::Canvas>(&canvas, qor::AdoptTag{});
    std::unique_ptr<qorImpl::CBufferRenderer> video(new qorImpl::CBufferRenderer(handle, r.get()));
    const qortest::YuvFrame& frame = Frame();
    const auto bitmap = std::make_shared<qortest::YuvBitmap>(frame.Luma(), kWidth, kHeight, 7);
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    for (auto _ : state) {
        r->BeginFrame(false);
        video->UpdateFrame(bitmap, qor::sense::IOrientation::EOrientationType(0));
        video->RenderFrame();
        r->EndFrame();
        gl->glFinish();
    }
    if (video->GetProgram(false) == qorImpl::CBufferRenderer::kNone)
        state.SkipWithError("nothing drawn");
    video.reset();
    r.reset();
}

const char* const kRawVertex = "attribute highp vec2 pos; attribute mediump vec2 tc; varying mediump vec2 vTc;\n"
                               "void main() { gl_Position = vec4(pos, 0.0, 1.0); vTc = tc; }";
const char* const kRawFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "uniform sampler2D sY; uniform sampler2D sUV; varying vec2 vTc;\n"
    "const mat3 m = mat3(1, 0, 1.2802, 1, -0.214821, -0.380589, 1, 2.127982, 0);\n"
    "void main() { vec3 yuv = vec3(1.1643 * (texture2D(sY, vTc).r - 0.0625), texture2D(sUV, vTc).r - 0.5,\n"
    "  texture2D(sUV, vTc).a - 0.5); gl_FragColor = vec4(yuv * m, 1.0); }";

GLuint MakeTexture(QOpenGLFunctions* gl, GLenum format, int width, int height, const void* pixels)
{
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    return id;
}

void RawGL(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    QOpenGLShaderProgram program;
    if (!target.Make(kWidth, kHeight) || !program.addShaderFromSourceCode(QOpenGLShader::Vertex, kRawVertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, kRawFragment)) {
        state.SkipWithError("no GL");
        return;
    }
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("tc", 1);
    if (!program.link()) {
        state.SkipWithError("no program");
        return;
    }
    target.fbo->bind();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    gl->glViewport(0, 0, kWidth, kHeight);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const qortest::YuvFrame& frame = Frame();
    const GLuint luma = MakeTexture(gl, GL_LUMINANCE, kWidth, kHeight, frame.Luma());
    const GLuint chroma = MakeTexture(gl, GL_LUMINANCE_ALPHA, kWidth / 2, kHeight / 2, frame.Chroma());
    program.bind();
    program.setUniformValue("sY", 0);
    program.setUniformValue("sUV", 1);
    // A triangle strip over the target: top left, bottom left, top right, bottom right.
    const float quad[] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1};
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
    for (auto _ : state) {
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, luma);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE, frame.Luma());
        gl->glActiveTexture(GL_TEXTURE1);
        gl->glBindTexture(GL_TEXTURE_2D, chroma);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth / 2, kHeight / 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                            frame.Chroma());
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl->glFinish();
    }
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glActiveTexture(GL_TEXTURE0);
    program.release();
    const GLuint textures[] = {luma, chroma};
    gl->glDeleteTextures(2, textures);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void Swscale(benchmark::State& state)
{
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_NV12, kWidth, kHeight, AV_PIX_FMT_RGBA,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context) {
        state.SkipWithError("no swscale context");
        return;
    }
    const qortest::YuvFrame& frame = Frame();
    std::vector<uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
    const uint8_t* const source[4] = {frame.Luma(), frame.Chroma(), nullptr, nullptr};
    const int sourceStrides[4] = {kWidth, kWidth, 0, 0};
    uint8_t* const target[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {kWidth * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(context, source, sourceStrides, 0, kHeight, target, targetStrides);
        benchmark::DoNotOptimize(rgba.data());
    }
    sws_freeContext(context);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("BufferRenderer/nv12 upload and draw/rawgl/1920x1080", RawGL)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BufferRenderer/nv12 upload and draw/swscale/1920x1080", Swscale)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BufferRenderer/nv12 upload and draw/buffer renderer/1920x1080", Ours)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "rawgl,swscale", "buffer renderer", RegisterAll);
}
