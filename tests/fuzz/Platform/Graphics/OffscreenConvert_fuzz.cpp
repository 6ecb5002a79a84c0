// Conversion of images made from outside bytes (OffscreenFuzzInput.h), as the file readers hand
// their pixels over: any depth pair, colour types, paddings, flip, a rectangle in or out of the
// source, a kept destination, short colour tables, or the mask constructor. A conversion that
// succeeds must have the rectangle's size, and the lossless pairs must come back unchanged.
#include "Platform/Graphics/OffscreenFuzzInput.h"
#include "support/FuzzPlatform.h"
#include <Platform/Graphics/Offscreen.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace pz;
using Img = Offscreen;

namespace {

// Unlike assert, this still aborts when NDEBUG is defined.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Fills the image's table and rows from the body, repeated; the lock brackets system images.
void FillFrom(Img& img, const std::string& body, std::size_t& at)
{
    // An empty body would make the remainder below divide by zero; the image then keeps what it
    // was created with.
    if (body.empty())
        return;
    // The caller owns the position, so source, destination and mask take successive bytes: with a
    // 3-byte body and at 4, the next is body[1].
    auto next = [&] { return byte(body[at++ % body.size()]); };
    const Img::POffscreenInfo& info = img.GetInfo();
    for (int i = 0; info.pColorTable && i < 4 * info.nColorTableSize; ++i)
        info.pColorTable[i] = next();
    Img::PLock lock(img);
    byte* p = img.GetImage();
    for (int i = 0; p && i < img.GetStride() * img.GetHeight(); ++i)
        p[i] = next();
}

// Needs whole bytes per pixel, as a depth of 1 or 4 would give a step of 0, and a lock held by the
// caller.
const byte* Pixel(const Img& img, int x, int y)
{
    return img.GetImage() + y * img.GetStride() + x * (img.GetColorDepth() / 8);
}

// Converted back to the source's depth and type, the area holds the source's bytes.
void RoundTrip(const Img& src, const Img& dst, int left, int top, bool flip)
{
    const int s = src.GetColorDepth(), d = dst.GetColorDepth();
    // 16 to 24 bits and 32 to 24 can be undone, 24 to 16 can't; sources below 16 bits are left out
    // even at equal depths.
    const bool lossless = s == d || (s >= 16 && d >= 24);
    if (!lossless || s < 16)
        return;
    Img back;
    // The same flip a second time puts the rows back in order.
    Check(back.Convert(dst, Img::otMemory, src.GetColorDepth(), flip, nullptr, src.GetColorType(), 1));
    Img::PLock lockSrc(src), lockBack(back);
    // Going from 32 bits through 24 loses the fourth byte, so only three are compared; 32 to 32
    // compares all four.
    const int bytes = s == 16 ? 2 : (s == 32 && d == 32) ? 4 : 3;
    for (int y = 0; y < back.GetHeight(); ++y)
        for (int x = 0; x < back.GetWidth(); ++x)
            Check(std::memcmp(Pixel(back, x, y), Pixel(src, left + x, top + y), std::size_t(bytes)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    const qorfuzz::OffscreenInput in = qorfuzz::OffscreenInput::Parse(data, size);
    using I = qorfuzz::OffscreenInput;
    const auto srcType = (in.flags & I::kSourceBGR) ? Img::ctBGR : Img::ctRGB;
    const auto dstType = (in.flags & I::kDestinationBGR) ? Img::ctBGR : Img::ctRGB;
    const auto srcDepth = Img::PColorDepth(I::Depth(in.srcDepth));
    const auto dstDepth = Img::PColorDepth(I::Depth(in.dstDepth));
    const bool flip = (in.flags & I::kFlip) != 0;
    const Img::PTypes kind = (in.flags & I::kSystem) ? Img::otSystem : Img::otMemory;

    Img src;
    if (!src.Create(in.width, in.height, srcDepth, srcType, in.srcPadding))
        return 0;
    // The table is replaced before FillFrom so that the fill covers the one the source ends up
    // with. A clrDepth2 source takes its table from a clrDepth256 image, the others from a
    // clrDepth2 one.
    if ((in.flags & I::kShortTable) && src.GetInfo().nColorTableSize) {
        Img shorter;
        Check(shorter.Create(1, 1, srcDepth == Img::clrDepth2 ? Img::clrDepth256 : Img::clrDepth2, srcType, 1));
        Check(src.SetColorTable(shorter.GetInfo()));
    }
    std::size_t at = 0;
    FillFrom(src, in.body, at);

    // The offsets let edges fall outside the source: 50 gives 50 % 40 - 4 = 6, and 0 gives -4.
    const Envelope<int> rect(int(in.rect[0] % 40) - 4, int(in.rect[1] % 20) - 2, int(in.rect[2] % 40) - 4,
                             int(in.rect[3] % 20) - 2, false);
    const bool useRect = (in.flags & I::kRect) != 0;
    // Edges may come in reverse order: left 10 and right 4 mean an area that starts at 4 and is 6
    // wide.
    const int left = useRect ? std::min(rect.left, rect.right) : 0;
    const int top = useRect ? std::min(rect.top, rect.bottom) : 0;
    const int width = useRect ? std::abs(rect.right - rect.left) : src.GetWidth();
    const int height = useRect ? std::abs(rect.bottom - rect.top) : src.GetHeight();

    Img dst;
    if (in.flags & I::kKeep) {
        const bool made = kind == Img::otSystem ? dst.SysCreate(width, height, dstDepth)
                                                : dst.Create(width, height, dstDepth, dstType, in.dstPadding);
        // A failed creation doesn't end the input; the conversion still runs, without a filled
        // destination.
        if (made)
            FillFrom(dst, in.body, at);
    }

    if (in.flags & I::kMask) {
        // Here kRect picks the mask's depth instead of a rectangle: clrDepth256 when set, else the
        // source's depth.
        Img mask;
        if (!mask.Create(in.maskWidth, in.maskHeight, (in.flags & I::kRect) ? Img::clrDepth256 : srcDepth, srcType, 4))
            return 0;
        FillFrom(mask, in.body, at);
        const bool ok = dst.CreateMaskedFrom(src, mask, kind, (in.flags & I::kFlip) != 0);
        Check(!ok || (dst.GetColorDepth() == Img::clrDepthRGBA && dst.GetWidth() == src.GetWidth()));
        Check(!dst.IsLocked() && !src.IsLocked() && !mask.IsLocked());
        return 0;
    }

    const bool ok = dst.Convert(src, kind, dstDepth, flip, useRect ? &rect : nullptr, dstType, in.dstPadding);
    // Checked before the result is looked at, so a refused conversion must release its locks too.
    Check(!dst.IsLocked() && !src.IsLocked());
    if (!ok)
        return 0;
    Check(dst.GetWidth() == width && dst.GetHeight() == height && dst.GetColorDepth() == dstDepth);
    Check(dst.IsSysOffscreen() == (kind == Img::otSystem));
    RoundTrip(src, dst, left, top, flip);
    return 0;
}
