#pragma once
// A collection of markers of one kind (points, polylines or polygons) that a map view shows, owned
// by one handle (copies through Assign, freed by its own Release). Only what the render data and
// the value decoders need is declared here; the collection's other operations join with the
// markers and marker collections, in their slot order.
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class IString;

// The kind of marker a collection holds.
enum EMarkerType : int {
    MT_Point = 0,
    MT_Polyline = 1,
    MT_Polygon = 2,
};

class IMarkerCollection : public ICopyable {
public:
    virtual ~IMarkerCollection() = default;
    virtual int Assign(const IMarkerCollection& other) = 0;
    virtual void Release() = 0;
};

// The SDK makes collections of a kind and a name: an empty one is an unnamed point collection.
inline int ProduceWith(ISdk& sdk, IMarkerCollection*& out)
{
    return sdk.Produce(out, 0, static_cast<const IString*>(nullptr));
}

class MarkerCollection : public ApiObject<IMarkerCollection, false> {
public:
    MarkerCollection() = default;
    using ApiObject<IMarkerCollection, false>::ApiObject;
};

template <> struct ApiHandle<IMarkerCollection> {
    using type = MarkerCollection;
};

} // namespace qor
