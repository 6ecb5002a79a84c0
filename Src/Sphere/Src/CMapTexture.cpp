// The line-pattern atlas. This file stays out of the unity batches, so that a test program that
// defines these members itself never pulls this object from the library.
#include <Sphere/Layers/CMapTexture.h>

#include <Platform/Graphics/Offscreen.h>
#include <Renderer/IRenderer.h>
#include <Sphere/MapScheme.h>
#include <Sphere/MapSchemeData.h>
#include <Sphere/MapSchemeResource.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

// The cap image's column widths from the narrowest; the column of width 4 starts at x 234 and
// each wider one lies left of the previous.
constexpr unsigned kLineWidths[] = {4, 6, 8, 12, 16, 20, 24, 28, 32, 40, 48};
constexpr unsigned kWidthCount = sizeof kLineWidths / sizeof kLineWidths[0];
constexpr int kNarrowestColumnX = 234;
// The row every column's lower edge lies on.
constexpr int kColumnBaseRow = 24;
constexpr float kPolygonTexel = 22.0f;
constexpr int kDashColumnWidth = 20;
constexpr unsigned kPedestrianHeight = 32;
constexpr int kFlagAlphaTexture = 0x20;
constexpr int kFlagColourTexture = 0x10;
constexpr int kFlagBlend = 0x1;
constexpr unsigned kAtlasUnit = 1;

const char* CapTextureName(int capStyle)
{
    switch (capStyle) {
    case 0:
        return "links_round_caps";
    case 1:
        return "links_square_caps";
    case 2:
        return "links_no_caps";
    default:
        return nullptr;
    }
}

// In pattern order (TTextureType).
const char* const kPatternNames[] = {"link_construction", "bridge_construction", "pedestrian"};

unsigned short ToUnit16(float value)
{
    const float scaled = value * 65535.0f + 0.5f;
    // Coordinates outside 0..1 (a large inset) would not fit; they are held at the ends.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 65535.0f ? 65535 : static_cast<unsigned short>(scaled);
}

} // namespace

CMapTexture::CMapTexture()
{
    static_assert(std::is_trivially_copyable<TState>::value, "the state is copied as words");
    for (std::atomic<std::uint32_t>& word : m_aState)
        word.store(0, std::memory_order_relaxed);
    Publish(TState());
}

CMapTexture::~CMapTexture()
{
    if (m_pRegistered)
        m_pRegistered->UnregisterObserver(this);
}

CMapTexture::TState CMapTexture::Load(std::size_t count) const
{
    std::uint32_t words[kStateWords];
    count = std::min(count, kStateWords);
    for (;;) {
        const std::uint32_t before = m_nSequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        for (std::size_t i = 0; i < count; ++i)
            words[i] = m_aState[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_nSequence.load(std::memory_order_relaxed) == before)
            break;
    }
    TState state;
    std::memcpy(&state, words, std::min(sizeof state, count * sizeof words[0]));
    return state;
}

void CMapTexture::Publish(const TState& state)
{
    std::uint32_t words[kStateWords] = {};
    std::memcpy(words, &state, sizeof state);
    const std::uint32_t sequence = m_nSequence.load(std::memory_order_relaxed);
    m_nSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < kStateWords; ++i)
        m_aState[i].store(words[i], std::memory_order_relaxed);
    m_nSequence.store(sequence + 2, std::memory_order_release);
}

void CMapTexture::ContextReset()
{
    m_nTextureId = -1;
    m_nPlainTextureId = -1;
    m_nDashLength = -1;
    m_nGapLength = -1;
    m_nCapStyle = 0;
    TState state = Load();
    state.m_bTexture = false;
    Publish(state);
}

void CMapTexture::PrepareMapTexture(renderer::IRenderer* renderer, int capStyle, int dashLength, int gapLength)
{
    m_pRenderer = renderer;
    // An unknown cap style leaves the atlas as it is: it has no image to build from.
    if (!renderer || !CapTextureName(capStyle))
        return;
    if (m_nTextureId == -1 || dashLength != m_nDashLength || capStyle != m_nCapStyle) {
        if (!Build(capStyle, dashLength, gapLength)) {
            BindPlain(renderer);
            return;
        }
    }
    Bind(renderer, uint32(m_nTextureId));
}

void CMapTexture::Bind(renderer::IRenderer* renderer, uint32_t texture)
{
    renderer->ResetFlag(kFlagAlphaTexture);
    renderer->SetFlag(kFlagColourTexture);
    renderer->SetFlag(kFlagBlend);
    renderer->SetActiveTextureUnit(kAtlasUnit);
    renderer->SetActiveTexture(texture);
}

void CMapTexture::BindPlain(renderer::IRenderer* renderer)
{
    if (m_nPlainTextureId == -1) {
        // Full coverage: the coordinate queries answer zeros without an atlas, and every texel
        // of this one leaves a line's colour as it is.
        static const byte kWhite[4] = {255, 255, 255, 255};
        renderer::IRenderer::TTextureParam param;
        param.width = 1;
        param.height = 1;
        const void* layers[1] = {kWhite};
        // Making a texture binds it on the active unit: what that unit held is put back.
        const uint32 previous = renderer->GetActiveTexture(renderer::IRenderer::ETex_2D);
        m_nPlainTextureId = int(renderer->LoadTexture(param, layers));
        renderer->SetActiveTexture(previous);
        if (m_nPlainTextureId == -1)
            return;
    }
    Bind(renderer, uint32(m_nPlainTextureId));
}

bool CMapTexture::Build(int capStyle, int dashLength, int gapLength)
{
    renderer::IRenderer* renderer = m_pRenderer;
    // Once per renderer: the renderer keeps its listeners until they leave.
    if (m_pRegistered != renderer) {
        if (m_pRegistered)
            m_pRegistered->UnregisterObserver(this);
        renderer->RegisterObserver(this);
        m_pRegistered = renderer;
    }
    if (m_nTextureId != -1) {
        renderer->DeleteTexture(uint32(m_nTextureId));
        m_nTextureId = -1;
    }
    // Worker queries go on reading the last atlas's layout while this one is built: it only
    // gives way to the new one, or to none when the build fails.
    TState state = Load();
    if (!BuildImage(state, capStyle, dashLength, gapLength)) {
        if (Load().m_bTexture) {
            TState none = Load();
            none.m_bTexture = false;
            Publish(none);
        }
        return false;
    }
    return true;
}

const pz::Offscreen* CMapTexture::Decoded(const mapcustomization::CMapSchemeResource& scheme,
                                          const mapcustomization::CTexture* texture, unsigned size)
{
    if (!texture)
        return nullptr;
    // A new file (a scheme loaded again, another instance) may hold other images under the same
    // records: nothing decoded from the last one is kept.
    const mapcustomization::CMapSchemeResource::TData* data = scheme.GetData();
    const pz::shared_ptr<pz::BinFile> file = data ? data->m_file : pz::shared_ptr<pz::BinFile>();
    if (pz::shared_ptr<pz::BinFile>(m_decodedFile.lock()) != file || !file) {
        for (TDecoded& slot : m_aDecoded)
            slot = TDecoded();
        m_nNextDecoded = 0;
        m_decodedFile = file;
    }
    for (TDecoded& slot : m_aDecoded)
        if (slot.texture == texture && slot.size == size)
            return slot.image.get();
    // Full: the oldest goes.
    TDecoded& slot = m_aDecoded[m_nNextDecoded];
    m_nNextDecoded = (m_nNextDecoded + 1) % kDecodedSlots;
    slot.texture = texture;
    slot.size = size;
    slot.image = pz::make_shared<pz::Offscreen>();
    if (slot.image && !texture->GetImage(*slot.image, size))
        slot.image.reset();
    return slot.image.get();
}

bool CMapTexture::BuildImage(TState& state, int capStyle, int dashLength, int gapLength)
{
    renderer::IRenderer* renderer = m_pRenderer;
    state.m_nWidthCount = kWidthCount;

    const char* capName = CapTextureName(capStyle);
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme =
        mapcustomization::CMapSchemeResource::Instance(nullptr);
    const pz::Offscreen* capImage = scheme ? Decoded(*scheme, scheme->GetTexture(capName), 0) : nullptr;
    if (!capImage || capImage->GetWidth() <= 0 || capImage->GetHeight() <= 0)
        return false;
    const pz::Offscreen& caps = *capImage;

    const int capWidth = caps.GetWidth(), capHeight = caps.GetHeight();
    const bool dashes = dashLength > 0 || gapLength > 0;
    const int contentWidth = dashes ? capWidth + kDashColumnWidth : capWidth;
    const int width = roundPoT(contentWidth, 0), height = roundPoT(capHeight, 0);
    // The image is kept for the next build: one this large is fresh pages from the system each
    // time, and every byte of it is written below anyway.
    if (!m_pAtlasImage || m_pAtlasImage->GetWidth() != width || m_pAtlasImage->GetHeight() != height ||
        !m_pAtlasImage->GetImage()) {
        m_pAtlasImage = pz::make_shared<pz::Offscreen>();
        if (!m_pAtlasImage ||
            !m_pAtlasImage->Create(width, height, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 1) ||
            !m_pAtlasImage->GetImage()) {
            m_pAtlasImage.reset();
            return false;
        }
    }
    pz::Offscreen& atlas = *m_pAtlasImage;
    byte* pixels = atlas.GetImage();
    const int stride = atlas.GetStride();
    std::fill(pixels, pixels + std::size_t(stride) * std::size_t(height), byte(0));
    atlas.BitBlt(0, 0, capWidth, capHeight, caps, 0, 0, pz::Offscreen::ropCopy);

    if (dashes) {
        // Negative lengths count as none, so that the scale stays finite.
        const int dash = std::max(dashLength, 0), gap = std::max(gapLength, 0);
        const double f = double(capHeight) / (2.0 * double(dash + gap));
        const int stripe = int(double(dash) * f);
        const int second = int(double(gap) * f) + int(double(dash) * f);
        for (int start : {0, second})
            for (int y = start; y < std::min(start + stripe, capHeight); ++y)
                std::fill(pixels + std::size_t(y) * stride + std::size_t(capWidth) * 4,
                          pixels + std::size_t(y) * stride + std::size_t(capWidth + kDashColumnWidth) * 4, byte(255));
    }

    // The cap image's coverage is its first byte; it becomes the alpha of white. A pixel at a
    // time as one word: the byte-wise loop was most of a build once nothing was decoded.
    for (int y = 0; y < height; ++y) {
        byte* p = pixels + std::size_t(y) * stride;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        for (int x = 0; x < width; ++x, p += 4) {
            std::uint32_t word;
            std::memcpy(&word, p, sizeof word);
            word = (word << 24) | 0x00FFFFFFu;
            std::memcpy(p, &word, sizeof word);
        }
#else
        for (int x = 0; x < width; ++x, p += 4) {
            p[3] = p[0];
            p[0] = p[1] = p[2] = 255;
        }
#endif
    }

    // The patterns follow the cap image (and the dash column, which they would otherwise cover),
    // in their own colours.
    int x = contentWidth;
    for (unsigned i = 0; i < kPatterns; ++i) {
        state.m_aHasPattern[i] = false;
        state.m_aPatterns[i] = pz::Envelope<float>();
        const unsigned size = i == ETexturePedestrian ? kPedestrianHeight : unsigned(capHeight);
        const pz::Offscreen* decoded = Decoded(*scheme, scheme->GetTexture(kPatternNames[i]), size);
        if (!decoded || decoded->GetWidth() <= 0 || decoded->GetHeight() <= 0)
            continue;
        const pz::Offscreen& pattern = *decoded;
        atlas.BitBlt(x, 0, pattern.GetWidth(), pattern.GetHeight(), pattern, 0, 0, pz::Offscreen::ropCopy);
        state.m_aPatterns[i] = pz::Envelope<float>(float(x) / float(width), 0.0f,
                                                   float(x + pattern.GetWidth()) / float(width),
                                                   float(pattern.GetHeight()) / float(height), false);
        state.m_aHasPattern[i] = true;
        x += pattern.GetWidth();
    }

    state.m_nWidth = width;
    state.m_nHeight = height;
    state.m_fInvWidth = 1.0f / float(width);
    state.m_fInvHeight = 1.0f / float(height);
    state.m_fPolygonU = kPolygonTexel / float(width);
    state.m_fPolygonV = kPolygonTexel / float(height);

    renderer::IRenderer::TTextureParam param;
    param.width = width;
    param.height = height;
    param.wrapS = renderer::IRenderer::EWrap_ClampToEdge;
    param.wrapT = renderer::IRenderer::EWrap_Repeat;
    const void* layers[1] = {pixels};
    m_nTextureId = int(renderer->LoadTexture(param, layers));
    renderer->ResetActiveTexture(renderer::IRenderer::ETex_2D);

    m_nDashLength = dashLength;
    m_nGapLength = gapLength;
    m_nCapStyle = capStyle;
    state.m_bTexture = m_nTextureId != -1;
    Publish(state);
    return m_nTextureId != -1;
}

void CMapTexture::UnprepareMapTexture(renderer::IRenderer* renderer)
{
    if (!renderer)
        return;
    renderer->SetActiveTextureUnit(kAtlasUnit);
    renderer->ResetActiveTexture(renderer::IRenderer::ETex_2D);
    renderer->SetActiveTextureUnit(0);
}

void CMapTexture::DestroyMapTexture()
{
    if (m_nPlainTextureId != -1) {
        if (m_pRenderer)
            m_pRenderer->DeleteTexture(uint32(m_nPlainTextureId));
        m_nPlainTextureId = -1;
    }
    if (m_nTextureId == -1)
        return;
    if (m_pRenderer)
        m_pRenderer->DeleteTexture(uint32(m_nTextureId));
    m_nTextureId = -1;
    TState state = Load();
    state.m_bTexture = false;
    Publish(state);
}

void CMapTexture::ResetMapTexture() { DestroyMapTexture(); }

void CMapTexture::GetLinksTextureCoordinates(float width, float& vStart, float& vEnd, float& uStart, float& uEnd,
                                             bool, float inset) const
{
    static constexpr std::size_t kLineWords =
        (offsetof(TState, m_fInvHeight) + sizeof(float) + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t);
    const TState state = Load(kLineWords);
    if (!state.m_bTexture || state.m_nWidthCount == 0) {
        vStart = vEnd = uStart = uEnd = 0.0f;
        return;
    }
    const float w = width / state.m_fScreenToWorld;
    const unsigned count = state.m_nWidthCount;
    const unsigned* widths = kLineWidths;
    // The widest column when none is taken (w beyond it, or not a number).
    unsigned chosen = widths[count - 1];
    int x = 0;
    int columnX = kNarrowestColumnX;
    for (unsigned i = 0; i < count; ++i) {
        if (i + 1 < count) {
            if (w <= float(widths[i] + (widths[i + 1] - widths[i]) / 2)) {
                chosen = widths[i];
                x = columnX;
                break;
            }
            columnX -= int(widths[i + 1]);
        } else if (w <= float(widths[i])) {
            chosen = widths[i];
            x = columnX;
        }
    }
    const int W = int(chosen);
    vStart = float(kColumnBaseRow - W / 2 + inset) * state.m_fInvHeight;
    vEnd = float(kColumnBaseRow + inset) * state.m_fInvHeight;
    uStart = float(x + inset) * state.m_fInvWidth;
    uEnd = uStart + float(W - 2.0f * inset) * state.m_fInvWidth;
}

void CMapTexture::GetLinksTextureCoordinates(float width, unsigned short& vStart, unsigned short& vEnd,
                                             unsigned short& uStart, unsigned short& uEnd, bool flag,
                                             float inset) const
{
    float v0 = 0.0f, v1 = 0.0f, u0 = 0.0f, u1 = 0.0f;
    GetLinksTextureCoordinates(width, v0, v1, u0, u1, flag, inset);
    vStart = ToUnit16(v0);
    vEnd = ToUnit16(v1);
    uStart = ToUnit16(u0);
    uEnd = ToUnit16(u1);
}

void CMapTexture::GetPolygonTextureCoordinate(float& u, float& v) const
{
    const TState state = Load();
    u = state.m_fPolygonU;
    v = state.m_fPolygonV;
}

void CMapTexture::GetArrowTextureCoordinates(pz::Vec2<float>* points) const
{
    if (!points)
        return;
    static constexpr double kX[] = {239.5, 239.5, 272.0, 272.0, 304.5, 304.5};
    static constexpr double kY[] = {70.5, 87.5, 70.5, 87.5, 70.5, 87.5};
    const TState state = Load();
    // Without an atlas there is no size to divide by; the corners are then all 0.
    const double width = state.m_nWidth, height = state.m_nHeight;
    for (int i = 0; i < 6; ++i)
        points[i] = pz::Vec2<float>(width > 0 ? float(kX[i] / width) : 0.0f, height > 0 ? float(kY[i] / height) : 0.0f);
}

void CMapTexture::GetTextureCoordinatesByType(TTextureType type, pz::Envelope<float>& envelope) const
{
    const unsigned index = unsigned(type);
    if (index >= kPatterns)
        return;
    const TState state = Load();
    if (state.m_aHasPattern[index])
        envelope = state.m_aPatterns[index];
}

void CMapTexture::SetFactor(float TState::*field, float factor)
{
    TState state = Load();
    // Set every update, mostly to the value it has.
    if (state.*field == factor)
        return;
    state.*field = factor;
    Publish(state);
}

void CMapTexture::SetWorldToScreenFactor(float factor) { SetFactor(&TState::m_fWorldToScreen, factor); }

float CMapTexture::GetWorldToScreenFactor() const { return Load().m_fWorldToScreen; }

void CMapTexture::SetScreenToWorldFactor(float factor) { SetFactor(&TState::m_fScreenToWorld, factor); }

float CMapTexture::GetScreenToWorldFactor() const { return Load().m_fScreenToWorld; }

int CMapTexture::roundPoT(int v, unsigned shift)
{
    long long p = 1;
    while (p < v)
        p <<= 1;
    if (shift != 0 && shift < 63 && v - p / 2 <= (p - p / 2) >> shift)
        return int(p / 2);
    return p > 0x40000000LL ? 0x40000000 : int(p);
}
