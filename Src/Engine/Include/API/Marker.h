#pragma once
// A marker of the API: named points, polylines or polygons in parts, owned by one handle (copies
// through Assign share the marker's data, freed by the handle's own Release). Positions are WGS84;
// results are 0, -12 for an index out of range, -14 without memory.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/String.h>

namespace qor {

class ICoordinates;
class IString;
class IRectangleGeographicArea;
class Coordinates;

class IMarker : public ICopyable {
public:
    virtual ~IMarker() = default;
    // Shares other's marker: no data is copied, edits through either are seen through both.
    virtual int Assign(const IMarker& other) = 0;
    // True when both handles share one marker.
    virtual bool Equals(const IMarker& other) const = 0;
    // Shared by every handle of the marker; 0 for a handle without one.
    virtual long long GetId() const = 0;
    virtual int GetPartCount() const = 0;
    virtual int DelPart(int part) = 0;
    // Appends the part's points to list (not cleared first).
    virtual int GetCoordinates(IList<ICoordinates>& list, int part) const = 0;
    // The bounding rectangle of every part, empty for a marker without points.
    virtual void GetArea(IRectangleGeographicArea& area) const = 0;
    // The part's bounding rectangle; empty for a part out of range.
    virtual void GetArea(IRectangleGeographicArea& area, int part) const = 0;
    // Replaces the points of a part; part = GetPartCount() appends a new part.
    virtual int SetCoordinates(const IList<ICoordinates>& points, int part) = 0;
    // Inserts a point before index of a part (an index not below its size, -1 too, appends);
    // part = GetPartCount() appends a new part first.
    virtual int AddCoordinate(const ICoordinates& point, int index, int part) = 0;
    // A part left without points stays as an empty part.
    virtual int DelCoordinate(int index, int part) = 0;
    virtual int UpdCoordinate(const ICoordinates& point, int index, int part) = 0;
    virtual String GetName() const = 0;
    virtual int SetName(const IString& name) = 0;
    // UTF-8 text, stored as it is.
    virtual int SetName(const char* name) = 0;
    virtual void Release() = 0;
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
