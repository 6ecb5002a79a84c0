#pragma once
// renderer::COpenGLRenderer: the OpenGL ES 2.0 back end under the renderer core. It turns the
// core's requested state blocks into GL calls, sending only what differs from the applied copies
// (what GL last received), and keeps the few GL facts of its own: the unit count, the line width
// range, the screen framebuffer and the render buffers it made. Every GL call goes through GL().
#include <Platform/STL/map.h>
#include <qopengl.h>
#include <Renderer/DefaultShaders.h>
#include <Renderer/IVertexShader.h>
#include <Renderer/Renderer.h>

namespace renderer {

class CThickLineRenderer;

// GL's format and type for pixel transfers of a colour format; false, both untouched, for a value
// outside the table.
bool GetGLColorFormatType(IRenderer::TColorFormat format, uint32& glFormat, uint32& glType);
// What glTexImage2D receives as internal format; GL_RGBA for a value outside the table.
uint32 GetGLColorInternalFormat(IRenderer::TColorFormat format);
// GL's texture wrap mode; GL_REPEAT for a value outside the table.
GLenum WrapToGL(IRenderer::TWrapType wrap);

class COpenGLRenderer : public CRenderer {
public:
    // The uniform locations of one built-in program; -1 until fetched or when it has none.
    struct TUniformLocations {
        int32 transform = -1;
        int32 color = -1;
        int32 sampler = -1;
        int32 pointSize = -1;
    };

    // No GL call.
    COpenGLRenderer();
    // Releases the GL objects of the GPU object manager only on the render thread.
    ~COpenGLRenderer() override;

    IShaderManager* GetShaderManager() const override;
    using CRenderer::SetViewport;
    // Records the viewport in the core and sets the GL viewport on every call.
    void SetViewport(int32 x, int32 y, int32 width, int32 height) override;
    // Ignored at or above the unit count.
    void SetActiveTextureUnit(uint32 unit) override;

    void SetScreenFramebuffer(uint32 id) override { m_screenFramebuffer = id; }
    // 0xFFFFFFFF binds the screen framebuffer, and framebuffer 0 is the host's default one.
    void BindFramebuffer(uint32 id) override;
    uint32 GetScreenFramebuffer() override { return m_screenFramebuffer; }
    uint32 GetSystemActiveFrameBuffer() override;

    // Each draws what is batched, brings the clear values and the rasterizer state (the scissor)
    // into GL and clears the bound framebuffer.
    void ClearColorBuffer() override;
    void ClearDepthBuffer() override;
    void ClearStencilBuffer() override;
    void ClearBuffers() override;

    // Widths GL cannot draw as lines switch to the thick-line renderer.
    void SetPenWidth(float width) override;
    float GetPenWidth() const override { return m_penWidth; }
    bool UseSmallAtlasTextures() override { return m_useSmallAtlasTextures; }

    // Reads the GL limits, the screen framebuffer and the extensions once, from Init.
    void SetDefaultEnvironment() override;
    void ClearOpenGLObjects(bool deleteGLObjects) override;
    void LoadDefaultState() override;
    bool UpdateRasterizerState(bool force) override;
    bool UpdateDepthStencilState(bool force) override;
    bool UpdateBlendState(bool force) override;
    bool UpdateClearState(bool force) override;
    void UpdateActiveTextureUnit(uint32 unit) override;

    // Textures, buffers, framebuffers, render buffers, read-back and the draw path.
    uint32 LoadTexture(const TTextureParam& param, const pz::StringW* path, TImageFileFormat format,
                       pz::Offscreen::PColorDepth depth) override;
    uint32 LoadTexture(const TTextureParam& param, pz::Stream* stream, TImageFileFormat format,
                       pz::Offscreen::PColorDepth depth) override;
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen* image) override;
    uint32 LoadTexture(const TTextureParam& param, const void** layers) override;
    void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void* pixels) override;
    // Copies rect of the active framebuffer, with the batcher's draws (as a switch of framebuffer
    // draws them), into the 2D texture at its origin; the caller's texture bindings stay. Not an
    // operation of the drawing interface, whose slots are fixed: reached through
    // Renderer/FramebufferCopy.h.
    bool CopyFramebufferToTexture(uint32 texture, const pz::Envelope<int32>& rect);
    uint32 CreateDepthBuffer(int32 width, int32 height) override;
    uint32 CreateStencilBuffer(int32 width, int32 height) override;
    uint32 CreateDepthStencilBuffer(int32 width, int32 height, uint32& stencil) override;
    bool DeleteRenderBuffer(uint32 id) override;
    uint32 CreateFramebuffer(const TFramebufferParam& param) override;
    uint32 CreateVertexBuffer(const void* data, uint32 size) override;
    uint32 CreateIndexBuffer(const void* data, uint32 size) override;
    void DrawPoints(const IPackedPolygon& polygon) override;
    void DrawPoints(const TPolygonUnpacked_2D& polygon) override;
    void DrawPoints(const TPolygonUnpacked& polygon) override;
    void DrawLines(const IPackedPolygon& polygon) override;
    void DrawLines(const TPolygonUnpacked_2D& polygon) override;
    void DrawLines(const TPolygonUnpacked& polygon) override;
    void DrawLineStrip(const IPackedPolygon& polygon) override;
    void DrawLineStrip(const TPolygonUnpacked_2D& polygon) override;
    void DrawLineStrip(const TPolygonUnpacked& polygon) override;
    void DrawTriangles(const IPackedPolygon& polygon) override;
    void DrawTriangles(const TPolygonUnpacked_2D& polygon) override;
    void DrawTriangles(const TPolygonUnpacked& polygon) override;
    void DrawTriangleStrip(const IPackedPolygon& polygon) override;
    void DrawTriangleStrip(const TPolygonUnpacked_2D& polygon) override;
    void DrawTriangleStrip(const TPolygonUnpacked& polygon) override;
    void Draw(const TMeshDesc& mesh) override;
    bool ReadPixels(const pz::Envelope<int32>& rect, TColorFormat format, void* pixels) override;
    void BindTexture(TTextureType type, uint32 id) override;
    bool ReleaseTexture(uint32 id) override;
    uint32 CreateTexture(const TTextureParam& param) override;
    bool LoadTextureLayer(const TTextureParam& param, uint32 layer, const void* pixels) override;
    void SetTextureWrapping(const TTextureParam& param) override;
    void SetTextureFiltering(const TTextureParam& param) override;
    void UploadAttribute(uint32 location, const IVertexShader::TAttributeUpload& upload) override;
    uint32 LoadFramebuffer(const TFramebufferParam& param) override;
    bool ReleaseFramebuffer(uint32 id) override;
    void BindVBO(EVBOType type, uint32 id) override;
    bool ReleaseVBO(uint32 id) override;
    uint32 CreateVBO(EVBOType type, const void* data, uint32 size) override;
    void UpdateVBO(uint32 id, EVBOType type, const void* data, uint32 offset, uint32 size) override;
    void UpdateUniformLocations(uint32 program) override;
    void UploadUniforms(IShaderManager* manager, bool programChanged) override;

    // The draw path's own steps. SetupDraw brings state and program up to date for a draw of
    // these attribute kinds (TVertexAttributeKind bits), or leaves them to the open named batch it
    // matched (m_batchIndex); false drops the draw. attributeMask goes to the shader manager's
    // NotifyDraw: bit i enables the program's attribute i, 0 all of them.
    bool SetupDraw(uint32 attributes, uint32 attributeMask);
    // The attribute pointers of the active program from m_attributeUploads; none without one.
    void UploadShaderAttributes();
    // The built-in fragment shader for the requested colour mode and the draw's colour bit.
    TDefaultFragmentShader GetDefaultFragmentShader(uint32 attributes) const;
    // glDrawElements over the 16-bit client indices when there are any, else glDrawArrays.
    void DrawPoints(int32 vertexCount, const uint16* indices, int32 indexCount);
    void DrawLines(int32 vertexCount, const uint16* indices, int32 indexCount);
    void DrawLineStrip(int32 vertexCount, const uint16* indices, int32 indexCount);
    void DrawTriangles(int32 vertexCount, const uint16* indices, int32 indexCount);
    void DrawTriangleStrip(int32 vertexCount, const uint16* indices, int32 indexCount);

    // GL's enumerants for the renderer's; a value outside a table takes its last row.
    static GLenum ComparisonToGL(TComparison comparison);
    static GLenum StencilActionToGL(TStencilAction action);
    static GLenum BlendFactorToGL(TBlendFactorMode factor);
    static GLenum BlendOperationToGL(TBlendOperation operation);
    static GLenum CullModeToGL(TCullMode mode);
    static GLenum StorageTypeToGL(uint8 type);
    static GLenum PrimitiveToGL(TPrimitive primitive);
    // 0 for a type above 3, which makes no GL call.
    static uint32 TextureTargetToGL(TTextureType type);
    // A new render-buffer name, recorded in m_renderBuffers; nothing bound.
    uint32 CreateRenderBuffer();
    // ReadPixels of the RGB formats where GL reads RGBA bytes only (OpenGL ES).
    void ReadPixelsAsRGBA(const pz::Envelope<int32>& rect, TColorFormat format, void* pixels);

protected:
    // A colour byte to a unit float, for the clear colour and the colour uniform alike: two float
    // steps below 1/255, so that a byte of 255 becomes 0.99999982, not 1.0.
    static constexpr float kByteToUnit = 0.0039215679f;

    // glClear after the batch, the clear values and the rasterizer state; the write masks of the
    // buffers in mask go out first when GL holds others.
    void Clear(GLbitfield mask);
    // SetupDraw past the batch matching: state, program, texture units, attribute arrays and
    // uniforms. Also for a draw that no batch may take (a mesh, or a polygon the matched batch
    // declined), which must not be left to a batch.
    bool SetupDrawState(uint32 attributes, uint32 attributeMask);
    // The one sequence of the fifteen polygon draws.
    template <class P> void DrawPolygon(const P& polygon, TPrimitive primitive);
    // Hands a 2D line or line strip to the thick-line renderer; false when it is to be a GL line.
    bool DrawThickLines(const TPolygonUnpacked_2D& polygon, TPrimitive primitive);
    bool DrawThickLines(const IPackedPolygon& polygon, TPrimitive primitive);
    bool DrawThickLines(const TPolygonUnpacked& polygon, TPrimitive primitive);
    CThickLineRenderer* ThickLineRenderer();
    // A recorded render buffer with storage of the format; leaves no render buffer bound.
    uint32 CreateRenderBufferStorage(GLenum internalFormat, int32 width, int32 height);

    pz::map<uint32, TUniformLocations> m_uniformLocations;
    int32 m_textureUnitCount = 0;
    CThickLineRenderer* m_pThickLineRenderer = nullptr;
    float m_lineWidthRange[2] = {1.0f, 1.0f};
    bool m_useThickLines = false;
    bool m_widestLineWidthSent = false; // GL holds m_lineWidthRange[1] for a pen beyond it
    IVertexShader::TAttributeUpload m_attributeUploads[8] = {};
    uint32 m_screenFramebuffer = 0;
    int32 m_batchIndex = -1;
    float m_lastPointSize = 0.0f;
    bool m_packedDepthStencil = false;
    bool m_useSmallAtlasTextures = false;
    pz::map<uint32, uint32> m_renderBuffers;
};

} // namespace renderer
