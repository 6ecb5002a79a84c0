// pz::Offscreen: block transfers under raster operations, and the masked transfer.
#include <Platform/Graphics/Offscreen.h>

#include "OffscreenBlitPrivate.h"

#include <cstring>

namespace pz {

namespace offscreen_bitblt_detail {

namespace obd = offscreen_blit_detail;

// Which source pixels land: all, those unlike the key, or those on the near side of the range.
enum KeyRule { keyNone, keyEqual, keyLighter, keyDarker };

// The raw value a key is compared with: three colour bytes, or the whole word of 32 from 32.
template <int SB, bool Whole> inline uint32 RawOf(const byte* s)
{
    if (Whole)
        return uint32(s[0]) | uint32(s[1]) << 8 | uint32(s[2]) << 16 | uint32(s[3]) << 24;
    return uint32(s[0]) | uint32(s[1]) << 8 | uint32(s[2]) << 16;
}

template <KeyRule K> inline bool Skip24(const byte* s, uint32 raw, uint32 key)
{
    if (K == keyEqual)
        return raw == key;
    const uint32 t1 = key & 0xFF, t2 = (key >> 8) & 0xFF, t3 = (key >> 16) & 0xFF;
    if (K == keyLighter)
        return s[0] >= t1 && s[1] >= t2 && s[2] >= t3;
    if (K == keyDarker)
        return s[0] <= t1 && s[1] <= t2 && s[2] <= t3;
    return false;
}

// One row of the true-colour pairs; SB and DB are bytes per pixel, Swap exchanges bytes 1 and 3.
template <int SB, int DB, bool Swap, KeyRule K>
void Row24(byte* d, const byte* s, int32 w, uint32 key)
{
    constexpr bool whole = SB == 4 && DB == 4;
    for (int32 i = 0; i < w; ++i, d += DB, s += SB) {
        if (K != keyNone && Skip24<K>(s, RawOf<SB, whole>(s), key))
            continue;
        if (whole && !Swap) {
            std::memcpy(d, s, 4);
            continue;
        }
        const byte b0 = s[0], b2 = s[2];
        d[0] = Swap ? b2 : b0;
        d[1] = s[1];
        d[2] = Swap ? b0 : b2;
        if (whole)
            d[3] = s[3];
    }
}

template <int SB, int DB, bool Swap>
void Rows24(Offscreen& dst, int32 x, int32 y, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy,
            KeyRule rule, uint32 key)
{
    void (*row)(byte*, const byte*, int32, uint32) =
        rule == keyEqual     ? Row24<SB, DB, Swap, keyEqual>
        : rule == keyLighter ? Row24<SB, DB, Swap, keyLighter>
        : rule == keyDarker  ? Row24<SB, DB, Swap, keyDarker>
                             : Row24<SB, DB, Swap, keyNone>;
    if (rule == keyNone && !Swap && SB == DB && SB == 4) {
        obd::ForRows(dst, x, y, src, sx, sy, h, [&](byte* d, const byte* s) { std::memcpy(d, s, std::size_t(w) * 4); });
        return;
    }
    obd::ForRows(dst, x, y, src, sx, sy, h, [&](byte* d, const byte* s) { row(d, s, w, key); });
}

template <int SB, int DB>
void Pair24(Offscreen& dst, int32 x, int32 y, int32 w, int32 h, const Offscreen& src, int32 sx, int32 sy, bool swap,
            KeyRule rule, uint32 key)
{
    if (swap)
        Rows24<SB, DB, true>(dst, x, y, w, h, src, sx, sy, rule, key);
    else
        Rows24<SB, DB, false>(dst, x, y, w, h, src, sx, sy, rule, key);
}

template <bool Swap, bool Keyed> void Row16(uint16* d, const uint16* s, int32 w, uint32 key)
{
    for (int32 i = 0; i < w; ++i) {
        const uint32 v = s[i];
        if (Keyed && v == key)
            continue;
        d[i] = uint16(Swap ? obd::Swap565(v) : v);
    }
}

} // namespace offscreen_bitblt_detail

namespace obb = offscreen_bitblt_detail;
namespace obd = offscreen_blit_detail;

bool Offscreen::BitBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                       int32 srcY, PRasterOps op)
{
    if (!obd::ClipTransfer(*this, x, y, srcX, srcY, width, height, source, obd::TransferDepthsFit))
        return false;
    if (width <= 0 || height <= 0)
        return true;
    PLock lockDst(*this), lockSrc(source);
    obd::ByDepth(*this, &Offscreen::BitBlt8, &Offscreen::BitBlt16, &Offscreen::BitBlt24, x, y, width, height, source,
                 srcX, srcY, op);
    return true;
}

void Offscreen::BitBlt8(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                        int32 srcY, PRasterOps op)
{
    if (op != ropCopy && op != ropTransparent)
        return;
    PLock lockDst(*this), lockSrc(source);
    const byte key = byte(source.m_TrColor);
    if (op == ropCopy) {
        obd::ForRows(*this, x, y, source, srcX, srcY, height,
                     [&](byte* d, const byte* s) { std::memcpy(d, s, std::size_t(width)); });
        return;
    }
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) {
        for (int32 i = 0; i < width; ++i)
            if (s[i] != key)
                d[i] = s[i];
    });
}

void Offscreen::BitBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                         int32 srcY, PRasterOps op)
{
    if (op != ropCopy && op != ropTransparent)
        return;
    PLock lockDst(*this), lockSrc(source);
    const bool swap = GetColorType() != source.GetColorType();
    const uint32 key = uint32(source.m_TrColor) & 0xFFFF;
    if (op == ropCopy && !swap) {
        obd::ForRows(*this, x, y, source, srcX, srcY, height,
                     [&](byte* d, const byte* s) { std::memcpy(d, s, std::size_t(width) * 2); });
        return;
    }
    void (*row)(uint16*, const uint16*, int32, uint32) = op == ropCopy ? obb::Row16<true, false>
                                                         : swap        ? obb::Row16<true, true>
                                                                       : obb::Row16<false, true>;
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* d, const byte* s) {
        row(reinterpret_cast<uint16*>(d), reinterpret_cast<const uint16*>(s), width, key);
    });
}

void Offscreen::BitBlt24(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                         int32 srcY, PRasterOps op)
{
    if (op != ropCopy && op != ropTransparent && op != ropTransparentRange)
        return;
    PLock lockDst(*this), lockSrc(source);
    const bool swap = GetColorType() != source.GetColorType();
    const int32 db = obd::BytesPerPixel(*this), sb = obd::BytesPerPixel(source);
    const uint32 key = uint32(source.m_TrColor);
    obb::KeyRule rule = op == ropCopy ? obb::keyNone : obb::keyEqual;
    // The range cut works on equal channel orders only, and never on 32 from 32.
    if (op == ropTransparentRange && !swap && !(db == 4 && sb == 4))
        rule = (key & 0xFF) >= 128 ? obb::keyLighter : obb::keyDarker;
    if (sb == 3 && db == 3)
        obb::Pair24<3, 3>(*this, x, y, width, height, source, srcX, srcY, swap, rule, key);
    else if (sb == 3)
        obb::Pair24<3, 4>(*this, x, y, width, height, source, srcX, srcY, swap, rule, key);
    else if (db == 3)
        obb::Pair24<4, 3>(*this, x, y, width, height, source, srcX, srcY, swap, rule, key);
    else
        obb::Pair24<4, 4>(*this, x, y, width, height, source, srcX, srcY, swap, rule, key);
}

bool Offscreen::MaskBlt(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                        int32 srcY, const Offscreen& mask, PRasterOps op, bool invert)
{
    if (!AdjustPos(x, y, srcX, srcY, width, height))
        return false;
    if (op != ropCopy)
        return false;
    const PColorDepth dd = GetColorDepth();
    if (dd == clrDepth256 || dd == clrDepthRGB || dd == clrDepthRGBA) {
        PZ_ASSERT(false);
        return false;
    }
    if (dd != clrDepth64k || source.GetColorDepth() != clrDepth64k || mask.GetColorDepth() != clrDepth64k ||
        mask.GetWidth() < source.GetWidth() || mask.GetHeight() < source.GetHeight()) {
        offscreen_detail::InvalidValue(obd::kBlitSrc);
        return false;
    }
    obd::ClipToSource(x, y, srcX, srcY, width, height, source);
    if (!mask.IsValid())
        width = 0;
    if (width > 0 && height > 0)
        MaskBlt16(x, y, width, height, source, srcX, srcY, mask, op, invert);
    return true;
}

void Offscreen::MaskBlt16(int32 x, int32 y, int32 width, int32 height, const Offscreen& source, int32 srcX,
                          int32 srcY, const Offscreen& mask, PRasterOps op, bool invert)
{
    if (op != ropCopy) {
        PZ_ASSERT(false);
        return;
    }
    PLock lockDst(*this), lockSrc(source), lockMask(mask);
    const bool swap = GetColorType() != source.GetColorType();
    const uint16 block = invert ? 0xFFFF : 0;
    const byte* m = obd::RowAt(mask, srcX, srcY);
    const int64 ms = mask.GetStride();
    obd::ForRows(*this, x, y, source, srcX, srcY, height, [&](byte* db, const byte* sb) {
        uint16* d = reinterpret_cast<uint16*>(db);
        const uint16* s = reinterpret_cast<const uint16*>(sb);
        const uint16* mr = reinterpret_cast<const uint16*>(m);
        for (int32 i = 0; i < width; ++i)
            if (mr[i] != block)
                d[i] = uint16(swap ? obd::Swap565(s[i]) : s[i]);
        m += ms;
    });
}

} // namespace pz
