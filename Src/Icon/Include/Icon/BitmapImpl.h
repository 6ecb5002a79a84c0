#pragma once
// Bitmaps the engine draws icons into: CBitmapImpl is an API bitmap that is itself an image (its
// own pixel store), CAdjustableBitmapImpl lends a fixed-size API bitmap to drawings that ask for
// an adjustable one (the lane and signpost images).
#include <API/OpenGLContext.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Offscreen.h>

namespace icon {

// A bitmap with width and height above 0.
bool IsValidBitmap(const qor::IBitmap& bitmap);
// The first step of every icon's Render into a bitmap: 0, or -15 with the error line naming the
// method and both sides when a side is 0 or less.
int CheckRenderBitmap(const qor::IBitmap& bitmap, const char* method);

class CBitmapImpl : public qor::IBitmap, public pz::Offscreen {
public:
    CBitmapImpl() = default;

    // 5 at 16 bits, 1 at 24, else 6 for BGR and 3 for RGB.
    qor::EPixelFormat encoding() const override;
    // (0, 0, image width, image height), kept as the viewport.
    qor::RectType<int> viewport() const override;
    // The pixels; a system image stays locked until end().
    void* begin() override;
    void end() override;
    // The logical size when either side is set, else the image's.
    qor::SizeType<int> size() const override;
    // The image's row alignment.
    int alignment() const override;

    // Filled by the bitmap's creator.
    mutable qor::RectType<int> m_Viewport;
    qor::SizeType<int> m_LogicalSize;
};

class CAdjustableBitmapImpl : public qor::IAdjustableBitmap, public pzAlloc {
public:
    // bitmap is borrowed and must outlive the wrapper.
    explicit CAdjustableBitmapImpl(qor::IBitmap& bitmap) : m_Bitmap(bitmap) {}

    qor::EPixelFormat encoding() const override { return m_Bitmap.encoding(); }
    qor::RectType<int> viewport() const override { return m_Bitmap.viewport(); }
    void* begin() override { return m_Bitmap.begin(); }
    void end() override { m_Bitmap.end(); }
    qor::SizeType<int> size() const override { return m_Bitmap.size(); }
    int alignment() const override { return m_Bitmap.alignment(); }
    // The wrapped bitmap cannot change: the request is ignored and its size returned.
    qor::SizeType<int> adjustSize(const qor::SizeType<int>& requested) override;
    int getDpi() const override { return -1; }

private:
    qor::IBitmap& m_Bitmap;
};

} // namespace icon
