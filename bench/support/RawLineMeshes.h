/*
 * Times the same set of line tiles by two routes, so that a layer's cost can be set beside bare GL
 * calls. The raw route uploads its meshes once, outside the timed loop, then clears and draws
 * outer and inner for each tile; the layer route hands each tile to RenderToTexture between the
 * same clears. Both end an iteration with glFinish and count tiles as items, which makes their
 * rates comparable. The raw route binds its target itself, while the layer route clears whatever
 * target the renderer arrives with.
 */
#pragma once
// Both sides of the line layers' benchmarks: the raw-GL peer, the vertex and index arrays of
// polyline buffers (seven floats a vertex, 16-bit chunks) drawn with one minimal program, once per
// tile; and the layer drawing the same tiles into their textures.
#include "support/GLBench.h"
#include "support/QuickBench.h"

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/RenderLayer.h>

#include <QMatrix4x4>

#include <QOpenGLShaderProgram>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace qorbench {

// One mesh of a polyline buffer, copied before the upload frees it.
struct LineMesh {
    // Seven floats a vertex: x and y, four colour bytes in the third, two texture coordinates, and
    // two the raw draw doesn't read.
    std::vector<float> vertices;
    // Counted from the first vertex of their chunk, not of the mesh, which lets 16 bits reach
    // meshes of more than 65536 vertices.
    std::vector<unsigned short> indices;
    // A chunk's indices end where the next chunk's begin, so the entries must stay in index order.
    std::vector<std::pair<unsigned, unsigned>> chunks; // first vertex, first index
};

inline const char* const kLineMeshVertex =
    "attribute highp vec4 a_position; attribute mediump vec2 a_texCoord; attribute mediump vec4 a_color;\n"
    "uniform highp mat4 u_mvp; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
    "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_texCoord = a_texCoord; }\n";
inline const char* const kLineMeshFragment = "uniform sampler2D s_texture; varying mediump vec4 v_color; varying mediump vec2 v_texCoord;\n"
                              "void main() { gl_FragColor = v_color * texture2D(s_texture, v_texCoord); }\n";

// Draws every tile's outer then inner mesh once per iteration into the target's framebuffer,
// cleared per tile, with a minimal program sampling the white texel on unit 1.
inline void DrawLineMeshesRaw(benchmark::State& state, GLBenchTarget& target, uint32_t white, float tileWidth,
                              const std::vector<LineMesh>& outer, const std::vector<LineMesh>& inner, int side)
{
    QOpenGLFunctions* gl = GLBenchTarget::TheGL()->functions();
    QOpenGLShaderProgram program;
    program.addShaderFromSourceCode(QOpenGLShader::Vertex, kLineMeshVertex);
    program.addShaderFromSourceCode(QOpenGLShader::Fragment, kLineMeshFragment);
    // Locations take effect only at link time, so these come before link(); the draw loop relies
    // on the numbers 0 to 2.
    program.bindAttributeLocation("a_position", 0);
    program.bindAttributeLocation("a_texCoord", 1);
    program.bindAttributeLocation("a_color", 2);
    if (!program.link()) {
        state.SkipWithError("peer program");
        return;
    }
    // The outer list sets the tile count, and inner must hold at least as many meshes.
    const std::size_t n = outer.size();
    // Four names a tile: outer vertices, outer indices, inner vertices, inner indices. Tile 2 has
    // its inner pair at 10 and 11.
    std::vector<GLuint> buffers(4 * n);
    gl->glGenBuffers(GLsizei(buffers.size()), buffers.data());
    for (std::size_t t = 0; t < n; ++t)
        for (int k = 0; k < 2; ++k) {
            const LineMesh& m = k ? inner[t] : outer[t];
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k)]);
            gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * 4), m.vertices.data(), GL_STATIC_DRAW);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k) + 1]);
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 2), m.indices.data(),
                             GL_STATIC_DRAW);
        }
    const float w = tileWidth;
    QMatrix4x4 mvp;
    // The scale, though called last, applies to a point first: with a width of 256, x = 128
    // becomes 1 and then 0, the middle of the viewport.
    mvp.translate(-1.0f, -1.0f);
    mvp.scale(2.0f / w, 2.0f / w);
    target.fbo->bind();
    gl->glViewport(0, 0, side, side);
    // All vertices share z = 0, so draw order alone puts the inner line over the outer.
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    program.bind();
    program.setUniformValue("u_mvp", mvp);
    program.setUniformValue("s_texture", 1);
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, white);
    gl->glActiveTexture(GL_TEXTURE0);
    const GLsizei stride = 7 * 4;
    for (auto _ : state) {
        for (std::size_t t = 0; t < n; ++t) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            for (int k = 0; k < 2; ++k) {
                const LineMesh& m = k ? inner[t] : outer[t];
                gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k)]);
                gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[4 * t + 2 * std::size_t(k) + 1]);
                for (GLuint a = 0; a < 3; ++a)
                    gl->glEnableVertexAttribArray(a);
                for (std::size_t c = 0; c < m.chunks.size(); ++c) {
                    const unsigned first = m.chunks[c].first, g = m.chunks[c].second;
                    // With chunks (0, 0) and (65000, 90000) and 120000 indices, the first ends at
                    // 90000 and the second at 120000.
                    const unsigned end = c + 1 < m.chunks.size() ? m.chunks[c + 1].second : unsigned(m.indices.size());
                    if (end <= g)
                        continue;
                    // Shifting the attribute pointers stands in for a base vertex: first = 65000
                    // gives byte 1820000, where the chunk's index 0 reads.
                    const std::uintptr_t base = std::uintptr_t(first) * stride;
                    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
                    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 12));
                    gl->glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                              reinterpret_cast<const void*>(base + 8));
                    // The last argument is a byte offset into the bound index buffer, two bytes an
                    // index.
                    gl->glDrawElements(GL_TRIANGLES, GLsizei(end - g), GL_UNSIGNED_SHORT,
                                       reinterpret_cast<const void*>(std::uintptr_t(2u * g)));
                }
                for (GLuint a = 0; a < 3; ++a)
                    gl->glDisableVertexAttribArray(a);
            }
        }
        // Waits for the GPU, so the iteration covers the drawing and not just the issuing of
        // calls.
        gl->glFinish();
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    program.release();
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}

// Draws every tile through the layer once per iteration into the framebuffer, cleared to opaque
// black per tile as the raw peer clears it.
inline void DrawLayerTiles(benchmark::State& state, renderer::IRenderer& r, IRenderLayer& layer,
                           const std::vector<pz::shared_ptr<IGraphicComponent>>& tiles, int side)
{
    QOpenGLFunctions* gl = GLBenchTarget::TheGL()->functions();
    r.SetViewport(0, 0, side, side);
    for (auto _ : state) {
        for (const auto& tile : tiles) {
            r.SetClearColor(renderer::TColor(0, 0, 0, 255));
            r.ClearBuffers();
            layer.RenderToTexture(side, tile, nullptr, nullptr);
        }
        // Comes before glFinish, so that draws the renderer may still hold are counted in this
        // iteration.
        r.FlushDrawCalls();
        gl->glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tiles.size()));
}

} // namespace qorbench
