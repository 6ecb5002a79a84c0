// One globe frame at 1280 x 720 under llvmpipe in an OpenGL ES context: the sky dome through
// GLESAtmosphereRenderer (19,800 strip vertices with the scattering per vertex) from 400 km over the
// horizon, then 64 textured tile quads under its "groundFog" program, each with its own 64 x 64
// texture and vertex buffer. The peer draws the same strip and quads with raw GL through
// QOpenGLFunctions and two pass-through programs (position times matrix; flat colour for the
// dome, the texture for the quads) in the same states (blended, culled dome; one texture bind and
// buffer per quad). Each frame ends with glFinish. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"
#include "support/SkyTilePrograms.h"

#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/GLESAtmosphereRenderer.h>

#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;
using A = GLESAtmosphereRenderer;

// Renders one camera view along two drawing paths and reports frames per second for each. Scene
// works out the shared input: the camera, the dome strip, the tile quads with their texels, and
// two column-order matrices. Ours hands quads and texels to the engine's renderer and lets the
// atmosphere object draw the dome, while RawGL uploads the same arrays and applies the matrices
// itself. Both upload before the timed loop, so a frame holds only state changes, draws and the
// final wait.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTilesPerSide = 8;
constexpr int kTiles = kTilesPerSide * kTilesPerSide;
constexpr int kTexels = 64;
constexpr double kPi = 3.14159265358979323846;

// The camera 400 km over (0, 0), looking north 30 degrees below the horizon: sky above, the
// tiles below.
struct Scene {
    // Must stay declared before the view, which is constructed from it.
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    C3DCameraView view{camera};
    std::vector<float> dome = std::vector<float>(size_t(A::kDomeVertices) * 5);
    std::vector<float> quads;                // per tile 4 vertices of x, y, z, u, v on the globe
    std::vector<unsigned char> texels;       // per tile kTexels^2 RGBA
    float skyMVP[16], tileMVP[16];           // column order, as GL takes them

    bool Make()
    {
        // Lengths are in globe radii, so 400 km up is 1 + 400000 / 6371000, about 1.063, on the x
        // axis, where longitude and latitude are 0.
        if (!view.Init(kWidth, kHeight) || !camera->SetPosition(pz::Vec3<double>(1 + 400000.0 / 6371000.0, 0, 0), false))
            return false;
        // The 60 degrees count up from looking straight down. From this height the globe's edge
        // lies about 19.8 degrees below the horizontal, so a view centre 30 degrees below it falls
        // on the ground.
        camera->SetOrientationFromLonLatRad(pz::Vec2<double>(0, 0), 0.0, 60.0 * kPi / 180);
        if (!view.ComputeCamera())
            return false;
        A::BuildDome(dome.data());
        // 2-degree tiles north of the camera, lon -8..8, lat 2..18.
        for (int t = 0; t < kTiles; ++t) {
            // The remainder gives the column and the quotient the row: tile 10 is column 2, row 1,
            // and spans longitude -4..-2 and latitude 4..6.
            const double lon0 = (-8.0 + 2.0 * (t % kTilesPerSide)) * kPi / 180;
            const double lat0 = (2.0 + 2.0 * (t / kTilesPerSide)) * kPi / 180, step = 2.0 * kPi / 180;
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks the east edge and bit 1 the north edge. The order south-west,
                // south-east, north-west, north-east is what a four-vertex triangle strip needs to
                // cover the quad.
                const double lon = lon0 + step * (k & 1), lat = lat0 + step * (k >> 1);
                const float v[5] = {float(std::cos(lat) * std::cos(lon)), float(std::cos(lat) * std::sin(lon)),
                                    float(std::sin(lat)), float(k & 1), float(k >> 1)};
                quads.insert(quads.end(), v, v + 5);
            }
            for (int i = 0; i < kTexels * kTexels; ++i) {
                // Red differs per tile and reaches at most 63 * 4 = 252, so it fits a byte and no
                // two textures are equal. Texel 300 gets green 49 and blue 128 + 4 = 132.
                const unsigned char c[4] = {(unsigned char)(t * 4), (unsigned char)(i % 251),
                                            (unsigned char)(128 + (i / kTexels) % 128), 255};
                texels.insert(texels.end(), c, c + 4);
            }
        }
        const pz::Mat4<float> modelView = view.GetModelView(), perspective = view.GetPerspective();
        // Enlarges only the dome, by 1.1 about the globe's centre. It is the right-hand factor of
        // skyMVP, so it acts on a vertex before view and projection do.
        float scale[16] = {1.1f, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, 1.1f, 0, 0, 0, 0, 1};
        float pv[16];
        Multiply(perspective.GetData(), modelView.GetData(), pv);
        Multiply(pv, scale, skyMVP);
        for (int i = 0; i < 16; ++i)
            tileMVP[i] = pv[i];
        return true;
    }
    // out = a b for column-order matrices.
    static void Multiply(const float* a, const float* b, float* out)
    {
        // Row r of column c is at index c * 4 + r. The output must be a different array from both
        // inputs, since it is written while they are still being read.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a[k * 4 + r] * b[c * 4 + k];
                out[c * 4 + r] = sum;
            }
    }
    // Four vertices of five floats make 20 floats, or the 80 bytes passed when the vertex buffers
    // are created.
    const float* Quad(int t) const { return quads.data() + size_t(t) * 20; }
    const unsigned char* Texels(int t) const { return texels.data() + size_t(t) * kTexels * kTexels * 4; }
};

struct FrameTarget : qorbench::GLBenchTarget {
    bool Make() { return GLBenchTarget::Make(kWidth, kHeight); }
};

void SetFrameCounters(benchmark::State& state)
{
    // The value is multiplied by the iteration count and divided by the time: 100 frames in 2 s
    // show as 50.
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state)
{
    FrameTarget target;
    Scene scene;
    // A scene that fails to build leaves the renderer null, so both failures end in the one check
    // below.
    std::unique_ptr<R> renderer = scene.Make() ? qorbench::MakeTargetRenderer(target, kWidth, kHeight) : nullptr;
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    R& r = *renderer;
    {
        // Holds the renderer's address, so it lives in an inner block that ends while the renderer
        // still exists.
        A atmosphere(&r);
        if (!atmosphere.IsEnabled()) {
            state.SkipWithError("atmosphere disabled");
            return;
        }
        pz::Vec3<float> light(0.6f, 0.3f, 0.74f);
        // The components give a length slightly under 1 (the squares add up to 0.9976), so the
        // direction is scaled to unit length.
        light.Normalize();
        atmosphere.SetLightLoc(light);
        std::vector<uint32> textures, buffers;
        for (int t = 0; t < kTiles; ++t) {
            R::TTextureParam param;
            param.width = param.height = kTexels;
            const void* layers[1] = {scene.Texels(t)};
            textures.push_back(r.LoadTexture(param, layers));
            buffers.push_back(r.CreateVertexBuffer(scene.Quad(t), 80));
        }
        QOpenGLFunctions* gl = FrameTarget::TheGL()->functions();
        for (auto _ : state) {
            r.BeginFrame(false);
            r.SetViewport(0, 0, kWidth, kHeight);
            r.SetClearColor(renderer::TColor(0, 0, 0, 255));
            r.ClearBuffers();
            r.LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
            r.LoadMatrix(R::EMatrix_View, scene.view.GetModelView());
            atmosphere.Render(&scene.view, scene.camera.get());
            // The tiles as the tile render target draws them: the globe sets the multiplier to 0.
            atmosphere.SetGroundAtmosphereColorMultiplier(0.0f);
            r.LoadMatrix(R::EMatrix_Projection, scene.view.GetPerspective());
            // Autoselect is off just for the tile draws and on again before EndFrame, so the
            // setting does not leak into the next frame's dome.
            r.DisableShaderAutoselect();
            for (int t = 0; t < kTiles; ++t) {
                // Called per tile although the arguments do not change, so its cost counts 64
                // times in each frame.
                atmosphere.SetValuesForGroundFromSpaceShader(scene.camera.get(), &scene.view, pz::Vec3<double>(0, 0, 0));
                r.SetActiveTexture(textures[size_t(t)]);
                R::TMeshDesc mesh;
                mesh.Reset();
                mesh.primitive = R::EPrim_TriangleStrip;
                mesh.vertexCount = 4;
                R::TAttributeDesc position;
                position.kind = renderer::EAttr_Other;
                position.upload.size = 3;
                position.upload.type = renderer::ESto_Float;
                position.upload.stride = 20;
                // With a vertex buffer given, this is a byte offset into it, so null means the
                // start of the vertex.
                position.upload.data = nullptr;
                position.buffer = buffers[size_t(t)];
                // Copied from the position, so type, stride and buffer carry over. Only the size
                // and the offset differ: u and v follow three floats, at byte 12.
                R::TAttributeDesc texture = position;
                texture.upload.size = 2;
                texture.upload.data = reinterpret_cast<const void*>(uintptr_t(12));
                mesh.SetAttribute(atmosphere.GetAttributePositionGround(), position);
                mesh.SetAttribute(atmosphere.GetAttributeTextureGround(), texture);
                r.Draw(mesh);
            }
            r.EnableShaderAutoselect();
            r.EndFrame();
            // Waits until the drawing is done, or the loop would time little more than the
            // queueing of commands.
            gl->glFinish();
        }
        for (int t = 0; t < kTiles; ++t)
            r.DeleteTexture(textures[size_t(t)]);
    }
    SetFrameCounters(state);
}

void RawGL(benchmark::State& state)
{
    FrameTarget target;
    Scene scene;
    QOpenGLShaderProgram sky, tile;
    // The target comes first in the chain, and a failed step stops the later ones from running.
    if (!target.Make() || !scene.Make() || !qorbench::MakeSkyTilePrograms(sky, tile)) {
        state.SkipWithError("no GL");
        return;
    }
    target.fbo->bind();
    QOpenGLFunctions& gl = *FrameTarget::TheGL()->functions();
    const GLuint domeBuffer = qorbench::MakeSkyTileBuffer(gl, GL_ARRAY_BUFFER, scene.dome.data(),
                                                         GLsizeiptr(scene.dome.size() * sizeof(float)));
    GLuint textures[kTiles], buffers[kTiles];
    for (int t = 0; t < kTiles; ++t) {
        textures[t] = qorbench::MakeSkyTileTexture(gl, kTexels, kTexels, GL_RGBA, scene.Texels(t));
        buffers[t] = qorbench::MakeSkyTileBuffer(gl, GL_ARRAY_BUFFER, scene.Quad(t), 80);
    }
    for (auto _ : state) {
        // QMatrix4x4 reads its sixteen floats row by row while the scene stores columns, so
        // transposed() restores the intended matrix.
        qorbench::StartSkyTileFrame(gl, sky, QMatrix4x4(scene.skyMVP).transposed(), domeBuffer, A::kDomeVertices, kWidth,
                                    kHeight);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_DEPTH_TEST);
        tile.bind();
        tile.setUniformValue("u_mvp", QMatrix4x4(scene.tileMVP).transposed());
        tile.setUniformValue("s_tex", 0);
        // Attribute 1 carries the texture coordinates. It is disabled after the tiles so that it
        // does not stay enabled, pointing at a four-vertex buffer, when the next frame draws the
        // dome.
        gl.glEnableVertexAttribArray(1);
        for (int t = 0; t < kTiles; ++t) {
            gl.glBindTexture(GL_TEXTURE_2D, textures[t]);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[t]);
            // The pointer call records the buffer bound at that moment, so both calls must follow
            // the bind and be repeated for each tile.
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(uintptr_t(12)));
            gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl.glDisableVertexAttribArray(1);
        gl.glDisableVertexAttribArray(0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glFinish();
    }
    gl.glDeleteTextures(kTiles, textures);
    gl.glDeleteBuffers(kTiles, buffers);
    gl.glDeleteBuffers(1, &domeBuffer);
    SetFrameCounters(state);
}

void RegisterAll()
{
    // Without a current context no benchmark is registered.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("AtmosphereFrame/llvmpipe/gl/sky+64 tiles 1280x720", RawGL)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AtmosphereFrame/llvmpipe/atmosphere/sky+64 tiles 1280x720", Ours)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "gl", "atmosphere", RegisterAll);
}
