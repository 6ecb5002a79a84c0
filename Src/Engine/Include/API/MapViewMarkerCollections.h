#pragma once
// The marker collections a map view shows, with their render settings in that view, the hit test
// over them and the whole set saved as one data buffer.
#include <API/DataBuffer.h>
#include <API/List.h>
#include <API/MarkerCollection.h>
#include <API/MarkerCollectionRenderSettings.h>
#include <API/MarkerMatch.h>

namespace qor {

class IRectangleGeographicArea;

class IMapViewMarkerCollections {
public:
    virtual ~IMapViewMarkerCollections() = default;
    // Sketch collections are not counted.
    virtual int GetCount() const = 0;
    // Borrowed; null for a bad index.
    virtual IMarkerCollection* GetCollection(int index) const = 0;
    // -11 when the collection is not in the list.
    virtual int IndexOf(const IMarkerCollection& collection) const = 0;
    // -5 when it is in the list already, -14 without memory, -15 for a collection of another kind.
    virtual int AddCollection(const IMarkerCollection& collection, const MarkerCollectionRenderSettings& settings) = 0;
    // -14 for an index outside the list.
    virtual int RemoveCollection(int index) = 0;
    // Null for a bad index or a collection the view does not show.
    virtual const MarkerCollectionRenderSettings* GetRenderSettings(int index) const = 0;
    // -15 for a bad index or a list outside any view.
    virtual int SetRenderSettings(int index, const MarkerCollectionRenderSettings& settings) = 0;
    // Appends the markers in area, never the excluded one.
    virtual void HitTest(const IRectangleGeographicArea& area, IList<IMarkerMatch>& matches,
                         const IMarker* excluded) const = 0;
    // The collections' records back to back; -15 outside a view, the buffer then unchanged.
    virtual int Serialize(IDataBuffer& buffer) const = 0;
    // Adds the collections of a Serialize buffer; the first bad record's result, those before it kept.
    virtual int Deserialize(const IDataBuffer& buffer) = 0;
    // The sketch collection of a marker type, made on first use; null for another type.
    virtual IMarkerCollection* GetSketches(int markerType) const = 0;
    virtual bool IsSketchesCollection(const IMarkerCollection& collection) const = 0;
};

} // namespace qor
