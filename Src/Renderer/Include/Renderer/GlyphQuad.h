#pragma once
// renderer::TGlyphQuad<D, P>: one glyph quad of the GPU text renderer in one vertex format (D
// position components of type P, 16-bit normalised texture coordinates, 4 x 8-bit colour), with
// its packed-polygon descriptor over the shared index list. The text renderer keeps eight (2D /
// 3D x float / short x fill / outline) and rewrites their positions for every glyph, so drawing
// text allocates nothing.
//
//   2 ----- 3    glyph space, y downwards: 2 = (x0, y0) top left, 3 = (x1, y0),
//   |     / |    0 = (x0, y1), 1 = (x1, y1); triangles 0-1-2 and 2-1-3
//   |   /   |
//   0 ----- 1
#include <Platform/Types.h>
#include <Renderer/PackedPolygon.h>

namespace renderer {

template <int D, class P> struct TGlyphVertex {
    // A position takes whole 32-bit words: three shorts are padded to four.
    P pos[(D * sizeof(P) + 3) / 4 * 4 / sizeof(P)];
    uint16 uv[2];
    uint8 colour[4];
};

// The two triangles over a quad's four vertices.
inline const uint16 kGlyphQuadIndices[6] = {0, 1, 2, 2, 1, 3};

template <int D, class P> struct TGlyphQuad {
    using TPolygon = PackedPolygon<uint8(D), P, false, 2, unsigned short, true, 4, unsigned char, true, 0, float, false>;
    static_assert(sizeof(TGlyphVertex<D, P>) == TPolygon::kVertexSize, "vertex layout of the packed polygon");

    TGlyphQuad() : polygon(4, vertices, 6, kGlyphQuadIndices) {}
    TGlyphQuad(const TGlyphQuad&) = delete;
    TGlyphQuad& operator=(const TGlyphQuad&) = delete;

    void SetColour(uint32 rgba)
    {
        for (TGlyphVertex<D, P>& v : vertices)
            for (int c = 0; c < 4; ++c)
                v.colour[c] = uint8(rgba >> (8 * c));
    }

    TGlyphVertex<D, P> vertices[4] = {};
    TPolygon polygon;
};

} // namespace renderer
