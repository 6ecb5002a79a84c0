// The 16-bit (5-6-5) draw context: prepared colours are the pixel word with the alpha in bits
// 24-31; opaque runs go two pixels per 32-bit store.
#include "SoftDrawPrivate.h"

#include <cstring>

namespace pz {

namespace softdraw16 {

using namespace softdraw_detail;

// Solid blend of one pixel: (A c + (255 - A) p) >> 8 per widened field.
inline uint16 Blend(uint32 p, uint32 a, uint32 ah, uint32 am, uint32 al)
{
    const uint32 r = 255 - a;
    return Pack565((ah + r * High8(p)) >> 8, (am + r * Mid8(p)) >> 8, (al + r * Low8(p)) >> 8);
}

// count pixels from p in one prepared colour: stored (aligned pairs) or blended.
void Run(uint16* p, int count, uint32 colour)
{
    if (count <= 0)
        return;
    const uint32 a = colour >> 24;
    const uint16 word = uint16(colour);
    if (IsOpaque(a)) {
        if ((reinterpret_cast<std::uintptr_t>(p) & 3) != 0) {
            *p++ = word;
            --count;
        }
        const uint32 pair = uint32(word) | uint32(word) << 16;
        uint32* q = reinterpret_cast<uint32*>(p);
        for (; count >= 16; count -= 16, q += 8) {
            q[0] = pair, q[1] = pair, q[2] = pair, q[3] = pair;
            q[4] = pair, q[5] = pair, q[6] = pair, q[7] = pair;
        }
        for (; count >= 2; count -= 2)
            *q++ = pair;
        if (count)
            *reinterpret_cast<uint16*>(q) = word;
        return;
    }
    const uint32 ah = a * High8(word), am = a * Mid8(word), al = a * Low8(word);
    for (; count > 0; --count, ++p)
        *p = Blend(*p, a, ah, am, al);
}

// The same where the mask row matches. Both pixels of a pair are tested: deciding a pair by its
// first mask byte alone paints through the mask.
void RunMasked(uint16* p, int count, uint32 colour, const byte* mask, byte value)
{
    const uint32 a = colour >> 24;
    const uint16 word = uint16(colour);
    if (IsOpaque(a)) {
        for (int i = 0; i < count; ++i)
            if (mask[i] == value)
                p[i] = word;
        return;
    }
    const uint32 ah = a * High8(word), am = a * Mid8(word), al = a * Low8(word);
    for (int i = 0; i < count; ++i)
        if (mask[i] == value)
            p[i] = Blend(p[i], a, ah, am, al);
}

// The pixels of one antialiased polygon row.
struct PRow16 {
    uint16* row;
    uint32 colour;
    uint32 alpha;
    bool opaque;
    uint32 h8, m8, l8;
    const byte* mask;
    byte value;
    bool maskedRun; // the interior tests the mask too

    PRow16(uint16* r, uint32 c, const byte* m, byte v, bool masked)
        : row(r), colour(c), alpha(c >> 24), opaque(IsOpaque(c >> 24)), h8(High8(c)), m8(Mid8(c)), l8(Low8(c)),
          mask(m), value(v), maskedRun(masked)
    {
    }
    void Cover(int x, int32 k)
    {
        if (mask && mask[x] != value)
            return;
        const uint32 a = opaque ? uint32(k) : (alpha * uint32(k)) >> 8, r = 1024 - a;
        const uint32 p = row[x];
        row[x] = Pack565((h8 * a + High8(p) * r) >> 10, (m8 * a + Mid8(p) * r) >> 10, (l8 * a + Low8(p) * r) >> 10);
    }
    void Run(int from, int to)
    {
        if (maskedRun)
            RunMasked(row + from, to - from, colour, mask + from, value);
        else
            softdraw16::Run(row + from, to - from, colour);
    }
};

SoftDrawContext::PTextureBrush* MakeBrush()
{
    return new SoftDrawContext16::PSimpleTextureBrush();
}

} // namespace softdraw16

SoftDrawContext16::SoftDrawContext16() : m_ThickLineEngine(*this) {}

bool SoftDrawContext16::Create(int w, int h, PTypes type)
{
    return CreateOfDepth(w, h, type, clrDepth64k);
}

bool SoftDrawContext16::Init()
{
    return InitPixels(&m_ThickLineEngine);
}

bool SoftDrawContext16::SetPatternBrush(Offscreen& image, PPatternBrushType type, uint8 alpha, uint16 scale,
                                        bool alphaBit)
{
    return SetPatternBrushWith(image, type, alpha, scale, alphaBit, image.GetColorDepth() == clrDepth64k,
                               &softdraw16::MakeBrush);
}

void SoftDrawContext16::PrepareColor(int32& colour)
{
    const uint32 c = uint32(colour);
    const uint32 r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    const uint32 low = GetColorType() == ctBGR ? b : r, high = GetColorType() == ctBGR ? r : b;
    colour = int32((high >> 3) << 11 | (g >> 2) << 5 | (low >> 3) | (c & 0xFF000000u));
}

void SoftDrawContext16::Point(int32 x, int32 y, int32 prepared)
{
    reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow)[x] = uint16(prepared);
}

int32 SoftDrawContext16::Point(int32 x, int32 y)
{
    const uint32 w = reinterpret_cast<const uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow)[x];
    const uint32 low = (w & 0x1F) << 3, mid = ((w >> 5) & 0x3F) << 2, high = (w >> 11) << 3;
    const uint32 r = GetColorType() == ctBGR ? high : low, b = GetColorType() == ctBGR ? low : high;
    return int32(r | mid << 8 | b << 16 | 0xFF000000u);
}

void SoftDrawContext16::HorzLine(int x, int y, int count, int colour)
{
    softdraw16::Run(reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow) + x, count,
                    uint32(colour));
}

void SoftDrawContext16::HorzLineMasked(int x, int y, int count, int colour)
{
    if (count <= 0)
        return;
    softdraw16::RunMasked(reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow) + x, count,
                          uint32(colour), MaskRow(y) + x, m_MaskValue);
}

void SoftDrawContext16::FillRectangle(const Envelope<int>& rect, int colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const uint32 a = uint32(colour) >> 24;
    const uint16 word = uint16(colour);
    const uint32 ah = a * softdraw_detail::High8(word), am = a * softdraw_detail::Mid8(word),
                 al = a * softdraw_detail::Low8(word);
    for (int y = rect.top; y < rect.bottom; ++y) {
        uint16* p = reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow) + rect.left;
        for (int n = rect.right - rect.left; n > 0; --n, ++p)
            *p = softdraw_detail::IsOpaque(a) ? word : softdraw16::Blend(*p, a, ah, am, al);
    }
}

void SoftDrawContext16::DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                       const Envelope<int>& clip, PBrushParam colour)
{
    softdraw16::PRow16 row(reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow),
                           uint32(colour.nColor), nullptr, 0, false);
    softdraw_detail::ScanlineEx(row, left, right, clip, false);
}

void SoftDrawContext16::Draft_DrawScanlineEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                             const Envelope<int>& clip, PBrushParam colour)
{
    softdraw16::PRow16 row(reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow),
                           uint32(colour.nColor), nullptr, 0, false);
    softdraw_detail::ScanlineEx(row, left, right, clip, true);
}

void SoftDrawContext16::DrawScanlineMaskedEx(const PActiveEdge& left, const PActiveEdge& right, int y,
                                             const Envelope<int>& clip, PBrushParam colour)
{
    softdraw16::PRow16 row(reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow),
                           uint32(colour.nColor), MaskRow(y), m_MaskValue, true);
    softdraw_detail::ScanlineEx(row, left, right, clip, false);
}

// ---------------------------------------------------------------------------------------------
// Pattern brush

void SoftDrawContext16::PSimpleTextureBrush::Create(const Offscreen& texture, uint8 alpha, uint16 scale,
                                                    bool alphaBit, bool flag2)
{
    Take(texture, 2, alpha, scale, alphaBit, flag2);
}

bool SoftDrawContext16::PSimpleTextureBrush::MapFromTexture(const Vec2<int>& pos, int& texel) const
{
    const int tx = pos.x % m_nWidth, ty = pos.y % m_nHeight;
    texel = reinterpret_cast<const int16*>(m_pTexels)[std::size_t(ty) * m_nPitch + tx];
    return true;
}

bool SoftDrawContext16::PSimpleTextureBrush::MapFromTexture(const Vec2<int>& pos, short& texel) const
{
    const int tx = pos.x % m_nWidth, ty = pos.y % m_nHeight;
    texel = reinterpret_cast<const int16*>(m_pTexels)[std::size_t(ty) * m_nPitch + 2 * tx];
    return true;
}

void SoftDrawContext16::PatternHorzLine(int x, int y, int count, PTextureBrush* brush)
{
    const PSimpleTextureBrush* simple;
    if (!softdraw_detail::PatternSource(brush, count, simple))
        return;
    uint16* p = reinterpret_cast<uint16*>(GetImage() + std::size_t(y) * m_nBytesPerRow) + x;
    const uint32 s = brush->m_nScale, a = brush->m_nAlpha;
    const bool opaque = softdraw_detail::IsOpaque(a);
    for (int i = 0; i < count; ++i, ++p) {
        const int texel = softdraw_detail::Texel(brush, simple, x + i, y);
        uint32 t = uint32(texel) & 0xFFFF;
        if (brush->m_bAlphaBit) {
            if (!(t & 1))
                continue;
            t = (t & 0xFFC0) | ((t >> 1) & 0x1F);
        }
        const uint32 h = std::min<uint32>(255, ((t >> 11) << 3) * s >> 8);
        const uint32 m = std::min<uint32>(255, ((t >> 3) & 0xFC) * s >> 8);
        const uint32 l = std::min<uint32>(255, ((t & 0x1F) << 3) * s >> 8);
        if (opaque) {
            *p = softdraw_detail::Pack565(h, m, l);
        } else {
            const uint32 q = *p, r = 255 - a;
            *p = softdraw_detail::Pack565((a * h + r * softdraw_detail::High8(q)) >> 8,
                                          (a * m + r * softdraw_detail::Mid8(q)) >> 8,
                                          (a * l + r * softdraw_detail::Low8(q)) >> 8);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Occupancy map

bool SoftDrawContext16::OccupancyRect(const Envelope<int>* rect, Envelope<int>& r) const
{
    r = m_ClipBox;
    if (rect) {
        r = *rect;
        if (!r.SetIntersection(m_ClipBox))
            return false;
    }
    r.Normalize();
    return r.right > r.left && r.bottom > r.top;
}

bool SoftDrawContext16::AddRectangle(const Envelope<int>* rect, short value)
{
    Envelope<int> r;
    if (!OccupancyRect(rect, r))
        return false;
    PLock lock(*this);
    const std::size_t pitch = std::size_t(m_nBytesPerRow / 2);
    uint16* base = reinterpret_cast<uint16*>(GetImage());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            base[std::size_t(y) * pitch + x] = uint16(value);
    return true;
}

bool SoftDrawContext16::CheckIntersection(const Envelope<int>* rect, short& value)
{
    Envelope<int> r;
    if (!OccupancyRect(rect, r))
        return false;
    PLock lock(*this);
    const std::size_t pitch = std::size_t(m_nBytesPerRow / 2);
    const uint16* base = reinterpret_cast<const uint16*>(GetImage());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (const uint16 v = base[std::size_t(y) * pitch + x]) {
                value = short(v);
                return true;
            }
    return false;
}

} // namespace pz
