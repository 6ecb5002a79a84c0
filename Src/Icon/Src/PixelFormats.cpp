// The pixel-format mapping of the icon service.
#include <Icon/IconService.h>

namespace icon {

namespace {
struct TPixelFormat {
    pz::Offscreen::PColorDepth depth;
    pz::Offscreen::PColorTypes type;
};

// Depth and colour type come from this one table, so the two getters cannot disagree about a
// format. Formats 3 and 6 share a depth and differ in colour type only.
TPixelFormat PixelFormatOf(int pixelFormat)
{
    using O = pz::Offscreen;
    switch (pixelFormat) {
    case 1:
        return {O::clrDepthRGB, O::ctRGB};
    case 2:
        return {O::clrDepthRGB, O::ctBGR};
    case 3:
        return {O::clrDepthRGBA, O::ctRGB};
    case 5:
        return {O::clrDepth64k, O::ctRGB};
    case 6:
        return {O::clrDepthRGBA, O::ctBGR};
    default: // 4 and unknown formats: no depth
        // Depth 0 means "cannot be drawn": RenderImage refuses it with -15 before touching the
        // pixels, and RenderKey gives it key 0. The colour type is only a filler here.
        return {O::PColorDepth(0), O::ctRGB};
    }
}
} // namespace

pz::Offscreen::PColorDepth Service::getColorDepth(int pixelFormat) { return PixelFormatOf(pixelFormat).depth; }
pz::Offscreen::PColorDepth Service::getColorDepth(const qor::IBitmap& bitmap)
{
    return getColorDepth(int(bitmap.encoding()));
}
pz::Offscreen::PColorTypes Service::getColorType(int pixelFormat) { return PixelFormatOf(pixelFormat).type; }
pz::Offscreen::PColorTypes Service::getColorType(const qor::IBitmap& bitmap)
{
    return getColorType(int(bitmap.encoding()));
}

} // namespace icon
