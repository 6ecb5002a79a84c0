#pragma once
// The contour of a map object as a landmark's extra information: the node record that carries the
// geometry is read from its tile, and its bounding box and ids become five "key = value" entries.
#include <DBReader/DBReaderTypes.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {
class CDBReader;
}

namespace mapres {

// The contour of the node record at offset of tile's nodes: the record's type, its points and
// the cumulative part ends as stored; false when the record or its geometry cannot be read or
// has no points.
bool ReadNodeContour(DBReader::CDBReader& reader, uint32 tileId, uint32 offset,
                     const DBReader::TReaderCustomization& custom, uint8& type, pz::vector<pz::Vec2<int>>& points,
                     pz::vector<uint32>& partEnds);

// The entries of the contour record at offset of tile's nodes, appended to extras in their order;
// false, with nothing appended, when the record or its geometry cannot be read or has no points.
bool AppendContourExtras(DBReader::CDBReader& reader, uint32 tileId, uint32 offset,
                         const DBReader::TReaderCustomization& custom, pz::vector<pz::StringW>& extras);

} // namespace mapres
