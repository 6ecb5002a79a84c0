#pragma once
// Splits a polygon outline, clipped at its tile, into the pieces a polyline layer draws: the
// edges that exist only because the polygon was cut at the tile border (along the border, or
// between two cut vertices) are left out, and so are vertices at the tile's corners.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace dp {

struct TOutlinePoint {
    // Bit 0: the vertex lies on the tile border; bit 1: it was made by cutting at the border.
    enum : uint8 { eOnBorder = 0x1, eCut = 0x2 };

    pz::Vec2<int> pos;
    uint8 flags = 0;
};

// How one kind of tile tests its vertices against the border.
struct TOutlineRules {
    // Distances below it count as on the border.
    int tolerance;
    // The corner and straight-border tests apply only at vertices flagged on the border (the
    // segment test at its second vertex); otherwise at every vertex.
    bool onBorderFlagOnly;
};

// One piece: the vertices [first, first + count) of the outline.
struct TOutlinePiece {
    uint32 first = 0;
    uint32 count = 0;
};

// Flags the vertices at the listed indices as cut; indices past the points are ignored.
void MarkCutVertices(const uint32* indices, uint32 count, pz::vector<TOutlinePoint>& points);

// The pieces of more than one vertex, in outline order; pieces is cleared first.
void FindOutlinePieces(const TOutlinePoint* points, uint32 n, const pz::Envelope<int>& tile, const TOutlineRules& rules,
                       pz::vector<TOutlinePiece>& pieces);

} // namespace dp
