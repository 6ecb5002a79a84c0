#pragma once
// Vertex records chosen by their attribute counts and component types, in the order position,
// texture coordinates, colour, normal (a count of 0 leaves the attribute out). Only the layouts
// that callers use are defined; the primary template stays incomplete so that a missing one
// fails to compile rather than getting a wrong layout.
#include <Platform/Types.h>

namespace renderer {

template <uint8 P, class PT, uint8 T, class TT, uint8 C, class CT, uint8 N, class NT> struct vertexStructSelector;

// A 2D position alone.
template <class PT, class TT, class CT, class NT> struct vertexStructSelector<2, PT, 0, TT, 0, CT, 0, NT> {
    PT x, y;
};

} // namespace renderer
