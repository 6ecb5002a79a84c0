// The OpenGL back end's draw path: batch matching, the choice of a built-in program, the four
// uniforms of the built-in programs, attribute pointers, and the polygon and mesh draws.
#include <Platform/IO/Log.h>
#include <Renderer/GLFunctions.h>
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/ShaderManager.h>
#include <Renderer/ShaderProgram.h>
#include <Renderer/TextureManager.h>
#include <Renderer/ThickLineRenderer.h>

#include <new>

namespace renderer {

#define QOR_DRAW_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA_(__VA_ARGS__)

namespace {

// The set-up's later steps live in SetupDrawState, which meshes and declined batch draws enter
// directly; its warning still names the set-up.
const char* const kSetupDrawName = "renderer::COpenGLRenderer::SetupDraw";

// The attribute slots a polygon stages, from slot 0 up: position, then texture coordinates,
// colour and normal where present.
struct TStagedLayout {
    IVertexShader::TAttributeUpload uploads[4];
    uint8 count = 0;
    uint32 attributes = 0; // TVertexAttributeKind bits
};

void Stage(TStagedLayout& layout, uint32 kind, int32 size, uint8 type, bool normalized, int32 stride, const void* data)
{
    IVertexShader::TAttributeUpload& upload = layout.uploads[layout.count++];
    upload.size = size;
    upload.type = type;
    upload.normalized = normalized;
    upload.stride = stride;
    upload.data = data;
    layout.attributes |= kind;
}

// The two unpacked kinds differ only in their position's component count.
template <class P> TStagedLayout UnpackedLayout(const P& polygon, int32 positionComponents)
{
    TStagedLayout layout;
    Stage(layout, EAttr_Position, positionComponents, ESto_Float, false, positionComponents * 4, polygon.positions);
    if (polygon.texCoords != nullptr)
        Stage(layout, EAttr_TexCoord, 2, ESto_Float, false, 8, polygon.texCoords);
    if (polygon.colors != nullptr)
        Stage(layout, EAttr_Color, 4, ESto_UnsignedByte, true, 4, polygon.colors);
    if (polygon.normals != nullptr)
        Stage(layout, EAttr_Normal, 3, ESto_Float, false, 12, polygon.normals);
    return layout;
}

TStagedLayout Layout(const IRenderer::TPolygonUnpacked& polygon) { return UnpackedLayout(polygon, 3); }

TStagedLayout Layout(const IRenderer::TPolygonUnpacked_2D& polygon) { return UnpackedLayout(polygon, 2); }

TStagedLayout Layout(const IPackedPolygon& polygon)
{
    const uint32 words[4] = {polygon.GetPositionAttribute(), polygon.GetTexCoordAttribute(),
                             polygon.GetColorAttribute(), polygon.GetNormalAttribute()};
    const int32 stride = polygon.GetVertexSize();
    const uint8* vertices = static_cast<const uint8*>(polygon.vertices);
    TStagedLayout layout;
    for (uint32 i = 0; i < 4; ++i) {
        const uint32 word = words[i];
        // The position is staged even when its word says nothing: every draw has one.
        if (i > 0 && (word & 0xFF) == 0)
            continue;
        Stage(layout, 1u << i, int32(word & 0xFF), uint8((word >> 8) & 0xFF), ((word >> 16) & 0xFF) != 0, stride,
              vertices + (word >> 24));
    }
    return layout;
}

const void* Positions(const IPackedPolygon& polygon) { return polygon.vertices; }
template <class P> const void* Positions(const P& polygon) { return polygon.positions; }

} // namespace

GLenum COpenGLRenderer::StorageTypeToGL(uint8 type)
{
    static const GLenum kTable[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT};
    return type < 4 ? kTable[type] : GLenum(GL_FLOAT);
}

GLenum COpenGLRenderer::PrimitiveToGL(TPrimitive primitive)
{
    static const GLenum kTable[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return uint32(primitive) < 6 ? kTable[primitive] : GLenum(GL_TRIANGLES);
}

TDefaultFragmentShader COpenGLRenderer::GetDefaultFragmentShader(uint32 attributes) const
{
    const bool color = (attributes & EAttr_Color) != 0;
    switch (m_requestedFragment.m_colorMode) {
    case 0:
        return color ? EDefFS_C : EDefFS_EnvColor;
    case 1:
        if (m_requestedFragment.m_alphaTest)
            return color ? EDefFS_TCA : EDefFS_T_EnvColorA;
        return color ? EDefFS_TC : EDefFS_T_EnvColor;
    case 2:
        return color ? EDefFS_TaC : EDefFS_Ta_EnvColor;
    default:
        return EDefFS_EnvColor;
    }
}

bool COpenGLRenderer::SetupDraw(uint32 attributes, uint32 attributeMask)
{
    m_batchIndex = -1;
    for (std::size_t i = m_drawCallBatches.size(); i > 0; --i) {
        const TDrawCallBatch& batch = m_drawCallBatches[i - 1];
        if (batch.m_id == kFreeBatch)
            continue;
        // The array-colour flag never decides the match: the batch's own is taken.
        m_requestedFragment.m_arrayColor = batch.m_fragment.m_arrayColor;
        bool match = !(m_requestedRasterizer != batch.m_rasterizer) && m_requestedDepthStencil == batch.m_depthStencil &&
                     m_requestedBlend == batch.m_blend && m_requestedFragment == batch.m_fragment &&
                     attributes == batch.m_attributes;
        for (int32 type = 0; match && type < 4; ++type)
            match = GetActiveTexture(TTextureType(type)) == batch.m_textures[type];
        if (!match)
            continue;
        // A batch that is drawing its own geometry takes nothing more.
        if (!batch.m_batcher->IsFlushing())
            m_batchIndex = int32(i - 1);
        break;
    }
    if (m_batchIndex != -1)
        return true;
    return SetupDrawState(attributes, attributeMask);
}

bool COpenGLRenderer::SetupDrawState(uint32 attributes, uint32 attributeMask)
{
    m_requestedFragment.m_arrayColor = (attributes & EAttr_Color) != 0;
    const TDefaultVertexShader vs = GetDefaultVertexShader(attributes);
    const TDefaultFragmentShader fs = GetDefaultFragmentShader(attributes);
    const bool autoselect = ShaderAutoselect() && (attributes & EAttr_Other) == 0;
    const IShaderProgram* active =
        autoselect && m_pShaderMgr != nullptr ? m_pShaderMgr->GetActiveProgram() : nullptr;
    const bool newProgram = autoselect && (active == nullptr || !SameProgram(active->GetName(), vs, fs));
    // Colour mode, array colour and alpha test have no GL state: they only pick the program (the
    // colour is the uniform's business, and UploadUniforms records it).
    const auto applyProgramChoice = [this] {
        m_appliedFragment.m_colorMode = m_requestedFragment.m_colorMode;
        m_appliedFragment.m_arrayColor = m_requestedFragment.m_arrayColor;
        m_appliedFragment.m_alphaTest = m_requestedFragment.m_alphaTest;
    };
    // The active program already answers them; left stale, they would count as a change and
    // flush the main batcher on every draw.
    if (autoselect && !newProgram)
        applyProgramChoice();
    bool stateChanged = m_requestedRasterizer != m_appliedRasterizer ||
                        !(m_requestedDepthStencil == m_appliedDepthStencil) || !(m_requestedBlend == m_appliedBlend) ||
                        !(m_requestedFragment == m_appliedFragment);
    if (!stateChanged)
        stateChanged = m_pTextureMgr != nullptr && !m_pTextureMgr->AllTextureUnitsUpdated();
    // Nothing changed: no flush, no program work.
    const bool settled = active != nullptr && !stateChanged && !newProgram;
    if (!settled) {
        // What the main batcher holds was collected under the state about to be replaced.
        FlushDrawCallBatcher();
        if (newProgram) {
            IShaderProgram* program = m_pShaderMgr != nullptr ? m_pShaderMgr->CreateProgram(this, vs, fs) : nullptr;
            if (program == nullptr) {
                QOR_DRAW_LOG(eWarning, "<%s> Error setting default shader! vertexAttributes=%d colorMode=%d arrayColor=%d",
                             kSetupDrawName, int32(attributes), m_requestedFragment.m_colorMode,
                             int32(m_requestedFragment.m_arrayColor));
                return false;
            }
            applyProgramChoice();
            m_pShaderMgr->SetActiveProgramId(program->GetHandle());
        }
    }
    UpdateRasterizerState(false);
    UpdateDepthStencilState(false);
    UpdateBlendState(false);
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->UpdateAllTextureUnits(false);
    NotifyDraw(attributeMask);
    return true;
}

void COpenGLRenderer::UpdateUniformLocations(uint32 program)
{
    auto entry = m_uniformLocations.find(program);
    if (entry == m_uniformLocations.end()) {
        entry = m_uniformLocations.insert(pz::make_pair(program, TUniformLocations())).first;
        if (entry._M_node == nullptr) {
            QOR_DRAW_LOG(eWarning,
                         "<%s> UpdateUniformLocations failed, not enough memory to register uniform locations!",
                         PZ_FUNC_NAME);
            return;
        }
    }
    TUniformLocations& locations = entry->second;
    IGLFunctions& gl = GL();
    locations.transform = gl.glGetUniformLocation(program, "umTransfMatrix");
    locations.color = gl.glGetUniformLocation(program, "uvEnvColor");
    locations.sampler = gl.glGetUniformLocation(program, "usTexSampler");
    locations.pointSize = gl.glGetUniformLocation(program, "pointsize");
}

void COpenGLRenderer::UploadUniforms(IShaderManager* manager, bool programChanged)
{
    const uint32 handle = manager->GetActiveProgramId();
    const auto entry = m_uniformLocations.find(handle);
    if (entry == m_uniformLocations.end()) {
        QOR_DRAW_LOG(eWarning, "<%s> UploadUniforms failed, shader with handle %u has no registered uniform locations!",
                     PZ_FUNC_NAME, handle);
        return;
    }
    const TUniformLocations& locations = entry->second;
    if (m_matricesChanged || programChanged) {
        m_transform = TopMatrix(EMatrix_Model) * TopMatrix(EMatrix_View) * TopMatrix(EMatrix_Projection);
        // Also to -1: GL ignores it, and the matrix-changed flag is cleared either way.
        manager->UploadUniformMatrix4fv(locations.transform, 1, 0, m_transform.GetData());
        m_matricesChanged = false;
    }
    // The built-in programs always sample unit 0.
    if (programChanged && locations.sampler != -1)
        manager->UploadUniform1i(locations.sampler, 0);
    const TColor color = m_requestedFragment.m_color;
    if (locations.color != -1 && (programChanged || color != m_appliedFragment.m_color)) {
        manager->UploadUniform4f(locations.color, float(color.Red()) * kByteToUnit, float(color.Green()) * kByteToUnit,
                                 float(color.Blue()) * kByteToUnit, float(color.Alpha()) * kByteToUnit);
        m_appliedFragment.m_color = color;
    }
    // A program made active after the last pen change holds no size yet, so a change of
    // program sends it too.
    const float penWidth = GetPenWidth();
    if (locations.pointSize != -1 && (programChanged || !(penWidth == m_lastPointSize))) {
        manager->UploadUniform1f(locations.pointSize, penWidth);
        m_lastPointSize = penWidth;
    }
}

// A location of -1 is an attribute the program lacks (GL optimised it away): GL would refuse it.
void COpenGLRenderer::UploadAttribute(uint32 location, const IVertexShader::TAttributeUpload& upload)
{
    if (int32(location) < 0)
        return;
    GL().glVertexAttribPointer(location, upload.size, StorageTypeToGL(upload.type), GLboolean(upload.normalized),
                               upload.stride, upload.data);
}

void COpenGLRenderer::UploadShaderAttributes()
{
    const IShaderProgram* program = m_pShaderMgr != nullptr ? m_pShaderMgr->GetActiveProgram() : nullptr;
    if (program == nullptr)
        return;
    for (uint8 i = program->GetAttributeCount(); i-- > 0;) {
        if (i >= 8)
            continue;
        UploadAttribute(uint32(program->GetAttribute(i)->location), m_attributeUploads[i]);
    }
}

namespace {

void DrawIndexed(GLenum mode, int32 vertexCount, const uint16* indices, int32 indexCount)
{
    if (indices != nullptr && indexCount != 0)
        GL().glDrawElements(mode, indexCount, GL_UNSIGNED_SHORT, indices);
    else
        GL().glDrawArrays(mode, 0, vertexCount);
}

} // namespace

void COpenGLRenderer::DrawPoints(int32 vertexCount, const uint16* indices, int32 indexCount)
{
    DrawIndexed(GL_POINTS, vertexCount, indices, indexCount);
}

void COpenGLRenderer::DrawLines(int32 vertexCount, const uint16* indices, int32 indexCount)
{
    DrawIndexed(GL_LINES, vertexCount, indices, indexCount);
}

void COpenGLRenderer::DrawLineStrip(int32 vertexCount, const uint16* indices, int32 indexCount)
{
    DrawIndexed(GL_LINE_STRIP, vertexCount, indices, indexCount);
}

void COpenGLRenderer::DrawTriangles(int32 vertexCount, const uint16* indices, int32 indexCount)
{
    DrawIndexed(GL_TRIANGLES, vertexCount, indices, indexCount);
}

void COpenGLRenderer::DrawTriangleStrip(int32 vertexCount, const uint16* indices, int32 indexCount)
{
    DrawIndexed(GL_TRIANGLE_STRIP, vertexCount, indices, indexCount);
}

CThickLineRenderer* COpenGLRenderer::ThickLineRenderer()
{
    if (m_pThickLineRenderer == nullptr)
        m_pThickLineRenderer = new (std::nothrow) CThickLineRenderer(this);
    return m_pThickLineRenderer;
}

bool COpenGLRenderer::DrawThickLines(const TPolygonUnpacked_2D& polygon, TPrimitive primitive)
{
    if (!m_useThickLines || (primitive != EPrim_Lines && primitive != EPrim_LineStrip))
        return false;
    CThickLineRenderer* lines = ThickLineRenderer();
    if (lines == nullptr)
        return false;
    lines->SetLineWidth(GetPenWidth());
    if (primitive == EPrim_Lines)
        lines->DrawLines(polygon);
    else
        lines->DrawLineStrip(polygon);
    return true;
}

bool COpenGLRenderer::DrawThickLines(const IPackedPolygon& polygon, TPrimitive primitive)
{
    const uint32 position = polygon.GetPositionAttribute();
    if (!m_useThickLines || (primitive != EPrim_Lines && primitive != EPrim_LineStrip) || (position & 0xFF) != 2 ||
        ((position >> 8) & 0xFF) != ESto_Float || polygon.GetVertexSize() != 8)
        return false;
    CThickLineRenderer* lines = ThickLineRenderer();
    if (lines == nullptr)
        return false;
    lines->SetLineWidth(GetPenWidth());
    const CThickLineRenderer::TPositionPolygon positions(polygon.vertexCount, polygon.vertices, polygon.indexCount,
                                                         polygon.indices);
    if (primitive == EPrim_Lines)
        lines->DrawLines(positions);
    else
        lines->DrawLineStrip(positions);
    return true;
}

// 3D lines have no thick form: GL draws them at the clamped width.
bool COpenGLRenderer::DrawThickLines(const TPolygonUnpacked&, TPrimitive) { return false; }

template <class P> void COpenGLRenderer::DrawPolygon(const P& polygon, TPrimitive primitive)
{
    if (Positions(polygon) == nullptr || polygon.vertexCount == 0)
        return;
    const TStagedLayout layout = Layout(polygon);
    // While the main batcher draws its own collection it comes back here: draw at once.
    if (m_pMainBatcher == nullptr || !m_pMainBatcher->IsFlushing()) {
        if (DrawThickLines(polygon, primitive))
            return;
        // A pen beyond GL's range sent no width, so GL still has the last drawable pen's: lines
        // that stay GL lines get the widest GL draws, sent once. What is batched was collected at
        // the old one.
        if (m_useThickLines && !m_widestLineWidthSent && (primitive == EPrim_Lines || primitive == EPrim_LineStrip)) {
            FlushDrawCallBatcher();
            GL().glLineWidth(m_lineWidthRange[1]);
            m_widestLineWidthSent = true;
        }
        // Only the staged slots: the rest may point into an earlier draw's client memory.
        const uint32 attributeMask = (1u << layout.count) - 1;
        if (!SetupDraw(layout.attributes, attributeMask))
            return;
        if (m_batchIndex != -1) {
            if (m_drawCallBatches[std::size_t(m_batchIndex)].m_batcher->AddPolygon(polygon, primitive))
                return;
            // Declined (a line strip, too many vertices): the batch set nothing up, so the draw
            // is set up as one that matches no batch.
            m_batchIndex = -1;
            if (!SetupDrawState(layout.attributes, attributeMask))
                return;
        }
        if (DrawCallBatching() && m_pMainBatcher->AddPolygon(polygon, primitive))
            return;
    }
    for (uint8 i = 0; i < layout.count; ++i)
        m_attributeUploads[i] = layout.uploads[i];
    UploadShaderAttributes();
    DrawIndexed(PrimitiveToGL(primitive), polygon.vertexCount, polygon.indices, polygon.indexCount);
}

void COpenGLRenderer::DrawPoints(const IPackedPolygon& polygon) { DrawPolygon(polygon, EPrim_Points); }
void COpenGLRenderer::DrawPoints(const TPolygonUnpacked_2D& polygon) { DrawPolygon(polygon, EPrim_Points); }
void COpenGLRenderer::DrawPoints(const TPolygonUnpacked& polygon) { DrawPolygon(polygon, EPrim_Points); }
void COpenGLRenderer::DrawLines(const IPackedPolygon& polygon) { DrawPolygon(polygon, EPrim_Lines); }
void COpenGLRenderer::DrawLines(const TPolygonUnpacked_2D& polygon) { DrawPolygon(polygon, EPrim_Lines); }
void COpenGLRenderer::DrawLines(const TPolygonUnpacked& polygon) { DrawPolygon(polygon, EPrim_Lines); }
void COpenGLRenderer::DrawLineStrip(const IPackedPolygon& polygon) { DrawPolygon(polygon, EPrim_LineStrip); }
void COpenGLRenderer::DrawLineStrip(const TPolygonUnpacked_2D& polygon) { DrawPolygon(polygon, EPrim_LineStrip); }
void COpenGLRenderer::DrawLineStrip(const TPolygonUnpacked& polygon) { DrawPolygon(polygon, EPrim_LineStrip); }
void COpenGLRenderer::DrawTriangles(const IPackedPolygon& polygon) { DrawPolygon(polygon, EPrim_Triangles); }
void COpenGLRenderer::DrawTriangles(const TPolygonUnpacked_2D& polygon) { DrawPolygon(polygon, EPrim_Triangles); }
void COpenGLRenderer::DrawTriangles(const TPolygonUnpacked& polygon) { DrawPolygon(polygon, EPrim_Triangles); }
void COpenGLRenderer::DrawTriangleStrip(const IPackedPolygon& polygon) { DrawPolygon(polygon, EPrim_TriangleStrip); }
void COpenGLRenderer::DrawTriangleStrip(const TPolygonUnpacked_2D& polygon)
{
    DrawPolygon(polygon, EPrim_TriangleStrip);
}
void COpenGLRenderer::DrawTriangleStrip(const TPolygonUnpacked& polygon) { DrawPolygon(polygon, EPrim_TriangleStrip); }

void COpenGLRenderer::Draw(const TMeshDesc& mesh)
{
    const uint32 attributes = mesh.CustomAttributesUsed() ? uint32(EAttr_Other) : mesh.GetVertexAttributes();
    const uint8 count = mesh.attributeCount < TMeshDesc::kSlots ? mesh.attributeCount : TMeshDesc::kSlots;
    uint32 attributeMask = 0;
    for (uint8 i = 0; i < count; ++i) {
        if (mesh.attributes[i].buffer != kNoGLObject || mesh.attributes[i].upload.data != nullptr)
            attributeMask |= 1u << i;
    }
    // A mesh is never batched, so an open batch of equal state must not keep it from its set-up.
    if ((m_pMainBatcher == nullptr || !m_pMainBatcher->IsFlushing()) && !SetupDrawState(attributes, attributeMask))
        return;
    const IShaderProgram* program = m_pShaderMgr != nullptr ? m_pShaderMgr->GetActiveProgram() : nullptr;
    if (program == nullptr)
        return;
    const uint8 programAttributes = program->GetAttributeCount();
    for (uint8 n = programAttributes; n-- > 0;) {
        if (n >= TMeshDesc::kSlots)
            continue;
        const TAttributeDesc& attribute = mesh.attributes[n];
        if (attribute.buffer == kNoGLObject) {
            if (attribute.upload.data == nullptr)
                continue;
            // Client memory: the data pointer must not be read as an offset into a bound buffer.
            if (m_pTextureMgr != nullptr && m_pTextureMgr->GetActiveVertexBuffer() != kNoGLObject)
                ResetVertexBufferRendering();
        } else if (m_pTextureMgr == nullptr || m_pTextureMgr->GetActiveVertexBuffer() != attribute.buffer) {
            SetActiveVertexBuffer(attribute.buffer);
        }
        UploadAttribute(uint32(program->GetAttribute(n)->location), attribute.upload);
    }
    const GLenum mode = PrimitiveToGL(mesh.primitive);
    if (mesh.indexBuffer != kNoGLObject) {
        if (m_pTextureMgr == nullptr || m_pTextureMgr->GetActiveIndexBuffer() != mesh.indexBuffer)
            SetActiveIndexBuffer(mesh.indexBuffer);
        GL().glDrawElements(mode, mesh.indexCount, GL_UNSIGNED_SHORT, mesh.indices);
    } else if (mesh.indices != nullptr) {
        if (m_pTextureMgr != nullptr && m_pTextureMgr->GetActiveIndexBuffer() != kNoGLObject)
            ResetIndexBufferRendering();
        GL().glDrawElements(mode, mesh.indexCount, GL_UNSIGNED_SHORT, mesh.indices);
    } else {
        GL().glDrawArrays(mode, 0, mesh.vertexCount);
    }
    // No buffer stays bound, so the client-memory draws that follow need no unbinding.
    if (m_pTextureMgr != nullptr && m_pTextureMgr->GetActiveVertexBuffer() != kNoGLObject)
        ResetVertexBufferRendering();
    if (m_pTextureMgr != nullptr && m_pTextureMgr->GetActiveIndexBuffer() != kNoGLObject)
        ResetIndexBufferRendering();
}

} // namespace renderer
