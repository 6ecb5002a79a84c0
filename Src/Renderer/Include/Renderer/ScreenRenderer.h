#pragma once
// NCScreenRenderer: lines, rectangles and textured quads in screen pixels (x right, y down) drawn
// through a renderer, with the text renderer of the same screen carried alongside. Positions are
// stored as int16 in 1/8 pixel; the view matrix scales them back. Render thread only: the quads
// are preallocated and reused by every call, so one object serves one thread.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Renderer/PackedPolygon.h>
#include <Renderer/VertexStruct.h>

#include <utility>

namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

class NCScreenRenderer : public pzAlloc {
public:
    // Neither is owned; fonts may be null.
    NCScreenRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* fonts);
    virtual ~NCScreenRenderer() = default;

    renderer::IRenderer* GetRenderer() { return m_pRenderer; }
    renderer::IFontRenderer* GetFontRenderer() { return m_pFonts; }

    // The viewport's y-down projection, the 1/8 view scale and the identity model; call it
    // whenever the viewport may have changed.
    void LoadMatrices();

    // The owner's screen-space overlays (a map view's cursor among them), run by the scene view
    // after the labels of every frame it draws. Replaces the one set before; empty removes it.
    void SetDrawCallback(pz::function<void, NCScreenRenderer*> callback) { m_drawCallback = std::move(callback); }
    const pz::function<void, NCScreenRenderer*>& GetDrawCallback() const { return m_drawCallback; }
    // Runs the draw callback, when one is set.
    void RunDrawCallback()
    {
        if (m_drawCallback)
            m_drawCallback(this);
    }

    // In the renderer's current colour.
    void DrawLine(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    void DrawLine(const pz::Vec2<float>& a, const pz::Vec2<float>& b);
    void DrawRect(const pz::Envelope<int>& r, bool filled);
    void DrawRect(const pz::Envelope<float>& r, bool filled);

    // Four points, texture coordinates (null: upright defaults) and a TColor word (null: none).
    void DrawTexturedQuad(const pz::Vec2<int>* points, unsigned texture, const pz::Vec2<float>* texCoords,
                          unsigned* colour);
    void DrawTexturedQuad(const pz::Vec2<float>* points, unsigned texture, const pz::Vec2<float>* texCoords,
                          unsigned* colour);
    // texRect (left, top, right, bottom) in texture space.
    void DrawTexturedRect(const pz::Envelope<int>& r, unsigned texture, const pz::Envelope<float>& texRect,
                          unsigned* colour);
    void DrawTexturedRect(const pz::Envelope<float>& r, unsigned texture, const pz::Envelope<float>& texRect,
                          unsigned* colour);
    void DrawTexturedRect(const pz::Vec2<float>* points, unsigned texture, const pz::Envelope<float>& texRect,
                          unsigned* colour);
    // rotation (sine, cosine), or (radians, 3.4028235e38); about the rectangle's centre.
    void DrawTexturedRotatedRect(const pz::Envelope<int>& r, unsigned texture, const pz::Vec2<float>& rotation,
                                 unsigned* colour);
    void DrawTexturedRotatedRect(const pz::Envelope<float>& r, unsigned texture, const pz::Vec2<float>& rotation,
                                 unsigned* colour);
    // The whole texture, or its part from (0, 0) to extent; no colour.
    void DrawTexture(const pz::Envelope<int>& r, unsigned texture, const pz::Vec2<double>* extent = nullptr);
    void DrawTexture(const pz::Envelope<float>& r, unsigned texture, const pz::Vec2<double>* extent = nullptr);

    // The stored form of a coordinate: 8 x v rounded half away from zero, saturated to int16 so
    // that a point off the representable range stays on its own side of the screen.
    static short ToEighths(float v);
    static unsigned short ToTexCoord(float t);

    using TPlainVertex = renderer::vertexStructSelectorNoConstructor<2, short, 0, float, 0, float, 0, float>;
    using TTexturedVertex =
        renderer::vertexStructSelectorNoConstructor<2, short, 2, unsigned short, 0, float, 0, float>;
    using TColouredVertex =
        renderer::vertexStructSelectorNoConstructor<2, short, 2, unsigned short, 4, unsigned char, 0, float>;
    using TPlainPolygon = renderer::PackedPolygon<2, short, false, 0, float, false, 0, float, false, 0, float, false>;
    using TTexturedPolygon =
        renderer::PackedPolygon<2, short, false, 2, unsigned short, true, 0, float, false, 0, float, false>;
    using TColouredPolygon =
        renderer::PackedPolygon<2, short, false, 2, unsigned short, true, 4, unsigned char, true, 0, float, false>;
    // The records are what their descriptors tell the draw path.
    static_assert(sizeof(TPlainVertex) == 4 && sizeof(TPlainVertex) == TPlainPolygon::kVertexSize, "plain vertex");
    static_assert(sizeof(TTexturedVertex) == 8 && sizeof(TTexturedVertex) == TTexturedPolygon::kVertexSize,
                  "textured vertex");
    static_assert(sizeof(TColouredVertex) == 12 && sizeof(TColouredVertex) == TColouredPolygon::kVertexSize,
                  "coloured vertex");

private:
    // The loop through the pixel centres l..rr, t..b.
    void Outline(float l, float t, float rr, float b);
    void Textured(const pz::Vec2<float>* points, unsigned texture, const pz::Vec2<float>* texCoords,
                  const unsigned* colour);

    renderer::IRenderer* m_pRenderer;
    renderer::IFontRenderer* m_pFonts;
    pz::function<void, NCScreenRenderer*> m_drawCallback;
    pz::Mat4<float> m_identity;
    pz::Mat4<float> m_projection;
    pz::Mat4<float> m_scale;
    unsigned short m_indices[6] = {0, 1, 2, 2, 1, 3};
    TPlainVertex m_plain[4] = {};
    TTexturedVertex m_textured[4] = {};
    TColouredVertex m_coloured[4] = {};
};
