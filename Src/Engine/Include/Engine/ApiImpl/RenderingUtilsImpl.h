#pragma once
// The rendering utilities: text drawn into the application's bitmaps and measured with the text
// renderer of the primary map view, whose current font is left as it was found.
#include <API/RenderingUtils.h>
#include <Platform/Alloc/MemMgr.h>

namespace pz {
class FontRenderer;
}

namespace qorImpl {

class CRenderingUtils : public qor::IRenderingUtils, public pzAlloc {
public:
    int DrawText(qor::IBitmap& bitmap, const qor::IString& text, int fontSize, const qor::XyType<int>& pos,
                 const qor::Rgba& colour, int haloWidth, qor::Rgba haloColour, float angle) override;
    int GetTextSize(const qor::IString& text, int fontSize, qor::SizeType<int>& size) override;

    // The width available to a text turned by an angle whose cosine is cosine: width / cosine,
    // unlimited (the largest int) where that leaves the range of an int, as near 90 degrees.
    static int AvailableWidth(int width, double cosine);
};

} // namespace qorImpl
