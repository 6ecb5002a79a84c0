#pragma once
// A collection of markers of one kind (points, polylines or polygons) that map views show, owned
// by one handle (copies through Assign share the markers, freed by its own Release).
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/Marker.h>
#include <API/MarkerMatch.h>
#include <API/String.h>

namespace qor {

class IDataBuffer;
class IRectangleGeographicArea;
class IString;
struct MarkerRenderSettings;

// The kind of marker a collection holds.
enum EMarkerType : int {
    MT_Point = 0,
    MT_Polyline = 1,
    MT_Polygon = 2,
};

class IMarkerCollection : public ICopyable {
public:
    virtual ~IMarkerCollection() = default;
    // Shares other's markers.
    virtual int Assign(const IMarkerCollection& other) = 0;
    // True when both share their markers.
    virtual bool Equals(const IMarkerCollection& other) const = 0;
    virtual long long GetId() const = 0;
    virtual String GetName() const = 0;
    virtual void SetName(const IString& name) = 0;
    virtual EMarkerType GetType() const = 0;
    virtual int GetCount() const = 0;
    // Borrowed, valid while the marker stays in the collection; null for a bad index.
    virtual IMarker* GetMarker(int index) = 0;
    // The marker heading the group of the marker id while points group: 0; -11 (head: the marker
    // itself, or null) when no loaded group lists it as a member; -2 (head likewise) while points
    // do not group.
    virtual int GetPoinsGroupHead(long long id, IMarker*& head) = 0;
    // Appends the markers of the group headed by the marker id, once per tile; -2 while points do
    // not group.
    virtual int GetPointsGroupComponents(long long id, IList<IMarker>& list) = 0;
    // Inserts before index, appends for an index out of range; -14 without memory.
    virtual int AddMarker(const IMarker& marker, int index) = 0;
    // Only collections that keep a look per marker take one: -4 elsewhere.
    virtual int AddMarker(const IMarker& marker, int index, const MarkerRenderSettings& settings) = 0;
    // -12 for a bad index.
    virtual int DelMarker(int index) = 0;
    virtual void DelAllMarkers() = 0;
    // Appends the markers under area, other than marker (may be null), then orders every match of
    // the list by its type.
    virtual void HitTest(const IRectangleGeographicArea& area, IList<IMarkerMatch>& matches,
                         const IMarker* marker) const = 0;
    // The rectangle holding every marker; all zero when there is none.
    virtual void GetArea(IRectangleGeographicArea& area) const = 0;
    // The look of one marker; null where there is none.
    virtual const MarkerRenderSettings* GetRenderSettings(int index) const = 0;
    virtual int SetRenderSettings(int index, const MarkerRenderSettings& settings) = 0;
    virtual int Serialize(IDataBuffer& buffer) const = 0;
    virtual int Deserialize(const IDataBuffer& buffer) = 0;
    virtual void Release() = 0;
    // The id the map view gives the collection's next layer; -1 lets the view choose.
    virtual long long GetSphereLayerId() = 0;
    virtual bool IsSketchesCollection() const = 0;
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
