// Polygon buffers into the tile texture: 20-byte vertices (x, y, RGBA, u, v), one draw per chunk.
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/PrimitiveBuffer.h>

#include <cmath>
#include <cstdint>

#include "PrimitiveAttribute.h"
#include "PrimitiveShaderSources.h"

using renderer::IRenderer;

namespace {
// Position takes 8 bytes, color 4 and texture coordinates 8, starting at bytes 0, 8 and 12.
constexpr int32 kPolygonStride = 20;
} // namespace

void PrimitivePolygonRenderer::InitShaderProgram(IRenderer* renderer)
{
    m_pRenderer = renderer;
    CreateShader(EPrimitiveShaderDefault, primitive_shaders::kPolygonFragment, primitive_shaders::kPolygonVertex,
                 "polygonShader");
    CreateShader(EPrimitiveShaderPattern, primitive_shaders::kTexturedPolygonFragment,
                 primitive_shaders::kPolygonVertex, "texturedPolygonShader");
}

// A positive id also switches to pattern mode, and RenderStep resets neither, so later steps keep
// drawing textured. Zero and negative ids leave the current texture and mode as they are.
void PrimitivePolygonRenderer::SetTextureID(int id)
{
    if (id <= 0)
        return;
    m_nTextureId = id;
    m_nShaderMode = EPrimitiveShaderPattern;
}

// Everything that can stop the draw is checked before the first change of renderer state. Past
// that point the projection and view matrices stay replaced on return, so a caller that needs its
// own must load them again.
void PrimitivePolygonRenderer::RenderStep(PrimitiveBuffer* buffer)
{
    if (!buffer || buffer->GetBufferKind() != PrimitiveBuffer::EKindPolygon || !m_pRenderer)
        return;
    PrimitiveBufferPolygon* polygons = static_cast<PrimitiveBufferPolygon*>(buffer);
    PrimitiveShader& shader = Shader(m_nShaderMode);
    if (polygons->GetIndexSize() == 0 || polygons->m_nVertexBuffer == PrimitiveBuffer::kNoBuffer ||
        polygons->m_nIndexBuffer == PrimitiveBuffer::kNoBuffer)
        return;
    // Without its program the mode would draw with whatever program another caller left active.
    if (shader.GetProgramHandle() == kNoProgram)
        return;
    const bool pattern = m_nShaderMode == EPrimitiveShaderPattern;
    // Solid fills sample the atlas; a buffer built without it has nothing to sample.
    CMapTexture* atlas = polygons->GetMapTexture();
    if (!pattern && !atlas)
        return;
    IRenderer* r = m_pRenderer;
    uint32 previous = 0;
    if (pattern) {
        // Read before switching units, so it is the texture of the unit active on entry. It is put
        // back on unit 0, which matches when the caller enters with unit 0 active.
        previous = r->GetActiveTexture(IRenderer::ETex_2D);
        r->SetActiveTextureUnit(1);
        r->SetActiveTexture(uint32(m_nTextureId));
    } else {
        r->SetActiveTextureUnit(1);
        atlas->PrepareMapTexture(r, 0, 0, 0);
    }

    // Tile units into clip space over the texture window; the layer restores nothing either.
    const pz::Envelope<int>& rect = polygons->GetTileRectangle();
    const pz::Envelope<float>& window = polygons->GetTextureCoords();
    // The width scales both axes and the height is not consulted. The width, texW and texH all end
    // up as divisors, so none may be zero.
    const float w = float(std::abs(rect.right - rect.left));
    const float texW = std::fabs(window.right - window.left);
    const float texH = std::fabs(window.bottom - window.top);
    r->LoadMatrix(IRenderer::EMatrix_Projection, pz::Mat4<float>::Ident());
    pz::Mat4<float> view = pz::Mat4<float>::Ident();
    // This comes to 2 / w: with w 256 and a window starting at 0, x 0 maps to -1 and x 256 maps to
    // 1.
    view.m[0] = view.m[5] = 1.0f / ((w / texW) * 0.5f * texW);
    // Moves the window's left edge to -1: left 0.25 with texW 0.25 gives -3, so x from w to 2w
    // fills clip space. m_Translate is added in clip units here, not tile units.
    view.m[12] = float(-1.0f - 2.0f * window.left / texW + m_Translate.x);
    view.m[13] = float(-1.0f - 2.0f * window.top / texH + m_Translate.y);
    r->LoadMatrix(IRenderer::EMatrix_View, view);

    IRenderer::TMeshDesc mesh;
    mesh.Reset();
    mesh.primitive = IRenderer::EPrim_Triangles;
    mesh.indexBuffer = polygons->m_nIndexBuffer;
    const uint32 vbo = polygons->m_nVertexBuffer;
    const pz::vector<PrimitiveBufferPolygon::TChunk>& chunks = polygons->GetVBOChunks();
    const unsigned indexTotal = polygons->GetIndexSize();
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const uint32 f = chunks[i].firstVertex;
        const uint32 g = chunks[i].firstIndex;
        const uint32 end = i + 1 < chunks.size() ? chunks[i + 1].firstIndex : indexTotal;
        if (end <= g)
            continue;
        mesh.indexCount = int32(end - g);
        // firstVertex counts whole vertices, so a chunk starting at vertex 30 begins at byte 600,
        // and its 16-bit indices count from there.
        const uint32 base = uint32(kPolygonStride) * f;
        mesh.SetAttribute(uint8(shader.GetPositionLocation()),
                          primitive_shaders::Attribute(renderer::EAttr_Position, 2, renderer::ESto_Float, false, kPolygonStride, base + 0, vbo));
        mesh.SetAttribute(uint8(shader.GetTextureCoordinatesLocation()),
                          primitive_shaders::Attribute(renderer::EAttr_TexCoord, 2, renderer::ESto_Float, false, kPolygonStride, base + 12, vbo));
        mesh.SetAttribute(uint8(shader.GetColorLocation()),
                          primitive_shaders::Attribute(renderer::EAttr_Color, 4, renderer::ESto_UnsignedByte, true, kPolygonStride, base + 8, vbo));
        mesh.indices = reinterpret_cast<const uint16*>(std::uintptr_t(2u * g));
        r->Draw(mesh);
    }

    if (pattern) {
        r->SetActiveTextureUnit(0);
        r->ResetActiveTexture(IRenderer::ETex_2D);
        r->SetActiveTexture(previous);
    }
    // Both modes worked on unit 1, so it is reset whichever ran, and unit 0 is left active on
    // return.
    r->SetActiveTextureUnit(1);
    r->ResetActiveTexture(IRenderer::ETex_2D);
    r->SetActiveTextureUnit(0);
}
