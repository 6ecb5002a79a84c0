// The globe's frame at 1280 x 720 under llvmpipe in an OpenGL ES context, for three poses (the
// whole globe, zoom 10 straight down, zoom 14 at pitch 60): the frame steps update, upload and
// render with the sky on, the tiles those of the globe's own culling pass, textured by the
// tile-colour layer behind the fake layer factory (textures drawn once, before the timing, as on a
// still camera, whose later passes find nothing changed). The peer draws the same
// tile meshes (the same grids, made by the mesh builder into its own buffers) with pre-made RGBA
// textures of the same colours (an RGB store of RGBA data is refused by GL ES, which left them
// incomplete: black, no texel read), and the same sky strip in one flat colour, with raw GL through
// QOpenGLFunctions in the same states (culled, depth-tested tiles; blended dome). A second peer,
// gl-tiletex, draws the same way from the very textures the globe draws its tiles with (the plain
// copies of the finished framebuffers): llvmpipe samples a texture once drawn into through a
// framebuffer at about half the speed of a plain one. Each frame ends with glFinish. The globe's
// runs label themselves with the GL calls of one frame after the timing.
// Runs under Xvfb (xvfb-run -a).
#include "support/QuickBench.h"
#include "support/SkyTilePrograms.h"

#include <Renderer/IRenderer.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/MeshCreator.h>
#include <support/ForwardingGL.h>
#include <support/GlobeFrameSupport.h>

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;
using A = GLESAtmosphereRenderer;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTexels = 256;

struct Pose {
    double lon, lat, meters, pitchDeg;
};
const Pose kPoses[] = {{10, 20, 20000000, 0}, {10, 20, 12800, 0}, {10, 20, 800, 60}};

struct FrameTarget : qorbench::GLBenchTarget {
    bool Make() { return GLBenchTarget::Make(kWidth, kHeight); }
};

// The globe of one view on the engine's renderer, its camera at the pose, the culler's visible list
// made ready and every drawn tile's texture drawn by one frame.
struct Globe {
    std::unique_ptr<R> renderer;
    std::unique_ptr<CSphere> sphere;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<C3DCameraView> view;
    std::unique_ptr<qortest::GlobeTileColourLayer> layer;
    qortest::ScopedFakeLayerFactory fake;
    NCLabeller labeller;

    bool Make(const Pose& pose)
    {
        renderer.reset(R::ProduceModule(pz::function<bool>()));
        if (!renderer)
            return false;
        R& r = *renderer;
        r.SetScreenFramebuffer(r.GetSystemActiveFrameBuffer());
        r.LoadDefaultState();
        r.BeginFrame(false);
        sphere.reset(new CSphere(0));
        camera = pz::make_shared<Camera>();
        view.reset(new C3DCameraView(camera));
        if (!sphere->Init() || !view->Init(kWidth, kHeight))
            return false;
        camera->SetFocusObject(sphere.get());
        sphere->InitGraphics(&r, nullptr, view.get());
        layer.reset(new qortest::GlobeTileColourLayer(&r));
        fake.hasAtmosphere = true;
        fake.tileTextureSize = kTexels;
        qortest::DriveGlobeTilesThroughFake(fake, *sphere, *view, r);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(pose.lon, pose.lat));
        p.SetLength(1 + pose.meters / 6371000.0);
        if (!camera->SetPosition(p, false) || !camera->SetYawPitchRoll(0, pose.pitchDeg, 0, false))
            return false;
        sphere->Update(view.get(), camera.get(), &labeller);
        const size_t drawn = qortest::MakeGlobeVisibleList(*sphere, *view, r, layer.get());
        Frame();
        return drawn > 0;
    }
    pz::vector<pz::shared_ptr<CTileRender>>& Tiles() { return qortest::GlobeVisibleTiles(*sphere, *view); }

    // Update, upload and render as the scene runs them.
    void Frame()
    {
        R& r = *renderer;
        r.BeginFrame(false);
        sphere->Update(view.get(), camera.get(), &labeller);
        sphere->UploadDataToGPU(view.get(), camera.get());
        r.SetViewport(0, 0, kWidth, kHeight);
        r.SetClearColor(renderer::TColor(0, 0, 0, 255));
        r.ClearBuffers();
        r.SetFlag(R::EFlg_DepthTest);
        r.LoadMatrix(R::EMatrix_Projection, view->GetPerspective());
        r.LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
        sphere->Render(&r, view.get(), camera.get());
        sphere->EraseOldVisibleObjects(view.get(), camera.get());
        r.EndFrame();
    }
    void Release()
    {
        sphere.reset();
        view.reset();
        camera = pz::shared_ptr<Camera>();
        layer.reset();
        renderer.reset();
    }
};

void SetFrameCounters(benchmark::State& state, size_t tiles)
{
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tiles"] = double(tiles);
}

// The GL calls of the engine's renderer while it is installed, counted over one frame: what a frame
// asks of the driver besides its draws (texture and buffer binds, framebuffer switches).
class FrameCallCounts : public qortest::ForwardingGL {
public:
    void glDrawArrays(GLenum mode, GLint first, GLsizei count) override
    {
        ++m_draws;
        ForwardingGL::glDrawArrays(mode, first, count);
    }
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override
    {
        ++m_draws;
        ForwardingGL::glDrawElements(mode, count, type, indices);
    }
    void glBindTexture(GLenum target, GLuint texture) override
    {
        ++m_textureBinds;
        ForwardingGL::glBindTexture(target, texture);
    }
    void glBindBuffer(GLenum target, GLuint buffer) override
    {
        ++m_bufferBinds;
        ForwardingGL::glBindBuffer(target, buffer);
    }
    void glBindFramebuffer(GLenum target, GLuint framebuffer) override
    {
        ++m_framebufferBinds;
        ForwardingGL::glBindFramebuffer(target, framebuffer);
    }
    void glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) override
    {
        ++m_matrices;
        ForwardingGL::glUniformMatrix4fv(location, count, transpose, value);
    }
    // A label, not counters: every run of one program must carry the same counters, and the raw-GL
    // peers call GL past the table.
    void SetLabel(benchmark::State& state) const
    {
        char text[160];
        std::snprintf(text, sizeof text, "a frame: %d draws, %d texture, %d buffer, %d framebuffer binds, %d matrices",
                      m_draws, m_textureBinds, m_bufferBinds, m_framebufferBinds, m_matrices);
        state.SetLabel(text);
    }

private:
    int m_draws = 0, m_textureBinds = 0, m_bufferBinds = 0, m_framebufferBinds = 0, m_matrices = 0;
};

// The target bound and the globe made at the pose; false, the run skipped, when either fails.
bool Start(benchmark::State& state, FrameTarget& target, Globe& globe, const Pose& pose, bool programs = true)
{
    if (!target.Make() || !programs) {
        state.SkipWithError("no GL");
        return false;
    }
    target.fbo->bind();
    if (!globe.Make(pose)) {
        state.SkipWithError("no globe");
        return false;
    }
    return true;
}

void Ours(benchmark::State& state, const Pose& pose)
{
    FrameTarget target;
    Globe globe;
    if (!Start(state, target, globe, pose))
        return;
    QOpenGLFunctions* gl = FrameTarget::TheGL()->functions();
    for (auto _ : state) {
        globe.Frame();
        gl->glFinish();
    }
    SetFrameCounters(state, qortest::CountGlobeDrawnTiles(globe.Tiles()));
    {
        FrameCallCounts calls;
        globe.Frame();
        gl->glFinish();
        calls.SetLabel(state);
    }
    globe.Release();
}

// p m for column-order matrices, in double: the tile vertices are offsets from the tile's centre.
QMatrix4x4 TileMVP(const C3DCameraView& view, const pz::Vec3<double>& c)
{
    pz::Mat4<double> m = view.GetModelViewd();
    m.m[12] += c.x * m.m[0] + c.y * m.m[4] + c.z * m.m[8];
    m.m[13] += c.x * m.m[1] + c.y * m.m[5] + c.z * m.m[9];
    m.m[14] += c.x * m.m[2] + c.y * m.m[6] + c.z * m.m[10];
    const pz::Mat4<double>& p = view.GetPerspectived();
    float out[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += p.m[k * 4 + row] * m.m[col * 4 + k];
            out[col * 4 + row] = float(sum);
        }
    return QMatrix4x4(out).transposed();
}

// With tileTextures the tiles are drawn from the globe's own tile textures, else from textures made
// here.
void RawGL(benchmark::State& state, const Pose& pose, bool tileTextures)
{
    FrameTarget target;
    QOpenGLShaderProgram sky, tile;
    // The same visible list, from the same globe; only its tiles' grids and colours are used.
    Globe globe;
    if (!Start(state, target, globe, pose, qorbench::MakeSkyTilePrograms(sky, tile)))
        return;
    QOpenGLFunctions& gl = *FrameTarget::TheGL()->functions();
    struct Tile {
        GLuint texture = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
        QMatrix4x4 mvp;
    };
    std::vector<Tile> tiles;
    std::vector<unsigned char> texels(size_t(kTexels) * kTexels * 4);
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    for (const pz::shared_ptr<CTileRender>& t : globe.Tiles()) {
        // The elevation-only tiles under the camera are not drawn.
        if (t->IsElevationOnly())
            continue;
        Tile out;
        const pz::Envelope<int>& e = t->GetRectEnclosing();
        pz::Vec2<int> corners[4] = {pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                    pz::Vec2<int>(e.left, e.bottom), pz::Vec2<int>(e.right, e.bottom)};
        pz::Vec3<double> centre =
            globe.sphere->TransformShiftedToCartesian(pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2));
        pz::vector<float> vertices;
        pz::vector<unsigned short> indices;
        CMeshCreator::MakeMesh2D(globe.sphere.get(), corners, t->GetMeshDivision(), vertices, indices, 0, &centre);
        out.vertices = qorbench::MakeSkyTileBuffer(gl, GL_ARRAY_BUFFER, vertices.data(), GLsizeiptr(vertices.size() * 4));
        out.indices = qorbench::MakeSkyTileBuffer(gl, GL_ELEMENT_ARRAY_BUFFER, indices.data(), GLsizeiptr(indices.size() * 2));
        out.indexCount = GLsizei(indices.size());
        if (tileTextures) {
            out.texture = t->GetDrawnTexture();
        } else {
            const uint32 colour = qortest::GlobeTileColour(t->GetId());
            for (size_t i = 0; i < texels.size(); i += 4)
                for (int c = 0; c < 4; ++c)
                    texels[i + size_t(c)] = (unsigned char)(colour >> (8 * c));
            out.texture = qorbench::MakeSkyTileTexture(gl, kTexels, kTexels, GL_RGBA, texels.data());
        }
        out.mvp = TileMVP(*globe.view, centre);
        tiles.push_back(out);
    }
    // Said once: a refused texture leaves the tiles sampling an incomplete one (black, no texels read).
    static bool refusalTold = false;
    const GLenum error = gl.glGetError();
    if (error != GL_NO_ERROR && !refusalTold) {
        refusalTold = true;
        std::fprintf(stderr, "SphereFrame: GL refused the peer's tile textures (error 0x%x)\n", unsigned(error));
    }
    std::vector<float> dome(size_t(A::kDomeVertices) * 5);
    A::BuildDome(dome.data());
    const GLuint domeBuffer =
        qorbench::MakeSkyTileBuffer(gl, GL_ARRAY_BUFFER, dome.data(), GLsizeiptr(dome.size() * sizeof(float)));
    // The dome at the atmosphere's outer radius, 1.1, around the globe.
    QMatrix4x4 skyMVP = TileMVP(*globe.view, pz::Vec3<double>(0, 0, 0));
    skyMVP.scale(1.1f);
    target.fbo->bind();
    for (auto _ : state) {
        qorbench::StartSkyTileFrame(gl, sky, skyMVP, domeBuffer, A::kDomeVertices, kWidth, kHeight);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glFrontFace(GL_CCW);
        gl.glCullFace(GL_BACK);
        tile.bind();
        tile.setUniformValue("s_tex", 0);
        gl.glEnableVertexAttribArray(1);
        for (const Tile& t : tiles) {
            tile.setUniformValue("u_mvp", t.mvp);
            gl.glBindTexture(GL_TEXTURE_2D, t.texture);
            gl.glBindBuffer(GL_ARRAY_BUFFER, t.vertices);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.indices);
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(uintptr_t(12)));
            gl.glDrawElements(GL_TRIANGLES, t.indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glDisableVertexAttribArray(1);
        gl.glDisableVertexAttribArray(0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.glDisable(GL_CULL_FACE);
        gl.glFinish();
    }
    for (Tile& t : tiles) {
        if (!tileTextures)
            gl.glDeleteTextures(1, &t.texture);
        gl.glDeleteBuffers(1, &t.vertices);
        gl.glDeleteBuffers(1, &t.indices);
    }
    gl.glDeleteBuffers(1, &domeBuffer);
    SetFrameCounters(state, tiles.size());
    globe.Release();
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    const char* const names[] = {"whole globe", "zoom 10 down", "zoom 14 pitch 60"};
    for (int i = 0; i < 3; ++i) {
        const Pose pose = kPoses[i];
        benchmark::RegisterBenchmark((std::string("SphereFrame/llvmpipe/gl/") + names[i]).c_str(),
                                     [pose](benchmark::State& s) { RawGL(s, pose, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SphereFrame/llvmpipe/gl-tiletex/") + names[i]).c_str(),
                                     [pose](benchmark::State& s) { RawGL(s, pose, true); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SphereFrame/llvmpipe/globe/") + names[i]).c_str(),
                                     [pose](benchmark::State& s) { Ours(s, pose); })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "gl,gl-tiletex", "globe", RegisterAll);
}
