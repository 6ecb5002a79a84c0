// Polyline buffers: 28-byte vertices (x, y, RGBA, u, v, blur value, blur coordinate) of the outer
// or the inner mesh, one draw per chunk.
#include <Sphere/Layers/PrimitiveStyleRenderer.h>

#include <Renderer/IRenderer.h>
#include <Sphere/Layers/PrimitiveBufferPolyLine.h>

#include <cstdint>

#include "PrimitiveAttribute.h"
#include "PrimitiveShaderSources.h"

using renderer::IRenderer;

namespace {
// Position takes 8 bytes, color 4, and the four remaining floats 16, which makes 28; the fields
// start at bytes 0, 8, 12, 20 and 24.
constexpr int32 kPolyLineStride = 28;
} // namespace

void PrimitivePolyLineRenderer::InitShaderProgram(IRenderer* renderer)
{
    m_pRenderer = renderer;
    CreateShader(EPrimitiveShaderPattern, primitive_shaders::kPatternPolyLineFragment,
                 primitive_shaders::kPatternPolyLineVertex, "PatternPolyLineShader");
    CreateShader(EPrimitiveShaderBlur, primitive_shaders::kBlurPolyLineFragment, primitive_shaders::kBlurPolyLineVertex,
                 "BlurPolyLineShader");
    // The default mode shares the blur vertex shader, so a change to that source affects both
    // modes.
    CreateShader(EPrimitiveShaderDefault, primitive_shaders::kDefaultPolyLineFragment,
                 primitive_shaders::kBlurPolyLineVertex, "DefaultPolyLineShader");
}

void PrimitivePolyLineRenderer::SetTexture(uint32 texture)
{
    m_nTexture = texture;
    m_bHasTexture = texture != kNoTexture;
}

// Draws one of the buffer's two meshes, chosen by m_nLineType. The kind check must come before the
// cast. The early returns all stand ahead of the first texture or matrix change, so they have
// nothing to undo.
void PrimitivePolyLineRenderer::RenderStep(PrimitiveBuffer* buffer)
{
    if (!buffer || buffer->GetBufferKind() != PrimitiveBuffer::EKindPolyLine || !m_pRenderer)
        return;
    PrimitiveBufferPolyLine* lines = static_cast<PrimitiveBufferPolyLine*>(buffer);
    const bool outer = m_nLineType == ePolyLineOuter;
    const unsigned n = lines->GetIndexSize(outer);
    if (n == 0)
        return;
    PrimitiveShader& shader = Shader(m_nShaderMode);
    // Without its program the mode would draw with whatever program another caller left active.
    if (shader.GetProgramHandle() == kNoProgram)
        return;
    shader.SetActive();
    IRenderer* r = m_pRenderer;
    const bool pattern = m_nShaderMode == EPrimitiveShaderPattern;
    uint32 previous = 0;
    if (pattern) {
        r->SetActiveTextureUnit(1);
        previous = r->GetActiveTexture(IRenderer::ETex_2D);
        r->SetActiveTexture(m_nTexture);
    }

    const uint32 vbo = outer ? lines->m_nVertexBuffer : lines->m_nSecondaryVertexBuffer;
    const uint32 ibo = outer ? lines->m_nIndexBuffer : lines->m_nSecondaryIndexBuffer;
    // With either GPU buffer missing nothing is drawn, yet the function runs on so that the
    // pattern's texture steps at the end still happen.
    const bool uploaded = vbo != PrimitiveBuffer::kNoBuffer && ibo != PrimitiveBuffer::kNoBuffer;
    const bool translated = m_Translate.x != 0.0f || m_Translate.y != 0.0f;
    // The x and y translation entries are replaced, not added to, while the rest of the copied
    // model matrix stays. The pop at the end tests the same condition, so pushes and pops balance.
    if (uploaded && translated) {
        r->PushMatrix(IRenderer::EMatrix_Model);
        pz::Mat4<float> model = r->TopMatrix(IRenderer::EMatrix_Model);
        model.m[12] = m_Translate.x;
        model.m[13] = m_Translate.y;
        r->LoadMatrix(IRenderer::EMatrix_Model, model);
    }

    if (uploaded) {
        IRenderer::TMeshDesc mesh;
        mesh.Reset();
        mesh.primitive = IRenderer::EPrim_Triangles;
        mesh.indexBuffer = ibo;
        const pz::vector<PrimitiveBufferPolyLine::TChunk>& chunks = lines->GetVBOChunks(outer);
        const uint32 startVertex = lines->GetStartVertex(outer);
        const uint32 startIndex = lines->GetStartIndex(outer);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const uint32 f = chunks[i].firstFloat;
            const uint32 g = chunks[i].firstIndex;
            // Chunk indices are relative to startIndex, and the last chunk runs to n: chunks
            // starting at 0 and 600 with n 900 draw 600 and 300 indices.
            const uint32 end = i + 1 < chunks.size() ? chunks[i + 1].firstIndex : n;
            // A chunk closed with nothing after it has no indices.
            if (end <= g)
                continue;
            mesh.indexCount = int32(end - g);
            // startVertex and firstFloat both count floats, hence 4 bytes each: 70 + 140 floats
            // start at byte 840, which is vertex 30. Moving the attributes for each chunk lets its
            // 16-bit indices count from the chunk's own first vertex.
            const uint32 base = 4u * (startVertex + f);
            mesh.SetAttribute(uint8(shader.GetPositionLocation()),
                              primitive_shaders::Attribute(renderer::EAttr_Position, 2, renderer::ESto_Float, false, kPolyLineStride, base + 0, vbo));
            mesh.SetAttribute(uint8(shader.GetTextureCoordinatesLocation()),
                              primitive_shaders::Attribute(renderer::EAttr_TexCoord, 2, renderer::ESto_Float, false, kPolyLineStride, base + 12, vbo));
            // Normalized bytes reach the shader as 0 to 1, so 255 becomes 1.0.
            mesh.SetAttribute(uint8(shader.GetColorLocation()),
                              primitive_shaders::Attribute(renderer::EAttr_Color, 4, renderer::ESto_UnsignedByte, true, kPolyLineStride, base + 8, vbo));
            mesh.SetAttribute(uint8(shader.GetBlurLocation()),
                              primitive_shaders::Attribute(renderer::EAttr_Other, 1, renderer::ESto_Float, false, kPolyLineStride, base + 20, vbo));
            mesh.SetAttribute(uint8(shader.GetBlurCoordinateLocation()),
                              primitive_shaders::Attribute(renderer::EAttr_Other, 1, renderer::ESto_Float, false, kPolyLineStride, base + 24, vbo));
            // With an index buffer set, the pointer carries a byte offset into it, at 2 bytes per
            // index.
            mesh.indices = reinterpret_cast<const uint16*>(std::uintptr_t(2u * (startIndex + g)));
            r->Draw(mesh);
        }
    }

    if (pattern) {
        r->SetActiveTextureUnit(0);
        r->ResetActiveTexture(IRenderer::ETex_2D);
        r->SetActiveTexture(previous);
        // The pattern is set again for every draw.
        SetTexture(kNoTexture);
    }
    if (uploaded && translated)
        r->PopMatrix(IRenderer::EMatrix_Model);
}
