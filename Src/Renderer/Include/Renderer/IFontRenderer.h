#pragma once
// The GPU text renderer's interface: a text state (colours, outline, scale, size, style, anchor),
// text metrics, and UTF-16 strings drawn as textured quads from one alpha glyph atlas.
// Render thread only, with the GL context current.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Matrices/Matrix3.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Types.h>
#include <Renderer/RendererTypes.h>
#include <Renderer/VertexStruct.h>

namespace pz {
class FontRenderer;
}

namespace renderer {

class IRenderer;

class IFontRenderer : public pzAlloc {
public:
    enum TTextStyle : uint32 { Regular = 0, Bold = 1, Italic = 2 };

    // How glyphs are rendered: grey scale, or for horizontal / vertical RGB sub-pixels.
    enum TDisplay : int32 { CommonDisplay = 0, LcdDisplayH = 1, LcdDisplayV = 2 };

    struct TTextState {
        TColor m_color;
        TColor m_outlineColor;
        float m_outlineWidth = 0.0f; // above 0: an outline pass under every glyph
        float m_scale = 1.0f;        // on the glyph geometry; 0 draws nothing
        uint8 m_fontSize = 10;       // pixels; 0 draws nothing
        // bits 0-2 TTextStyle; bits 3-6 the anchor (column * 3 + row, 9-15 act as 2); bit 7 carried
        uint8 m_styleBits = 0;
        uint8 m_extra = 0; // carried, not interpreted here

        TTextStyle GetStyle() const { return TTextStyle(m_styleBits & 7u); }
        uint32 GetAnchor() const { return (m_styleBits >> 3) & 15u; }
        void SetStyle(uint32 style) { m_styleBits = uint8((m_styleBits & ~7u) | (style & 7u)); }
        void SetAnchor(uint32 anchor) { m_styleBits = uint8((m_styleBits & ~0x78u) | ((anchor & 15u) << 3)); }
    };

    // The range of vertex coordinates a caller produces and the precision it needs: they decide
    // between 16-bit and float glyph positions.
    struct TTextCoordinateRequirements {
        float m_minCoordinate;
        float m_maxCoordinate;
        float m_precision;
    };

    // The 2D position vertex of the position arguments; only x and y are read.
    using TPosition = vertexStructSelector<2, float, 0, float, 0, unsigned char, 0, float>;

    // Leaves the renderer's module registry empty when this is the registered font renderer.
    virtual ~IFontRenderer();
    // Registers with the renderer, makes the glyph atlas and loads the fonts; false on failure.
    virtual bool Construct(IRenderer* renderer) = 0;
    // Empties the glyph cache and unloads the fonts; Construct may follow again.
    virtual void Destroy() = 0;
    // The software renderer it measures and shapes with, or null.
    virtual pz::FontRenderer* GetInternalFontRenderer() { return nullptr; }
    // The atlas texture, or 0xFFFFFFFF without an atlas.
    virtual unsigned GetTextureAtlasId() const { return kNoGLObject; }
    virtual void SetTextCoordinateRequirements(const TTextCoordinateRequirements& req) = 0;
    virtual const TTextCoordinateRequirements& GetTextCoordinateRequirements() const = 0;
    // Every coordinate the drawing produces is multiplied by it.
    virtual void SetSubPixelFactor(float factor) = 0;
    virtual float GetSubPixelFactor() const = 0;
    // False when nothing changed; otherwise the glyphs are rendered anew on their next use.
    virtual bool SetDisplayParams(TDisplay type, pz::pair<float, bool> modifiers) = 0;
    virtual TDisplay GetDisplayType() const = 0;
    // The modifier factor and the force-bold flag.
    virtual pz::pair<double, bool> GetCustomModifiers() const = 0;
    virtual void SetTextState(const TTextState& state) = 0;
    virtual const TTextState& GetTextState() const = 0;
    // Metrics in pixels of the unscaled font: -1 (ascent, descent) or -2 (height) without a font.
    virtual int GetTextAscent() = 0;
    virtual int GetTextDescent() = 0;
    virtual int GetTextHeight() = 0;
    // Width of length characters (-1: all); advances, when given, one per character.
    virtual int GetTextWidth(const char16_t* text, int length, int* advances = nullptr, bool unused = false) = 0;
    // Width of the whole string; fitCount the characters that stay within maxWidth.
    virtual int GetTextWidthFit(const char16_t* text, int maxWidth, int* fitCount) = 0;
    // Anchored at pos, the baseline along dir; width below 0 is measured.
    virtual void DrawString(const char16_t* text, const TPosition& pos, const pz::Vec2<float>& dir, int length,
                            float width) = 0;
    // Placed by a 3 x 3 matrix; length 0 draws all.
    virtual void DrawString(const char16_t* text, const pz::Mat3<float>& m, int length) = 0;
    // Centred in the rectangle of two corners, at the largest size that fits.
    virtual void DrawString(const char16_t* text, const TPosition& corner1, const TPosition& corner2) = 0;
    // After a loss of the GL context: a new atlas and an empty glyph cache.
    virtual void ContextReset() = 0;
};

} // namespace renderer
