#pragma once
// A map view's immediate drawing over the map (feature id 20100113): textures made from the
// application's bitmaps, text and rectangles in screen pixels, the pen colour and a transparent
// background. Each call draws at once, so it belongs on the render thread with the context current.
#include <API/Geometry.h>
#include <API/Rgba.h>

namespace qor {

class IBitmap;
class IString;

class IMapControls {
public:
    // The texture id; 0xFFFFFFFF when none could be made.
    virtual unsigned int CreateTexture(IBitmap* bitmap) const = 0;
    virtual void DeleteTexture(unsigned int id) const = 0;
    // (u, v) is the texture coordinate at the rectangle's bottom-right corner, (0, 0) at its top-left.
    virtual void DrawTexture(unsigned int id, const RectType<int>& rect, double u, double v) const = 0;
    virtual void DrawText(const IString& text, int x, int y) const = 0;
    // In the pen colour, filled or outlined.
    virtual void DrawRect(const RectType<int>& rect, bool fill) const = 0;
    virtual void SetPenColor(Rgba colour) = 0;
    // For the whole screen, every view on it included.
    virtual void SetTransparent(bool transparent) = 0;

protected:
    ~IMapControls() = default;
};

} // namespace qor
