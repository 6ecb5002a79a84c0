// Frame time of 100 road tiles (a 10 x 10 block at level 14, each 2,000 two-point links in one
// buffer, casing and fill) drawn by the road layer into a 256 x 256 framebuffer through its three
// steps with the neighbouring tiles' roads, against raw GL drawing the same vertex and index
// arrays once per tile (casings, then fills) with one minimal program and no neighbours. The
// layer also runs over the same tiles spread out every other column and row, so that none has a
// neighbour: the ratio of the two layer runs, printed as the second table, is the neighbours' cost.
// Each frame ends with glFinish. Runs under Xvfb (xvfb-run -a) in an OpenGL ES context.
#include "support/GLBench.h"
#include "support/RendererBench.h"

#include "../../Src/Sphere/Src/LinksComponent.h"

#include <DataProvider/Tile.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using R = renderer::IRenderer;
using qttools::TTileIdOps64;

constexpr int kSide = 256, kGrid = 10, kLinks = 2000;
constexpr uint32 kColumn = 100, kRow = 40;

class BenchTile : public dp::ITile {
public:
    using ITile::ITile;
};

struct MeshData {
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    std::vector<std::pair<unsigned, unsigned>> chunks; // first vertex, first index
};

struct Scene {
    qorbench::GLBenchTarget target;
    std::unique_ptr<R> r;
    std::unique_ptr<CMarginPointsCreator> creator;
    std::unique_ptr<PrimitivesRenderer> primitives;
    std::unique_ptr<CLayerLinks> layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> tiles;
    std::vector<MeshData> outer, inner; // per tile
    uint32 white = 0xFFFFFFFFu;

    bool Make(benchmark::State& state, uint32 spacing)
    {
        r = qorbench::MakeTargetRenderer(target, kSide, kSide);
        if (!r) {
            state.SkipWithError("no GL");
            return false;
        }
        creator.reset(new CMarginPointsCreator);
        creator->SetCosArcMedian(1.f);
        primitives.reset(new PrimitivesRenderer);
        primitives->Init(r.get());
        layer.reset(new CLayerLinks(nullptr, r.get(), nullptr, primitives.get(), nullptr, nullptr));
        // A white texel on unit 1 stands for the line-pattern atlas.
        const unsigned char texel[4] = {255, 255, 255, 255};
        R::TTextureParam param;
        param.width = param.height = 1;
        const void* layers[1] = {texel};
        r->SetActiveTextureUnit(1);
        white = r->LoadTexture(param, layers);
        r->SetActiveTexture(white);
        r->SetActiveTextureUnit(0);

        std::mt19937 rng(11);
        const uint32 level = 14;
        for (uint32 j = 0; j < kGrid; ++j)
            for (uint32 i = 0; i < kGrid; ++i) {
                const uint32 column = kColumn + i * spacing, row = kRow + j * spacing;
                pz::shared_ptr<IGraphicComponent> tile;
                const uint64 id = TTileIdOps64::BuildID64(column, row, level);
                layer->CreateEmptyComponent(tile, id);
                if (!tile) {
                    state.SkipWithError("no component");
                    return false;
                }
                tile->m_tileId = id;
                tile->m_tile = pz::make_shared<BenchTile>(dp::TTileId(id));
                const int w = tile->m_envelope.right - tile->m_envelope.left;
                std::uniform_int_distribution<int> at(0, w), step(-w / 16, w / 16);
                auto buffer = pz::make_shared<PrimitiveBufferPolyLine>();
                buffer->SetMarginPointsCreator(creator.get());
                buffer->Setup(-1, -1, nullptr);
                for (int i = 0; i < kLinks; ++i) {
                    const int x = at(rng), y = at(rng);
                    const pz::Vec2<int> pts[2] = {{x, y}, {x + step(rng), y + step(rng)}};
                    PrimitiveDataPolyLine line(1.0f);
                    line.SetPoints(pts, 2);
                    line.SetOuterWidth(12.0f);
                    line.SetInnerWidth(6.0f);
                    line.SetColors(0xFF30C0F0u, 0xFF404040u);
                    buffer->AddPolyLineToBuffer(&line, int(level), false, nullptr,
                                                CMapTexture::TTextureType(PrimitiveBufferPolyLine::kNoPatternType),
                                                nullptr);
                }
                for (bool isOuter : {true, false}) {
                    MeshData d{{buffer->GetVertices(isOuter), buffer->GetVertices(isOuter) + buffer->GetFloatsUsed(isOuter)},
                               {buffer->GetIndices(isOuter), buffer->GetIndices(isOuter) + buffer->GetIndexSize(isOuter)},
                               {}};
                    for (const auto& c : buffer->GetVBOChunks(isOuter))
                        d.chunks.emplace_back(c.firstFloat / 7, c.firstIndex);
                    (isOuter ? outer : inner).push_back(d);
                }
                static_cast<CVBOLinks&>(*tile).m_vPolylineBuffers.push_back(buffer);
                tile->Upload();
                tiles.push_back(tile);
            }
        return true;
    }
    ~Scene()
    {
        if (!r)
            return;
        tiles.clear();
        layer.reset();
        primitives.reset();
        r->DeleteTexture(white);
        r->EndFrame();
    }
};

void Layer(benchmark::State& state, uint32 spacing)
{
    Scene scene;
    if (!scene.Make(state, spacing))
        return;
    R* r = scene.r.get();
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    r->SetViewport(0, 0, kSide, kSide);
    for (auto _ : state) {
        for (const auto& tile : scene.tiles) {
            r->SetClearColor(renderer::TColor(0, 0, 0, 255));
            r->ClearBuffers();
            scene.layer->RenderToTexture(kSide, tile, nullptr, nullptr);
        }
        r->FlushDrawCalls();
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

const char* const kVertex =
    "attribute highp vec4 a_position; attribute mediump vec2 a_texCoord; attribute mediump vec4 a_color;\n"
    "uniform highp mat4 u_mvp; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
    "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_texCoord = a_texCoord; }\n";
const char* const kFragment = "uniform sampler2D s_texture; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
                              "void main() { gl_FragColor = v_color * texture2D(s_texture, v_texCoord); }\n";

void RawGL(benchmark::State& state)
{
    Scene scene;
    if (!scene.Make(state, 1))
        return;
    QOpenGLFunctions* gl = qorbench::GLBenchTarget::TheGL()->functions();
    scene.r->FlushDrawCalls();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
    program.bindAttributeLocation("a_position", 0);
    program.bindAttributeLocation("a_texCoord", 1);
    program.bindAttributeLocation("a_color", 2);
    if (!program.link()) {
        state.SkipWithError("peer program");
        return;
    }
    const std::size_t n = scene.tiles.size();
    std::vector<GLuint> buffers(4 * n);
    gl->glGenBuffers(GLsizei(buffers.size()), buffers.data());
    for (std::size_t t = 0; t < n; ++t)
        for (int k = 0; k < 2; ++k) {
            const MeshData& m = k ? scene.inner[t] : scene.outer[t];
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k)]);
            gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * 4), m.vertices.data(), GL_STATIC_DRAW);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k) + 1]);
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 2), m.indices.data(),
                             GL_STATIC_DRAW);
        }
    const float w = float(scene.tiles[0]->m_envelope.right - scene.tiles[0]->m_envelope.left);
    QMatrix4x4 mvp;
    mvp.translate(-1.0f, -1.0f);
    mvp.scale(2.0f / w, 2.0f / w);
    scene.target.fbo->bind();
    gl->glViewport(0, 0, kSide, kSide);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    program.bind();
    program.setUniformValue("u_mvp", mvp);
    program.setUniformValue("s_texture", 1);
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, scene.white);
    gl->glActiveTexture(GL_TEXTURE0);
    const GLsizei stride = 7 * 4;
    for (auto _ : state) {
        for (std::size_t t = 0; t < n; ++t) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            for (int k = 0; k < 2; ++k) {
                const MeshData& m = k ? scene.inner[t] : scene.outer[t];
                gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k)]);
                gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k) + 1]);
                for (GLuint a = 0; a < 3; ++a)
                    gl->glEnableVertexAttribArray(a);
                for (std::size_t c = 0; c < m.chunks.size(); ++c) {
                    const unsigned first = m.chunks[c].first, g = m.chunks[c].second;
                    const unsigned end = c + 1 < m.chunks.size() ? m.chunks[c + 1].second : unsigned(m.indices.size());
                    if (end <= g)
                        continue;
                    const std::uintptr_t base = std::uintptr_t(first) * stride;
                    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
                    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 12));
                    gl->glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                              reinterpret_cast<const void*>(base + 8));
                    gl->glDrawElements(GL_TRIANGLES, GLsizei(end - g), GL_UNSIGNED_SHORT,
                                       reinterpret_cast<const void*>(std::uintptr_t(2u * g)));
                }
                for (GLuint a = 0; a < 3; ++a)
                    gl->glDisableVertexAttribArray(a);
            }
        }
        gl->glFinish();
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    program.release();
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void RegisterAll()
{
    if (!qorbench::MakeGLBenchContextCurrent())
        return;
    benchmark::RegisterBenchmark("RoadTiles/raw-gl/100 tiles", RawGL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RoadTiles/links-layer/100 tiles", [](benchmark::State& s) { Layer(s, 1); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RoadTiles/links-layer-no-neighbours/100 tiles",
                                 [](benchmark::State& s) { Layer(s, 2); })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithGLES(argc, argv, "raw-gl,links-layer-no-neighbours", "links-layer", RegisterAll);
}
