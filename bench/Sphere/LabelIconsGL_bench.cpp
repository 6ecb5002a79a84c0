// Frame time of 1,000 label icons (24 x 24, 20 distinct pictures) queued as draw commands and drawn
// by the labeller's ordinary batch from the label atlas into a 1024 x 768 framebuffer, against raw
// GL drawing the same 1,000 quads from one texture with one program and one glDrawArrays. Both
// frames end with glFinish. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"
#include "support/QuickBench.h"
#include "support/SkyTilePrograms.h"

#include <Icon/IconImpl.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Labels/NCLabeller.h>

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768, kIcons = 1000, kPictures = 20, kSide = 24;

// Opaque pixel whose pattern depends on the picture. Sums past 255 wrap: x = 23 in picture 19
// gives 230 + 228 = 458, stored as 202. The third byte, picture * 40 modulo 256, first repeats
// after 32 pictures, so the 20 used here all differ.
uint32 Pixel(int picture, int x, int y)
{
    return 0xFF000000u | uint32((x * 10 + picture * 12) & 0xFF) | uint32((y * 10) & 0xFF) << 8 |
           uint32((picture * 40) & 0xFF) << 16;
}

// An icon that paints itself from its picture number, which is set in the constructor and never
// changes.
class PictureIcon : public icon::IAspectRatioIcon {
public:
    explicit PictureIcon(int picture) : m_picture(picture) {}
    // Icons of the same picture share an id and different pictures never do; the range here is
    // 7000 to 7019.
    int GetUid() const override { return 7000 + m_picture; }
    // Fills whatever size the bitmap has rather than assuming kSide. Pixels are written as 32-bit
    // values in rows without padding, so the bitmap must have that layout.
    int Render(qor::IBitmap& bitmap) const override
    {
        const qor::SizeType<int> size = bitmap.size();
        auto* p = static_cast<uint32*>(bitmap.begin());
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                p[std::size_t(y) * size.width + x] = Pixel(m_picture, x, y);
        bitmap.end();
        return 0;
    }
    using IIconBase::Render;
    qor::SizeType<int> GetSize() const override { return qor::SizeType<int>{kSide, kSide}; }
    // The copy is a new heap object with the same picture, and so with the same id.
    qor::IIcon* Clone() const override { return new PictureIcon(m_picture); }
    int Assign(const qor::IIcon&) override { return 0; }

private:
    int m_picture;
};

// The left top corner in pixels, counted from the top of the framebuffer, and the picture to show
// there.
struct TPlaced {
    int x, y, picture;
};

// Built on the first call and then shared, with a fixed seed, so both benchmarks draw the same
// icons in the same order. The order matters where icons overlap.
const std::vector<TPlaced>& Places()
{
    static const std::vector<TPlaced> places = [] {
        std::mt19937 rng{5};
        // Both bounds are inclusive: the largest x is 1000, and 1000 + 24 = 1024 still fits the
        // width, so no icon is clipped.
        std::uniform_int_distribution<int> xs(0, kWidth - kSide), ys(0, kHeight - kSide), ps(0, kPictures - 1);
        std::vector<TPlaced> out;
        for (int i = 0; i < kIcons; ++i)
            out.push_back({xs(rng), ys(rng), ps(rng)});
        return out;
    }();
    return places;
}

void Ours(benchmark::State& state)
{
    // Declared before the renderer so that it is destroyed after it; the renderer stays empty if
    // the target can't be made, which the check below catches.
    qorbench::GLBenchTarget target;
    std::unique_ptr<renderer::IRenderer> renderer;
    if (target.Make(kWidth, kHeight)) {
        target.fbo->bind();
        renderer.reset(renderer::IRenderer::ProduceModule(pz::function<bool>()));
    }
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    // The target's framebuffer was bound above, before this query, so that the frames go to it and
    // not to a window.
    renderer->SetScreenFramebuffer(renderer->GetSystemActiveFrameBuffer());
    std::unique_ptr<NCLabeller> labeller(new NCLabeller);
    pz::Envelope<int> rect(0, 0, kWidth, kHeight, false);
    labeller->Init(renderer.get(), nullptr, rect, 96, 1);
    // Twenty icon objects serve all 1,000 commands, which share them by pointer.
    std::vector<pz::shared_ptr<qor::IIcon>> icons;
    for (int p = 0; p < kPictures; ++p)
        icons.push_back(pz::shared_ptr<qor::IIcon>(pz::make_shared<PictureIcon>(p)));
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    for (auto _ : state) {
        renderer->LoadDefaultState();
        renderer->BeginFrame(false);
        renderer->SetViewport(0, 0, kWidth, kHeight);
        renderer->ClearColorBuffer();
        for (const TPlaced& p : Places()) {
            // The commands are made and queued anew in each frame, so filling the queue belongs to
            // the measured time.
            RenderCommand command;
            command.m_icon = icons[std::size_t(p.picture)];
            command.m_color = 0xFF000000u;
            command.m_screenRect =
                pz::Envelope<float>(float(p.x), float(p.y), float(p.x + kSide), float(p.y + kSide), false);
            labeller->GetCommands().push_back(command);
        }
        labeller->ExecuteBatchLabelsRendering(true);
        renderer->EndFrame();
        // Waits until the GPU has finished. Without it the figure would mostly show how fast
        // commands are handed over.
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kIcons);
    // The labeller was initialised with a bare pointer to the renderer, so it goes first, and both
    // go while the target still exists.
    labeller.reset();
    renderer.reset();
}

// Turns pixels into clip space and flips y, as rows count downwards here. With scale 2/1024 and
// 2/768, x = 512 becomes 0, y = 0 becomes 1 and y = 768 becomes -1.
const char* const kVertex = "attribute highp vec2 pos; attribute highp vec2 uv; uniform highp vec2 scale;\n"
                            "varying highp vec2 vUv;\n"
                            "void main() { gl_Position = vec4(pos.x * scale.x - 1.0, 1.0 - pos.y * scale.y, 0.0, 1.0);"
                            " vUv = uv; }";
const char* const kFragment = "uniform sampler2D tex; varying highp vec2 vUv;\n"
                              "void main() { gl_FragColor = texture2D(tex, vUv); }";

void Raw(benchmark::State& state)
{
    qorbench::GLBenchTarget target;
    QOpenGLShaderProgram program;
    // The target comes first in the condition because compiling the shaders needs its context; a
    // failure stops the steps after it.
    if (!target.Make(kWidth, kHeight) || !program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment)) {
        state.SkipWithError("no GL");
        return;
    }
    // Attribute locations take effect at linking, so they are bound before link(). The numbers 0
    // and 1 are those used with glVertexAttribPointer below.
    program.bindAttributeLocation("pos", 0);
    program.bindAttributeLocation("uv", 1);
    if (!program.link()) {
        state.SkipWithError("no program");
        return;
    }
    QOpenGLFunctions& gl = *qorbench::GLBenchTarget::TheGL()->functions();
    target.fbo->bind();
    // The twenty pictures side by side in one texture.
    const int texW = kSide * kPictures;
    // The strip is 480 x 24 texels, and picture p fills columns 24p to 24p + 23 of each row.
    std::vector<uint32> texels(std::size_t(texW) * kSide);
    for (int p = 0; p < kPictures; ++p)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                texels[std::size_t(y) * texW + std::size_t(p * kSide + x)] = Pixel(p, x, y);
    const GLuint texture = qorbench::MakeSkyTileTexture(gl, texW, kSide, GL_RGBA, texels.data());
    std::vector<float> pos, uv;
    for (const TPlaced& p : Places()) {
        const float l = float(p.x), t = float(p.y), r = l + kSide, b = t + kSide;
        // Picture 3 spans 72/480 = 0.15 to 96/480 = 0.2 of the strip's width.
        const float u0 = float(p.picture * kSide) / float(texW), u1 = float((p.picture + 1) * kSide) / float(texW);
        // Two triangles per icon, left top, right top, left bottom and then left bottom, right
        // top, right bottom. The texture coordinates must keep the same corner order.
        const float quad[12] = {l, t, r, t, l, b, l, b, r, t, r, b};
        const float coords[12] = {u0, 0, u1, 0, u0, 1, u0, 1, u1, 0, u1, 1};
        pos.insert(pos.end(), quad, quad + 12);
        uv.insert(uv.end(), coords, coords + 12);
    }
    // The uniforms are set on the bound program, and it stays bound for all frames.
    program.bind();
    program.setUniformValue("scale", 2.0f / kWidth, 2.0f / kHeight);
    program.setUniformValue("tex", 0);
    for (auto _ : state) {
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        // These are addresses in client memory, read at the draw call, so pos and uv must keep
        // their storage through the loop. With an array buffer bound the same arguments would be
        // taken as offsets.
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, pos.data());
        gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uv.data());
        // Two floats per vertex: 12,000 floats make 6,000 vertices, six for each icon.
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(pos.size() / 2));
        gl.glDisableVertexAttribArray(0);
        gl.glDisableVertexAttribArray(1);
        gl.glFinish();
    }
    program.release();
    gl.glDeleteTextures(1, &texture);
    state.SetItemsProcessed(state.iterations() * kIcons);
}

void RegisterAll()
{
    // Without a context nothing is registered, so neither side runs.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("LabelIcons/raw/1000 icons", Raw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelIcons/labeller/1000 icons", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) { return qorbench::RunWithGLES(argc, argv, "raw", "labeller", RegisterAll); }
