// pz::Icon: measuring and rendering an icon by the type of its blob.
#include <Platform/Graphics/Icon.h>

#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/System.h>

namespace pz {

namespace icon_detail {

const char* const kIconSrc = "Src/Platform/Src/Utils/Icon";

// A read-only stream over the blob's bytes (they are not copied).
inline void OpenOver(BinMem& stream, const BlobData& blob)
{
    stream.Open(const_cast<unsigned char*>(blob.GetData()), blob.GetSize(), false);
}

// A nominal size that truncates to an int (NaN and sizes past the int range do not).
inline bool FitsInt(float v) { return v > -2147483648.0f && v < 2147483648.0f; }

inline void ReportFalse(const char* function, int line) { System::Assert(false, "false", function, kIconSrc, line); }

} // namespace icon_detail

bool Icon::IsValid() const
{
    return m_pSource && m_pSource->GetData();
}

Sizei Icon::GetSize() const
{
    const shared_ptr<BlobData> blob = m_pSource ? m_pSource->GetData() : shared_ptr<BlobData>();
    if (!blob) {
        icon_detail::ReportFalse(PZ_FUNC_NAME, __LINE__);
        return Sizei(0, 0);
    }
    switch (blob->GetType()) {
    case BlobData::eBlobCVG: {
        BinMem stream;
        icon_detail::OpenOver(stream, *blob);
        float w = 0.0f, h = 0.0f;
        if (!CCVGMgr::ReadCVGSize(stream, w, h) || !icon_detail::FitsInt(w) || !icon_detail::FitsInt(h))
            return Sizei(0, 0);
        return Sizei(int32(w), int32(h));
    }
    case BlobData::eBlobJPEG:
    case BlobData::eBlobPNG: {
        Offscreen::POffscreenInfo info;
        const uint32 size = uint32(blob->GetSize());
        const bool ok = blob->GetType() == BlobData::eBlobJPEG ? Offscreen::LoadJPGHeader(blob->GetData(), size, info)
                                                               : Offscreen::LoadPNGHeader(blob->GetData(), size, info);
        return ok ? Sizei(info.nWidth, info.nHeight) : Sizei(0, 0);
    }
    case BlobData::eBlobEmpty:
        return Sizei(0, 0);
    default:
        icon_detail::ReportFalse(PZ_FUNC_NAME, __LINE__);
        return Sizei(0, 0);
    }
}

bool Icon::Render(Offscreen& dest, bool byScale) const
{
    PZ_ASSERT(dest.GetColorDepth() == Offscreen::clrDepth64k || dest.GetColorDepth() == Offscreen::clrDepthRGB ||
              dest.GetColorDepth() == Offscreen::clrDepthRGBA);
    const int32 width = dest.GetWidth(), height = dest.GetHeight();
    if (width < 1 || height < 1) {
        icon_detail::ReportFalse(PZ_FUNC_NAME, __LINE__);
        return false;
    }
    const shared_ptr<BlobData> blob = m_pSource ? m_pSource->GetData() : shared_ptr<BlobData>();
    if (!blob)
        return false;
    switch (blob->GetType()) {
    case BlobData::eBlobCVG: {
        CCVGMgr mgr;
        BinMem stream;
        icon_detail::OpenOver(stream, *blob);
        const bool sysImage = dest.IsSysOffscreen();
        if (byScale) {
            float w = 0.0f, h = 0.0f;
            if (!CCVGMgr::ReadCVGSize(stream, w, h) || !(w > 0.0f) || !(h > 0.0f))
                return false;
            stream.SeekStart();
            CCVGMgr::TScale scale;
            scale.m_fXScale = float(width) / w;
            scale.m_fYScale = float(height) / h;
            return mgr.LoadCVG(dest, stream, scale, CCVGMgr::TRotate(), sysImage);
        }
        CCVGMgr::TSize size;
        size.m_fXSize = float(width);
        size.m_fYSize = float(height);
        return mgr.LoadCVG(dest, stream, size, sysImage);
    }
    case BlobData::eBlobJPEG:
    case BlobData::eBlobPNG: {
        Offscreen picture;
        const Offscreen::PTypes kind = dest.IsSysOffscreen() ? Offscreen::otSystem : Offscreen::otMemory;
        const uint32 size = uint32(blob->GetSize());
        const bool ok = blob->GetType() == BlobData::eBlobJPEG
                            ? picture.LoadJPG(blob->GetData(), size, kind, dest.GetColorDepth(), dest.GetColorType(),
                                              dest.GetInfo().GetPadding())
                            : picture.LoadPNG(blob->GetData(), size, kind, dest.GetColorDepth(), dest.GetColorType(),
                                              dest.GetInfo().GetPadding());
        if (!ok)
            return false;
        if (picture.GetWidth() == width && picture.GetHeight() == height)
            return dest.BitBlt(0, 0, width, height, picture, 0, 0, Offscreen::ropCopy);
        return dest.StretchBlt(0, 0, width, height, picture, 0, 0, picture.GetWidth(), picture.GetHeight(),
                               Offscreen::interpBell);
    }
    case BlobData::eBlobEmpty:
        return false;
    default:
        icon_detail::ReportFalse(PZ_FUNC_NAME, __LINE__);
        return false;
    }
}

} // namespace pz
