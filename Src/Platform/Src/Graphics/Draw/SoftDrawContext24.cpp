// The 24- and 32-bit draw contexts: prepared colours are the three channel bytes in the image's
// memory order with the alpha in bits 24-31; pixels step by the image's own 3 or 4 bytes, and
// only an opaque rectangle fill writes a fourth byte.
#include "SoftDrawPrivate.h"

#include <cstring>

namespace pz {

namespace softdraw24 {

using softdraw_detail::IsOpaque;

// count pixels of step bytes from p in one prepared colour: stored or blended.
void Run(byte* p, int count, int step, uint32 colour, const byte* mask, byte value)
{
    const uint32 a = colour >> 24;
    const byte c0 = byte(colour), c1 = byte(colour >> 8), c2 = byte(colour >> 16);
    if (IsOpaque(a)) {
        if (mask) {
            for (int i = 0; i < count; ++i, p += step)
                if (mask[i] == value)
                    p[0] = c0, p[1] = c1, p[2] = c2;
        } else if (step == 4) {
            // Two pixels a 64-bit load and store; the fourth bytes are kept as they were.
            const uint64 rgb = colour & 0xFFFFFF, rgb2 = rgb | rgb << 32;
            const uint64 keep = 0xFF000000FF000000ull;
            int i = 0;
            for (; i + 8 <= count; i += 8, p += 32) {
                uint64 v[4];
                std::memcpy(v, p, 32);
                v[0] = (v[0] & keep) | rgb2, v[1] = (v[1] & keep) | rgb2;
                v[2] = (v[2] & keep) | rgb2, v[3] = (v[3] & keep) | rgb2;
                std::memcpy(p, v, 32);
            }
            for (; i < count; ++i, p += 4) {
                uint32 v;
                std::memcpy(&v, p, 4);
                v = (v & 0xFF000000u) | uint32(rgb);
                std::memcpy(p, &v, 4);
            }
        } else {
            for (int i = 0; i < count; ++i, p += 3)
                p[0] = c0, p[1] = c1, p[2] = c2;
        }
        return;
    }
    const uint32 a0 = a * c0, a1 = a * c1, a2 = a * c2, r = 255 - a;
    for (int i = 0; i < count; ++i, p += step)
        if (!mask || mask[i] == value) {
            p[0] = byte((a0 + r * p[0]) >> 8);
            p[1] = byte((a1 + r * p[1]) >> 8);
            p[2] = byte((a2 + r * p[2]) >> 8);
        }
}

// The pixels of one antialiased polygon row.
struct PRow24 {
    byte* row;
    int step;
    uint32 colour;
    uint32 alpha;
    bool opaque;
    const byte* mask;
    byte value;

    void Cover(int x, int32 k)
    {
        if (mask && mask[x] != value)
            return;
        const uint32 a = opaque ? uint32(k) : (alpha * uint32(k)) >> 8, r = 1024 - a;
        byte* p = row + std::size_t(x) * step;
        p[0] = byte((uint32(byte(colour)) * a + p[0] * r) >> 10);
        p[1] = byte((uint32(byte(colour >> 8)) * a + p[1] * r) >> 10);
        p[2] = byte((uint32(byte(colour >> 16)) * a + p[2] * r) >> 10);
    }
    void Run(int from, int to)
    {
        softdraw24::Run(row + std::size_t(from) * step, to - from, step, colour, mask ? mask + from : nullptr, value);
    }
};

void ScanRow(byte* row, int step, uint32 colour, const byte* mask, byte value, const SoftDrawContext::PActiveEdge& left,
             const SoftDrawContext::PActiveEdge& right, const Envelope<int>& clip, bool draft)
{
    PRow24 px{row, step, colour, colour >> 24, IsOpaque(colour >> 24), mask, value};
    softdraw_detail::ScanlineEx(px, left, right, clip, draft);
}

SoftDrawContext::PTextureBrush* MakeBrush()
{
    return new SoftDrawContext24::PSimpleTextureBrush();
}

} // namespace softdraw24

SoftDrawContext24::SoftDrawContext24() : m_ThickLineEngine(*this) {}

bool SoftDrawContext24::Create(int w, int h, PTypes type)
{
    return CreateOfDepth(w, h, type, clrDepthRGB);
}

bool SoftDrawContext32::Create(int w, int h, PTypes type)
{
    return CreateOfDepth(w, h, type, clrDepthRGBA);
}

bool SoftDrawContext24::Init()
{
    return InitPixels(&m_ThickLineEngine);
}

bool SoftDrawContext24::SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale,
                                        bool alphaBit)
{
    return SetPatternBrushWith(image, type, alpha, scale, alphaBit, image.IsTrueColor(), &softdraw24::MakeBrush);
}

void SoftDrawContext24::PrepareColor(int32& colour)
{
    if (GetColorType() == ctBGR) {
        const uint32 c = uint32(colour);
        colour = int32((c & 0xFF00FF00u) | (c & 0xFF) << 16 | ((c >> 16) & 0xFF));
    }
}

void SoftDrawContext24::Point(int32 x, int32 y, int32 prepared)
{
    byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(x) * (GetColorDepth() / 8);
    p[0] = byte(prepared);
    p[1] = byte(prepared >> 8);
    p[2] = byte(prepared >> 16);
}

int32 SoftDrawContext24::Point(int32 x, int32 y)
{
    const byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(x) * (GetColorDepth() / 8);
    const uint32 r = GetColorType() == ctBGR ? p[2] : p[0], b = GetColorType() == ctBGR ? p[0] : p[2];
    return int32(r | uint32(p[1]) << 8 | b << 16 | 0xFF000000u);
}

void SoftDrawContext24::HorzLine(int x, int y, int count, int colour)
{
    const int step = GetColorDepth() / 8;
    softdraw24::Run(GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(x) * step, count, step,
                    uint32(colour), nullptr, 0);
}

void SoftDrawContext24::HorzLineMasked(int x, int y, int count, int colour)
{
    const int step = GetColorDepth() / 8;
    softdraw24::Run(GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(x) * step, count, step,
                    uint32(colour), MaskRow(y) + x, m_MaskValue);
}

void SoftDrawContext24::FillRectangle(const Envelope<int>& rect, int colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int step = GetColorDepth() / 8;
    const bool opaque = softdraw_detail::IsOpaque(uint32(colour) >> 24);
    for (int y = rect.top; y < rect.bottom; ++y) {
        byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(rect.left) * step;
        softdraw24::Run(p, rect.right - rect.left, step, uint32(colour), nullptr, 0);
        if (opaque && step == 4)
            for (int x = rect.left; x < rect.right; ++x, p += 4)
                p[3] = byte(uint32(colour) >> 24);
    }
}

void SoftDrawContext24::DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                       const Envelope<int>& clip, PBrushParam colour)
{
    softdraw24::ScanRow(GetImage() + std::size_t(y) * m_nBytesPerRow, GetColorDepth() / 8, uint32(colour.nColor),
                        nullptr, 0, left, right, clip, false);
}

void SoftDrawContext24::Draft_DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                             const Envelope<int>& clip, PBrushParam colour)
{
    softdraw24::ScanRow(GetImage() + std::size_t(y) * m_nBytesPerRow, GetColorDepth() / 8, uint32(colour.nColor),
                        nullptr, 0, left, right, clip, true);
}

void SoftDrawContext24::DrawScanlineMaskedEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                             const Envelope<int>& clip, PBrushParam colour)
{
    softdraw24::ScanRow(GetImage() + std::size_t(y) * m_nBytesPerRow, GetColorDepth() / 8, uint32(colour.nColor),
                        MaskRow(y), m_MaskValue, left, right, clip, false);
}

// ---------------------------------------------------------------------------------------------
// Pattern brush

void SoftDrawContext24::PSimpleTextureBrush::Create(const Offscreen& texture, uint8 alpha, uint16 scale,
                                                    bool alphaBit, bool flag2)
{
    Take(texture, 1, alpha, scale, alphaBit, flag2);
}

bool SoftDrawContext24::PSimpleTextureBrush::MapFromTexture(const Vec2<int>& pos, int& texel) const
{
    const int tx = pos.x % m_nWidth, ty = pos.y % m_nHeight;
    const byte* p = m_pTexels + std::size_t(ty) * m_nPitch + std::size_t(tx) * m_nBytesPerPixel;
    texel = int(uint32(texel) & 0xFF000000u) | p[0] | p[1] << 8 | p[2] << 16;
    return true;
}

void SoftDrawContext24::PatternHorzLine(int x, int y, int count, PTextureBrush* brush)
{
    const PSimpleTextureBrush* simple;
    if (!softdraw_detail::PatternSource(brush, count, simple))
        return;
    const int step = GetColorDepth() / 8;
    byte* p = GetImage() + std::size_t(y) * m_nBytesPerRow + std::size_t(x) * step;
    const uint32 a = brush->m_nAlpha, r = 255 - a;
    const bool opaque = softdraw_detail::IsOpaque(a);
    for (int i = 0; i < count; ++i, p += step) {
        const int texel = softdraw_detail::Texel(brush, simple, x + i, y);
        const uint32 t = uint32(texel);
        for (int k = 0; k < 3; ++k) {
            const uint32 v = (t >> (8 * k)) & 0xFF;
            p[k] = opaque ? byte(v) : byte((a * v + r * p[k]) >> 8);
        }
    }
}

} // namespace pz
