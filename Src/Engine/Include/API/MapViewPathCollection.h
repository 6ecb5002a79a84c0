#pragma once
// The paths a map view shows, each drawn as a polyline with its own colours and widths, and the
// record of one path hit.
#include <API/Coordinates.h>
#include <API/List.h>
#include <API/Rgba.h>
#include <API/String.h>

namespace qor {

class IPath;
class IRectangleGeographicArea;

struct PathMatch {
    // The path's index in the collection.
    int index = 0;
    Coordinates coordinates;
    // Whole metres from the tested point.
    int distance = 0;
    int segment = 0;
};

class IMapViewPathCollection {
public:
    virtual ~IMapViewPathCollection() = default;
    virtual int GetCount() const = 0;
    // Borrowed; null for a bad index.
    virtual IPath* GetPath(int index) const = 0;
    // The first path of that exact (case-sensitive) name; null when none has it.
    virtual IPath* GetPath(const IString& name) const = 0;
    // A path's look; 0 or -1.0 when there is none.
    virtual Rgba GetBorderColor(int index) const = 0;
    virtual Rgba GetFillColor(int index) const = 0;
    virtual double GetBorderSize(int index) const = 0;
    virtual double GetInnerSize(int index) const = 0;
    // -5 when the path (its very coordinate list) is shown already.
    virtual int AddPath(const IPath& path, Rgba border, Rgba fill, double borderSize, double innerSize) = 0;
    // -11 for an index at or beyond the count.
    virtual int RemovePath(int index) = 0;
    // -11 when that very path object is not shown.
    virtual int RemovePath(const IPath& path) = 0;
    virtual void RemoveAllPaths() = 0;
    // Appends the path hits in area, nearest first.
    virtual void HitTest(const IRectangleGeographicArea& area, IList<PathMatch>& matches) const = 0;
};

} // namespace qor
