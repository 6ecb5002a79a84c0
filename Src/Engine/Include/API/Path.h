#pragma once
// A path of the application: an ordered list of coordinates that several paths may share, the
// waypoint indexes into it and a name; shared and reference counted.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/Shared.h>
#include <API/String.h>

namespace qor {

class ICoordinates;
class IDataBuffer;
class IRectangleGeographicArea;

class IPath : public IShared {
public:
    // Holds other's coordinate list (shared, not copied), its name and waypoints; 0.
    virtual int Assign(const IPath& other) = 0;
    // True only for two paths over the same list object.
    virtual bool Equals(const IPath& other) const = 0;
    // Null for a path never set.
    virtual const IList<ICoordinates>* GetCoordinates() const = 0;
    virtual const IList<int>& GetWayPoints() const = 0;
    virtual void GetArea(IRectangleGeographicArea& area) const = 0;
    virtual String GetName() const = 0;
    virtual int SetName(const IString& name) = 0;
    // Whole metres, each segment rounded before it is summed.
    virtual unsigned int GetLength() = 0;
    virtual bool IsValid() const = 0;
    // The part between the projections of start and end onto the path: 0 and a new path in out,
    // -15 for an end before the start on an open path, -14 without memory.
    virtual int CloneStartEnd(const ICoordinates& start, const ICoordinates& end, IPath*& out) = 0;
    // The coordinates in reverse order, waypoints pointing at the same coordinates.
    virtual int CloneReverse(IPath*& out) = 0;
    virtual int Export(IDataBuffer*& out, int format) = 0;
};

// The application's handle of a path; the default one is an empty path.
class Path : public ApiObject<IPath, true> {
public:
    Path() = default;
    using ApiObject<IPath, true>::ApiObject;
};

template <> struct ApiHandle<IPath> {
    using type = Path;
};

} // namespace qor
