#pragma once
// Layout of a bubble: its margin, body, pin and content rectangle for a text block, the box of
// each orientation around an anchor and the order in which the orientations are tried.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

#include <functional>

class NCTROL;

// Sizes in pixels of a bubble around a content block (text block plus margin).
struct TBubbleGeometry {
    int m_border = 0;     // between the body's edge and the content
    int m_bodyWidth = 0;  // the body without the pin
    int m_bodyHeight = 0;
    int m_pin = 0;        // the pin's size; the body is offset by it from the pin corner
    int m_width = 0;      // the whole bubble
    int m_height = 0;
};

namespace bubblegeometry {

// 1 mm in pixels plus 2, in single precision: the margin added around the text block.
int Margin(float dpi);

TBubbleGeometry Compute(int contentWidth, int contentHeight);

// Where the content lies inside the bubble for orientation 1..4 (anything else: as 3).
pz::Envelope<int> ContentRect(const TBubbleGeometry& g, int contentWidth, int contentHeight, int orientation);

// The bubble's screen box for orientation 1..4: 1 above right, 2 below left, 3 above left,
// 4 below right of the anchor, one pixel off it.
pz::Envelope<float> Box(pz::Vec2<float> anchor, int width, int height, int orientation);

// The pin corner's code of an orientation: 3 -> 4, 1 -> 2, 2 -> 1, 4 -> 3; 0 for none.
int PinCode(int orientation);

// The first of orientations 1..4 whose box lies inside clip and, when free is given, for which
// free(box) holds; its box goes to box. 0 when none fits (box untouched).
int FirstFitting(pz::Vec2<float> anchor, int width, int height, const pz::Envelope<int>& clip,
                 const std::function<bool(const pz::Envelope<float>&)>& free, pz::Envelope<float>& box);

// The test FirstFitting makes against an occupancy mask: the box, truncated to integers, must not
// touch anything drawn. Null mask: no test (the bubbles that may cover other labels).
std::function<bool(const pz::Envelope<float>&)> FreeIn(const NCTROL* mask);

// The next power of two at or above a texture side.
int TextureSide(int side);

} // namespace bubblegeometry
