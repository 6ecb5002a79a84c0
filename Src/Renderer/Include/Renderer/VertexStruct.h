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

// The same records for arrays filled in place (the screen renderer's preallocated quads): plain
// aggregates, zero-initialised with {} and written field by field.
template <uint8 P, class PT, uint8 T, class TT, uint8 C, class CT, uint8 N, class NT>
struct vertexStructSelectorNoConstructor;

// A 2D position alone.
template <class PT, class TT, class CT, class NT> struct vertexStructSelectorNoConstructor<2, PT, 0, TT, 0, CT, 0, NT> {
    PT x, y;
};

// A 2D position and two texture coordinates.
template <class PT, class TT, class CT, class NT> struct vertexStructSelectorNoConstructor<2, PT, 2, TT, 0, CT, 0, NT> {
    PT x, y;
    TT u, v;
};

// A 2D position, two texture coordinates and a four-component colour.
template <class PT, class TT, class CT, class NT> struct vertexStructSelectorNoConstructor<2, PT, 2, TT, 4, CT, 0, NT> {
    PT x, y;
    TT u, v;
    CT colour[4];
};

} // namespace renderer
