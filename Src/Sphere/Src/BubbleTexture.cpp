#include <Sphere/Labels/BubbleTexture.h>

#include <Icon/BitmapImpl.h>
#include <Icon/IconImpl.h>

namespace {

constexpr int32 kRowAlignment = 4;
constexpr int32 kTransparentWhite = 0x00FFFFFF;

bool DrawPiece(const TBubblePiece& piece, pz::Offscreen& image)
{
    if (piece.m_width <= 0 || piece.m_height <= 0)
        return true; // nothing to cover, as for a bubble too small for a middle
    icon::CBitmapImpl bitmap;
    if (!bitmap.Create(piece.m_width, piece.m_height, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB,
                       kRowAlignment))
        return false;
    bitmap.FillColor(kTransparentWhite);
    if (icon::IconImpl(piece.m_uid).Render(static_cast<qor::IBitmap&>(bitmap)) != 0)
        return false;
    return image.BitBlt(piece.m_x, piece.m_y, piece.m_width, piece.m_height, bitmap, 0, 0, pz::Offscreen::ropCopy);
}

} // namespace

namespace bubbletexture {

void Pieces(int orientation, const TBubbleGeometry& g, TBubblePiece pieces[3])
{
    const int W = g.m_width, H = g.m_height, H1 = g.m_bodyHeight, F = g.m_pin;
    const int middle = W - 3 * F;
    switch (orientation) {
    case 2: // pin top right
        pieces[0] = {44003, 0, F, F, H1};
        pieces[1] = {44004, F, F, middle, H1};
        pieces[2] = {44007, W - 2 * F, 0, 2 * F, H};
        break;
    case 3: // pin bottom right
        pieces[0] = {44003, 0, 0, F, H1};
        pieces[1] = {44004, F, 0, middle, H1};
        pieces[2] = {44002, W - 2 * F, 0, 2 * F, H};
        break;
    case 4: // pin top left
        pieces[0] = {44006, 0, 0, 2 * F, H};
        pieces[1] = {44004, 2 * F, F, middle, H1};
        pieces[2] = {44005, W - F, F, F, H1};
        break;
    default: // 1: pin bottom left
        pieces[0] = {44001, 0, 0, 2 * F, H};
        pieces[1] = {44004, 2 * F, 0, middle, H1};
        pieces[2] = {44005, W - F, 0, F, H1};
        break;
    }
}

bool Draw(int orientation, const TBubbleGeometry& g, uint32 fillColour, pz::Offscreen& image)
{
    const int w2 = bubblegeometry::TextureSide(g.m_width), h2 = bubblegeometry::TextureSide(g.m_height);
    if (w2 <= 0 || h2 <= 0 ||
        !image.Create(w2, h2, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, kRowAlignment))
        return false;
    // The colour everywhere, transparent: the texture's filtering at the piece edges then blends
    // towards the fill colour rather than black.
    image.FillColor(int32(fillColour & 0x00FFFFFFu));
    TBubblePiece pieces[3];
    Pieces(orientation, g, pieces);
    for (const TBubblePiece& piece : pieces)
        if (!DrawPiece(piece, image))
            return false;
    // The artwork gives the shape; the colour is the bubble's.
    pz::Offscreen::PLock lock(image);
    const uint8 c0 = uint8(fillColour), c1 = uint8(fillColour >> 8), c2 = uint8(fillColour >> 16);
    for (int y = 0; y < h2; ++y) {
        uint8* p = image.GetImage() + std::size_t(y) * std::size_t(image.GetStride());
        for (int x = 0; x < w2; ++x, p += 4)
            if (p[3]) {
                p[0] = c0;
                p[1] = c1;
                p[2] = c2;
            }
    }
    return true;
}

} // namespace bubbletexture
