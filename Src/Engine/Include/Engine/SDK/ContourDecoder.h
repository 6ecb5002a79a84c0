#pragma once
// The decoding state of one contour reply and the body of a contour request.
//
//   reply:    03 | 1: error (varint) | 5: contour record ... | 04
//   contour:  1: part sizes (packed varints) | 2: x | 3: y (packed zig-zag, each a change to the
//             point before; the record's first point is absolute)
#include <Engine/Navigation/AlgErrors.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>

namespace pz {
class BinMem;
class StructDecoder;
} // namespace pz

struct TContourDecoder {
    TContourDecoder(TAlgErrors& error, TContour& contour) : m_pError(&error), m_pContour(&contour) {}

    // Registers the contour record's fields into the own lists; each record starts with lists of
    // its own.
    bool mapContour(pz::StructDecoder& decoder, TContour& contour);
    // Turns the record's part sizes into cumulative ends after an earlier record's and appends its
    // points. False when the x and y counts differ, an end overflows or passes the points, or the
    // last end is not the point count.
    bool endContour(TContour& contour);

    // The top-level record's steps: begin empties the contour and the error.
    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    TAlgErrors* m_pError;
    TContour* m_pContour;
    pz::function<bool, pz::StructDecoder&, TContour&> m_MapContour;
    pz::function<bool, TContour&> m_EndContour;
    pz::vector<uint32> m_Counts;
    pz::vector<int> m_X;
    pz::vector<int> m_Y;
};

namespace http {

// The contour body into out: 2, 3 (4) and one field-8 item per entry of first (1 the entry of
// second, 2 of first, 3 of flags). False when second or flags is shorter than first, or on a
// write failure.
bool EncodeContour(uint32 mapVersion, const pz::vector<uint32>& first, const pz::vector<uint32>& second,
                   const pz::vector<uint8>& flags, pz::shared_ptr<pz::BinMem> out);

} // namespace http
