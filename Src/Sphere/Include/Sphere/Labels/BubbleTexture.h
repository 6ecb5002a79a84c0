#pragma once
// The image of a bubble texture: the fill colour under three artwork pieces of the icon database
// (two for the ends, one stretched between), tinted with the fill colour where they cover.
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Types.h>
#include <Sphere/Labels/BubbleGeometry.h>

struct TBubblePiece {
    uint32 m_uid = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

namespace bubbletexture {

// The three pieces of orientation 1..4, left to right, inside a bubble of geometry g: the artwork
// icons 44001..44007 (ends with and without the pin, and the stretched middle 44004).
void Pieces(int orientation, const TBubbleGeometry& g, TBubblePiece pieces[3]);

// Makes image a (next power of two of W) x (of H) RGBA image of the bubble. True when every piece
// drew; on a failed piece the image is left as far as it got and untinted, still usable (a
// rebuild would fail the same way every frame). False also when the image cannot be made.
bool Draw(int orientation, const TBubbleGeometry& g, uint32 fillColour, pz::Offscreen& image);

} // namespace bubbletexture
