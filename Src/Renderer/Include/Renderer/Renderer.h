#pragma once
// renderer::CRenderer: the core of the renderer, which keeps the requested and applied state,
// the matrix stacks and the batches, runs work handed over from other threads on the render
// thread, and reaches GL only through the back-end operations declared here. It makes no GL call
// itself: the back end's four state updates compare each requested block with the applied copy
// and send only what differs.
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/STL/stl_stack.h>
#include <Platform/STL/stl_vector.h>
#include <Renderer/DrawCallBatcher.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/RenderingListener.h>

namespace renderer {

class CGPUObjectManager;
class CShaderManager;

class CRenderer : public IRenderer, public IShaderListener, public IFlushListener {
public:
    // The state blocks. Fields behind a switch that is off are not compared, so changing them
    // costs no GL call and does not break batch matching.
    struct TRasterizerState {
        bool m_cullingOn = true;
        TCullMode m_cullMode = ECull_Back;
        bool m_frontFaceCCW = true;
        float m_depthBiasFactor = 0.0f;
        float m_depthBiasUnits = 0.0f;
        bool m_scissorOn = false;
        int32 m_scissorLeft = 0;
        int32 m_scissorTop = 0;
        int32 m_scissorRight = 0;
        int32 m_scissorBottom = 0;
        bool m_ditherOn = false;

        bool operator!=(const TRasterizerState& other) const;
    };
    struct TDepthStencilState {
        bool m_depthTestOn = false;
        bool m_depthWriteMask = true;
        TComparison m_depthComparison = ECmp_Less;
        bool m_stencilTestOn = false;
        uint8 m_stencilReference = 0;
        uint8 m_stencilReadMask = 0xFF;
        uint8 m_stencilWriteMask = 0xFF;
        TStencilAction m_stencilFail = EStencil_Keep;
        TStencilAction m_depthFail = EStencil_Keep;
        TStencilAction m_pass = EStencil_Keep;
        TComparison m_stencilComparison = ECmp_Always;

        bool operator==(const TDepthStencilState& other) const;
    };
    // With the defaults a blended fragment mixes by its own alpha and keeps the destination alpha.
    struct TBlendState {
        bool m_blendingOn = false;
        uint8 m_colorMask = 0x0F; // bit 0 red, 1 green, 2 blue, 3 alpha
        TBlendFactorMode m_srcRGB = EBlend_SrcAlpha;
        TBlendFactorMode m_dstRGB = EBlend_OneMinusSrcAlpha;
        TBlendOperation m_opRGB = EBlendOp_Add;
        TBlendFactorMode m_srcAlpha = EBlend_Zero;
        TBlendFactorMode m_dstAlpha = EBlend_One;
        TBlendOperation m_opAlpha = EBlendOp_Add;
        float m_blendColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

        bool operator==(const TBlendState& other) const;
    };
    struct TFragmentState {
        int32 m_colorMode = 0; // 1 textured, 2 texture alpha
        TColor m_color;
        bool m_arrayColor = false; // the draw carries per-vertex colours
        bool m_alphaTest = false;

        // A left-hand block drawn with per-vertex colours ignores the colour.
        bool operator==(const TFragmentState& other) const;
    };
    struct TClearState {
        TColor m_clearColor;
        float m_depthClearValue = 1.0f;
        int32 m_stencilClearValue = 0;
    };

    // One named draw-call batch: the state recorded when it was opened, which its polygons must
    // match and which is made the requested state again when it is drawn.
    struct TDrawCallBatch {
        CDrawCallBatcher* m_batcher; // owned by the core; kept when the entry is freed
        int32 m_id;                  // kFreeBatch marks a free entry
        TRasterizerState m_rasterizer;
        TDepthStencilState m_depthStencil;
        TBlendState m_blend;
        TFragmentState m_fragment;
        uint32 m_textures[4]; // the active unit's texture of each texture type
        uint32 m_attributes;  // the vertex attribute kinds the batch accepts
    };
    static constexpr int32 kFreeBatch = -2147483647 - 1;
    static constexpr std::size_t kMaxDrawCallBatches = 4;

    // What to upload for one texture layer: the caller's pixels, or a buffer from the platform
    // heap that the caller frees when it differs from them (null when it could not be had).
    struct TExpandedImage {
        const uint8* pixels;
        int32 width;
        int32 height;
    };

    CRenderer();
    ~CRenderer() override;
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Stores the render-thread check, makes the shader and GPU object managers and reads the GL
    // limits. False, with the last error set, when a manager cannot be had.
    bool Init(pz::function<bool> isRenderThread);
    // Render thread, after LoadDefaultState: pending deletions, then every block forced into GL.
    void BeginFrame(bool clear) override;
    void EndFrame() override;
    // Before the first FlushQueuedOperations there is no render thread and op is dropped; on the
    // render thread op runs now; from any other thread it waits for the next flush.
    void ExecuteOperation(pz::procedure<void> op) override;
    // Render thread: runs the queued operations in their order. The first call makes the calling
    // thread the render thread for good.
    void FlushQueuedOperations() override;

    void EnableDrawCallBatching() override;
    void DisableDrawCallBatching() override;
    bool DrawCallBatching() const override { return m_drawCallBatching; }
    // Opens a batch for the current state; an id already open keeps its first state, and a fifth
    // open id is not opened (its polygons are drawn without it).
    void BeginDrawCallBatch(int32 id, uint32 attributes) override;
    void EndDrawCallBatch(int32 id) override;
    // The main batcher, then every open named batch in ascending id order; they stay open.
    void FlushDrawCalls() override;
    // Draws the open batches with ids up to id, ascending, each under its recorded state, which
    // stays the requested state afterwards.
    void FlushDrawCallBatch(int32 id);
    // The main batcher's contents, when batching is on.
    void FlushDrawCallBatcher();

    // Off the render thread only forgetting is possible: a deleting reset there does nothing.
    void ResetContext(bool deleteGLObjects) override;
    // May come before Init: the GPU object manager is made when missing.
    void RegisterObserver(IRenderingListener* listener) override;
    void UnregisterObserver(IRenderingListener* listener) override;
    // A new CTextureAtlas of this renderer, owned by the caller; null and false when out of memory.
    bool Produce(ITextureAtlas*& atlas) override;

    // Forwarders to the GPU object manager. Without a manager (before Init, or when a listener's
    // registration could not make one) they do nothing and answer false, 0, or 0xFFFFFFFF for an id.
    void SetActiveTexture(uint32 texture) override;
    void ResetActiveTexture(TTextureType type) override;
    uint32 GetActiveTexture(TTextureType type) const override;
    bool DeleteTexture(uint32 texture) override;
    bool DeleteFramebuffer(uint32 id) override;
    void SetActiveFramebuffer(uint32 id) override;
    void SetDefaultFramebuffer() override;
    uint32 GetActiveFramebuffer() const override;
    bool DeleteBuffer(uint32 id) override;
    void UpdateBuffer(uint32 id, const void* data, uint32 offset, uint32 size) override;
    uint64 GetCurrentTextureMemSize() const override;
    uint64 GetMaxTextureMemSize() const override;
    void SetActiveVertexBuffer(uint32 id);
    void SetActiveIndexBuffer(uint32 id);
    void ResetVertexBufferRendering();
    void ResetIndexBufferRendering();
    uint64 GetCurMemoryUsed() const;
    uint64 GetMaxMemoryUsed() const;
    // The shader manager's answer for a draw with these attribute kinds.
    bool NotifyDraw(uint32 attributeMask);

    // Flags that also switch state in the requested blocks.
    void SetFlag(int32 flags) override;
    void ResetFlag(int32 flags) override;

    void LoadDefaultState() override;
    void SetCullMode(TCullMode mode) override;
    void SetFrontFaceOrientation(TFrontFaceOrientation orientation) override;
    void SetDepthBias(float factor, float units) override;
    void ResetDepthBias() override;
    void EnableScissors(int32 x, int32 y, int32 width, int32 height) override;
    void DisableScissors() override;
    void SetDepthWriteMask(bool write) override;
    void SetDepthTest(TComparison comparison) override;
    void SetStencilTest(TComparison comparison, uint8 reference) override;
    void SetStencilReadMask(uint8 mask) override;
    void SetStencilWriteMask(uint8 mask) override;
    void SetStencilActions(TStencilAction fail, TStencilAction depthFail, TStencilAction pass) override;
    void SetColorMask(uint8 mask) override;
    void SetBlendOperation(TBlendOperation rgb, TBlendOperation alpha) override;
    void SetBlendFactorMode(TBlendFactorMode srcRGB, TBlendFactorMode dstRGB, TBlendFactorMode srcAlpha,
                            TBlendFactorMode dstAlpha) override;
    void SetBlendFactor(float red, float green, float blue, float alpha) override;
    void SetColor(TColor color) override { m_requestedFragment.m_color = color; }
    TColor GetColor() const override { return m_requestedFragment.m_color; }
    void SetClearColor(TColor color) override { m_requestedClear.m_clearColor = color; }
    void SetDepthClearValue(float depth) override { m_requestedClear.m_depthClearValue = depth; }
    void SetStencilClearValue(int32 value) override { m_requestedClear.m_stencilClearValue = value; }
    void EnableShaderAutoselect() override { m_shaderAutoselect = true; }
    void DisableShaderAutoselect() override { m_shaderAutoselect = false; }
    bool ShaderAutoselect() const override { return m_shaderAutoselect; }
    void SetTextureCustomScaleFactor(double factor) override { m_textureCustomScaleFactor = factor; }
    double GetTextureCustomScaleFactor() const override { return m_textureCustomScaleFactor; }

    // The back end overrides SetViewport, runs this first and then sets the GL viewport. A changed
    // viewport first draws what the main batcher holds.
    void SetViewport(int32 x, int32 y, int32 width, int32 height) override;
    void SetViewport(const pz::Envelope<int32>& rect) override;
    void GetViewport(int32& x, int32& y, int32& width, int32& height) const override;
    void GetViewport(pz::Envelope<int32>& rect) const override;
    void SetViewportSafeArea(int32 x, int32 y, int32 width, int32 height) override;
    void GetViewportSafeArea(pz::Envelope<int32>& rect) const override;
    void GetViewportSafeArea(int32& x, int32& y, int32& width, int32& height) const override;

    // False on a full stack (64 matrices) or an unknown type.
    bool PushMatrix(TMatrixType type) override;
    // Never empties a stack: the last matrix becomes the identity.
    void PopMatrix(TMatrixType type) override;
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& matrix) override;
    // Any type but the three stacks answers the transform the draw path last uploaded.
    const pz::Mat4<float>& TopMatrix(TMatrixType type) const override;

    // Prepares one layer's pixels for an upload with GL's unpack alignment of 4. Every byte of a
    // new buffer that no source row covers is zero.
    static TExpandedImage GetExpandedImage(const TTextureParam& param, const uint8* pixels);

    // The back end, in this order; only the renderer's own classes (the GPU object manager, the
    // shader manager, the batchers, the thick-line renderer) call them.

    // Reads the GL limits.
    virtual void SetDefaultEnvironment() = 0;
    // 0xFFFFFFFF binds no texture.
    virtual void BindTexture(TTextureType type, uint32 id) = 0;
    virtual bool ReleaseTexture(uint32 id) = 0;
    // A new texture bound on the active unit, filtering and wrapping set; its name.
    virtual uint32 CreateTexture(const TTextureParam& param) = 0;
    // Uploads one level-0 image of the bound texture.
    virtual bool LoadTextureLayer(const TTextureParam& param, uint32 layer, const void* pixels) = 0;
    virtual void SetTextureWrapping(const TTextureParam& param) = 0;
    virtual void SetTextureFiltering(const TTextureParam& param) = 0;
    // A batcher is about to flush because an incompatible polygon arrived.
    void PreFlush(CDrawCallBatcher* batcher) override;
    // The back end deletes or forgets its own GL objects; the core holds none.
    virtual void ClearOpenGLObjects(bool deleteGLObjects) { (void)deleteGLObjects; }
    // Each applies its requested state block where it differs from what GL last received, or
    // all of it when force is set; true when it made a GL call (callers need not look).
    virtual bool UpdateRasterizerState(bool force) = 0;
    virtual bool UpdateDepthStencilState(bool force) = 0;
    virtual bool UpdateBlendState(bool force) = 0;
    virtual bool UpdateClearState(bool force) = 0;
    virtual void UploadAttribute(uint32 location, const IVertexShader::TAttributeUpload& upload) = 0;
    virtual uint32 LoadFramebuffer(const TFramebufferParam& param) = 0;
    virtual bool ReleaseFramebuffer(uint32 id) = 0;
    virtual void BindVBO(EVBOType type, uint32 id) = 0;
    virtual bool ReleaseVBO(uint32 id) = 0;
    virtual uint32 CreateVBO(EVBOType type, const void* data, uint32 size) = 0;
    virtual void UpdateVBO(uint32 id, EVBOType type, const void* data, uint32 offset, uint32 size) = 0;
    // Makes a texture unit active in GL.
    virtual void UpdateActiveTextureUnit(uint32 unit) = 0;

    // Whether the calling thread may make GL calls: true when no render-thread check is set.
    bool IsRenderThread() const { return !m_RenderThreadCheck || m_RenderThreadCheck(); }

    // The most a matrix stack holds.
    static constexpr uint32 kMaxStackedMatrices = 64;

protected:
    using TMatrixStack = pz::stack<pz::Mat4<float>>;
    // Null for any type but the three stacks. Inline: every matrix operation of a draw asks.
    const TMatrixStack* StackOf(TMatrixType type) const
    {
        switch (type) {
        case EMatrix_Projection:
            return &m_projectionStack;
        case EMatrix_View:
            return &m_viewStack;
        case EMatrix_Model:
            return &m_modelStack;
        default:
            return nullptr;
        }
    }
    // Also null for a stack whose first node could not be had at construction and still cannot.
    TMatrixStack* StackOf(TMatrixType type)
    {
        TMatrixStack* stack = const_cast<TMatrixStack*>(static_cast<const CRenderer*>(this)->StackOf(type));
        if (stack == nullptr || !stack->empty())
            return stack;
        stack->push(pz::Mat4<float>::Ident());
        return stack->empty() ? nullptr : stack;
    }

    TRasterizerState m_requestedRasterizer;
    TRasterizerState m_appliedRasterizer;
    TDepthStencilState m_requestedDepthStencil;
    TDepthStencilState m_appliedDepthStencil;
    TBlendState m_requestedBlend;
    TBlendState m_appliedBlend;
    TFragmentState m_requestedFragment;
    TFragmentState m_appliedFragment;
    TClearState m_requestedClear;
    TClearState m_appliedClear;
    float m_penWidth = 0.0f;
    int32 m_viewportX = 0;
    int32 m_viewportY = 0;
    int32 m_viewportWidth = 0;
    int32 m_viewportHeight = 0;
    int32 m_safeAreaX = 0;
    int32 m_safeAreaY = 0;
    int32 m_safeAreaWidth = 0;
    int32 m_safeAreaHeight = 0;
    CShaderManager* m_pShaderMgr = nullptr;
    CGPUObjectManager* m_pTextureMgr = nullptr;
    CDrawCallBatcher* m_pMainBatcher = nullptr;
    bool m_drawCallBatching = false;
    // At most four entries, grown one at a time and never shrunk; closed batches leave free
    // entries that later ones reuse.
    pz::mbuffer<TDrawCallBatch> m_drawCallBatches;
    TMatrixStack m_projectionStack;
    TMatrixStack m_viewStack;
    TMatrixStack m_modelStack;
    pz::Mat4<float> m_transform; // zero until the first draw
    bool m_matricesChanged = false;
    bool m_shaderAutoselect = true;
    uint64 m_reportedMemoryPeak = 0;
    // The operation queue exists from the first FlushQueuedOperations on. It takes no lock: the
    // engine's global lock serialises queueing and flushing.
    bool m_operationQueue = false;
    uint64 m_renderThread = 0;
    pz::vector<pz::procedure<void>> m_operations;
    bool m_runningOperations = false; // inside FlushQueuedOperations
    double m_textureCustomScaleFactor = 1.0;
    // Answers whether the calling thread owns the GL context; empty until the renderer is set up.
    pz::function<bool> m_RenderThreadCheck;
};

} // namespace renderer
