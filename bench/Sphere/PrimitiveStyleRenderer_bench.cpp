// A fixed tile through the primitive renderers under llvmpipe in an OpenGL ES context, into a
// 512 x 512 framebuffer: 10^4 polygon triangles (5,000 squares, mode 0 over the line-pattern
// atlas) and 2,000 polylines of five points, a third each plain (mode 0), blurred (mode 1) and
// patterned (mode 2). The peer draws the same vertex and index arrays from its own buffers with
// raw GL through QOpenGLFunctions, one minimal GLES 2.0 program per mode, the same textures bound,
// one draw per chunk. Each frame clears and ends with glFinish. Runs under Xvfb (xvfb-run -a).
#include "support/RendererBench.h"
#include "support/ScratchFile.h"
#include "support/MapTextureScheme.h"

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/MapSchemeResource.h>

#include <QOpenGLShaderProgram>
#include <QString>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using R = renderer::IRenderer;
using P = pz::Vec2<int>;
using mapcustomization::CMapSchemeResource;

constexpr int kSide = 512;
// Sixteen units make one framebuffer pixel, so the tile is 512 * 16 = 8,192 units wide and a
// length written as n * kUnits below is n pixels.
constexpr int kUnits = 16;
constexpr int kTile = kSide * kUnits;
constexpr int kSquares = 5000;
constexpr int kLinesPerMode = 667; // 2,001 lines in all

qorbench::ScratchFile g_scheme;

pz::shared_ptr<CMapSchemeResource> LoadScheme()
{
    return CMapSchemeResource::Instance(QString::fromStdString(g_scheme.path()).toStdU16String().c_str());
}

// One mesh's client arrays and chunk starts (first vertex, first index), as the buffers hold them.
struct MeshData {
    std::vector<float> vertices;
    // Sixteen-bit values counted from the first vertex of their chunk, not of the whole array, so
    // they mean nothing without the matching entry in chunks.
    std::vector<unsigned short> indices;
    std::vector<std::pair<unsigned, unsigned>> chunks;
    unsigned stride;
};

// The tile's buffers, built once per run with the renderer's help; the client arrays are copied
// before the upload frees them.
struct Tile {
    CMarginPointsCreator creator;
    PrimitiveBufferPolygon polygons;
    PrimitiveBufferPolyLine lines[3];
    MeshData polygonData;
    MeshData lineData[3];

    // Fills the polygon buffer, then one line buffer per mode, copying each buffer's arrays before
    // its upload. It returns false at the first upload refused; buffers loaded by then are left
    // for the Scene's destructor to release.
    bool Build(R* r, CMapTexture* atlas)
    {
        // Each benchmark builds its own tile, so the fixed seed is what gives both sides the same
        // shapes. Adding or reordering a draw from rng changes the geometry after it.
        std::mt19937 rng(7);
        // Start positions stop 20 pixels short of the far edge and squares are at most 12 pixels
        // wide, so they stay inside: 7,872 + 192 = 8,064 of 8,192 units.
        std::uniform_int_distribution<int> at(0, kTile - 20 * kUnits), side(2 * kUnits, 12 * kUnits);
        polygons.Setup(-1, -1, nullptr);
        pz::Envelope<int> rect(0, 0, kTile, kTile, false);
        for (int i = 0; i < kSquares; ++i) {
            const int x = at(rng), y = at(rng), d = side(rng);
            const P pts[5] = {{x, y}, {x + d, y}, {x + d, y + d}, {x, y + d}, {x, y}};
            PrimitiveDataPolygon polygon(EPrimitivePolygon);
            polygon.SetPoints(pts, 5);
            polygon.SetInnerColor(0xFF000000u | unsigned(rng() & 0xFFFFFF));
            polygons.AddPolygonToBuffer(&polygon, atlas, &rect, P(0, 0), false);
        }
        polygons.SetMapTexture(atlas);
        polygons.SetRect(rect);
        polygons.SetTexCoordinate(pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));
        polygonData = {{polygons.GetVertices(), polygons.GetVertices() + polygons.GetFloatsUsed()},
                       {polygons.GetIndices(), polygons.GetIndices() + polygons.GetIndexSize()},
                       {},
                       5};
        for (const auto& c : polygons.GetVBOChunks())
            polygonData.chunks.emplace_back(c.firstVertex, c.firstIndex);
        if (!polygons.LoadBufferToGPU(r))
            return false;

        creator.SetCosArcMedian(1.f);
        std::uniform_int_distribution<int> step(-40 * kUnits, 40 * kUnits);
        for (int mode = 0; mode < 3; ++mode) {
            PrimitiveBufferPolyLine& b = lines[mode];
            b.SetMarginPointsCreator(&creator);
            // Apart from their random points, the three buffers are built differently by blur
            // alone: mode 2 also adds its lines with kNoPatternType and gets its pattern from the
            // texture and shader mode chosen at draw time.
            b.SetBlur(mode == 1);
            b.Setup(-1, -1, nullptr);
            for (int i = 0; i < kLinesPerMode; ++i) {
                std::vector<P> pts;
                int x = at(rng), y = at(rng);
                for (int k = 0; k < 5; ++k) {
                    pts.emplace_back(x, y);
                    // The walk is clamped to the tile: x = 8,000 with a step of 500 gives 8,500
                    // and becomes 8,192. At a corner both coordinates can be held, so consecutive
                    // points may coincide.
                    x = std::min(kTile, std::max(0, x + step(rng)));
                    y = std::min(kTile, std::max(0, y + step(rng)));
                }
                PrimitiveDataPolyLine line(1.0f);
                line.SetPoints(pts.data(), unsigned(pts.size()));
                line.SetOuterWidth(3.0f);
                line.SetInnerWidth(0.0f);
                line.SetColors(0xFF3080F0u, 0xFF3080F0u);
                line.SetBlur(mode == 1 ? 0.5f : 0.0f);
                const pz::Envelope<int> origin(0, 0, 0, 0, false);
                b.AddPolyLineToBuffer(&line, 12, false, &origin,
                                      CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType), nullptr);
            }
            MeshData& d = lineData[mode];
            d = {{b.GetVertices(true), b.GetVertices(true) + b.GetFloatsUsed(true)},
                 {b.GetIndices(true), b.GetIndices(true) + b.GetIndexSize(true)},
                 {},
                 7};
            // Line chunks record their start in floats, so dividing by the 7 floats of a vertex
            // gives a vertex number: float 700 is vertex 100.
            for (const auto& c : b.GetVBOChunks(true))
                d.chunks.emplace_back(c.firstFloat / 7, c.firstIndex);
            if (!b.LoadBufferToGPU(r))
                return false;
        }
        return true;
    }
    void Release(R* r)
    {
        polygons.Release(r, true);
        for (PrimitiveBufferPolyLine& b : lines)
            b.Release(r, true);
    }
};

uint32 PatternTexture(R* r)
{
    std::vector<uint32_t> texels(32 * 32);
    // Row i / 32 falls into bands of eight: rows 0 to 7 get alpha 0x40, about a quarter, rows 8 to
    // 15 full alpha, and so on. The colour bytes are 0xFF, so the texture changes just the alpha
    // of what it multiplies.
    for (int i = 0; i < 32 * 32; ++i)
        texels[i] = ((i / 32) / 8) % 2 ? 0xFFFFFFFFu : 0x40FFFFFFu;
    R::TTextureParam param;
    param.width = param.height = 32;
    const void* layers[1] = {texels.data()};
    return r->LoadTexture(param, layers);
}

// Maps tile units to clip space: 0 goes to -1, 4,096 to 0 and 8,192 to 1 on both axes. RawGL
// builds the same transform for its own matrix, so change the two together.
void TileMatrices(R* r)
{
    pz::Mat4<float> view = pz::Mat4<float>::Ident();
    view.m[0] = view.m[5] = 2.0f / kTile;
    view.m[12] = view.m[13] = -1.0f;
    r->LoadMatrix(R::EMatrix_Projection, pz::Mat4<float>::Ident());
    r->LoadMatrix(R::EMatrix_View, view);
    r->LoadMatrix(R::EMatrix_Model, pz::Mat4<float>::Ident());
}

// What both sides draw: the engine's renderer over the target (the peer uses it only to build
// the buffers' client arrays and the atlas), the map scheme and the tile, released before the
// renderer goes.
struct Scene {
    // Members are destroyed from the last to the first, so the tile, atlas and scheme go before
    // the renderer, and the target it draws into goes last.
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r;
    pz::shared_ptr<CMapSchemeResource> scheme;
    std::unique_ptr<CMapTexture> atlas;
    std::unique_ptr<Tile> tile;
    uint32 pattern = 0xFFFFFFFFu;

    // Reports a failure through SkipWithError itself, so callers simply return. When the renderer
    // cannot be made the other pointers stay null; after a refused buffer they are set, which the
    // destructor relies on.
    bool Make(benchmark::State& state)
    {
        r = qorbench::MakeTargetRenderer(target, kSide, kSide);
        if (!r) {
            state.SkipWithError("no GL");
            return false;
        }
        scheme = LoadScheme();
        atlas.reset(new CMapTexture);
        tile.reset(new Tile);
        if (!tile->Build(r.get(), atlas.get())) {
            state.SkipWithError("buffers refused");
            return false;
        }
        pattern = PatternTexture(r.get());
        return true;
    }
    ~Scene()
    {
        if (!r)
            return;
        r->DeleteTexture(pattern);
        tile->Release(r.get());
        atlas->DestroyMapTexture();
        atlas.reset();
        r->EndFrame();
    }
};

void Primitives(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make(state))
        return;
    R* r = scene.r.get();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    PrimitivesRenderer renderers;
    renderers.Init(r);
    r->SetViewport(0, 0, kSide, kSide);
    auto* lines = static_cast<PrimitivePolyLineRenderer*>(renderers.GetSpecificPrimitiveRenderer(1));
    for (auto _ : state) {
        r->SetClearColor(renderer::TColor(0, 0, 0, 255));
        r->ClearBuffers();
        renderers.RenderBuffer(&scene.tile->polygons);
        // Set again in each frame after the polygon pass, so the lines are drawn with these
        // matrices whatever that pass left.
        TileMatrices(r);
        for (int mode = 0; mode < 3; ++mode) {
            if (mode < 2)
                scene.atlas->PrepareMapTexture(r, 0, 0, 0);
            else
                lines->SetTexture(scene.pattern);
            lines->SetShaderMode(TPrimitiveShaderMode(mode));
            renderers.RenderBuffer(&scene.tile->lines[mode]);
        }
        scene.atlas->UnprepareMapTexture(r);
        // Queued draw calls have to reach GL before glFinish, which waits for submitted work
        // alone.
        r->FlushDrawCalls();
        gl->glFinish();
    }
}

// The peer's programs: position through one matrix, the vertex colour, and per mode the least
// each program needs of the texture and the blur.
const char* const kPeerVertex =
    "attribute highp vec4 a_position; attribute mediump vec2 a_texCoord; attribute mediump vec4 a_color;\n"
    "attribute highp float a_blurCoordinate; uniform highp mat4 u_mvp;\n"
    "varying mediump vec4 v_color; varying mediump vec2 v_texCoord; varying highp float v_blur;\n"
    "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_texCoord = a_texCoord;\n"
    "  v_blur = a_blurCoordinate; }\n";
// Indexed like the meshes in RawGL: 0 for polygons, then line modes 0 to 2. The blurred program
// fades alpha with distance from 0.5: a coordinate of 0.5 keeps it, 0.25 halves it, 0 and 1 give
// zero.
const char* const kPeerFragments[4] = {
    // polygons
    "varying mediump vec4 v_color; void main() { gl_FragColor = v_color; }\n",
    // plain lines
    "uniform sampler2D s_texture; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
    "void main() { gl_FragColor = v_color * texture2D(s_texture, v_texCoord); }\n",
    // blurred lines
    "uniform sampler2D s_texture; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
    "varying highp float v_blur;\n"
    "void main() { mediump vec4 c = v_color * texture2D(s_texture, v_texCoord);\n"
    "  gl_FragColor = vec4(c.rgb, c.a * (1.0 - abs(0.5 - v_blur) * 2.0)); }\n",
    // patterned lines
    "uniform sampler2D s_texture; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
    "void main() { gl_FragColor = v_color * texture2D(s_texture, v_texCoord); }\n",
};

void RawGL(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make(state))
        return;
    R* r = scene.r.get();
    Tile* tile = scene.tile.get();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    // The atlas's GL name is learned by preparing it and asking which texture is bound, so the
    // query must come before UnprepareMapTexture and on the unit the atlas was bound to.
    scene.atlas->PrepareMapTexture(r, 0, 0, 0);
    GLint atlasTexture = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &atlasTexture);
    scene.atlas->UnprepareMapTexture(r);
    const uint32 pattern = scene.pattern;
    r->FlushDrawCalls();

    std::unique_ptr<QOpenGLShaderProgram> programs[4];
    for (int i = 0; i < 4; ++i) {
        programs[i].reset(new QOpenGLShaderProgram);
        programs[i]->addShaderFromSourceCode(QOpenGLShader::Vertex, kPeerVertex);
        programs[i]->addShaderFromSourceCode(QOpenGLShader::Fragment, kPeerFragments[i]);
        programs[i]->bindAttributeLocation("a_position", 0);
        programs[i]->bindAttributeLocation("a_texCoord", 1);
        programs[i]->bindAttributeLocation("a_color", 2);
        programs[i]->bindAttributeLocation("a_blurCoordinate", 3);
        if (!programs[i]->link()) {
            state.SkipWithError("peer program");
            return;
        }
    }
    const MeshData* meshes[4] = {&tile->polygonData, &tile->lineData[0], &tile->lineData[1], &tile->lineData[2]};
    GLuint buffers[8];
    gl->glGenBuffers(8, buffers);
    for (int i = 0; i < 4; ++i) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * i]);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(meshes[i]->vertices.size() * 4), meshes[i]->vertices.data(),
                         GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2 * i + 1]);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(meshes[i]->indices.size() * 2),
                         meshes[i]->indices.data(), GL_STATIC_DRAW);
    }
    // Tile units to clip space, and the polygons' translation by their window (0, 0, 1, 1).
    QMatrix4x4 mvp;
    // Each call multiplies on the right, so a vertex is scaled first and moved after: 8,192
    // becomes 2, then 1.
    mvp.translate(-1.0f, -1.0f);
    mvp.scale(2.0f / kTile, 2.0f / kTile);
    // Target, viewport and blending are set once, since nothing in the timed loop changes them.
    // The blurred edges and the pattern's weaker bands need alpha blending to show.
    scene.target.fbo->bind();
    gl->glViewport(0, 0, kSide, kSide);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 4; ++i) {
            const MeshData& m = *meshes[i];
            programs[i]->bind();
            programs[i]->setUniformValue("u_mvp", mvp);
            // Unit 1 matches the glActiveTexture call below. The polygon program has no such
            // uniform, and setting it there has no effect.
            programs[i]->setUniformValue("s_texture", 1);
            gl->glActiveTexture(GL_TEXTURE1);
            gl->glBindTexture(GL_TEXTURE_2D, i == 3 ? pattern : GLuint(atlasTexture));
            gl->glActiveTexture(GL_TEXTURE0);
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * i]);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2 * i + 1]);
            const GLsizei stride = GLsizei(m.stride * 4);
            // Polygon vertices end after 20 bytes and carry no blur coordinate, so attribute 3 is
            // used for lines alone.
            const int attributes = i == 0 ? 3 : 4;
            for (int a = 0; a < attributes; ++a)
                gl->glEnableVertexAttribArray(GLuint(a));
            for (std::size_t c = 0; c < m.chunks.size(); ++c) {
                const unsigned first = m.chunks[c].first, g = m.chunks[c].second;
                // A chunk runs to the first index of the next, the last one to the end of the
                // array: starts 0 and 90,000 in 100,000 indices give 90,000 and 10,000. Empty
                // chunks are skipped.
                const unsigned end = c + 1 < m.chunks.size() ? m.chunks[c + 1].second : unsigned(m.indices.size());
                if (end <= g)
                    continue;
                // GLES 2.0 cannot add a base vertex to the indices, so the attribute pointers are
                // moved to the chunk instead: first vertex 60,000 at 28 bytes starts at byte
                // 1,680,000. Within a vertex, colour is at byte 8, texture coordinates at 12 and
                // blur at 24.
                const std::uintptr_t base = std::uintptr_t(first) * stride;
                gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
                gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 12));
                gl->glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                          reinterpret_cast<const void*>(base + 8));
                if (attributes == 4)
                    gl->glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                                              reinterpret_cast<const void*>(base + 24));
                gl->glDrawElements(GL_TRIANGLES, GLsizei(end - g), GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(std::uintptr_t(2u * g)));
            }
            // Otherwise attribute 3 would still be enabled, reading line data, when the next frame
            // draws the polygons.
            for (int a = 0; a < attributes; ++a)
                gl->glDisableVertexAttribArray(GLuint(a));
        }
        // Waits for the frame to be drawn, so the loop times rendering and not just the submission
        // of calls.
        gl->glFinish();
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glDeleteBuffers(8, buffers);
    programs[0]->release();
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    // The trial load runs once the file is written, so a scheme that does not load is reported
    // here and no benchmark is registered.
    if (!g_scheme.Write("qor-primitives", qortest::MapTextureScheme::File()) || !LoadScheme()) {
        std::fprintf(stderr, "no map scheme\n");
        return;
    }
    benchmark::RegisterBenchmark("PrimitiveTile/raw-gl/512x512", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PrimitiveTile/primitives/512x512", Primitives)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "raw-gl", "primitives", RegisterAll);
}
