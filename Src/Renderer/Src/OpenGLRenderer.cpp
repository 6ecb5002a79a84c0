// The OpenGL back end's state: construction, the GL environment, the four lazy state updates,
// clears, viewport, pen, framebuffer binding and texture units; and ProduceModule, which makes it.
#include <Platform/Strings/DString.h>
#include <Renderer/GLFunctions.h>
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/ShaderManager.h>
#include <Renderer/TextureManager.h>
#include <Renderer/ThickLineRenderer.h>

#include <utility>

// Desktop GL only; the ES headers lack it.
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif

namespace renderer {

// Keeps the state callers request apart from the state last sent to GL, and turns the difference
// into GL calls when a draw or a clear needs it. Each Update method compares a requested record
// with its applied twin, sends what differs and copies it over, so the applied records must stay
// true to GL; force resends everything when they cannot be relied on. SetupDrawState runs the
// rasterizer, depth-stencil and blend updates before geometry is drawn, and Clear runs the clear
// and rasterizer ones. Viewport, pen width and framebuffer go to GL directly, the last two after
// flushing collected draws, which belong to the old setting.
IRenderer* IRenderer::ProduceModule(pz::function<bool> isRenderThread)
{
    COpenGLRenderer* renderer = new COpenGLRenderer;
    if (renderer == nullptr)
        return nullptr;
    // A renderer whose Init fails is destroyed here, so the caller receives either an initialised
    // object or null.
    if (!renderer->Init(isRenderThread)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

namespace {

void Switch(GLenum cap, bool on)
{
    if (on)
        GL().glEnable(cap);
    else
        GL().glDisable(cap);
}

// Bits 0 to 3 are red, green, blue and alpha, so 0x7 writes colour and leaves destination alpha
// alone. Nothing is recorded here: a caller must store the mask in m_appliedBlend itself.
void SendColorMask(uint8 mask)
{
    GL().glColorMask(GLboolean(mask & 1), GLboolean((mask >> 1) & 1), GLboolean((mask >> 2) & 1),
                     GLboolean((mask >> 3) & 1));
}

// Without it a desktop compatibility context ignores gl_PointSize and every point is 1 px; ES
// always takes the shader's size.
void EnableProgramPointSize()
{
    if (!GL().IsOpenGLES())
        GL().glEnable(GL_PROGRAM_POINT_SIZE);
}

} // namespace

COpenGLRenderer::COpenGLRenderer() = default;

COpenGLRenderer::~COpenGLRenderer()
{
    // Releasing textures makes GL calls, which need the thread that holds the context, so on
    // another thread both steps are skipped.
    if (m_pTextureMgr != nullptr && IsRenderThread()) {
        m_pTextureMgr->CleanAllObjects(true);
        m_pTextureMgr->DeleteRegisteredObjects();
    }
    delete m_pThickLineRenderer;
    m_pThickLineRenderer = nullptr;
    m_renderBuffers.clear();
    m_uniformLocations.clear();
}

IShaderManager* COpenGLRenderer::GetShaderManager() const { return m_pShaderMgr; }

GLenum COpenGLRenderer::ComparisonToGL(TComparison comparison)
{
    static const GLenum kTable[] = {GL_NEVER, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL};
    // The unsigned cast turns a negative value into a huge one, so a single test guards both ends
    // of the table. The table is indexed by the enum's number: 2 gives GL_LEQUAL, while 7 and
    // above give GL_ALWAYS.
    return uint32(comparison) < 7 ? kTable[comparison] : GLenum(GL_ALWAYS);
}

GLenum COpenGLRenderer::StencilActionToGL(TStencilAction action)
{
    static const GLenum kTable[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    // The entries must stay in the enum's numeric order. A value outside 0 to 7 becomes GL_KEEP,
    // which leaves the stencil contents untouched.
    return uint32(action) < 8 ? kTable[action] : GLenum(GL_KEEP);
}

GLenum COpenGLRenderer::BlendFactorToGL(TBlendFactorMode factor)
{
    static const GLenum kTable[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_CONSTANT_COLOR,
                                    GL_ONE_MINUS_CONSTANT_COLOR};
    // The last two of the 13 entries read the constant set by glBlendColor. An unknown factor
    // becomes GL_ZERO, which removes its term from the blend sum.
    return uint32(factor) < 13 ? kTable[factor] : GLenum(GL_ZERO);
}

GLenum COpenGLRenderer::BlendOperationToGL(TBlendOperation operation)
{
    switch (operation) {
    case EBlendOp_Subtract:
        return GL_FUNC_SUBTRACT;
    case EBlendOp_ReverseSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    default:
        return GL_FUNC_ADD;
    }
}

GLenum COpenGLRenderer::CullModeToGL(TCullMode mode)
{
    switch (mode) {
    case ECull_Front:
        return GL_FRONT;
    case ECull_Back:
        return GL_BACK;
    default:
        // Every mode other than front or back culls both faces: triangles then vanish, while
        // points and lines are still drawn.
        return GL_FRONT_AND_BACK;
    }
}

// Needs a current GL context with the host's screen framebuffer bound, because the binding found
// here is what BindFramebuffer later restores for id 0xFFFFFFFF.
void COpenGLRenderer::SetDefaultEnvironment()
{
    // The zero start matters: if the query writes nothing, the count still ends up as 8.
    GLint units = 0;
    GL().glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // ES 2.0 guarantees 8; a GL that answers fewer still gets the engine's fixed unit plan.
    m_textureUnitCount = units < 8 ? 8 : units;
    GL().glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, m_lineWidthRange);
    m_widestLineWidthSent = false;
    GLint framebuffer = 0;
    GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    m_screenFramebuffer = uint32(framebuffer);
    if (m_pTextureMgr != nullptr) {
        m_pTextureMgr->SetTextureUnitsCount(uint32(m_textureUnitCount));
        m_pTextureMgr->SetActiveTextureUnit(0);
    }
    // Names hold no spaces, so a plain search finds the OES and the EXT extension alike.
    const GLubyte* names = GL().glGetString(GL_EXTENSIONS);
    const pz::StringA extensions(names != nullptr ? reinterpret_cast<const char*>(names) : "");
    m_packedDepthStencil = extensions.Find("packed_depth_stencil") >= 0;
    m_useSmallAtlasTextures = false;
    EnableProgramPointSize();
}

// Returns whether a GL call was made. The on/off switches are compared every time, but their
// details only while the requested test is on. A detail changed while the test is off stays
// different from the applied record and goes out later: turn depth testing off, change the
// comparison from less to greater, and glDepthFunc is sent only with the update that turns testing
// back on.
bool COpenGLRenderer::UpdateDepthStencilState(bool force)
{
    const TDepthStencilState& r = m_requestedDepthStencil;
    TDepthStencilState& a = m_appliedDepthStencil;
    bool called = false;
    if (force || r.m_depthTestOn != a.m_depthTestOn) {
        Switch(GL_DEPTH_TEST, r.m_depthTestOn);
        a.m_depthTestOn = r.m_depthTestOn;
        called = true;
    }
    // With the depth test disabled GL neither tests nor writes depth, so draws do not need the
    // mask then. glClear does obey it, which is why Clear sends it separately.
    if (force || (r.m_depthTestOn && r.m_depthWriteMask != a.m_depthWriteMask)) {
        GL().glDepthMask(GLboolean(r.m_depthWriteMask));
        a.m_depthWriteMask = r.m_depthWriteMask;
        called = true;
    }
    if (force || (r.m_depthTestOn && r.m_depthComparison != a.m_depthComparison)) {
        GL().glDepthFunc(ComparisonToGL(r.m_depthComparison));
        a.m_depthComparison = r.m_depthComparison;
        called = true;
    }
    if (force || r.m_stencilTestOn != a.m_stencilTestOn) {
        Switch(GL_STENCIL_TEST, r.m_stencilTestOn);
        a.m_stencilTestOn = r.m_stencilTestOn;
        called = true;
    }
    // glStencilFunc takes comparison, reference and read mask together, so a change in one resends
    // all three, and all three must be recorded.
    const bool functionChanged = r.m_stencilComparison != a.m_stencilComparison ||
                                 r.m_stencilReference != a.m_stencilReference ||
                                 r.m_stencilReadMask != a.m_stencilReadMask;
    if (force || (r.m_stencilTestOn && functionChanged)) {
        GL().glStencilFunc(ComparisonToGL(r.m_stencilComparison), GLint(r.m_stencilReference),
                           GLuint(r.m_stencilReadMask));
        a.m_stencilComparison = r.m_stencilComparison;
        a.m_stencilReference = r.m_stencilReference;
        a.m_stencilReadMask = r.m_stencilReadMask;
        called = true;
    }
    if (force || (r.m_stencilTestOn && r.m_stencilWriteMask != a.m_stencilWriteMask)) {
        GL().glStencilMask(GLuint(r.m_stencilWriteMask));
        a.m_stencilWriteMask = r.m_stencilWriteMask;
        called = true;
    }
    const bool actionsChanged =
        r.m_stencilFail != a.m_stencilFail || r.m_depthFail != a.m_depthFail || r.m_pass != a.m_pass;
    if (force || (r.m_stencilTestOn && actionsChanged)) {
        GL().glStencilOp(StencilActionToGL(r.m_stencilFail), StencilActionToGL(r.m_depthFail),
                         StencilActionToGL(r.m_pass));
        a.m_stencilFail = r.m_stencilFail;
        a.m_depthFail = r.m_depthFail;
        a.m_pass = r.m_pass;
        called = true;
    }
    return called;
}

// Follows the same scheme as the depth-stencil update: factors, equations and the constant colour
// wait until blending is requested, and their applied copies keep describing what GL really holds.
bool COpenGLRenderer::UpdateBlendState(bool force)
{
    const TBlendState& r = m_requestedBlend;
    TBlendState& a = m_appliedBlend;
    bool called = false;
    if (force || r.m_blendingOn != a.m_blendingOn) {
        Switch(GL_BLEND, r.m_blendingOn);
        a.m_blendingOn = r.m_blendingOn;
        called = true;
    }
    // The colour mask limits every write, blended or not.
    if (force || r.m_colorMask != a.m_colorMask) {
        SendColorMask(r.m_colorMask);
        a.m_colorMask = r.m_colorMask;
        called = true;
    }
    const bool factorsChanged = r.m_srcRGB != a.m_srcRGB || r.m_dstRGB != a.m_dstRGB ||
                                r.m_srcAlpha != a.m_srcAlpha || r.m_dstAlpha != a.m_dstAlpha;
    // Colour and alpha factors travel in one call, so the four are compared, sent and recorded as
    // a group.
    if (force || (r.m_blendingOn && factorsChanged)) {
        GL().glBlendFuncSeparate(BlendFactorToGL(r.m_srcRGB), BlendFactorToGL(r.m_dstRGB),
                                 BlendFactorToGL(r.m_srcAlpha), BlendFactorToGL(r.m_dstAlpha));
        a.m_srcRGB = r.m_srcRGB;
        a.m_dstRGB = r.m_dstRGB;
        a.m_srcAlpha = r.m_srcAlpha;
        a.m_dstAlpha = r.m_dstAlpha;
        called = true;
    }
    if (force || (r.m_blendingOn && (r.m_opRGB != a.m_opRGB || r.m_opAlpha != a.m_opAlpha))) {
        GL().glBlendEquationSeparate(BlendOperationToGL(r.m_opRGB), BlendOperationToGL(r.m_opAlpha));
        a.m_opRGB = r.m_opRGB;
        a.m_opAlpha = r.m_opAlpha;
        called = true;
    }
    // Exact float comparison: a NaN always counts as changed.
    bool colorChanged = false;
    for (int i = 0; i < 4; ++i)
        colorChanged = colorChanged || !(r.m_blendColor[i] == a.m_blendColor[i]);
    if (force || (r.m_blendingOn && colorChanged)) {
        GL().glBlendColor(r.m_blendColor[0], r.m_blendColor[1], r.m_blendColor[2], r.m_blendColor[3]);
        for (int i = 0; i < 4; ++i)
            a.m_blendColor[i] = r.m_blendColor[i];
        called = true;
    }
    return called;
}

bool COpenGLRenderer::UpdateRasterizerState(bool force)
{
    const TRasterizerState& r = m_requestedRasterizer;
    TRasterizerState& a = m_appliedRasterizer;
    bool called = false;
    if (force || r.m_cullingOn != a.m_cullingOn) {
        Switch(GL_CULL_FACE, r.m_cullingOn);
        a.m_cullingOn = r.m_cullingOn;
        called = true;
    }
    // Cull mode and winding wait while culling is off. Code that depends on the winding without
    // culling, such as a shader reading gl_FrontFacing, would see the last one sent.
    if (force || (r.m_cullingOn && r.m_cullMode != a.m_cullMode)) {
        GL().glCullFace(CullModeToGL(r.m_cullMode));
        a.m_cullMode = r.m_cullMode;
        called = true;
    }
    if (force || (r.m_cullingOn && r.m_frontFaceCCW != a.m_frontFaceCCW)) {
        GL().glFrontFace(r.m_frontFaceCCW ? GL_CCW : GL_CW);
        a.m_frontFaceCCW = r.m_frontFaceCCW;
        called = true;
    }
    // Depth bias has no switch of its own: a pair of zeros means off. Going from 0, 0 to 1, 2
    // sends the offset and enables it; going back only disables it. The zeros are recorded even
    // though GL keeps 1, 2, which is harmless because the next non-zero pair differs from zero and
    // is sent again.
    if (force || !(r.m_depthBiasFactor == a.m_depthBiasFactor) || !(r.m_depthBiasUnits == a.m_depthBiasUnits)) {
        if (r.m_depthBiasFactor == 0.0f && r.m_depthBiasUnits == 0.0f) {
            GL().glDisable(GL_POLYGON_OFFSET_FILL);
        } else {
            GL().glPolygonOffset(r.m_depthBiasFactor, r.m_depthBiasUnits);
            GL().glEnable(GL_POLYGON_OFFSET_FILL);
        }
        a.m_depthBiasFactor = r.m_depthBiasFactor;
        a.m_depthBiasUnits = r.m_depthBiasUnits;
        called = true;
    }
    if (force || r.m_scissorOn != a.m_scissorOn) {
        Switch(GL_SCISSOR_TEST, r.m_scissorOn);
        a.m_scissorOn = r.m_scissorOn;
        called = true;
    }
    const bool rectangleChanged = r.m_scissorLeft != a.m_scissorLeft || r.m_scissorTop != a.m_scissorTop ||
                                  r.m_scissorRight != a.m_scissorRight || r.m_scissorBottom != a.m_scissorBottom;
    if (force || (r.m_scissorOn && rectangleChanged)) {
        // The stored edges become an origin and a size: left 10 and right 110 give a width of 100.
        // The top value is passed unchanged as GL's y, which counts upwards from the bottom of the
        // window. Right and bottom must not be less than left and top, since GL rejects a negative
        // size.
        GL().glScissor(r.m_scissorLeft, r.m_scissorTop, r.m_scissorRight - r.m_scissorLeft,
                       r.m_scissorBottom - r.m_scissorTop);
        a.m_scissorLeft = r.m_scissorLeft;
        a.m_scissorTop = r.m_scissorTop;
        a.m_scissorRight = r.m_scissorRight;
        a.m_scissorBottom = r.m_scissorBottom;
        called = true;
    }
    if (force || r.m_ditherOn != a.m_ditherOn) {
        Switch(GL_DITHER, r.m_ditherOn);
        a.m_ditherOn = r.m_ditherOn;
        called = true;
    }
    // The host may have turned program point size off between frames.
    if (force)
        EnableProgramPointSize();
    return called;
}

bool COpenGLRenderer::UpdateClearState(bool force)
{
    const TClearState& r = m_requestedClear;
    TClearState& a = m_appliedClear;
    bool called = false;
    // glClear obeys the colour mask, so it is brought up to date here too. Recording it in the
    // blend state's applied copy keeps UpdateBlendState from sending it a second time.
    if (force || m_requestedBlend.m_colorMask != m_appliedBlend.m_colorMask) {
        SendColorMask(m_requestedBlend.m_colorMask);
        m_appliedBlend.m_colorMask = m_requestedBlend.m_colorMask;
        called = true;
    }
    if (force || r.m_clearColor != a.m_clearColor) {
        const TColor c = r.m_clearColor;
        // GL takes clear channels as floats, so each byte is scaled on its own; the comparison
        // above works on the whole packed colour.
        GL().glClearColor(float(c.Red()) * kByteToUnit, float(c.Green()) * kByteToUnit, float(c.Blue()) * kByteToUnit,
                          float(c.Alpha()) * kByteToUnit);
        a.m_clearColor = c;
        called = true;
    }
    if (force || !(r.m_depthClearValue == a.m_depthClearValue)) {
        GL().glClearDepthf(r.m_depthClearValue);
        a.m_depthClearValue = r.m_depthClearValue;
        called = true;
    }
    if (force || r.m_stencilClearValue != a.m_stencilClearValue) {
        GL().glClearStencil(r.m_stencilClearValue);
        a.m_stencilClearValue = r.m_stencilClearValue;
        called = true;
    }
    return called;
}

// glClear writes only through the write masks GL holds, so a depth or stencil clear sends the
// requested mask first: after a draw with depth writes off the clear would otherwise do nothing.
void COpenGLRenderer::Clear(GLbitfield mask)
{
    // Collected draws were issued before this clear and must reach the framebuffer first; drawn
    // later, they would appear on top of the cleared image.
    FlushDrawCallBatcher();
    UpdateClearState(false);
    // The scissor rectangle limits glClear, so a pending scissor change has to reach GL before the
    // clear.
    UpdateRasterizerState(false);
    TDepthStencilState& a = m_appliedDepthStencil;
    const TDepthStencilState& r = m_requestedDepthStencil;
    // Only the write masks are sent, not the full depth-stencil state, because glClear ignores the
    // tests and their functions. Updating the applied copy lets the next draw skip the same call.
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0 && r.m_depthWriteMask != a.m_depthWriteMask) {
        GL().glDepthMask(GLboolean(r.m_depthWriteMask));
        a.m_depthWriteMask = r.m_depthWriteMask;
    }
    if ((mask & GL_STENCIL_BUFFER_BIT) != 0 && r.m_stencilWriteMask != a.m_stencilWriteMask) {
        GL().glStencilMask(GLuint(r.m_stencilWriteMask));
        a.m_stencilWriteMask = r.m_stencilWriteMask;
    }
    GL().glClear(mask);
}

void COpenGLRenderer::ClearColorBuffer() { Clear(GL_COLOR_BUFFER_BIT); }

void COpenGLRenderer::ClearDepthBuffer() { Clear(GL_DEPTH_BUFFER_BIT); }

void COpenGLRenderer::ClearStencilBuffer() { Clear(GL_STENCIL_BUFFER_BIT); }

void COpenGLRenderer::ClearBuffers() { Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

void COpenGLRenderer::SetViewport(int32 x, int32 y, int32 width, int32 height)
{
    CRenderer::SetViewport(x, y, width, height);
    // Always sent: the host may have moved GL's viewport behind the core's record.
    GL().glViewport(x, y, width, height);
}

// The 0.01 margin lets a width that equals GL's maximum up to rounding still be a GL line.
void COpenGLRenderer::SetPenWidth(float width)
{
    // Raises the width to GL's minimum. A NaN fails the comparison and also becomes the minimum.
    const float w = width > m_lineWidthRange[0] ? width : m_lineWidthRange[0];
    // With a range of 1 to 8, a width of 8.005 is below 8.01 and is sent to GL, while 9 switches
    // to thick lines. The flush comes before glLineWidth so that lines already collected keep
    // their old width.
    if (m_lineWidthRange[1] + 0.01f > w) {
        FlushDrawCallBatcher();
        GL().glLineWidth(w);
        m_useThickLines = false;
        m_widestLineWidthSent = false;
    } else {
        // No width is sent here. DrawPolygon hands suitable 2D lines to the thick-line renderer,
        // and sends GL's widest width once for lines that remain GL lines.
        m_useThickLines = true;
    }
    // The width is kept even above GL's maximum, so 9 stays 9 and is not cut to 8.
    m_penWidth = w;
}

// Asks GL for the live binding, so it also sees one made by the host, unlike m_screenFramebuffer,
// which holds the binding found at set-up.
uint32 COpenGLRenderer::GetSystemActiveFrameBuffer()
{
    GLint framebuffer = 0;
    GL().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    return uint32(framebuffer);
}

void COpenGLRenderer::BindFramebuffer(uint32 id)
{
    FlushDrawCallBatcher();
    // This replacement must come before the test for 0: if the framebuffer saved at set-up was 0,
    // the next step still has to turn it into the host's default object.
    if (id == 0xFFFFFFFF)
        id = m_screenFramebuffer;
    // The host draws into its own framebuffer object, which plays the part of framebuffer 0.
    if (id == 0)
        id = GL().DefaultFramebufferObject();
    GL().glBindFramebuffer(GL_FRAMEBUFFER, id);
}

void COpenGLRenderer::SetActiveTextureUnit(uint32 unit)
{
    // The signed cast rejects huge values such as 0xFFFFFFFF, which becomes -1. With 8 units, 0 to
    // 7 pass and other values are ignored silently.
    if (m_pTextureMgr != nullptr && int32(unit) >= 0 && int32(unit) < m_textureUnitCount)
        m_pTextureMgr->SetActiveTextureUnit(unit);
}

// Sends the unit straight to GL without a range check or a record; unit 3 selects GL_TEXTURE0 + 3.
void COpenGLRenderer::UpdateActiveTextureUnit(uint32 unit) { GL().glActiveTexture(GL_TEXTURE0 + unit); }

// The host may have set its own line width between frames.
void COpenGLRenderer::LoadDefaultState()
{
    CRenderer::LoadDefaultState();
    // Clearing the flag makes DrawPolygon send the widest width again for the next GL line drawn
    // with a pen beyond the range.
    m_widestLineWidthSent = false;
}

// Pass false when the GL names are no longer valid, as after a lost context: the records are
// dropped without any GL call. Passing true needs a current context. Either way the uniform
// locations are forgotten, and UploadUniforms only logs a warning for a program until
// UpdateUniformLocations registers it again.
void COpenGLRenderer::ClearOpenGLObjects(bool deleteGLObjects)
{
    m_uniformLocations.clear();
    m_widestLineWidthSent = false;
    if (deleteGLObjects) {
        for (const auto& buffer : m_renderBuffers) {
            // glDeleteRenderbuffers reads names through a pointer, so the map key is copied into a
            // GLuint first.
            const GLuint id = buffer.first;
            GL().glDeleteRenderbuffers(1, &id);
        }
    }
    m_renderBuffers.clear();
}

} // namespace renderer
