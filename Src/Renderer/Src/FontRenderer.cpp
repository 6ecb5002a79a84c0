/*
 * Drives text drawing over a nested font engine, m_Internal, which holds the glyph atlas and the
 * current font. Setters only record a size and style; ApplyFont hands them to m_Internal just
 * before text is measured or drawn. Construct must come first: it registers with the renderer,
 * makes the atlas and loads the fonts, and without a renderer nothing is drawn. ContextReset makes
 * a new atlas, while Detach drops it together with the renderer. The anchored DrawString turns its
 * input into a placement matrix for DisplayText_, and the box-fitting one picks a size and goes
 * through it.
 */
#include <Renderer/FontRenderer.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ITextureAtlas.h>

#include <cmath>

#define QOR_TEXT_LOG(level, ...) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "Renderer").LogA(__VA_ARGS__)

namespace renderer {

namespace {

// Pipeline flags around every string: blending and colour mode 2 (texture alpha), as the glyph
// quads carry vertex colours over an alpha atlas.
constexpr int kTextFlags = 0x21;
constexpr uint32 kAlpha8 = 0x1080;

// The largest size m_fontSize holds. Fitted sizes above it are clamped rather than wrapped
// modulo 256 (300 would draw at 44).
constexpr float kMaxFontSize = 255.0f;

} // namespace

IFontRenderer* CFontRenderer::Produce()
{
    // The platform heap's operator new answers null rather than throwing.
    return new CFontRenderer();
}

CFontRenderer::~CFontRenderer()
{
    if (m_pRegistered)
        m_pRegistered->UnregisterObserver(this);
    if (m_Internal.m_pAtlas) {
        m_Internal.RebuildGlyphCache();
        m_Internal.m_pAtlas->Reset();
    }
    // The base class's UnloadFont is named outright: the override would rebuild the cache and
    // reset the atlas a second time.
    m_Internal.pz::FontRenderer::UnloadFont();
}

bool CFontRenderer::InitFontRenderer(pz::FontRenderer& fonts)
{
    if (const TInitCallback& init = InitCallback())
        return init(fonts);
    pz::StringW path;
    if (!pz::System::GetAppropriateFilePath(u"Data\\Res\\Renderer", u"Fonts2.chf", path))
        return false;
    pz::BinFile file;
    if (!file.Open(path.GetString(), pz::BinFile::eRead))
        return false;
    pz::StringW fontPath = pz::Files::RemoveFileName(path.GetString());
    fontPath += u"Font.sys";
    if (!fonts.LoadFont(file, fontPath.GetString(), 1, 1.0f)) {
        QOR_TEXT_LOG(eError, "<%s> Load font %s failed!", PZ_FUNC_NAME, fontPath);
        return false;
    }
    return true;
}

bool CFontRenderer::RenewAtlas(IRenderer* renderer)
{
    if (m_Internal.m_pAtlas) {
        m_Internal.m_pAtlas->Release();
        m_Internal.m_pAtlas = nullptr;
    }
    ITextureAtlas* atlas = nullptr;
    if (!renderer->Produce(atlas) || !atlas)
        return false;
    // Stored before Construct, so an atlas that fails there is still released by the next renewal,
    // by Detach or by the destructor of m_Internal.
    m_Internal.m_pAtlas = atlas;
    return atlas->Construct(ITextureAtlas::TColorFormat(kAlpha8), kAtlasSize, kAtlasSize);
}

bool CFontRenderer::Construct(IRenderer* renderer)
{
    if (!renderer)
        return false;
    // Constructing again with the same renderer does not register twice; another renderer takes
    // the registration over from the old one.
    if (m_pRegistered != renderer) {
        if (m_pRegistered)
            m_pRegistered->UnregisterObserver(this);
        renderer->RegisterObserver(this);
        m_pRegistered = renderer;
    }
    m_Internal.m_pRenderer = renderer;
    m_Internal.m_pOwner = this;
    if (!RenewAtlas(renderer))
        return false;
    return LoadFonts();
}

bool CFontRenderer::LoadFonts()
{
    if (!InitFontRenderer(m_Internal))
        return false;
    SetFontState(kConstructedFontSize, Regular);
    return true;
}

bool CFontRenderer::InitializeFontAtlas(IRenderer* renderer)
{
    return renderer && RenewAtlas(renderer);
}

void CFontRenderer::Destroy()
{
    if (m_Internal.m_pAtlas) {
        m_Internal.RebuildGlyphCache();
        m_Internal.m_pAtlas->Reset();
    }
    m_Internal.pz::FontRenderer::UnloadFont();
    m_Internal.m_bFlag = true;
}

void CFontRenderer::Detach()
{
    // Cleared without unregistering, so that the destructor no longer calls the renderer; the null
    // m_pRenderer makes later draws return early.
    m_pRegistered = nullptr;
    m_Internal.m_pRenderer = nullptr;
    if (m_Internal.m_pAtlas) {
        m_Internal.m_pAtlas->Release();
        m_Internal.m_pAtlas = nullptr;
    }
}

void CFontRenderer::ContextReset()
{
    if (!m_Internal.m_pRenderer)
        return;
    if (!RenewAtlas(m_Internal.m_pRenderer))
        return;
    // The cached rectangles belong to the released atlas; an empty cache makes each glyph load and
    // upload again.
    m_Internal.RebuildGlyphCache();
}

unsigned CFontRenderer::GetTextureAtlasId() const
{
    return m_Internal.m_pAtlas ? m_Internal.m_pAtlas->GetTextureId() : kNoGLObject;
}

bool CFontRenderer::SetDisplayParams(TDisplay type, pz::pair<float, bool> modifiers)
{
    const double factor = double(modifiers.first);
    if (type == m_DisplayType && factor == m_Modifiers.first && modifiers.second == m_Modifiers.second)
        return false;
    m_DisplayType = type;
    m_Modifiers = pz::pair<double, bool>(factor, modifiers.second);
    // Cached glyphs were rendered for the old display type, which is not part of their key.
    m_Internal.ResetAtlasCache();
    return true;
}

void CFontRenderer::SetTextState(const TTextState& state)
{
    m_TextState = state;
    m_SelectedSize = state.m_fontSize;
    m_SelectedStyle = SelectableStyle(state.m_styleBits & 7u);
}

void CFontRenderer::SetFontState(uint32 size, TTextStyle style)
{
    m_SelectedSize = size;
    m_SelectedStyle = SelectableStyle(style);
}

void CFontRenderer::ApplyFont()
{
    m_Internal.SetFont(m_SelectedSize, pz::FontRenderer::PFontStyle(GetFontStyle(TTextStyle(m_SelectedStyle))));
}

// ---- Metrics ----

int CFontRenderer::GetTextAscent()
{
    ApplyFont();
    return m_Internal.m_pCurFont ? m_Internal.m_pCurFont->nAscent : -1;
}

int CFontRenderer::GetTextDescent()
{
    ApplyFont();
    return m_Internal.m_pCurFont ? m_Internal.m_pCurFont->nDescent : -1;
}

int CFontRenderer::GetTextHeight()
{
    ApplyFont();
    const pz::FontRenderer::PCachedFont* font = m_Internal.m_pCurFont;
    // -2 is the sum of the two -1 answers that ascent and descent give without a font.
    return font ? font->nAscent + font->nDescent : -2;
}

int CFontRenderer::GetTextWidth(const char16_t* text, int length, int* advances, bool)
{
    ApplyFont();
    return m_Internal.GetTextWidthFT_(text, length, -1, nullptr, advances, nullptr, nullptr);
}

int CFontRenderer::GetTextWidthFit(const char16_t* text, int maxWidth, int* fitCount)
{
    ApplyFont();
    return m_Internal.GetTextWidthFT_(text, -1, maxWidth, fitCount, nullptr, nullptr, nullptr);
}

// ---- Drawing ----

void CFontRenderer::DrawString(const char16_t* text, const pz::Mat3<float>& m, int length)
{
    if (m_TextState.m_fontSize == 0 || m_TextState.m_scale == 0.0f || !m_Internal.m_pRenderer)
        return;
    IRenderer* r = m_Internal.m_pRenderer;
    r->SetFlag(kTextFlags);
    ApplyFont();
    m_Internal.DisplayText_(text, m, length);
    r->ResetFlag(kTextFlags);
}

void CFontRenderer::DrawString(const char16_t* text, const TPosition& pos, const pz::Vec2<float>& dir, int length,
                               float width)
{
    if (m_TextState.m_fontSize == 0 || m_TextState.m_scale == 0.0f || !m_Internal.m_pRenderer)
        return;
    IRenderer* r = m_Internal.m_pRenderer;
    r->SetFlag(kTextFlags);
    ApplyFont();
    const float scale = m_TextState.m_scale;
    // A width from the caller is taken as already scaled; a measured one is scaled here.
    if (width < 0.0f)
        width = float(GetTextWidth(text, -1)) * scale;
    const float a = float(GetTextAscent()) * scale;
    uint32 anchor = m_TextState.GetAnchor();
    if (anchor > 8)
        anchor = 2;
    // The anchor counts down the columns: 4 is column 1, row 1, giving h = -width / 2 and v = a /
    // 2, which centres the text. Anything above 8 has become 2, which leaves the start of the
    // baseline at pos.
    const uint32 column = anchor / 3, row = anchor % 3;
    const float h = column == 0 ? 0.0f : column == 1 ? -width / 2.0f : -width;
    const float v = row == 0 ? a : row == 1 ? a / 2.0f : 0.0f;
    pz::Mat3<float>& m = m_Internal.m_Placement;
    m.m[0] = dir.x;
    m.m[1] = -dir.y;
    // h runs along the text and v across it, so both are turned by dir before being added to pos.
    // The last row is not written; a non-zero value left there would make DisplayText_ choose 3D.
    m.m[2] = pos.x + dir.x * h - dir.y * v;
    m.m[3] = dir.y;
    m.m[4] = dir.x;
    m.m[5] = pos.y + dir.y * h + dir.x * v;
    m_Internal.DisplayText_(text, m, length);
    r->ResetFlag(kTextFlags);
}

void CFontRenderer::DrawString(const char16_t* text, const TPosition& corner1, const TPosition& corner2)
{
    if (!text || !*text || m_TextState.m_fontSize == 0 || m_TextState.m_scale == 0.0f)
        return;
    const float x1 = corner1.x, y1 = corner1.y, x2 = corner2.x, y2 = corner2.y;
    // A box thinner than 0.1 draws nothing, which also keeps H from being zero in the divisions
    // below.
    if ((x1 >= x2 - 0.1f && x2 >= x1 - 0.1f) || (y1 >= y2 - 0.1f && y2 >= y1 - 0.1f))
        return;
    const TTextState saved = m_TextState;
    TTextState measuring = saved;
    measuring.m_fontSize = uint8(kFitMeasureSize);
    measuring.SetAnchor(4);
    SetTextState(measuring);
    const float w = float(GetTextWidth(text, -1));
    const float c = float(GetTextAscent());
    const float L = std::fabs(x2 - x1), H = std::fabs(y2 - y1);
    int n = 0;
    while (text[n])
        ++n;
    const float measured = float(kFitMeasureSize);
    float size;
    // Compares the box's shape with the text's. Text 200 wide with an ascent of 50 has ratio 4: a
    // 100 by 50 box has 2, so the width rules and the size is half of kFitMeasureSize; a 300 by 50
    // box has 6, so the height rules and the size is kFitMeasureSize itself.
    const bool widthRules = c > 0.1f ? L / H < w / c : L / H < float(n);
    if (widthRules)
        size = w > 0.1f ? std::trunc(L / w * measured) : measured;
    else
        size = c > 0.1f ? std::trunc(H / c * measured) : measured;
    measuring.m_fontSize = uint8(size > kMaxFontSize ? kMaxFontSize : size);
    SetTextState(measuring);
    const TPosition centre{(x1 + x2) / 2.0f, (y1 + y2) / 2.0f};
    // Length 0 means the whole string, and the negative width has it measured again at the fitted
    // size.
    DrawString(text, centre, pz::Vec2<float>(1.0f, 0.0f), 0, -1.0f);
    SetTextState(saved);
}

} // namespace renderer
