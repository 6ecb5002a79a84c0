#pragma once
// A marker of the API: named points, polylines or polygons in parts, owned by one handle (copies
// through Assign, freed by its own Release). Only what the API value decoders call is declared
// here; the marker's full interface joins with the markers and marker collections.
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class ICoordinates;
class IString;
class Coordinates;

class IMarker : public ICopyable {
public:
    virtual ~IMarker() = default;
    virtual int Assign(const IMarker& other) = 0;
    virtual void Release() = 0;
    virtual int SetName(const IString& name) = 0;
    // Inserts a point before index of a part (index -1: at its end).
    virtual int AddCoordinate(const ICoordinates& point, int index, int part) = 0;
    // Replaces the points of a part.
    virtual int SetCoordinates(const IList<ICoordinates>& points, int part) = 0;
};

class Marker : public ApiObject<IMarker, false> {
public:
    Marker() = default;
    // A new marker whose part 0 is the polygon of the circle of radius metres around center; an
    // empty one when the circle cannot be converted (results recorded as the last API result).
    Marker(const Coordinates& center, int radius);
    using ApiObject<IMarker, false>::ApiObject;
};

template <> struct ApiHandle<IMarker> {
    using type = Marker;
};

} // namespace qor
