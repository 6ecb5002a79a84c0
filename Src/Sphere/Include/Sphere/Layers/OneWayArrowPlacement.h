#pragma once
// The arrows of one one-way link: their size from the style width and the display density, how
// many go on the link and where, their seven-vertex meshes, and the tile-mask test that keeps them
// apart. Fixed point throughout: distances in sixty-fourths of map units with x shrunk by the
// cosine of the median latitude, directions scaled by 2048.
//
// Vertices, the link running left to right (shaft 6-0-4-5, head 1-2-3):
//
//           1
//   6------0 .
//   |         2   tip
//   5------4 .
//           3
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CTileTrolData;

namespace owarrows {

// Whole-pixel arrow size for a line width in millimetres: round(dpi x width / 25.4) + 2, halves
// away from zero, so a zero width still gives a two-pixel arrow.
double ArrowSize(double dpi, double widthMm);

// Lengths of an arrow of w pixels, in sixty-fourths of map units.
struct TArrowMetrics {
    int32 a = 0; // head length
    int32 b = 0; // shaft length
    int32 L = 0; // a + b
    int32 s = 0; // shaft half-width; the head is 3 s each side
    int32 D = 0; // spacing unit
};
// The largest width whose products below still fit 32 bits; wider asks are drawn this wide.
constexpr int32 kMaxArrowWidth = 588;
// Lengths of a w-pixel arrow, w at most kMaxArrowWidth.
TArrowMetrics ArrowMetrics(int32 w);
// The whole-pixel width of a size, within 0 .. kMaxArrowWidth (0 for NaN).
int32 ArrowWidth(double size);

// One arrow: its seven vertices (map units) in the order of the picture.
struct TArrowMesh {
    pz::Vec2<int> v[7];
};

// The nine triangle indices of every arrow: the shaft, then the head.
extern const uint16 kArrowIndices[9];

// The number of arrows a link of total length T gets (0 to 8).
int ArrowCount(int64 T, const TArrowMetrics& m);

// The arrows of one link of count vertices, pointing along the vertices when fromTo, else against
// them. cosine and its inverse are those of the median latitude.
void PlaceArrows(const pz::Vec2<int>* vertices, uint32 count, bool fromTo, float cosine, float invCosine,
                 const TArrowMetrics& m, pz::vector<TArrowMesh>& out);

// Whether an arrow may be drawn in the tile: its box lies inside the tile rectangle (edges
// included) and meets no taken cell of the tile's mask. When it may, its box is marked taken.
bool ReserveArrow(CTileTrolData& mask, const pz::Envelope<int>& tileRect, const TArrowMesh& arrow);

} // namespace owarrows
