/*
 * Returns the drawings as data. The caller makes a CvgWriter, whose constructor has already put
 * down the header, and passes it to an icon's write function, which appends the size, the shapes
 * with their paint values and the End code. Numbers mostly go through the writer's own coding, so
 * an icon can be written in more than one image kind. The two forms of a drawing are kept by hand:
 * a change to one must be made in the other.
 */
#pragma once
// Three 48 x 48 sample icons for the vector-graphics tests and benchmark: gradients (radial in
// user units, skipped in the sequence; linear in box units with a transform), a transformed path
// with curves and a hole, and translucent strokes. Each comes as writer calls and as the same
// drawing in SVG.
#include "support/CVGWriter.h"

#include <functional>
#include <vector>

namespace qortest {

struct CvgSampleIcon {
    const char* name;
    // Expects a writer that holds just its header, because the first thing appended is the size.
    std::function<void(CvgWriter&)> write;
    const char* svg;
};

inline std::vector<CvgSampleIcon> CvgSampleIcons()
{
    using W = CvgWriter;
    // The unscoped uint8_t enum lets the codes go to U8 and Shape without a cast, and into the
    // lambdas without a capture.
    enum : uint8_t {
        kMatrix = 1, kScale = 2, kTranslate = 3, kRotate = 4, kMoveTo = 7, kRelLineTo = 10, kHLineTo = 11,
        kRelHLineTo = 12, kVLineTo = 13, kRelVLineTo = 14, kCurveTo = 15, kSmoothCurveTo = 17, kClose = 19,
        kEndPath = 20, kRect = 21, kCircle = 22, kEllipse = 23, kLine = 24, kPolyLine = 26, kLinear = 27,
        kRadial = 28, kPath = 30
    };
    return {
        {"gradients",
         [](W& w) {
             w.Size(48, 48);
             // A reference is the target's position in the image, so it is taken right before the
             // gradient is written. After the default 23-byte header and two 2-byte sizes it is
             // 27; with float numbers it would be 31.
             const uint32_t radial = w.Offset();
             // Colours carry red in the low byte: 0x0000FF is the SVG's #f00.
             w.Gradient(kRadial, 0, 1, {24, 24, 20}, {{0, 0x0000FF, 1}, {1, 0xFF0000, 1}});
             // A cleared default bit means that the value follows in the stream. Here that is the
             // width, so the geometry is followed by the fill's reference, the stroke colour and
             // the width 2.
             w.Shape(kCircle, W::kFillUrl | W::kStrokeColor | (W::kAllDefaults & ~W::kDefWidth))
                 .Nums({24, 24, 20})
                 .U32(radial)
                 .U32(0x000000)
                 .Num(2);
             w.Shape(kRect, W::kFillUrl | W::kStrokeNone | (W::kAllDefaults & ~W::kDefFillOpacity))
                 .Nums({6, 30, 36, 12});
             // This gradient is written after End, so its position is not known yet: four zero
             // bytes hold the place until Patch overwrites them.
             const uint32_t patch = w.Offset();
             w.U32(0).Num(0.8).End();
             w.Patch(patch, w.Offset());
             // The transform count 1 must match what the callback writes; Gradient does not
             // compare them.
             w.Gradient(kLinear, 1, 0, {0, 0, 1, 0}, 1, [](W& g) { g.U8(kMatrix).Nums({1, 0, 0, 1, 0.1, 0}); },
                        {{0, 0x00FF00, 1}, {1, 0x00FFFF, 0.5}});
         },
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48"><defs>
<radialGradient id="r" gradientUnits="userSpaceOnUse" cx="24" cy="24" r="20"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></radialGradient>
<linearGradient id="l" x1="0" y1="0" x2="1" y2="0" gradientTransform="translate(0.1,0)"><stop offset="0" stop-color="#0f0"/><stop offset="1" stop-color="#ff0" stop-opacity="0.5"/></linearGradient></defs>
<circle cx="24" cy="24" r="20" fill="url(#r)" stroke="#000" stroke-width="2"/>
<rect x="6" y="30" width="36" height="12" fill="url(#l)" fill-opacity="0.8"/></svg>)svg"},
        {"path",
         [](W& w) {
             w.Size(48, 48);
             w.U8(kTranslate).Nums({4, 2});
             // Radians here, degrees in the SVG: 0.3 x 180 / pi = 17.18873.
             w.U8(kRotate).Nums({0.3, 24, 24});
             w.U8(kScale).Nums({0.9, 0.9});
             w.Shape(kPath, W::kFillColor | W::kStrokeColor | W::kDefFillOpacity | W::kDefCap | W::kDefStrokeOpacity);
             w.U8(kMoveTo).Nums({8, 8});
             // The leading 1 counts the segments and is coded like a coordinate; the relative line
             // below has 2 for its two pairs. A move has no count.
             w.U8(kCurveTo).Nums({1, 16, 0, 32, 0, 40, 8});
             w.U8(kSmoothCurveTo).Nums({1, 44, 30, 30, 40});
             w.U8(kRelLineTo).Nums({2, -10, 0, -6, -10});
             w.U8(kVLineTo).Nums({1, 20});
             w.U8(kClose);
             // The square runs clockwise like the outline around it, so the even-odd rule is what
             // leaves it open: nonzero winding would count 2 and fill it.
             w.U8(kMoveTo).Nums({18, 18});
             w.U8(kRelHLineTo).Nums({1, 12});
             w.U8(kRelVLineTo).Nums({1, 12});
             w.U8(kHLineTo).Nums({1, 18});
             w.U8(kClose).U8(kEndPath);
             w.U32(0x3366CC).U8(0);          // fill colour, even-odd
             w.U32(0x202020).Num(1.5).U8(1); // stroke colour, width, round join
             w.End();
         },
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<g transform="translate(4,2) rotate(17.18873,24,24) scale(0.9)">
<path d="M8 8 C16 0 32 0 40 8 S44 30 30 40 l-10 0 -6 -10 V20 Z M18 18 h12 v12 H18 Z" fill="#cc6633" fill-rule="evenodd" stroke="#202020" stroke-width="1.5" stroke-linejoin="round"/></g></svg>)svg"},
        {"strokes",
         [](W& w) {
             w.Size(48, 48);
             w.Shape(kPolyLine, W::kFillNone | W::kStrokeColor | W::kDefRule | W::kDefFillOpacity).U32(4);
             // Polyline points are raw floats after a 32-bit count, whatever the image's number
             // coding.
             for (float v : {6.0f, 40.0f, 20.0f, 8.0f, 30.0f, 36.0f, 42.0f, 6.0f})
                 w.F32(v);
             // Stroke values in order: colour, width, cap (round), join (bevel), opacity.
             w.U32(0x0000FF).Num(5).U8(1).U8(2).Num(0.5);
             w.Shape(kLine, W::kFillNone | W::kStrokeColor | W::kDefRule | W::kDefFillOpacity | W::kDefJoin)
                 .Nums({4, 24, 44, 24})
                 .U32(0xFF0000)
                 .Num(3)
                 .U8(2)
                 .Num(0.6);
             // A default stroke writes no colour, but its opacity still follows: 0.4 is the
             // fill's, 0.7 the stroke's.
             w.Shape(kEllipse,
                     W::kFillColor | W::kStrokeDefault | W::kDefRule | W::kDefWidth | W::kDefCap | W::kDefJoin)
                 .Nums({24, 30, 14, 8})
                 .U32(0x00FF00)
                 .Num(0.4)
                 .Num(0.7);
             w.End();
         },
         R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<polyline points="6,40 20,8 30,36 42,6" fill="none" stroke="#f00" stroke-width="5" stroke-linecap="round" stroke-linejoin="bevel" stroke-opacity="0.5"/>
<line x1="4" y1="24" x2="44" y2="24" stroke="#00f" stroke-width="3" stroke-linecap="square" stroke-opacity="0.6"/>
<ellipse cx="24" cy="30" rx="14" ry="8" fill="#0f0" fill-opacity="0.4" stroke="#000" stroke-opacity="0.7"/></svg>)svg"},
    };
}

} // namespace qortest
