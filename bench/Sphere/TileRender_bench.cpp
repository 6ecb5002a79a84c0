// The tile render target's upload step and draw for 64 terrain tiles a frame at 1280 x 720 under
// llvmpipe in an OpenGL ES context. Each tile's one component is drawn by its layer into the
// tile's pooled 256 x 256 texture (one textured quad from the component's 64 x 64 source texture),
// then the 64 textured meshes (16 x 16 cells with skirt) are drawn on the screen with the
// centre-relative model-view of each tile. Two frames:
// - redrawn: every tile's texture is rendered again; the meshes stay on the GPU;
// - entering: every tile is new, so its mesh is built (CMeshCreator::MakeMesh3D), uploaded, its
//   framebuffer taken from the pool, its texture rendered and its mesh drawn.
// The peer does the same GL work with raw GL through QOpenGLFunctions and one pass-through
// texture program: a framebuffer per tile kept for the run, the same source textures, the same
// mesh arrays (built by the same mesh creator in the entering frame) in buffers of its own, the
// same matrices. Each frame ends with glFinish. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"
#include "support/TileRenderFakes.h"

#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/MeshCreator.h>
#include <Sphere/TileRender.h>

#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using R = renderer::IRenderer;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTilesPerSide = 8;
// Per-tile arrays on both sides have this length, and tile t is column t % 8, row t / 8 in all of
// them.
constexpr int kTiles = kTilesPerSide * kTilesPerSide;
constexpr int kTexture = 256; // the tile texture
constexpr int kSource = 64;   // a component's source texture
constexpr int kDivision = 16;
constexpr int kSide = 320000; // shifted units per tile side (0.1 degree)

// Heights lie between 32 * 200 = 6400 and 32 * 1400 = 44800; Height(0, 0, 0) is 32 * 800 = 25600.
int Height(int tile, int x, int y) { return 32 * int(600 * std::sin(0.3 * (x + tile)) * std::cos(0.2 * y)) + 32 * 800; }

// The 8 x 8 tiles from (0, 0) north-east, seen from 60 km south of them looking north at pitch 45.
struct Scene {
    std::unique_ptr<CSphere> globe;
    pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
    std::unique_ptr<C3DCameraView> view;
    // This and the next two vectors are filled together in Make and share the tile number as
    // index.
    std::vector<pz::Envelope<int>> envelopes;
    std::vector<pz::Vec3<double>> centres;
    std::vector<pz::shared_ptr<int[]>> heights;
    std::vector<unsigned char> texels; // per tile kSource^2 RGBA

    // Builds everything both sides draw, on the CPU only. It appends to the vectors, so it is to
    // be called once for each Scene; after a false return the scene must not be drawn.
    bool Make()
    {
        globe.reset(new CSphere(0));
        view.reset(new C3DCameraView(camera));
        if (!globe->Init() || !view->Init(kWidth, kHeight))
            return false;
        // The block of tiles spans 0.8 degrees, so longitude 0.4 is its middle, and latitude -0.25
        // lies a quarter of a degree outside its edge at 0. SetLength then lifts the unit vector
        // to 60 km above the sphere.
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(0.4, -0.25));
        p.SetLength(1 + 60000.0 / 6371000.0);
        // ComputeCamera comes last, once position and angles are set, because the matrices read
        // from the view later depend on both.
        if (!camera->SetPosition(p, false) || !camera->SetYawPitchRoll(0, 45, 0, false) || !view->ComputeCamera())
            return false;
        for (int t = 0; t < kTiles; ++t) {
            const int x = (t % kTilesPerSide) * kSide, y = (t / kTilesPerSide) * kSide;
            envelopes.push_back(pz::Envelope<int>(x, y, x + kSide, y + kSide, false));
            // The tile's middle without any terrain height. The raw GL side subtracts this point
            // from its vertices and puts it back through TileMVP, so both must use the same value.
            centres.push_back(globe->TransformShiftedToCartesian(pz::Vec2<int>(x + kSide / 2, y + kSide / 2)));
            pz::shared_ptr<int[]> h(new int[(kDivision + 1) * (kDivision + 1)], [](int* q) { delete[] q; });
            for (int j = 0; j <= kDivision; ++j)
                for (int i = 0; i <= kDivision; ++i)
                    h.get()[i + (kDivision + 1) * j] = Height(t, i, j);
            heights.push_back(h);
            for (int i = 0; i < kSource * kSource; ++i) {
                // Red tells the tiles apart and reaches 63 * 4 = 252, still a byte. Blue runs from
                // 128 to 191 over the 64 rows, so no texel is black and a drawn pixel can be told
                // from the black background. Texel 100 of tile 63 is in row 1 and gets 252, 100,
                // 129, 255.
                const unsigned char c[4] = {(unsigned char)(t * 4), (unsigned char)(i % 251),
                                            (unsigned char)(128 + (i / kSource) % 128), 255};
                texels.insert(texels.end(), c, c + 4);
            }
        }
        return true;
    }
    void Corners(int t, pz::Vec2<int> corners[4]) const
    {
        // The order is row by row, not round the outline, as MakeMesh3D is given it elsewhere:
        // (left, top), (right, top), (left, bottom), (right, bottom).
        const pz::Envelope<int>& e = envelopes[size_t(t)];
        corners[0] = pz::Vec2<int>(e.left, e.top);
        corners[1] = pz::Vec2<int>(e.right, e.top);
        corners[2] = pz::Vec2<int>(e.left, e.bottom);
        corners[3] = pz::Vec2<int>(e.right, e.bottom);
    }
    // The view's model-view with tile t's centre as its origin (in double), times the perspective,
    // in GL's column order.
    void TileMVP(int t, float out[16]) const
    {
        // The model-view stands on the left of the product, so the perspective is applied after
        // it. The shift to the centre is done in double because floats near 1 step by about 6e-8
        // to 1.2e-7, which is 0.4 to 0.8 m on a globe of 6371 km; vertices relative to the centre
        // avoid that loss.
        const pz::Mat4<float> mvp =
            qortest::TileCentreModelView(view->GetModelViewd(), centres[size_t(t)]) * view->GetPerspective();
        for (int i = 0; i < 16; ++i)
            out[i] = mvp.m[i];
    }
    // Each tile owns 64 * 64 * 4 = 16384 bytes, so tile 2 starts at 32768. The pointer holds only
    // while the vector does not grow, that is, after Make.
    const unsigned char* Texels(int t) const { return texels.data() + size_t(t) * kSource * kSource * 4; }
};

// The component's layer: one quad of the component's source texture over the whole target.
class QuadLayer : public qortest::TileLayer {
public:
    // Keeps a reference, so the renderer must outlive the layer.
    explicit QuadLayer(R& r) : m_r(r) {}
    std::vector<uint32> sources; // by tile
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& c, C3DCameraView*, TRenderBufferData*) override
    {
        // The caller's matrices are saved here and popped in reverse order at the end. The frame
        // loop loads Model and Projection for the screen pass but not View, so a missing pop would
        // leave the identity there.
        m_r.PushMatrix(R::EMatrix_Projection);
        m_r.PushMatrix(R::EMatrix_View);
        m_r.LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>::Ident());
        m_r.LoadMatrix(R::EMatrix_View, pz::Mat4<float>::Ident());
        m_r.SetFlag(R::EFlg_Textured);
        // The component's m_tileId is the index, so Ours must load the source textures in tile
        // order.
        m_r.SetActiveTexture(sources[size_t(c->m_tileId)]);
        // As a strip, the corners go lower left, lower right, upper left, upper right. With
        // identity projection and view, -1 to 1 covers the whole target.
        static const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        static const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        const R::TPolygonUnpacked_2D quad = {4, positions, texCoords, nullptr, nullptr, 0, nullptr};
        m_r.DrawTriangleStrip(quad);
        m_r.ResetFlag(R::EFlg_Textured);
        m_r.PopMatrix(R::EMatrix_View);
        m_r.PopMatrix(R::EMatrix_Projection);
    }

private:
    R& m_r;
};

struct FrameTarget : qorbench::GLBenchTarget {
    bool Make() { return GLBenchTarget::Make(kWidth, kHeight); }
};

// Frames per second, and the share of the last frame's pixels the tiles lit (both sides must
// agree on it).
void SetFrameCounters(benchmark::State& state, FrameTarget& target)
{
    // glReadPixels reads the bound framebuffer, which need not be the target after a run.
    target.fbo->bind();
    // The value is multiplied by the iterations and divided by the time, so one frame per
    // iteration gives frames per second.
    state.counters["fps"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    QOpenGLFunctions* gl = FrameTarget::TheGL()->functions();
    gl->glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long lit = 0;
    // Alpha is left out because the background is cleared to opaque black: (0, 0, 0, 255) does not
    // count as lit.
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    // The share is of 1280 x 720 = 921600 pixels, so 460800 lit pixels give 50.
    state.counters["lit%"] = 100.0 * double(lit) / double(kWidth * kHeight);
}

// Setup and the first meshes stay outside the timed loop. Each frame first renders all tile
// textures, then draws all meshes on the screen.
void Ours(benchmark::State& state, bool entering)
{
    FrameTarget target;
    Scene scene;
    // A failed scene and a failed renderer both end as a null pointer, so one test covers them.
    // The renderer is declared after the target and the scene and is destroyed before them.
    std::unique_ptr<R> renderer = scene.Make() ? qorbench::MakeTargetRenderer(target, kWidth, kHeight) : nullptr;
    if (!renderer) {
        state.SkipWithError("no GL");
        return;
    }
    R& r = *renderer;
    QOpenGLFunctions* gl = FrameTarget::TheGL()->functions();
    {
        // The inner scope ends the pool, layer and tiles while the renderer they point to is still
        // alive.
        NCFBOPoolMgr pool;
        pool.SetRenderer(&r);
        pool.Create();
        QuadLayer layer(r);
        std::vector<pz::shared_ptr<CTileRender>> tiles;
        for (int t = 0; t < kTiles; ++t) {
            R::TTextureParam param;
            param.width = param.height = kSource;
            const void* layers[1] = {scene.Texels(t)};
            layer.sources.push_back(r.LoadTexture(param, layers));
            pz::shared_ptr<CTileRender> tile =
                pz::make_shared<CTileRender>(scene.globe.get(), &r, nullptr, &pool);
            tile->SetId(0x80000000ull);
            tile->Init(scene.envelopes[size_t(t)]);
            pz::shared_ptr<qortest::TileComponent> component = pz::make_shared<qortest::TileComponent>();
            component->m_pLayer = &layer;
            // All tiles get the same id through SetId, so this number is what leads the layer to
            // the right source texture.
            component->m_tileId = uint64(t);
            tile->GetGraphicComponents().push_back(component);
            tile->SetOriginalDivision(kDivision);
            // For the redrawn frame this is the only mesh build, and it is not timed.
            tile->CreateMesh(scene.heights[size_t(t)], kDivision, 12);
            tiles.push_back(tile);
        }
        for (auto _ : state) {
            r.BeginFrame(false);
            for (int t = 0; t < kTiles; ++t) {
                CTileRender& tile = *tiles[size_t(t)];
                if (entering) {
                    tile.SetRedraw(true); // the framebuffer and the buffers go: a new tile's state
                    // SetRedraw(true) has dropped the buffers, so the mesh must be made again
                    // before UploadMeshToGPU below.
                    tile.CreateMesh(scene.heights[size_t(t)], kDivision, 12);
                } else {
                    tile.SetRedraw(false);
                }
                tile.UploadComponents(kTexture);
                tile.UploadMeshToGPU();
                tile.RenderToTexture(tile.GetTextureSize(), scene.view.get(), 0, nullptr);
            }
            // The texture pass draws into 256 x 256 targets, so the screen's viewport is set again
            // before the clear and the meshes.
            r.SetViewport(0, 0, kWidth, kHeight);
            r.SetClearColor(renderer::TColor(0, 0, 0, 255));
            r.ClearBuffers();
            r.SetFlag(R::EFlg_DepthTest);
            r.LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
            r.LoadMatrix(R::EMatrix_Projection, scene.view->GetPerspective());
            r.SetColor(renderer::TColor(255, 255, 255, 255));
            for (int t = 0; t < kTiles; ++t)
                tiles[size_t(t)]->RenderMeshOnScreen(scene.view.get(), scene.camera.get(), nullptr);
            r.EndFrame();
            // GL may queue work and return early; waiting here charges each frame's drawing to its
            // own iteration.
            gl->glFinish();
        }
        // Tiles hold raw pointers to the pool and renderer, so they go first, then the source
        // textures, then the pool.
        tiles.clear();
        for (uint32 source : layer.sources)
            r.DeleteTexture(source);
        pool.Dispose();
    }
    SetFrameCounters(state, target);
}

// One program serves both passes. The quad supplies two position floats and the mesh three; GL
// fills the missing ones with z = 0 and w = 1.
const char* const kVertex = "attribute highp vec4 a_position; attribute highp vec2 a_texture;\n"
                            "uniform highp mat4 u_mvp; varying mediump vec2 v_texture;\n"
                            "void main() { gl_Position = u_mvp * a_position; v_texture = a_texture; }";
const char* const kFragment = "uniform sampler2D s_tex; varying mediump vec2 v_texture;\n"
                              "void main() { gl_FragColor = texture2D(s_tex, v_texture); }";

// Follows the same two passes as Ours, with every GL object made before timing. Only the buffer
// contents are replaced in the entering frame; textures and framebuffers are kept.
void RawGL(benchmark::State& state, bool entering)
{
    FrameTarget target;
    Scene scene;
    QOpenGLShaderProgram program;
    if (!target.Make() || !scene.Make()) {
        state.SkipWithError("no GL");
        return;
    }
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
    // Locations take effect at link time, so they are bound before it. The attribute calls below
    // rely on the numbers 0 and 1.
    program.bindAttributeLocation("a_position", 0);
    program.bindAttributeLocation("a_texture", 1);
    if (!program.link()) {
        state.SkipWithError("no program");
        return;
    }
    target.fbo->bind();
    // The screen is the target's framebuffer object, not framebuffer 0; SetFrameCounters reads its
    // pixels from there.
    const GLuint screen = target.fbo->handle();
    QOpenGLFunctions& gl = *FrameTarget::TheGL()->functions();
    GLuint sources[kTiles], textures[kTiles], framebuffers[kTiles], vertexBuffers[kTiles], indexBuffers[kTiles];
    GLsizei indexCounts[kTiles];
    gl.glGenTextures(kTiles, sources);
    gl.glGenTextures(kTiles, textures);
    gl.glGenFramebuffers(kTiles, framebuffers);
    gl.glGenBuffers(kTiles, vertexBuffers);
    gl.glGenBuffers(kTiles, indexBuffers);
    pz::vector<float> vertices;
    pz::vector<unsigned short> indices;
    // The tile's mesh arrays into its buffers, as the upload does.
    auto uploadMesh = [&](int t) {
        // All tiles share these two arrays, so each upload starts from empty ones.
        vertices.clear();
        indices.clear();
        pz::Vec2<int> corners[4];
        scene.Corners(t, corners);
        // Passing the centre makes the positions relative to it, which is what TileMVP expects.
        CMeshCreator::MakeMesh3D(scene.globe.get(), corners, kDivision, scene.heights[size_t(t)].get(), vertices, indices,
                                 nullptr, true, &scene.centres[size_t(t)], 12);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[t]);
        // Sizes are in bytes: 4 for each float here, 2 for each unsigned short index below. Both
        // buffers stay bound when the lambda returns, which the quad draw has to undo.
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[t]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        indexCounts[t] = GLsizei(indices.size());
    };
    for (int t = 0; t < kTiles; ++t) {
        gl.glBindTexture(GL_TEXTURE_2D, sources[t]);
        // GL's default minifying filter needs mipmaps. With only level 0 supplied, the texture
        // would be incomplete and sample as black.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSource, kSource, 0, GL_RGBA, GL_UNSIGNED_BYTE, scene.Texels(t));
        gl.glBindTexture(GL_TEXTURE_2D, textures[t]);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps linear filtering at a tile's border from mixing in texels of the opposite
        // edge.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A null pointer only allocates storage; the texture pass fills it each frame.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kTexture, kTexture, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[t]);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[t], 0);
        uploadMesh(t);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, screen);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Each corner is x, y, u, v: 16 bytes, which is the stride used below, with the texture
    // coordinates starting two floats in.
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    const int mvpLocation = program.uniformLocation("u_mvp");
    program.bind();
    program.setUniformValue("s_tex", 0);
    for (auto _ : state) {
        // The screen pass of the previous frame leaves depth testing and culling on, so the state
        // is set again for the texture pass.
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_BLEND);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        for (int t = 0; t < kTiles; ++t) {
            if (entering)
                uploadMesh(t);
            gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[t]);
            gl.glViewport(0, 0, kTexture, kTexture);
            gl.glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, identity);
            gl.glBindTexture(GL_TEXTURE_2D, sources[t]);
            // The quad lives in client memory. With a buffer still bound, as uploadMesh leaves it,
            // GL would take the quad's address as an offset into that buffer.
            gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
            gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
            gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
            gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        gl.glBindFramebuffer(GL_FRAMEBUFFER, screen);
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glClearColor(0, 0, 0, 1);
        // Depth is cleared as well, or the previous frame's values would reject this frame's
        // fragments.
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(GL_BACK);
        gl.glFrontFace(GL_CCW);
        for (int t = 0; t < kTiles; ++t) {
            float mvp[16];
            // The matrix is computed anew for each tile in each frame, so its CPU cost is part of
            // the timing.
            scene.TileMVP(t, mvp);
            gl.glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp);
            gl.glBindTexture(GL_TEXTURE_2D, textures[t]);
            gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[t]);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[t]);
            // A mesh vertex is five floats, 20 bytes: position at 0, texture coordinates at 12.
            // Vertex 3 thus starts at byte 60 and its texture coordinates at 72. The pointers are
            // offsets here because a buffer is bound.
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(uintptr_t(12)));
            gl.glDrawElements(GL_TRIANGLES, indexCounts[t], GL_UNSIGNED_SHORT, nullptr);
        }
        gl.glDisableVertexAttribArray(1);
        gl.glDisableVertexAttribArray(0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.glFinish();
    }
    program.release();
    // The framebuffers are deleted before the textures attached to them.
    gl.glDeleteBuffers(kTiles, indexBuffers);
    gl.glDeleteBuffers(kTiles, vertexBuffers);
    gl.glDeleteFramebuffers(kTiles, framebuffers);
    gl.glDeleteTextures(kTiles, textures);
    gl.glDeleteTextures(kTiles, sources);
    SetFrameCounters(state, target);
}

void RegisterAll()
{
    // Without a context nothing is registered, so no benchmark starts that would need GL.
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    for (bool entering : {false, true}) {
        const std::string frame = entering ? "64 tiles entering 1280x720" : "64 tiles redrawn 1280x720";
        // The extra argument is handed on to the function, so each function is registered twice,
        // once for each kind of frame. The two sides differ only in the "gl" or "tiles" part of
        // the name.
        benchmark::RegisterBenchmark(("TileFrame/llvmpipe/gl/" + frame).c_str(), RawGL, entering)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TileFrame/llvmpipe/tiles/" + frame).c_str(), Ours, entering)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "gl", "tiles", RegisterAll);
}
