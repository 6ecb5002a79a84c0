#pragma once
// One result of a marker hit test: the marker hit, its collection, where in it (marker index, part,
// segment), what kind of item was hit, how far away in metres and where. Owned by one handle
// (copies through Assign share the marker and the collection, freed by its own Release).
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class ICoordinates;
class IMarker;
class IMarkerCollection;

class IMarkerMatch : public ICopyable {
public:
    virtual ~IMarkerMatch() = default;
    // Shares other's marker and collection and copies the rest.
    virtual int Assign(const IMarkerMatch& other) = 0;
    // Same marker, same collection, same part, segment, type, distance and coordinates; the marker
    // index is not compared.
    virtual bool Equals(const IMarkerMatch& other) const = 0;
    // The match's own handle on the marker hit: edits reach the marker in the collection.
    virtual IMarker& GetMarker() = 0;
    virtual const IMarker& GetMarker() const = 0;
    // The marker's index in the collection when the test ran (not updated by later edits).
    virtual int GetMarkerIndex() const = 0;
    virtual int GetPartIndex() const = 0;
    virtual IMarkerCollection& GetMarkerCollection() = 0;
    virtual const IMarkerCollection& GetMarkerCollection() const = 0;
    virtual int GetSegment() const = 0;
    // 1 a coordinate, 3 a polyline segment, 4 the inside of a polygon; 0 in an empty match.
    virtual int GetType() const = 0;
    // Whole metres from the tested point; 0 for a polygon hit.
    virtual int GetDistance() const = 0;
    virtual const ICoordinates& GetCoordinates() const = 0;
    virtual void Release() = 0;
};

class MarkerMatch : public ApiObject<IMarkerMatch, false> {
public:
    MarkerMatch() = default;
    using ApiObject<IMarkerMatch, false>::ApiObject;
};

template <> struct ApiHandle<IMarkerMatch> {
    using type = MarkerMatch;
};

} // namespace qor
