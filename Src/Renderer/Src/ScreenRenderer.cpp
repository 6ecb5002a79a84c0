/*
 * Draws lines, rectangles and textured quads given in viewport pixels, with y growing downwards.
 * The draw calls reduce their shape to points, store these as shorts in eighths of a pixel and
 * hand them to the renderer as indexed triangles or as lines. LoadMatrices has to run before
 * drawing and again after a viewport change, because the matrices it loads turn the eighths back
 * into pixels and fit them to the viewport. The vertex arrays are members that later draws
 * overwrite, so one object must not draw from two threads at once.
 */
#include <Renderer/ScreenRenderer.h>

#include <Renderer/IFontRenderer.h>
#include <Renderer/IRenderer.h>

#include <cfloat>
#include <cmath>

namespace {

// Pipeline flags: blending, colour mode 1 (textured), colour mode 2 (texture alpha).
constexpr int kBlend = 0x01;
constexpr int kTextured = 0x10;
constexpr int kTextureAlpha = 0x20;

// Defaults that show an image upright when P0..P3 are its bottom-left, bottom-right, top-right
// and top-left corners.
const pz::Vec2<float> kDefaultTexCoords[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Vertex k of a quad takes point kPointOf[k]: with the indices {0, 1, 2, 2, 1, 3} this gives
// the triangles P1-P2-P0 and P0-P2-P3.
constexpr int kPointOf[4] = {1, 2, 0, 3};

// Pairs of vertex numbers, one pair for each edge; the last pair returns to vertex 0 and closes
// the loop.
const unsigned short kLoopIndices[8] = {0, 1, 1, 2, 2, 3, 3, 0};

pz::Vec2<float> ToFloat(const pz::Vec2<int>& p) { return pz::Vec2<float>(float(p.x), float(p.y)); }

pz::Envelope<float> ToFloat(const pz::Envelope<int>& r)
{
    return pz::Envelope<float>(float(r.left), float(r.top), float(r.right), float(r.bottom), false);
}

// P0 (left, top), P1 (left, bottom), P2 (right, bottom), P3 (right, top).
void Corners(const pz::Envelope<float>& r, pz::Vec2<float>* p)
{
    p[0] = pz::Vec2<float>(r.left, r.top);
    p[1] = pz::Vec2<float>(r.left, r.bottom);
    p[2] = pz::Vec2<float>(r.right, r.bottom);
    p[3] = pz::Vec2<float>(r.right, r.top);
}

// Writes the points in kPointOf order, so quad[0] takes points[1] and quad[2] takes points[0].
// StoreTexCoords uses the same order; changing one without the other would attach texture corners
// to the wrong points.
template <class TVertex> void StorePoints(TVertex* quad, const pz::Vec2<float>* points)
{
    for (int k = 0; k < 4; ++k) {
        quad[k].x = NCScreenRenderer::ToEighths(points[kPointOf[k]].x);
        quad[k].y = NCScreenRenderer::ToEighths(points[kPointOf[k]].y);
    }
}

template <class TVertex> void StoreTexCoords(TVertex* quad, const pz::Vec2<float>* texCoords)
{
    for (int k = 0; k < 4; ++k) {
        quad[k].u = NCScreenRenderer::ToTexCoord(texCoords[kPointOf[k]].x);
        quad[k].v = NCScreenRenderer::ToTexCoord(texCoords[kPointOf[k]].y);
    }
}

} // namespace

NCScreenRenderer::NCScreenRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* fonts)
    : m_pRenderer(renderer), m_pFonts(fonts), m_identity(pz::Mat4<float>::Ident()),
      m_projection(pz::Mat4<float>::Zero()),
      m_scale(1.0f / 8, 0, 0, 0, 0, 1.0f / 8, 0, 0, 0, 0, 1.0f / 8, 0, 0, 0, 0, 1)
{
}

short NCScreenRenderer::ToEighths(float v)
{
    const double eighths = double(v) * 8.0;
    const double rounded = eighths < 0 ? std::trunc(eighths - 0.5) : std::trunc(eighths + 0.5);
    // Saturating (rather than wrapping) keeps an off-range point beyond the screen's edge on its
    // own side, so a shape reaching off screen is clipped instead of folded across it.
    if (!(rounded > -32768.0))
        return eighths != eighths ? 0 : -32768;
    if (rounded > 32767.0)
        return 32767;
    return short(rounded);
}

// Spreads 0 to 1 over the whole unsigned short range: 0 gives 0, 0.5 gives 32768 and 1 gives
// 65535.
unsigned short NCScreenRenderer::ToTexCoord(float t) { return (unsigned short)(int)(t * 65535 + 0.5); }

void NCScreenRenderer::LoadMatrices()
{
    // The projection is built from the viewport as it is now and does not follow later changes.
    // The loads replace the top of each stack, so a caller that needs its own matrices must push
    // them first.
    int32 x = 0, y = 0, width = 0, height = 0;
    m_pRenderer->GetViewport(x, y, width, height);
    // Bottom below top: (x, y) is the top-left corner and y grows downwards.
    m_projection.SetOrtographic(float(x), float(x + width), float(y + height), float(y), -1.0f, 1.0f, true);
    m_pRenderer->LoadMatrix(renderer::IRenderer::EMatrix_Projection, m_projection);
    // Undoes ToEighths: in an 800 by 600 viewport at the origin, the stored vertex (6400, 4800)
    // becomes (800, 600), the bottom-right corner.
    m_pRenderer->LoadMatrix(renderer::IRenderer::EMatrix_View, m_scale);
    m_pRenderer->LoadMatrix(renderer::IRenderer::EMatrix_Model, m_identity);
    if (m_pFonts) {
        // The factor has to agree with the 1/8 in m_scale. The limit of 4000 pixels is 32000
        // eighths, which still fits a short.
        m_pFonts->SetSubPixelFactor(8);
        m_pFonts->SetTextCoordinateRequirements({-4000.0f, 4000.0f, 0.0625f});
    }
}

void NCScreenRenderer::DrawLine(const pz::Vec2<int>& a, const pz::Vec2<int>& b) { DrawLine(ToFloat(a), ToFloat(b)); }

void NCScreenRenderer::DrawLine(const pz::Vec2<float>& a, const pz::Vec2<float>& b)
{
    m_plain[0] = {ToEighths(a.x), ToEighths(a.y)};
    m_plain[1] = {ToEighths(b.x), ToEighths(b.y)};
    m_pRenderer->DrawLines(TPlainPolygon(2, m_plain));
}

void NCScreenRenderer::DrawRect(const pz::Envelope<int>& r, bool filled)
{
    if (filled)
        DrawRect(ToFloat(r), true);
    else // on whole pixels: the first and last columns and rows inside
        Outline(std::trunc(float(r.left) + 0.5f), std::trunc(float(r.top) + 0.5f), std::trunc(float(r.right) - 0.5f),
                std::trunc(float(r.bottom) - 0.5f));
}

void NCScreenRenderer::DrawRect(const pz::Envelope<float>& r, bool filled)
{
    if (!filled) {
        // Half a pixel inwards puts the lines on the centres of the border pixels: edges 10 and 30
        // give lines at 10.5 and 29.5.
        Outline(r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f);
        return;
    }
    pz::Vec2<float> p[4];
    Corners(r, p);
    StorePoints(m_plain, p);
    m_pRenderer->DrawTriangles(TPlainPolygon(4, m_plain, 6, m_indices));
}

void NCScreenRenderer::Outline(float l, float t, float rr, float b)
{
    // Ordered so that StorePoints yields bottom-left, bottom-right, top-right, top-left as
    // vertices 0 to 3, the order that kLoopIndices walks. The order from Corners would not give
    // this loop.
    const pz::Vec2<float> p[4] = {{rr, t}, {l, b}, {rr, b}, {l, t}};
    StorePoints(m_plain, p);
    // Bottom, right, top and left edge as one closed loop.
    m_pRenderer->DrawLines(TPlainPolygon(4, m_plain, 8, kLoopIndices));
}

void NCScreenRenderer::Textured(const pz::Vec2<float>* points, unsigned texture, const pz::Vec2<float>* texCoords,
                                const unsigned* colour)
{
    // In texture-alpha mode the caller's colour mode stays; otherwise this draw is textured.
    const bool textureAlpha = m_pRenderer->IsFlagSet(kTextureAlpha);
    // Blending is switched off again at the end whatever its state was before, so a caller that
    // needs it afterwards must set it again.
    m_pRenderer->SetFlag(kBlend);
    if (!textureAlpha)
        m_pRenderer->SetFlag(kTextured);
    m_pRenderer->SetActiveTexture(texture);
    if (!texCoords)
        texCoords = kDefaultTexCoords;
    if (colour) {
        StorePoints(m_coloured, points);
        StoreTexCoords(m_coloured, texCoords);
        // The lowest byte comes first: 0xFF0080C0 gives the bytes C0, 80, 00, FF. All four
        // vertices get the same colour.
        for (TColouredVertex& v : m_coloured)
            for (int c = 0; c < 4; ++c)
                v.colour[c] = (unsigned char)(*colour >> (8 * c));
        m_pRenderer->DrawTriangles(TColouredPolygon(4, m_coloured, 6, m_indices));
    } else {
        StorePoints(m_textured, points);
        StoreTexCoords(m_textured, texCoords);
        m_pRenderer->DrawTriangles(TTexturedPolygon(4, m_textured, 6, m_indices));
    }
    // Skipped in texture-alpha mode, since resetting the textured flag in CRenderer clears both
    // colour modes.
    if (!textureAlpha)
        m_pRenderer->ResetFlag(kTextured);
    m_pRenderer->ResetFlag(kBlend);
}

void NCScreenRenderer::DrawTexturedQuad(const pz::Vec2<int>* points, unsigned texture,
                                        const pz::Vec2<float>* texCoords, unsigned* colour)
{
    // Reads exactly four points, so the caller's array must hold that many.
    const pz::Vec2<float> p[4] = {ToFloat(points[0]), ToFloat(points[1]), ToFloat(points[2]), ToFloat(points[3])};
    Textured(p, texture, texCoords, colour);
}

void NCScreenRenderer::DrawTexturedQuad(const pz::Vec2<float>* points, unsigned texture,
                                        const pz::Vec2<float>* texCoords, unsigned* colour)
{
    Textured(points, texture, texCoords, colour);
}

void NCScreenRenderer::DrawTexturedRect(const pz::Envelope<int>& r, unsigned texture,
                                        const pz::Envelope<float>& texRect, unsigned* colour)
{
    DrawTexturedRect(ToFloat(r), texture, texRect, colour);
}

void NCScreenRenderer::DrawTexturedRect(const pz::Envelope<float>& r, unsigned texture,
                                        const pz::Envelope<float>& texRect, unsigned* colour)
{
    pz::Vec2<float> p[4];
    Corners(r, p);
    DrawTexturedRect(p, texture, texRect, colour);
}

void NCScreenRenderer::DrawTexturedRect(const pz::Vec2<float>* points, unsigned texture,
                                        const pz::Envelope<float>& texRect, unsigned* colour)
{
    // The texture corners run left-top, left-bottom, right-bottom, right-top, so the caller's
    // points must follow that order too. It differs from the order that the default coordinates
    // expect.
    pz::Vec2<float> t[4];
    Corners(texRect, t);
    Textured(points, texture, t, colour);
}

void NCScreenRenderer::DrawTexturedRotatedRect(const pz::Envelope<int>& r, unsigned texture,
                                               const pz::Vec2<float>& rotation, unsigned* colour)
{
    DrawTexturedRotatedRect(ToFloat(r), texture, rotation, colour);
}

void NCScreenRenderer::DrawTexturedRotatedRect(const pz::Envelope<float>& r, unsigned texture,
                                               const pz::Vec2<float>& rotation, unsigned* colour)
{
    // The rectangle turns about its own centre. Unless y holds the angle marker, rotation is used
    // directly as sine and cosine without normalising, so a pair of length 2 would also double the
    // size.
    const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    float s = rotation.x, k = rotation.y;
    // The largest float in y marks x as an angle in radians.
    if (rotation.y == FLT_MAX) {
        s = std::sin(rotation.x);
        k = std::cos(rotation.x);
    }
    const float d = r.bottom - cy, dl = r.left - cx, dr = r.right - cx;
    pz::Vec2<float> p[4];
    // Starts at the bottom-left corner to match the default texture coordinates. For r = (0, 0, 4,
    // 2) with sine 1 and cosine 0, that corner moves from (0, 2) to (3, 3), a counter-clockwise
    // quarter turn on screen.
    p[0] = pz::Vec2<float>(cx + dl * k + d * s, cy + d * k - dl * s);
    p[1] = pz::Vec2<float>(cx + dr * k + d * s, cy + d * k - dr * s);
    // The opposite corners are mirrored through the centre, which saves computing them again.
    p[2] = pz::Vec2<float>(2 * cx - p[0].x, 2 * cy - p[0].y);
    p[3] = pz::Vec2<float>(2 * cx - p[1].x, 2 * cy - p[1].y);
    Textured(p, texture, nullptr, colour);
}

void NCScreenRenderer::DrawTexture(const pz::Envelope<int>& r, unsigned texture, const pz::Vec2<double>* extent)
{
    DrawTexture(ToFloat(r), texture, extent);
}

void NCScreenRenderer::DrawTexture(const pz::Envelope<float>& r, unsigned texture, const pz::Vec2<double>* extent)
{
    // The extent is the texture coordinate reached at the right and bottom edges. A 100 by 50
    // image in the corner of a 128 by 64 texture needs 0.78125 for both; without an extent the
    // whole texture is shown.
    const float ex = extent ? float(extent->x) : 1.0f, ey = extent ? float(extent->y) : 1.0f;
    pz::Vec2<float> p[4];
    Corners(r, p);
    // Listed in the order of Corners, with v = 0 at the top. The default coordinates assume
    // another point order and would not show the picture upright here.
    const pz::Vec2<float> t[4] = {{0, 0}, {0, ey}, {ex, ey}, {ex, 0}};
    Textured(p, texture, t, nullptr);
}
