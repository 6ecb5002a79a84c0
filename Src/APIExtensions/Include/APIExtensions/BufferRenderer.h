#pragma once
// qorImpl::CBufferRenderer: the canvas frame renderer. Frames are YUV 4:2:0 semi-planar bytes (a
// luma plane, then half-size interleaved chroma pairs) uploaded into a luma and a chroma texture
// and turned into RGB by the video fragment shader while one quad is drawn over the canvas.
//
//   luma    width x height          0x3080  one byte, read as .r
//   chroma  width/2 x height/2      0x4102  a pair, first byte .r, second .a
//
// GL objects live per renderer: made lazily on the render thread, forgotten on a context reset.
#include <API/CanvasBufferRenderer.h>
#include <API/List.h>
#include <API/SenseCamera.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Renderer/IShaderListener.h>
#include <Renderer/RenderingListener.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace renderer {
class IRenderer;
class IShaderManager;
} // namespace renderer

namespace qorImpl {

// The frame in the textures.
struct FrameProperties {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pixelFormat = 0; // qor::EImagePixelFormat
    uint32_t orientation = 0; // qor::sense::IOrientation::EOrientationType
};

class CBufferRenderer : public qor::ICanvasBufferRenderer,
                        public renderer::IShaderListener,
                        public renderer::IRenderingListener,
                        public pzAlloc {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    // (object, 0), or (null, -14) when it cannot be allocated. A missing canvas or renderer is no
    // error: the object then renders nothing.
    static std::pair<CBufferRenderer*, int> Produce(std::shared_ptr<qor::Canvas> canvas, renderer::IRenderer* renderer);

    CBufferRenderer(std::shared_ptr<qor::Canvas> canvas, renderer::IRenderer* renderer);
    // Deletes the textures and unloads the programs while the renderer is still the one of the
    // canvas's screen (a released screen took them with its renderer).
    ~CBufferRenderer() override;

    void SetFrameFit(qor::EFrameFit fit) override { m_frameFit = uint32_t(fit); }
    qor::EFrameFit GetFrameFit() const override { return qor::EFrameFit(m_frameFit); }
    qor::XyType<float> GetScaleFactor() const override;
    qor::XyType<float> GetTranslateFactor() const override;
    std::shared_ptr<qor::Canvas> GetCanvas() const override { return m_canvas; }
    void RenderFrame() override;
    void UpdateFrame(std::shared_ptr<qor::sense::ICamera> camera) override;
    void UpdateFrame(std::shared_ptr<qor::IBitmap> bitmap,
                     qor::sense::IOrientation::EOrientationType orientation) override;
    void Release() override;

    void ContextReset() override;
    void UpdateUniformLocations(uint32 program) override;
    void UploadUniforms(renderer::IShaderManager* manager, bool all) override;

    // Translation x, translation y, scale x, scale y; (0, 0, 1, 1) before the first frame.
    qor::List<float> GetAlteringFactors() const;
    renderer::IRenderer* GetRenderer() const { return m_canvas ? m_renderer : nullptr; }
    const FrameProperties& GetFrameProperties() const { return m_frame; }
    // Copies the record; a new width or height deletes both textures.
    void SetFrameProperties(const FrameProperties& frame);

    // Render thread. Planes unpadded: width x height luma bytes, (width / 2) x (height / 2) pairs.
    void UploadFrame(const unsigned char* luma, const unsigned char* chroma, unsigned width, unsigned height,
                     qor::EImagePixelFormat format, qor::sense::IOrientation::EOrientationType orientation);
    // Only buffer type 1 (bytes in memory, chroma right after luma) is uploaded.
    void UploadFrame(qor::sense::EDirectBufferType type, const void* data, unsigned width, unsigned height,
                     qor::EImagePixelFormat format, qor::sense::IOrientation::EOrientationType orientation);
    // Pushes each of the three matrix stacks and loads the canvas projection, the fit and an
    // identity model; false without canvas or renderer or when a stack is full.
    bool preRender();
    // Pops what preRender pushed.
    void postRender();
    void DeleteTextures();

    uint32_t GetLumaTexture() const { return m_lumaTexture; }
    uint32_t GetChromaTexture() const { return m_chromaTexture; }
    uint32_t GetProgram(bool crCb) const { return crCb ? m_crCbProgram : m_cbCrProgram; }

private:
    struct TUniform {
        const char* name;
        int32 location;
        bool dirty;
    };
    struct TSampler {
        int32 value;
        TUniform uniform;
    };

    // The four altering factors, computed once for the getters.
    void AlteringFactors(float factors[4]) const;
    qor::RectType<int> Viewport() const;
    // Creates or refills one plane's texture.
    void UploadPlane(uint32_t& texture, unsigned width, unsigned height, int format, const unsigned char* pixels,
                     unsigned bytesPerTexel);
    bool RendererAlive() const;

    std::shared_ptr<qor::sense::ICamera> m_pendingCamera;
    std::shared_ptr<qor::IBitmap> m_pendingBitmap;
    uint32_t m_pendingOrientation = 0;
    std::shared_ptr<qor::Canvas> m_canvas;
    renderer::IRenderer* m_renderer; // the screen's, not owned
    FrameProperties m_frame;
    uint32_t m_frameFit = 0;
    pz::Mat4<float> m_projection = pz::Mat4<float>::Ident();
    pz::Mat4<float> m_viewMatrix = pz::Mat4<float>::Ident();
    pz::Mat4<float> m_uploadedTransform; // zeros: the first transform always counts as changed
    TUniform m_transform{"umTransfMatrix", -1, true};
    TSampler m_lumaSampler{0, {"usSamplerY", -1, true}};
    TSampler m_chromaSampler{1, {"usSamplerUV", -1, true}};
    uint32_t m_lumaTexture = kNone;
    uint32_t m_chromaTexture = kNone;
    uint32_t m_cbCrProgram = kNone;
    uint32_t m_crCbProgram = kNone;
    // Matrix stacks preRender pushed, for postRender.
    bool m_pushed[3] = {false, false, false};
};

} // namespace qorImpl
