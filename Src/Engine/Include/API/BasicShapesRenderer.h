#pragma once
// qor::IBasicShapesRenderer: 2D overlays (lines, rectangles, circles, textured rectangles, text)
// over a canvas. Drawing calls may come at any time and are recorded; RenderShapes, on the render
// thread with the canvas's GL context current, draws everything recorded since the previous one
// in canvas pixels (origin top left, y down). Shapes are drawn again each frame; textures persist
// until deleted.
#include <API/Geometry.h>

#include <cstdint>

namespace qor {

class IString;

// Channels in bits 12-15, bits per pixel in bits 4-11.
enum EColorFormat : int32_t {
    CF_A8 = 0x1080,
    CF_R16F = 0x1100,
    CF_R32F = 0x1200,
    CF_RG16 = 0x2100,
    CF_RG32F = 0x2200,
    CF_RG64F = 0x2400,
    CF_L8 = 0x3080,
    CF_RGB565 = 0x3100,
    CF_RGB888 = 0x3180,
    CF_RGBA4444 = 0x4100,
    CF_RGBA5551 = 0x4101,
    CF_LA88 = 0x4102,
    CF_RGBA8888 = 0x4200,
};

enum EImageFileFormat : int32_t { IFF_BMP = 0, IFF_JPG = 1, IFF_GIF = 2, IFF_PNG = 3, IFF_TGA = 4 };

// A text style, 24 bytes.
struct TextState {
    uint32_t color = 0xFF000000; // 0xAABBGGRR
    uint32_t outlineColor = 0;
    float outlineWidth = 0.0f;
    float scale = 1.0f;
    int32_t fontSize = 10;
    int8_t modifiers : 2; // 0 regular, 1 bold, any other italic
    int8_t anchor : 4;    // 0-2 left, 3-5 centre, 6-8 right (top, middle, baseline); negative: 8
    uint8_t extra = 0;
    uint8_t reserved[2] = {0, 0};

    TextState() : modifiers(0), anchor(0) {}
};
static_assert(sizeof(TextState) == 24, "a text state is 24 bytes");

class IBasicShapesRenderer {
public:
    virtual ~IBasicShapesRenderer() = default;
    // Render thread, GL context current: draws what was recorded, each point (x, y) at
    // (scale.x x + translation.x, scale.y y + translation.y).
    virtual void RenderShapes(XyType<float> translation, XyType<float> scale) = 0;
    // pixels: height rows of width pixels, each row padded to a multiple of 4 bytes, copied at
    // once. A texture id from 0; -1 for null pixels, a zero size or a failed recording; -15 for
    // an unknown format; -40 without a renderer.
    virtual int CreateTexture(const void* pixels, unsigned width, unsigned height, EColorFormat format) = 0;
    // Not offered: -15 (-40 without a renderer).
    virtual int CreateTexture(const IString& path, EImageFileFormat fileFormat, EColorFormat format) = 0;
    virtual void DeleteTexture(unsigned texture) = 0;
    // Circle outlines are 1.0 thick.
    virtual void DrawCircle(const XyType<float>& centre, float radius, unsigned colour, bool filled) = 0;
    virtual void DrawLine(const XyType<float>& start, const XyType<float>& end, unsigned colour, float thickness) = 0;
    // An outline ignores the texture.
    virtual void DrawTexturedRectangle(unsigned texture, const XyType<float>& corner1, const XyType<float>& corner2,
                                       unsigned colour, bool filled, float thickness) = 0;
    virtual void DrawRectangle(const XyType<float>& corner1, const XyType<float>& corner2, unsigned colour,
                               bool filled, float thickness) = 0;
    // Each non-empty line at its own point, one font size further down than the previous.
    virtual void DrawTextWithStyle(const IString& text, XyType<float> position, TextState style) = 0;
    // Measured at once; -1 when the text cannot be measured.
    virtual int GetTextWidth(const IString& text, TextState style) = 0;
    virtual int GetTextAscent(TextState style) = 0;
    virtual int GetTextDescent(TextState style) = 0;
    virtual void Release() = 0;
};

} // namespace qor
