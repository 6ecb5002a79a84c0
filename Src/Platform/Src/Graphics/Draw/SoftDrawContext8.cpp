// The 8-bit palette draw context: prepared colours are palette indexes, stored as they are. It
// draws aliased only: no antialiased scanlines and no thick-line engine.
#include "SoftDrawPrivate.h"
#include <Platform/Utils/System.h>

#include <cstring>

namespace pz {

namespace softdraw8 {

// Passed as a function pointer to SetPatternBrushWith; the brush is allocated with new, so whoever
// receives it owns it.
SoftDrawContext::PTextureBrush* MakeBrush()
{
    return new SoftDrawContext8::PSimpleTextureBrush();
}

} // namespace softdraw8

SoftDrawContext8::SoftDrawContext8()
{
    // Keeps EngineCondition false, so Line, Polyline and LineT do not ask this class for a
    // thick-line engine.
    m_bExternalThickLineDraw = false;
}

bool SoftDrawContext8::Create(int w, int h, PTypes type)
{
    return CreateOfDepth(w, h, type, clrDepth256);
}

bool SoftDrawContext8::Init()
{
    return InitPixels(nullptr);
}

bool SoftDrawContext8::SetRenderQuality(PQuality)
{
    // The requested quality is dropped and success reported. Line and PolylineSegments then choose
    // the plain writers; the Ex and Draft ones only assert in this class.
    m_RenderQuality = qNormal;
    return true;
}

bool SoftDrawContext8::SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale,
                                       bool alphaBit)
{
    return SetPatternBrushWith(image, type, alpha, scale, alphaBit, image.GetColorDepth() == clrDepth256,
                               &softdraw8::MakeBrush);
}

void SoftDrawContext8::PrepareColor(int32& colour)
{
    // Replaces the colour in place by its palette index, so a colour must be prepared once: a
    // second call would look up the index as if it were a colour.
    colour = GetColorIdx(colour, true);
}

void SoftDrawContext8::Point(int32 x, int32 y, int32 prepared)
{
    GetImage()[std::size_t(y) * m_nBytesPerRow + x] = byte(prepared);
}

int32 SoftDrawContext8::Point(int32 x, int32 y)
{
    // Returns the palette entry with its alpha byte forced to 255, not the index that the other
    // Point stores.
    return int32(GetColor(GetImage()[std::size_t(y) * m_nBytesPerRow + x]) | 0xFF000000u);
}

void SoftDrawContext8::HorzLine(int x, int y, int count, int colour)
{
    // A negative count cast to size_t would become a huge length, so it is stopped here.
    if (count > 0)
        std::memset(GetImage() + std::size_t(y) * m_nBytesPerRow + x, byte(colour), std::size_t(count));
}

void SoftDrawContext8::HorzLineMasked(int x, int y, int count, int colour)
{
    byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + x;
    const byte* mask = MaskRow(y) + x;
    for (int i = 0; i < count; ++i)
        if (mask[i] == m_MaskValue)
            p[i] = byte(colour);
}

void SoftDrawContext8::FillRectangle(const Envelope<int>& rect, int colour)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return;
    byte* p = GetImage() + std::size_t(rect.top) * m_nBytesPerRow + rect.left;
    // At one byte a pixel, a width equal to the stride means the rows touch, and one memset covers
    // all of them. A narrower rectangle goes row by row to spare the pixels beside it.
    if (w == m_nBytesPerRow) {
        std::memset(p, byte(colour), std::size_t(w) * h);
        return;
    }
    for (int y = 0; y < h; ++y, p += m_nBytesPerRow)
        std::memset(p, byte(colour), std::size_t(w));
}

void SoftDrawContext8::DrawScanlineEx(const PActiveEdge&, const PActiveEdge&, int, const Envelope<int>&, PBrushParam)
{
    PZ_ASSERT(false);
}

void SoftDrawContext8::Draft_DrawScanlineEx(const PActiveEdge&, const PActiveEdge&, int, const Envelope<int>&,
                                            PBrushParam)
{
    PZ_ASSERT(false);
}

void SoftDrawContext8::DrawScanlineMaskedEx(const PActiveEdge&, const PActiveEdge&, int, const Envelope<int>&,
                                            PBrushParam)
{
    PZ_ASSERT(false);
}

_PThickLineEngine* SoftDrawContext8::GetThickLineDraw()
{
    PZ_ASSERT(false);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pattern brush: palette indexes copied as they are; alpha, scale and flags do not apply.

void SoftDrawContext8::PSimpleTextureBrush::Create(const Offscreen& texture, uint8, uint16, bool, bool)
{
    Take(texture, 1, 0, 256, false, false);
}

bool SoftDrawContext8::PSimpleTextureBrush::MapFromTexture(const Vec2<int>& pos, int& texel) const
{
    // The texture repeats by remainder: with a width of 8, x = 19 reads column 3. The position
    // must not be negative, because the remainder keeps its sign.
    texel = m_pTexels[std::size_t(pos.y % m_nHeight) * m_nPitch + pos.x % m_nWidth];
    return true;
}

void SoftDrawContext8::PatternHorzLine(int x, int y, int count, PTextureBrush* brush)
{
    const PSimpleTextureBrush* simple;
    if (!softdraw_detail::PatternSource(brush, count, simple))
        return;
    byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + x;
    for (int i = 0; i < count; ++i) {
        // Texels are looked up by the pixel's own x and y, not by the distance from the start of
        // the span, so separate spans of one shape join without a shift.
        p[i] = byte(softdraw_detail::Texel(brush, simple, x + i, y));
    }
}

} // namespace pz
