/*
 * Computes the size of a pinned bubble around its content and finds a place for it next to an
 * anchor. Sizes come from Compute; FirstFitting then tries four orientations, building each box
 * and testing it against the clip area and an optional occupancy test. Orientations run from 1 to
 * 4, and 0 means none.
 */
#include <Sphere/Labels/BubbleGeometry.h>

#include <Platform/Math/Math.h>
#include <Sphere/Labels/LabelRounding.h>
#include <Sphere/Labels/NCTROL.h>

namespace bubblegeometry {

int Margin(float dpi) { return labelmath::MillimetreMargin(dpi); }

// For content of 200 x 100 the border is 3, the body 206 x 106, the pin 26.5 rounded to 27 and the
// whole 233 x 133.
TBubbleGeometry Compute(int contentWidth, int contentHeight)
{
    TBubbleGeometry g;
    const double ch = contentHeight;
    g.m_border = int(labelmath::RoundHalfAway(ch * 0.03));
    const double inset = 2.0 * ch * 0.03; // not rounded: the body grows by the exact inset
    g.m_bodyWidth = int(labelmath::RoundHalfAway(contentWidth + inset));
    g.m_bodyHeight = int(labelmath::RoundHalfAway(ch + inset));
    g.m_pin = int(labelmath::RoundHalfAway(g.m_bodyHeight * 0.25));
    g.m_width = g.m_bodyWidth + g.m_pin;
    g.m_height = g.m_bodyHeight + g.m_pin;
    return g;
}

pz::Envelope<int> ContentRect(const TBubbleGeometry& g, int cw, int ch, int orientation)
{
    const int m = g.m_border, f = g.m_pin;
    // The pin takes the side of the box it points out of: left for 1 and 4, top for 2 and 4.
    const int dx = (orientation == 1 || orientation == 4) ? f : 0;
    const int dy = (orientation == 2 || orientation == 4) ? f : 0;
    return pz::Envelope<int>(dx + m, dy + m, dx + m + cw, dy + m + ch, false);
}

// One pixel stays free between anchor and box. For a 40 x 20 bubble at (100, 100), orientation 1
// gives left 101, top 79, right 141, bottom 99; 2 lies below left, 3 above left and 4 below right.
pz::Envelope<float> Box(pz::Vec2<float> a, int width, int height, int orientation)
{
    const float w = float(width), h = float(height);
    switch (orientation) {
    case 1:
        return pz::Envelope<float>(a.x + 1, a.y - h - 1, a.x + w + 1, a.y - 1, false);
    case 2:
        return pz::Envelope<float>(a.x - w - 1, a.y + 1, a.x - 1, a.y + h + 1, false);
    case 3:
        return pz::Envelope<float>(a.x - w - 1, a.y - h - 1, a.x - 1, a.y - 1, false);
    default:
        return pz::Envelope<float>(a.x + 1, a.y + 1, a.x + w + 1, a.y + h + 1, false);
    }
}

int PinCode(int orientation)
{
    static const int kPins[5] = {0, 2, 1, 4, 3};
    return orientation >= 1 && orientation <= 4 ? kPins[orientation] : 0;
}

int FirstFitting(pz::Vec2<float> anchor, int width, int height, const pz::Envelope<int>& clip,
                 const std::function<bool(const pz::Envelope<float>&)>& free, pz::Envelope<float>& box)
{
    for (int orientation = 1; orientation <= 4; ++orientation) {
        const pz::Envelope<float> b = Box(anchor, width, height, orientation);
        // A box that exactly touches the clip edge still fits. On failure the output box is not
        // written, which callers rely on.
        if (b.right > float(clip.right) || b.left < float(clip.left) || b.bottom > float(clip.bottom) ||
            b.top < float(clip.top))
            continue;
        if (free && !free(b))
            continue;
        box = b;
        return orientation;
    }
    return 0;
}

std::function<bool(const pz::Envelope<float>&)> FreeIn(const NCTROL* mask)
{
    // An empty function counts as free everywhere. Otherwise the raw pointer is captured, so the
    // mask must outlive the function.
    if (!mask)
        return nullptr;
    return [mask](const pz::Envelope<float>& b) {
        return !mask->Intersects(pz::Envelope<int>(int(b.left), int(b.top), int(b.right), int(b.bottom), false));
    };
}

int TextureSide(int side) { return pz::Math<int>::GetNextGreaterOrEqualPowerOf2(side); }

} // namespace bubblegeometry
