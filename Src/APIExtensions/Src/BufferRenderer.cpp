/*
 * Parks the newest camera or bitmap frame in UpdateFrame and does the GL work for it later, in
 * RenderFrame. RenderFrame takes the parked frame, has UploadFrame fill the two plane textures,
 * lets preRender load the matrices, picks or builds the program for the chroma order and draws the
 * quad. A handle equal to kNone means "make it on next use", which is how resizes, incomplete
 * frames and context resets lead to fresh objects. The uniform callbacks read the view and
 * projection that preRender stored, so preRender has to come before the draw.
 */
#include <APIExtensions/BufferRenderer.h>

#include <APIExtensions/VideoShaders.h>

#include <API/Canvas.h>
#include <API/Screen.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Envelope.h>
#include <Renderer/IRenderer.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>
#include <Renderer/ModeSelector.h>
#include <Renderer/PackedPolygon.h>

#include <algorithm>
#include <cstddef>

namespace qorImpl {

// Named, not anonymous: the unit shares a unity batch with the other units of its library.
namespace buffer_renderer {

// A macro rather than a function, so that __LINE__ is the line of the logging call. It is
// undefined at the end because units of a unity batch share one preprocessor state.
#define BUFFER_LOG() pz::LogHelper(pz::Log::eInfo, "Src/APIExtensions/Src/BufferRenderer", __LINE__, "E")

using TMatrixType = renderer::IRenderer::TMatrixType;
// The index into this array is also the index into m_pushed, so preRender and postRender have to
// walk it in the same numbering.
constexpr TMatrixType kStacks[3] = {renderer::IRenderer::EMatrix_Projection, renderer::IRenderer::EMatrix_View,
                                    renderer::IRenderer::EMatrix_Model};

// Values compared with FrameProperties::pixelFormat. 7 selects the Cb-first program, 8 and 9 share
// the Cr-first one, and any other value is uploaded but not drawn.
constexpr int kNv12 = 7;
constexpr int kNv21 = 8;
constexpr int kNv21Too = 9;

// Position, then texture coordinates, both 2D floats.
using TQuad = renderer::PackedPolygon<2, float, false, 2, float, false, 0, unsigned char, true, 0, float, false>;

// Handed to TQuad as raw vertex memory, so the field order must stay position, then texture
// coordinates.
struct TCorner {
    float x, y, u, v;
};

// Texture coordinates of the corners top left, bottom left, top right, bottom right.
void OrientedTexCoords(uint32_t orientation, float uv[4][2])
{
    // Row 0 of the frame lies at v = 0. Here the top left corner samples (0, 1), the frame's
    // bottom left, and the top right samples (0, 0), its top left: the picture appears turned
    // clockwise by a quarter.
    static const float kTurnedClockwise[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    static const float kTurnedCounterClockwise[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    static const float kHalfTurn[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    static const float kUpright[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Orientations other than 1, 2 and 4 are drawn upright.
    const float(*table)[2] = orientation == 1   ? kTurnedClockwise
                             : orientation == 2 ? kTurnedCounterClockwise
                             : orientation == 4 ? kHalfTurn
                                                : kUpright;
    std::copy(&table[0][0], &table[0][0] + 8, &uv[0][0]);
}

} // namespace buffer_renderer

std::pair<CBufferRenderer*, int> CBufferRenderer::Produce(std::shared_ptr<qor::Canvas> canvas,
                                                          renderer::IRenderer* renderer)
{
    CBufferRenderer* made = new CBufferRenderer(std::move(canvas), renderer);
    return {made, made ? 0 : -14};
}

CBufferRenderer::CBufferRenderer(std::shared_ptr<qor::Canvas> canvas, renderer::IRenderer* renderer)
    : m_canvas(std::move(canvas)), m_renderer(renderer)
{
    // Observing the renderer is what delivers ContextReset; without a canvas or a renderer there
    // is nothing to observe, and the destructor skips unregistering under the same test.
    if (m_canvas && m_renderer)
        m_renderer->RegisterObserver(this);
}

CBufferRenderer::~CBufferRenderer()
{
    // RendererAlive dereferences m_canvas, so the null test must come first. When the renderer is
    // gone the handles are simply dropped, since m_renderer may no longer be dereferenced.
    if (m_canvas && m_renderer && RendererAlive()) {
        DeleteTextures();
        m_renderer->UnregisterObserver(this);
        renderer::IShaderManager* shaders = m_renderer->GetShaderManager();
        if (!shaders) {
            BUFFER_LOG().LogA("<%s> PROBLEM: !pShaderManager", PZ_FUNC_NAME);
        } else {
            for (const uint32_t program : {m_cbCrProgram, m_crCbProgram})
                if (program != kNone)
                    shaders->UnloadProgram(program, false);
        }
    }
}

// Compares the stored pointer with the screen's current renderer without dereferencing it, because
// it may point to a destroyed object. A canvas that is empty or has lost its screen counts as not
// alive.
bool CBufferRenderer::RendererAlive() const
{
    const CCanvas* canvas = dynamic_cast<const CCanvas*>(m_canvas->get());
    const CScreen* screen = canvas ? canvas->GetScreen() : nullptr;
    return screen && screen->GetRenderer() == m_renderer;
}

void CBufferRenderer::Release() { delete this; }

void CBufferRenderer::UpdateFrame(std::shared_ptr<qor::sense::ICamera> camera)
{
    // The two slots exclude each other: a new frame of either sort replaces a pending one that has
    // not been rendered.
    m_pendingBitmap.reset();
    m_pendingCamera = std::move(camera);
    const qor::sense::CameraConfiguration* configuration =
        m_pendingCamera ? m_pendingCamera->getCameraConfiguration() : nullptr;
    // Without a configuration the earlier orientation stays, and RenderFrame drops such a camera
    // frame anyway.
    if (configuration)
        m_pendingOrientation = uint32_t(configuration->orientation);
}

void CBufferRenderer::UpdateFrame(std::shared_ptr<qor::IBitmap> bitmap,
                                  qor::sense::IOrientation::EOrientationType orientation)
{
    m_pendingCamera.reset();
    m_pendingBitmap = std::move(bitmap);
    m_pendingOrientation = uint32_t(orientation);
}

qor::RectType<int> CBufferRenderer::Viewport() const
{
    const qor::ICanvas* canvas = m_canvas ? m_canvas->get() : nullptr;
    return canvas ? canvas->GetViewport() : qor::RectType<int>();
}

// Scale maps frame pixels to viewport pixels and the translation centres the result. For a 640 x
// 480 frame in a 1280 x 720 viewport the ratios are 2 and 1.5. Fit 0 takes 1.5, giving 960 x 720
// at (160, 0); fit 1 stretches by (2, 1.5) at (0, 0); fit 3 takes 2, giving 1280 x 960 at (0,
// -120), cropped above and below; other fits keep scale 1 at (320, 120).
void CBufferRenderer::AlteringFactors(float factors[4]) const
{
    const float w = float(m_frame.width), h = float(m_frame.height);
    // No frame yet: the ratios below would divide by zero.
    if (w == 0 || h == 0) {
        factors[0] = factors[1] = 0;
        factors[2] = factors[3] = 1;
        return;
    }
    const qor::RectType<int> viewport = Viewport();
    const float vw = float(viewport.width), vh = float(viewport.height);
    float sx = 1, sy = 1;
    switch (m_frameFit) {
    case 0:
        sx = sy = std::min(vw / w, vh / h);
        break;
    case 1:
        sx = vw / w;
        sy = vh / h;
        break;
    case 3:
        sx = sy = std::max(vw / w, vh / h);
        break;
    default:
        break;
    }
    factors[0] = (vw - w * sx) * 0.5f;
    factors[1] = (vh - h * sy) * 0.5f;
    factors[2] = sx;
    factors[3] = sy;
}

qor::List<float> CBufferRenderer::GetAlteringFactors() const
{
    float factors[4];
    AlteringFactors(factors);
    auto* list = new CListImpl<float, float>();
    if (!list)
        return qor::List<float>();
    for (const float f : factors)
        list->AppendItem(f);
    return qor::List<float>(list, qor::AdoptTag{});
}

qor::XyType<float> CBufferRenderer::GetScaleFactor() const
{
    float factors[4];
    AlteringFactors(factors);
    return {factors[2], factors[3]};
}

qor::XyType<float> CBufferRenderer::GetTranslateFactor() const
{
    float factors[4];
    AlteringFactors(factors);
    return {factors[0], factors[1]};
}

void CBufferRenderer::SetFrameProperties(const FrameProperties& frame)
{
    // A texture keeps the size it was created with, and UploadPlane refills an existing one
    // without checking its size, so a resize has to force new ones.
    const bool resized = frame.width != m_frame.width || frame.height != m_frame.height;
    m_frame = frame;
    if (resized)
        DeleteTextures();
}

void CBufferRenderer::DeleteTextures()
{
    if (!m_canvas || !m_renderer)
        return;
    // Resetting each handle makes a repeated call harmless and tells UploadPlane to create the
    // texture again.
    for (uint32_t* texture : {&m_lumaTexture, &m_chromaTexture})
        if (*texture != kNone) {
            m_renderer->DeleteTexture(*texture);
            *texture = kNone;
        }
}

void CBufferRenderer::ContextReset()
{
    // The context that owned them is gone: no GL call may name them.
    m_lumaTexture = m_chromaTexture = kNone;
    // RenderFrame builds the programs again when it next needs them.
    m_cbCrProgram = m_crCbProgram = kNone;
}

void CBufferRenderer::UploadPlane(uint32_t& texture, unsigned width, unsigned height, int format,
                                  const unsigned char* pixels, unsigned bytesPerTexel)
{
    const renderer::IRenderer::TColorFormat colorFormat = renderer::IRenderer::TColorFormat(format);
    // The handle is passed by reference, so the new texture lands in the caller's member and later
    // frames of the same size take the refill path below.
    if (texture == kNone) {
        renderer::IRenderer::TTextureParam param;
        param.width = int32(width);
        param.height = int32(height);
        param.format = colorFormat;
        param.alignment = 1; // the planes' rows are not padded
        const void* layers[1] = {pixels};
        texture = m_renderer->LoadTexture(param, layers);
        return;
    }
    m_renderer->SetActiveTexture(texture);
    const std::size_t rowBytes = std::size_t(width) * bytesPerTexel;
    // A luma row of 640 bytes is a multiple of 4 and goes up in one call; a row of 642 bytes would
    // be read as 644, shifting each following row, so it takes the loop.
    if (rowBytes % 4 == 0) {
        pz::Envelope<int32> rect(0, 0, int32(width), int32(height), false);
        m_renderer->UpdateTexture(rect, colorFormat, pixels);
        return;
    }
    // GL reads the rows of an update 4-byte aligned; one row at a time reads exactly its bytes.
    for (unsigned row = 0; row < height; ++row) {
        pz::Envelope<int32> rect(0, int32(row), int32(width), int32(row + 1), false);
        m_renderer->UpdateTexture(rect, colorFormat, pixels + std::size_t(row) * rowBytes);
    }
}

void CBufferRenderer::UploadFrame(const unsigned char* luma, const unsigned char* chroma, unsigned width,
                                  unsigned height, qor::EImagePixelFormat format,
                                  qor::sense::IOrientation::EOrientationType orientation)
{
    if (!m_canvas || !m_renderer)
        return;
    // An incomplete frame removes the previous picture: without textures RenderFrame draws
    // nothing. The next complete frame creates them again, even at an unchanged size.
    if (!luma || !chroma || width == 0 || height == 0) {
        BUFFER_LOG().LogA("<%s> PROBLEM here !!", PZ_FUNC_NAME);
        DeleteTextures();
        return;
    }
    if (width != m_frame.width || height != m_frame.height) {
        m_frame.width = width;
        m_frame.height = height;
        m_frame.pixelFormat = uint32_t(format);
        DeleteTextures();
    } else {
        m_frame.pixelFormat = uint32_t(format);
    }
    m_frame.orientation = uint32_t(orientation);
    UploadPlane(m_lumaTexture, width, height, renderer::IRenderer::EClr_L8, luma, 1);
    // Each chroma texel is two bytes, so a 640 x 480 frame has 320 x 240 texels in rows of 640
    // bytes.
    UploadPlane(m_chromaTexture, width / 2, height / 2, renderer::IRenderer::EClr_LA16_8_8, chroma, 2);
    if (qor::IScreen* screen = m_canvas->get() ? m_canvas->get()->GetScreen() : nullptr)
        screen->NeedsRender();
}

void CBufferRenderer::UploadFrame(qor::sense::EDirectBufferType type, const void* data, unsigned width,
                                  unsigned height, qor::EImagePixelFormat format,
                                  qor::sense::IOrientation::EOrientationType orientation)
{
    // Unlike null planes in the other overload, missing data or another buffer type leaves the
    // last picture in place.
    if (!data)
        return;
    if (int(type) != 1) {
        BUFFER_LOG().LogA("<%s> pYData == nullptr", PZ_FUNC_NAME);
        return;
    }
    const unsigned char* luma = static_cast<const unsigned char*>(data);
    // In 64 bits: a 32-bit product wraps above 2^32 pixels and points the chroma elsewhere.
    UploadFrame(luma, luma + std::size_t(width) * height, width, height, format, orientation);
}

bool CBufferRenderer::preRender()
{
    if (!m_canvas || !m_renderer)
        return false;
    const qor::RectType<int> viewport = Viewport();
    // Kept in members because UploadUniforms multiplies them later. An empty viewport leaves the
    // identity, as an orthographic matrix over a zero extent would divide by zero.
    m_projection = pz::Mat4<float>::Ident();
    if (viewport.width > 0 && viewport.height > 0)
        m_projection.SetOrtographic(0.0f, float(viewport.width), float(viewport.height), 0.0f, -1.0f, 1.0f, true);
    const qor::XyType<float> translation = GetTranslateFactor();
    const qor::XyType<float> scale = GetScaleFactor();
    m_viewMatrix = pz::Mat4<float>::Ident();
    // The translation is in viewport pixels, so a frame point p has to end at p * scale +
    // translation: with scale 1.5 and translation 160, the right edge of a 640 wide frame lands at
    // 1120.
    m_viewMatrix.ApplyTranslation(pz::Vec4<float>(translation.x, translation.y, 0.0f, 1.0f), true);
    m_viewMatrix.ApplyScaling(pz::Vec4<float>(scale.x, scale.y, 0.0f, 1.0f), true);
    // The caller's matrices stay below ours on each stack; a full stack would lose its top.
    for (int i = 0; i < 3; ++i) {
        m_pushed[i] = m_renderer->PushMatrix(buffer_renderer::kStacks[i]);
        // Stacks pushed before the failing one are flagged in m_pushed, so postRender pops exactly
        // those.
        if (!m_pushed[i]) {
            postRender();
            return false;
        }
    }
    m_renderer->LoadMatrix(buffer_renderer::kStacks[0], m_projection);
    m_renderer->LoadMatrix(buffer_renderer::kStacks[1], m_viewMatrix);
    m_renderer->LoadMatrix(buffer_renderer::kStacks[2], pz::Mat4<float>::Ident());
    return true;
}

void CBufferRenderer::postRender()
{
    if (!m_canvas || !m_renderer)
        return;
    // Clearing the flag keeps a second call from popping the caller's matrices.
    for (int i = 0; i < 3; ++i)
        if (m_pushed[i]) {
            m_renderer->PopMatrix(buffer_renderer::kStacks[i]);
            m_pushed[i] = false;
        }
}

void CBufferRenderer::RenderFrame()
{
    if (!m_canvas) {
        BUFFER_LOG().LogA("<%s> PROBLEM: !m_pCanvas", PZ_FUNC_NAME);
        return;
    }
    const auto orientation = qor::sense::IOrientation::EOrientationType(m_pendingOrientation);
    // Taking the pending frame clears its slot.
    if (std::shared_ptr<qor::sense::ICamera> camera = std::move(m_pendingCamera)) {
        if (const qor::sense::CameraConfiguration* configuration = camera->getCameraConfiguration()) {
            const int32_t w = std::max<int32_t>(configuration->frameWidth, 0);
            const int32_t h = std::max<int32_t>(configuration->frameHeight, 0);
            UploadFrame(camera->getDirectBufferType(), camera->getDirectBuffer(), unsigned(w), unsigned(h),
                        configuration->pixelFormat, orientation);
        }
    } else if (std::shared_ptr<qor::IBitmap> bitmap = std::move(m_pendingBitmap)) {
        const unsigned char* data = static_cast<const unsigned char*>(bitmap->begin());
        const qor::SizeType<int> size = bitmap->size();
        // A negative size is no frame: it uploads as an incomplete one.
        const unsigned w = unsigned(std::max(size.width, 0)), h = unsigned(std::max(size.height, 0));
        if (data)
            UploadFrame(data, data + std::size_t(w) * h, w, h, qor::EImagePixelFormat(int(bitmap->encoding())),
                        orientation);
        // Reached for null data too, so each begin() is paired with an end(), and after the
        // upload, which still reads the pixels.
        bitmap->end();
    }

    // By now the pending frame has been consumed: UploadFrame returns early without a renderer,
    // and the frame is not kept for later.
    if (!m_renderer) {
        BUFFER_LOG().LogA("<%s> PROBLEM: !renderer", PZ_FUNC_NAME);
        return;
    }
    renderer::IShaderManager* shaders = m_renderer->GetShaderManager();
    if (!shaders) {
        BUFFER_LOG().LogA("<%s> PROBLEM: !pShaderManager", PZ_FUNC_NAME);
        return;
    }
    if (!preRender()) {
        BUFFER_LOG().LogA("<%s> PROBLEM: !preRender", PZ_FUNC_NAME);
        return;
    }
    // From here every way out pops what preRender pushed.
    struct TPop {
        CBufferRenderer* self;
        ~TPop() { self->postRender(); }
    } pop{this};

    if (m_lumaTexture == kNone || m_chromaTexture == kNone)
        return;
    // Points at the member that caches the handle, so a program created below is found again on
    // the next frame.
    uint32_t* program = nullptr;
    bool crCb = false;
    switch (int(m_frame.pixelFormat)) {
    case buffer_renderer::kNv12:
        program = &m_cbCrProgram;
        break;
    case buffer_renderer::kNv21:
    case buffer_renderer::kNv21Too:
        program = &m_crCbProgram;
        crCb = true;
        break;
    default:
        return;
    }
    if (*program == kNone) {
        const CVideoVertexShader vertex;
        const CVideoFragmentShader_YUV420_YCbCr cbCr;
        const CVideoFragmentShader_YUV420_YCrCb crCbShader;
        const CVideoFragmentShader& fragment = crCb ? static_cast<const CVideoFragmentShader&>(crCbShader) : cbCr;
        renderer::IShaderManager::TShaderProgramDesc desc;
        desc.name = fragment.GetName();
        // Makes this object receive the uniform callbacks for the program.
        desc.listener = this;
        desc.vertexShader = &vertex;
        desc.fragmentShader = &fragment;
        const renderer::IShaderProgram* made = shaders->CreateProgram(desc);
        // The handle stays kNone, so the next render tries again.
        if (!made)
            return;
        *program = made->GetHandle();
    }
    shaders->SetActiveProgramId(*program);

    const float w = float(m_frame.width), h = float(m_frame.height);
    float uv[4][2];
    buffer_renderer::OrientedTexCoords(m_frame.orientation, uv);
    // Corners are in frame pixels; the view matrix fits them to the canvas. Their order must match
    // OrientedTexCoords and suits a strip, whose triangles are corners 0, 1, 2 and 1, 2, 3.
    const buffer_renderer::TCorner corners[4] = {{0, 0, uv[0][0], uv[0][1]},
                                {0, h, uv[1][0], uv[1][1]},
                                {w, 0, uv[2][0], uv[2][1]},
                                {w, h, uv[3][0], uv[3][1]}};
    static_assert(
        sizeof(buffer_renderer::TCorner) == buffer_renderer::TQuad::kVertexSize, "a corner is one vertex of the quad");
    const buffer_renderer::TQuad quad(4, corners);

    // Units 0 and 1 are the values held by m_lumaSampler and m_chromaSampler. Unit 0 is made
    // active again at the end because UploadPlane binds to whichever unit is active.
    m_renderer->SetActiveTextureUnit(0);
    m_renderer->SetActiveTexture(m_lumaTexture);
    m_renderer->SetActiveTextureUnit(1);
    m_renderer->SetActiveTexture(m_chromaTexture);
    m_renderer->SetActiveTextureUnit(0);
    {
        renderer::Helper::ModeSelector modes(m_renderer, false, false);
        m_renderer->DrawTriangleStrip(quad);
    }
}

void CBufferRenderer::UpdateUniformLocations(uint32 program)
{
    // A location of -1 makes UploadUniforms skip that uniform.
    for (TUniform* uniform : {&m_transform, &m_lumaSampler.uniform, &m_chromaSampler.uniform})
        uniform->location = renderer::IShaderManager::GetUniformLocation(program, uniform->name);
}

void CBufferRenderer::UploadUniforms(renderer::IShaderManager* manager, bool all)
{
    // Carries a vertex through the fit, then the projection; the model matrix is left out because
    // preRender loads an identity.
    const pz::Mat4<float> transform = m_viewMatrix * m_projection;
    // Done before the manager test, so a change seen without a manager stays marked dirty and is
    // uploaded by a later call.
    if (transform != m_uploadedTransform) {
        m_uploadedTransform = transform;
        m_transform.dirty = true;
    }
    if (!manager)
        return;
    if (m_transform.location != -1 && (all || m_transform.dirty)) {
        manager->UploadUniformMatrix4fv(m_transform.location, 1, false, m_uploadedTransform.GetData());
        m_transform.dirty = false;
    }
    // The unit numbers do not change, so after the first upload they are sent again just when all
    // is set.
    for (TSampler* sampler : {&m_lumaSampler, &m_chromaSampler})
        if (sampler->uniform.location != -1 && (all || sampler->uniform.dirty)) {
            manager->UploadUniform1i(sampler->uniform.location, sampler->value);
            sampler->uniform.dirty = false;
        }
}

} // namespace qorImpl

#undef BUFFER_LOG
