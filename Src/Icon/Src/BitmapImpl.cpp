/*
 * Presents an offscreen pixel surface as the bitmap that icons draw into, and checks a bitmap's
 * size before drawing starts. Callers bracket their pixel access with begin() and end(), which on
 * a system surface raise and lower its lock count.
 */
#include <Icon/BitmapImpl.h>

#include <Platform/IO/Log.h>

namespace icon {

bool IsValidBitmap(const qor::IBitmap& bitmap)
{
    const qor::SizeType<int> size = bitmap.size();
    return size.width > 0 && size.height > 0;
}

int CheckRenderBitmap(const qor::IBitmap& bitmap, const char* method)
{
    const qor::SizeType<int> size = bitmap.size();
    if (size.width > 0 && size.height > 0)
        return 0;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Icon")
        .LogA("<%s><%s> Invalid bmp size: %d, %d", "Icon", method, size.width, size.height);
    return -15;
}

qor::EPixelFormat CBitmapImpl::encoding() const
{
    switch (GetColorDepth()) {
    case clrDepth64k:
        return qor::EPixelFormat(5);
    case clrDepthRGB:
        return qor::EPixelFormat(1);
    default:
        return qor::EPixelFormat(GetColorType() != ctRGB ? 6 : 3);
    }
}

qor::RectType<int> CBitmapImpl::viewport() const
{
    m_Viewport = {0, 0, GetWidth(), GetHeight()};
    return m_Viewport;
}

void* CBitmapImpl::begin()
{
    // A system surface must be locked while its pixels are in use.
    if (IsSysOffscreen())
        ++m_Info.nLockCount;
    return GetImage();
}

void CBitmapImpl::end()
{
    // The count stops at zero, so a surplus end() can't drive it negative and upset a later
    // begin().
    if (IsSysOffscreen() && m_Info.nLockCount > 0)
        --m_Info.nLockCount;
}

qor::SizeType<int> CBitmapImpl::size() const
{
    // One nonzero side is enough for the logical size to win: {100, 0} is returned as it stands,
    // and IsValidBitmap() then refuses it.
    if (m_LogicalSize.width != 0 || m_LogicalSize.height != 0)
        return m_LogicalSize;
    return {GetWidth(), GetHeight()};
}

int CBitmapImpl::alignment() const { return m_Info.GetPadding(); }

qor::SizeType<int> CAdjustableBitmapImpl::adjustSize(const qor::SizeType<int>& requested)
{
    (void)requested;
    return m_Bitmap.size();
}

} // namespace icon
