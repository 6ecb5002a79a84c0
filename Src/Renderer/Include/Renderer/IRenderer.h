#pragma once
// renderer::IRenderer: the one drawing interface of the engine, with the enumerations and the
// records its callers share (colour formats, texture, framebuffer and mesh descriptions, polygons
// in separate arrays) and the registry through which the API canvas hands its current renderer
// to application callbacks.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Types.h>
#include <Platform/Utils/PipelineOperations.h>
#include <Renderer/IVertexShader.h>
#include <Renderer/PackedPolygon.h>
#include <Renderer/RendererTypes.h>

namespace pz {
class Stream;
class StringW;
} // namespace pz

namespace renderer {

class IFontRenderer;
class IRenderingListener;
class IShaderManager;
class ITextureAtlas;

class IRenderer : public pz::IPipelineOperations, public pzAlloc {
public:
    // Bits 12-15 hold the channel count, bits 4-11 the bits per pixel, bits 0-3 tell formats of
    // equal channels and size apart.
    enum TColorFormat : int32 {
        EClr_A8 = 0x1080,
        EClr_R16F = 0x1100,
        EClr_R32F = 0x1200,
        EClr_RG16_8_8 = 0x2100,
        EClr_RG32F = 0x2200,
        EClr_RG64F = 0x2400,
        EClr_L8 = 0x3080,
        EClr_RGB16_5_6_5 = 0x3100,
        EClr_RGB24_8_8_8 = 0x3180,
        EClr_RGBA16_4_4_4_4 = 0x4100,
        EClr_RGBA16_5_5_5_1 = 0x4101,
        EClr_LA16_8_8 = 0x4102,
        EClr_RGBA32_8_8_8_8 = 0x4200,
    };

    enum TTextureType : int32 { ETex_2D = 0, ETex_CubeMap = 1, ETex_2DArray = 2, ETex_3D = 3 };

    // The back end treats every non-zero value as linear.
    enum TFilterType : int32 { EFilter_Nearest = 0, EFilter_Linear = 1 };

    enum TWrapType : int32 {
        EWrap_Repeat = 0,
        EWrap_MirroredRepeat = 1,
        EWrap_Clamp = 2,
        EWrap_ClampToEdge = 3,
        EWrap_ClampToBorder = 4,
    };

    enum TPrimitive : int32 {
        EPrim_Points = 0,
        EPrim_Lines = 1,
        EPrim_LineStrip = 2,
        EPrim_Triangles = 3,
        EPrim_TriangleStrip = 4,
        EPrim_TriangleFan = 5,
    };

    // Depth and stencil tests.
    enum TComparison : int32 {
        ECmp_Never = 0,
        ECmp_Less = 1,
        ECmp_LessEqual = 2,
        ECmp_Greater = 3,
        ECmp_GreaterEqual = 4,
        ECmp_Equal = 5,
        ECmp_NotEqual = 6,
        ECmp_Always = 7,
    };

    enum TStencilAction : int32 {
        EStencil_Keep = 0,
        EStencil_Zero = 1,
        EStencil_Replace = 2,
        EStencil_Incr = 3,
        EStencil_IncrWrap = 4,
        EStencil_Decr = 5,
        EStencil_DecrWrap = 6,
        EStencil_Invert = 7,
    };

    enum TBlendOperation : int32 { EBlendOp_Add = 0, EBlendOp_Subtract = 1, EBlendOp_ReverseSubtract = 2 };

    enum TBlendFactorMode : int32 {
        EBlend_Zero = 0,
        EBlend_One = 1,
        EBlend_SrcColor = 2,
        EBlend_OneMinusSrcColor = 3,
        EBlend_DstColor = 4,
        EBlend_OneMinusDstColor = 5,
        EBlend_SrcAlpha = 6,
        EBlend_OneMinusSrcAlpha = 7,
        EBlend_DstAlpha = 8,
        EBlend_OneMinusDstAlpha = 9,
        EBlend_SrcAlphaSaturate = 10,
        EBlend_ConstantColor = 11,
        EBlend_OneMinusConstantColor = 12,
    };

    enum TCullMode : int32 { ECull_Front = 0, ECull_Back = 1, ECull_FrontAndBack = 2 };

    // Every value other than 1 means clockwise.
    enum TFrontFaceOrientation : int32 { EFace_CW = 0, EFace_CCW = 1 };

    // The three matrix stacks; a vertex is transformed by model, then view, then projection.
    // EMatrix_Transform (and any other value) asks TopMatrix for that product as last drawn.
    enum TMatrixType : int32 { EMatrix_Projection = 0, EMatrix_View = 1, EMatrix_Model = 2, EMatrix_Transform = 3 };

    // The bits of the pipeline flag word. Textured and TextureAlpha exclude each other; with
    // neither the colour is drawn alone.
    enum TPipelineFlag : int32 {
        EFlg_Blend = 0x01,
        EFlg_CullFace = 0x02,
        EFlg_DepthTest = 0x04,
        EFlg_StencilTest = 0x08,
        EFlg_Textured = 0x10,     // colour times texel
        EFlg_TextureAlpha = 0x20, // colour's RGB, colour alpha times texel alpha
        EFlg_Dither = 0x40,
        EFlg_AlphaTest = 0x80, // textured: texels whose alpha is not exactly 1 are discarded
    };

    // A texture to create or load.
    struct TTextureParam {
        TTextureType type = ETex_2D;
        int32 width = 0;
        int32 height = 0;
        int32 layers = 1; // of a 2D array; only the low 16 bits are read
        TColorFormat format = EClr_RGBA32_8_8_8_8;
        int32 noMipmaps = 1; // 0: mipmaps are generated after each upload
        TFilterType minFilter = EFilter_Linear;
        TFilterType magFilter = EFilter_Linear;
        TFilterType mipFilter = EFilter_Nearest;
        TWrapType wrapS = EWrap_ClampToEdge;
        TWrapType wrapT = EWrap_ClampToEdge;
        int32 alignment = 4; // row alignment in bytes of the pixels given
        bool expandPowerOf2 = false; // upload into a power-of-two canvas of at least 16 x 16
    };

    // The attachments of a framebuffer; 0xFFFFFFFF is absent.
    struct TFramebufferParam {
        uint32 colorTexture = 0xFFFFFFFF;  // a texture of the renderer, colour attachment 0
        uint32 depthBuffer = 0xFFFFFFFF;   // from CreateDepthBuffer
        uint32 stencilBuffer = 0xFFFFFFFF; // from CreateStencilBuffer
    };

    // One vertex attribute of a mesh.
    struct TAttributeDesc {
        uint8 kind;                              // one TVertexAttributeKind bit, or 16; 0 marks a free slot
        IVertexShader::TAttributeUpload upload;  // data is client memory or an offset into buffer
        uint32 buffer = 0xFFFFFFFF;              // the vertex buffer, 0xFFFFFFFF for client memory
    };

    // A mesh for Draw. Construction leaves it as it is (a stack record built once per call):
    // call Reset() first.
    struct TMeshDesc {
        static constexpr uint8 kSlots = 8;

        TPrimitive primitive;
        int32 vertexCount; // drawn when there are no indices
        int32 indexCount;
        uint32 indexBuffer;     // 0xFFFFFFFF for none
        const uint16* indices;  // client memory, or the byte offset into indexBuffer
        uint8 attributeCount;   // one more than the highest slot in use
        TAttributeDesc attributes[kSlots]; // slot i feeds attribute i of the active program

        // Every field 0, without indices and buffers.
        void Reset();
        // Slots above 7 are ignored. Inline: callers fill desc just before, and a copy made in
        // another unit would reload the fresh narrow stores as wide words and stall on them.
        void SetAttribute(uint8 slot, const TAttributeDesc& desc)
        {
            if (slot >= kSlots)
                return;
            attributes[slot] = desc;
            if (slot >= attributeCount)
                attributeCount = uint8(slot + 1);
        }
        void ResetAttribute(uint8 slot);
        // True when the index buffer or one of the slots in use names a buffer object.
        bool BufferObjectsUsed() const;
        // True when no built-in vertex shader can serve the mesh.
        bool CustomAttributesUsed() const;
        // The union of the kinds of the slots in use.
        uint32 GetVertexAttributes() const;
    };

    // A polygon in separate arrays; a null positions or a vertex count of 0 draws nothing.
    struct TPolygonUnpacked {
        int32 vertexCount;
        const float* positions; // 3 floats per vertex
        const float* texCoords; // 2 floats per vertex, or null
        const uint8* colors;    // a TColor per vertex, or null
        const float* normals;   // 3 floats per vertex, or null
        int32 indexCount;
        const uint16* indices;  // or null to draw the vertices in order
    };

    // As TPolygonUnpacked, with 2 floats per position.
    struct TPolygonUnpacked_2D {
        int32 vertexCount;
        const float* positions;
        const float* texCoords;
        const uint8* colors;
        const float* normals;
        int32 indexCount;
        const uint16* indices;
    };

    // Leaves the module registry empty when this is the registered renderer, so that a lookup
    // by the id never answers a renderer that is gone.
    ~IRenderer() override;

    // The flag word and its saved copies come from pz::IPipelineOperations (SetFlag and ResetFlag
    // are the renderer's own). The operations below keep their order: the back end overrides
    // them slot by slot.

    virtual IShaderManager* GetShaderManager() const = 0;
    // A new texture atlas of this renderer, which the caller owns; false when it cannot be made.
    virtual bool Produce(ITextureAtlas*& atlas) = 0;
    // May be called from any thread: op runs on the render thread.
    virtual void ExecuteOperation(pz::procedure<void> op) = 0;
    virtual void FlushQueuedOperations() = 0;
    virtual void BeginFrame(bool clear) = 0;
    virtual void EndFrame() = 0;

    virtual void GetViewport(int32& x, int32& y, int32& width, int32& height) const = 0;
    virtual void SetViewport(int32 x, int32 y, int32 width, int32 height) = 0;
    virtual void GetViewport(pz::Envelope<int32>& rect) const = 0;
    virtual void SetViewport(const pz::Envelope<int32>& rect) = 0;
    virtual void GetViewportSafeArea(pz::Envelope<int32>& rect) const = 0;
    virtual void GetViewportSafeArea(int32& x, int32& y, int32& width, int32& height) const = 0;
    virtual void SetViewportSafeArea(int32 x, int32 y, int32 width, int32 height) = 0;
    virtual void LoadDefaultState() = 0;

    virtual void SetCullMode(TCullMode mode) = 0;
    virtual void SetFrontFaceOrientation(TFrontFaceOrientation orientation) = 0;
    virtual void SetDepthBias(float factor, float units) = 0;
    virtual void ResetDepthBias() = 0;
    virtual void EnableScissors(int32 x, int32 y, int32 width, int32 height) = 0;
    virtual void DisableScissors() = 0;
    virtual void SetDepthWriteMask(bool write) = 0;
    virtual void SetDepthTest(TComparison comparison) = 0;
    virtual void SetStencilTest(TComparison comparison, uint8 reference) = 0;
    virtual void SetStencilReadMask(uint8 mask) = 0;
    virtual void SetStencilWriteMask(uint8 mask) = 0;
    virtual void SetStencilActions(TStencilAction fail, TStencilAction depthFail, TStencilAction pass) = 0;
    // Bit 0 red, 1 green, 2 blue, 3 alpha.
    virtual void SetColorMask(uint8 mask) = 0;
    virtual void SetBlendOperation(TBlendOperation rgb, TBlendOperation alpha) = 0;
    virtual void SetBlendFactorMode(TBlendFactorMode srcRGB, TBlendFactorMode dstRGB, TBlendFactorMode srcAlpha,
                                    TBlendFactorMode dstAlpha) = 0;
    // The blend colour.
    virtual void SetBlendFactor(float red, float green, float blue, float alpha) = 0;

    virtual bool PushMatrix(TMatrixType type) = 0;
    virtual void PopMatrix(TMatrixType type) = 0;
    virtual void LoadMatrix(TMatrixType type, const pz::Mat4<float>& matrix) = 0;
    // EMatrix_Transform (or any other value): the product the draw path last computed.
    virtual const pz::Mat4<float>& TopMatrix(TMatrixType type) const = 0;

    // Makes texture the active unit's texture of that texture's type.
    virtual void SetActiveTexture(uint32 texture) = 0;
    virtual void ResetActiveTexture(TTextureType type) = 0;
    virtual uint32 GetActiveTexture(TTextureType type) const = 0;
    virtual void SetActiveTextureUnit(uint32 unit) = 0;
    // Each answers the new texture's id, 0xFFFFFFFF on failure.
    virtual uint32 LoadTexture(const TTextureParam& param, const pz::StringW* path, TImageFileFormat format,
                               pz::Offscreen::PColorDepth depth) = 0;
    virtual uint32 LoadTexture(const TTextureParam& param, pz::Stream* stream, TImageFileFormat format,
                               pz::Offscreen::PColorDepth depth) = 0;
    virtual uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen* image) = 0;
    // One pixel pointer per layer (6 for a cube map, layers for a 2D array); a null one allocates
    // that layer without contents.
    virtual uint32 LoadTexture(const TTextureParam& param, const void** layers) = 0;
    virtual void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void* pixels) = 0;
    virtual bool DeleteTexture(uint32 texture) = 0;

    // Render buffers: each answers the new id, 0xFFFFFFFF on failure.
    virtual uint32 CreateDepthBuffer(int32 width, int32 height) = 0;
    virtual uint32 CreateStencilBuffer(int32 width, int32 height) = 0;
    virtual uint32 CreateDepthStencilBuffer(int32 width, int32 height, uint32& stencil) = 0;
    virtual bool DeleteRenderBuffer(uint32 id) = 0;

    // Framebuffers; 0xFFFFFFFF is the screen framebuffer.
    virtual uint32 CreateFramebuffer(const TFramebufferParam& param) = 0;
    virtual bool DeleteFramebuffer(uint32 id) = 0;
    virtual void SetActiveFramebuffer(uint32 id) = 0;
    virtual void SetDefaultFramebuffer() = 0;
    virtual uint32 GetActiveFramebuffer() const = 0;
    virtual void SetScreenFramebuffer(uint32 id) = 0;
    virtual void BindFramebuffer(uint32 id) = 0;
    virtual uint32 GetScreenFramebuffer() = 0;

    // Buffer objects: each create answers the new id, 0xFFFFFFFF on failure.
    virtual uint32 CreateVertexBuffer(const void* data, uint32 size) = 0;
    virtual uint32 CreateIndexBuffer(const void* data, uint32 size) = 0;
    virtual bool DeleteBuffer(uint32 id) = 0;
    virtual void UpdateBuffer(uint32 id, const void* data, uint32 offset, uint32 size) = 0;

    virtual void SetClearColor(TColor color) = 0;
    virtual void SetDepthClearValue(float depth) = 0;
    virtual void SetStencilClearValue(int32 value) = 0;
    virtual void ClearColorBuffer() = 0;
    virtual void ClearDepthBuffer() = 0;
    virtual void ClearStencilBuffer() = 0;
    virtual void ClearBuffers() = 0;

    // Switching batching off flushes the main batcher.
    virtual void EnableDrawCallBatching() = 0;
    virtual void DisableDrawCallBatching() = 0;
    virtual bool DrawCallBatching() const = 0;
    virtual void BeginDrawCallBatch(int32 id, uint32 attributes) = 0;
    virtual void EndDrawCallBatch(int32 id) = 0;
    virtual void FlushDrawCalls() = 0;

    virtual void DrawPoints(const IPackedPolygon& polygon) = 0;
    virtual void DrawPoints(const TPolygonUnpacked_2D& polygon) = 0;
    virtual void DrawPoints(const TPolygonUnpacked& polygon) = 0;
    virtual void DrawLines(const IPackedPolygon& polygon) = 0;
    virtual void DrawLines(const TPolygonUnpacked_2D& polygon) = 0;
    virtual void DrawLines(const TPolygonUnpacked& polygon) = 0;
    virtual void DrawLineStrip(const IPackedPolygon& polygon) = 0;
    virtual void DrawLineStrip(const TPolygonUnpacked_2D& polygon) = 0;
    virtual void DrawLineStrip(const TPolygonUnpacked& polygon) = 0;
    virtual void DrawTriangles(const IPackedPolygon& polygon) = 0;
    virtual void DrawTriangles(const TPolygonUnpacked_2D& polygon) = 0;
    virtual void DrawTriangles(const TPolygonUnpacked& polygon) = 0;
    virtual void DrawTriangleStrip(const IPackedPolygon& polygon) = 0;
    virtual void DrawTriangleStrip(const TPolygonUnpacked_2D& polygon) = 0;
    virtual void DrawTriangleStrip(const TPolygonUnpacked& polygon) = 0;
    // The framebuffer bound in GL.
    virtual uint32 GetSystemActiveFrameBuffer() = 0;
    virtual void Draw(const TMeshDesc& mesh) = 0;

    virtual void SetColor(TColor color) = 0;
    virtual TColor GetColor() const = 0;
    virtual void SetPenWidth(float width) = 0;
    virtual float GetPenWidth() const = 0;
    virtual bool ReadPixels(const pz::Envelope<int32>& rect, TColorFormat format, void* pixels) = 0;

    virtual void EnableShaderAutoselect() = 0;
    virtual void DisableShaderAutoselect() = 0;
    virtual bool ShaderAutoselect() const = 0;

    // The GL context was lost: listeners are told, GL objects deleted (or only forgotten).
    virtual void ResetContext(bool deleteGLObjects) = 0;
    virtual void RegisterObserver(IRenderingListener* listener) = 0;
    virtual void UnregisterObserver(IRenderingListener* listener) = 0;
    virtual bool UseSmallAtlasTextures() = 0;
    // Bytes of GPU objects now registered, and the peak of that count.
    virtual uint64 GetCurrentTextureMemSize() const = 0;
    virtual uint64 GetMaxTextureMemSize() const = 0;
    virtual void SetTextureCustomScaleFactor(double factor) = 0;
    virtual double GetTextureCustomScaleFactor() const = 0;

    static uint8 GetColorBits(TColorFormat format) { return uint8(uint32(format) >> 4); }
    static uint32 GetColorChannels(TColorFormat format) { return (uint32(format) >> 12) & 0xF; }
    // The renderer of the OpenGL back end, which the caller owns; null when it cannot be made.
    // isRenderThread answers whether the calling thread owns the GL context.
    static IRenderer* ProduceModule(pz::function<bool> isRenderThread);

    // The API canvas registers its renderer and font renderer with an id right before it lets
    // application code draw with that id.
    static void RegisterCurrentModule(IRenderer* renderer, IFontRenderer* fontRenderer, uint64 id);
    // The registered pair when id is the registered one, else (null, null).
    static pz::pair<IRenderer*, IFontRenderer*> GetCurrentRegisteredModule(uint64 id);

protected:
    IRenderer() = default;
};

} // namespace renderer
