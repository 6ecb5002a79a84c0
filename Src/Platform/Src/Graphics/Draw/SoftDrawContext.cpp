#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/Utils/System.h>

#include <utility>

namespace pz {

// ---------------------------------------------------------------------------------------------
// States

SoftDrawContext::PState::PState(const PState& other)
    : BrushStyle(other.BrushStyle), BrushColor(other.BrushColor), pBrush(nullptr), PenStyle(other.PenStyle),
      PenColor(other.PenColor), nPenSize(other.nPenSize), TextColor(other.TextColor), FillMode(other.FillMode)
{
}

SoftDrawContext::PState::PState(PState&& other) noexcept : PState(static_cast<const PState&>(other))
{
    pBrush = other.pBrush;
    other.pBrush = nullptr;
}

SoftDrawContext::PState& SoftDrawContext::PState::operator=(const PState& other)
{
    if (this != &other) {
        PState copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SoftDrawContext::PState& SoftDrawContext::PState::operator=(PState&& other) noexcept
{
    if (this != &other) {
        delete pBrush;
        BrushStyle = other.BrushStyle;
        BrushColor = other.BrushColor;
        PenStyle = other.PenStyle;
        PenColor = other.PenColor;
        nPenSize = other.nPenSize;
        TextColor = other.TextColor;
        FillMode = other.FillMode;
        pBrush = other.pBrush;
        other.pBrush = nullptr;
    }
    return *this;
}

SoftDrawContext::PState::~PState()
{
    delete pBrush;
}

SoftDrawContext::SoftDrawContext() = default;

SoftDrawContext::~SoftDrawContext() = default;

SoftDrawContext::PState& SoftDrawContext::Current()
{
    if (m_States.empty()) {
        PZ_ASSERT(!m_States.empty());
        if (!Save())
            return m_Fallback = PState();
    }
    return m_States.back();
}

bool SoftDrawContext::Save()
{
    if (m_States.capacity() == 0)
        m_States.reserve(10);
    PState pushed;
    if (!m_States.empty()) {
        const PState& top = m_States.back();
        pushed = top;
        if (top.pBrush && !(pushed.pBrush = top.pBrush->Clone()))
            return false;
    }
    const std::size_t before = m_States.size();
    m_States.push_back(std::move(pushed));
    if (m_States.size() == before) {
        m_States.set_alloc_failed(false);
        return false;
    }
    return true;
}

bool SoftDrawContext::Restore(unsigned int n)
{
    for (; n > 0 && !m_States.empty(); --n)
        m_States.pop_back();
    return true;
}

bool SoftDrawContext::SetBrush(PBrushStyles Style, int32 colour)
{
    PZ_ASSERT(Style == bsSolid || Style == bsNull);
    PState& s = Current();
    s.BrushStyle = Style;
    s.BrushColor = colour;
    return true;
}

bool SoftDrawContext::SetPatternBrush(Offscreen& image)
{
    return SetPatternBrush(image, pbtSimple, 0, 256, false);
}

bool SoftDrawContext::SetPen(PPenStyles Style, uint32 width, int32 colour, PPenCapStyles, PPenJoinStyles)
{
    PZ_ASSERT(Style == psSolid || Style == psDash || Style == psNull);
    PState& s = Current();
    s.PenStyle = Style;
    s.nPenSize = width;
    s.PenColor = colour;
    return true;
}

bool SoftDrawContext::SetOffscreen(Offscreen*)
{
    PZ_ASSERT(false);
    return false;
}

_SimpleSurface* SoftDrawContext::GetOffscreen() const
{
    PZ_ASSERT(m_hBitmap != nullptr);
    return m_hBitmap;
}

void SoftDrawContext::SetViewportOrg(int, int, Vec2<int>*) const
{
    PZ_ASSERT(false);
}

void SoftDrawContext::TransparentBltFrom(DrawContext*, const Envelope<int>&, const Envelope<int>&, uint32) const
{
    PZ_ASSERT(false);
}

bool SoftDrawContext::SetTextColor(int32 colour)
{
    Current().TextColor = colour;
    return true;
}

bool SoftDrawContext::SetFillMode(PFillModes mode)
{
    Current().FillMode = mode;
    return true;
}

bool SoftDrawContext::SetRenderQuality(PQuality q)
{
    m_RenderQuality = q;
    return true;
}

bool SoftDrawContext::SetInterpolationQuality(PQuality q)
{
    m_InterpolationQuality = q;
    return q != qNormal;
}

bool SoftDrawContext::MoveTo(int x, int y)
{
    m_CurPos = Vec2<int>(x, y);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Image, clip and mask

int32 SoftDrawContext::StrideOf(const Offscreen& image) const
{
    return (image.GetWidth() * int32(image.GetColorDepth()) + 7) / 8 + image.GetPaddingBytes();
}

void SoftDrawContext::ResetClip()
{
    m_ClipBox = Envelope<int>(0, 0, GetWidth(), GetHeight(), false);
    m_ClipRect = Envelope<int>(0, 0, GetWidth() - 1, GetHeight() - 1, false);
    m_nBytesPerRow = StrideOf(*this);
}

bool SoftDrawContext::CreateOfDepth(int w, int h, PTypes type, PColorDepth depth)
{
    Empty();
    const bool made = type == otSystem ? SysCreate(w, h, depth) : Offscreen::Create(w, h, depth, ctBGR, 1);
    return made && Init();
}

bool SoftDrawContext::InitPixels(_PThickLineEngine* engine)
{
    if (engine && !engine->Init())
        return false;
    ResetClip();
    if (engine)
        engine->SetClipRect(m_ClipRect);
    return CreateExtDrawEngineData();
}

bool SoftDrawContext::Resize()
{
    ReleaseExtEngine();
    return CreateExtDrawEngineData();
}

bool SoftDrawContext::CreateExtDrawEngineData()
{
    PLock lock(*this);
    SetRenderQuality(m_RenderQuality);
    return true;
}

void SoftDrawContext::Empty()
{
    Offscreen::Empty();
    m_States.clear();
    // No pixels, no clip: as constructed.
    m_ClipRect = m_ClipBox = Envelope<int>();
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect);
}

bool SoftDrawContext::Resize(int w, int h)
{
    if (!Offscreen::Resize(w, h))
        return false;
    ResetClip();
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect);
    return Resize();
}

bool SoftDrawContext::GetClipRect(Envelope<int>& rect)
{
    rect = m_ClipRect;
    return true;
}

bool SoftDrawContext::SetClipRect(const Envelope<int>* rect)
{
    if (rect) {
        m_ClipRect = *rect;
        m_ClipRect.SetIntersection(Envelope<int>(0, 0, GetWidth() - 1, GetHeight() - 1, false));
        m_ClipBox = *rect;
        m_ClipBox.SetIntersection(Envelope<int>(0, 0, GetWidth(), GetHeight(), false));
    } else {
        m_ClipRect = Envelope<int>(0, 0, GetWidth() - 1, GetHeight() - 1, false);
        m_ClipBox = Envelope<int>(0, 0, GetWidth(), GetHeight(), false);
    }
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect);
    return true;
}

bool SoftDrawContext::IntersectClipRect(const Envelope<int>& rect)
{
    if (rect.left == rect.right || rect.top == rect.bottom)
        return false;
    m_ClipRect.SetIntersection(rect);
    m_ClipBox.SetIntersection(rect);
    return true;
}

void SoftDrawContext::SetMask(Offscreen* mask, byte value)
{
    m_pMask = mask;
    if (!mask)
        return;
    PZ_ASSERT(m_pMask->GetColorDepth() == Offscreen::clrDepth256);
    m_nMaskBytesPerRow = StrideOf(*mask);
    m_MaskValue = value;
}

// ---------------------------------------------------------------------------------------------
// Pixels

int32 SoftDrawContext::SetPixel(int32 x, int32 y, int32 colour)
{
    PZ_ASSERT(IsValid() && ( Is64kColor() || Is256Color() || IsTrueColor() ));
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight())
        return 0;
    PLock lock(*this);
    const int32 old = Point(x, y);
    PrepareColor(colour);
    Point(x, y, colour);
    return old;
}

int32 SoftDrawContext::GetPixel(int32 x, int32 y)
{
    PZ_ASSERT(IsValid() && ( Is64kColor() || Is256Color() || IsTrueColor() ));
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight())
        return 0;
    PLock lock(*this);
    return Point(x, y);
}

// ---------------------------------------------------------------------------------------------
// Brush base

bool SoftDrawContext::SetPatternBrushWith(Offscreen& texture, PPatternBrushType type, uint8 alpha, uint16 scale,
                                          bool alphaBit, bool depthFits, PTextureBrush* (*make)())
{
    // A brush reads its texture by its own depth: another depth would read past the pixels.
    if (texture.GetColorType() != GetColorType() || !depthFits)
        return false;
    PState& s = Current();
    if (!s.pBrush) {
        if (type != pbtSimple)
            return false;
        if (!(s.pBrush = make()))
            return false;
    }
    s.pBrush->Create(texture, alpha, scale, alphaBit, false);
    s.BrushStyle = bsPattern;
    return true;
}

void SoftDrawContext::PTextureBrush::Take(const Offscreen& texture, int32 pitchUnit, uint8 alpha, uint16 scale,
                                          bool alphaBit, bool flag2)
{
    m_nAlpha = alpha;
    m_nScale = scale;
    m_bAlphaBit = alphaBit;
    m_bFlag2 = flag2;
    m_pTexture = &texture;
    const int32 depth = texture.GetColorDepth();
    m_nPitch = ((texture.GetWidth() * depth + 7) / 8 + texture.GetPaddingBytes()) / pitchUnit;
    m_nBytesPerPixel = depth / 8;
    m_nOrgX = m_nOrgY = 0;
    m_nWidth = texture.GetWidth();
    m_nHeight = texture.GetHeight();
}

void SoftDrawContext::PTextureBrush::Uninit()
{
    if (m_pTexture && m_pTexture->IsSysOffscreen() && m_pTexture->IsLocked())
        --const_cast<Offscreen::POffscreenInfo&>(m_pTexture->GetInfo()).nLockCount;
}

const byte* SoftDrawContext::PTextureBrush::LockTexels(const Offscreen* texture)
{
    if (!texture)
        return nullptr;
    if (texture->IsSysOffscreen() && !texture->IsLocked())
        const_cast<Offscreen::POffscreenInfo&>(texture->GetInfo()).nLockCount = 1;
    return texture->GetImage();
}

} // namespace pz
