#pragma once
// Text drawing for the application's own bitmaps, with the engine's fonts.
#include <API/Geometry.h>
#include <API/Rgba.h>
#include <API/Shared.h>

namespace qor {

class IBitmap;
class IString;

class IRenderingUtils : public ISdkOwner {
public:
    virtual ~IRenderingUtils() = default;
    // Draws text in the regular style at pixel size fontSize with its top-left at pos, turned by
    // angle degrees about the bitmap's top-left corner, cut with "..." where it does not fit
    // before the right edge, with a halo of haloWidth pixels (0: none). 0; -2 without a map view
    // text renderer; -4 for a bitmap encoding other than 24, 32 or 16 (565) bits.
    virtual int DrawText(IBitmap& bitmap, const IString& text, int fontSize, const XyType<int>& pos,
                         const Rgba& colour, int haloWidth, Rgba haloColour, float angle) = 0;
    // Width of text at fontSize and, as height, the font's pixel size; 0 or -2 as above.
    virtual int GetTextSize(const IString& text, int fontSize, SizeType<int>& size) = 0;
};

} // namespace qor
